/*
 * Checks a control that holds an amount of time and shows it as hours and minutes or as a count of
 * units, with one inner text field for each mode and a button whose menu picks the mode. The
 * fixture places it in a window with two plain text fields, so tests can type, click and move the
 * focus. Tests switch modes and then read the inner field in use, because switching converts the
 * value and hands over listeners, key loop and focus. Events reach a shared log that tests compare
 * in order. The last two tests need no window and check sizes only.
 */
#include <gtest/gtest.h>

#include <QMenu>

#include "controls/QVQuantityField.h"
#include "controls/QVTimeFormatter.h"
#include "controls/QVTimeTextField.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "tests/controls/ControlsTestSupport.h"

using controlstest::WindowFixture;

namespace {

// The window, root view, log and listeners come from WindowFixture. The frames cover 150 to 172,
// 100 to 120 and 50 to 72 vertically, so they never overlap and a click on the button cannot land
// on a neighbour.
struct QuantityFixture : ::testing::Test, WindowFixture {
    QVQuantityField *quantity = nullptr;
    ZVTextField *before = nullptr;
    ZVTextField *after = nullptr;

    void SetUp() override
    {
        before = new ZVTextField(QRectF(10, 150, 80, 22));
        quantity = new QVQuantityField(QRectF(10, 100, 140, 20));
        after = new ZVTextField(QRectF(10, 50, 80, 22));
        root->addSubview(before);
        root->addSubview(quantity);
        root->addSubview(after);
    }
};

} // namespace

TEST_F(QuantityFixture, ANewFieldCountsHours)
{
    EXPECT_FALSE(quantity->quantitySelected());
    EXPECT_EQ(quantity->field(), quantity->timeField());
    EXPECT_EQ(quantity->timeField()->text(), QStringLiteral("0:00"));
    EXPECT_EQ(quantity->button()->label()->text(), QStringLiteral("Hours"));
    EXPECT_TRUE(quantity->showBorder());
    EXPECT_EQ(quantity->fieldYOffset(), -1);
    EXPECT_EQ(quantity->field()->textAlignment(), 1u);
    // Only the inner field of the current mode sits in the view tree; the other one exists already
    // but has no superview.
    EXPECT_EQ(quantity->unitField()->superview(), nullptr);
    EXPECT_EQ(quantity->menu()->numberOfItems(), 2);
    EXPECT_EQ(quantity->menu()->itemAtIndex(0)->title(), QStringLiteral("Units"));
    EXPECT_EQ(quantity->menu()->itemAtIndex(1)->title(), QStringLiteral("Hours"));
}

TEST_F(QuantityFixture, TheValueIsCarriedAcrossAMinuteAUnit)
{
    struct Case {
        bool fromUnits;
        const char *typed;
        int64_t seconds;
        const char *hours;
        const char *units;
    };
    // One unit is 60 seconds. "2.5" gives 2 whole units, so 120 seconds, and a comma serves as
    // decimal sign just like a point. Empty text counts as 0. The twenty nines exceed a 64-bit
    // integer and stop at maximumSeconds, shown as 100000:00, which is 100000 * 60 = 6000000
    // units.
    const Case cases[] = {
        {true, "2", 120, "0:02", "2"},
        {true, "2.5", 120, "0:02", "2"},
        {true, "2,5", 120, "0:02", "2"},
        {true, "90", 5400, "1:30", "90"},
        {true, "", 0, "0:00", "0"},
        {true, "99999999999999999999", QVTimeFormatter::maximumSeconds, "100000:00", "6000000"},
        {false, "0:01", 60, "0:01", "1"},
        {false, "1:30", 5400, "1:30", "90"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.fromUnits) {
            // A pass ends in units mode, so this call often selects the mode already in use. The
            // text must be set after it, and the selectHours() below then does the conversion.
            quantity->selectQuantity();
            quantity->unitField()->setText(QString::fromLatin1(c.typed));
            quantity->selectHours();
        } else {
            quantity->selectHours();
            quantity->timeField()->setText(QString::fromLatin1(c.typed));
        }
        EXPECT_EQ(quantity->timeField()->integerValue(), c.seconds);
        EXPECT_EQ(quantity->timeField()->text(), QString::fromLatin1(c.hours));
        quantity->selectQuantity();
        EXPECT_EQ(quantity->unitField()->text(), QString::fromLatin1(c.units));
    }

    // Seconds below a whole minute are lost going to units.
    for (const auto &[seconds, units] : {std::pair<int64_t, const char *>{119, "1"}, {59, "0"}, {3599, "59"}}) {
        // Back to hours first, since the step before left the field in units mode. The division
        // rounds down: 119 = 1 * 60 + 59 gives 1, and 3599 = 59 * 60 + 59 gives 59, not 60.
        quantity->selectHours();
        quantity->timeField()->setIntegerValue(seconds);
        quantity->selectQuantity();
        EXPECT_EQ(quantity->unitField()->text(), QString::fromLatin1(units)) << seconds;
    }
}

TEST_F(QuantityFixture, SwitchingSwapsTheInnerFieldAndItsLook)
{
    quantity->selectQuantity();
    EXPECT_TRUE(quantity->quantitySelected());
    EXPECT_EQ(quantity->field(), quantity->unitField());
    EXPECT_EQ(quantity->unitField()->superview(), quantity);
    EXPECT_EQ(quantity->timeField()->superview(), nullptr);
    EXPECT_EQ(quantity->button()->label()->text(), QStringLiteral("Units"));
    // The offset differs by mode, -1 for hours and -3 for units, so the incoming field has to take
    // its frame from fieldFrame() after the mode has changed.
    EXPECT_EQ(quantity->fieldYOffset(), -3);
    EXPECT_EQ(quantity->unitField()->frame(), quantity->fieldFrame());
    EXPECT_EQ(quantity->unitField()->textAlignment(), 1u);
    EXPECT_EQ(quantity->unitField()->autoresizingMask(), unsigned(platform::View::MaxXMargin | platform::View::MaxYMargin));
}

TEST_F(QuantityFixture, ActionListsButAbortGoAlong)
{
    quantity->selectQuantity();
    // The listeners are attached to the units field alone, so whatever the time field reports
    // later must have been copied by the switch.
    listen("enter", quantity->unitField()->enterPressedActions());
    listen("changed", quantity->unitField()->textChangedActions());
    listen("abort", quantity->unitField()->abortEditingActions());
    quantity->selectHours();
    // Switching back and forth copies nothing twice.
    quantity->selectQuantity();
    quantity->selectHours();
    // The hours mode was entered twice. Had the second switch appended the list again, the count
    // would be 2 and one Return would be reported twice.
    EXPECT_EQ(quantity->timeField()->enterPressedActions()->count(), 1u);

    ASSERT_TRUE(window->makeFirstResponder(quantity->timeField()));
    type("1");
    pressReturn();
    EXPECT_EQ(log, (QStringList{"changed", "enter"}));
    log.clear();
    // Focus is requested again to start a new edit after Return; abortEditing() below needs a
    // running edit to return true.
    ASSERT_TRUE(window->makeFirstResponder(quantity->timeField()));
    type("2");
    EXPECT_TRUE(quantity->timeField()->abortEditing());
    EXPECT_EQ(log, QStringList{"changed"}) << "the abort list stays with the units field";
}

TEST_F(QuantityFixture, TheMenuTellsTheTypeChangeEvenForTheSameMode)
{
    listen("type", quantity->typeChangedActions());
    quantity->timeField()->setText(QStringLiteral("1:00"));
    // Hours is already the mode here, so this covers a repeated selection by code as well as a
    // real switch on the next line.
    quantity->selectHours();
    quantity->selectQuantity();
    EXPECT_TRUE(log.isEmpty()) << "selecting by code tells nobody";

    quantity->selectHours();
    quantity->timeField()->setText(QStringLiteral("1:00"));
    // Choosing the current mode still sends the event but converts nothing, so the text stays
    // 1:00. The sender is the whole control, not the menu item or the inner field.
    ASSERT_TRUE(quantity->menu()->performActionForItem(quantity->hoursItem()));
    EXPECT_EQ(log, QStringList{"type"});
    EXPECT_EQ(quantity->timeField()->text(), QStringLiteral("1:00"));
    EXPECT_EQ(listeners.front()->senders, QList<QObject *>{quantity});

    ASSERT_TRUE(quantity->menu()->performActionForItem(quantity->qtyItem()));
    EXPECT_EQ(log, (QStringList{"type", "type"}));
    EXPECT_TRUE(quantity->quantitySelected());
    EXPECT_EQ(quantity->unitField()->text(), QStringLiteral("60"));
}

TEST_F(QuantityFixture, TheKeyViewLoopAndTheFocusStay)
{
    quantity->selectQuantity();
    // Both directions of the loop are set on the units field: the link coming in from one
    // neighbour and the link going out to the other. A switch has to move both, or Tab would lead
    // to a field outside the window.
    before->setNextKeyView(quantity->unitField());
    quantity->unitField()->setNextKeyView(after);

    ASSERT_TRUE(window->makeFirstResponder(quantity->unitField()));
    type("3");
    // The switch happens in the middle of an edit, with no Return before it. The typed 3 must
    // still be taken over, as 0:03, and the new field must get an editor so that typing can go on.
    quantity->selectHours();
    EXPECT_EQ(before->nextKeyView(), quantity->timeField());
    EXPECT_EQ(quantity->timeField()->nextKeyView(), after);
    EXPECT_EQ(window->firstResponder(), quantity->timeField());
    EXPECT_NE(quantity->timeField()->currentEditor(), nullptr);
    EXPECT_EQ(quantity->timeField()->text(), QStringLiteral("0:03"));

    ASSERT_TRUE(window->makeFirstResponder(after));
    quantity->selectQuantity();
    EXPECT_EQ(window->firstResponder(), after) << "another control keeps the focus";
    EXPECT_EQ(before->nextKeyView(), quantity->unitField());
    EXPECT_EQ(quantity->unitField()->nextKeyView(), after);
}

TEST_F(QuantityFixture, TheButtonOpensTheMenuOnlyOverAnEditableField)
{
    listen("active", quantity->timeField()->becomeActiveActions());
    // The point is given in the button's own coordinates and converted, because clicks are sent in
    // window coordinates.
    const QPointF button = WindowFixture::inWindow(quantity->button(), QPointF(5, 10));

    // The button follows the inner field's editable flag: when it is off, a click neither
    // activates the field nor opens the menu.
    quantity->timeField()->setEditable(false);
    uitest::click(window, button);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(quantity->menu()->qMenu()->isVisible());

    quantity->timeField()->setEditable(true);
    uitest::click(window, button);
    EXPECT_EQ(window->firstResponder(), quantity->timeField());
    // Once as first responder, once more from the button with the quantity field.
    EXPECT_EQ(log, (QStringList{"active", "active"}));
    EXPECT_EQ(listeners.front()->senders.back(), quantity);
    QMenu *menu = quantity->menu()->qMenu();
    EXPECT_TRUE(menu->isVisible());
    // The current mode's item lies over the button's top-left corner.
    const QPoint corner = quantity->button()->mapToGlobal(QPoint(0, 0));
    const QPoint item = menu->mapToGlobal(menu->actionGeometry(quantity->hoursItem()->qAction()).topLeft());
    EXPECT_LE((item - corner).manhattanLength(), 4) << item.x() << "," << item.y() << " vs " << corner.x() << "," << corner.y();
    // No item carries a check mark; the current mode is shown by the item's place over the button
    // instead.
    for (platform::MenuItem *item : quantity->menu()->items())
        EXPECT_EQ(item->state(), platform::MenuItem::OffState);
    // Closes the popup so that it is not left open when the fixture goes away.
    quantity->menu()->cancelTracking();
}

TEST_F(QuantityFixture, ButtonImagesComeAndGo)
{
    EXPECT_TRUE(quantity->button()->image().isValid());
    // The image is made to the button's width, so it depends on the measured titles. The label is
    // separate and keeps its text when the images are removed.
    EXPECT_EQ(quantity->button()->image().size().width(), quantity->button()->frame().width());
    EXPECT_TRUE(quantity->button()->pressedImage().isValid());
    quantity->unsetImages();
    EXPECT_TRUE(quantity->button()->image().isNull());
    EXPECT_TRUE(quantity->button()->pressedImage().isNull());
    EXPECT_EQ(quantity->button()->label()->text(), QStringLiteral("Hours"));
    quantity->setImages();
    EXPECT_TRUE(quantity->button()->image().isValid());
}

TEST_F(QuantityFixture, TheUnitsFieldTakesOnlyNumbers)
{
    quantity->selectQuantity();
    struct Case {
        const char *name;
        std::function<void(QuantityFixture &)> edit;
        const char *expected;
    };
    // Typing is filtered by character, so "2x" leaves "2", while pasted or dropped text is taken
    // whole or refused whole: "1 hour" leaves nothing, not "1". The filter looks at characters and
    // not at the number, which is why "1,5.2" passes.
    const Case cases[] = {
        {"typed digits and separators", [](QuantityFixture &f) { f.type("1,5.2"); }, "1,5.2"},
        {"a typed letter", [](QuantityFixture &f) { f.type("2x"); }, "2"},
        {"a typed minus", [](QuantityFixture &f) { f.type("-3"); }, "3"},
        {"pasted 12.5", [](QuantityFixture &f) { f.paste("12.5"); }, "12.5"},
        {"pasted 1 hour", [](QuantityFixture &f) { f.paste("1 hour"); }, ""},
        {"dropped 42", [](QuantityFixture &f) { WindowFixture::drop(f.quantity->unitField(), "42"); }, "42"},
        {"dropped 4:2", [](QuantityFixture &f) { WindowFixture::drop(f.quantity->unitField(), "4:2"); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the edit of the previous case before the text is cleared, so each case starts a new
        // edit on an empty field.
        window->makeFirstResponder(nullptr);
        quantity->unitField()->setText(QString());
        ASSERT_TRUE(window->makeFirstResponder(quantity->unitField()));
        c.edit(*this);
        EXPECT_EQ(quantity->unitField()->text(), QString::fromLatin1(c.expected));
    }
}

TEST(QVQuantityField, AnyHeightGivesATwentyPointBox)
{
    for (double height : {5.0, 20.0, 44.0}) {
        QVQuantityField field(QRectF(0, 0, 100, height));
        EXPECT_EQ(field.actualFrame().height(), 20) << height;
    }
}

TEST(QVQuantityField, TheButtonIsAsWideAsTheLongerTitle)
{
    // The width is measured once for every field of the process.
    QVQuantityField field(QRectF(0, 0, 100, 20));
    const platform::Font font = field.button()->label()->font();
    // The rule is the larger of the two widths, each rounded down, plus 1. For widths of 30.6 and
    // 34.2 that is 34 + 1 = 35, which makes the button 35 + 26 = 61 wide.
    const double longer = std::max(std::floor(ZVLabel::sizeOfText(QStringLiteral("Units"), font).width()),
                                   std::floor(ZVLabel::sizeOfText(QStringLiteral("Hours"), font).width())) + 1;
    EXPECT_EQ(QVQuantityField::dropDownWith(), longer);
    EXPECT_EQ(field.button()->frame().width(), longer + 26);
    // The title runs from 5 points in to 19 points before the button's end.
    EXPECT_EQ(field.button()->label()->frame(), QRectF(5, 0, longer + 2, 20));
}
