/*
 * Pins the layout arithmetic of a family of text fields and check boxes, then clicks, cursor rects
 * and the replacement of the inner field, and last the framing of a photo in its well. The layout
 * checks build a control from its visible box and compare frames exactly; a view with a ring
 * margin grows by 4 on each side, and its parts are placed in its own coordinates. The click test
 * alone needs a window, since it sends mouse events.
 */
#include <gtest/gtest.h>

#include "controls/DWPhotoImage.h"
#include "controls/QVBlueCheckBox.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVCheckBox.h"
#include "controls/QVQuantityField.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/ZVButton.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "platform/ui/Cursor.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/kit/KitTestSupport.h"

using controlstest::WindowFixture;

TEST(QVTextField, TheBoxGivesTheFrames)
{
    struct Case {
        QRectF box;
        QRectF frame;
        QRectF actual;
        QRectF field;
    };
    // For the box 10, 10, 100 by 20 the frame starts at 6, 6 and measures 108 by 28. Inside it the
    // visible box lies at 4, 4, and the inner field is as high as the box but 4 points narrower,
    // 96.
    const Case cases[] = {
        {QRectF(10, 10, 100, 20), QRectF(6, 6, 108, 28), QRectF(4, 4, 100, 20), QRectF(6, 1, 96, 20)},
        {QRectF(0, 0, 200, 30), QRectF(-4, -4, 208, 38), QRectF(4, 4, 200, 30), QRectF(6, 1, 196, 30)},
        {QRectF(50, 5, 40, 17), QRectF(46, 1, 48, 25), QRectF(4, 4, 40, 17), QRectF(6, 1, 36, 17)},
    };
    for (const Case &c : cases) {
        QVTextField field(c.box);
        EXPECT_EQ(field.frame(), c.frame);
        EXPECT_EQ(field.focusRingFrame(), QRectF(QPointF(0, 0), c.frame.size()));
        EXPECT_EQ(field.actualFrame(), c.actual);
        EXPECT_EQ(field.fieldFrame(), c.field);
        EXPECT_EQ(field.field()->frame(), c.field);
    }
}

TEST(QVTextField, TheFieldsOfTheKitTakeTheirFrames)
{
    // The quantity and tax fields are always 20 points high; their buttons
    // end flush with the box and sit in its middle.
    QVQuantityField quantity(QRectF(0, 0, 120, 50));
    EXPECT_EQ(quantity.frame(), QRectF(-4, -4, 128, 28));
    const double buttonWidth = QVQuantityField::dropDownWith() + 26;
    // The button ends at 124, the right edge of the box inside the frame (4 + 120). The field gets
    // the box width less 2 at the left and the right inset: 120 - 2 - (buttonWidth + 2).
    EXPECT_EQ(quantity.fieldRightInset(), buttonWidth + 2);
    EXPECT_EQ(quantity.button()->frame(), QRectF(124 - buttonWidth, 4, buttonWidth, 20));
    EXPECT_EQ(quantity.fieldFrame(), QRectF(6, 3, 120 - 4 - buttonWidth, 20));

    QVTaxField tax(QRectF(0, 0, 60, 35));
    EXPECT_EQ(tax.frame(), QRectF(-4, -4, 68, 28));
    EXPECT_EQ(tax.fieldRightInset(), 21);
    EXPECT_EQ(tax.button()->frame(), QRectF(44, 4, 20, 20));
    EXPECT_EQ(tax.fieldFrame(), QRectF(6, 1, 37, 20));

    QVBlueTextField blue(QRectF(0, 0, 200, 30));
    EXPECT_EQ(blue.frame(), QRectF(0, 0, 200, 30));
    EXPECT_EQ(blue.field()->frame(), QRectF(11, 1, 178, 22));
    EXPECT_EQ(blue.background()->frame(), QRectF(0, 0, 200, 30));
    EXPECT_EQ(blue.fieldPlaceholder()->frame(), QRectF(0, 0, 200, 30));

    QVBlueCheckBox blueBox(QRectF(0, 0, 200, 20));
    EXPECT_EQ(blueBox.label()->frame(), QRectF(0, 0, 179, 20));
    EXPECT_EQ(blueBox.checkBox()->frame(), QRectF(189, 4, 13, 12));

    struct CheckCase {
        double height;
        double boxY;
    };
    // The box's y is half of the height less 8, rounded up: 17 gives 4.5 and so 5, 11 gives 1.5
    // and so 2, and 8 gives 0.
    for (const CheckCase c : {CheckCase{17, 5}, CheckCase{20, 6}, CheckCase{8, 0}, CheckCase{11, 2}}) {
        QVCheckBox check(QRectF(0, 0, 150, c.height));
        EXPECT_EQ(check.checkBox()->frame(), QRectF(0, c.boxY, 8, 10)) << c.height;
        EXPECT_EQ(check.label()->frame(), QRectF(16, 0, 134, c.height)) << c.height;
    }
}

TEST(QVTextField, OffsetsAndInsetsLayOut)
{
    QVTextField field(QRectF(0, 0, 100, 20));
    field.setFieldXOffset(5);
    EXPECT_EQ(field.field()->frame().x(), 6) << "the x offset waits for the next layout";
    // This setter lays out at once and takes the waiting x offset with it: x goes from 6 to 11.
    // With a y offset of 0 the field stands at 4, the box's own edge.
    field.setFieldYOffset(0);
    EXPECT_EQ(field.field()->frame(), QRectF(11, 4, 96, 20));
    field.setFieldLeftInset(10);
    EXPECT_EQ(field.field()->frame(), QRectF(19, 4, 88, 20));
    // The bottom inset of 3 raises y from 4 to 7, as y grows upwards here, and both insets
    // together take 5 from the height.
    field.setFieldBottomInset(3);
    field.setFieldTopInset(2);
    EXPECT_EQ(field.field()->frame(), QRectF(19, 7, 88, 15));
    field.setFrame(QRectF(0, 0, 208, 28));
    EXPECT_EQ(field.field()->frame(), QRectF(19, 7, 188, 15));
    field.setFieldInset(QSizeF(9, 9));
    EXPECT_EQ(field.field()->frame(), QRectF(19, 7, 188, 15)) << "the seed moves nothing later";
}

TEST(QVTextField, AMouseUpOnTheMarginTellsTheClickList)
{
    WindowFixture f;
    auto *field = new QVTextField(QRectF(20, 20, 100, 20));
    f.root->addSubview(field);
    f.listen("click", field->clickActions());
    // The right margin: outside the inner field, inside the view.
    const QPointF margin = WindowFixture::inWindow(field, QPointF(105, 14));
    uitest::click(f.window, margin);
    EXPECT_EQ(f.log, QStringList{"click"});
    EXPECT_EQ(f.listeners.front()->senders, QList<QObject *>{field});
}

TEST(QVTextField, TheIBeamCoversASelectableField)
{
    QVTextField field(QRectF(0, 0, 100, 20));
    field.resetCursorRects();
    ASSERT_EQ(field.cursorRects().size(), 1u);
    EXPECT_EQ(field.cursorRects().front().rect, QRectF(0, 0, 108, 28));
    EXPECT_EQ(field.cursorRects().front().cursor.shape(), platform::Cursor::iBeam().shape());
    field.discardCursorRects();
    field.field()->setSelectable(false);
    field.resetCursorRects();
    EXPECT_TRUE(field.cursorRects().empty());

    QVTaxField tax(QRectF(0, 0, 60, 20));
    tax.resetCursorRects();
    ASSERT_EQ(tax.cursorRects().size(), 1u);
    EXPECT_EQ(tax.cursorRects().front().rect, QRectF(0, 0, 43, 28)) << "the button keeps the arrow";
}

TEST(QVTextField, ReplacingTheFieldRestylesTheNewOne)
{
    QVTextField field(QRectF(0, 0, 100, 20));
    QPointer<ZVTextField> own = field.field();
    auto *other = new ZVTextField(QRectF());
    field.setField(other);
    EXPECT_EQ(field.field(), other);
    EXPECT_EQ(other->superview(), &field);
    EXPECT_EQ(other->frame(), QRectF(6, 1, 96, 20));
    EXPECT_EQ(other->textColor(), platform::Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1));
    EXPECT_FALSE(other->drawsBackground());
    EXPECT_EQ(other->lineBreakMode(), platform::LineBreakMode::TruncateTail);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->superview(), nullptr);
    // The deletion is put off to the event loop, which does not run inside a test, so the pending
    // deletes are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(own) << "the field the view made for itself goes";
}

TEST(DWPhotoImage, PhotosAreFramedInTheBox)
{
    struct Case {
        QSizeF well;
        QSizeF photo;
        QRectF box;
        QRectF drawn;
    };
    // In these cases a photo at least as wide as high fills the box's width and a taller one its
    // height; the other side is cut to whole points and the result centred. 1000 by 999 in 83 by
    // 52 becomes 83 by 82, with y at 4 + (52 - 82) / 2 = -11, past the box. The well of 80 by 60
    // has a box of its own; the others lose 4 on each side.
    const Case cases[] = {
        {{80, 60}, {400, 300}, {8, 7, 64, 49}, {8, 7.5, 64, 48}},
        {{100, 100}, {400, 300}, {4, 4, 92, 92}, {4, 15.5, 92, 69}},
        {{80, 60}, {300, 300}, {8, 7, 64, 49}, {8, -0.5, 64, 64}},
        {{80, 60}, {300, 600}, {8, 7, 64, 49}, {28, 7, 24, 49}},
        {{80, 60}, {3, 2}, {8, 7, 64, 49}, {8, 10.5, 64, 42}},
        {{91, 60}, {1000, 999}, {4, 4, 83, 52}, {4, -11, 83, 82}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DWPhotoImage::boxForWell(c.well), c.box);
        EXPECT_EQ(DWPhotoImage::photoRectInWell(c.well, c.photo), c.drawn)
            << c.photo.width() << "x" << c.photo.height() << " in " << c.well.width() << "x" << c.well.height();
    }
}
