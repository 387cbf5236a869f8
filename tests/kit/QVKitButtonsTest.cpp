/*
 * Drives the kit's push, filter, view, minus, back and previous/next buttons with simulated mouse
 * events and checks their frames, composed images, title colours and click actions. KitButtons
 * gives a test a 400 x 200 window whose content view, a ParentLog, notes the mouse events that
 * reach it. ButtonArtwork adds a temporary resource folder and so touches state shared by the
 * whole process, an environment variable and the named image cache, which its TearDown has to
 * reset. Tests of measured sizes create a FixedMeasure before measuring, so the expected widths do
 * not depend on fonts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include "../platform/ui/UiTestSupport.h"
#include "KitTestSupport.h"
#include "kit/QVBackButton.h"
#include "kit/QVButton.h"
#include "kit/QVFilterButton.h"
#include "kit/QVMinusButton.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVViewButton.h"
#include "kit/ZVLabel.h"

using kittest::FixedMeasure;
using kittest::ParentLog;
using platform::Color;
using platform::Image;

namespace {

// Counts click actions. The method is passed as a member function pointer, so the class needs no
// Q_OBJECT. A counter has to outlive the last click sent to the button it listens to.
class Counter : public QObject {
public:
    void heard(QObject *) { ++count; }
    int count = 0;
};

struct KitButtons : ::testing::Test {
    platform::Window *window = nullptr;
    ParentLog *root = nullptr;
    void SetUp() override
    {
        window = uitest::makeWindow(400, 200);
        root = new ParentLog(QRectF(0, 0, 400, 200));
        window->setContentView(root);
    }
    // Only the window is deleted: root was handed to it as content view, and buttons made with new
    // were handed to root.
    void TearDown() override { delete window; }
};

// Button artwork that shows which way up it is: every piece of the push,
// filter and view buttons is red in its upper half and blue in its lower half,
// found before the application's own pieces of the same names.
struct ButtonArtwork : KitButtons {
    QTemporaryDir folder;
    QByteArray previous;

    void SetUp() override
    {
        KitButtons::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no button is compared with
        // artwork that was never written.
        ASSERT_TRUE(folder.isValid());
        QDir(folder.path()).mkpath(QStringLiteral("images"));
        const struct {
            const char *name;
            int width;
            int height;
        } pieces[] = {
            {"buttonLeft", 6, 20},           {"buttonMiddle", 1, 20},          {"buttonRight", 6, 20},
            {"buttonLeftPressed", 6, 20},    {"buttonMiddlePressed", 1, 20},   {"buttonRightPressed", 6, 20},
            {"filterButtonOverLeft", 9, 18}, {"filterButtonOverMiddle", 1, 18}, {"filterButtonOverRight", 9, 18},
            {"filterButtonPressedLeft", 9, 18}, {"filterButtonPressedMiddle", 1, 18},
            {"filterButtonPressedRight", 9, 18},
        };
        for (const auto &piece : pieces) {
            QImage image(piece.width, piece.height, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::blue);
            // The temporary painter is destroyed at the end of this statement, so painting has
            // finished before the image is saved. In a piece 20 high rows 0 to 9 turn red and 10
            // to 19 stay blue; in one 18 high rows 0 to 8 turn red.
            QPainter(&image).fillRect(0, 0, piece.width, piece.height / 2, Qt::red);
            ASSERT_TRUE(image.save(folder.filePath(QStringLiteral("images/%1.png").arg(QLatin1String(piece.name)))));
        }
        previous = qgetenv("BILLWRIGHT_RESOURCES");
        // The earlier value stays at the end of the list, so pictures the folder does not hold can
        // still be found.
        qputenv("BILLWRIGHT_RESOURCES", folder.path().toUtf8() + ':' + previous);
        // Pieces cached under these names by an earlier test would otherwise hide the files just
        // written.
        Image::clearNamedCache();
    }
    void TearDown() override
    {
        qputenv("BILLWRIGHT_RESOURCES", previous);
        // Drops the red and blue pieces, or later tests would get them under the application's
        // names.
        Image::clearNamedCache();
        KitButtons::TearDown();
    }

    // Red above, blue below at the column, as the artwork is.
    static void expectUpright(platform::View *view, int x)
    {
        // Reads one row in from each edge, rows 1 and 18 for a button 20 high. Artwork drawn
        // upside down swaps the two colours and fails both checks.
        const QImage shown = view->imageOfBounds();
        EXPECT_EQ(shown.pixelColor(x, 1), QColor(Qt::red));
        EXPECT_EQ(shown.pixelColor(x, shown.height() - 2), QColor(Qt::blue));
    }
};

} // namespace

// The widths are unusual so that no picture composed by another test from the
// application's artwork is reused.
TEST_F(ButtonArtwork, ButtonsShowTheirArtworkUpright)
{
    auto *push = new QVButton(QRectF(10, 10, 73, 20));
    root->addSubview(push);
    ASSERT_EQ(push->image().size(), QSizeF(73, 20));
    // Column 36 lies in the middle of the button, column 2 within its left piece, which is 6 wide.
    expectUpright(push, 36);
    expectUpright(push, 2);
    uitest::press(window, QPointF(40, 15));
    expectUpright(push, 36); // pressed
    uitest::release(window, QPointF(40, 15));

    auto *tab = new QVFilterButton(QRectF(10, 50, 47, 18));
    root->addSubview(tab);
    tab->updateImages();
    uitest::move(window, QPointF(30, 55));
    expectUpright(tab, 23); // the mouse over it
    tab->press();
    expectUpright(tab, 23);

    auto *view = new QVViewButton(QRectF(10, 100, 41, 18));
    root->addSubview(view);
    view->updateImages();
    uitest::move(window, QPointF(48, 105));
    // With end pieces 9 wide the right one begins at 41 - 9 = 32, so column 35 tests an end piece
    // in place of the middle.
    expectUpright(view, 35);
    view->press();
    expectUpright(view, 35);
}

TEST_F(KitButtons, PushButtonSizesToItsTitleAndRebuildsOnlyOnNewWidths)
{
    FixedMeasure measure({{"Add Payment", 57.4}});
    auto *button = new QVButton(QRectF(10, 20, 100, 30));
    root->addSubview(button);
    // The label starts 1 point in and is 1 point shorter than the button: 30 - 1 = 29.
    EXPECT_EQ(button->label()->frame(), QRectF(0, 1, 100, 29));
    EXPECT_EQ(button->label()->horizontalAlignment(), 2u);
    button->label()->setText("Add Payment");
    button->sizeToFit();
    // The title's 57.4 plus 23 is 80.4, rounded up to 81. The height goes from 30 to 20 and the
    // origin stays.
    EXPECT_EQ(button->frame(), QRectF(10, 20, 81, 20));
    EXPECT_EQ(button->image().size().width(), 81);
    const Image normal = button->image();
    const Image pressed = button->pressedImage();
    button->setFrameOrigin(QPointF(50, 60));
    EXPECT_EQ(button->image(), normal) << "a move keeps the images";
    EXPECT_EQ(button->pressedImage(), pressed);
    button->setFrame(QRectF(50, 60, 100, 20));
    // The width has now changed through both setFrame and setFrameSize; the last value, 140, must
    // reach both images and the label.
    button->setFrameSize(QSizeF(140, 20));
    EXPECT_EQ(button->image().size().width(), 140);
    EXPECT_EQ(button->pressedImage().size().width(), 140);
    EXPECT_EQ(button->label()->frame().width(), 140) << "the title stays centred over the new width";
    button->setFrame(QRectF(0, 0, 0, 20));
    EXPECT_EQ(button->image().size().width(), 1) << "no width composes 1 point wide";
}

TEST_F(KitButtons, DisabledPushButtonLooksTheSameAndInformsNothing)
{
    auto *button = new QVButton(QRectF(10, 10, 80, 20));
    root->addSubview(button);
    Counter counter;
    button->clickActions()->addTarget(&counter, &Counter::heard);
    const Color title = button->label()->color();
    const Image normal = button->image();
    button->setDisabled(true);
    uitest::click(window, QPointF(20, 15));
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(button->label()->color(), title);
    EXPECT_EQ(button->image(), normal);
    // A disabled button still lets the press and the release through to its parent.
    EXPECT_EQ(root->log, (QStringList{"down", "up"}));
}

TEST_F(KitButtons, FilterTabGoesDownAndStaysDown)
{
    FixedMeasure measure({{"Paid", 30.6}});
    auto *tab = new QVFilterButton(QRectF(10, 10, 10, 10));
    root->addSubview(tab);
    tab->label()->setText("Paid");
    tab->sizeToFit();
    // 30.6 + 21 = 51.6, rounded up to 52; the height goes from 10 to 18. The same call also builds
    // the over and down images.
    EXPECT_EQ(tab->frame(), QRectF(10, 10, 52, 18));
    EXPECT_EQ(tab->overImage().size().width(), 52);
    EXPECT_EQ(tab->downImage().size().width(), 52);
    Counter counter;
    tab->clickActions()->addTarget(&counter, &Counter::heard);
    const Color upColor = tab->label()->color();
    uitest::click(window, QPointF(20, 15));
    EXPECT_TRUE(tab->buttonDown());
    EXPECT_EQ(tab->label()->color(), Color::deviceRGB(251 / 255.0, 251 / 255.0, 251 / 255.0, 1));
    // A colour set by hand shows that the next click applies the down colour again, although the
    // tab is already down.
    tab->label()->setColor(Color::red());
    uitest::click(window, QPointF(20, 15));
    EXPECT_TRUE(tab->buttonDown()) << "a down tab stays down";
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(tab->label()->color(), Color::deviceRGB(251 / 255.0, 251 / 255.0, 251 / 255.0, 1));
    tab->unpress();
    EXPECT_FALSE(tab->buttonDown());
    // The colour from before the first click returns, not the red set in between.
    EXPECT_EQ(tab->label()->color(), upColor);
    tab->press();
    EXPECT_TRUE(tab->buttonDown());
}

TEST_F(KitButtons, FilterTabBeforeItsImagesChangesNoColours)
{
    // The tab gets its size from the constructor and neither sizeToFit nor updateImages is called,
    // so the click finds no down image and leaves state and colour alone.
    auto *tab = new QVFilterButton(QRectF(10, 10, 50, 18));
    root->addSubview(tab);
    const Color upColor = tab->label()->color();
    uitest::click(window, QPointF(20, 15));
    EXPECT_FALSE(tab->buttonDown()) << "no down image yet";
    EXPECT_EQ(tab->label()->color(), upColor);
}

TEST_F(KitButtons, ViewSwitchChangesOnlyThroughItsOwner)
{
    auto *button = new QVViewButton(QRectF(10, 10, 10, 10));
    root->addSubview(button);
    const Image grid = kittest::solidImage(Qt::red);
    const Image table = kittest::solidImage(Qt::blue);
    button->setInnerImage(grid);
    button->sizeToFit();
    EXPECT_EQ(button->frame(), QRectF(10, 10, 38, 18));
    EXPECT_EQ(button->shownSymbol(), grid);
    Counter counter;
    button->clickActions()->addTarget(&counter, &Counter::heard);
    uitest::click(window, QPointF(15, 15));
    // The click informs the listeners but leaves state and symbol alone; press and unpress are
    // what change them.
    EXPECT_EQ(counter.count, 1);
    EXPECT_FALSE(button->buttonDown());
    EXPECT_EQ(button->shownSymbol(), grid);
    button->press();
    EXPECT_TRUE(button->buttonDown());
    EXPECT_TRUE(button->shownSymbol().isNull()) << "no pressed symbol set";
    // Set while the button is down, so the new symbol shows without another press.
    button->setPressedImage(table);
    EXPECT_EQ(button->shownSymbol(), table);
    EXPECT_TRUE(button->pressedImage().isNull()) << "the base's pressed image stays empty";
    uitest::click(window, QPointF(15, 15));
    EXPECT_TRUE(button->buttonDown());
    button->unpress();
    EXPECT_EQ(button->shownSymbol(), grid);
}

TEST_F(KitButtons, MinusButtonIsAlwaysSixteenSquare)
{
    QVMinusButton button(QRectF(10, 5, 40, 40));
    EXPECT_EQ(button.frame(), QRectF(10, 5, 16, 16));
}

TEST_F(KitButtons, BackButtonSizesOnceToItsTitle)
{
    FixedMeasure measure({{"Back", 30.2}});
    QVBackButton button(QRectF(5, 6, 10, 22));
    // The constructor measures the title itself, which is why the measure is created first. 30.2
    // rounds up to a label 31 wide; 21 before it and 6 after it make 58. The given width of 10 is
    // dropped and the height of 22 kept.
    EXPECT_EQ(button.frame(), QRectF(5, 6, 58, 22));
    EXPECT_EQ(button.label()->frame().x(), 21);
    EXPECT_EQ(button.label()->frame().width(), 31);
    EXPECT_EQ(button.label()->frame().right(), 52);
    EXPECT_EQ(button.label()->horizontalAlignment(), 0u);
    EXPECT_EQ(button.image().size().width(), 58);
    button.label()->setText("Zurueck zur Liste");
    EXPECT_EQ(button.frame().width(), 58) << "a later title does not resize it";
}

TEST_F(KitButtons, PreviousNextSplitsAtTwentyFive)
{
    auto *pair = new QVPreviousNextButtons(QRectF(300, 10, 100, 40));
    EXPECT_EQ(pair->frame(), QRectF(300, 10, 49, 21));
    // At the origin, window x equals the control's own x in all the presses below.
    pair->setFrameOrigin(QPointF(0, 0));
    root->addSubview(pair);
    Counter previous, next;
    pair->previousClickedActions()->addTarget(&previous, &Counter::heard);
    pair->nextClickedActions()->addTarget(&next, &Counter::heard);
    // The control is unflipped at the root's top left: window y = 21 - its y.
    uitest::press(window, QPointF(24.9, 10));
    EXPECT_TRUE(pair->leftClicked());
    // The press decides the half. A release anywhere inside the control then informs that half, so
    // x 40 still counts as previous.
    uitest::release(window, QPointF(40, 10)); // over the other half
    EXPECT_EQ(previous.count, 1);
    EXPECT_EQ(next.count, 0);
    uitest::press(window, QPointF(25, 10));
    EXPECT_TRUE(pair->rightClicked());
    uitest::release(window, QPointF(200, 100));
    EXPECT_EQ(next.count, 0) << "released outside";
    EXPECT_FALSE(pair->rightClicked());
    uitest::press(window, QPointF(30, 10));
    // x 49 equals the width and is already outside.
    uitest::release(window, QPointF(49, 10));
    uitest::press(window, QPointF(30, 10));
    uitest::release(window, QPointF(30, 0)); // the top edge
    EXPECT_EQ(next.count, 0) << "right and top edges are outside";
    uitest::press(window, QPointF(30, 10));
    // x 0.5 is over the left half, yet next is informed because the press at 30 began on the right
    // one.
    uitest::release(window, QPointF(0.5, 20.5)); // near the bottom left corner: inside
    EXPECT_EQ(next.count, 1);
    pair->setLeftDisabled(true);
    uitest::press(window, QPointF(5, 10));
    // Disabling a half stops the press itself from registering, not just the action on release.
    EXPECT_FALSE(pair->leftClicked());
    uitest::release(window, QPointF(5, 10));
    EXPECT_EQ(previous.count, 1);
    pair->setRightDisabled(true);
    uitest::click(window, QPointF(40, 10));
    EXPECT_EQ(next.count, 1);
    // Seven presses: at 24.9, at 25, three at 30, then 5 and 40 on the disabled halves.
    EXPECT_EQ(root->log.count("down"), 7) << "every press also reaches the parent";
}
