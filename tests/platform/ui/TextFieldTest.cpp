#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/foundation/NumberFormatter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::TextField;

namespace {

class FlippedRoot : public platform::View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// Logs every hook; may take a command or refuse changes.
class LogDelegate : public platform::TextFieldDelegate {
public:
    void controlTextDidBeginEditing(TextField *) override { log.append("begin"); }
    void controlTextDidChange(TextField *f) override { log.append("change:" + f->stringValue()); }
    void controlTextDidEndEditing(TextField *) override { log.append("end"); }
    bool doCommandBySelector(TextField *, const QByteArray &command) override
    {
        log.append(QString::fromLatin1(command));
        return command == taken;
    }
    bool shouldChangeTextInRange(TextField *, int location, int length, const QString &text) override
    {
        log.append(QStringLiteral("should(%1,%2,%3)").arg(location).arg(length).arg(text));
        return !refuse;
    }
    QStringList log;
    QByteArray taken;
    bool refuse = false;
};

struct TextFieldFixture : ::testing::Test {
    platform::Window *window = nullptr;
    TextField *field = nullptr;
    LogDelegate delegate;

    void SetUp() override
    {
        window = uitest::makeWindow(300, 100);
        auto *root = new FlippedRoot(QRectF(0, 0, 300, 100));
        window->setContentView(root);
        field = new TextField(QRectF(10, 10, 200, 22));
        root->addSubview(field);
        field->setDelegate(&delegate);
        window->makeKeyWindow();
        QApplication::setActiveWindow(window);
    }
    void TearDown() override { delete window; }
    void key(int qtKey, const QString &text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        uitest::key(window, QEvent::KeyPress, qtKey, mods, text);
        uitest::key(window, QEvent::KeyRelease, qtKey, mods, text);
    }
};

} // namespace

TEST_F(TextFieldFixture, HooksInTheOrderOfASession)
{
    field->setStringValue("ab");
    ASSERT_TRUE(window->makeFirstResponder(field));
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->currentEditor()->selectedText(), QString("ab"));
    key(Qt::Key_unknown, "c");
    key(Qt::Key_Return, "\r");
    EXPECT_EQ(delegate.log, (QStringList{"should(0,2,c)", "begin", "change:c", "insertNewline:", "end"}));
    EXPECT_EQ(field->lastTextMovement(), TextField::TextMovement::Return);
    EXPECT_EQ(field->attributedStringValue().string(), QString("c"));
}

TEST_F(TextFieldFixture, ATakenCommandKeepsEditingGoing)
{
    ASSERT_TRUE(window->makeFirstResponder(field));
    delegate.taken = "insertNewline:";
    key(Qt::Key_Return, "\r");
    EXPECT_EQ(delegate.log, QStringList{"insertNewline:"});
    EXPECT_TRUE(field->isEditing());
    delegate.log.clear();
    key(Qt::Key_Up);
    key(Qt::Key_Escape, "\x1b");
    EXPECT_EQ(delegate.log, (QStringList{"moveUp:", "cancelOperation:"}));
    EXPECT_TRUE(field->isEditing());
}

TEST_F(TextFieldFixture, RefusedChangesLeaveTheTextAlone)
{
    field->setStringValue("keep");
    ASSERT_TRUE(window->makeFirstResponder(field));
    delegate.refuse = true;
    key(Qt::Key_unknown, "x");
    field->currentEditor()->setCursorPosition(4);
    key(Qt::Key_Backspace);
    EXPECT_EQ(field->stringValue(), QString("keep"));
    EXPECT_TRUE(delegate.log.contains("should(3,1,)"));
    EXPECT_FALSE(delegate.log.contains("begin"));
}

TEST_F(TextFieldFixture, FocusLossEndsTheSessionAndAbortNeedsOne)
{
    EXPECT_FALSE(field->abortEditing());
    EXPECT_EQ(field->currentEditor(), nullptr);
    ASSERT_TRUE(window->makeFirstResponder(field));
    window->makeFirstResponder(nullptr);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(delegate.log, QStringList{"end"});
}

TEST_F(TextFieldFixture, TextSetByCodeDuringASessionIsWhereAbortReturns)
{
    ASSERT_TRUE(window->makeFirstResponder(field));
    field->setStringValue("code");
    key(Qt::Key_unknown, "x");
    EXPECT_TRUE(field->abortEditing());
    EXPECT_EQ(field->stringValue(), QString("code"));
}

// The editor is given the field's font as a session starts (an idle field
// draws its text itself), and every change of font while it edits.
TEST_F(TextFieldFixture, AnEditingSessionTypesInTheFieldsFont)
{
    const auto sameFont = [](const QFont &a, const QFont &b) {
        return a.family() == b.family() && a.pointSizeF() == b.pointSizeF() && a.pixelSize() == b.pixelSize()
            && a.weight() == b.weight() && a.italic() == b.italic();
    };
    field->setStringValue("mmmm");
    const platform::Font bold = platform::Font::boldSystemFont(17);
    field->setFont(bold);
    ASSERT_TRUE(window->makeFirstResponder(field));
    QLineEdit *editor = field->currentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(sameFont(editor->font(), bold.qfontForDevice(editor)));
    const platform::Font small = platform::Font::systemFont(9);
    field->setFont(small);
    EXPECT_TRUE(sameFont(editor->font(), small.qfontForDevice(editor)));
}

TEST_F(TextFieldFixture, DisabledFieldsTakeNoFocus)
{
    field->setEnabled(false);
    EXPECT_FALSE(field->acceptsFirstResponder());
    EXPECT_FALSE(window->makeFirstResponder(field));
    field->setEnabled(true);
    field->setEditable(false);
    field->setSelectable(false);
    EXPECT_FALSE(field->acceptsFirstResponder());
}

TEST_F(TextFieldFixture, DrawsItsTextWhileNotEditing)
{
    field->setDrawsBackground(false);
    field->setBezeled(false);
    field->setTextColor(platform::Color::fromBytes(255, 0, 0));
    field->setStringValue("WWWW");
    const QImage pixels = field->grab().toImage();
    int red = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            red += pixels.pixelColor(x, y).red() > 200 && pixels.pixelColor(x, y).green() < 80;
    EXPECT_GT(red, 10);
}

namespace {

// Reads whole numbers and writes them with a mark of its own.
class MarkingFormatter : public platform::Formatter {
public:
    QString stringForObjectValue(const QVariant &value) const override { return value.toString() + "!"; }
    bool getObjectValue(QVariant *value, const QString &text, QString *) const override
    {
        bool ok = false;
        const int number = text.toInt(&ok);
        if (ok && value)
            *value = number;
        return ok;
    }
    bool normalizesEditedText() const override { return true; }
};

} // namespace

// A field takes only what its formatter reads: other typed text beeps, the
// text from before comes back and editing ends without "end"; text set by
// code and an untouched session are never judged.
TEST_F(TextFieldFixture, AFormatterRefusesTypedTextItCannotRead)
{
    auto numbers = std::make_shared<platform::NumberFormatter>(platform::NumberFormatter::Style::Decimal);
    numbers->setLenient(true);
    numbers->setMinimum(platform::Decimal::zero());
    field->setFormatter(numbers);
    struct Case {
        const char *typed;
        const char *after;
    };
    const Case cases[] = {{"abc", "12"}, {"-3", "12"}, {"1.2.3", "12"}, {"7,500.25", "7,500.25"}, {"", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        field->setStringValue("12");
        ASSERT_TRUE(window->makeFirstResponder(field));
        delegate.log.clear();
        const int beeps = platform::Application::shared()->beepCount();
        if (*c.typed)
            for (const char *t = c.typed; *t; ++t)
                key(Qt::Key_unknown, QString(QLatin1Char(*t)));
        else
            key(Qt::Key_Backspace);
        key(Qt::Key_Return, "\r");
        const bool refused = qstrcmp(c.typed, c.after) != 0;
        EXPECT_EQ(field->stringValue(), QString::fromLatin1(c.after));
        EXPECT_EQ(platform::Application::shared()->beepCount() - beeps, refused ? 1 : 0);
        EXPECT_EQ(delegate.log.contains("end"), !refused);
        window->makeFirstResponder(nullptr);
    }
    field->setStringValue("no number");
    ASSERT_TRUE(window->makeFirstResponder(field));
    window->makeFirstResponder(nullptr);
    EXPECT_EQ(field->stringValue(), QString("no number")) << "what the field was given is not judged";
}

TEST_F(TextFieldFixture, AFormatterMayShowWhatItReadOnceEditingEnds)
{
    field->setFormatter(std::make_shared<MarkingFormatter>());
    ASSERT_TRUE(window->makeFirstResponder(field));
    key(Qt::Key_unknown, "4");
    key(Qt::Key_unknown, "2");
    key(Qt::Key_Tab, "\t");
    EXPECT_EQ(field->stringValue(), QString("42!"));
    EXPECT_EQ(field->attributedStringValue().string(), QString("42!"));
}

namespace {

// An amount as money: "$42.00" and "42" both read as 42.
class MoneyLikeFormatter : public platform::Formatter {
public:
    QString stringForObjectValue(const QVariant &value) const override
    {
        return QStringLiteral("$%1.00").arg(value.toInt());
    }
    bool getObjectValue(QVariant *value, const QString &text, QString *) const override
    {
        QString plain = text;
        plain.remove(u'$');
        if (plain.endsWith(QStringLiteral(".00")))
            plain.chop(3);
        bool ok = false;
        const int number = plain.toInt(&ok);
        if (ok && value)
            *value = number;
        return ok;
    }
    bool normalizesEditedText() const override { return true; }
};

// A listener that writes the value it took back into the field, in the
// field's own writing (as a line of an invoice does).
class WritingBackDelegate : public LogDelegate {
public:
    void controlTextDidEndEditing(TextField *f) override
    {
        LogDelegate::controlTextDidEndEditing(f);
        taken.append(f->objectValue().toInt());
        f->setObjectValue(f->objectValue());
    }
    QList<int> taken;
};

} // namespace

// A save under the user's hands takes the value of what is typed, and the
// typing goes on exactly as it was: the text as typed, the caret where it
// was, whatever writing a listener gives the value back in; the field's own
// writing shows when the editing ends. Half an amount stays typed.
TEST_F(TextFieldFixture, ASaveTakesTheTypedValueAndLeavesTheTypingAsItWas)
{
    WritingBackDelegate writer;
    field->setDelegate(&writer);
    field->setFormatter(std::make_shared<MoneyLikeFormatter>());
    field->setObjectValue(10);
    ASSERT_TRUE(window->makeFirstResponder(field));
    key(Qt::Key_A, QString(), Qt::ControlModifier);
    key(Qt::Key_unknown, "1");
    key(Qt::Key_unknown, "7");
    ASSERT_TRUE(field->hasUncommittedEditing());
    EXPECT_TRUE(window->hasEditingUnderWay());
    window->commitEditingInPlace();
    EXPECT_EQ(writer.taken, QList<int>{17});
    EXPECT_FALSE(field->hasUncommittedEditing());
    EXPECT_FALSE(window->hasEditingUnderWay());
    ASSERT_TRUE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), field);
    EXPECT_EQ(field->currentEditor()->text(), QString("17"));
    EXPECT_EQ(field->currentEditor()->cursorPosition(), 2);
    // Typed on: the value is the one typed, not a mix with the writing.
    key(Qt::Key_unknown, "5");
    window->commitEditingInPlace();
    EXPECT_EQ(writer.taken, (QList<int>{17, 175}));
    EXPECT_EQ(field->currentEditor()->text(), QString("175"));
    // Half an amount is not a value yet: it stays typed and untold.
    key(Qt::Key_unknown, "x");
    window->commitEditingInPlace();
    EXPECT_EQ(writer.taken, (QList<int>{17, 175}));
    EXPECT_EQ(field->currentEditor()->text(), QString("175x"));
    EXPECT_TRUE(window->hasEditingUnderWay());
    key(Qt::Key_Backspace);
    // The end of the editing shows the field's own writing.
    key(Qt::Key_Tab, "\t");
    EXPECT_EQ(field->stringValue(), QString("$175.00"));
    field->setDelegate(&delegate);
}

// A screen filled again under the user's hands sets the field's value again
// while it is typed in: the value it showed as the typing began, or the one
// typed (told by a save) in the field's own writing, leaves the text and the
// caret as typed, and the next key lands after what was typed. Another value
// set by code while no key or click of the user asks for it (another
// program's change taken by the window) leaves them too: the typing is told
// as typed over that value.
TEST_F(TextFieldFixture, AValueSetAgainUnderTheTypingLeavesItsTextAndCaret)
{
    struct Case {
        const char *name;
        const char *typed;
        bool saved;
        int setAgain;
        const char *shown;
        // Another value under the typing (another program's change taken
        // by the window): the typing stays, and tells it typed over it.
        bool over;
    };
    const Case cases[] = {
        {"the value from before the typing", "12", false, 10, "12", false},
        {"the value saved, in the field's writing", "1234", true, 1234, "1234", false},
        {"another value", "12", false, 99, "12", true},
        {"another value after a save", "1234", true, 99, "1234", true},
    };
    WritingBackDelegate writer;
    field->setDelegate(&writer);
    field->setFormatter(std::make_shared<MoneyLikeFormatter>());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->makeFirstResponder(nullptr);
        field->setObjectValue(10);
        ASSERT_TRUE(window->makeFirstResponder(field));
        key(Qt::Key_A, QString(), Qt::ControlModifier);
        for (const QChar digit : QString::fromLatin1(c.typed))
            key(Qt::Key_unknown, QString(digit));
        if (c.saved)
            window->commitEditingInPlace();
        field->setObjectValue(c.setAgain);
        ASSERT_TRUE(field->isEditing());
        EXPECT_EQ(field->currentEditor()->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(field->typedOverChange(), c.over);
        if (QString::fromLatin1(c.shown) == QString::fromLatin1(c.typed)) {
            EXPECT_EQ(field->currentEditor()->cursorPosition(), int(qstrlen(c.typed)));
            key(Qt::Key_unknown, "5");
            EXPECT_EQ(field->currentEditor()->text(), QString::fromLatin1(c.typed) + QLatin1Char('5'));
        }
    }
    // What was typed is what the end of the editing tells.
    window->makeFirstResponder(nullptr);
    field->setObjectValue(10);
    writer.taken.clear();
    ASSERT_TRUE(window->makeFirstResponder(field));
    key(Qt::Key_A, QString(), Qt::ControlModifier);
    key(Qt::Key_unknown, "7");
    field->setObjectValue(10);
    key(Qt::Key_Tab, "\t");
    EXPECT_EQ(writer.taken, QList<int>{7});
    EXPECT_EQ(field->stringValue(), QString("$7.00"));
    field->setDelegate(&delegate);
}

// A window that closes puts what is typed in it into the objects first; one
// without a close button is not closed by the Close command at all (a beep),
// and its field keeps the keyboard.
TEST_F(TextFieldFixture, CloseTakesWhatIsTypedAndSparesAWindowWithoutACloseButton)
{
    WritingBackDelegate writer;
    field->setDelegate(&writer);
    field->setFormatter(std::make_shared<MoneyLikeFormatter>());
    ASSERT_TRUE(window->makeFirstResponder(field));
    key(Qt::Key_unknown, "1");
    key(Qt::Key_unknown, "7");
    window->performClose();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(writer.taken, QList<int>{17});

    platform::Window *bubble = new platform::Window(QRectF(50, 50, 200, 80), platform::Window::Borderless);
    auto *root = new FlippedRoot(QRectF(0, 0, 200, 80));
    bubble->setContentView(root);
    auto *typed = new TextField(QRectF(10, 10, 150, 22));
    root->addSubview(typed);
    bubble->show();
    ASSERT_TRUE(bubble->makeFirstResponder(typed));
    const int beeps = platform::Application::shared()->beepCount();
    bubble->performClose();
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(platform::Application::shared()->beepCount(), beeps + 1);
    EXPECT_EQ(bubble->firstResponder(), typed);
    field->setDelegate(&delegate);
    delete bubble;
}

// A save reaches typing wherever it is in a window: its sheet, its child
// windows and a window made inside it, each with a field being typed in.
TEST(WindowEditingInPlace, ASaveReachesTheSheetChildWindowsAndWindowsMadeInside)
{
    platform::Window *main = uitest::makeWindow(400, 300);
    struct Typing {
        platform::Window *window = nullptr;
        TextField *field = nullptr;
        LogDelegate delegate;
    };
    Typing sheet, child, inside;
    sheet.window = new platform::Window(QRectF(0, 0, 300, 100));
    child.window = new platform::Window(QRectF(0, 0, 300, 100));
    inside.window = new platform::Window(QRectF(0, 0, 300, 100));
    inside.window->setParent(main, Qt::Tool);
    main->beginSheet(sheet.window, {});
    main->addChildWindow(child.window);
    for (Typing *each : {&sheet, &child, &inside}) {
        auto *root = new FlippedRoot(QRectF(0, 0, 300, 100));
        each->window->setContentView(root);
        each->field = new TextField(QRectF(10, 10, 200, 22));
        root->addSubview(each->field);
        each->field->setDelegate(&each->delegate);
        each->window->show();
        (void)uitest::activate(each->window);
        ASSERT_TRUE(each->window->makeFirstResponder(each->field));
        ASSERT_TRUE(each->field->isEditing());
        // Typed into the editor itself: windows up beside one another are
        // not all active on the offscreen platform.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "q");
        QCoreApplication::sendEvent(each->field->currentEditor(), &press);
        ASSERT_TRUE(each->field->hasUncommittedEditing());
    }
    EXPECT_TRUE(main->hasEditingUnderWay());
    main->commitEditingInPlace();
    for (Typing *each : {&sheet, &child, &inside}) {
        EXPECT_TRUE(each->delegate.log.contains("end")) << each->delegate.log.join(u',').toStdString();
        EXPECT_FALSE(each->field->hasUncommittedEditing());
        EXPECT_TRUE(each->field->isEditing());
        EXPECT_EQ(each->field->currentEditor()->text(), QString("q"));
    }
    EXPECT_FALSE(main->hasEditingUnderWay());
    for (Typing *each : {&sheet, &child, &inside})
        each->field->setDelegate(nullptr);
    main->endSheet(sheet.window);
    main->removeChildWindow(child.window);
    delete child.window;
    delete main;
}
