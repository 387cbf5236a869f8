/*
 * Checks the pop-up that lists the runs of one timer: the text in its rows, its selection and its
 * arrow keys. The fixture stores intervals for a timer in the first context, the pop-up is given
 * that timer, and the results are read back from its table. The pop-up is a shared instance, so a
 * test starts by handing it a timer of its own.
 */
#include "screens/projects/QVTimerIntervalsPopUp.h"

#include "TimersTestFixture.h"

#include "controls/QVWhitePopUpWindow.h"
#include "model/QVCurrency.h"
#include "platform/ui/Event.h"
#include "platform/ui/TableColumn.h"
#include "screens/projects/QVTimerIntervalsPopUpTableView.h"
#include "screens/projects/QVTimersPool.h"

using namespace timerstest;

namespace {

constexpr double T0 = 1'700'000'000;

class QVTimerIntervalsPopUpTest : public TimersTest {
protected:
    // Offsets are seconds after T0. Without an end the interval's end is left unset.
    QVTimerInterval *run(QVTimer *timer, double start, std::optional<double> end)
    {
        QVTimerInterval *interval = QVContextDatabase::createTimerIntervalInContext(context(0));
        interval->setTimerRelationship(timer);
        interval->setStart(platform::Date(T0 + start));
        if (end)
            interval->setEnd(platform::Date(T0 + *end));
        return interval;
    }
    QVTimerIntervalsPopUp *popUp = QVTimerIntervalsPopUp::sharedInstance();
};

TEST_F(QVTimerIntervalsPopUpTest, ShowsEachRunWithItsDayLengthAndAmount)
{
    // The pool opens its interval at this fixed moment, later than both stored runs, so that the
    // current run sorts into row 2.
    platform::ScopedFixedClock clock{platform::Date(T0 + 10'000)};
    QVTimer *timer = this->timer(0);
    timer->setPrice(platform::Decimal::fromString(QStringLiteral("60")));
    run(timer, 3600, 3600 + 3725);
    // Stored after the later run, so that the row order shows sorting and not insertion. 1800
    // seconds are half an hour, which at a price of 60 gives the 30 expected below; the other
    // run's 3725 seconds read 1:02:05.
    run(timer, 0, 1800);
    popUp->setTimer(timer);
    QVTimerIntervalsPopUpTableView *table = popUp->intervalsTable();
    ASSERT_EQ(table->numberOfRows(), 2);
    // Earliest first.
    EXPECT_EQ(table->textForColumn(QStringLiteral("time"), 0), QStringLiteral("0:30:00"));
    EXPECT_EQ(table->textForColumn(QStringLiteral("time"), 1), QStringLiteral("1:02:05"));
    EXPECT_FALSE(table->textForColumn(QStringLiteral("start"), 0).isEmpty());
    EXPECT_TRUE(table->textForColumn(QStringLiteral("price"), 0).contains(QStringLiteral("30")));
    EXPECT_TRUE(table->textForColumn(QStringLiteral("other"), 0).isEmpty());

    // The current run of a running timer: no length and no amount yet.
    QVTimersPool pool;
    pool.addTimer(timer);
    popUp->reload();
    ASSERT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(table->textForColumn(QStringLiteral("time"), 2), QStringLiteral("0:00:00"));
    pool.stopTimers();

    popUp->setTimer(nullptr);
    EXPECT_EQ(table->numberOfRows(), 0);
}

TEST_F(QVTimerIntervalsPopUpTest, HandingTheSameListAgainReloadsAndClearsTheSelection)
{
    QVTimer *timer = this->timer(0);
    run(timer, 0, 60);
    run(timer, 100, 160);
    popUp->setTimer(timer);
    QVTimerIntervalsPopUpTableView *table = popUp->intervalsTable();
    popUp->selectFirst();
    ASSERT_EQ(table->selectedRow(), 0);
    // The list is unchanged, yet handing it over must still drop the selection from row 0 to -1.
    table->setTimerIntervals(table->timerIntervals());
    EXPECT_EQ(table->selectedRow(), -1);
    table->sizeToFit();
    EXPECT_EQ(table->frame().height(), 100);
}

TEST_F(QVTimerIntervalsPopUpTest, ArrowsInItsWindowsMoveTheSelectionAndWrap)
{
    QVTimer *timer = this->timer(0);
    run(timer, 0, 60);
    run(timer, 100, 160);
    popUp->setTimer(timer);
    QVTimerIntervalsPopUpTableView *table = popUp->intervalsTable();
    // Code 125 moves down and 126 up. A false result means the pop-up used the key, true that it
    // passes it on.
    const auto key = [this](unsigned short code, platform::Window *window) {
        return popUp->keyDown(platform::Event::keyEvent(platform::Event::KeyDown, code, QString(), QString(), 0, window));
    };
    platform::Window *own = popUp->popUpWindow();
    // With no row selected yet, down picks the first.
    EXPECT_FALSE(key(125, own));
    EXPECT_EQ(table->selectedRow(), 0);
    EXPECT_FALSE(key(125, own));
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_FALSE(key(125, own));
    EXPECT_EQ(table->selectedRow(), 0) << "from the last row to the first";
    EXPECT_FALSE(key(126, own));
    EXPECT_EQ(table->selectedRow(), 1) << "and back";
    EXPECT_TRUE(key(36, own)) << "other keys pass";
    platform::Window elsewhere;
    EXPECT_TRUE(key(125, &elsewhere)) << "arrows of another window pass";
    EXPECT_EQ(table->selectedRow(), 1);
}

} // namespace
