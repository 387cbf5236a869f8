#pragma once

#include "platform/ui/Panel.h"

class QLabel;
class QScreen;

// The About panel: the application's icon and name, its version text and
// where it comes from, in the middle of the screen.
class QVAboutPanel : public platform::Panel {
    Q_OBJECT
public:
    static constexpr int IconSize = 96;

    QVAboutPanel();
    ~QVAboutPanel() override;

    QString versionText() const;
    // The application's icon as the panel shows it (null when the artwork is missing).
    QPixmap iconPicture() const;
    // Puts the panel, with its title bar and border, in the middle of the
    // free area of `screen` (null: the screen under the mouse pointer, else
    // the primary one). Done when it is made and again when it is first shown,
    // once the desktop has said how large its border is.
    void centerOnScreen(QScreen *screen = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_icon = nullptr;
    QLabel *m_version = nullptr;
    bool m_shownBefore = false;
};
