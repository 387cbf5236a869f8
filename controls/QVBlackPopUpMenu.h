#pragma once

#include <QObject>
#include <memory>

class QVBlackPopUpMenuItem;
class QVBlackPopUpWindow;

namespace platform {
class View;
}

// A small action menu on a dark pop-up window: a column of rows, 34 points
// each, between a top margin of 14 and a bottom of 22 (where the arrow is),
// shown above the button that opens it. Every close of its window posts
// "QVBlackPopUpMenuDidHide" once, with the menu as object. The window never
// takes the keyboard; while it shows, Up and Down move a highlight over the
// rows that can be chosen and Return, Enter or Space chooses the highlighted
// one (Escape closes it, as the window does).
class QVBlackPopUpMenu : public QObject {
    Q_OBJECT
public:
    static const char *const didHideNotification; // "QVBlackPopUpMenuDidHide"
    static constexpr double menuWidth = 163;

    QVBlackPopUpMenu();
    ~QVBlackPopUpMenu() override;

    // The menu takes the row into its list (which owns it from then on).
    void addPopUpMenuItem(QVBlackPopUpMenuItem *item);
    // Takes the row out (the caller owns it again).
    void removePopUpMenuItem(QVBlackPopUpMenuItem *item);
    void showForView(platform::View *view);
    void hide();
    void hide(QObject *sender);

    QVBlackPopUpWindow *popUp() const { return m_popUp.get(); }
    // The height of a menu of n rows: 14 + 34 n + 22.
    static double heightForRows(int rows);

private:
    // A key while the menu shows; false when the menu took it.
    bool keyDown(const platform::Event &event);
    void stopKeys();

    std::unique_ptr<QVBlackPopUpWindow> m_popUp;
    int m_keyMonitor = 0;
    int m_highlighted = -1;
};
