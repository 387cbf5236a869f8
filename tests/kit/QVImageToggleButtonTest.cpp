/*
 * Drives QVImageToggleButton with simulated mouse input in a window and compares its state, its
 * drawn image and what it reports. The fixture places one button, with a different solid colour
 * for each of its four images, over (10, 10) to (30, 30). Its press notification and its action
 * both append to one shared log, so their order can be read from a single list. Tests press, drag
 * and release at window points and check the log and imageToDraw() between the steps.
 */
#include <gtest/gtest.h>

#include "kit/QVImageToggleButton.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Image;

namespace {

// Logs what reaches it, and what the button shows at that moment.
class Watcher : public QObject, public platform::Responder {
public:
    // The log is borrowed and must outlive the watcher. The fixture declares it before the
    // watcher, so it is destroyed after it.
    explicit Watcher(QStringList *log) : m_log(log)
    {
        registerAction("toggled:", [this](QObject *) { m_log->append("action"); });
    }
    void active(QObject *) { m_log->append("active"); }

private:
    QStringList *m_log;
};

struct ToggleFixture : ::testing::Test {
    platform::Window *window = nullptr;
    kittest::ParentLog *root = nullptr;
    QVImageToggleButton *button = nullptr;
    QStringList log;
    std::unique_ptr<Watcher> watcher;
    Image off = kittest::solidImage(Qt::red), offDown = kittest::solidImage(Qt::darkRed);
    Image on = kittest::solidImage(Qt::green), onDown = kittest::solidImage(Qt::darkGreen);

    void SetUp() override
    {
        window = uitest::makeWindow(100, 100);
        root = new kittest::ParentLog(QRectF(0, 0, 100, 100));
        window->setContentView(root);
        button = new QVImageToggleButton(QRectF(10, 10, 20, 20), off, offDown, on, onDown);
        root->addSubview(button);
        watcher = std::make_unique<Watcher>(&log);
        button->setTarget(watcher.get());
        button->setAction("toggled:");
        button->becomeActiveActions()->addTarget(watcher.get(), &Watcher::active);
    }
    // Runs before the fixture's members are destroyed, so the watcher that the button targets is
    // still alive while the window goes away.
    void TearDown() override { delete window; }
};

} // namespace

TEST_F(ToggleFixture, ClickReportsThePressBeforeTheActionAndFlipsTheState)
{
    uitest::press(window, QPointF(15, 15));
    EXPECT_EQ(log, QStringList{"active"});
    EXPECT_EQ(button->imageToDraw(), offDown);
    uitest::release(window, QPointF(15, 15));
    EXPECT_EQ(log, (QStringList{"active", "action"}));
    EXPECT_EQ(button->state(), platform::Button::OnState);
    EXPECT_EQ(button->imageToDraw(), on);
    // image() still gives the off image in the on state; only imageToDraw() follows the state.
    EXPECT_EQ(button->image(), off);
}

TEST_F(ToggleFixture, ReleaseOutsideKeepsTheStateAndTheNormalImages)
{
    // Starting in the on state shows that a press picks the held-down image of the current state,
    // dark green instead of dark red.
    button->setState(platform::Button::OnState);
    uitest::press(window, QPointF(15, 15));
    EXPECT_EQ(button->imageToDraw(), onDown);
    uitest::drag(window, QPointF(80, 80));
    uitest::release(window, QPointF(80, 80));
    EXPECT_EQ(button->state(), platform::Button::OnState);
    EXPECT_EQ(button->imageToDraw(), on);
    EXPECT_EQ(log, QStringList{"active"});
}

TEST_F(ToggleFixture, DisabledStillReportsThePressButSwapsAndSendsNothing)
{
    button->setEnabled(false);
    uitest::click(window, QPointF(15, 15));
    EXPECT_EQ(log, QStringList{"active"});
    EXPECT_EQ(button->state(), platform::Button::OffState);
    EXPECT_EQ(button->image(), off);
}

TEST_F(ToggleFixture, WithoutHeldDownImagesThePressShowsTheNormalImage)
{
    // Placed clear of the fixture's button, so (45, 45) hits only this one.
    auto *plain = new QVImageToggleButton(QRectF(40, 40, 20, 20), off, Image(), on, Image());
    root->addSubview(plain);
    uitest::press(window, QPointF(45, 45));
    EXPECT_EQ(plain->imageToDraw(), off);
    uitest::release(window, QPointF(45, 45));
    EXPECT_EQ(plain->imageToDraw(), on);
}

TEST_F(ToggleFixture, FrameOnlyButtonShowsNothingAndNoTitle)
{
    auto *bare = new QVImageToggleButton(QRectF(40, 40, 20, 20));
    root->addSubview(bare);
    bare->setTitle("Play");
    EXPECT_TRUE(bare->imageToDraw().isNull());
    // Rendering the view catches a title that is drawn even though imageToDraw() is null: it would
    // leave pixels with non-zero alpha.
    const QImage pixels = bare->imageOfBounds();
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            ASSERT_EQ(pixels.pixelColor(x, y).alpha(), 0);
    bare->setButtonImage(off);
    EXPECT_EQ(bare->imageToDraw(), off);
    EXPECT_EQ(bare->imageOfBounds().pixelColor(10, 10), QColor(Qt::red));
}

TEST_F(ToggleFixture, SettingTheSameImageKeepsIt)
{
    button->setButtonImage(off);
    EXPECT_EQ(button->image(), off);
    const Image other = kittest::solidImage(Qt::blue);
    button->setButtonImage(other);
    EXPECT_EQ(button->imageToDraw(), other);
}
