#pragma once

#include "platform/ui/Window.h"

// An auxiliary window: it can be key but never main, floats above the
// document windows when asked to, and may take key status only when a view
// in it needs the keyboard.

namespace platform {

class Panel : public Window {
    Q_OBJECT
public:
    explicit Panel(const QRectF &contentRect = QRectF(0, 0, 300, 200),
                   unsigned styleMask = Titled | Closable);

    bool canBecomeMainWindow() const override { return false; }
    bool isFloatingPanel() const { return kind() == Kind::Floating; }
    void setFloatingPanel(bool on) { setKind(on ? Kind::Floating : Kind::Normal); }
    bool becomesKeyOnlyIfNeeded() const { return m_keyOnlyIfNeeded; }
    void setBecomesKeyOnlyIfNeeded(bool on) { m_keyOnlyIfNeeded = on; }

    // Escape that no view of the panel used closes a panel that has a close
    // button, as the close button would.
    void keyDown(const Event &event) override;

private:
    bool m_keyOnlyIfNeeded = false;
};

} // namespace platform
