#pragma once

#include "app/QVController.h"

#include <QList>
#include <QVariantMap>

class QVProject;
class QVClient;
class QVItem;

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
    QVProject *project() const { return m_project; }

    // Drops on a project. Each takes copy dictionaries from any program: a
    // link resolves only to an object of this document, and data that holds
    // no list changes nothing.
    // One new item per dragged project or invoice item, with no invoice.
    QList<QVItem *> addItemToProject(QVProject *project, const QByteArray &data);
    // One new item per dragged catalogue entry.
    QList<QVItem *> addInventoryItemsToProject(QVProject *project, const QByteArray &data);
    // Exactly one dragged client becomes the project's client: this
    // document's own, else a copy.
    void assignClientToProject(QVProject *project, const QByteArray &data);
    // Each dragged invoice (this document's own, else a copy) goes to the
    // project, with a history record of it.
    void assignInvoicesToProject(QVProject *project, const QByteArray &data);

    void clean() override;
    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

private:
    explicit QVProjectsController(QObject *parent = nullptr);

    QVariantMap m_state;
    QVProject *m_project = nullptr;
};
