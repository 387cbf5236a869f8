/*
 * Checks the blue text field, the blue time field and two check boxes by their state and by the
 * images they hold. The fields choose the images of their background and placeholder views while
 * drawing, so a test changes a flag or the first responder, draws the field, and only then looks
 * at the image views. A second plain field exists to take the focus away and so end editing. The
 * check boxes are clicked through the window, and their actions are gathered in a log.
 */
#include <gtest/gtest.h>

#include "controls/QVBlueCheckBox.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVBlueTimeField.h"
#include "controls/QVCheckBox.h"
#include "controls/QVTimeTextField.h"
#include "kit/ZVButton.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "tests/controls/ControlsTestSupport.h"

using controlstest::WindowFixture;

namespace {

struct BlueFixture : ::testing::Test, WindowFixture {
    QVBlueTextField *blue = nullptr;
    ZVTextField *other = nullptr;

    void SetUp() override
    {
        blue = new QVBlueTextField(QRectF(20, 100, 200, 30));
        other = new ZVTextField(QRectF(20, 20, 100, 22));
        root->addSubview(blue);
        root->addSubview(other);
    }
    // The rendered image is thrown away; what counts is that drawing brings the image views up to
    // date. Without this call after a change, a test would read the images of the previous state.
    void draw(platform::View *view) { view->imageOfBounds(); }
};

} // namespace

TEST_F(BlueFixture, TheBackgroundGivesWayToTheRingWhileEditing)
{
    // The inner field leaves 11 points on each side: 200 - 2 * 11 = 178.
    EXPECT_EQ(blue->field()->frame(), QRectF(11, 1, 178, 22));
    EXPECT_EQ(blue->field()->textColor(), platform::Color::deviceRGB(1, 1, 1, 1));
    EXPECT_FALSE(blue->field()->shadowColor());
    draw(blue);
    ASSERT_TRUE(blue->background()->image().isValid());
    EXPECT_EQ(blue->background()->image().size().width(), 200);
    EXPECT_EQ(blue->background()->drawRect(), QRectF(4, 5, 191, 21));
    // Kept so that the height can be compared once editing has ended and the bar is back.
    const platform::Image bar = blue->background()->image();

    ASSERT_TRUE(window->makeFirstResponder(blue->field()));
    draw(blue);
    // While the field is edited the ring covers the whole view, 200 by 30, where the bar was drawn
    // inset.
    EXPECT_EQ(blue->background()->image().size(), QSizeF(200, 30));
    EXPECT_EQ(blue->background()->drawRect(), QRectF(0, 0, 200, 30));

    ASSERT_TRUE(window->makeFirstResponder(other));
    draw(blue);
    EXPECT_EQ(blue->background()->image().size().width(), 200);
    EXPECT_EQ(blue->background()->image().size().height(), bar.size().height());
    EXPECT_EQ(blue->background()->drawRect(), QRectF(4, 5, 191, 21));
    EXPECT_TRUE(blue->fieldPlaceholder()->image().isNull());
}

TEST_F(BlueFixture, TheDashedBoxStaysOnceSet)
{
    blue->setDrawsBackground(false);
    blue->setShowFieldPlaceHolder(true);
    blue->field()->setText(QStringLiteral("Project"));
    draw(blue);
    ASSERT_TRUE(blue->fieldPlaceholder()->image().isValid()) << "whether or not the field holds text";
    EXPECT_EQ(blue->fieldPlaceholder()->drawRect(), QRectF(4, 5, 191, 21));
    // Taken after a drawing with the background switched off, to show that the drawing with both
    // flags off leaves it untouched.
    const platform::Image background = blue->background()->image();
    blue->setShowFieldPlaceHolder(false);
    draw(blue);
    EXPECT_TRUE(blue->fieldPlaceholder()->image().isValid());
    EXPECT_EQ(blue->background()->image(), background) << "with both flags off the last images stay";
}

TEST_F(BlueFixture, EditableAndSelectablePassToTheField)
{
    blue->setEditable(false);
    blue->setSelectable(false);
    EXPECT_FALSE(blue->field()->isEditable());
    EXPECT_FALSE(blue->field()->isSelectable());
    // A field that can be neither edited nor selected refuses to become first responder.
    EXPECT_FALSE(window->makeFirstResponder(blue->field()));
    blue->setSelectable(true);
    EXPECT_TRUE(blue->field()->isSelectable());
}

TEST_F(BlueFixture, TheBlueTimeFieldDrawsInItsImageViews)
{
    auto *time = new QVBlueTimeField(QRectF(240, 100, 133, 29));
    root->addSubview(time);
    EXPECT_EQ(time->background()->frame(), QRectF(4, 4, 133, 21));
    // The background must come before the placeholder among the subviews, so their places in the
    // list are checked as well.
    EXPECT_EQ(time->subviews().indexOf(time->background()), 0);
    EXPECT_EQ(time->subviews().indexOf(time->fieldPlaceholder()), 1);
    EXPECT_EQ(time->field()->textAlignment(), 1u);

    time->setShowBorder(true);
    draw(time);
    EXPECT_EQ(time->background()->image().size().width(), 133);
    ASSERT_TRUE(window->makeFirstResponder(time->field()));
    draw(time);
    // Here the background view itself moves to the ring's frame, unlike in the blue text field,
    // where only the drawing rectangle changes.
    EXPECT_EQ(time->background()->frame(), time->focusRingFrame());
    // The ring adds 4 points on every side of the 133 by 21 box: 133 + 8 = 141 and 21 + 8 = 29.
    EXPECT_EQ(time->background()->image().size(), QSizeF(141, 29));
    // Editing ends here, so the placeholder below is drawn without the ring.
    ASSERT_TRUE(window->makeFirstResponder(other));

    time->setShowBorder(false);
    time->setShowFieldPlaceholder(true);
    draw(time);
    EXPECT_EQ(time->fieldPlaceholder()->frame(), time->actualFrame());
    EXPECT_EQ(time->fieldPlaceholder()->image().size(), QSizeF(133, 21));
}

TEST(QVCheckBoxes, TwoClicksUncheck)
{
    // A local window fixture, as these boxes need none of the text fields that BlueFixture sets
    // up.
    WindowFixture f;
    auto *check = new QVCheckBox(QRectF(10, 10, 150, 17));
    auto *blueCheck = new QVBlueCheckBox(QRectF(10, 60, 200, 20));
    f.root->addSubview(check);
    f.root->addSubview(blueCheck);
    check->label()->setText(QStringLiteral("Show"));
    blueCheck->label()->setText(QStringLiteral("Create Invoice Automatically"));
    f.listen("check", check->checkBox()->clickActions());
    f.listen("blue", blueCheck->checkBox()->clickActions());
    for (ZVButton *box : {check->checkBox(), blueCheck->checkBox()}) {
        ASSERT_TRUE(box->image().isValid());
        ASSERT_TRUE(box->downImage().isValid());
        // Both clicks hit the same point in quick succession, and each must still toggle the box:
        // down after the first, up after the second.
        const QPointF middle = WindowFixture::inWindow(box, QPointF(box->frame().width() / 2, box->frame().height() / 2));
        EXPECT_FALSE(box->buttonDown());
        uitest::click(f.window, middle);
        EXPECT_TRUE(box->buttonDown());
        uitest::click(f.window, middle);
        EXPECT_FALSE(box->buttonDown());
    }
    // Unchecking announces itself just as checking does, so two clicks on each box leave two
    // entries, in the order of the loop.
    EXPECT_EQ(f.log, (QStringList{"check", "check", "blue", "blue"}));
    EXPECT_EQ(check->subviews(), (QList<platform::View *>{check->checkBox(), check->label()}));
    EXPECT_EQ(blueCheck->label()->horizontalAlignment(), 1u);
    EXPECT_EQ(blueCheck->label()->color(), platform::Color::deviceRGB(1, 1, 1, 0.7));
    EXPECT_EQ(check->label()->color(), platform::Color::deviceRGB(102 / 255.0, 120 / 255.0, 138 / 255.0, 1));
}
