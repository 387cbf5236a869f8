#pragma once

#include "app/QVController.h"

#include <QList>
#include <QVariantMap>

namespace platform {
class Window;
}

// The clients screen of a document window. Its lists and title bar
// are not built yet: the screen shows an empty page and keeps the state the
// window restored for it, so that nothing the user left is lost.
class QVClientsController : public QVController {
    Q_OBJECT
public:
    static QVClientsController *controllerWithNib();
    ~QVClientsController() override;

    void actionNewClient(QObject *sender);
    // The address-book import window and the client window; null while they
    // are not made.
    platform::Window *importWindow() const { return nullptr; }
    platform::Window *clientAddWindowController() const { return nullptr; }

    void clean() override;
    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

private:
    explicit QVClientsController(QObject *parent = nullptr);

    QVariantMap m_state;
};
