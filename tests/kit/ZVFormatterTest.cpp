/*
 * Checks how the amount formatter judges edits to a text, first on its own and then inside a
 * QLineEdit. judge() hands it a proposed edit next to the original text and selection, and gathers
 * what came back: the answer, the possibly rewritten proposal and the error. The key event is
 * static state of Formatter that tells a backspace from a forward delete, so it has to be set
 * before the validation call. The last test sends Qt key events through FormatterValidator, where
 * text, caret and refusal signal must follow the same rules.
 */
#include "kit/ZVFormatter.h"

#include "platform/foundation/FormatterValidator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using platform::Formatter;
using Range = Formatter::Range;

// gtest finds PrintTo by argument-dependent lookup, so it must stand in the namespace of QString,
// which Qt can be built to have.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

struct Outcome {
    bool answer;
    QString text;
    Range selection;
    bool handedBack;
    QString error;
};

Outcome judge(const QString &proposedText, int proposedCaret, const QString &original, Range originalSelection,
              Formatter::KeyEvent key = {})
{
    Formatter::setCurrentKeyEvent(key);
    const auto formatter = ZVFormatter::amountFormatter();
    Formatter::ProposedEdit proposed{proposedText, {proposedCaret, 0}, false};
    // Filled beforehand so that an accepted edit can be seen to reset the error: the "12,5" case
    // expects null here, not "stale".
    QString error = QStringLiteral("stale");
    const bool answer = formatter->isPartialStringValid(&proposed, original, originalSelection, &error);
    // Cleared again because the event outlives this call; a backspace left behind would reach the
    // validation in later tests.
    Formatter::setCurrentKeyEvent({});
    return {answer, proposed.text, proposed.selection, proposed.handedBack, error};
}

const Formatter::KeyEvent backspace{Formatter::KeyEvent::KeyDown, QString(QChar(0x007F))};

void type(QLineEdit &edit, Qt::Key key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &release);
}

} // namespace

TEST(ZVFormatter, MadeWithTheBaseDefaults)
{
    const auto a = ZVFormatter::amountFormatter();
    const auto p = ZVFormatter::percentageFormatter();
    ASSERT_TRUE(a && p);
    EXPECT_NE(a.get(), p.get());
    EXPECT_TRUE(a->isPartialStringValidationEnabled());
    EXPECT_EQ(a->numberStyle(), p->numberStyle());
    EXPECT_EQ(a->maximumFractionDigits(), p->maximumFractionDigits());
}

TEST(ZVFormatter, PartialStringRules)
{
    // An empty text is accepted as it is.
    Outcome o = judge(QString(), 0, QStringLiteral("1"), {1, 0});
    EXPECT_TRUE(o.answer);
    EXPECT_FALSE(o.handedBack);

    // Insertions of accepted characters come back with the caret after them.
    o = judge(QStringLiteral("12,5"), 4, QStringLiteral("12,"), {3, 0});
    // False with handedBack set is no refusal: the caller is to take text and selection from the
    // proposal. A refusal also answers false, but leaves handedBack unset and gives an error.
    EXPECT_FALSE(o.answer);
    EXPECT_TRUE(o.handedBack);
    EXPECT_EQ(o.text, "12,5");
    EXPECT_EQ(o.selection, (Range{4, 0}));
    EXPECT_TRUE(o.error.isNull());

    // A pasted run is judged character by character.
    o = judge(QStringLiteral("1.5a2"), 5, QStringLiteral("1"), {1, 0});
    // The inserted run is ".5a2"; its one letter gets the whole run refused.
    EXPECT_FALSE(o.answer);
    EXPECT_FALSE(o.handedBack);
    EXPECT_EQ(o.text, "1.5a2");
    EXPECT_EQ(o.error, "Invalid characters");
    for (const char *refused : {"1a", "1-", "1 ", "1%"}) {
        o = judge(QString::fromLatin1(refused), 2, QStringLiteral("1"), {1, 0});
        EXPECT_FALSE(o.handedBack) << refused;
        EXPECT_EQ(o.error, "Invalid characters") << refused;
    }
}

TEST(ZVFormatter, DeletionAtAGroupBoundaryRemovesOneMore)
{
    // Backspace at the end of "12345": the proposed "1234" has its caret at 4,
    // so the character at 3 goes too and the caret moves back.
    Outcome o = judge(QStringLiteral("1234"), 4, QStringLiteral("12345"), {5, 0}, backspace);
    EXPECT_TRUE(o.handedBack);
    EXPECT_EQ(o.text, "123");
    EXPECT_EQ(o.selection, (Range{3, 0}));

    // Forward delete: q = p, index p - p/5.
    o = judge(QStringLiteral("12346"), 4, QStringLiteral("123456"), {4, 0});
    EXPECT_EQ(o.text, "1234");
    EXPECT_EQ(o.selection, (Range{4, 0}));
    // ... and nothing more when that index lies past the end.
    o = judge(QStringLiteral("1234"), 4, QStringLiteral("12345"), {4, 0});
    EXPECT_EQ(o.text, "1234");
    EXPECT_EQ(o.selection, (Range{4, 0}));

    // At p = 9 after a backspace: q = 8, index 8 - 1 = 7.
    o = judge(QStringLiteral("123456789"), 9, QStringLiteral("1234567890"), {10, 0}, backspace);
    // Index 7 of "123456789" holds the 8; the caret lands on q, the end of the shortened text.
    EXPECT_EQ(o.text, "12345679");
    EXPECT_EQ(o.selection, (Range{8, 0}));

    // Elsewhere, or when a selection was deleted, only the caret is set.
    o = judge(QStringLiteral("123"), 3, QStringLiteral("1234"), {4, 0}, backspace);
    EXPECT_EQ(o.text, "123");
    EXPECT_EQ(o.selection, (Range{3, 0}));
    o = judge(QStringLiteral("1234"), 4, QStringLiteral("123456"), {4, 2}, backspace);
    // Caret 4 after a backspace again, but two characters had been selected, so the 4 stays.
    EXPECT_EQ(o.text, "1234");
}

TEST(ZVFormatter, InALineEdit)
{
    QLineEdit edit;
    std::shared_ptr<ZVFormatter> formatter = ZVFormatter::amountFormatter();
    platform::FormatterValidator *validator = platform::FormatterValidator::attach(&edit, formatter);
    QString refusal;
    QObject::connect(validator, &platform::FormatterValidator::partialStringRefused,
                     [&refusal](const QString &error) { refusal = error; });

    edit.setText(QStringLiteral("12"));
    edit.setCursorPosition(1);
    type(edit, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(edit.text(), "12");
    EXPECT_EQ(refusal, "Invalid characters");

    refusal.clear();
    // The refused key left the caret at 1, so the text grows as 132, 13.2 and 13.,2. Putting a
    // handed-back text into the field must not send the caret to the end.
    for (const auto &[key, text] : {std::pair{Qt::Key_3, "3"}, {Qt::Key_Period, "."}, {Qt::Key_Comma, ","}}) {
        const int before = edit.cursorPosition();
        type(edit, key, QString::fromLatin1(text));
        EXPECT_EQ(edit.cursorPosition(), before + 1) << text;
    }
    EXPECT_EQ(edit.text(), "13.,2");
    EXPECT_TRUE(refusal.isEmpty());

    edit.selectAll();
    type(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "");
}
