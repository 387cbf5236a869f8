/*
 * Exercises scrollers, clip views and scroll views and checks the rectangles and scroll positions
 * that come out. A lone scroller is measured first, then the way a scroll view shares its frame
 * between content and scrollers, then scrolling itself, and last a table's header. Code, wheel,
 * knob, arrows and autoscroll all end in the clip view's bounds, whose origin is the scroll
 * position; the scroller's value, the document's widget and the header are expected to follow it.
 * The preferred style and arrow position are static settings shared between scrollers, so the
 * tests that change them run in a fixture that puts them back.
 */
#include <QApplication>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Event.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/ViewTableView.h"
#include "platform/ui/Window.h"

using platform::ClipView;
using platform::Scroller;
using platform::ScrollView;
using platform::View;
using platform::Window;

namespace {

// Puts the origin at the top left with y growing downwards, so that a scroll position of 0 shows
// the top of the document and larger values move towards its end.
class FlippedView : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// A scroller that paints its own way and does not say it can float.
class OwnScroller : public Scroller {
public:
    using Scroller::Scroller;
};

// Restores the user's scroller preferences after each test.
class ScrollerPreferences : public ::testing::Test {
protected:
    // Reads the shared preferences before the test body can change them; TearDown writes these
    // same values back, also after a failed assertion.
    void SetUp() override
    {
        style = Scroller::preferredScrollerStyle();
        arrows = Scroller::preferredArrowsPosition();
    }
    void TearDown() override
    {
        Scroller::setPreferredScrollerStyle(style);
        Scroller::setPreferredArrowsPosition(arrows);
    }
    Scroller::Style style = Scroller::Style::Overlay;
    Scroller::ArrowsPosition arrows = Scroller::ArrowsPosition::None;
};

// Sends a wheel event at a window position. Negative deltas scroll towards the end of the
// document. The pixel delta and the angle delta are passed separately because a touchpad-like
// event carries both, while a notched wheel leaves the pixels at zero.
void wheel(Window *window, const QPointF &p, const QPoint &pixels, const QPoint &angle)
{
    // The event goes to the native window so that Qt picks the widget under the point itself. A
    // widget that was not shown yet may have no native window; asking for winId() creates it, and
    // without it windowHandle() would be null.
    if (!window->windowHandle())
        window->winId();
    QWheelEvent event(p, window->mapToGlobal(p), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// A window whose content is a scroll view over a flipped document.
struct ScrollFixture {
    // Builds the tree from the inside out: the document goes into the scroll view, which then
    // becomes the window's content. The default frame is 300 by 200, the size behind the numbers
    // in the tiling tests.
    explicit ScrollFixture(const QSizeF &docSize, const QRectF &frame = QRectF(0, 0, 300, 200))
    {
        window = uitest::makeWindow(frame.width(), frame.height());
        scrollView = new ScrollView(frame);
        document = new FlippedView(QRectF(QPointF(0, 0), docSize));
        scrollView->setDocumentView(document);
        window->setContentView(scrollView);
    }
    // Only the window is deleted here. The scroll view and the document hang below it in the view
    // tree, so a test must not delete them as well.
    ~ScrollFixture() { delete window; }
    Window *window = nullptr;
    ScrollView *scrollView = nullptr;
    FlippedView *document = nullptr;
};

} // namespace

// --- scroller geometry ------------------------------------------------------

struct PartsCase {
    // Also becomes the suffix of the test's name, so it has to be unique within the suite and made
    // of letters, digits and underscores.
    const char *name;
    Scroller::Style style;
    Scroller::ArrowsPosition arrows;
    QRectF frame;
    double proportion;
    double value;
    bool enabled;
    // This and the rectangles below are in the scroller's own coordinates. QRectF() stands for a
    // part that is absent; since the comparison covers the position too, a zero-sized rectangle
    // somewhere else would not match it.
    QRectF slot;
    QRectF knob;
    QRectF decrementLine;
    QRectF incrementLine;
    QRectF decrementPage;
    QRectF incrementPage;
};

// GoogleTest finds this overload by the type's namespace, so it has to stay beside PartsCase.
// Failures then show the case's name instead of a dump of the struct's bytes.
inline void PrintTo(const PartsCase &c, std::ostream *os)
{
    *os << c.name;
}

// Inherits the preferences fixture because each case sets the shared arrow position, which would
// otherwise carry over into the next test.
class ScrollerPartsTest : public ScrollerPreferences, public ::testing::WithParamInterface<PartsCase> {
};

TEST_P(ScrollerPartsTest, PartRectangles)
{
    const PartsCase &c = GetParam();
    // Set before the scroller exists, so the result does not depend on whether a living scroller
    // notices a change of the preference.
    Scroller::setPreferredArrowsPosition(c.arrows);
    Scroller scroller(c.frame);
    scroller.setScrollerStyle(c.style);
    scroller.setKnobProportion(c.proportion);
    scroller.setDoubleValue(c.value);
    scroller.setEnabled(c.enabled);
    EXPECT_EQ(scroller.rectForPart(Scroller::KnobSlot), c.slot);
    EXPECT_EQ(scroller.rectForPart(Scroller::Knob), c.knob);
    EXPECT_EQ(scroller.rectForPart(Scroller::DecrementLine), c.decrementLine);
    EXPECT_EQ(scroller.rectForPart(Scroller::IncrementLine), c.incrementLine);
    EXPECT_EQ(scroller.rectForPart(Scroller::DecrementPage), c.decrementPage);
    EXPECT_EQ(scroller.rectForPart(Scroller::IncrementPage), c.incrementPage);
}

namespace {
constexpr auto Overlay = Scroller::Style::Overlay;
constexpr auto Legacy = Scroller::Style::Legacy;
constexpr auto NoArrows = Scroller::ArrowsPosition::None;
constexpr auto FarEnd = Scroller::ArrowsPosition::AtFarEnd;
} // namespace

// Worked numbers: two arrows of 16 leave 200 - 32 = 168 for the slot, a proportion of 0.25 makes a
// knob of 42, and at value 1 it starts at 168 - 42 = 126. The shortest knob is 18: 0.05 of 200
// would be 10, so 18 is used, and at value 0.5 it starts at (200 - 18) / 2 = 91. A length of 40
// leaves a slot of 8, too short for a knob; a length of 20 cannot hold the arrows at all.
INSTANTIATE_TEST_SUITE_P(
    Proportions, ScrollerPartsTest,
    ::testing::Values(
        // Half the document in view, at the start and at the end.
        PartsCase{"half_at_start", Overlay, NoArrows, QRectF(0, 0, 15, 200), 0.5, 0, true, QRectF(0, 0, 15, 200),
                  QRectF(0, 0, 15, 100), QRectF(), QRectF(), QRectF(), QRectF(0, 100, 15, 100)},
        PartsCase{"half_at_end", Overlay, NoArrows, QRectF(0, 0, 15, 200), 0.5, 1, true, QRectF(0, 0, 15, 200),
                  QRectF(0, 100, 15, 100), QRectF(), QRectF(), QRectF(0, 0, 15, 100), QRectF()},
        // A tiny proportion still gets the shortest knob.
        PartsCase{"minimum_knob", Overlay, NoArrows, QRectF(0, 0, 15, 200), 0.05, 0.5, true, QRectF(0, 0, 15, 200),
                  QRectF(0, 91, 15, 18), QRectF(), QRectF(), QRectF(0, 0, 15, 91), QRectF(0, 109, 15, 91)},
        // The overlay style never shows arrows, whatever the user prefers.
        PartsCase{"overlay_ignores_arrows", Overlay, FarEnd, QRectF(0, 0, 15, 200), 0.5, 0, true,
                  QRectF(0, 0, 15, 200), QRectF(0, 0, 15, 100), QRectF(), QRectF(), QRectF(),
                  QRectF(0, 100, 15, 100)},
        // Legacy with arrows: both arrows at the far end, the slot before them.
        PartsCase{"arrows_at_far_end", Legacy, FarEnd, QRectF(0, 0, 15, 200), 0.25, 0, true, QRectF(0, 0, 15, 168),
                  QRectF(0, 0, 15, 42), QRectF(0, 168, 15, 16), QRectF(0, 184, 15, 16), QRectF(),
                  QRectF(0, 42, 15, 126)},
        PartsCase{"arrows_knob_at_end", Legacy, FarEnd, QRectF(0, 0, 15, 200), 0.25, 1, true, QRectF(0, 0, 15, 168),
                  QRectF(0, 126, 15, 42), QRectF(0, 168, 15, 16), QRectF(0, 184, 15, 16), QRectF(0, 0, 15, 126),
                  QRectF()},
        // Room for the arrows but not for a knob.
        PartsCase{"no_room_for_knob", Legacy, FarEnd, QRectF(0, 0, 15, 40), 0.5, 0, true, QRectF(0, 0, 15, 8),
                  QRectF(), QRectF(0, 8, 15, 16), QRectF(0, 24, 15, 16), QRectF(), QRectF()},
        // Too short for the arrows: the slot takes the whole length.
        PartsCase{"no_room_for_arrows", Legacy, FarEnd, QRectF(0, 0, 15, 20), 0.5, 0, true, QRectF(0, 0, 15, 20),
                  QRectF(0, 0, 15, 18), QRectF(), QRectF(), QRectF(), QRectF(0, 18, 15, 2)},
        // Everything in view, or switched off: no knob.
        PartsCase{"all_visible", Overlay, NoArrows, QRectF(0, 0, 15, 200), 1.0, 0, true, QRectF(0, 0, 15, 200),
                  QRectF(), QRectF(), QRectF(), QRectF(), QRectF()},
        PartsCase{"disabled", Overlay, NoArrows, QRectF(0, 0, 15, 200), 0.5, 0, false, QRectF(0, 0, 15, 200),
                  QRectF(), QRectF(), QRectF(), QRectF(), QRectF()},
        // A horizontal scroller measures along x.
        PartsCase{"horizontal", Overlay, NoArrows, QRectF(0, 0, 300, 15), 0.5, 0.5, true, QRectF(0, 0, 300, 15),
                  QRectF(75, 0, 150, 15), QRectF(), QRectF(), QRectF(0, 0, 75, 15), QRectF(225, 0, 75, 15)}),
    [](const ::testing::TestParamInfo<PartsCase> &info) { return std::string(info.param.name); });

TEST_F(ScrollerPreferences, OrientationFollowsTheFrame)
{
    // A scroller is horizontal only when it is wider than it is high: 16 by 15 is, while the
    // square 15 by 15 counts as vertical.
    EXPECT_TRUE(Scroller(QRectF(0, 0, 16, 15)).isHorizontal());
    EXPECT_FALSE(Scroller(QRectF(0, 0, 15, 15)).isHorizontal());
    EXPECT_FALSE(Scroller(QRectF(0, 0, 15, 300)).isHorizontal());
}

TEST_F(ScrollerPreferences, TestPartFindsArrowsKnobAndPages)
{
    // The knob is 0.25 * 168 = 42 long and has 126 to travel, so value 0.5 puts its start at 63.
    // The arrows follow the slot at 168..184 and 184..200.
    Scroller::setPreferredArrowsPosition(FarEnd);
    Scroller scroller(QRectF(0, 0, 15, 200));
    scroller.setScrollerStyle(Legacy);
    scroller.setKnobProportion(0.25);
    scroller.setDoubleValue(0.5);
    // Knob at 63..105 of a 168-point slot.
    EXPECT_EQ(scroller.testPart(QPointF(7, 10)), Scroller::DecrementPage);
    EXPECT_EQ(scroller.testPart(QPointF(7, 70)), Scroller::Knob);
    EXPECT_EQ(scroller.testPart(QPointF(7, 150)), Scroller::IncrementPage);
    EXPECT_EQ(scroller.testPart(QPointF(7, 170)), Scroller::DecrementLine);
    EXPECT_EQ(scroller.testPart(QPointF(7, 199)), Scroller::IncrementLine);
    // The far edge belongs to no part: 199 still hits the last arrow, 200 lies just outside the
    // frame.
    EXPECT_EQ(scroller.testPart(QPointF(7, 200)), Scroller::NoPart);
}

// Floating has to be declared by a subclass. OwnScroller overrides nothing, yet it answers false,
// so the base class's yes does not pass to subclasses that may paint their own background.
TEST(ScrollerOverlay, OnlyThePlainScrollerFloats)
{
    EXPECT_TRUE(Scroller(QRectF(0, 0, 15, 100)).isCompatibleWithOverlayScrollers());
    EXPECT_FALSE(OwnScroller(QRectF(0, 0, 15, 100)).isCompatibleWithOverlayScrollers());
}

// --- tiling ------------------------------------------------------------------

TEST_F(ScrollerPreferences, OverlayScrollersFloatOverTheContent)
{
    ScrollFixture f(QSizeF(600, 1000));
    f.scrollView->setScrollerStyle(Overlay);
    EXPECT_EQ(f.scrollView->scrollerStyle(), Overlay);
    // The content keeps the full 300 by 200 because the scrollers lie on top of it. They still
    // make way for each other: with a thickness of 15 they end at 185 and 285, which leaves the
    // corner free.
    EXPECT_EQ(f.scrollView->contentView()->frame(), QRectF(0, 0, 300, 200));
    EXPECT_EQ(f.scrollView->verticalScroller()->frame(), QRectF(285, 0, 15, 185));
    EXPECT_EQ(f.scrollView->horizontalScroller()->frame(), QRectF(0, 185, 285, 15));
    EXPECT_FALSE(f.scrollView->verticalScroller()->isHidden());
}

TEST_F(ScrollerPreferences, LegacyScrollersTakeTheirRoomFromTheContent)
{
    ScrollFixture f(QSizeF(600, 1000));
    f.scrollView->setScrollerStyle(Legacy);
    // The scrollers sit exactly where the overlay ones do, but here the content shrinks to 300 -
    // 15 by 200 - 15. The knob's share below follows from that smaller height: 185 / 1000 = 0.185.
    EXPECT_EQ(f.scrollView->contentView()->frame(), QRectF(0, 0, 285, 185));
    EXPECT_EQ(f.scrollView->verticalScroller()->frame(), QRectF(285, 0, 15, 185));
    EXPECT_EQ(f.scrollView->horizontalScroller()->frame(), QRectF(0, 185, 285, 15));
    // The knob tells how much of the document is in view.
    EXPECT_DOUBLE_EQ(f.scrollView->verticalScroller()->knobProportion(), 0.185);
}

TEST_F(ScrollerPreferences, AScrollerThatCannotFloatTurnsTheViewLegacy)
{
    ScrollFixture f(QSizeF(600, 1000));
    f.scrollView->setScrollerStyle(Overlay);
    f.scrollView->setVerticalScroller(new OwnScroller(QRectF(0, 0, 15, 100)));
    // The request and the style in effect are kept apart. The wish for overlay stays on record
    // while one unsuitable scroller forces the legacy layout for both directions, so the content
    // loses 15 in width and in height.
    EXPECT_EQ(f.scrollView->requestedScrollerStyle(), Overlay);
    EXPECT_EQ(f.scrollView->scrollerStyle(), Legacy);
    EXPECT_EQ(f.scrollView->contentView()->frame(), QRectF(0, 0, 285, 185));
}

TEST_F(ScrollerPreferences, ScrollersHideWhileTheDocumentFits)
{
    // 300 by 150 fits into 300 by 200 exactly in width, so no scroller is needed and the content
    // gets the whole frame even in the legacy style.
    ScrollFixture f(QSizeF(300, 150));
    f.scrollView->setScrollerStyle(Legacy);
    EXPECT_TRUE(f.scrollView->verticalScroller()->isHidden());
    EXPECT_TRUE(f.scrollView->horizontalScroller()->isHidden());
    EXPECT_EQ(f.scrollView->contentView()->frame(), QRectF(0, 0, 300, 200));
    // Growing taller than the view brings the vertical one, which then takes
    // the width the document needed: the horizontal one follows.
    f.document->setFrameSize(QSizeF(300, 500));
    // The resize alone must lay the view out again; nothing here asks for it. The height of 500
    // exceeds 200, the vertical scroller leaves a width of 285, and the document's 300 no longer
    // fit into that.
    EXPECT_FALSE(f.scrollView->verticalScroller()->isHidden());
    EXPECT_FALSE(f.scrollView->horizontalScroller()->isHidden());
    EXPECT_EQ(f.scrollView->contentView()->frame(), QRectF(0, 0, 285, 185));
}

// --- scrolling and the bounds notification -------------------------------

TEST(ClipViewScrolling, ScrollToPointStaysWithinTheDocument)
{
    ScrollFixture f(QSizeF(600, 1000));
    ClipView *clip = f.scrollView->contentView();
    // The size is read instead of written out because this test leaves the scroller style to the
    // user's preference: the clip view is 200 high with overlay scrollers and 185 with legacy
    // ones.
    const QSizeF size = clip->frame().size();
    clip->scrollToPoint(QPointF(-20, 5000));
    // Each axis is clamped on its own: -20 becomes 0, and 5000 becomes the last position that
    // still fills the view, 800 for a height of 200.
    EXPECT_EQ(clip->bounds().topLeft(), QPointF(0, 1000 - size.height()));
    EXPECT_EQ(f.scrollView->documentVisibleRect(), QRectF(QPointF(0, 1000 - size.height()), size));
    // The document's widget moved up by the scroll position.
    EXPECT_EQ(f.document->geometry().top(), -int(1000 - size.height()));
}

TEST(ClipViewScrolling, BoundsChangedIsPostedForCodeAndForTheUser)
{
    ScrollFixture f(QSizeF(600, 1000));
    ClipView *clip = f.scrollView->contentView();
    int posted = 0;
    // Every post is counted, so the checks below can tell a change that was reported once from one
    // reported twice or not at all.
    QObject::connect(clip, &View::boundsDidChange, clip, [&posted](View *) { ++posted; });

    clip->scrollToPoint(QPointF(0, 100));
    EXPECT_EQ(posted, 1);
    // The same point again changes nothing and posts nothing.
    clip->scrollToPoint(QPointF(0, 100));
    EXPECT_EQ(posted, 1);

    // The wheel, by pixels.
    wheel(f.window, QPointF(100, 100), QPoint(0, -30), QPoint(0, -120));
    // The pixel delta wins over the angle: 30 pixels move the position from 100 to 130, whereas
    // the notch of -120 would have scrolled by lines.
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(clip->bounds().y(), 130);

    // The scroller's knob, dragged by the user.
    f.scrollView->setScrollerStyle(Legacy);
    Scroller *v = f.scrollView->verticalScroller();
    const QRectF knob = v->rectForPart(Scroller::Knob);
    // The knob's rectangle is in the scroller's coordinates, but the mouse helpers take window
    // coordinates; converting to a null view gives those.
    const QPointF grab = v->convertPointToView(knob.center(), nullptr);
    // Taken after the switch of style, which lays the view out again, so that the comparison below
    // counts only what the drag itself posts.
    const int before = posted;
    uitest::press(f.window, grab);
    uitest::drag(f.window, grab + QPointF(0, 40));
    uitest::release(f.window, grab + QPointF(0, 40));
    EXPECT_GT(posted, before);
    EXPECT_GT(clip->bounds().y(), 130);
    // The pressed part is remembered only while the button is down; the release has to clear it.
    EXPECT_EQ(v->hitPart(), Scroller::NoPart);
    // The knob follows the new position.
    const double room = 1000 - clip->frame().height();
    // The value is the position as a share of the distance that can be scrolled, not of the
    // document: with a height of 185 that distance is 815, so a position of 163 would give 0.2.
    EXPECT_NEAR(v->doubleValue(), clip->bounds().y() / room, 1e-9);
}

TEST(ClipViewScrolling, NotchedWheelScrollsByLines)
{
    ScrollFixture f(QSizeF(600, 1000));
    ClipView *clip = f.scrollView->contentView();
    f.scrollView->setVerticalLineScroll(12);
    // One notch towards the user, without pixel deltas.
    wheel(f.window, QPointF(100, 100), QPoint(0, 0), QPoint(0, -120));
    // The number of lines per notch is a desktop setting, so it is asked for rather than assumed.
    // With 3 lines, one notch moves 12 * 3 = 36.
    EXPECT_EQ(clip->bounds().y(), 12 * QApplication::wheelScrollLines());
    // And back.
    wheel(f.window, QPointF(100, 100), QPoint(0, 0), QPoint(0, 120));
    EXPECT_EQ(clip->bounds().y(), 0);
}

TEST(ClipViewScrolling, AWheelWithNothingToScrollGoesToTheEnclosingScrollView)
{
    // The inner view covers 20..220 by 20..120 of the outer document, so the wheel at (50, 50)
    // lands on it first. Its document is 400 high against 100 in view, and so has room to scroll.
    ScrollFixture outer(QSizeF(300, 2000));
    auto *inner = new ScrollView(QRectF(20, 20, 200, 100));
    auto *innerDoc = new FlippedView(QRectF(0, 0, 200, 400));
    inner->setDocumentView(innerDoc);
    outer.document->addSubview(inner);

    // The inner one has room: it scrolls, the outer one stays.
    wheel(outer.window, QPointF(50, 50), QPoint(0, -30), QPoint(0, -120));
    EXPECT_EQ(inner->contentView()->bounds().y(), 30);
    EXPECT_EQ(outer.scrollView->contentView()->bounds().y(), 0);

    // A sideways wheel finds no room in either.
    wheel(outer.window, QPointF(50, 50), QPoint(-30, 0), QPoint(-120, 0));
    EXPECT_EQ(inner->contentView()->bounds().topLeft(), QPointF(0, 30));
    EXPECT_EQ(outer.scrollView->contentView()->bounds().topLeft(), QPointF(0, 0));

    // A document that fits hands the wheel on.
    innerDoc->setFrameSize(QSizeF(200, 80));
    wheel(outer.window, QPointF(50, 50), QPoint(0, -30), QPoint(0, -120));
    // The document is now 80 high in a view of 100, so the former position of 30 is no longer
    // possible and falls back to 0. The outer view's 30 shows that the event was passed on and not
    // swallowed.
    EXPECT_EQ(inner->contentView()->bounds().y(), 0);
    EXPECT_EQ(outer.scrollView->contentView()->bounds().y(), 30);
}

TEST(ClipViewScrolling, AutoscrollFollowsADragBeyondTheEdge)
{
    ScrollFixture f(QSizeF(600, 1000));
    ClipView *clip = f.scrollView->contentView();
    // 25 points below the clip view's bottom edge.
    const QPointF below(100, clip->frame().height() + 25);
    // The event carries a window position; the clip view works out from it how far the pointer is
    // outside.
    const auto event = platform::Event::mouseEvent(platform::Event::LeftMouseDragged, below, 0, f.window);
    EXPECT_TRUE(clip->autoscroll(event));
    // The step equals the overshoot, 25 points here, and the return value tells a dragging caller
    // whether anything moved.
    EXPECT_EQ(clip->bounds().y(), 25);
    // Inside: nothing to do.
    const auto inside = platform::Event::mouseEvent(platform::Event::LeftMouseDragged, QPointF(50, 50), 0, f.window);
    EXPECT_FALSE(clip->autoscroll(inside));
    EXPECT_EQ(clip->bounds().y(), 25);
}

TEST(ClipViewScrolling, ScrollToEndAndBeginningOfDocumentAsActions)
{
    ScrollFixture f(QSizeF(600, 1000));
    ClipView *clip = f.scrollView->contentView();
    // Sent from the document, the action finds the scroll view up the chain.
    EXPECT_TRUE(f.document->tryToPerform("scrollToEndOfDocument:", nullptr));
    EXPECT_EQ(clip->bounds().y(), 1000 - clip->frame().height());
    EXPECT_TRUE(f.document->tryToPerform("scrollToBeginningOfDocument:", nullptr));
    EXPECT_EQ(clip->bounds().y(), 0);
}

TEST_F(ScrollerPreferences, ArrowAndPageClicksScrollByLinesAndPages)
{
    // Has to come before the fixture creates its scrollers, because the arrow rectangles used
    // below exist only with this preference and the legacy style.
    Scroller::setPreferredArrowsPosition(FarEnd);
    ScrollFixture f(QSizeF(600, 1000));
    f.scrollView->setScrollerStyle(Legacy);
    ClipView *clip = f.scrollView->contentView();
    Scroller *v = f.scrollView->verticalScroller();
    const QPointF down = v->convertPointToView(v->rectForPart(Scroller::IncrementLine).center(), nullptr);
    uitest::press(f.window, down);
    EXPECT_EQ(v->hitPart(), Scroller::IncrementLine);
    uitest::release(f.window, down);
    // One arrow click moves by one line. The literal 10 in the page check further down is this
    // same default distance.
    EXPECT_EQ(clip->bounds().y(), f.scrollView->verticalLineScroll());
    EXPECT_EQ(v->hitPart(), Scroller::NoPart);

    // The rectangle is asked for again since the first click moved the knob, and the page area
    // behind it starts where the knob ends.
    const QPointF page = v->convertPointToView(v->rectForPart(Scroller::IncrementPage).center(), nullptr);
    uitest::click(f.window, page);
    // A page is the visible height less verticalPageScroll, which is the strip that stays in view
    // for orientation. It adds to the 10 already scrolled.
    EXPECT_EQ(clip->bounds().y(), 10 + clip->frame().height() - f.scrollView->verticalPageScroll());
}

// --- header ------------------------------------------------------------------

TEST_F(ScrollerPreferences, TheHeaderFollowsHorizontalScrolling)
{
    // Built by hand because the document has to be a table that brings its own header and corner.
    // Both are set before the table enters the scroll view, so the scroll view must pick them up
    // from it.
    Window *window = uitest::makeWindow(300, 200);
    auto *scrollView = new ScrollView(QRectF(0, 0, 300, 200));
    scrollView->setScrollerStyle(Legacy);
    auto *table = new platform::ViewTableView(QRectF(0, 0, 800, 10));
    table->addTableColumn(QStringLiteral("a"), 790);
    auto *header = new FlippedView(QRectF(0, 0, 800, 22));
    table->setHeaderView(header);
    auto *corner = new FlippedView(QRectF(0, 0, 15, 22));
    table->setCornerView(corner);
    scrollView->setDocumentView(table);
    window->setContentView(scrollView);
    table->reloadData();

    EXPECT_EQ(scrollView->headerClipView()->frame().height(), 22);
    // The header's height of 22 is taken from the top of the content, so the first row starts
    // below it.
    EXPECT_EQ(scrollView->contentView()->frame().y(), 22);
    scrollView->contentView()->scrollToPoint(QPointF(120, 0));
    // The header has a clip view of its own, which copies the horizontal position so that titles
    // stay above their columns.
    EXPECT_EQ(scrollView->headerClipView()->bounds().x(), 120);

    // A new header replaces the old one, which goes (it was the table's).
    QPointer<View> oldHeader(header);
    auto *taller = new FlippedView(QRectF(0, 0, 800, 30));
    table->setHeaderView(taller);
    // Deferred deletions wait for an event loop, and none runs here. Without this call the old
    // header would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldHeader.isNull());
    EXPECT_EQ(scrollView->headerClipView()->documentView(), taller);
    EXPECT_EQ(scrollView->contentView()->frame().y(), 30);
    // The new header starts at the current position of 120 rather than at 0; otherwise its titles
    // would be out of step until the next scroll.
    EXPECT_EQ(scrollView->headerClipView()->bounds().x(), 120);
    // No fixture owns this window, so the test deletes it itself. The checks above are EXPECT and
    // not ASSERT, so a failure does not skip this line.
    delete window;
}
