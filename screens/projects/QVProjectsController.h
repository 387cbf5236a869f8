#pragma once

#include "app/QVController.h"

#include <QList>
#include <QVariantMap>

class QVProject;
class QVClient;

// The projects screen of a document window. Its lists and title bar
// are not built yet: the screen shows an empty page and keeps the state the
// window restored for it, so that nothing the user left is lost.
class QVProjectsController : public QVController {
    Q_OBJECT
public:
    static QVProjectsController *controllerWithNib();
    ~QVProjectsController() override;

    void actionNewProject(QObject *sender);
    void actionRemoveProject(QObject *sender);
    void actionDuplicateProject(QObject *sender);
    void setProject(QVProject *project);
    void setClient(QVClient *client);

    void clean() override;
    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

private:
    explicit QVProjectsController(QObject *parent = nullptr);

    QVariantMap m_state;
};
