#pragma once

#include "platform/ui/View.h"

#include <QPointer>
#include <memory>

class ZVAnimation;
class ZVLabel;

namespace platform {
class SecureTextField;
}

// The cover laid over a document window while the document is locked with
// its password: a grey-blue surface with a framed box, the prompt "Enter the
// Password:" and a password field. It hides the content tabs, the sidebar
// and the bottom bar's item areas while it shows. Return in the field checks
// the password against the hash the settings keep (the typed text is never
// compared in the clear): a wrong one shakes the window and beeps, the right
// one opens the document for the session and fades the cover out.
//
// The sidebar decides when the cover shows (each reload: shown while the
// document is locked, taken away otherwise).
class QVPasswordProtectedView : public platform::View {
    Q_OBJECT
public:
    static constexpr double FadeDuration = 0.4;

    explicit QVPasswordProtectedView(const QRectF &frame = QRectF());
    ~QVPasswordProtectedView() override;

    // The window's content tab view (not owned).
    platform::View *tabs() const { return m_tabs.data(); }
    void setTabs(platform::View *tabs) { m_tabs = tabs; }

    // Covers the document: hides what lies under it and puts the focus into
    // the emptied field.
    void show();
    // One step of the fade-out.
    void doHide(ZVAnimation *animation);
    // Takes the cover away at once (nothing when it is not shown).
    void hideWithoutAnimation();
    // Shows what lies under it and fades the cover out in FadeDuration
    // while the bottom bar's items fade in.
    void hide();
    bool isFading() const { return m_fade != nullptr; }
    // Return in the field.
    void passwordEnter();
    // Builds the prompt, the field and their group.
    void awakeFromNib();
    void drawRect(const QRectF &dirtyRect) override;
    // Keeps the prompt group centred on whole points.
    void resizeSubviewsWithOldSize(const QSizeF &oldSize) override;

    // The prompt and the field, built when first asked for or shown: most
    // documents never lock, and every window has a cover.
    ZVLabel *message() const;
    platform::SecureTextField *password() const;

    // Shown through setHidden as well (the sidebar's reload does so): a cover
    // that appears takes the focus into its emptied field, and one that goes
    // leaves the focus to the window.
    void setHidden(bool hidden) override;

    bool respondsToAction(const QByteArray &action) const override;
    bool performAction(const QByteArray &action, QObject *sender) override;

private:
    void prepareField();
    void focusWindow();
    // The frame of the prompt group, centred as the cover's size asks.
    QRectF groupFrame() const;

    platform::SecureTextField *m_password = nullptr;
    ZVLabel *m_message = nullptr;
    platform::View *m_group = nullptr;
    double m_groupWidth = 0;
    QPointer<platform::View> m_tabs;
    std::unique_ptr<ZVAnimation> m_fade;
};
