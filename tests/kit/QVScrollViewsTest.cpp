/*
 * Checks the kit's scroll views and scrollers: where they scroll to, which scrollers and style
 * they install, what they do with the wheel and what they paint. InWindow shows a scroll view over
 * a flipped document, and wheel sends Qt wheel events to such a window. RecordingScroller lists
 * the pieces HXScroller paints, so their places and pictures can be compared directly, while other
 * drawing tests read pixels from imageOfBounds. The preferred scroller style and arrows position
 * are global, so a test that changes one saves it first and sets it back at its end. The last test
 * covers the click-to-add strip.
 */
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "kit/FHInvoiceNoCornerScrollView.h"
#include "kit/HXScrollView.h"
#include "kit/HXScrollViewCornerView.h"
#include "kit/HXScroller.h"
#include "kit/QVBlueScrollView.h"
#include "kit/QVClickToAddItem.h"
#include "kit/QVColumnsScrollView.h"
#include "kit/QVDrawnArtwork.h"
#include "kit/QVPaperScrollView.h"
#include "kit/QVScrollViewWithoutScroll.h"
#include "kit/QVScroller.h"
#include "kit/QVSmallScrollView.h"
#include "kit/QVWhiteScrollView.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Event;
using platform::Scroller;
using platform::ScrollView;
using platform::View;
using platform::Window;

namespace {

// Flipped, so y grows downwards and scrolling down the document gives a positive bounds origin.
class FlippedView : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// Adds nothing to its base. It declares no Q_OBJECT, so its metaObject() is still QVScroller's; a
// check for the exact class has to tell the two apart by other means.
class QVScrollerSubclass : public QVScroller {
public:
    using QVScroller::QVScroller;
};

// Records every piece the picture scroller paints; the knob can be made
// shorter than the scroller would ever make it.
class RecordingScroller : public HXScroller {
public:
    using HXScroller::HXScroller;
    // Replaces the knob's rectangle only when a test has set one; other parts, and a null knob,
    // keep the inherited geometry.
    QRectF rectForPart(Part part) const override
    {
        if (part == Knob && !knob.isNull())
            return knob;
        return HXScroller::rectForPart(part);
    }
    // Notes the piece and then paints it, so the list is in painting order. It grows with every
    // drawing; a test that draws twice clears it in between.
    void drawPiece(const platform::Image &image, const QRectF &rect) override
    {
        pieces.append({image, rect});
        HXScroller::drawPiece(image, rect);
    }
    QRectF knob;
    QList<QPair<platform::Image, QRectF>> pieces;
};

// Sends one wheel event at a window position. Delivery is synchronous, so the caller can check the
// scroll position right after the call.
void wheel(Window *window, const QPointF &p, const QPoint &pixels)
{
    // windowHandle() is null until the native window exists, and asking for winId() creates it.
    // The event needs that QWindow as its receiver.
    if (!window->windowHandle())
        window->winId();
    // Carries both kinds of delta: -30 pixels go with -30 * 4 = -120 in angle units, which is one
    // notch of an ordinary wheel.
    QWheelEvent event(p, window->mapToGlobal(p), pixels, pixels * 4, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// Puts the view in a window of its size over a flipped document.
template <class T>
struct InWindow {
    // The document is set before the view goes into the window, and the window is shown last. View
    // and window share one size, so the view's coordinates are also window coordinates.
    explicit InWindow(const QSizeF &docSize, const QSizeF &size = QSizeF(300, 200))
    {
        window = uitest::makeWindow(size.width(), size.height());
        view = new T(QRectF(QPointF(0, 0), size));
        document = new FlippedView(QRectF(QPointF(0, 0), docSize));
        view->setDocumentView(document);
        window->setContentView(view);
        window->makeKeyAndOrderFront();
    }
    // Deletes only the window, which was given the view as its content; view and document must not
    // be used after that.
    ~InWindow() { delete window; }
    Window *window = nullptr;
    T *view = nullptr;
    FlippedView *document = nullptr;
};

} // namespace

// --- scrollToRect and topSpacing ------------------------------------------------

struct ScrollToRectCase {
    const char *name;
    // Where the view stands before the call. The expected result does not depend on it.
    QPointF scrolledTo;
    QRectF rect;
    // Top left of the visible area afterwards. On each axis it is the rectangle's far edge less
    // the visible length, but not below 0.
    QPointF expected;
};

// gtest finds this through the argument's namespace and prints the case's name in messages;
// without it the struct would appear as raw bytes.
inline void PrintTo(const ScrollToRectCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScrollToRect : public ::testing::TestWithParam<ScrollToRectCase> {
};

TEST_P(ScrollToRect, FarEdgeRule)
{
    const ScrollToRectCase &c = GetParam();
    // Visible area 300 x 200 over a 1000 x 3000 document.
    InWindow<QVWhiteScrollView> f(QSizeF(1000, 3000));
    f.view->contentView()->scrollToPoint(c.scrolledTo);
    // For the case both_axes, x is 600 + 100 - 300 = 400 and y is 900 + 40 - 200 = 740. For
    // first_screenful_goes_to_origin, y would be 160 - 200 = -40 and becomes 0, although the view
    // stood at 100.
    f.view->scrollToRect(c.rect);
    EXPECT_EQ(f.view->contentView()->bounds().topLeft(), c.expected);
}

// The closing lambda turns each case's name into part of the test name, so names must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollToRect,
    ::testing::Values(
        // Within the first screenful: back to the origin, even though the
        // rectangle was in view where the view stood.
        ScrollToRectCase{"first_screenful_goes_to_origin", QPointF(0, 100), QRectF(0, 120, 50, 40), QPointF(0, 0)},
        // Far down: its bottom edge at the bottom of the visible area.
        ScrollToRectCase{"far_edge_at_far_edge", QPointF(0, 0), QRectF(0, 900, 50, 40), QPointF(0, 740)},
        // Taller than the visible area: still its bottom edge.
        ScrollToRectCase{"taller_than_view", QPointF(0, 0), QRectF(0, 900, 50, 500), QPointF(0, 1200)},
        ScrollToRectCase{"both_axes", QPointF(0, 0), QRectF(600, 900, 100, 40), QPointF(400, 740)},
        // Exactly the visible height is still within it.
        ScrollToRectCase{"edge_on_edge", QPointF(0, 500), QRectF(0, 150, 50, 50), QPointF(0, 0)}),
    [](const ::testing::TestParamInfo<ScrollToRectCase> &info) { return std::string(info.param.name); });

TEST(QVScrollerTopSpacing, TheFrameBeginsAtTopSpacingAndKeepsItsBottom)
{
    QVScroller scroller(QRectF(0, 0, 15, 100));
    EXPECT_EQ(scroller.topSpacing(), 0);
    scroller.setFrame(QRectF(285, 10, 15, 100));
    // The given y is replaced by the spacing, here 0, and the height grows to keep the bottom
    // edge: 10 + 100 = 110.
    EXPECT_EQ(scroller.frame(), QRectF(285, 0, 15, 110));
    scroller.setTopSpacing(33);
    // Only the next frame takes it.
    EXPECT_EQ(scroller.frame(), QRectF(285, 0, 15, 110));
    scroller.setFrame(QRectF(285, 0, 15, 400));
    // The bottom stays at 400, so the height is 400 - 33 = 367.
    EXPECT_EQ(scroller.frame(), QRectF(285, 33, 15, 367));
    scroller.setFrame(QRectF(285, 40, 15, 400));
    // The given top, 40, lies below the spacing and is moved up to 33: 40 + 400 - 33 = 407.
    EXPECT_EQ(scroller.frame(), QRectF(285, 33, 15, 407));
}

TEST(QVScrollerTopSpacing, TheScrollViewPlacesItBelowTheSpacing)
{
    InWindow<QVBlueScrollView> f(QSizeF(300, 3000));
    auto *scroller = qobject_cast<QVScroller *>(f.view->verticalScroller());
    ASSERT_NE(scroller, nullptr);
    scroller->setTopSpacing(33);
    // Setting the spacing leaves the present frame alone, so the scroll view has to lay out its
    // scrollers again. The result ends at its bottom edge: 33 + 167 = 200.
    f.view->tile();
    EXPECT_EQ(scroller->frame(), QRectF(285, 33, 15, 167));
}

TEST(QVScrollerOverlay, OnlyTheClassItselfFloats)
{
    // The answer is true for exactly QVScroller. Even a subclass that changes nothing is refused,
    // and so is the picture scroller.
    EXPECT_TRUE(QVScroller(QRectF(0, 0, 15, 100)).isCompatibleWithOverlayScrollers());
    EXPECT_FALSE(QVScrollerSubclass(QRectF(0, 0, 15, 100)).isCompatibleWithOverlayScrollers());
    EXPECT_FALSE(HXScroller(QRectF(0, 0, 15, 100)).isCompatibleWithOverlayScrollers());
}

// --- the family ----------------------------------------------------------------------

TEST(ScrollViewFamily, CustomScrollersInTheOverlayStyle)
{
    // Kept so that the last line can set it back for later tests. With Legacy preferred, the
    // overlay style found below must come from the views themselves.
    const Scroller::Style before = Scroller::preferredScrollerStyle();
    Scroller::setPreferredScrollerStyle(Scroller::Style::Legacy);
    QVBlueScrollView blue(QRectF(0, 0, 300, 200));
    QVWhiteScrollView white(QRectF(0, 0, 300, 200));
    QVSmallScrollView small(QRectF(0, 0, 300, 200));
    for (ScrollView *v : {static_cast<ScrollView *>(&blue), static_cast<ScrollView *>(&white),
                          static_cast<ScrollView *>(&small)}) {
        EXPECT_NE(qobject_cast<QVScroller *>(v->verticalScroller()), nullptr);
        EXPECT_NE(qobject_cast<QVScroller *>(v->horizontalScroller()), nullptr);
        EXPECT_EQ(v->scrollerStyle(), Scroller::Style::Overlay);
    }
    // The small one stays in the overlay style whatever it is asked for.
    small.setScrollerStyle(Scroller::Style::Legacy);
    EXPECT_EQ(small.scrollerStyle(), Scroller::Style::Overlay);
    // Unlike the small view, the white one starts in the overlay style but gives it up when asked.
    white.setScrollerStyle(Scroller::Style::Legacy);
    EXPECT_EQ(white.scrollerStyle(), Scroller::Style::Legacy);
    // Waking from an interface file installs them again.
    Scroller *old = small.verticalScroller();
    small.awakeFromNib();
    // The old pointer is only compared, never followed, since the scroller it named has been
    // replaced.
    EXPECT_NE(small.verticalScroller(), old);
    Scroller::setPreferredScrollerStyle(before);
}

TEST(ScrollViewFamily, NoCornerScrollViewScrollsOnlyUpAndDown)
{
    // The document is 900 wide in a view of 300, so there would be something to scroll sideways;
    // the horizontal scroller is off all the same.
    InWindow<FHInvoiceNoCornerScrollView> f(QSizeF(900, 3000));
    EXPECT_FALSE(f.view->horizontalScroller()->isEnabled());
    EXPECT_TRUE(f.view->verticalScroller()->isEnabled());
    EXPECT_EQ(f.view->horizontalScrollElasticity(), ScrollView::Elasticity::None);
    EXPECT_EQ(f.view->scrollerStyle(), Scroller::Style::Overlay);
}

TEST(ScrollViewFamily, BlueAndPaperBackgrounds)
{
    QVBlueScrollView blue(QRectF(0, 0, 120, 100));
    blue.setDrawsBackground(false);
    QImage image = blue.imageOfBounds();
    // The background is switched off, yet the view paints its own colour.
    EXPECT_EQ(image.pixelColor(60, 50), QColor(115, 132, 146));
    EXPECT_FALSE(blue.contentView()->copiesOnScroll());

    QVPaperScrollView paper(QRectF(0, 0, 120, 100));
    paper.setDrawsBackground(false);
    image = paper.imageOfBounds();
    // The paper view is blue in its upper part and paper-coloured in its lower part; rows 20 and
    // 80 sample one each.
    EXPECT_EQ(image.pixelColor(60, 20), QColor(115, 132, 146));
    EXPECT_EQ(image.pixelColor(60, 80), QColor(244, 246, 248));
    // The edge line lies between them, across the whole width.
    EXPECT_NE(image.pixelColor(5, 57), QColor(115, 132, 146));
    EXPECT_NE(image.pixelColor(118, 57), QColor(115, 132, 146));
}

TEST(ScrollViewFamily, ColumnsScrollViewHandsTheWheelOutwards)
{
    InWindow<ScrollView> outer(QSizeF(300, 2000));
    auto *columns = new QVColumnsScrollView(QRectF(10, 10, 200, 100));
    // At 900 high in a view of 100, the document could take the wheel itself, so a position of 0
    // shows that the view passed it on.
    columns->setDocumentView(new FlippedView(QRectF(0, 0, 200, 900)));
    outer.document->addSubview(columns);
    wheel(outer.window, QPointF(50, 50), QPoint(0, -30));
    EXPECT_EQ(columns->contentView()->bounds().y(), 0);
    // A wheel delta of -30 moves the outer document 30 points down.
    EXPECT_EQ(outer.view->contentView()->bounds().y(), 30);

    // With no scroll view around it the wheel is dropped.
    InWindow<QVColumnsScrollView> alone(QSizeF(300, 2000));
    wheel(alone.window, QPointF(50, 50), QPoint(0, -30));
    EXPECT_EQ(alone.view->contentView()->bounds().y(), 0);
}

TEST(ScrollViewFamily, ScrollViewWithoutScrollIgnoresTheWheel)
{
    InWindow<ScrollView> outer(QSizeF(300, 2000));
    auto *still = new QVScrollViewWithoutScroll(QRectF(10, 10, 200, 100));
    still->setDocumentView(new FlippedView(QRectF(0, 0, 200, 900)));
    outer.document->addSubview(still);
    wheel(outer.window, QPointF(50, 50), QPoint(0, -30));
    // This view keeps the wheel from both sides: it does not scroll, and unlike the columns view
    // it does not hand the event to the outer one.
    EXPECT_EQ(still->contentView()->bounds().y(), 0);
    EXPECT_EQ(outer.view->contentView()->bounds().y(), 0);
}

// --- picture scroller -----------------------------------------------------------------

TEST(HXScrollerSet, OrientationAndThicknessFromTheFrame)
{
    // Only a frame wider than it is high counts as horizontal, so a square one uses the upright
    // pictures.
    HXScroller square(QRectF(0, 0, 20, 20));
    EXPECT_FALSE(square.usesHorizontalImages());
    HXScroller lying(QRectF(0, 0, 200, 1));
    // The short side, given as 1, becomes the scroller width of 15; the long side is kept.
    EXPECT_EQ(lying.frame(), QRectF(0, 0, 200, 15));
    EXPECT_TRUE(lying.usesHorizontalImages());
    HXScroller upright(QRectF(0, 0, 1, 300));
    EXPECT_EQ(upright.frame(), QRectF(0, 0, 15, 300));
    EXPECT_FALSE(upright.usesHorizontalImages());
    EXPECT_EQ(HXScroller::scrollerWidth(), 15.0);
    // Every picture of both sets can be had (from the resources or drawn).
    for (const char *name : {"ScrollerFill_horiz.tiff", "ScrollerLeft_D_vert.tiff", "ScrollbarLeftArrow_P_vert.tiff",
                             "ScrollbarRightArrow_D.tiff", "ScrollbarLeft_horiz.tiff", "ScrollbarSlot_vert.tiff",
                             "scrollerCorner.png", "scrollCorner2.png", "paperLine.png", "desinio-fono-seselis.png",
                             "dark_show_archived_middle.png", "dark_show_archived_right.png"})
        EXPECT_TRUE(QVDrawnArtwork::imageNamed(QString::fromLatin1(name)).isValid()) << name;
    // The upright set is the lying one turned: caps keep their length.
    EXPECT_EQ(QVDrawnArtwork::imageNamed("ScrollerLeft_vert.tiff").size(),
              QVDrawnArtwork::imageNamed("ScrollerLeft_horiz.tiff").size().transposed());
}

TEST(HXScrollerDrawing, WithoutArrowsTheTrackCoversTheWholeSlot)
{
    Window *window = uitest::makeWindow(100, 300);
    auto *content = new FlippedView(QRectF(0, 0, 100, 300));
    window->setContentView(content);
    auto *scroller = new RecordingScroller(QRectF(0, 0, 15, 300));
    content->addSubview(scroller);
    scroller->setScrollerStyle(Scroller::Style::Legacy);
    scroller->setKnobProportion(0.5);
    // Called for its side effect: drawing the view fills the list of pieces, and the image itself
    // is not needed.
    scroller->imageOfBounds();
    // Track, then the knob's start, end and middle; no cap, no arrows.
    ASSERT_EQ(scroller->pieces.size(), 4);
    EXPECT_EQ(scroller->pieces[0].second, QRectF(0, 0, 15, 300));
    // A proportion of 0.5 on a track of 300 gives a knob 150 long. The end caps take 7 each, at 0
    // and at 150 - 7 = 143, and the middle fills the 136 between them.
    EXPECT_EQ(scroller->pieces[1].second, QRectF(1, 0, 13, 7));
    EXPECT_EQ(scroller->pieces[2].second, QRectF(1, 143, 13, 7));
    EXPECT_EQ(scroller->pieces[3].second, QRectF(1, 7, 13, 136));
    delete window;
}

TEST(HXScrollerDrawing, ArrowsCapAndPressedPictures)
{
    // The arrows position is shared by all scrollers, so it is saved here and set back before the
    // test ends.
    const auto arrows = Scroller::preferredArrowsPosition();
    Scroller::setPreferredArrowsPosition(Scroller::ArrowsPosition::AtFarEnd);
    Window *window = uitest::makeWindow(100, 300);
    auto *content = new FlippedView(QRectF(0, 0, 100, 300));
    window->setContentView(content);
    auto *scroller = new RecordingScroller(QRectF(0, 0, 15, 200));
    content->addSubview(scroller);
    // Outside the main window the scroller draws dimmed pictures, and the comparisons with the
    // normal and pressed ones would fail.
    window->makeKeyAndOrderFront();
    window->makeMainWindow();
    scroller->setScrollerStyle(Scroller::Style::Legacy);
    scroller->setKnobProportion(0.5);
    scroller->imageOfBounds();
    // Cap 9 long at the start, the track after it, then the two arrows: the
    // decrement one 21 long, reaching 5 points into the track.
    ASSERT_GE(scroller->pieces.size(), 4);
    EXPECT_EQ(scroller->pieces[0].second, QRectF(0, 0, 15, 9));
    // The track runs from 9 to 168. The increment arrow takes 184 to 200 and the decrement arrow
    // 163 to 184, hence the overlap of 168 - 163 = 5. The arrows come after the track and so paint
    // over it.
    EXPECT_EQ(scroller->pieces[1].second, QRectF(0, 9, 15, 159));
    EXPECT_EQ(scroller->pieces[2].second, QRectF(0, 184, 15, 16));
    EXPECT_EQ(scroller->pieces[3].second, QRectF(0, 163, 15, 21));
    EXPECT_EQ(scroller->pieces[2].first, QVDrawnArtwork::imageNamed("ScrollbarRightArrow_vert.tiff"));

    // Pressing the increment arrow shows its pressed picture.
    scroller->pieces.clear();
    // A null view means window coordinates, which uitest::press expects.
    const QPointF down = scroller->convertPointToView(scroller->rectForPart(Scroller::IncrementLine).center(), nullptr);
    uitest::press(window, down);
    // Drawn between press and release, because the pressed picture belongs to a button still held
    // down. The other arrow keeps its normal picture.
    scroller->imageOfBounds();
    EXPECT_EQ(scroller->pieces[2].first, QVDrawnArtwork::imageNamed("ScrollbarRightArrow_P_vert.tiff"));
    EXPECT_EQ(scroller->pieces[3].first, QVDrawnArtwork::imageNamed("ScrollbarLeftArrow_vert.tiff"));
    uitest::release(window, down);
    Scroller::setPreferredArrowsPosition(arrows);
    delete window;
}

TEST(HXScrollerDrawing, DimmedOutsideTheMainWindowOrUnderASheet)
{
    // Never put in a window, so it cannot be active and takes the "_D" pictures. Pieces 1 and 3
    // are the knob's start and middle, painted after the track.
    RecordingScroller loose(QRectF(0, 0, 15, 200));
    loose.setKnobProportion(0.5);
    EXPECT_FALSE(loose.isActive());
    loose.imageOfBounds();
    ASSERT_EQ(loose.pieces.size(), 4);
    EXPECT_EQ(loose.pieces[1].first, QVDrawnArtwork::imageNamed("ScrollerLeft_D_vert.tiff"));
    EXPECT_EQ(loose.pieces[3].first, QVDrawnArtwork::imageNamed("ScrollerFill_D_vert.tiff"));
}

TEST(HXScrollerDrawing, AKnobShorterThanItsCapsGetsNoMirroredMiddle)
{
    RecordingScroller scroller(QRectF(0, 0, 15, 200));
    scroller.setKnobProportion(0.5);
    // The drawing insets the knob by 1 on each side, from 15 to 13 wide. Its caps start at 50 and
    // at 50 + 10 - 7 = 53.
    scroller.knob = QRectF(0, 50, 15, 10);
    scroller.imageOfBounds();
    // Both caps at their own length, overlapping; the middle (10 - 14 long)
    // is not painted.
    ASSERT_EQ(scroller.pieces.size(), 3);
    EXPECT_EQ(scroller.pieces[1].second, QRectF(1, 50, 13, 7));
    EXPECT_EQ(scroller.pieces[2].second, QRectF(1, 53, 13, 7));
    // A middle of 10 - 14 = -4 would be a rectangle of negative height; no painted piece may have
    // one.
    for (const auto &piece : scroller.pieces) {
        EXPECT_GT(piece.second.width(), 0);
        EXPECT_GT(piece.second.height(), 0);
    }
}

// --- picture scroll view and corner --------------------------------------------------

TEST(HXScrollViewDrawing, CornerSquareBetweenTheScrollers)
{
    InWindow<HXScrollView> f(QSizeF(900, 3000));
    // Installs the picture scrollers. The document is larger than the view both ways, so both
    // scrollers show and leave a corner at 300 - 15 = 285 and 200 - 15 = 185.
    f.view->awakeFromNib();
    ASSERT_NE(qobject_cast<HXScroller *>(f.view->verticalScroller()), nullptr);
    EXPECT_FALSE(static_cast<HXScroller *>(f.view->verticalScroller())->usesHorizontalImages());
    EXPECT_TRUE(static_cast<HXScroller *>(f.view->horizontalScroller())->usesHorizontalImages());
    // Picture scrollers cannot float: the view is in the legacy style.
    EXPECT_EQ(f.view->scrollerStyle(), Scroller::Style::Legacy);
    EXPECT_EQ(f.view->cornerSquare(), QRectF(285, 185, 15, 15));
    const QImage image = f.view->imageOfBounds();
    // Outlined in gray: the edge darker than the square's middle.
    EXPECT_LT(image.pixelColor(292, 185).red(), image.pixelColor(292, 192).red() - 10);
    EXPECT_GT(image.pixelColor(292, 192).alpha(), 0);
}

TEST(HXScrollViewDrawing, WithoutHorizontalScrollerTheVerticalOneReachesTheBottom)
{
    // 280 fits beside the vertical scroller, which leaves 300 - 15 = 285, so no horizontal
    // scroller is needed and there is no corner.
    InWindow<HXScrollView> f(QSizeF(280, 3000));
    f.view->awakeFromNib();
    EXPECT_TRUE(f.view->horizontalScroller()->isHidden());
    EXPECT_EQ(f.view->cornerSquare(), QRectF());
    Scroller *v = f.view->verticalScroller();
    v->setFrame(QRectF(285, 0, 15, 150));
    // Drawing changes layout here: the vertical scroller, set to 150 high just before, is
    // stretched to the view's full 200.
    f.view->imageOfBounds();
    EXPECT_EQ(v->frame(), QRectF(285, 0, 15, 200));
}

TEST(HXScrollViewDrawing, BorderFramesTheDirtyRectangle)
{
    HXScrollView view(QRectF(0, 0, 100, 80));
    view.setDrawsBackground(false);
    view.setDrawsBorder(true);
    // The whole view is drawn, so the dirty rectangle is the view itself and the border runs
    // through its corner pixels. The centre stays transparent because the background is off.
    const QImage image = view.imageOfBounds();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(99, 79), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(50, 40).alpha(), 0);
}

TEST(HXScrollViewCorner, PaintsAboveTheVerticalScroller)
{
    ScrollView scrollView(QRectF(0, 0, 300, 200));
    HXScrollViewCornerView corner(QRectF(0, 0, 15, 20));
    // Without a scroll view there is nothing to measure against, so the rectangle is empty.
    EXPECT_EQ(corner.cornerRect(), QRectF());
    corner.setScrollView(&scrollView);
    scrollView.verticalScroller()->setFrame(QRectF(285, 20, 15, 180));
    // The corner fills the gap above the scroller, which starts at y 20. The scroller was moved
    // after the scroll view was set, so its frame is read when asked for.
    EXPECT_EQ(corner.cornerRect(), QRectF(0, 0, 15, 20));
    EXPECT_GT(corner.imageOfBounds().pixelColor(7, 10).alpha(), 0);
    scrollView.setVerticalScroller(nullptr);
    // Taking the vertical scroller away empties the rectangle again, and nothing is painted.
    EXPECT_EQ(corner.cornerRect(), QRectF());
    EXPECT_EQ(corner.imageOfBounds().pixelColor(7, 10).alpha(), 0);
}

// --- click-to-add strip ------------------------------------------------------------------

TEST(ClickToAdd, InformsOnAReleaseInside)
{
    Window *window = uitest::makeWindow(300, 100);
    auto *content = new FlippedView(QRectF(0, 0, 300, 100));
    auto *strip = new QVClickToAddItem(QRectF(0, 10, 200, 50));
    content->addSubview(strip);
    window->setContentView(content);
    int clicks = 0;
    QObject *sender = nullptr;
    ZVAction::Selector clicked;
    clicked.name = "clicked:";
    // Captures the two locals by reference, so they have to live until the window and its strip
    // are deleted at the end.
    clicked.call = [&clicks, &sender](QObject *, QObject *s) {
        ++clicks;
        sender = s;
        return true;
    };
    strip->clickedActions()->addAction(std::make_shared<ZVAction>(window, clicked));

    uitest::press(window, QPointF(50, 20));
    // The strip covers x 0 to 200 and y 10 to 60. The press was inside it but this release is not,
    // so the action is not sent.
    uitest::release(window, QPointF(250, 80));
    EXPECT_EQ(clicks, 0);
    uitest::click(window, QPointF(50, 20));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sender, strip);

    strip->sizeToFit();
    // Only the height is fitted, from 50 to 34; origin and width stay.
    EXPECT_EQ(strip->frame(), QRectF(0, 10, 200, 34));
    delete window;
}
