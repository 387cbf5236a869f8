/*
 * Checks how durations are shown and read, then the fields that edit them. Three readings of a
 * text are kept apart: secondsFromString takes what it can from any text, getObjectValue accepts
 * or refuses a finished entry, and isTimeStringValid judges a text that is still being typed. The
 * larger formatter tests are tables run through one loop; the field tests put time fields into a
 * window and change them by typing, pasting and dropping. An edit is refused when the resulting
 * text cannot become a time, and leaving the field when the entry is not one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "controls/QVBlueTimeField.h"
#include "controls/QVStandartTimeField.h"
#include "controls/QVTimeField.h"
#include "controls/QVTimeFormatter.h"
#include "controls/QVTimeTextField.h"
#include "tests/controls/ControlsTestSupport.h"

using controlstest::WindowFixture;

namespace {

// This is 360,000,000 seconds, written out here independently of the formatter's own constant,
// which a test below compares with it.
constexpr int64_t kLongest = int64_t(100000) * 3600;

} // namespace

TEST(QVTimeFormatter, SecondsShowAsHoursAndMinutes)
{
    struct Case {
        QVariant seconds;
        const char *plain;
        const char *leadingZero;
    };
    // Seconds are cut to whole minutes, not rounded: 59 shows 0:00 and 3599 shows 0:59. A text
    // gives its leading number, so "5400 seconds" is 1:30, and one without a number, like an
    // invalid variant, counts as 0. The leading zero fills the hours up to two digits and leaves
    // 100:00 alone.
    const Case cases[] = {
        {QVariant::fromValue<qint64>(0), "0:00", "00:00"},
        {QVariant::fromValue<qint64>(59), "0:00", "00:00"},
        {QVariant::fromValue<qint64>(60), "0:01", "00:01"},
        {QVariant::fromValue<qint64>(3599), "0:59", "00:59"},
        {QVariant::fromValue<qint64>(3600), "1:00", "01:00"},
        {QVariant::fromValue<qint64>(5400), "1:30", "01:30"},
        {QVariant::fromValue<qint64>(360000), "100:00", "100:00"},
        {QVariant(5400.9), "1:30", "01:30"},
        {QVariant(5400), "1:30", "01:30"},
        {QVariant(QStringLiteral("5400 seconds")), "1:30", "01:30"},
        {QVariant(), "0:00", "00:00"},
        {QVariant(QStringLiteral("none")), "0:00", "00:00"},
    };
    QVTimeFormatter formatter;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds.toString().toStdString());
        formatter.setHoursLeadingZero(false);
        EXPECT_EQ(formatter.stringForObjectValue(c.seconds), QString::fromLatin1(c.plain));
        formatter.setHoursLeadingZero(true);
        EXPECT_EQ(formatter.stringForObjectValue(c.seconds), QString::fromLatin1(c.leadingZero));
    }
}

// What people type reads as a duration, or not at all; any text still reads
// as far as it goes where a value must be had.
TEST(QVTimeFormatter, TextReadsAsSeconds)
{
    struct Case {
        const char *text;
        int64_t seconds; // secondsFromString
        bool typed;      // whether it reads as typed (then as those seconds)
    };
    // A bare number is minutes (90 is 5400 seconds), a decimal one is hours, with point or comma
    // (2,5 is 9000), and a colon parts hours from minutes. Decimal hours are rounded to the
    // minute: 1.33 hours are 79.8 minutes, so 80, or 4800 seconds. Where the last column is false
    // the number still says how far the lenient reading got: 1:75 adds up to 8100, and 2.5m stops
    // after the 2 and gives 120.
    const Case cases[] = {
        {"", 0, true},          {"90", 5400, true},     {"1:30", 5400, true},   {"1:", 3600, true},
        {":30", 1800, true},    {"0:5", 300, true},     {"1:7", 4020, true},    {"12:34", 45240, true},
        {"  7", 420, true},     {"2.5", 9000, true},    {"2,5", 9000, true},    {"0.1", 360, true},
        {"1.33", 4800, true},   {".5", 1800, true},     {"2.", 7200, true},     {"2h", 7200, true},
        {"1.5 h", 5400, true},  {"90m", 5400, true},    {"90 min", 5400, true}, {"1h30", 5400, true},
        {"1h 30m", 5400, true}, {"1H30M", 5400, true},  {"1:75", 8100, false},  {"2:3:4", 7380, false},
        {"+2:00", 7200, false}, {"abc", 0, false},      {"1:x", 3600, false},   {"2.5m", 120, false},
        {"h", 0, false},        {".", 0, false},        {"1.2.3", 60, false},   {"90 minutes", 5400, false},
    };
    QVTimeFormatter formatter;
    EXPECT_TRUE(formatter.normalizesEditedText());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(QVTimeFormatter::secondsFromString(text), c.seconds);
        QVariant value;
        QString error;
        EXPECT_EQ(formatter.getObjectValue(&value, text, &error), c.typed);
        if (c.typed)
            EXPECT_EQ(value.toLongLong(), c.seconds);
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

TEST(QVTimeFormatter, TimePatternTable)
{
    // These are texts in the middle of typing, so "." passes although getObjectValue refuses it,
    // and "90 mi" passes on the way to "90 min". The pattern is stricter elsewhere: it refuses a
    // leading space, while getObjectValue accepts one.
    const char *accepted[] = {"",    "45",  "12:",  ":",   "1:5", "1:05",   ":30",   "100:59", "0:5",   "1:59",
                              "1.5", "1,5", "2.",   ".",   "2h",  "1.5 h",  "1h",    "1h 3",   "1h30m", "90 mi",
                              "90m", "90 ", "1H30", "2,5h"};
    const char *refused[] = {"1:60", "1:059", "-1", " 1", "1:5:", "1a", "a", "1::", "1:6 ", "h", "2.5m", "1h30m5",
                             "1.2.3", "1:5h"};
    for (const char *text : accepted)
        EXPECT_TRUE(QVTimeFormatter::isTimeStringValid(QString::fromLatin1(text))) << text;
    for (const char *text : refused)
        EXPECT_FALSE(QVTimeFormatter::isTimeStringValid(QString::fromLatin1(text))) << text;
}

// A typed duration is held to 100,000 hours: beyond that, and for readings
// below zero, the longest duration stands, so that the timer's next step of
// 20 seconds still has room.
TEST(QVTimeFormatter, HugeDurationsAreHeldToTheLongest)
{
    struct Case {
        const char *text;
        int64_t seconds;
    };
    // The limit itself is reached by 100000:00 and by 6000000, which is in minutes; 99999:59 stays
    // one minute below. The second row is the largest signed 64-bit number, which would overflow
    // if it were multiplied by 60 before being held.
    const Case cases[] = {
        {"99999999999999999999:00", kLongest},
        {"9223372036854775807", kLongest},
        {"100001:00", kLongest},
        {"100000:01", kLongest},
        {"100000:00", kLongest},
        {"99999:59", kLongest - 60},
        {"6000000", kLongest},
        {"-1:00", kLongest},
        {"0:-5", kLongest},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const int64_t seconds = QVTimeFormatter::secondsFromString(QString::fromLatin1(c.text));
        EXPECT_EQ(seconds, c.seconds);
        int64_t afterTick = 0;
        // Both built-ins return true on overflow, so false means that the sum or product fits;
        // afterTick is merely the place they write to.
        EXPECT_FALSE(__builtin_add_overflow(seconds, int64_t(20), &afterTick));
        EXPECT_FALSE(__builtin_mul_overflow(seconds, int64_t(1000), &afterTick));
    }
    EXPECT_EQ(QVTimeFormatter::maximumSeconds, kLongest);
}

TEST(QVTimeFormatter, IntegerScanningHoldsAtTheEnds)
{
    EXPECT_EQ(QVTimeFormatter::scanInteger(QStringLiteral("99999999999999999999999")),
              std::numeric_limits<int64_t>::max());
    EXPECT_EQ(QVTimeFormatter::scanInteger(QStringLiteral("-99999999999999999999999")),
              std::numeric_limits<int64_t>::min());
    // The smallest value has no positive counterpart in 64 bits, so it cannot be read as a
    // positive number and then negated.
    EXPECT_EQ(QVTimeFormatter::scanInteger(QStringLiteral("-9223372036854775808")), std::numeric_limits<int64_t>::min());
    // White space in front is skipped and the scan ends at the first character that is no digit;
    // without any digit the result is 0.
    EXPECT_EQ(QVTimeFormatter::scanInteger(QStringLiteral("\t 42abc")), 42);
    EXPECT_EQ(QVTimeFormatter::scanInteger(QStringLiteral("x42")), 0);
    EXPECT_EQ(QVTimeFormatter::scanInteger(QStringLiteral("-")), 0);
}

namespace {

struct TimeFieldFixture : ::testing::Test, WindowFixture {
    QVTimeTextField *field = nullptr;
    QVStandartTimeField *standard = nullptr;

    void SetUp() override
    {
        field = new QVTimeTextField(QRectF(10, 10, 120, 22));
        standard = new QVStandartTimeField(QRectF(10, 60, 120, 22));
        root->addSubview(field);
        root->addSubview(standard);
    }
    // Starts an edit with a given text. The focus is taken away first, so the text is set while
    // the field is not being edited, and end(false) then puts the caret behind the text with
    // nothing selected, so typing adds to it. A failed ASSERT leaves this helper only; the test
    // that called it goes on.
    void edit(platform::TextField *f, const QString &start)
    {
        window->makeFirstResponder(nullptr);
        f->setStringValue(start);
        ASSERT_TRUE(window->makeFirstResponder(f));
        f->currentEditor()->end(false);
    }
};

} // namespace

TEST_F(TimeFieldFixture, TypedPastedAndDroppedTextMustStayATime)
{
    struct Case {
        const char *name;
        const char *start;
        std::function<void(TimeFieldFixture &, platform::TextField *)> edit;
        const char *inTimeField;
        const char *inStandardField;
    };
    // The rule is applied to the text as it would become, and a refused insertion is dropped
    // whole: ":75" after 3 would make 3:75, so 3 stays, while ":45" gives 3:45. The 2h case is the
    // one in which the two fields differ.
    const Case cases[] = {
        {"1:6 typed", "", [](TimeFieldFixture &f, platform::TextField *) { f.type("1:6"); }, "1:6", "1:6"},
        {"a 0 after 1:6 is refused", "1:6", [](TimeFieldFixture &f, platform::TextField *) { f.type("0"); }, "1:6",
         "1:6"},
        {"1:7 may stay unfinished", "", [](TimeFieldFixture &f, platform::TextField *) { f.type("1:7"); }, "1:7",
         "1:7"},
        {"a second colon is refused", "1:5", [](TimeFieldFixture &f, platform::TextField *) { f.type(":"); }, "1:5",
         "1:5"},
        {"a letter is refused", "12", [](TimeFieldFixture &f, platform::TextField *) { f.type("x"); }, "12", "12"},
        {"hours may be decimal", "", [](TimeFieldFixture &f, platform::TextField *) { f.paste("1,5"); }, "1,5", "1,5"},
        {"pasting 2:15 goes in", "", [](TimeFieldFixture &f, platform::TextField *) { f.paste("2:15"); }, "2:15",
         "2:15"},
        {"units pass the pattern, not the standard field's filter", "",
         [](TimeFieldFixture &f, platform::TextField *) { f.paste("2h"); }, "2h", ""},
        {"dropping :45 after 3 goes in", "3",
         [](TimeFieldFixture &, platform::TextField *t) { WindowFixture::drop(t, ":45"); }, "3:45", "3:45"},
        {"dropping :75 after 3 is refused", "3",
         [](TimeFieldFixture &, platform::TextField *t) { WindowFixture::drop(t, ":75"); }, "3", "3"},
        {"dropping x is refused", "3", [](TimeFieldFixture &, platform::TextField *t) { WindowFixture::drop(t, "x"); },
         "3", "3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        edit(field, QString::fromLatin1(c.start));
        c.edit(*this, field);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.inTimeField));
        edit(standard, QString::fromLatin1(c.start));
        c.edit(*this, standard);
        EXPECT_EQ(standard->stringValue(), QString::fromLatin1(c.inStandardField));
    }
}

TEST_F(TimeFieldFixture, TheStandardFieldFiltersCharactersBeforeThePattern)
{
    // The character filter alone: comma and full stop pass, letters do not.
    EXPECT_TRUE(standard->shouldChangeTextInRange({0, 0}, QStringLiteral("1,5")));
    EXPECT_TRUE(standard->shouldChangeTextInRange({0, 0}, QStringLiteral("1.5:")));
    EXPECT_FALSE(standard->shouldChangeTextInRange({0, 0}, QStringLiteral("1h")));
    EXPECT_TRUE(standard->shouldChangeTextInRange({0, 1}, QString()));
}

TEST_F(TimeFieldFixture, EditingEndsOnlyWithATime)
{
    // The text is set by the program, because 1:75 could not be typed. Return, Tab and a direct
    // change of focus are then three ways out, and all of them have to fail.
    edit(field, QStringLiteral("1:75"));
    pressReturn();
    EXPECT_TRUE(field->isEditing());
    pressTab();
    EXPECT_TRUE(field->isEditing());
    EXPECT_FALSE(window->makeFirstResponder(standard));
    EXPECT_EQ(window->firstResponder(), field);

    field->setText(QStringLiteral("1:30"));
    pressTab();
    EXPECT_NE(window->firstResponder(), field);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->integerValue(), 5400);
}

TEST_F(TimeFieldFixture, ReturnStillTellsTheEnterListWhenTheTextIsNoTime)
{
    listen("enter", field->enterPressedActions());
    edit(field, QStringLiteral("x"));
    pressReturn();
    EXPECT_EQ(log, QStringList{"enter"});
}

TEST_F(TimeFieldFixture, TheTimeFieldAnswersTheTypedSeconds)
{
    auto *timeField = new QVTimeField(QRectF(10, 120, 100, 20));
    root->addSubview(timeField);
    timeField->setSeconds(3600);
    EXPECT_EQ(timeField->timeField()->text(), QStringLiteral("1:00"));
    ASSERT_TRUE(window->makeFirstResponder(timeField->field()));
    // Everything is selected so that the typed text replaces 1:00; 2:15 is 2 * 3600 + 15 * 60 =
    // 8100 seconds.
    timeField->field()->currentEditor()->selectAll();
    type("2:15");
    pressReturn();
    EXPECT_EQ(timeField->seconds(), 8100);
    EXPECT_EQ(timeField->fieldYOffset(), -1);
}

TEST(QVBlueTimeField, IsAlways21PointsHigh)
{
    for (double height : {30.0, 10.0, 21.0}) {
        // Heights above, below and equal to 21 give the same result. The frame adds 4 at top and
        // bottom, which makes 29, and the text field stands at y 3 and is 22 high, one more than
        // the box.
        QVBlueTimeField field(QRectF(0, 0, 133, height));
        EXPECT_EQ(field.actualFrame().height(), 21) << height;
        EXPECT_EQ(field.frame().height(), 29) << height;
        EXPECT_EQ(field.fieldFrame(), QRectF(10, 3, 121, 22)) << height;
    }
}
