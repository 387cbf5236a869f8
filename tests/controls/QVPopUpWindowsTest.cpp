// The white, arrow and dark pop-up windows: where they open, how their list
// keeps the top edge, and the rules that close them.
#include <QGuiApplication>
#include <QPointer>
#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "PopUpTestSupport.h"
#include "controls/QVBlackPopUpWindow.h"
#include "controls/QVPopUpWithArrow.h"
#include "controls/QVPopUpWithArrowView.h"
#include "controls/QVWhitePopUpContainer.h"
#include "controls/QVWhitePopUpView.h"
#include "controls/QVWhitePopUpWindow.h"
#include "kit/ZVAction.h"
#include "kit/ZVVerticalList.h"
#include "kit/ZVView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Event.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/NotificationObject.h"
#include "platform/ui/ScreenCoordinates.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::Event;
using platform::ScreenCoordinates;

namespace {

// --- placement -------------------------------------------------------------------

struct Placement {
    const char *name;
    // In the table below, 2 is placed as a right arrow, while 1, 3 and 4 are placed as a left one.
    int position;
    QRectF rect;       // bottom-up, in the base window
    QPointF base;      // the base window's bottom-up origin
    QSizeF size;       // the pop-up's size
    QPointF expected;  // the pop-up's bottom-up origin
};

class WhitePlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(WhitePlacement, OpensUnderTheRectangleWithTheArrowPointingIntoIt)
{
    // The function under test is static and works on numbers alone, so no window is opened. For
    // the first row x is 200 + 100 - 6 = 294. The rectangle's lower edge is at 300 + 50 = 350, the
    // pop-up's top goes 4 higher to 354, and 354 - 120 gives 234.
    const Placement &p = GetParam();
    EXPECT_EQ(QVWhitePopUpWindow::originForRect(p.position, 25, QVWhitePopUpView::arrowWidth(), p.rect, p.base, p.size),
              p.expected)
        << p.name;
}

// The narrow rows show which way rounding works. A width of 16 gives x = 271 and a width of 17
// gives 270: half the width is taken off, so rounding 8.5 up to 9 moves the window one point to
// the left.
INSTANTIATE_TEST_SUITE_P(
    PositionsAndWidths, WhitePlacement,
    ::testing::Values(
        // Left arrow, a rectangle wider than the padding: 6 left of it, 4 into it.
        Placement{"left wide", 1, QRectF(100, 50, 120, 20), QPointF(200, 300), QSizeF(220, 120), QPointF(294, 234)},
        // Right arrow under a small button: the arrow's centre near the button's.
        Placement{"right narrow", 2, QRectF(100, 50, 16, 20), QPointF(600, 300), QSizeF(350, 120), QPointF(387, 230)},
        Placement{"left narrow", 1, QRectF(100, 50, 16, 20), QPointF(200, 300), QSizeF(220, 120), QPointF(271, 234)},
        Placement{"right wide", 2, QRectF(100, 50, 120, 20), QPointF(600, 300), QSizeF(350, 120), QPointF(344, 226)},
        // As wide as the padding counts as wide.
        Placement{"left at the padding", 1, QRectF(100, 50, 25, 20), QPointF(200, 300), QSizeF(220, 120),
                  QPointF(294, 234)},
        // Half of 17 is rounded away from zero, to 9.
        Placement{"left odd narrow", 1, QRectF(100, 50, 17, 20), QPointF(200, 300), QSizeF(220, 120),
                  QPointF(270, 234)},
        // The bottom arrows and unknown positions place like the left one.
        Placement{"bottom left wide", 3, QRectF(100, 50, 120, 20), QPointF(200, 300), QSizeF(220, 120),
                  QPointF(294, 234)},
        Placement{"bottom right narrow", 4, QRectF(100, 50, 16, 20), QPointF(200, 300), QSizeF(220, 120),
                  QPointF(271, 234)}),
    [](const ::testing::TestParamInfo<Placement> &info) {
        // Test names may hold letters, digits and underscores, so "left wide" becomes "left_wide".
        // Names must stay different after this change, or the suite cannot be registered.
        std::string name = info.param.name;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// A document window whose bottom-up frame is given, with a view that may be
// registered to ignore clicks.
struct DocumentWindow {
    // Tests give the frame counted bottom-up, as the expected values are, and it is turned round
    // here because the window itself counts from the top.
    explicit DocumentWindow(const QRectF &bottomUp)
    {
        window = std::make_unique<platform::Window>(ScreenCoordinates::topDownFromBottomUp(bottomUp));
        // Flipped, so that the numbers below count from the top.
        auto *content = new ZVView(QRectF(QPointF(0, 0), bottomUp.size()));
        window->setContentView(content);
        // Covers x from 20 to 120 and y from 20 to 50. The points used for presses inside and
        // outside the ignored view depend on these numbers.
        field = new ZVView(QRectF(20, 20, 100, 30));
        content->addSubview(field);
        // The window has to be on screen before a pop-up is placed against it or an event is sent
        // to it.
        popuptest::showAndWait(window.get());
    }
    std::unique_ptr<platform::Window> window;
    // A plain pointer into the window's content, to be used only while the window lives.
    platform::View *field = nullptr;
};

// A white pop-up of 220 by 120: a 95-point row between the borders.
std::unique_ptr<QVWhitePopUpWindow> whitePopUp(QVWhitePopUpContainer **rowOut = nullptr)
{
    // The height of 50 is just a start. After sizeToFit it is 15 for the top border, 95 for the
    // row and 10 for the bottom border, which makes 120.
    auto popUp = std::make_unique<QVWhitePopUpWindow>(QRectF(0, 0, 220, 50));
    auto *row = new QVWhitePopUpContainer(QRectF(0, 0, 200, 95));
    popUp->documentView()->addView(row);
    popUp->documentView()->sizeToFit();
    // A caller that wants to resize the row later passes a pointer to receive it; the others leave
    // it null.
    if (rowOut)
        *rowOut = row;
    return popUp;
}

TEST(QVWhitePopUpWindowTest, ShowsUnderARectangleOfAnotherWindowAsCountedBottomUp)
{
    // The base window's lower left corner at (200, 300), counted bottom-up.
    DocumentWindow document(QRectF(200, 300, 400, 200));
    auto popUp = whitePopUp();
    // The test stops here if the size is wrong, since the origin checked below is worked out from
    // a height of 120.
    ASSERT_EQ(popUp->frame().size(), QSizeF(220, 120));
    // The rectangle (100, 50, 120, 20) bottom-up is 130 from the window's top.
    popUp->showWindowInRect(QRectF(100, 130, 120, 20), document.window.get());
    EXPECT_TRUE(popUp->isVisible());
    // The numbers are those of the "left wide" row in the placement table. The 130 handed in above
    // is 200 - 50 - 20, the same rectangle counted from the top of the window.
    EXPECT_EQ(ScreenCoordinates::bottomUpFromTopDown(popUp->frame()), QRectF(294, 234, 220, 120));
    // It never takes the focus from the document window.
    EXPECT_FALSE(popUp->canBecomeKeyWindow());
    EXPECT_TRUE(popUp->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(popUp->windowFlags() & Qt::FramelessWindowHint);
    popUp->hide();
}

TEST(QVWhitePopUpWindowTest, TheTopEdgeStaysWhenTheListGrows)
{
    QVWhitePopUpContainer *row = nullptr;
    auto popUp = whitePopUp(&row);
    popUp->setFrame(QRectF(300, 200, 220, 120));
    const QRectF before = popUp->frame();
    // The row grows by 30, from 95 to 125, so the window should go from 120 to 15 + 125 + 10 =
    // 150.
    row->setHeight(125);
    popUp->documentView()->sizeToFit();
    // Changing the row does not move the window by itself here; sizeToFit is called and the frame
    // is then compared. Counted from the top, y must be the same as before.
    EXPECT_EQ(popUp->frame(), QRectF(before.x(), before.y(), 220, 150));
    // Counted bottom-up, the bottom edge went down by 30 and the top stayed.
    const QRectF up = ScreenCoordinates::bottomUpFromTopDown(popUp->frame());
    const QRectF upBefore = ScreenCoordinates::bottomUpFromTopDown(before);
    EXPECT_EQ(up.y(), upBefore.y() - 30);
    EXPECT_EQ(up.y() + up.height(), upBefore.y() + upBefore.height());
    // The background has to follow the window, or the longer list would run past the drawn panel.
    EXPECT_EQ(popUp->backgroundView()->frame().size(), QSizeF(220, 150));
}

TEST(QVWhitePopUpWindowTest, TheArrowSetsTheListsBordersAndIsDrawnAtItsSide)
{
    auto popUp = whitePopUp();
    EXPECT_EQ(popUp->documentView()->topBorder(), 15);
    EXPECT_EQ(popUp->documentView()->bottomBorder(), 10);
    // What is left between the borders: 120 - 15 - 10 = 95.
    EXPECT_EQ(popUp->documentHeight(), 95);
    EXPECT_EQ(popUp->documentWidth(), 200);
    // Position 4 puts the arrow at the bottom, so the two borders trade places and the wider one
    // is below.
    popUp->setArrowPosition(4);
    EXPECT_EQ(popUp->documentView()->topBorder(), 10);
    EXPECT_EQ(popUp->documentView()->bottomBorder(), 15);
    // The arrow's left edge is its 13 points of width plus the padding of 25 in from the right, at
    // 182. Its top is 18 above the lower edge, at 102.
    EXPECT_EQ(popUp->backgroundView()->arrowPoint(), QPointF(220 - 25 - 13, 120 - 18));
    EXPECT_EQ(popUp->backgroundView()->frameRect(), QRectF(0, 0, 220, 116));
    // Other values leave the borders and draw like 1.
    popUp->setArrowPosition(9);
    // The borders still are those of position 4, although the drawing has gone back to the left
    // arrow at the top.
    EXPECT_EQ(popUp->documentView()->topBorder(), 10);
    EXPECT_EQ(popUp->backgroundView()->arrowPoint(), QPointF(25, 0));
    EXPECT_EQ(popUp->backgroundView()->frameRect(), QRectF(0, 6, 220, 115));
}

// --- the closing rules as one table -----------------------------------------------

enum class Kind { Left, Right, Other, ScrollUp3, ScrollDown3, ScrollTiny, ScrollSideways, Escape, LetterKey };
// NoWindow stands for an event that carries no window, as with a press in another top level.
enum class Where { PopUp, OtherWindow, NoWindow };

// One row of the closing rules. The white and the arrow window share an expected value because
// they follow the same rules in this table. The dark one has its own: it also closes on presses in
// the ignored view and on scrolls of either direction.
struct CloseCase {
    const char *name;
    Kind kind;
    Where where;
    bool inIgnoredView;
    bool closesWhiteAndArrow;
    bool closesDark;
};

// Builds the event directly instead of sending input through Qt, so the table tests the closing
// decision by itself. The point is counted in the given window, which may be null.
Event makeEvent(Kind kind, platform::Window *window, const QPointF &at)
{
    switch (kind) {
    case Kind::Left: return Event::mouseEvent(Event::LeftMouseDown, at, 0, window);
    case Kind::Right: return Event::mouseEvent(Event::RightMouseDown, at, 0, window);
    case Kind::Other: return Event::mouseEvent(Event::OtherMouseDown, at, 0, window);
    // The sideways amount comes before the vertical one, and the sign of the vertical one decides
    // between closing and staying open for the white window.
    case Kind::ScrollUp3: return Event::scrollEvent(at, 0, 3, true, 0, window);
    case Kind::ScrollDown3: return Event::scrollEvent(at, 0, -3, true, 0, window);
    case Kind::ScrollTiny: return Event::scrollEvent(at, 0.1, 0.1, true, 0, window);
    case Kind::ScrollSideways: return Event::scrollEvent(at, 0.2, 0, true, 0, window);
    case Kind::Escape:
        return Event::keyEvent(Event::KeyDown, Event::KeyEscape, QStringLiteral("\x1b"), QStringLiteral("\x1b"), 0,
                               window);
    case Kind::LetterKey:
        // The letter a has key code 0. The test with real typing further down sees the same 0
        // arrive.
        return Event::keyEvent(Event::KeyDown, 0, QStringLiteral("a"), QStringLiteral("a"), 0, window);
    }
    return Event();
}

// The 18 rows run against three kinds of window, which makes 54 tests.
class CloseRules : public ::testing::TestWithParam<CloseCase> {
protected:
    // Sends the case's event to a shown pop-up through its closing test.
    template <class PopUp, class Show>
    bool closes(PopUp *popUp, DocumentWindow &document, Show show)
    {
        // The caller passes the showing as a function because the three windows open through
        // different calls. The result tells whether the event hid the pop-up.
        const CloseCase &c = GetParam();
        show();
        // This has to be EXPECT and not ASSERT, since ASSERT returns without a value and this
        // function returns a bool.
        EXPECT_TRUE(popUp->isVisible());
        platform::Window *window = c.where == Where::PopUp       ? static_cast<platform::Window *>(popUp)
                                   : c.where == Where::OtherWindow ? document.window.get()
                                                                   : nullptr;
        // Inside the ignored view (20, 20, 100, 30) of the document, or well away from it.
        const QPointF at = c.where == Where::PopUp ? QPointF(30, 30) : c.inIgnoredView ? QPointF(60, 35) : QPointF(300, 150);
        const Event event = makeEvent(c.kind, window, at);
        // closeOnEvent hands back a reference, and comparing addresses proves that it is the very
        // event passed in and not a copy.
        const Event &returned = popUp->closeOnEvent(event);
        EXPECT_EQ(&returned, &event) << "the event goes on unchanged";
        // Read before the hide below, which would make the answer true in all cases.
        const bool closed = !popUp->isVisible();
        // A pop-up that stayed open is closed here, while the document window it was shown for
        // still exists.
        popUp->hide();
        return closed;
    }
};

TEST_P(CloseRules, WhiteWindow)
{
    DocumentWindow document(QRectF(200, 300, 400, 200));
    auto popUp = whitePopUp();
    // Registered before the pop-up is shown. The rows for presses in the ignored view depend on
    // it.
    popUp->addIgnoreClickInView(document.field);
    EXPECT_EQ(closes(popUp.get(), document,
                     [&] { popUp->showWindowInRect(QRectF(100, 130, 120, 20), document.window.get()); }),
              GetParam().closesWhiteAndArrow);
}

TEST_P(CloseRules, ArrowWindow)
{
    DocumentWindow document(QRectF(200, 300, 400, 200));
    QVPopUpWithArrow popUp(QRectF(0, 0, 200, 100));
    popUp.addIgnoreClickInView(document.field);
    // An empty rectangle and no window are enough, because this window opens at a fixed place.
    EXPECT_EQ(closes(&popUp, document, [&] { popUp.showWindowInRect(QRectF(), nullptr); }),
              GetParam().closesWhiteAndArrow);
}

TEST_P(CloseRules, DarkWindow)
{
    DocumentWindow document(QRectF(200, 300, 400, 200));
    // No view is registered to be ignored here, so a press in the field counts as a press
    // elsewhere, and the table expects it to close the window.
    QVBlackPopUpWindow popUp(QRectF(0, 0, 163, 104));
    EXPECT_EQ(closes(&popUp, document, [&] { popUp.showWindowToView(document.field); }), GetParam().closesDark);
}

INSTANTIATE_TEST_SUITE_P(
    EventKindWindowAndIgnoredView, CloseRules,
    ::testing::Values(
        // name, kind, where, in the ignored view, closes white and arrow, closes dark
        CloseCase{"left press elsewhere", Kind::Left, Where::OtherWindow, false, true, true},
        CloseCase{"left press in ignored view", Kind::Left, Where::OtherWindow, true, false, true},
        CloseCase{"right press elsewhere", Kind::Right, Where::OtherWindow, false, true, true},
        CloseCase{"right press in ignored view", Kind::Right, Where::OtherWindow, true, false, true},
        CloseCase{"other press elsewhere", Kind::Other, Where::OtherWindow, false, true, true},
        CloseCase{"other press in ignored view", Kind::Other, Where::OtherWindow, true, false, true},
        CloseCase{"press in another top level", Kind::Left, Where::NoWindow, false, true, true},
        CloseCase{"press in the pop up", Kind::Left, Where::PopUp, false, false, false},
        CloseCase{"right press in the pop up", Kind::Right, Where::PopUp, false, false, false},
        CloseCase{"scroll by 3 elsewhere", Kind::ScrollUp3, Where::OtherWindow, false, true, true},
        CloseCase{"scroll by 3 in ignored view", Kind::ScrollUp3, Where::OtherWindow, true, true, true},
        CloseCase{"scroll by minus 3 elsewhere", Kind::ScrollDown3, Where::OtherWindow, false, false, true},
        CloseCase{"scroll by a tenth elsewhere", Kind::ScrollTiny, Where::OtherWindow, false, false, true},
        CloseCase{"scroll sideways by two tenths elsewhere", Kind::ScrollSideways, Where::OtherWindow, false, true, true},
        CloseCase{"scroll by 3 in the pop up", Kind::ScrollUp3, Where::PopUp, false, false, false},
        CloseCase{"escape in another window", Kind::Escape, Where::OtherWindow, false, true, true},
        CloseCase{"escape in the pop up", Kind::Escape, Where::PopUp, false, true, true},
        CloseCase{"a letter in another window", Kind::LetterKey, Where::OtherWindow, false, false, false}),
    [](const ::testing::TestParamInfo<CloseCase> &info) {
        // Same change as for the placement names, so "scroll by 3 elsewhere" becomes
        // "scroll_by_3_elsewhere".
        std::string name = info.param.name;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(QVBlackPopUpWindowTest, AScrollOverThePopUpMeantForAnotherWindowLeavesItOpen)
{
    DocumentWindow document(QRectF(200, 300, 400, 200));
    QVBlackPopUpWindow popUp(QRectF(0, 0, 163, 104));
    popUp.showWindowToView(document.field);
    // The pop-up stands above the field, centred on it.
    const QPointF fieldOrigin = document.field->convertPointToScreen(QPointF(0, 0));
    // 50 is half the field's width and 81.5 half the pop-up's, which centres one on the other; the
    // result is rounded to a whole point. Taking 104 from the field's top puts the pop-up's lower
    // edge exactly there.
    EXPECT_EQ(popUp.frame(), QRectF(std::round(fieldOrigin.x() + 50 - 81.5), fieldOrigin.y() - 104, 163, 104));
    // The event names the document window, but its point lies over the middle of the pop-up. The
    // table shows that the same scroll at another point closes the dark window, so the place
    // decides here and not the window named.
    const QPointF overPopUp = document.window->convertPointFromScreen(popUp.frame().center());
    popUp.closeOnEvent(Event::scrollEvent(overPopUp, 0, 3, true, 0, document.window.get()));
    EXPECT_TRUE(popUp.isVisible());
    popUp.hide();
}

// --- closing through real input -------------------------------------------------------

// A view that takes the keyboard and notes the keys that reach it.
class KeyView : public platform::View {
public:
    using platform::View::View;
    // Without this the view could not be made first responder and would see no keys.
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const Event &event) override { keys.append(event.keyCode()); }
    QList<int> keys;
};

// Counts the notifications of one name from one sender. The observer captures this, so the counter
// must not be moved, and the destructor removes the observer so that a later notification does not
// reach a dead object.
struct Counter {
    explicit Counter(const char *name, const void *sender)
    {
        token = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(name), sender, [this](const platform::Notification &) { ++count; });
    }
    ~Counter() { platform::NotificationCenter::defaultCenter().removeObserver(token); }
    int count = 0;
    platform::NotificationCenter::Token token = 0;
};

// Each test starts with the pop-up already shown under the document window, with the document's
// field registered to be ignored and all counters running.
struct ShownWhitePopUp : ::testing::Test {
    void SetUp() override
    {
        // Taken before the pop-up exists, so that TearDown can tell whether showing it left a
        // monitor behind.
        monitorsBefore = platform::EventMonitor::shared()->monitorCount();
        document = std::make_unique<DocumentWindow>(QRectF(200, 300, 400, 200));
        popUp = whitePopUp();
        popUp->addIgnoreClickInView(document->field);
        popUp->closeActions()->addAction(std::make_shared<ZVAction>(
            &receiver, ZVAction::Selector{"count", [this](QObject *, QObject *sender) {
                                              ++closeActions;
                                              // The action's sender is expected to be a wrapped
                                              // notification. If it is something else the text
                                              // stays empty, and the test that compares it fails.
                                              auto *notification = qobject_cast<platform::NotificationObject *>(sender);
                                              if (notification)
                                                  senderText = notification->name() +
                                                               (notification->object() == popUp.get() ? " of the window"
                                                                                                      : " of another");
                                              return true;
                                          }}));
        // Both counters start before the window is shown, so the showing in this set-up counts too
        // and tests begin with one show and no hides.
        shows = std::make_unique<Counter>(QVWhitePopUpWindow::didShowNotification, popUp.get());
        hides = std::make_unique<Counter>(QVWhitePopUpWindow::didHideNotification, popUp.get());
        popUp->showWindowInRect(QRectF(100, 130, 120, 20), document->window.get());
        ASSERT_TRUE(popUp->isVisible());
    }
    void TearDown() override
    {
        // Many tests have closed the pop-up by now, and hiding it again changes nothing. The
        // monitors are counted while the pop-up still exists, so they must go when it is hidden
        // and not when it is destroyed.
        popUp->hide();
        EXPECT_EQ(platform::EventMonitor::shared()->monitorCount(), monitorsBefore) << "monitors outlive the showing";
    }
    int monitorsBefore = 0;
    std::unique_ptr<DocumentWindow> document;
    // Declared after the document and so destroyed before it. The receiver and the counts below
    // are destroyed before the pop-up, which TearDown has hidden by then, so its close actions
    // have already run.
    std::unique_ptr<QVWhitePopUpWindow> popUp;
    QObject receiver;
    int closeActions = 0;
    QString senderText;
    std::unique_ptr<Counter> shows;
    std::unique_ptr<Counter> hides;
};

TEST_F(ShownWhitePopUp, ARightOrOtherPressInAnotherWindowClosesIt)
{
    EXPECT_EQ(shows->count, 1);
    popuptest::press(document->window.get(), QPointF(300, 150), Qt::RightButton);
    popuptest::release(document->window.get(), QPointF(300, 150), Qt::RightButton);
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(closeActions, 1);
    EXPECT_EQ(hides->count, 1);
    // Once closed, the pop-up no longer listens for events.
    EXPECT_FALSE(popUp->isMonitoring());

    // The same pop-up is opened again. That the next press closes it shows that listening starts
    // afresh with a new showing.
    popUp->showWindowInRect(QRectF(100, 130, 120, 20), document->window.get());
    EXPECT_EQ(shows->count, 2);
    popuptest::press(document->window.get(), QPointF(300, 150), Qt::MiddleButton);
    popuptest::release(document->window.get(), QPointF(300, 150), Qt::MiddleButton);
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(closeActions, 2);
}

TEST_F(ShownWhitePopUp, APressInsideAViewRegisteredToBeIgnoredLeavesItOpen)
{
    // The point (60, 35) is inside the field, and both mouse buttons are tried there.
    popuptest::click(document->window.get(), QPointF(60, 35));
    popuptest::click(document->window.get(), QPointF(60, 35), Qt::RightButton);
    EXPECT_TRUE(popUp->isVisible());
    EXPECT_EQ(closeActions, 0);
    // The same press just outside the view closes it.
    popuptest::click(document->window.get(), QPointF(125, 35));
    // The field ends at x = 120, so the press at 125 was 5 points outside it.
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(closeActions, 1);
}

TEST_F(ShownWhitePopUp, APressOnThePopUpItselfLeavesItOpen)
{
    popuptest::click(popUp.get(), QPointF(50, 50));
    // A scroll by 3 closes the pop-up when it happens elsewhere, so its place is what keeps the
    // window open here.
    popuptest::scroll(popUp.get(), QPointF(50, 50), 0, 3);
    EXPECT_TRUE(popUp->isVisible());
}

TEST_F(ShownWhitePopUp, EscapeInTheDocumentWindowClosesItAndStillReachesTheWindow)
{
    auto *keys = new KeyView(QRectF(0, 0, 10, 10));
    document->window->contentView()->addSubview(keys);
    // If the view did not have the focus, the list of keys below would stay empty for the wrong
    // reason, so the test stops at once.
    ASSERT_TRUE(document->window->makeFirstResponder(keys));
    popuptest::typeKey(document->window.get(), Qt::Key_A, QStringLiteral("a"));
    EXPECT_TRUE(popUp->isVisible());
    popuptest::typeKey(document->window.get(), Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(closeActions, 1);
    // The letter comes first with code 0, then Escape. The pop-up closes on Escape but lets the
    // key go on to the view that has the focus.
    EXPECT_EQ(keys->keys, (QList<int>{0, Event::KeyEscape}));
}

TEST_F(ShownWhitePopUp, ScrollingElsewhereClosesOnlyWhenTheContentMovesDown)
{
    // The scroll that must leave the window open comes first. In the other order the window would
    // already be hidden and the second check would mean nothing.
    popuptest::scroll(document->window.get(), QPointF(300, 150), 0, -3);
    EXPECT_TRUE(popUp->isVisible());
    popuptest::scroll(document->window.get(), QPointF(300, 150), 0, 3);
    EXPECT_FALSE(popUp->isVisible());
}

TEST_F(ShownWhitePopUp, DeactivatingTheApplicationClosesItOnce)
{
    // The signal is emitted by hand, so the test does not depend on the desktop really taking the
    // focus away.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(closeActions, 1);
    EXPECT_EQ(hides->count, 1);
    // The close action receives the hiding notification itself, with its name and with the pop-up
    // as its object.
    EXPECT_EQ(senderText, QStringLiteral("QVBluePopUpWindowDidHide of the window"));
    // Announces the active state again, so that listeners do not go on to the next test believing
    // the application inactive.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
}

TEST_F(ShownWhitePopUp, AMenuOpeningClosesIt)
{
    // Posted without an object, so nothing ties this menu to the pop-up and it counts as a foreign
    // one.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        QString::fromLatin1(platform::Menu::didBeginTrackingNotification), nullptr);
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(closeActions, 1);
}

// A menu of the pop-up's own (a currency button inside it) is part of it;
// any other menu closes it.
TEST_F(ShownWhitePopUp, ItsOwnMenuLeavesItOpenAnotherMenuClosesIt)
{
    platform::Menu menu;
    menu.addItemWithTitle(QStringLiteral("EUR"), "pick:");
    auto *inside = new ZVView(QRectF(10, 10, 40, 20));
    popUp->contentView()->addSubview(inside);
    // The menu opens at a view inside the pop-up. Events are then processed while it is up, so
    // that queued work has a chance to close the pop-up before the check.
    menu.popUpMenuPositioningItem(nullptr, QPointF(0, 20), inside);
    QCoreApplication::processEvents();
    menu.cancelTracking();
    EXPECT_TRUE(popUp->isVisible());
    EXPECT_EQ(closeActions, 0);

    auto *outside = new ZVView(QRectF(10, 10, 40, 20));
    document->window->contentView()->addSubview(outside);
    // The same menu object opens again, now at a view of the document. Only the view has changed,
    // so it is where the menu opens that makes it the pop-up's own.
    menu.popUpMenuPositioningItem(nullptr, QPointF(0, 20), outside);
    QCoreApplication::processEvents();
    menu.cancelTracking();
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(closeActions, 1);
}

TEST_F(ShownWhitePopUp, ShowingAVisibleWindowAndHidingAHiddenOneChangeNothing)
{
    const QRectF frame = popUp->frame();
    // The rectangle differs from the one used in the set-up, so placing the window again would
    // move it and show up in the frame.
    popUp->showWindowInRect(QRectF(0, 0, 300, 10), document->window.get());
    EXPECT_EQ(popUp->frame(), frame);
    EXPECT_EQ(shows->count, 1);
    popUp->hide();
    popUp->hide();
    // Two calls to hide give one close action and one notification; the second finds the window
    // hidden and does nothing.
    EXPECT_EQ(closeActions, 1);
    EXPECT_EQ(hides->count, 1);
}

// --- the arrow window ------------------------------------------------------------------

TEST(QVPopUpWithArrowTest, ThePanelLeavesRoomForTheArrowOnItsSide)
{
    QVPopUpWithArrowView view(QRectF(0, 0, 200, 100));
    view.setArrowPosition(3);
    // The arrow takes 18 points at the top, which leaves 100 - 18 = 82 for the panel.
    EXPECT_EQ(view.backgroundRect(), QRectF(0, 18, 200, 82));
    // The arrow is 19 wide here, and (200 - 19) / 2 = 90.5 centres it.
    EXPECT_EQ(view.arrowPoint(), QPointF(90.5, 0));
    EXPECT_EQ(view.arrowImageName(), QStringLiteral("QVPopUpWindowArrowTop.png"));

    struct Row {
        int position;
        QRectF panel;
        QPointF arrow;
    };
    // Arrows at the top take 18 points, at the sides 19 and at the bottom 20. Near a start corner
    // they are 25 in. Positions 12 and 16 also take off the arrow itself, 200 - 25 - 19 = 156 and
    // 100 - 25 - 19 = 56, while 4 and 8 give 200 - 25 = 175 and 100 - 25 = 75. With 0 and 17 there
    // is no arrow and the panel fills the view.
    const Row rows[] = {
        {1, QRectF(0, 18, 200, 82), QPointF(25, 0)},    {4, QRectF(0, 18, 200, 82), QPointF(175, 0)},
        {5, QRectF(0, 0, 181, 100), QPointF(181, 25)},  {7, QRectF(0, 0, 181, 100), QPointF(181, 40.5)},
        {8, QRectF(0, 0, 181, 100), QPointF(181, 75)},  {9, QRectF(0, 0, 200, 80), QPointF(25, 80)},
        {11, QRectF(0, 0, 200, 80), QPointF(90.5, 80)}, {12, QRectF(0, 0, 200, 80), QPointF(156, 80)},
        {13, QRectF(19, 0, 181, 100), QPointF(0, 25)},  {15, QRectF(19, 0, 181, 100), QPointF(0, 40.5)},
        {16, QRectF(19, 0, 181, 100), QPointF(0, 56)},  {0, QRectF(0, 0, 200, 100), QPointF(0, 0)},
        {17, QRectF(0, 0, 200, 100), QPointF(0, 0)},
    };
    // One view goes through the positions in turn, so a value left over from the row before would
    // be noticed.
    for (const Row &row : rows) {
        view.setArrowPosition(row.position);
        EXPECT_EQ(view.backgroundRect(), row.panel) << row.position;
        EXPECT_EQ(view.arrowPoint(), row.arrow) << row.position;
    }
    // The last row set position 17, which has no arrow, so there is no picture to name.
    EXPECT_TRUE(view.arrowImageName().isEmpty());
}

TEST(QVPopUpWithArrowTest, ShowsAtTheFixedPlaceAndAnnouncesShowingAndHiding)
{
    QVPopUpWithArrow popUp(QRectF(0, 0, 200, 100));
    Counter shows(QVPopUpWithArrow::didShowNotification, &popUp);
    Counter hides(QVPopUpWithArrow::didHideNotification, &popUp);
    popUp.showWindowInRect(QRectF(1, 2, 3, 4), nullptr);
    // Neither the rectangle nor the missing window has a say in the place. In a rectangle counted
    // bottom-up, topLeft is the lower left corner, because it holds the smaller y.
    EXPECT_EQ(ScreenCoordinates::bottomUpFromTopDown(popUp.frame()).topLeft(), QPointF(500, 500));
    popUp.showWindowInRect(QRectF(), nullptr);
    // The second call found the window visible, so it was not announced again.
    EXPECT_EQ(shows.count, 1);
    popUp.hide();
    popUp.hide();
    EXPECT_EQ(hides.count, 1);
    EXPECT_FALSE(popUp.isMonitoring());
}

TEST(QVPopUpWithArrowTest, TheWindowTakesTheListsSizeAndTheArrowsRoom)
{
    QVPopUpWithArrow popUp(QRectF(100, 100, 200, 100));
    // Set before the list is measured, so that the height below includes the arrow's room.
    popUp.setArrowPosition(1);
    const double top = popUp.frame().y();
    popUp.documentView()->addView(new QVWhitePopUpContainer(QRectF(0, 0, 10, 40)));
    popUp.documentView()->sizeToFit();
    // 10 + 40 + 10, and the arrow's 18 above.
    EXPECT_EQ(popUp.frame(), QRectF(100, top, 200, 78));
    // The list begins below the arrow at 18 and is 60 high, which fills the 78 points of the
    // window.
    EXPECT_EQ(popUp.documentView()->frame(), QRectF(0, 18, 200, 60));
}

} // namespace
