/*
 * Checks how FormatterValidator puts a Formatter between the keyboard and a QLineEdit. Key events
 * are sent straight to the edit, the validator shows the formatter the text and selection before
 * and after the change, and the answer decides whether the edit keeps, refuses or replaces the
 * text. ScriptedFormatter gives fixed answers and records what it was shown, so each test can
 * check both sides. Text set by code bypasses the formatter.
 */
#include "platform/foundation/FormatterValidator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using platform::Formatter;
using platform::FormatterValidator;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Refuses 'x', turns 'u' into "U" with the caret at the start, accepts the rest,
// and records what it was shown.
class ScriptedFormatter : public Formatter {
public:
    QString stringForObjectValue(const QVariant &value) const override { return value.toString(); }
    bool getObjectValue(QVariant *value, const QString &text, QString *) const override
    {
        *value = text;
        // Whole values always convert, so nothing but the partial check below can refuse an edit.
        return true;
    }
    bool isPartialStringValidationEnabled() const override { return true; }
    bool isPartialStringValid(ProposedEdit *proposed, const QString &originalString, Range originalSelection,
                              QString *errorDescription) const override
    {
        ++calls;
        seenOriginal = originalString;
        seenOriginalSelection = originalSelection;
        // Taken before the branches below, which may overwrite the proposed selection.
        seenProposedSelection = proposed->selection;
        seenKey = currentKeyEvent();
        if (proposed->text.contains(QLatin1Char('x'))) {
            *errorDescription = QStringLiteral("no x");
            return false;
        }
        if (proposed->text.contains(QLatin1Char('u'))) {
            proposed->text.replace(QLatin1Char('u'), QLatin1Char('U'));
            proposed->selection = {0, 0};
            // Returning false alone refuses the edit. With handedBack set, the changed text and
            // selection are to be shown instead.
            proposed->handedBack = true;
            return false;
        }
        return true;
    }
    mutable int calls = 0;
    mutable QString seenOriginal;
    mutable Range seenOriginalSelection, seenProposedSelection;
    mutable KeyEvent seenKey;
};

// sendEvent delivers at once, so the edit has finished handling the key on return and no event
// loop is needed. Keys such as Backspace pass no text.
void type(QLineEdit &edit, Qt::Key key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &release);
}

struct FormatterValidatorTest : ::testing::Test {
    // The order of the members matters: they are initialised from top to bottom, and attach needs
    // the edit and the formatter to exist.
    QLineEdit edit;
    std::shared_ptr<ScriptedFormatter> formatter = std::make_shared<ScriptedFormatter>();
    FormatterValidator *validator = FormatterValidator::attach(&edit, formatter);
};

} // namespace

TEST_F(FormatterValidatorTest, JudgesTypedTextAgainstTheStateBefore)
{
    edit.setText(QStringLiteral("ab"));
    EXPECT_EQ(formatter->calls, 0); // text set by code is not judged
    edit.setCursorPosition(1);
    type(edit, Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(edit.text(), "acb");
    EXPECT_EQ(formatter->calls, 1);
    EXPECT_EQ(formatter->seenOriginal, "ab");
    // Ranges are a start and a length. The caret sits at 1 before the key and behind the new
    // letter, at 2, after it.
    EXPECT_EQ(formatter->seenOriginalSelection, (Formatter::Range{1, 0}));
    EXPECT_EQ(formatter->seenProposedSelection, (Formatter::Range{2, 0}));
    EXPECT_EQ(formatter->seenKey.type, Formatter::KeyEvent::KeyDown);
    EXPECT_EQ(formatter->seenKey.characters, "c");
}

TEST_F(FormatterValidatorTest, RefusedEditKeepsTheText)
{
    edit.setText(QStringLiteral("ab"));
    edit.setCursorPosition(2);
    QString reported;
    QObject::connect(validator, &FormatterValidator::partialStringRefused,
                     [&reported](const QString &error) { reported = error; });
    type(edit, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), "ab");
    EXPECT_EQ(edit.cursorPosition(), 2);
    EXPECT_EQ(reported, "no x");
    EXPECT_EQ(validator->lastErrorDescription(), "no x");
    // Code may still set any text.
    edit.setText(QStringLiteral("xyz"));
    EXPECT_EQ(edit.text(), "xyz");
    EXPECT_TRUE(edit.hasAcceptableInput());
}

TEST_F(FormatterValidatorTest, HandedBackTextAndCaretAreShown)
{
    edit.setText(QStringLiteral("ab"));
    edit.setCursorPosition(2);
    type(edit, Qt::Key_U, QStringLiteral("u"));
    EXPECT_EQ(edit.text(), "abU");
    // A plain insertion would leave the caret at 3; 0 is what the formatter asked for.
    EXPECT_EQ(edit.cursorPosition(), 0);
    // Typing goes on normally afterwards.
    edit.setCursorPosition(3);
    // The text now has a capital U, which the script leaves alone, so this key is simply accepted.
    type(edit, Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(edit.text(), "abUd");
}

TEST_F(FormatterValidatorTest, BackspaceReadsAsDeleteCharacter)
{
    edit.setText(QStringLiteral("abc"));
    edit.setCursorPosition(3);
    // Selects "bc", two characters from position 1, so one Backspace removes both.
    edit.setSelection(1, 2);
    type(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "a");
    EXPECT_EQ(formatter->seenOriginalSelection, (Formatter::Range{1, 2}));
    // The key event carried no text, yet the formatter sees the delete character U+007F.
    EXPECT_EQ(formatter->seenKey.characters, QString(QChar(0x007F)));
}
