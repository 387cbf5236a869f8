#pragma once

#include "screens/projects/QVSMRowView.h"

#include <QPointer>
#include <QString>
#include <memory>

class QVTimer;
class ZVActionList;

// A timer's row of the menu-bar timer menu: a play/pause control, the
// timer's description and time on the upper line, its project (and document,
// while more than one is open) on the lower one. The control starts or stops
// the timer through the pool and leaves the menu open; a click elsewhere
// tells the click list. The row follows its timer while it shows: its time
// at every tick, its control at every start and stop. Always 44 points high.
class QVSMTimerView : public QVSMRowView {
    Q_OBJECT
public:
    static constexpr double RowHeight = 44;

    QVSMTimerView(const QRectF &frame, QVTimer *timer);
    ~QVSMTimerView() override;

    void drawRect(const QRectF &dirtyRect) override;

    QVTimer *timer() const { return m_timer; }
    void setTimer(QVTimer *timer);
    void reload();

    // The texts as shown.
    QString nameText() const { return m_name; }
    QString projectText() const { return m_project; }
    QString timeText() const { return m_time; }
    // The control: on while the timer runs.
    bool controlState() const { return m_controlOn; }
    QRectF controlFrame() const { return QRectF(7, 8, 27, 28); }

    ZVActionList *mouseClickActions() const { return m_mouseClickActions.get(); }
    bool isFirst() const { return m_first; }
    void setFirst(bool first);
    bool isLast() const { return m_last; }
    void setLast(bool last);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // A click at a point of the row: on the control it starts or stops the
    // timer, elsewhere it tells the click list.
    void clickAt(const QPointF &point);
    // Return on the row the menu's arrows reached: a click beside the
    // control (the timer shown in its document window).
    bool canBePressed() const override { return true; }
    bool performPress() override;
    void controlClicked();
    void startTimer();
    void stopTimer();

    static QVSMTimerView *mouseEnteredTimerView();
    static void setMouseEnteredTimerView(QVSMTimerView *row);
    static void resetMouseEnteredTimerView();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    void registerAsObserver();
    void unregisterAsObserver();

    QVTimer *m_timer = nullptr;
    std::unique_ptr<ZVActionList> m_mouseClickActions;
    QString m_name;
    QString m_project;
    QString m_time;
    bool m_controlOn = false;
    bool m_first = false;
    bool m_last = false;
    bool m_highlighted = false;
};
