// A superview of thousands of subviews: adding them costs as much as their
// number, showing and redrawing those that redraw with their superview too,
// and such a subview is drawn again on screen whenever it or Qt asks for it.

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::View;
using platform::Window;

namespace {

class ManySubviewsFlippedView : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

class ManySubviewsCountingView : public ManySubviewsFlippedView {
public:
    using ManySubviewsFlippedView::ManySubviewsFlippedView;
    void drawRect(const QRectF &) override { ++draws; }
    int draws = 0;
};

// Where the views are added: to a superview off the screen, or on the
// screen, the views shown or hidden. A view Qt has not made yet (one hidden
// on the screen) is made as it is raised, and the raise then tells it.
enum class AddedWhere { OffScreen, OnScreen, OnScreenHidden };

// The entries of subview lists searched to add `count` views to a superview
// of their own.
quint64 entriesSearchedToAdd(int count, AddedWhere where)
{
    Window window(QRectF(0, 0, 600, 800));
    auto owned = std::make_unique<ManySubviewsFlippedView>(QRectF(0, 0, 600, 800));
    ManySubviewsFlippedView *superview = owned.get();
    if (where != AddedWhere::OffScreen) {
        window.contentView()->addSubview(owned.release());
        window.makeKeyAndOrderFront();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    std::vector<View *> views;
    views.reserve(count);
    for (int i = 0; i < count; ++i) {
        views.push_back(new View(QRectF(i % 500, i % 780, 60, 16)));
        views.back()->setHidden(where == AddedWhere::OnScreenHidden);
    }
    const quint64 before = View::subviewEntriesSearched();
    for (View *view : views)
        superview->addSubview(view);
    const quint64 searched = View::subviewEntriesSearched() - before;
    EXPECT_EQ(superview->subviews().size(), count);
    EXPECT_EQ(superview->subviews().constLast(), views.back());
    return searched;
}

TEST(ViewManySubviews, AddingSubviewsGrowsWithTheirNumber)
{
    // Eight times the views may search eight times as many entries, and one
    // for each view added besides; searching the superview's list or Qt's
    // list of its children for each one added grows with the square.
    constexpr int Small = 500;
    constexpr int Large = 8 * Small;
    for (const auto &[where, name] : {std::pair{AddedWhere::OffScreen, "off the screen"},
                                      std::pair{AddedWhere::OnScreen, "on the screen"},
                                      std::pair{AddedWhere::OnScreenHidden, "on the screen, hidden"}}) {
        SCOPED_TRACE(name);
        const quint64 small = entriesSearchedToAdd(Small, where);
        const quint64 large = entriesSearchedToAdd(Large, where);
        EXPECT_LE(large, 8 * small + Large) << "searched " << small << " and " << large << " entries";
    }
}

// Each stacking of a view among its siblings has Qt search them all, and is
// counted wherever it comes from: a view's own calls, and Qt's restacking
// of it through the widget's calls, on the screen or not.
TEST(ViewManySubviews, StackingAViewAmongItsSiblingsIsCounted)
{
    constexpr int Siblings = 300;
    struct Case {
        const char *name;
        std::function<void(View *view, View *top)> stack;
    };
    const Case cases[] = {
        {"raised", [](View *view, View *) { view->raise(); }},
        {"lowered", [](View *, View *top) { top->lower(); }},
        {"stacked under", [](View *view, View *top) { top->stackUnder(view); }},
        {"raised as a widget", [](View *view, View *) { static_cast<QWidget *>(view)->raise(); }},
        {"lowered as a widget", [](View *, View *top) { static_cast<QWidget *>(top)->lower(); }},
    };
    for (const bool shown : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (shown ? ", shown" : ", not shown"));
            Window window(QRectF(0, 0, 600, 800));
            auto *superview = new ManySubviewsFlippedView(QRectF(0, 0, 600, 800));
            window.contentView()->addSubview(superview);
            for (int i = 0; i < Siblings; ++i)
                superview->addSubview(new View(QRectF(i % 500, i % 780, 60, 16)));
            if (shown) {
                window.makeKeyAndOrderFront();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            }
            const QList<View *> subviews = superview->subviews();
            const quint64 before = View::subviewEntriesSearched();
            c.stack(subviews.first(), subviews.last());
            EXPECT_GE(View::subviewEntriesSearched() - before, quint64(Siblings));
        }
    }
}

// The widgets Qt checks the views against that asked it to draw them
// themselves, while `count` subviews that redraw with their superview are
// shown in a window, drawn, asked to draw again and drawn.
quint64 siblingsCheckedToRedraw(int count)
{
    Window window(QRectF(0, 0, 600, 800));
    auto *superview = new ManySubviewsFlippedView(QRectF(0, 0, 600, 800));
    window.contentView()->addSubview(superview);
    window.makeKeyAndOrderFront();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const quint64 before = View::ownDrawRequestSiblings();
    QList<View *> views;
    for (int i = 0; i < count; ++i) {
        auto *view = new View(QRectF(i % 500, i % 780, 60, 16));
        view->setRedrawsWithSuperview(true);
        superview->addSubview(view);
        views.append(view);
    }
    // Qt's queued request for each view shown, then the paint.
    QCoreApplication::sendPostedEvents();
    window.repaint();
    for (View *view : std::as_const(views))
        view->setNeedsDisplay(true);
    views.first()->setNeedsDisplayInRect(QRectF(0, 0, 10, 10));
    QCoreApplication::sendPostedEvents();
    window.repaint();
    return View::ownDrawRequestSiblings() - before;
}

TEST(ViewManySubviews, ShowingAndRedrawingSubviewsGrowsWithTheirNumber)
{
    // Every view that asks Qt for itself is checked against each of its
    // siblings: thousands of them on one superview would take the square of
    // their number. Those that redraw with the superview ask it instead.
    constexpr int Small = 250;
    constexpr int Large = 8 * Small;
    const quint64 small = siblingsCheckedToRedraw(Small);
    const quint64 large = siblingsCheckedToRedraw(Large);
    EXPECT_LE(large, 8 * small + Large) << "checked " << small << " and " << large << " siblings";
}

TEST(ViewManySubviews, ASubviewThatRedrawsWithItsSuperviewIsDrawnWhenAsked)
{
    Window window(QRectF(0, 0, 400, 300));
    auto *superview = new ManySubviewsCountingView(QRectF(0, 0, 400, 300));
    window.contentView()->addSubview(superview);
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QList<ManySubviewsCountingView *> views;
    for (int i = 0; i < 3; ++i) {
        auto *view = new ManySubviewsCountingView(QRectF(20 + 100 * i, 20, 80, 40));
        view->setRedrawsWithSuperview(true);
        superview->addSubview(view);
        views.append(view);
    }
    // Shown: Qt's queued request of each one is asked of the superview.
    QCoreApplication::sendPostedEvents();
    window.repaint();
    for (ManySubviewsCountingView *view : std::as_const(views))
        EXPECT_GE(view->draws, 1);
    // Asked for by the view itself: drawn again, its siblings as far as
    // they lie in the area.
    for (ManySubviewsCountingView *view : std::as_const(views))
        view->draws = 0;
    views[1]->setNeedsDisplay(true);
    EXPECT_TRUE(views[1]->needsDisplay());
    // The window draws what was asked for when its queued paint comes.
    QCoreApplication::sendPostedEvents();
    EXPECT_GE(views[1]->draws, 1);
    EXPECT_FALSE(views[1]->needsDisplay());
    EXPECT_EQ(views[0]->draws, 0);
    views[2]->setNeedsDisplayInRect(QRectF(0, 0, 10, 10));
    QCoreApplication::sendPostedEvents();
    EXPECT_GE(views[2]->draws, 1);
    // Hidden, it asks for nothing.
    views[0]->setHidden(true);
    views[0]->draws = 0;
    views[0]->setNeedsDisplay(true);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(views[0]->draws, 0);
}

} // namespace
