// A superview of thousands of subviews: adding them costs as much as their
// number, and a subview that redraws with its superview is drawn again on
// screen whenever it or Qt asks for it.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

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

// Microseconds to add `count` views to a superview of their own, the best
// of two tries.
qint64 timeToAddSubviews(int count)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 2; ++run) {
        auto superview = std::make_unique<ManySubviewsFlippedView>(QRectF(0, 0, 600, 800));
        std::vector<View *> views;
        views.reserve(count);
        for (int i = 0; i < count; ++i)
            views.push_back(new View(QRectF(i % 500, i % 780, 60, 16)));
        QElapsedTimer clock;
        clock.start();
        for (View *view : views)
            superview->addSubview(view);
        best = std::min(best, clock.nsecsElapsed() / 1000);
        EXPECT_EQ(superview->subviews().size(), count);
        EXPECT_EQ(superview->subviews().constLast(), views.back());
    }
    return best;
}

TEST(ViewManySubviews, AddingSubviewsGrowsWithTheirNumber)
{
    // Eight times the views may take eight times as long; searching the
    // superview's list or Qt's list of its children for each one added
    // grows with the square. The small count counts at least 5 ms.
    const qint64 small = timeToAddSubviews(2500);
    const qint64 large = timeToAddSubviews(20000);
    EXPECT_LT(double(large) / double(std::max<qint64>(small, 5000)), 16.0)
        << "added in " << small << " us and " << large << " us";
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
