/*
 * Drives two multi-line text controls in a window by key presses and clicks, and checks their
 * geometry, focus, caret and drawing. The shared fixture builds the window and links three of its
 * fields into a key-view loop; a test then gives the focus to an inner text view, sends keys or
 * clicks, and reads back frames, text, the first responder or the log that listen fills. The
 * expected heights of growing text come from a line height measured at run time, because it
 * depends on the font. The focus has to be given before typing, since keys go to whatever holds
 * it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTextCursor>
#include <QTextEdit>

#include "controls/QVBlueTextAreaWithScroll.h"
#include "controls/QVTextArea.h"
#include "controls/QVTextView.h"
#include "kit/QVSmallScrollView.h"
#include "kit/ZVView.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Cursor.h"
#include "tests/controls/ControlsTestSupport.h"

using controlstest::WindowFixture;

namespace {

// A flipped window content with a text area, a blue text area and two
// fields around them in the key-view loop.
struct AreaFixture : ::testing::Test, WindowFixture {
    AreaFixture() : WindowFixture(460, 400, true) {}

    QVTextArea *area = nullptr;
    QVBlueTextAreaWithScroll *blue = nullptr;
    ZVTextField *before = nullptr;
    ZVTextField *after = nullptr;

    void SetUp() override
    {
        before = new ZVTextField(QRectF(20, 10, 150, 22));
        area = new QVTextArea(QRectF(20, 50, 200, 30));
        after = new ZVTextField(QRectF(20, 200, 150, 22));
        auto *header = new ZVView(QRectF(240, 0, 220, 400));
        header->setBackgroundColor(platform::Color::fromBytes(52, 109, 170));
        blue = new QVBlueTextAreaWithScroll(QRectF(10, 50, 190, 21));
        header->addSubview(blue);
        for (platform::View *v : std::initializer_list<platform::View *>{before, area, after, header})
            root->addSubview(v);
        // The loop runs before, area, after and back to before. It links the area's inner text
        // view, because that is what takes the focus; the area itself refuses it. The blue area is
        // given no link here.
        before->setNextKeyView(area->field());
        area->field()->setNextKeyView(after);
        after->setNextKeyView(before);
    }

    // Types text into the text view that has the focus; "\n" is Return.
    void typeLines(const QString &text)
    {
        for (QChar c : text) {
            if (c == QLatin1Char('\n'))
                pressReturn();
            else
                type(QString(c));
        }
    }
    double lineHeight()
    {
        // One line of the area's text as the text view measures it.
        QVTextArea probe(QRectF(0, 0, 200, 2));
        // The box is 2 points high, so the minimum it sets is too small to hide the height of the
        // single line.
        return probe.field()->frame().height();
    }
    void sheet(const char *name)
    {
        const QByteArray dir = qgetenv("BILLWRIGHT_CONTROLS_LOOK_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        root->imageOfBounds(2.0).save(QString::fromLocal8Bit(dir) + QStringLiteral("/areas-%1.png").arg(QLatin1String(name)));
    }
};

} // namespace

TEST_F(AreaFixture, TheAreaIsItsBoxGrownByTheRing)
{
    // The box of 200 by 30 gives a minimum of 28 for the text, and the frame adds 15 to it, 43 in
    // all. In width the ring adds 4 at either side, which makes 208. minHeight here measures the
    // inner text and not the whole frame.
    EXPECT_EQ(area->minHeight(), 28);
    EXPECT_EQ(area->field()->minSize().height(), 28);
    EXPECT_EQ(area->frame().topLeft(), QPointF(16, 46));
    EXPECT_EQ(area->frame().width(), 208);
    EXPECT_EQ(area->field()->frame(), QRectF(3, 8, 202, 28));
    EXPECT_EQ(area->frame().height(), 28 + 15);
    EXPECT_FALSE(area->isEditing());
    EXPECT_FALSE(area->showBorder());
    EXPECT_FALSE(area->isEnterActionEnabled());
    EXPECT_FALSE(area->acceptsFirstResponder());
}

TEST_F(AreaFixture, TheHeightFollowsTheLinesAboveTheMinimum)
{
    const double line = lineHeight();
    ASSERT_GT(line, 10);
    ASSERT_LT(line, 20);
    struct Case {
        double minimum;
    };
    // The two minimums cover both branches of the maximum. With a line of 14 points, 0 gives
    // frames of 29, 43 and 57, while 30 holds the first two at 45 and lets the third grow to 57.
    for (double minimum : {0.0, 30.0}) {
        SCOPED_TRACE(minimum);
        area->field()->setText(QString());
        area->setMinHeight(minimum);
        EXPECT_EQ(area->frame().height(), std::max(minimum, line) + 15) << "at once, before any text";
        ASSERT_TRUE(window->makeFirstResponder(area->field()));
        QList<double> heights;
        typeLines("one");
        heights.append(area->frame().height());
        typeLines("\ntwo");
        heights.append(area->frame().height());
        typeLines("\nthree");
        heights.append(area->frame().height());
        for (int lines = 1; lines <= 3; ++lines)
            EXPECT_NEAR(heights[lines - 1], std::max(minimum, lines * line) + 15, 1.0) << lines << " lines";
        EXPECT_EQ(area->frame().topLeft(), QPointF(16, 46));
        EXPECT_EQ(area->frame().width(), 208);
        EXPECT_EQ(area->field()->frame().height() + 15, area->frame().height());

        // Deleting the last line takes the area back.
        for (int i = 0; i < 6; ++i)
            press(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\x08"));
        // Six presses remove "\nthree", the line break and its five letters, so the height has to
        // be that of two lines again.
        EXPECT_EQ(area->frame().height(), heights[1]);
        window->makeFirstResponder(nullptr);
    }
}

TEST_F(AreaFixture, TabMovesTheFocusAndReturnTypesOrTells)
{
    listen("enter", area->enterPressedActions());
    ASSERT_TRUE(window->makeFirstResponder(area->field()));
    typeLines("a");
    pressTab();
    EXPECT_EQ(window->firstResponder(), after);
    ASSERT_TRUE(window->makeFirstResponder(area->field()));
    // The key carries a tab as its text, so a view that typed it would show up in the string
    // compared below.
    press(Qt::Key_Backtab, Qt::ShiftModifier, QStringLiteral("\t"));
    EXPECT_EQ(window->firstResponder(), before);
    EXPECT_EQ(area->field()->string(), QStringLiteral("a")) << "no tab typed";

    ASSERT_TRUE(window->makeFirstResponder(area->field()));
    area->field()->setText(QStringLiteral("a"));
    area->field()->editor()->moveCursor(QTextCursor::End);
    // Two lines can fit into the initial minimum of 28, and then Return would not change the
    // height; with 0 the second line has to show.
    area->setMinHeight(0);
    const double height = area->frame().height();
    pressReturn();
    EXPECT_EQ(area->field()->string(), QStringLiteral("a\n"));
    EXPECT_GT(area->frame().height(), height);
    EXPECT_TRUE(log.isEmpty());

    // From here Return is told instead of typed. The sender is the area, not the inner text view
    // in which the key was pressed.
    area->setEnterActionEnabled(true);
    pressReturn();
    EXPECT_EQ(area->field()->string(), QStringLiteral("a\n"));
    EXPECT_EQ(log, QStringList{"enter"});
    EXPECT_EQ(listeners.front()->senders, QList<QObject *>{area});
}

TEST_F(AreaFixture, LeavingPutsTheCaretAtTheEnd)
{
    ASSERT_TRUE(window->makeFirstResponder(area->field()));
    EXPECT_TRUE(area->isEditing());
    typeLines("hello\nworld");
    // Selects the two characters from 2 to 4, so that leaving has both a selection to drop and a
    // caret to move. The end is 11: five letters, the line break, five letters.
    QTextCursor cursor = area->field()->editor()->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    area->field()->editor()->setTextCursor(cursor);
    ASSERT_TRUE(window->makeFirstResponder(after));
    EXPECT_FALSE(area->isEditing());
    const QTextCursor left = area->field()->editor()->textCursor();
    EXPECT_FALSE(left.hasSelection());
    EXPECT_EQ(left.position(), 11);
}

TEST_F(AreaFixture, TheAreaDrawsTheBoxOrTheRingOrNothing)
{
    // Samples the middle row at one pixel per point, counted from the area's left edge. The box
    // starts at 4, so 2 lies in the ring's margin, 4 on the box's edge and 10 inside it.
    const auto pixel = [this](int x) {
        const QImage image = area->imageOfBounds(1.0);
        return image.pixelColor(x, int(area->frame().height() / 2));
    };
    EXPECT_EQ(pixel(4).alpha(), 0) << "no border, no focus: nothing";
    EXPECT_EQ(pixel(10).alpha(), 0);
    area->setShowBorder(true);
    EXPECT_GT(pixel(4).alpha(), 0) << "the box's edge";
    EXPECT_EQ(pixel(10), QColor(Qt::white));
    EXPECT_EQ(pixel(2).alpha(), 0);
    ASSERT_TRUE(window->makeFirstResponder(area->field()));
    EXPECT_GT(pixel(2).alpha(), 0) << "the ring outside the box";
    sheet("focused");
    window->makeFirstResponder(nullptr);
    area->field()->setText(QStringLiteral("Thank you for your business.\nPayment within 30 days."));
    blue->setMinHeight(44);
    blue->setMaxHeight(80);
    blue->field()->setText(QStringLiteral("Redesign of the shop.\nSecond phase."));
    sheet("normal");
}

TEST_F(AreaFixture, TheBlueAreaGrowsBetweenItsBoundsThenScrolls)
{
    // The blue area's bounds count the whole frame, unlike the white area's minimum: 30 is the 15
    // points of the scroll view and 15 around it.
    EXPECT_EQ(blue->frame(), QRectF(6, 46, 198, 30));
    EXPECT_EQ(blue->minHeight(), 30);
    EXPECT_EQ(blue->maxHeight(), QVBlueTextAreaWithScroll::noLimit);
    EXPECT_EQ(blue->scrollView()->frame(), QRectF(3, 8, 190, 15));

    blue->setMinHeight(44);
    blue->setMaxHeight(80);
    EXPECT_EQ(blue->frame().height(), 30) << "the bounds wait for the next text";
    // Listening starts after the bounds are set, so the log counts typed changes alone.
    const int told = [&] {
        listen("height", blue->textAreaHeightChanged());
        return 0;
    }();
    Q_UNUSED(told);

    const double line = lineHeight();
    ASSERT_TRUE(window->makeFirstResponder(blue->field()));
    QList<double> heights;
    // With a line of 14 points the wanted heights are 29, 43, 57, 71, 85 and 99, which the bounds
    // turn into 44, 44, 57, 71, 80 and 80. The first round types one character and the five others
    // two, 11 changes in all.
    for (int lines = 1; lines <= 6; ++lines) {
        typeLines(lines == 1 ? QStringLiteral("x") : QStringLiteral("\nx"));
        heights.append(blue->frame().height());
        EXPECT_NEAR(heights.back(), std::clamp(lines * line + 15, 44.0, 80.0), 1.0) << lines << " lines";
        EXPECT_EQ(blue->scrollView()->frame().height(), heights.back() - 15);
    }
    EXPECT_EQ(heights.back(), 80);
    EXPECT_GT(blue->field()->frame().height(), blue->scrollView()->contentSize().height()) << "the text scrolls";
    EXPECT_GT(blue->scrollView()->contentView()->bounds().y(), 0) << "to the caret on the last line";
    sheet("blue-scrolling");
    // Once per change of the text, also while held at a bound.
    EXPECT_EQ(log.size(), 11);

    for (int i = 0; i < 10; ++i)
        press(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\x08"));
    EXPECT_EQ(blue->frame().height(), 44) << "never below the least height";
}

TEST_F(AreaFixture, AClickBelowTheTextPutsTheCaretAtTheEnd)
{
    // A minimum of 60 leaves empty room under the one line. The scroll view then covers x from 3
    // to 193 and y from 8 to 53, so a click at 196 misses it and one at 60, 45 falls below the
    // text.
    blue->setMinHeight(60);
    blue->field()->setText(QStringLiteral("notes"));
    ASSERT_EQ(blue->frame().height(), 60);
    // Right of the scroll view: nothing.
    uitest::click(window, WindowFixture::inWindow(blue, QPointF(blue->frame().width() - 2, 30)));
    EXPECT_NE(window->firstResponder(), blue->field());
    // Below the text, inside the scroll view.
    uitest::click(window, WindowFixture::inWindow(blue, QPointF(60, 45)));
    EXPECT_EQ(window->firstResponder(), blue->field());
    EXPECT_EQ(blue->field()->editor()->textCursor().position(), 5);

    // A selection stays as it is.
    QTextCursor cursor = blue->field()->editor()->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    blue->field()->editor()->setTextCursor(cursor);
    uitest::click(window, WindowFixture::inWindow(blue, QPointF(100, 45)));
    EXPECT_EQ(blue->field()->editor()->textCursor().selectionStart(), 1);
    EXPECT_EQ(blue->field()->editor()->textCursor().selectionEnd(), 3);

    blue->resetCursorRects();
    ASSERT_FALSE(blue->cursorRects().empty());
    EXPECT_EQ(blue->cursorRects().back().rect, blue->scrollView()->frame());
    EXPECT_EQ(blue->cursorRects().back().cursor.shape(), platform::Cursor::iBeam().shape());
}

// Every notes area, the white one of the invoice and the blue one of a
// project, takes Tab and Shift-Tab as a move of the keyboard, never as a tab
// typed into the notes; Return types a new line; a key with Control does in
// the blue area what it does in the white one.
TEST_F(AreaFixture, EveryNotesAreaMovesOnByTab)
{
    struct Area {
        const char *name;
        QVTextView *text;
    };
    const Area areas[] = {{"the white area", area->field()}, {"the blue area", blue->field()}};
    struct Key {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier},
                        {"Shift-Tab", Qt::Key_Backtab, Qt::ShiftModifier},
                        {"Control-Tab", Qt::Key_Tab, Qt::ControlModifier}};
    for (const Key &k : keys) {
        QStringList outcomes;
        for (const Area &a : areas) {
            SCOPED_TRACE(std::string(a.name) + ", " + k.name);
            a.text->setText(QString());
            ASSERT_TRUE(window->makeFirstResponder(a.text));
            typeLines("a");
            press(k.key, k.modifiers, QStringLiteral("\t"));
            const bool left = window->firstResponder() != a.text;
            // Plain Tab and Shift-Tab are held to a fixed result. What Control-Tab does is left
            // open here; the comparison after the loop merely wants the same from both areas.
            if (k.modifiers == Qt::NoModifier || k.modifiers == Qt::ShiftModifier) {
                EXPECT_EQ(a.text->string(), QStringLiteral("a")) << "a tab was typed into the notes";
                EXPECT_TRUE(left) << "the keyboard stayed in the notes";
            }
            outcomes << a.text->string() + (left ? QStringLiteral(" left") : QStringLiteral(" stayed"));
        }
        EXPECT_EQ(outcomes.constFirst(), outcomes.constLast()) << k.name << " does otherwise in the blue area";
    }
    ASSERT_TRUE(window->makeFirstResponder(blue->field()));
    blue->field()->setText(QStringLiteral("a"));
    blue->field()->editor()->moveCursor(QTextCursor::End);
    pressReturn();
    EXPECT_EQ(blue->field()->string(), QStringLiteral("a\n"));
    EXPECT_EQ(window->firstResponder(), blue->field());
    window->makeFirstResponder(nullptr);
}

// A click on the text, or in the box above it, takes the keyboard into the
// area: what is typed next goes there, not into the field edited before.
TEST_F(AreaFixture, AClickInTheAreaTakesTheTyping)
{
    area->setShowBorder(true);
    area->field()->setText(QStringLiteral("Notes"));
    // The centre is at 104, 22. The other point, 104, 6, lies between the box's edge at 4 and the
    // text view's top at 8, so it hits the area and not the text.
    const QPointF onTheText = area->field()->frame().center();
    const QPointF inTheBox(area->bounds().width() / 2, 6);
    ASSERT_FALSE(area->field()->frame().contains(inTheBox));
    for (const QPointF &at : {onTheText, inTheBox}) {
        // Each round starts with the keyboard in the other field, so the click has to move it.
        // That field still holds a single 1 after two rounds, so the second 1 replaces the first.
        ASSERT_TRUE(window->makeFirstResponder(before));
        type(QStringLiteral("1"));
        uitest::click(window, WindowFixture::inWindow(area, at));
        EXPECT_EQ(window->firstResponder(), area->field());
        EXPECT_TRUE(area->field()->editor()->hasFocus());
        EXPECT_TRUE(area->field()->shouldDrawInsertionPoint());
        EXPECT_TRUE(area->isEditing());
        type(QStringLiteral("x"));
    }
    EXPECT_EQ(before->text(), QStringLiteral("1"));
    EXPECT_EQ(area->field()->text().count(QLatin1Char('x')), 2) << area->field()->text().toStdString();
    EXPECT_TRUE(area->field()->text().endsWith(QLatin1Char('x'))) << "a click in the box puts the caret at the end";
}
