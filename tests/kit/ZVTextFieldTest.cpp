/*
 * Types, pastes, clicks and sends input events into a ZVTextField in a window, then checks which
 * action lists it informs, in what order, and which text is left. FieldFixture builds a window
 * with two fields and attaches a Recorder to each of the eight lists of the first; they all write
 * to one log, so the log shows the order across lists. The second field gives the focus a place to
 * go. The table-driven tests drop the focus, set the text and focus again before each case, so
 * that no edit carries over from the case before.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>

#include "kit/ZVTextField.h"
#include "kit/ZVView.h"
#include "platform/ui/Menu.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Window;

namespace {

// Notes the name of the list that told it.
class Recorder : public QObject {
public:
    // The log belongs to the fixture and must outlive the recorder.
    Recorder(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}
    void told(QObject *sender)
    {
        m_log->append(m_name);
        lastSender = sender;
    }
    // The object the list passed along, kept so that a test can check that it is the field.
    QObject *lastSender = nullptr;

private:
    QString m_name;
    QStringList *m_log;
};

struct FieldFixture : ::testing::Test {
    Window *window = nullptr;
    ZVView *root = nullptr;
    ZVTextField *field = nullptr;
    ZVTextField *other = nullptr;
    QStringList log;
    // Held by pointer because the lists keep the address of each Recorder, which must not change
    // when the vector grows.
    std::vector<std::unique_ptr<Recorder>> recorders;

    void SetUp() override
    {
        window = uitest::makeWindow(300, 120);
        root = new ZVView(QRectF(0, 0, 300, 120));
        window->setContentView(root);
        field = new ZVTextField(QRectF(10, 10, 200, 22));
        other = new ZVTextField(QRectF(10, 60, 200, 22));
        root->addSubview(field);
        root->addSubview(other);
        // Gives Tab a next field to move to, which the Tab case needs in order to see the field
        // resign.
        window->setAutorecalculatesKeyViewLoop(true);
        window->makeKeyWindow();
        QApplication::setActiveWindow(window);
        // Lets the events of activation run before the recorders are attached, so they leave
        // nothing in the log.
        QCoreApplication::processEvents();
        // The order of these calls fixes the indexes in recorders, from becomeActive at 0 to abort
        // at 7. SendersAreTheField relies on changed being at 3.
        listen("becomeActive", field->becomeActiveActions());
        listen("resign", field->resignResponderActions());
        listen("begin", field->beginEditingActions());
        listen("changed", field->textChangedActions());
        listen("enter", field->enterPressedActions());
        listen("esc", field->escPressedActions());
        listen("end", field->endEditingActions());
        listen("abort", field->abortEditingActions());
    }
    // The recorders are members and are destroyed later, so they can still be told something while
    // the window goes away.
    void TearDown() override { delete window; }

    void listen(const QString &name, ZVActionList *list)
    {
        recorders.push_back(std::make_unique<Recorder>(name, &log));
        list->addTarget(recorders.back().get(), &Recorder::told);
    }
    // A failed ASSERT in a helper leaves only the helper, so the test that called it goes on.
    void focus() { ASSERT_TRUE(window->makeFirstResponder(field)); }
    // Sends the character as the text of a key press with an unknown key code, so the field has
    // only the text to go by. No release is sent.
    void type(const QString &text)
    {
        for (QChar c : text)
            uitest::key(window, QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
    // Sends the release as well, since Esc is told on release and not on press.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
    {
        uitest::key(window, QEvent::KeyPress, key, mods, text);
        uitest::key(window, QEvent::KeyRelease, key, mods, text);
    }
    void paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        // Goes through the keyboard shortcut, so the paste takes the same way into the editor as a
        // user's. The text is the control character that Ctrl+V produces.
        press(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    }
};

} // namespace

TEST_F(FieldFixture, KeySequencesInformTheListsInOrder)
{
    struct Case {
        const char *name;
        std::function<void(FieldFixture &)> keys;
        QStringList expected;
    };
    // Each expected list starts with becomeActive because the log is cleared before the field gets
    // the focus. Begin appears only once the text changes, so Return alone gives enter and end
    // without it.
    const Case cases[] = {
        {"type then Return",
         [](FieldFixture &f) {
             f.type("a");
             f.press(Qt::Key_Return, Qt::NoModifier, "\r");
         },
         {"becomeActive", "begin", "changed", "enter", "end"}},
        {"Return alone", [](FieldFixture &f) { f.press(Qt::Key_Return, Qt::NoModifier, "\r"); },
         {"becomeActive", "enter", "end"}},
        {"keypad Enter", [](FieldFixture &f) { f.press(Qt::Key_Enter, Qt::KeypadModifier, "\r"); },
         {"becomeActive", "enter", "end"}},
        {"type twice then Tab",
         [](FieldFixture &f) {
             // Two characters give two changed messages but a single begin, since both belong to
             // one edit.
             f.type("ab");
             f.press(Qt::Key_Tab, Qt::NoModifier, "\t");
         },
         {"becomeActive", "begin", "changed", "changed", "end", "resign"}},
        {"Esc press informs nothing until the release",
         [](FieldFixture &f) {
             uitest::key(f.window, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
             // Marks the point between press and release, so the expected list shows on which side
             // of it esc falls.
             f.log.append("|");
             uitest::key(f.window, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, "\x1b");
         },
         {"becomeActive", "|", "esc"}},
        {"Esc held down informs once",
         [](FieldFixture &f) {
             uitest::key(f.window, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
             // The last argument marks an automatic repeat. A held key arrives here as pairs of
             // release and press, and only the final release, which is no repeat, may inform the
             // list.
             uitest::key(f.window, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, "\x1b", true);
             uitest::key(f.window, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b", true);
             uitest::key(f.window, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, "\x1b");
         },
         {"becomeActive", "esc"}},
        {"abort after typing",
         [](FieldFixture &f) {
             f.type("x");
             EXPECT_TRUE(f.field->abortEditing());
             // The first call ended the edit, so there is nothing left to abort and the second
             // adds nothing to the log.
             EXPECT_FALSE(f.field->abortEditing());
         },
         {"becomeActive", "begin", "changed", "end", "resign", "abort"}},
        {"focus moves away by code",
         [](FieldFixture &f) { f.window->makeFirstResponder(f.other); },
         {"becomeActive", "end", "resign"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Leaving the field may inform end and resign for the previous case, so this and setText
        // come before the log is cleared.
        window->makeFirstResponder(nullptr);
        field->setText("start");
        log.clear();
        focus();
        c.keys(*this);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(FieldFixture, ReturnEndsEditingButKeepsTheFocusWithTheTextSelected)
{
    focus();
    type("12");
    press(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(window->firstResponder(), field);
    ASSERT_NE(field->currentEditor(), nullptr);
    // With all of the text selected, the next character replaces it, which is why typing 3 below
    // leaves "3" and not "123".
    EXPECT_EQ(field->currentEditor()->selectedText(), QString("12"));
    // The next change is a new edit with a begin of its own.
    log.clear();
    type("3");
    EXPECT_EQ(log, (QStringList{"begin", "changed"}));
    EXPECT_EQ(field->text(), QString("3"));
}

TEST_F(FieldFixture, AbortBringsBackTheTextFromTheStartOfEditing)
{
    field->setText("before");
    focus();
    type("after");
    // Getting the focus by code selects the text, so the typed word replaces "before" instead of
    // being added to it.
    EXPECT_EQ(field->text(), QString("after"));
    field->abortEditing();
    EXPECT_EQ(field->text(), QString("before"));
    EXPECT_FALSE(field->isEditing());
    // Unlike Return, an abort also gives up the focus.
    EXPECT_NE(window->firstResponder(), field);
}

TEST_F(FieldFixture, CharacterFilterIsAllOrNothing)
{
    // Allows the digits, comma and period. A change that brings in one character outside the set
    // is refused whole, not stripped down to what fits.
    field->setAvailableCharacters(ZVTextField::floatCharacters());
    struct Case {
        const char *name;
        QString start;
        std::function<void(FieldFixture &)> edit;
        QString expected;
    };
    const Case cases[] = {
        {"typed digits stay, a letter is refused", "", [](FieldFixture &f) { f.type("12a3"); }, "123"},
        {"paste of 12a is refused whole", "", [](FieldFixture &f) { f.paste("12a"); }, ""},
        {"paste of 12,5 is accepted", "", [](FieldFixture &f) { f.paste("12,5"); }, "12,5"},
        {"paste replacing the selection is judged too", "99", [](FieldFixture &f) { f.paste("1x"); }, "99"},
        {"backspace always deletes", "12,5",
         [](FieldFixture &f) {
             // End drops the selection made on focus and puts the caret last, so Backspace removes
             // only the 5. Without it the whole text would go.
             f.press(Qt::Key_End);
             f.press(Qt::Key_Backspace);
         },
         "12,"},
        {"cut always deletes", "12,5", [](FieldFixture &f) { f.press(Qt::Key_X, Qt::ControlModifier, "\x18"); }, ""},
        {"input-method commit outside the set is dropped", "",
         [](FieldFixture &f) {
             // A commit reaches the editor without a key press, so the filter has to judge this
             // way in separately. The e makes it drop the 7 too.
             QInputMethodEvent commit;
             commit.setCommitString("7e");
             QCoreApplication::sendEvent(f.field->currentEditor(), &commit);
         },
         ""},
        {"input-method commit inside the set goes in", "",
         [](FieldFixture &f) {
             QInputMethodEvent commit;
             commit.setCommitString("7.5");
             QCoreApplication::sendEvent(f.field->currentEditor(), &commit);
         },
         "7.5"},
        {"drop outside the set is refused", "1",
         [](FieldFixture &f) {
             // Sent straight to the editor, and handled before sendEvent returns, so the local
             // mime data lives long enough. The x refuses the drop although 1 is allowed.
             QMimeData data;
             data.setText("x1");
             QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(f.field->currentEditor(), &drop);
         },
         "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->makeFirstResponder(nullptr);
        // Set by code while the field has no focus, so the start text is in place before the edit
        // under test begins.
        field->setText(c.start);
        focus();
        c.edit(*this);
        EXPECT_EQ(field->text(), c.expected);
    }
    // No set at all lifts the filter, so letters go in again.
    field->setAvailableCharacters(std::nullopt);
    window->makeFirstResponder(nullptr);
    field->setText("");
    focus();
    type("ab");
    EXPECT_EQ(field->text(), QString("ab"));
}

TEST_F(FieldFixture, PresetCharacterSets)
{
    auto text = [](const ZVTextField::CharacterSet &set) {
        QString all;
        // Walking a fixed string gives the result a known order whatever the order inside the set.
        // The letter and the space are there to be left out by each preset.
        for (QChar c : QStringLiteral("0123456789,.-%:a ")) {
            if (set.contains(c))
                all.append(c);
        }
        return all;
    };
    EXPECT_EQ(text(ZVTextField::intCharacters()), QString("0123456789"));
    EXPECT_EQ(text(ZVTextField::floatCharacters()), QString("0123456789,."));
    EXPECT_EQ(text(ZVTextField::floatPercentage()), QString("0123456789,.-%"));
    // The hour set takes in the comma and the period besides the colon, so decimal hours can be
    // typed too.
    EXPECT_EQ(text(ZVTextField::hourCharacters()), QString("0123456789,.:"));
}

TEST_F(FieldFixture, ClickSelectsAllOnlyWhenAsked)
{
    field->setText("hello");
    field->setSelectAllOnEditing(true);
    uitest::click(window, QPointF(40, 20));
    ASSERT_NE(field->currentEditor(), nullptr);
    EXPECT_EQ(field->currentEditor()->selectedText(), QString("hello"));

    other->setText("world");
    // Lies in the second field, which covers y 60 to 82 and was not asked to select all. The click
    // gives it the focus and a caret but no selection.
    uitest::click(window, QPointF(40, 70));
    ASSERT_NE(other->currentEditor(), nullptr);
    EXPECT_EQ(window->firstResponder(), other);
    EXPECT_TRUE(other->currentEditor()->selectedText().isEmpty());
}

TEST_F(FieldFixture, NullTextBecomesEmptyText)
{
    field->setText("x");
    // A null QString is also empty, so isNull is the check that tells whether the field turned it
    // into real empty text.
    field->setText(QString());
    EXPECT_FALSE(field->text().isNull());
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(FieldFixture, ShadowAppliesToTextSetAfterIt)
{
    field->setText("a");
    field->setShadowColor(platform::Color::white());
    field->setYShadowOffset(-1);
    EXPECT_FALSE(field->attributedStringValue().attributesAt(0).shadow.has_value());
    // Setting the same text again is enough to pick up the shadow; the field must not skip it as
    // unchanged.
    field->setText("a");
    ASSERT_TRUE(field->attributedStringValue().attributesAt(0).shadow.has_value());
    EXPECT_EQ(field->attributedStringValue().attributesAt(0).shadow->offset(), QSizeF(0, -1));

    focus();
    // The shadow of the editor is checked after a new focus each time, so both settings are in
    // place when editing starts.
    EXPECT_TRUE(field->editorShadow().has_value());
    window->makeFirstResponder(nullptr);
    // A vertical offset of 0 means no shadow, even though the colour is still set.
    field->setYShadowOffset(0);
    focus();
    EXPECT_FALSE(field->editorShadow().has_value());
}

TEST_F(FieldFixture, ContextMenuComesFromTheNearestAncestorThatGivesOne)
{
    auto *holder = new ZVView(QRectF(0, 0, 300, 120));
    root->addSubview(holder);
    auto *inner = new ZVView(QRectF(0, 0, 300, 120));
    holder->addSubview(inner);
    // Moves the field two levels deeper, so the search goes from inner to holder and then to root.
    field->removeFromSuperview();
    inner->addSubview(field);
    const platform::Event e = platform::Event::mouseEvent(platform::Event::RightMouseDown, QPointF(20, 20), 0, window);
    EXPECT_EQ(field->menuForEvent(e), nullptr);
    platform::Menu menu;
    holder->setMenu(&menu);
    // The view directly above has no menu and is passed over; holder is the nearest one that gives
    // one.
    EXPECT_EQ(field->menuForEvent(e), &menu);
    platform::Menu own;
    field->setMenu(&own);
    // A menu set on the field itself is not used, only those of the views above it.
    EXPECT_EQ(field->menuForEvent(e), &menu);
    // The menu ends with this scope while the field lives until TearDown, so the field lets go of
    // it first.
    field->setMenu(nullptr);
}

TEST_F(FieldFixture, AlignmentReadsBackWhatWasStored)
{
    // The number is stored as given: 7 reads back as 7 and is not replaced by another value.
    for (unsigned long a : {0ul, 1ul, 2ul, 7ul}) {
        field->setTextAlignment(a);
        EXPECT_EQ(field->textAlignment(), a);
    }
    field->setTextAlignment(1);
    // The stored number also sets the alignment of the field, with 1 standing for right.
    EXPECT_EQ(field->alignment(), platform::TextAlignment::Right);
}

TEST_F(FieldFixture, SendersAreTheField)
{
    focus();
    type("q");
    // Index 3 is the recorder of the changed list, by the order of the listen calls in SetUp.
    EXPECT_EQ(recorders[3]->lastSender, field);
}
