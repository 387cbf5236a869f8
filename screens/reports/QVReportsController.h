#pragma once

#include "app/QVController.h"

#include <QList>
#include <QVariantMap>

namespace platform {
class MenuItem;
}

// The reports screen of a document window. Its lists and title bar
// are not built yet: the screen shows an empty page and keeps the state the
// window restored for it, so that nothing the user left is lost.
class QVReportsController : public QVController {
    Q_OBJECT
public:
    static QVReportsController *controllerWithNib();
    ~QVReportsController() override;

    // Prints the report on screen.
    void printAction(QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;

    void clean() override;
    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

private:
    explicit QVReportsController(QObject *parent = nullptr);

    QVariantMap m_state;
};
