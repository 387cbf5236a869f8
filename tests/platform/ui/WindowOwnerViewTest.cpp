// A pop-up window belongs to the view that opened it: it goes once that view
// is deleted, hidden, taken out of its window, or its window is hidden or
// moved to another screen, and stays while the view is hidden and shown
// again in one pass or its window moves within its screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::View;
using platform::Window;

// Two screens side by side, the first as the offscreen platform's own.
extern "C" const char *billwrightOffscreenConfiguration()
{
    return R"({"screens": [
        {"name": "", "x": 0, "y": 0, "width": 800, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0},
        {"name": "right", "x": 800, "y": 0, "width": 800, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}
    ]})";
}

namespace {

// Counts how often it was told that its owner went.
class OwnedPopUp : public Window {
public:
    OwnedPopUp() : Window(QRectF(300, 300, 120, 80), Borderless) { setKind(Kind::Floating); }
    int wentAway = 0;

protected:
    void ownerViewWentAway() override
    {
        ++wentAway;
        Window::ownerViewWentAway();
    }
};

bool waitUntilOwnerTold(const std::function<bool()> &condition, int ms = 2000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

enum class OwnerRemoval {
    DeleteOwner,
    HideOwner,
    HideHolder,
    TakeOutOfWindow,
    HideWindow,
    WindowToAnotherScreen,
    WindowWithinItsScreen,
    OwnerHidesItself,
    HiddenAndShownAgain
};

struct OwnerCase {
    const char *name;
    OwnerRemoval removal;
    bool ownHidingCounts;
    bool goes;
};

class WindowOwnerView : public ::testing::TestWithParam<OwnerCase> {
protected:
    void SetUp() override
    {
        document.reset(new Window(QRectF(100, 100, 500, 400)));
        holder = new View(QRectF(10, 10, 300, 200));
        document->contentView()->addSubview(holder);
        owner = new View(QRectF(20, 20, 80, 30));
        holder->addSubview(owner);
        document->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(document.get()));
        popUp = std::make_unique<OwnedPopUp>();
    }

    void TearDown() override
    {
        popUp.reset();
        document.reset();
    }

    std::unique_ptr<Window> document;
    QPointer<View> holder;
    QPointer<View> owner;
    std::unique_ptr<OwnedPopUp> popUp;
};

TEST_P(WindowOwnerView, ThePopUpGoesWithTheViewThatOpenedIt)
{
    const OwnerCase &c = GetParam();
    popUp->setOwnerView(owner, c.ownHidingCounts);
    popUp->orderFront();
    ASSERT_TRUE(popUp->isVisible());
    EXPECT_TRUE(popUp->isOwnerViewInPlace());

    switch (c.removal) {
    case OwnerRemoval::DeleteOwner:
        delete owner.data();
        break;
    case OwnerRemoval::HideOwner:
    case OwnerRemoval::OwnerHidesItself:
        owner->setHidden(true);
        break;
    case OwnerRemoval::HideHolder:
        holder->setHidden(true);
        break;
    case OwnerRemoval::TakeOutOfWindow:
        owner->removeFromSuperview();
        break;
    case OwnerRemoval::HideWindow:
        document->orderOut();
        break;
    case OwnerRemoval::WindowToAnotherScreen:
    case OwnerRemoval::WindowWithinItsScreen: {
        QScreen *was = document->windowHandle()->screen();
        QScreen *to = was;
        if (c.removal == OwnerRemoval::WindowToAnotherScreen)
            for (QScreen *screen : QGuiApplication::screens())
                if (screen != was)
                    to = screen;
        ASSERT_NE(was, nullptr);
        ASSERT_TRUE(c.removal == OwnerRemoval::WindowWithinItsScreen || to != was) << "a second screen to move to";
        // As the user drags it there: its place changes, and with it its screen.
        document->move(to->geometry().topLeft() + QPoint(60, 40));
        ASSERT_TRUE(waitUntilOwnerTold([&] { return document->windowHandle()->screen() == to; }));
        ASSERT_TRUE(waitUntilOwnerTold([&] { return document->pos() == to->geometry().topLeft() + QPoint(60, 40); }));
        break;
    }
    case OwnerRemoval::HiddenAndShownAgain:
        holder->setHidden(true);
        holder->setHidden(false);
        break;
    }
    if (c.goes) {
        EXPECT_TRUE(waitUntilOwnerTold([this] { return !popUp->isVisible(); }));
        EXPECT_EQ(popUp->wentAway, 1);
    } else {
        // The look comes once the events at hand are done: one round of
        // them, then the window is still up.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(popUp->isVisible());
        EXPECT_EQ(popUp->wentAway, 0);
    }
    if (c.removal == OwnerRemoval::TakeOutOfWindow && owner)
        delete owner.data();
}

INSTANTIATE_TEST_SUITE_P(
    Removals, WindowOwnerView,
    ::testing::Values(OwnerCase{"DeleteOwner", OwnerRemoval::DeleteOwner, true, true},
                      OwnerCase{"HideOwner", OwnerRemoval::HideOwner, true, true},
                      OwnerCase{"HideHolder", OwnerRemoval::HideHolder, true, true},
                      OwnerCase{"HideHolderOfAnOwnerThatHidesItself", OwnerRemoval::HideHolder, false, true},
                      OwnerCase{"TakeOutOfWindow", OwnerRemoval::TakeOutOfWindow, true, true},
                      OwnerCase{"HideWindow", OwnerRemoval::HideWindow, true, true},
                      OwnerCase{"WindowToAnotherScreen", OwnerRemoval::WindowToAnotherScreen, true, true},
                      OwnerCase{"WindowWithinItsScreen", OwnerRemoval::WindowWithinItsScreen, true, false},
                      OwnerCase{"OwnerHidesItselfForThePopUp", OwnerRemoval::OwnerHidesItself, false, false},
                      OwnerCase{"HiddenAndShownAgainInOnePass", OwnerRemoval::HiddenAndShownAgain, true, false}),
    [](const ::testing::TestParamInfo<OwnerCase> &info) { return std::string(info.param.name); });

// A window that belongs to no view stays whatever happens to the views.
TEST(WindowOwnerViewNone, AWindowWithoutOwnerStays)
{
    auto document = std::make_unique<Window>(QRectF(100, 100, 300, 200));
    auto *view = new View(QRectF(10, 10, 50, 50));
    document->contentView()->addSubview(view);
    document->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(document.get()));
    OwnedPopUp popUp;
    popUp.setOwnerView(nullptr);
    popUp.orderFront();
    view->setHidden(true);
    delete view;
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(popUp.isVisible());
    EXPECT_EQ(popUp.wentAway, 0);
}

} // namespace
