/*
 * Drives a ZVDatePicker in a window with synthetic keys and clicks, and checks what it reports
 * through its action lists and when, relative to the Qt editor inside it. The fixture attaches a
 * Recorder to these lists; when told, it appends its name to one shared log and captures the
 * editor's state, so a test can see whether the report came before the editor acted. The format
 * tests at the end need no window and check how locale date patterns become the editor's display
 * format.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>

#include "kit/ZVDatePicker.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/AnimationContext.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

class Recorder : public QObject {
public:
    Recorder(QString name, QStringList *log, ZVDatePicker *picker) : m_name(std::move(name)), m_log(log), m_picker(picker)
    {
    }
    // Notes the list and the part the editor is on when told.
    void told(QObject *)
    {
        m_log->append(m_name);
        sectionWhenTold = m_picker->editor()->currentSection();
        dateWhenTold = m_picker->editor()->date();
    }
    QDateTimeEdit::Section sectionWhenTold = QDateTimeEdit::NoSection;
    QDate dateWhenTold;

private:
    QString m_name;
    QStringList *m_log;
    ZVDatePicker *m_picker;
};

struct PickerFixture : ::testing::Test {
    platform::Window *window = nullptr;
    kittest::ParentLog *root = nullptr;
    ZVDatePicker *picker = nullptr;
    platform::View *other = nullptr;
    QStringList log;
    std::vector<std::unique_ptr<Recorder>> recorders;

    // Listeners come last, after the date is set and the window made key, so whatever the setup
    // sets off stays out of the log. "down" must remain the last of them, because the click test
    // fetches its recorder with recorders.back().
    void SetUp() override
    {
        window = uitest::makeWindow(300, 100);
        root = new kittest::ParentLog(QRectF(0, 0, 300, 100));
        window->setContentView(root);
        picker = new ZVDatePicker(QRectF(10, 10, 150, 24));
        root->addSubview(picker);
        // Gives the focus somewhere to go. Nothing listens to it, so its own reports do not reach
        // the log.
        other = new ZVDatePicker(QRectF(10, 50, 150, 24));
        root->addSubview(other);
        picker->editor()->setDate(QDate(2024, 3, 15));
        window->makeKeyWindow();
        QApplication::setActiveWindow(window);
        listen("becomeActive", picker->becomeActiveActions());
        listen("resign", picker->resignActiveActions());
        listen("enter", picker->enterPressedActions());
        listen("esc", picker->escPressedActions());
        listen("down", picker->mouseDownActions());
    }
    // Fixture members are destroyed after TearDown, so the recorders outlive the window.
    void TearDown() override { delete window; }
    Recorder *listen(const QString &name, ZVActionList *list)
    {
        // The list is given the recorder's address. Through unique_ptr that address stays valid
        // when the vector grows.
        recorders.push_back(std::make_unique<Recorder>(name, &log, picker));
        list->addTarget(recorders.back().get(), &Recorder::told);
        return recorders.back().get();
    }
};

} // namespace

TEST_F(PickerFixture, KeysReportedOnKeyDownBeforeTheEditor)
{
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        QStringList expected;
    } const cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, "\r", {"enter"}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", {"enter"}},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, "\x1b", {"esc"}},
        {"arrow", Qt::Key_Up, Qt::NoModifier, "", {}},
    };
    ASSERT_TRUE(window->makeFirstResponder(picker));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taking the focus has already logged becomeActive. Press and release are then compared
        // together, so a second report on release would fail.
        log.clear();
        uitest::key(window, QEvent::KeyPress, c.key, c.mods, c.text);
        uitest::key(window, QEvent::KeyRelease, c.key, c.mods, c.text);
        EXPECT_EQ(log, c.expected);
    }
    // The arrow still edited the date: the part being edited, the first the
    // locale writes (the month in en_US).
    EXPECT_EQ(picker->editor()->currentSection(), QDateTimeEdit::MonthSection);
    EXPECT_EQ(picker->editor()->date(), QDate(2024, 4, 15));
}

TEST_F(PickerFixture, ClickReportedBeforeThePartUnderTheMouseIsSelected)
{
    Recorder *down = recorders.back().get();
    const QRect yearRect = [&] {
        // Wherever the locale puts the year, a little into its digits.
        const QString shown = picker->editor()->text();
        const qsizetype at = shown.indexOf(QLatin1String("2024"));
        // ASSERT would not compile here, because it returns without a value and the lambda returns
        // a QRect.
        EXPECT_GE(at, 0) << shown.toStdString();
        const QFontMetrics metrics(picker->editor()->font());
        // The text before the year plus half its digits puts the click in the middle of 2024,
        // whatever the font or date order.
        const int x = metrics.horizontalAdvance(shown.left(at)) + metrics.horizontalAdvance(QLatin1String("20"));
        return QRect(x, 0, 4, 24);
    }();
    // The picker starts at 10, 10 and is 24 high: adding 10 turns the editor's x into the
    // window's, and 22 is half its height.
    uitest::click(window, QPointF(10 + yearRect.x(), 22));
    EXPECT_TRUE(log.contains("down"));
    // Had the report come after the editor handled the click, the recorder would have seen the
    // year part here.
    EXPECT_NE(down->sectionWhenTold, QDateTimeEdit::YearSection);
    EXPECT_EQ(picker->editor()->currentSection(), QDateTimeEdit::YearSection);
}

TEST_F(PickerFixture, TypedDigitsReplaceThePartClickedOn)
{
    const QString shown = picker->editor()->text();
    const qsizetype at = shown.indexOf(QLatin1String("2024"));
    ASSERT_GE(at, 0) << shown.toStdString();
    const QFontMetrics metrics(picker->editor()->font());
    const int x = metrics.horizontalAdvance(shown.left(at)) + metrics.horizontalAdvance(QLatin1String("20"));
    uitest::click(window, QPointF(10 + x + 2, 22));
    ASSERT_EQ(picker->editor()->currentSection(), QDateTimeEdit::YearSection);
    for (const char digit : {'2', '0', '0', '0'})
        uitest::key(window, QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier, QString(QLatin1Char(digit)));
    // Tab comes before the date is read, so the typed year has to survive it as well.
    uitest::key(window, QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(picker->editor()->date(), QDate(2000, 3, 15));
}

TEST_F(PickerFixture, FocusChangesAreReported)
{
    ASSERT_TRUE(window->makeFirstResponder(picker));
    ASSERT_TRUE(window->makeFirstResponder(other));
    EXPECT_EQ(log, (QStringList{"becomeActive", "resign"}));
}

TEST_F(PickerFixture, FadedPickerStillTakesClicksAndKeys)
{
    // A duration of zero lets the alpha be checked straight after the call, without waiting for an
    // animation.
    platform::AnimationContext::Scope instant(0);
    picker->animateHide();
    EXPECT_EQ(picker->alphaValue(), 0);
    uitest::click(window, QPointF(20, 22));
    EXPECT_TRUE(log.contains("down"));
    // There is no makeFirstResponder call, so the click above must have given the invisible picker
    // the keyboard.
    uitest::key(window, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_TRUE(log.contains("esc"));
    picker->animateUnhide();
    EXPECT_EQ(picker->alphaValue(), 1);
}

// The date is written as the user's locale writes a short date, with the
// whole year.
TEST(ZVDatePickerFormat, ShowsTheLocaleShortDate)
{
    struct Case {
        const char *locale;
        const char *format;
        const char *shown;
    } const cases[] = {
        {"en_US", "M/d/yyyy", "3/15/2024"},
        {"de_DE", "dd.MM.yyyy", "15.03.2024"},
        {"en_GB", "dd/MM/yyyy", "15/03/2024"},
        {"ja_JP", "yyyy/MM/dd", "2024/03/15"},
    };
    // The locale is put back by hand at the end, so the loop must keep to EXPECT; an ASSERT would
    // return early and leave later tests with a changed locale.
    const QString before = platform::Locale::currentName();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        platform::Locale::setCurrent(QString::fromLatin1(c.locale));
        ZVDatePicker picker(QRectF(0, 0, 150, 24));
        picker.editor()->setDate(QDate(2024, 3, 15));
        EXPECT_EQ(picker.displayFormat(), QString::fromLatin1(c.format));
        EXPECT_EQ(picker.editor()->text(), QString::fromLatin1(c.shown));
    }
    platform::Locale::setCurrent(before);
}

// Years become yyyy whatever their length. A field that cannot be edited goes together with its
// separator: the space before G, the comma and space after EEE. Spaces around a quoted word move
// inside its quotes, so "d 'de' MMM" becomes "d' de 'MMM".
TEST(ZVDatePickerFormat, PatternsBecomeEditorFormats)
{
    struct Case {
        const char *pattern;
        const char *format;
    } const cases[] = {
        {"M/d/yy", "M/d/yyyy"},
        {"dd.MM.yy", "dd.MM.yyyy"},
        {"y. MM. dd.", "yyyy. MM. dd."},                 // the trailing dot stays
        {"d 'de' MMM 'de' y", "d' de 'MMM' de 'yyyy"},   // text with letters stays quoted
        {"d 'o''clock' M", "d' o''clock 'M"},            // a quote inside quoted text
        {"dd/MM/y G", "dd/MM/yyyy"},                      // an era cannot be edited
        {"EEE, M/d/yy", "M/d/yyyy"},                      // nor a weekday
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZVDatePicker::displayFormatFromPattern(QString::fromUtf8(c.pattern)), QString::fromUtf8(c.format))
            << c.pattern;
}
