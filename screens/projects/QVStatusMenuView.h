#pragma once

#include "platform/ui/View.h"

#include <functional>

class QVImageToggleButton;
class QVTimeTextField;
class QVTimer;

// What shows of the menu-bar timer while its menu is closed: a play/pause
// control for the main timer and the timer's time as hours and minutes
// ("00:00" without one; the control is then disabled). A mouse-down beside
// the control opens the menu; while the menu is open the view shows its
// highlighted look.
class QVStatusMenuView : public platform::View {
    Q_OBJECT
public:
    static constexpr double ViewWidth = 67;
    static constexpr double ViewHeight = 22;

    explicit QVStatusMenuView(const QRectF &frame = QRectF(0, 0, ViewWidth, ViewHeight));
    ~QVStatusMenuView() override;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirtyRect) override;
    void mouseDown(const platform::Event &event) override;
    // The keyboard opens the menu as a press beside the control does: Space
    // on the view, Down, Return or Enter on the view or on its control (where
    // Space starts and stops the main timer, as a click there does).
    bool canBePressed() const override { return bool(m_menuOpener); }
    bool performPress() override;
    void keyDown(const platform::Event &event) override;

    QVTimer *timer() const { return m_timer; }
    // Shows the timer (or none) and its running state.
    void setTimer(QVTimer *timer);
    void reload();
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    QVImageToggleButton *control() const { return m_control; }
    QVTimeTextField *timeField() const { return m_timeField; }
    // The time as shown.
    QString timeText() const;

    // Called for a mouse-down beside the control (the host opens the menu).
    void setMenuOpener(std::function<void()> opener) { m_menuOpener = std::move(opener); }

    void controlClicked(QObject *sender);

private:
    QVImageToggleButton *m_control = nullptr;
    QVTimeTextField *m_timeField = nullptr;
    QVTimer *m_timer = nullptr;
    bool m_highlighted = false;
    std::function<void()> m_menuOpener;
};
