/*
 * Feeds a shared drop-down with one timer's intervals. setTimer keeps the timer and calls reload,
 * which sorts the intervals by start and hands them to the table made in the constructor; keyDown
 * turns the arrow keys into selection moves.
 */
#include "screens/projects/QVTimerIntervalsPopUp.h"

#include "controls/QVWhitePopUpWindow.h"
#include "kit/QVSmallScrollView.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Event.h"
#include "screens/projects/QVTimerIntervalsPopUpTableView.h"

#include <algorithm>

namespace {

QVTimerIntervalsPopUp *g_shared = nullptr;

constexpr unsigned short UpArrow = 126;
constexpr unsigned short DownArrow = 125;

} // namespace

QVTimerIntervalsPopUp *QVTimerIntervalsPopUp::sharedInstance()
{
    if (!g_shared)
        g_shared = new QVTimerIntervalsPopUp();
    return g_shared;
}

QVTimerIntervalsPopUp::QVTimerIntervalsPopUp()
{
    const QRectF scroll = popUpScrollView()->bounds();
    setTableView(new QVTimerIntervalsPopUpTableView(QRectF(0, 0, scroll.width(), scroll.height())));
    setHeaderTitle(platform::localized(QStringLiteral("Timer Intervals")));
}

QVTimerIntervalsPopUp::~QVTimerIntervalsPopUp()
{
    // Clearing the pointer lets the next sharedInstance() build a new object instead of returning
    // a destroyed one.
    if (g_shared == this)
        g_shared = nullptr;
}

QVTimerIntervalsPopUpTableView *QVTimerIntervalsPopUp::intervalsTable() const
{
    return qobject_cast<QVTimerIntervalsPopUpTableView *>(tableView());
}

void QVTimerIntervalsPopUp::setTimer(QVTimer *timer)
{
    m_timer = timer;
    reload();
}

void QVTimerIntervalsPopUp::reload()
{
    // Without a timer the list is empty, which clears the rows of the previous one.
    QList<QVTimerInterval *> intervals = m_timer ? m_timer->timerIntervals() : QList<QVTimerInterval *>();
    // The runs come as a set; shown in the order they were started.
    std::stable_sort(intervals.begin(), intervals.end(), [](QVTimerInterval *a, QVTimerInterval *b) {
        const std::optional<platform::Date> sa = a->start();
        const std::optional<platform::Date> sb = b->start();
        // Intervals without a start come first, and two of them compare as equal, so the stable
        // sort keeps their order. Starts of 10:00, none and 09:00 become none, 09:00, 10:00.
        if (!sa || !sb)
            return !sa && sb.has_value();
        return *sa < *sb;
    });
    if (QVTimerIntervalsPopUpTableView *table = intervalsTable())
        table->setTimerIntervals(intervals);
}

bool QVTimerIntervalsPopUp::keyDown(const platform::Event &event)
{
    if (event.type() != platform::Event::KeyDown)
        return true;
    platform::Window *window = event.window();
    // Events without a window, or from another one, pass through untouched, so arrows typed
    // elsewhere keep their meaning.
    const bool ours = window && (window == popUpWindow() || window == baseWindow());
    if (!ours)
        return true;
    if (event.keyCode() == UpArrow) {
        selectPreviuos();
        return false;
    }
    if (event.keyCode() == DownArrow) {
        selectNext();
        return false;
    }
    return true;
}
