/*
 * Checks a small link view with an image and a label: its layout, its two mouse actions, its hover
 * look and its tracking area. The fixture puts the link in a parent that logs mouse events and
 * wires both actions to a recorder. Presses and clicks enter through the window, so hit testing is
 * covered too, while the hover test sets the application's current event and draws the view
 * itself.
 */
#include <gtest/gtest.h>

#include "kit/QVAddItemView.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "platform/ui/Application.h"
#include "platform/ui/TrackingArea.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Image;

namespace {

class Recorder : public QObject {
public:
    explicit Recorder(QStringList *log) : m_log(log) {}
    void down(QObject *sender) { m_log->append(sender ? "down" : "down(null)"); }
    void click(QObject *sender) { m_log->append(sender ? "click" : "click(null)"); }

private:
    QStringList *m_log;
};

struct LinkFixture : ::testing::Test {
    platform::Window *window = nullptr;
    kittest::ParentLog *root = nullptr;
    QVAddItemView *link = nullptr;
    QStringList log;
    // Takes the address of log, so log has to stay declared above it. Both are members and are
    // destroyed only after TearDown has deleted the window.
    Recorder recorder{&log};

    void SetUp() override
    {
        window = uitest::makeWindow(300, 100);
        root = new kittest::ParentLog(QRectF(0, 0, 300, 100));
        window->setContentView(root);
        link = new QVAddItemView(QRectF(20, 20, 100, 20));
        root->addSubview(link);
        link->mouseDownActions()->addTarget(&recorder, &Recorder::down);
        link->clickActions()->addTarget(&recorder, &Recorder::click);
    }
    void TearDown() override { delete window; }
};

} // namespace

TEST_F(LinkFixture, Geometry)
{
    ASSERT_FALSE(Image::named("plius.png").isNull());
    EXPECT_EQ(Image::named("plius.png").size().height(), 9);
    // The label starts at 13 and ends 1 point short of the link's right edge: 100 - 13 - 1 = 86,
    // and 136 once the link is 150 wide.
    EXPECT_EQ(link->label()->frame(), QRectF(13, 0, 86, 20));
    EXPECT_EQ(link->image()->frame(), QRectF(0, 6, 8, 9));
    link->setFrame(QRectF(20, 20, 150, 20));
    EXPECT_EQ(link->label()->frame(), QRectF(13, 0, 136, 20));
    EXPECT_EQ(link->image()->frame(), QRectF(0, 6, 8, 9));
}

TEST_F(LinkFixture, PressAndClick)
{
    uitest::press(window, QPointF(30, 30));
    // The link covers x 20 to 120 and y 20 to 40, so this release falls outside it and the press
    // gives no click.
    uitest::release(window, QPointF(200, 80));
    EXPECT_EQ(log, QStringList{"down"});
    log.clear();
    uitest::click(window, QPointF(30, 30));
    EXPECT_EQ(log, (QStringList{"down", "click"}));
    // Nothing goes on to the parent.
    EXPECT_TRUE(root->log.isEmpty());
}

TEST_F(LinkFixture, HoverLookIsDecidedWhenDrawing)
{
    platform::Application *app = platform::Application::shared();
    app->setCurrentEvent(platform::Event::mouseEvent(platform::Event::MouseMoved, QPointF(30, 30), 0, window, 0));
    link->drawRect(link->bounds());
    EXPECT_EQ(link->image()->image(), Image::named("pliusActive.png"));
    EXPECT_EQ(link->label()->color(), QVAddItemView::hoverTextColor());
    app->setCurrentEvent(platform::Event::mouseEvent(platform::Event::MouseMoved, QPointF(200, 80), 0, window, 0));
    link->drawRect(link->bounds());
    EXPECT_EQ(link->image()->image(), Image::named("plius.png"));
    EXPECT_EQ(link->label()->color(), QVAddItemView::normalTextColor());
}

TEST_F(LinkFixture, TrackingAreaCoversTheLinkAlways)
{
    ASSERT_NE(link->trackingArea(), nullptr);
    EXPECT_EQ(link->trackingArea()->rect(), QRectF(0, 0, 100, 20));
    EXPECT_EQ(link->trackingArea()->options(), 0x83u);
}
