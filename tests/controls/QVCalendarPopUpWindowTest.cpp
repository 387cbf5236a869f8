// The shared calendar window and the date pickers: when the calendar closes,
// who hears a pick, and the field's own behaviour.
#include <QDateTimeEdit>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "PopUpTestSupport.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVCalendarPopUpPicker.h"
#include "controls/QVCalendarPopUpWindow.h"
#include "controls/QVDatePicker.h"
#include "kit/ZVAction.h"
#include "kit/ZVButton.h"
#include "kit/ZVDatePicker.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::Date;

namespace {

// Counts the runs of an action list and keeps the last sender, so a test can tell who reported a
// change. The lambda captures this, so the object must outlive the last run.
struct Listener {
    explicit Listener(ZVActionList *list)
    {
        list->addAction(std::make_shared<ZVAction>(&receiver, ZVAction::Selector{"told", [this](QObject *, QObject *s) {
                                                                                     ++told;
                                                                                     sender = s;
                                                                                     return true;
                                                                                 }}));
    }
    QObject receiver;
    int told = 0;
    QObject *sender = nullptr;
};

// The half day is part of every comparison: a date picked in the grid has to come back with this
// same time of day to be equal. An invalid day has no value to unwrap, so pass only real dates.
Date day(int year, int month, int d)
{
    return platform::Calendar().date(year, month, d).value() + 12 * 3600;
}

// A document window with two date pickers and a plain view elsewhere, and a
// second window of the application.
struct Pickers : ::testing::Test {
    // Month titles, weekday names and the medium date are compared as English text, so the locale
    // is fixed. This runs once for the suite, not before each test, so a test that changes the
    // locale has to set it back.
    static void SetUpTestSuite() { platform::Locale::setCurrent(QStringLiteral("en_US")); }
    void SetUp() override
    {
        // This window spans x from 100 to 600 and the other one from 700 to 900. They do not
        // overlap, so a press belongs to one of them only.
        window = std::make_unique<platform::Window>(QRectF(100, 100, 500, 400));
        auto *content = new platform::View(QRectF(0, 0, 500, 400));
        window->setContentView(content);
        first = new QVDatePicker(QRectF(20, 20, 120, 27));
        second = new QVBlueDatePicker(QRectF(200, 20, 120, 27));
        elsewhere = new platform::View(QRectF(20, 300, 100, 50));
        content->addSubview(first);
        content->addSubview(second);
        content->addSubview(elsewhere);
        first->setDate(day(2024, 3, 15));
        second->setDate(day(2025, 7, 1));
        popuptest::showAndWait(window.get());
        other = std::make_unique<platform::Window>(QRectF(700, 100, 200, 200));
        other->setContentView(new platform::View(QRectF(0, 0, 200, 200)));
        popuptest::showAndWait(other.get());
        // Showing the other window last could leave it active, so the document window is activated
        // again before a test begins.
        window->activateWindow();
    }
    void TearDown() override
    {
        // The calendar is shared by all pickers and outlives the fixture. Left open, it would
        // carry its visibility and its event watch into the next test.
        if (QVCalendarPopUpWindow *calendar = QVDatePicker::calendarPopUp())
            calendar->closeWindow();
    }
    QVCalendarPopUpWindow *calendar() const { return QVDatePicker::calendarPopUp(); }
    // Converting to a null view gives window coordinates, which the press and click helpers are
    // called with.
    QPointF inWindow(platform::View *view, const QPointF &p) const { return view->convertPointToView(p, nullptr); }
    // Clicks a day of the calendar's grid.
    void pickCell(int row, int column)
    {
        // The pick goes through a real click in the calendar window rather than a call on the
        // grid, so the event watch sees it too. Rows and columns count from 0.
        QVCalendarPopUpPicker *grid = calendar()->picker();
        const QPointF at = grid->convertPointToView(grid->cellRect(row, column).center(), nullptr);
        popuptest::click(calendar(), at);
    }

    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::Window> other;
    QVDatePicker *first = nullptr;
    QVDatePicker *second = nullptr;
    platform::View *elsewhere = nullptr;
};

TEST_F(Pickers, TheCalendarHangsUnderTheFieldThatOpenedIt)
{
    first->showCalendar();
    ASSERT_TRUE(calendar()->isVisible());
    // The expected frame is worked out from the field's (0, 0) corner on the screen: 3 less in x,
    // 5 less in y, and a fixed 153 by 162 in size.
    const QPointF bottomLeft = window->convertPointToScreen(first->convertPointToView(QPointF(0, 0), nullptr));
    EXPECT_EQ(calendar()->frame(), QRectF(bottomLeft.x() - 3, bottomLeft.y() - 5, 153, 162));
    // The ignored rectangle is the inner field in window coordinates. It is what lets a left click
    // into that field leave the calendar open.
    EXPECT_EQ(calendar()->ignoreRect(), first->picker()->convertRectToView(first->picker()->bounds(), nullptr));
    EXPECT_EQ(calendar()->selectedDate(), day(2024, 3, 15));
    EXPECT_EQ(calendar()->picker()->monthTitle(), QStringLiteral("March 2024"));
}

// Each row: what happens while the calendar is open, and whether it stays
// open, whether its event watch stays, and whether the event went on.
struct CloseCase {
    const char *name;
    // The step receives the fixture when it runs, so the whole table can be built before any
    // calendar is open.
    std::function<void(Pickers &)> act;
    bool staysVisible;
    // Kept apart from staysVisible because the two can differ: when the application stops being
    // active, the calendar hides but its watch remains.
    bool watchStays;
};

TEST_F(Pickers, TheCalendarsCloseRules)
{
    const std::vector<CloseCase> cases = {
        {"left click into the field that opened it",
         [](Pickers &t) { popuptest::press(t.window.get(), t.inWindow(t.first->picker(), QPointF(5, 5))); }, true,
         true},
        {"left click elsewhere in the window",
         [](Pickers &t) { popuptest::press(t.window.get(), t.inWindow(t.elsewhere, QPointF(5, 5))); }, false,
         false},
        {"left click in another window of the application",
         [](Pickers &t) { popuptest::press(t.other.get(), QPointF(10, 10)); }, false, false},
        {"right click elsewhere",
         [](Pickers &t) {
             // This is the same point as in the left click row; only the button differs, and only
             // the left one closes the calendar.
             popuptest::press(t.window.get(), t.inWindow(t.elsewhere, QPointF(5, 5)), Qt::RightButton);
         },
         true, true},
        {"key in another window",
         [](Pickers &t) { popuptest::typeKey(t.other.get(), Qt::Key_A, QStringLiteral("a")); }, true, true},
        {"Escape in the calendar",
         [](Pickers &t) { popuptest::typeKey(t.calendar(), Qt::Key_Escape, QStringLiteral("\x1b")); }, false,
         false},
        {"Return in the calendar",
         [](Pickers &t) { popuptest::typeKey(t.calendar(), Qt::Key_Return, QStringLiteral("\r")); }, false, false},
        {"a key other than those in the calendar",
         [](Pickers &t) { popuptest::typeKey(t.calendar(), Qt::Key_B, QStringLiteral("b")); }, true, true},
        {"the application stops being active",
         [](Pickers &) { platform::EventMonitor::shared()->applicationDidResignActive(); }, false, true},
    };
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(c.name);
        first->showCalendar();
        ASSERT_TRUE(calendar()->isVisible());
        c.act(*this);
        EXPECT_EQ(calendar()->isVisible(), c.staysVisible);
        EXPECT_EQ(QVCalendarPopUpWindow::isMonitoring(), c.watchStays);
        // Some rows leave the calendar open or its watch installed, and this clears both before
        // the next row. For the other rows it runs on a calendar that is already closed, so
        // closing twice has to be harmless.
        calendar()->closeWindow();
    }
}

TEST_F(Pickers, KeysThatCloseTheCalendarGoNoFurther)
{
    first->showCalendar();
    int seen = 0;
    // Added after the calendar was opened, so this monitor comes after the calendar's own watch.
    // It would count the Escape key if that watch passed it on.
    const int later = platform::EventMonitor::shared()->addLocalMonitor(
        platform::Application::maskForType(platform::Event::KeyDown), [&seen](const platform::Event &) {
            ++seen;
            return true;
        });
    popuptest::typeKey(calendar(), Qt::Key_Escape, QStringLiteral("\x1b"));
    // The monitor list is shared and the lambda refers to the local counter, so the monitor must
    // be gone before the test returns.
    platform::EventMonitor::shared()->removeMonitor(later);
    EXPECT_FALSE(calendar()->isVisible());
    EXPECT_EQ(seen, 0);
}

TEST_F(Pickers, AClickElsewhereStillReachesItsTarget)
{
    // Counts the presses that arrive. It sits inside the view away from the field, so one click
    // has to do both things: close the calendar and still be delivered.
    struct Target : platform::View {
        using View::View;
        void mouseDown(const platform::Event &) override { ++downs; }
        int downs = 0;
    };
    auto *target = new Target(QRectF(0, 0, 100, 50));
    elsewhere->addSubview(target);
    first->showCalendar();
    popuptest::click(window.get(), inWindow(target, QPointF(5, 5)));
    EXPECT_FALSE(calendar()->isVisible());
    EXPECT_EQ(target->downs, 1);
}

TEST_F(Pickers, APickTellsOnlyThePickerThatOpenedTheCalendar)
{
    Listener firstHeard(first->dateChangedActions());
    Listener secondHeard(second->dateChangedActions());
    Listener calendarHeard(calendar()->dateChangedActions());

    first->showCalendar();
    // A click on the second picker's button closes the calendar and opens it
    // under the second picker.
    popuptest::click(window.get(), inWindow(second->button(), QPointF(5, 5)));
    ASSERT_TRUE(calendar()->isVisible());
    EXPECT_EQ(calendar()->picker()->monthTitle(), QStringLiteral("July 2025"));
    EXPECT_EQ(calendarHeard.told, 0) << "opening makes the picker the only listener";

    int row = 0;
    int column = 0;
    // The cell is looked up from the date because its row and column depend on the month shown and
    // on the first day of the week.
    ASSERT_TRUE(calendar()->picker()->cellForDate(day(2025, 7, 9), &row, &column));
    pickCell(row, column);
    EXPECT_FALSE(calendar()->isVisible());
    EXPECT_EQ(secondHeard.told, 1);
    // The sender is the picker and not the calendar, so a handler can read the new date straight
    // from what it receives.
    EXPECT_EQ(secondHeard.sender, second);
    EXPECT_EQ(firstHeard.told, 0);
    EXPECT_EQ(second->date(), day(2025, 7, 9));
    EXPECT_EQ(first->date(), day(2024, 3, 15));

    // Opening again right after the pick installs exactly one watch.
    const int monitors = platform::EventMonitor::shared()->monitorCount();
    second->showCalendar();
    // The count taken after the pick still includes the calendar's watch, although the window is
    // hidden. With n monitors then, opening again must leave n, not n + 1, and closeWindow()
    // brings it to n - 1.
    EXPECT_EQ(platform::EventMonitor::shared()->monitorCount(), monitors);
    calendar()->closeWindow();
    EXPECT_EQ(platform::EventMonitor::shared()->monitorCount(), monitors - 1);
}

TEST_F(Pickers, AHandlerMayDeleteThePickerItHears)
{
    QPointer<QVDatePicker> picker(first);
    // The handler destroys the picker in the middle of the pick that the calendar reported to it.
    // Neither the picker nor the calendar may use the picker after its actions have run, yet the
    // calendar still has to close.
    first->dateChangedActions()->addAction(std::make_shared<ZVAction>(
        first, ZVAction::Selector{"gone", [](QObject *target, QObject *) {
                                      delete target;
                                      return true;
                                  }}));
    first->showCalendar();
    // Any day would do here; the test needs a pick, not a certain date.
    pickCell(2, 3);
    EXPECT_TRUE(picker.isNull());
    EXPECT_FALSE(calendar()->isVisible());
}

TEST_F(Pickers, SettingADateTellsNobodyAndLeavesTheCalendarAlone)
{
    Listener heard(first->dateChangedActions());
    // A date set by code is silent, unlike a picked or typed one, so a handler may set the date
    // without causing another call.
    first->setDate(day(2023, 1, 2));
    EXPECT_EQ(heard.told, 0);
    EXPECT_FALSE(calendar()->isVisible());
    EXPECT_EQ(first->date(), day(2023, 1, 2));
}

TEST_F(Pickers, TypingTellsEveryChangeAndReturnCommitsIt)
{
    Listener heard(first->dateChangedActions());
    // The click lands 8 points inside the right end of the field. It opens the calendar, and the
    // keys sent later still go to the document window.
    popuptest::click(window.get(), inWindow(first->picker(), QPointF(first->picker()->frame().width() - 8, 10)));
    ASSERT_TRUE(calendar()->isVisible());
    // The editor takes the year part's typing; each change is heard at once.
    QDateTimeEdit *editor = first->picker()->editor();
    editor->setSelectedSection(QDateTimeEdit::YearSection);
    // One step in the year section turns March 15, 2024 into March 15, 2025. It raises a single
    // change, which is why exactly one call is expected.
    editor->stepBy(1);
    EXPECT_EQ(heard.told, 1);
    EXPECT_EQ(first->date(), day(2025, 3, 15)) << "the date is the field's while typing";
    EXPECT_EQ(calendar()->selectedDate(), day(2025, 3, 15));

    Listener entered(first->picker()->enterPressedActions());
    // Return tells the listeners again although the date no longer changes: the count goes from 1
    // to 2 with March 15, 2025 on both sides. It also closes the calendar.
    popuptest::typeKey(window.get(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(entered.told, 1);
    EXPECT_EQ(heard.told, 2);
    EXPECT_FALSE(calendar()->isVisible());
    EXPECT_EQ(first->date(), day(2025, 3, 15));

    // Return has closed the calendar, so the field is clicked again before the keypad key is
    // tried.
    popuptest::click(window.get(), inWindow(first->picker(), QPointF(first->picker()->frame().width() - 8, 10)));
    popuptest::typeKey(window.get(), Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier);
    EXPECT_EQ(heard.told, 3) << "keypad Enter commits too";
}

TEST_F(Pickers, ANonEditablePickerShowsTheMediumDate)
{
    // Field, button and label switch together: the label shows only when the other two are hidden.
    // Setting it back to editable has to undo all three.
    first->setEditable(false);
    EXPECT_TRUE(first->picker()->isHidden());
    EXPECT_TRUE(first->button()->isHidden());
    EXPECT_FALSE(first->nonEditableLabel()->isHidden());
    EXPECT_EQ(first->nonEditableLabel()->text(), QStringLiteral("Mar 15, 2024"));
    first->setEditable(true);
    EXPECT_FALSE(first->picker()->isHidden());
    EXPECT_FALSE(first->button()->isHidden());
    EXPECT_TRUE(first->nonEditableLabel()->isHidden());
}

TEST_F(Pickers, WithoutBackgroundNothingIsDrawnBehindTheField)
{
    // grab() forces a paint, and the background picture is only looked at after one. That holds
    // again after the setting changes.
    first->grab();
    EXPECT_FALSE(first->background()->image().isNull());
    first->setDrawsBackground(false);
    first->grab();
    EXPECT_TRUE(first->background()->image().isNull());
    // The second picker still has its picture, so the setting belongs to one picker and not to
    // all.
    second->grab();
    EXPECT_FALSE(second->background()->image().isNull());
}

TEST_F(Pickers, TheCalendarFollowsTheLocale)
{
    platform::Locale::setCurrent(QStringLiteral("de_DE"));
    first->showCalendar();
    EXPECT_EQ(calendar()->picker()->monthTitle(), QStringLiteral("März 2024"));
    EXPECT_EQ(calendar()->picker()->weekdaySymbols().first(), QStringLiteral("Mo."));
    // The locale changes while the calendar is open, and the weekday names must follow without
    // opening it again. The first one also moves from Monday to Sunday. This line puts back the
    // suite's locale for the tests that follow.
    platform::Locale::setCurrent(QStringLiteral("en_US"));
    EXPECT_EQ(calendar()->picker()->weekdaySymbols().first(), QStringLiteral("Su"));
}

// The calendar's picture: the month's title written over the grid, and the
// chosen day, and no other, on the blue mark.
TEST_F(Pickers, ThePictureMarksTheChosenDayAndNoOther)
{
    first->showCalendar();
    ASSERT_TRUE(calendar()->isVisible());
    platform::View *content = calendar()->contentView();
    const QImage image = content->imageOfBounds(2.0);
    const QString folder = qEnvironmentVariable("BILLWRIGHT_RENDER_DIR");
    if (!folder.isEmpty()) {
        image.save(folder + QStringLiteral("/calendar.png"));
        window->grab().save(folder + QStringLiteral("/pickers.png"));
    }
    // Counts the pixels in a rectangle that pass a test. The rectangle is in points and the image
    // has two pixels to a point each way, hence the doubling.
    const auto count = [&image](const QRectF &points, const std::function<bool(const QColor &)> &test) {
        int n = 0;
        for (int y = int(points.top() * 2); y < int(points.bottom() * 2); ++y)
            for (int x = int(points.left() * 2); x < int(points.right() * 2); ++x)
                n += test(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // The mark's blue (61, 120, 184), give or take the smoothing of its edge.
    const auto marked = [](const QColor &c) {
        // Each channel may be off by up to 11, so red passes from 50 to 72, green from 109 to 131
        // and blue from 173 to 195.
        return std::abs(c.red() - 61) < 12 && std::abs(c.green() - 120) < 12 && std::abs(c.blue() - 184) < 12;
    };
    QVCalendarPopUpPicker *grid = calendar()->picker();
    int chosenRow = -1;
    int chosenColumn = -1;
    ASSERT_TRUE(grid->cellForDate(day(2024, 3, 15), &chosenRow, &chosenColumn));
    // Six weeks of seven days.
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 7; ++column) {
            const QRectF cell = grid->convertRectToView(grid->cellRect(row, column), content);
            const bool chosen = row == chosenRow && column == chosenColumn;
            // A cell has four pixels for every square point, so the limit is a quarter of its
            // pixels: a cell of 20 by 20 points has 1600 and needs more than 400. Smoothed edges
            // that spill into a neighbour stay below that.
            EXPECT_EQ(count(cell, marked) > int(cell.width() * cell.height()), chosen) << row << ", " << column;
        }
    }
    // Above the grid only the title is written dark (the weekdays are grey).
    const QRectF c = grid->contentRect();
    // The strip runs from the top of the content to the top of the first row of days, so no day
    // number can add to the count.
    const QRectF title = grid->convertRectToView(QRectF(c.x(), c.y(), c.width(), grid->cellRect(0, 0).top() - c.y()),
                                                 content);
    // A fully transparent pixel can read as black, so the alpha test keeps empty areas from
    // counting as dark text.
    EXPECT_GT(count(title, [](const QColor &c) { return c.alpha() > 200 && c.lightness() < 110; }), 40);
}

} // namespace
