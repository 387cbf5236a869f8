#pragma once

#include "controls/QVTableViewPopUp.h"

class QVTimer;
class QVTimerIntervalsPopUpTableView;

// The drop-down "Timer Intervals": the runs of one timer, each with its day,
// its length and its amount. The caller hands it a timer, a place and a base
// window and shows it; the up and down arrows move the selection, wrapping
// at the ends. One per process.
class QVTimerIntervalsPopUp : public QVTableViewPopUp {
    Q_OBJECT
public:
    static QVTimerIntervalsPopUp *sharedInstance();
    ~QVTimerIntervalsPopUp() override;

    QVTimer *timer() const { return m_timer; }
    void setTimer(QVTimer *timer);
    // The timer's runs, earliest first.
    void reload();
    QVTimerIntervalsPopUpTableView *intervalsTable() const;

    // Up and down arrows typed in the drop-down or its base window move the
    // selection and go no further; other keys pass.
    bool keyDown(const platform::Event &event) override;

private:
    QVTimerIntervalsPopUp();

    QVTimer *m_timer = nullptr;
};
