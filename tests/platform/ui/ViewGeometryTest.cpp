/*
 * Checks how a View's frame and bounds, counted from the top or the bottom, map to Qt's top-down
 * widget geometry, and how resizing, scrolling, hit testing, hiding, drawing and alpha follow from
 * that. Small subclasses let a test choose the orientation, count setFrame calls or record draws.
 * Most tests build a loose view tree on the stack and compare it with numbers worked out by hand;
 * those that need real painting, screen positions or Qt's visibility create a Window and delete it
 * at the end, along with the views under it.
 */
#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::View;
using platform::Window;

namespace {

// The orientation is a plain field, so one test can run the same layout both ways. Assigning it
// notifies nobody, which is why the tests set it before they add subviews, resize or draw.
class FlippedView : public View {
public:
    using View::View;
    bool isFlipped() const override { return flipped; }
    bool flipped = true;
};

// Counts every geometry change that reaches the virtual entry.
class CountingView : public View {
public:
    using View::View;
    // Counts and then forwards, so the geometry still changes as usual. A change that bypassed the
    // virtual call would move the view and leave the counter behind.
    void setFrame(const QRectF &f) override
    {
        ++calls;
        View::setFrame(f);
    }
    int calls = 0;
};

// Records each drawRect call, even one without a current graphics context, so the list also serves
// as a draw counter. The red square sits at the origin of the view's own coordinates whatever the
// dirty rectangle is, which shows where that origin ends up in the output.
class DrawingView : public FlippedView {
public:
    using FlippedView::FlippedView;
    void drawRect(const QRectF &dirty) override
    {
        dirtyRects.append(dirty);
        if (auto *context = platform::GraphicsContext::current())
            context->painter()->fillRect(QRectF(0, 0, 10, 10), Qt::red);
    }
    QList<QRectF> dirtyRects;
};

// Gives the widget's integer geometry in its parent, counted from the top left. Comparing it with
// frame() tells the model's coordinates from where Qt really puts the widget.
QRectF qtGeometry(const View *v)
{
    return QRectF(v->geometry());
}

} // namespace

TEST(ViewGeometry, SubviewOfFlippedAndUnflippedSuperview)
{
    for (bool superFlipped : {true, false}) {
        FlippedView super(QRectF(0, 0, 200, 100));
        super.flipped = superFlipped;
        auto *child = new FlippedView(QRectF(10, 20, 50, 30));
        child->flipped = true;
        // The superview now owns the child through Qt's parent link, so the stack object deletes
        // it at the end of each round.
        super.addSubview(child);
        // The origin of a subview of an unflipped view is its lower left corner.
        const double qtY = superFlipped ? 20 : 100 - 20 - 30;
        EXPECT_EQ(qtGeometry(child), QRectF(10, qtY, 50, 30)) << superFlipped;
        EXPECT_EQ(child->convertPointToView(QPointF(0, 0), &super), superFlipped ? QPointF(10, 20) : QPointF(10, 50));
        // In the unflipped superview (10, 20) is the child's lower left corner. The child is
        // flipped and 30 high, so it calls that corner (0, 30); under a flipped superview the same
        // point is its top left, (0, 0).
        EXPECT_EQ(super.convertPointToView(QPointF(10, 20), child), superFlipped ? QPointF(0, 0) : QPointF(0, 30));
        // Round trip through the window's coordinates.
        const QPointF inWindow = child->convertPointToView(QPointF(3, 4), nullptr);
        EXPECT_EQ(child->convertPointFromView(inWindow, nullptr), QPointF(3, 4));
    }
}

TEST(ViewGeometry, UnflippedViewMeasuresFromItsBottom)
{
    FlippedView root(QRectF(0, 0, 100, 100));
    auto *plain = new FlippedView(QRectF(0, 0, 100, 100));
    plain->flipped = false;
    root.addSubview(plain);
    EXPECT_EQ(plain->convertPointToView(QPointF(0, 0), &root), QPointF(0, 100));
    // The two conversions mirror each other within the height of 100: 100 - 0 - 10 = 90 on the way
    // to the widget, and 100 - 90 - 10 = 0 on the way back.
    EXPECT_EQ(plain->widgetRectFromView(QRectF(0, 0, 10, 10)), QRectF(0, 90, 10, 10));
    EXPECT_EQ(plain->viewRectFromWidget(QRectF(0, 90, 10, 10)), QRectF(0, 0, 10, 10));
}

TEST(ViewGeometry, AutoresizingSharesTheDeltaByTheSuperviewsOrientation)
{
    struct Case {
        unsigned mask;
        bool flipped;
        QRectF expected;
    };
    using V = View;
    // The superview grows from 200 x 100 to 300 x 150, so 100 is shared out across and 50 down. A
    // single flexible part takes the whole delta: the width goes from 50 to 150, y from 10 to 60.
    // Several share it by their old sizes: a width of 50 beside a right margin of 140 gets 100 *
    // 50 / 190, about 26.3.
    const Case cases[] = {
        // MinY is read in the superview's coordinates: the top margin of a
        // flipped superview, the bottom margin of an unflipped one.
        {V::WidthSizable | V::MinYMargin, true, QRectF(10, 60, 150, 20)},
        {V::WidthSizable | V::MinYMargin, false, QRectF(10, 60, 150, 20)},
        {V::NotSizable, true, QRectF(10, 10, 50, 20)},
        // Both horizontal margins: 10 and 140 share 100 in proportion.
        {V::MinXMargin | V::MaxXMargin, true, QRectF(10 + 100.0 * 10 / 150, 10, 50, 20)},
        {V::WidthSizable | V::MaxXMargin, true, QRectF(10, 10, 50 + 100.0 * 50 / 190, 20)},
        {V::HeightSizable, false, QRectF(10, 10, 50, 70)},
    };
    for (const Case &c : cases) {
        FlippedView super(QRectF(0, 0, 200, 100));
        super.flipped = c.flipped;
        auto *child = new CountingView(QRectF(10, 10, 50, 20));
        child->setAutoresizingMask(c.mask);
        super.addSubview(child);
        // Clears whatever the setup may have counted, so that the check below sees the superview's
        // resize alone.
        child->calls = 0;
        super.setFrame(QRectF(0, 0, 300, 150));
        EXPECT_NEAR(child->frame().x(), c.expected.x(), 1e-9) << c.mask << c.flipped;
        EXPECT_NEAR(child->frame().y(), c.expected.y(), 1e-9) << c.mask << c.flipped;
        EXPECT_NEAR(child->frame().width(), c.expected.width(), 1e-9) << c.mask << c.flipped;
        EXPECT_NEAR(child->frame().height(), c.expected.height(), 1e-9) << c.mask << c.flipped;
        // Autoresizing goes through the virtual entry.
        EXPECT_EQ(child->calls, c.mask == V::NotSizable ? 0 : 1);
    }
}

TEST(ViewGeometry, UnflippedSuperviewKeepsBottomAnchoredSubviewsInPlace)
{
    FlippedView super(QRectF(0, 0, 200, 100));
    super.flipped = false;
    auto *child = new View(QRectF(10, 10, 50, 20));
    super.addSubview(child);
    // The height grows by 60 and the child keeps its distance of 10 from the bottom, so its widget
    // moves from y 70 to y 130 while its frame stays the same.
    super.setFrame(QRectF(0, 0, 200, 160));
    // Same frame, yet on screen it moved down with the bottom edge.
    EXPECT_EQ(child->frame(), QRectF(10, 10, 50, 20));
    EXPECT_EQ(qtGeometry(child), QRectF(10, 160 - 10 - 20, 50, 20));
}

TEST(ViewGeometry, FrameNotificationsAreSynchronousAlsoWhenHidden)
{
    View view(QRectF(0, 0, 10, 10));
    view.setHidden(true);
    int frames = 0;
    int bounds = 0;
    QObject::connect(&view, &View::frameDidChange, [&frames](View *) { ++frames; });
    QObject::connect(&view, &View::boundsDidChange, [&bounds](View *) { ++bounds; });
    view.setFrame(QRectF(0, 0, 20, 10));
    EXPECT_EQ(frames, 1);
    view.setFrame(QRectF(0, 0, 20, 10));
    EXPECT_EQ(frames, 1) << "no change, no notification";
    // Silences the frame signal alone: the origin change that follows leaves the count at 1, yet
    // the bounds signal still arrives.
    view.setPostsFrameChangedNotifications(false);
    view.setFrameOrigin(QPointF(5, 5));
    EXPECT_EQ(frames, 1);
    view.setBoundsOrigin(QPointF(0, 30));
    // This counter has run since the start, so the earlier widening of the frame must not have
    // added a bounds notification of its own.
    EXPECT_EQ(bounds, 1);
}

TEST(ViewGeometry, BoundsOriginScrollsTheSubviews)
{
    FlippedView clip(QRectF(0, 0, 100, 100));
    auto *document = new FlippedView(QRectF(0, 0, 100, 1000));
    clip.addSubview(document);
    // Scrolling moves the subview's widget by the negated origin, 0 - 300 = -300, and leaves its
    // frame alone. That is why a point of the document keeps its coordinates when converted to the
    // clip view.
    clip.setBoundsOrigin(QPointF(0, 300));
    EXPECT_EQ(qtGeometry(document), QRectF(0, -300, 100, 1000));
    EXPECT_EQ(document->convertPointToView(QPointF(0, 310), &clip), QPointF(0, 310));
    EXPECT_EQ(clip.visibleRect(), QRectF(0, 300, 100, 100));
    EXPECT_EQ(document->visibleRect(), QRectF(0, 300, 100, 100));
    // The point lies within the clip view's frame but outside its scrolled bounds, which begin at
    // y 300, so the hit must allow for the scroll offset.
    EXPECT_EQ(clip.hitTest(QPointF(50, 50)), document);
}

TEST(ViewGeometry, HitTestTakesTheTopmostVisibleViewWithAppKitEdges)
{
    for (bool flipped : {true, false}) {
        FlippedView root(QRectF(0, 0, 100, 100));
        root.flipped = flipped;
        auto *below = new FlippedView(QRectF(0, 0, 50, 50));
        auto *above = new FlippedView(QRectF(0, 0, 50, 50));
        root.addSubview(below);
        root.addSubview(above);
        // Visually the top left corner of the 50 x 50 square is in, its far edges are out.
        const QPointF topLeft = flipped ? QPointF(0, 0) : QPointF(0, 50);
        const QPointF farCorner = flipped ? QPointF(50, 50) : QPointF(50, 0);
        EXPECT_EQ(root.hitTest(topLeft), above) << flipped;
        EXPECT_EQ(root.hitTest(farCorner), &root) << flipped;
        above->setAlphaValue(0);
        EXPECT_EQ(root.hitTest(topLeft), above) << "transparent views are still hit";
        above->setHidden(true);
        EXPECT_EQ(root.hitTest(topLeft), below);
        // x 100 is the root's far right edge and counts as outside in both orientations, so not
        // even the root is hit.
        EXPECT_EQ(root.hitTest(QPointF(100, 100)), nullptr);
    }
}

TEST(ViewGeometry, SubviewOrderIsDrawingOrder)
{
    View root(QRectF(0, 0, 100, 100));
    auto *a = new View(QRectF(0, 0, 10, 10));
    auto *b = new View(QRectF(0, 0, 10, 10));
    auto *c = new View(QRectF(0, 0, 10, 10));
    root.addSubview(a);
    root.addSubview(b);
    // Inserts c directly beneath b rather than at the bottom of the stack, hence a, c, b.
    root.addSubview(c, View::Ordering::Below, b);
    EXPECT_EQ(root.subviews(), (QList<View *>{a, c, b}));
    const QObjectList kids = root.children();
    EXPECT_LT(kids.indexOf(c), kids.indexOf(b)) << "Qt stacking follows";
    c->removeFromSuperview();
    EXPECT_EQ(root.subviews(), (QList<View *>{a, b}));
    EXPECT_EQ(c->superview(), nullptr);
    // Once removed, c has no superview that would delete it, so the test has to.
    delete c;
}

TEST(ViewGeometry, DirtyRectOfAnUnflippedViewIsConverted)
{
    Window *window = uitest::makeWindow(100, 100);
    auto *view = new DrawingView(QRectF(0, 0, 100, 100));
    view->flipped = false;
    window->contentView()->addSubview(view);
    // repaint() takes widget coordinates, from the top, and paints at once. The strip at y 90
    // touches the bottom edge, so the view must be told y 100 - 90 - 10 = 0.
    view->repaint(QRect(0, 90, 10, 10));
    ASSERT_FALSE(view->dirtyRects.isEmpty());
    // Looks at the last entry because showing the view may already have caused draws of its own.
    EXPECT_EQ(view->dirtyRects.last(), QRectF(0, 0, 10, 10));
    delete window;
}

TEST(ViewGeometry, UnflippedDrawingComesOutBottomUp)
{
    DrawingView view(QRectF(0, 0, 40, 40));
    view.flipped = false;
    const QImage image = view.imageOfBounds();
    // The square covers y 0 to 10 from the bottom, which is rows 30 to 39 of the 40-row image. Row
    // 37 is therefore red and row 2 stays transparent.
    EXPECT_EQ(image.pixelColor(2, 37), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
    EXPECT_TRUE(View::isDrawingToScreen()) << "after rendering the flag is back";
}

namespace {

// Caches its drawing: the first draw takes a picture of itself and of its
// subview, later draws copy the picture.
class CachingView : public FlippedView {
public:
    using FlippedView::FlippedView;
    void drawRect(const QRectF &) override
    {
        platform::GraphicsContext *gc = platform::GraphicsContext::current();
        if (!gc)
            return;
        // Reached when imageOfBounds() below calls back into drawRect. Without this branch the
        // nested call would find the cache still null and take another picture, without end.
        if (making) {
            gc->painter()->fillRect(QRectF(0, 0, 10, 10), QColor(0, 0, 255));
            return;
        }
        if (cache.isNull()) {
            making = true;
            cache = imageOfBounds();
            making = false;
        }
        // Uses the context fetched before the nested rendering, so the outer paint and its painter
        // must have survived it.
        QPainter *painter = gc->painter();
        if (painter)
            painter->drawImage(QPointF(0, 0), cache);
        // Read after the nested rendering, which runs a paint of its own and could leave Qt's mark
        // for the outer one cleared.
        stillMarkedPainting = testAttribute(Qt::WA_WState_InPaintEvent);
    }
    QImage cache;
    bool making = false;
    bool stillMarkedPainting = false;
};

} // namespace

TEST(ViewGeometry, AViewTakesAPictureOfItselfWhileItDraws)
{
    // Static because Qt's message handler is a plain function pointer, to which a capturing lambda
    // can't convert. It outlives the test, so it is cleared first in case the test is repeated.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        warnings << text;
    });
    Window *window = uitest::makeWindow(100, 100);
    auto *view = new CachingView(QRectF(0, 0, 40, 40));
    auto *inner = new DrawingView(QRectF(20, 20, 10, 10));
    view->addSubview(inner);
    window->contentView()->addSubview(view);
    window->show();
    view->repaint();
    // Put back before the checks, so that messages from then on go to the usual handler. The list
    // takes messages of every type, not just warnings.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(view->cache.isNull());
    EXPECT_EQ(view->cache.pixelColor(2, 2), QColor(0, 0, 255));
    EXPECT_EQ(view->cache.pixelColor(22, 22), QColor(Qt::red)) << "the subview is in the picture";
    EXPECT_TRUE(view->stillMarkedPainting) << "the draw goes on as a paint";
    delete window;
}

TEST(ViewGeometry, DisplayDrawsOnlyInAVisibleWindow)
{
    DrawingView loose(QRectF(0, 0, 20, 20));
    loose.display();
    EXPECT_TRUE(loose.dirtyRects.isEmpty());
    Window *window = uitest::makeWindow(100, 100);
    auto *view = new DrawingView(QRectF(0, 0, 20, 20));
    window->contentView()->addSubview(view);
    view->display();
    // No events are processed after the view is added, so the one draw comes from display()
    // itself, synchronously.
    EXPECT_EQ(view->dirtyRects.size(), 1);
    delete window;
}

TEST(ViewGeometry, HiddenIsOurFlagNotQtVisibility)
{
    View root(QRectF(0, 0, 10, 10));
    auto *child = new View(QRectF(0, 0, 5, 5));
    root.addSubview(child);
    EXPECT_FALSE(child->isHidden()) << "not shown yet, but not hidden";
    // Hiding the root leaves the child's own flag untouched; the state of the ancestors shows up
    // in the separate query.
    root.setHidden(true);
    EXPECT_FALSE(child->isHidden());
    EXPECT_TRUE(child->isHiddenOrHasHiddenAncestor());
}

// What the user meets is Qt's widget: a view hidden before it had a superview
// must neither show nor take the clicks over what lies beneath it.
TEST(ViewGeometry, AViewHiddenBeforeItIsAddedStaysHiddenOnScreen)
{
    // The rows differ in what could make Qt show the widget against the flag: showing the window
    // later, joining a window already on screen, or changing parents.
    const struct {
        const char *when;
        bool windowShownFirst;
        bool movedToAnotherSuperview;
    } rows[] = {
        {"added to a window not shown yet", false, false},
        {"added to a window on screen", true, false},
        {"moved from one superview to another", true, true},
    };
    for (const auto &row : rows) {
        auto *window = new Window(QRectF(100, 100, 200, 100));
        if (row.windowShownFirst)
            window->show();
        auto *below = new FlippedView(QRectF(0, 0, 200, 100));
        window->contentView()->addSubview(below);
        auto *cover = new View(QRectF(0, 0, 200, 100));
        cover->setHidden(true);
        if (row.movedToAnotherSuperview) {
            auto *holder = new View(QRectF(0, 0, 10, 10));
            window->contentView()->addSubview(holder);
            holder->addSubview(cover);
        }
        window->contentView()->addSubview(cover);
        window->show();
        QCoreApplication::processEvents();

        EXPECT_TRUE(cover->isHidden()) << row.when;
        EXPECT_FALSE(cover->isVisible()) << row.when;
        EXPECT_TRUE(below->isVisible()) << row.when;
        // The middle lies inside both views, so the answer depends on whether the cover takes
        // part. childAt() asks the window's widget tree, widgetAt() starts from a screen position.
        const QPoint middle(100, 50);
        EXPECT_EQ(window->childAt(middle), below) << row.when;
        EXPECT_EQ(QApplication::widgetAt(window->mapToGlobal(middle)), below) << row.when;

        // Shown again, it covers what lies beneath.
        cover->setHidden(false);
        EXPECT_TRUE(cover->isVisible()) << row.when;
        EXPECT_EQ(window->childAt(middle), cover) << row.when;
        delete window;
    }
}

TEST(ViewGeometry, AlphaFadesAndKeepsTheModelValue)
{
    View view(QRectF(0, 0, 10, 10));
    view.setAlphaValue(0.5);
    EXPECT_DOUBLE_EQ(view.presentationAlphaValue(), 0.5);
    view.setAlphaValue(1);
    EXPECT_EQ(view.graphicsEffect(), nullptr) << "no off-screen rendering at full opacity";
    {
        // With a duration of zero the animator reaches its target at once. The scope ends with the
        // block, so the next fade runs with the ordinary duration: the model value is 1
        // immediately while the presented one still lags behind.
        platform::AnimationContext::Scope instant(0);
        view.animator().setAlphaValue(0);
        EXPECT_DOUBLE_EQ(view.presentationAlphaValue(), 0);
    }
    view.animator().setAlphaValue(1);
    EXPECT_DOUBLE_EQ(view.alphaValue(), 1);
    EXPECT_LT(view.presentationAlphaValue(), 1) << "fading, not jumping";
}

TEST(ViewGeometry, ConversionToScreenGoesThroughTheWindow)
{
    Window *window = uitest::makeWindow(200, 100);
    window->setFrame(QRectF(30, 40, 200, 100));
    auto *view = new FlippedView(QRectF(10, 10, 20, 20));
    window->contentView()->addSubview(view);
    // The view is flipped and 20 high, so (0, 20) is its lower left corner. The round trip crosses
    // both the unflipped content view and the window's position on screen.
    const QPointF onScreen = view->convertPointToScreen(QPointF(0, 20));
    EXPECT_EQ(view->convertPointFromScreen(onScreen), QPointF(0, 20));
    // The content view is unflipped: y 10 from its bottom is 100 - 10 - 20 = 70 from the top.
    EXPECT_EQ(view->convertPointToView(QPointF(0, 0), nullptr), QPointF(10, 70));
    delete window;
}
