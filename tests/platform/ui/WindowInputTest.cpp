// Input fed through the window system (QTest's functions on the QWindow), so
// that Qt's own double-click, focus and key delivery run before our views.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <functional>
#include <tuple>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Event.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Event;
using platform::TextField;
using platform::View;
using platform::Window;

namespace {

// Base for the views in these tests, used bare wherever a plain container is enough; the recording
// views below add only their own overrides.
class InputRootView : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// Notes the click count of every mouse-down and mouse-up that reaches it.
class InputCountView : public InputRootView {
public:
    using InputRootView::InputRootView;
    // One entry is added per event, in order of arrival, so comparing the list with {1, 2} checks
    // both that two presses came and which count each one carried.
    void mouseDown(const Event &e) override { downs.append(e.clickCount()); }
    void mouseUp(const Event &e) override { ups.append(e.clickCount()); }
    QList<int> downs;
    QList<int> ups;
};

// A responder that tells a listener as it becomes first responder, as the
// kit's fields tell their "become active" listeners.
class InputEagerView : public InputRootView {
public:
    using InputRootView::InputRootView;
    bool acceptsFirstResponder() const override { return true; }
    // Records what the window looks like at the moment of asking, lets the listener act, and only
    // then answers with accepts. The listener may therefore change the first responder before the
    // window learns the answer.
    bool becomeFirstResponder() override
    {
        // Raised before the listener runs, because the listener may lead back here through
        // makeFirstResponder. The guard below then ends such a recursion at the 40th call, and the
        // test fails on the count instead of exhausting the stack.
        ++asked;
        // Read before the listener is called, since the listener may make another view first.
        firstWhileAsked = window() ? window()->firstResponder() : nullptr;
        // Far beyond any sane depth: the window asked again and again.
        if (asked < 40 && listener)
            listener();
        return accepts;
    }
    // Empty unless a test sets it; a view without one simply counts the call and answers.
    std::function<void()> listener;
    bool accepts = true;
    int asked = 0;
    // Stays null if the view was never asked, or was asked while in no window.
    platform::Responder *firstWhileAsked = nullptr;
};

// Gives each test a fresh 400 by 300 window with a root view filling it. Tests add their views to
// root; whatever is still in the window at the end goes with it, so a test deletes only what it
// took out or wants gone earlier.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = uitest::makeWindow(400, 300);
        root = new InputRootView(QRectF(0, 0, 400, 300));
        window->setContentView(root);
        window->activateWindow();
        // windowHandle() is null until a widget has its native window, so makeWindow has to return
        // a window that already has one.
        window->windowHandle()->requestActivate();
        // Waits at most two seconds and drops the result on purpose: a platform that doesn't
        // report activation in time doesn't fail the set-up by itself.
        static_cast<void>(QTest::qWaitForWindowActive(window, 2000));
    }
    void TearDown() override { delete window; }

    QWindow *handle() const { return window->windowHandle(); }
    // QTest types strings into widgets only; the window gets them key by key.
    void typeKeys(const QString &text, QWindow *into = nullptr) const
    {
        // Qt's key codes for Latin letters, digits and common signs equal the upper-case character
        // code, so "a" goes out as Qt::Key_A with the text "a", and "5" as Qt::Key_5. No Shift is
        // ever sent, even for a capital.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, into ? into : handle(), Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
    }
    // The point is in window coordinates, as the mouse functions on handle() expect. The view must
    // already be in the window, since mapTo needs an ancestor to map to. For a view of 100 by 100
    // the centre is (49, 49) in its own coordinates, because QRect rounds down.
    static QPoint centreOf(View *view) { return view->mapTo(view->window(), view->rect().center()); }

    Window *window = nullptr;
    InputRootView *root = nullptr;
};

} // namespace

// Runs each gesture on a new view and compares the complete lists of counts, so a press delivered
// twice, or lost, fails as surely as one with a wrong count.
TEST_F(WindowInputTest, EveryPressComesOnceWithQtsDoubleClickCount)
{
    struct Case {
        const char *name;
        int clicks;
        int doubleClicks;
        // Expected for the downs and the ups alike. A double click is two presses, so it adds 1
        // and 2, and five of them make ten entries.
        QList<int> counts;
    };
    // QTest spaces separate gestures further apart than a double click.
    const Case cases[] = {
        {"one click", 1, 0, {1}},
        {"a double click", 0, 1, {1, 2}},
        {"two clicks with a pause", 2, 0, {1, 1}},
        {"ten quick clicks as five double clicks", 0, 5, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
    };
    for (const Case &c : cases) {
        // A new view for each case starts with empty lists.
        auto *view = new InputCountView(QRectF(20, 20, 100, 100));
        root->addSubview(view);
        for (int i = 0; i < c.clicks; ++i)
            QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, centreOf(view));
        for (int i = 0; i < c.doubleClicks; ++i)
            QTest::mouseDClick(handle(), Qt::LeftButton, Qt::NoModifier, centreOf(view));
        EXPECT_EQ(view->downs, c.counts) << c.name;
        EXPECT_EQ(view->ups, c.counts) << c.name << ": an up carries the count of its down";
        // Taken out and deleted so that the next case's view, which has the same frame, is the
        // only one at that place.
        view->removeFromSuperview();
        delete view;
    }
}

TEST_F(WindowInputTest, APressQuicklyAfterADoubleClickCountsThree)
{
    QStyleHints *hints = QGuiApplication::styleHints();
    // The interval belongs to the whole application, so the old value is kept to be put back
    // below.
    const int interval = hints->mouseDoubleClickInterval();
    // Longer than the pause QTest leaves between two gestures.
    hints->setMouseDoubleClickInterval(1000);
    auto *view = new InputCountView(QRectF(20, 20, 100, 100));
    root->addSubview(view);
    // A click elsewhere ends whatever series came before.
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    QTest::mouseDClick(handle(), Qt::LeftButton, Qt::NoModifier, centreOf(view));
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, centreOf(view));
    // Put back before the check; a longer interval left behind could join the separate clicks of
    // later tests into one series.
    hints->setMouseDoubleClickInterval(interval);
    // The double click gives 1 and 2, and the single press that follows within the 1000 ms gives
    // 3. The click at (300, 250) lies outside the view and leaves no entry.
    EXPECT_EQ(view->downs, (QList<int>{1, 2, 3}));
}

// A view that ignores the mouse lets a click through to the view under it,
// for Qt's own delivery too: a native widget it holds (an editor, say) gets
// nothing, and Qt finds the view under it at that point (as for the cursor,
// tooltips and drops). Taken back, the click is the native widget's.
TEST_F(WindowInputTest, AViewThatIgnoresTheMouseLetsClicksThroughToTheViewUnderIt)
{
    // A plain QWidget rather than a View, so presses reach it by Qt's delivery alone.
    struct InputPressCounter : QWidget {
        using QWidget::QWidget;
        void mousePressEvent(QMouseEvent *event) override
        {
            ++presses;
            // An accepted press isn't passed on to the parent widget, here the covering view.
            event->accept();
        }
        int presses = 0;
    };
    // The cover is added second and lies wholly within this view's frame, so the clicked point is
    // inside both and only the stacking and the ignore setting decide who gets it.
    auto *under = new InputCountView(QRectF(20, 20, 300, 200));
    root->addSubview(under);
    auto *cover = new InputCountView(QRectF(60, 60, 120, 80));
    root->addSubview(cover);
    auto *native = new InputPressCounter(cover);
    native->setGeometry(0, 0, 120, 80);
    // Qt keeps a child hidden when it is added to a parent that already shows, until it is shown
    // explicitly.
    native->show();
    const QPoint point = centreOf(cover);

    cover->setIgnoresMouse(true);
    // Checks Qt's own lookup apart from the click, because the cursor, tooltips and drops rely on
    // it without a mouse press.
    EXPECT_EQ(window->childAt(point), under);
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(under->downs, QList<int>{1});
    EXPECT_TRUE(cover->downs.isEmpty());
    EXPECT_EQ(native->presses, 0);

    cover->setIgnoresMouse(false);
    EXPECT_EQ(window->childAt(point), native);
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_EQ(native->presses, 1);
    // Still the single entry from the first click, so the second one did not reach the lower view
    // as well.
    EXPECT_EQ(under->downs, QList<int>{1});
}

TEST_F(WindowInputTest, ADoubleClickWhosePressesAMonitorSwallowsReachesNoView)
{
    auto *view = new InputCountView(QRectF(20, 20, 100, 100));
    root->addSubview(view);
    int seen = 0;
    platform::EventMonitor *monitors = platform::EventMonitor::shared();
    // The mask limits the monitor to left presses, and returning false keeps the event from going
    // further. Releases are not monitored, which is why only the downs are checked below.
    const int monitor = monitors->addLocalMonitor(platform::Application::maskForType(Event::LeftMouseDown),
                                                  [&seen](const Event &) {
                                                      ++seen;
                                                      return false;
                                                  });
    QTest::mouseDClick(handle(), Qt::LeftButton, Qt::NoModifier, centreOf(view));
    // The monitors are shared by the whole process and this one holds a reference to the local
    // counter, so it must be gone before the test returns.
    monitors->removeMonitor(monitor);
    EXPECT_EQ(seen, 2) << "the monitor sees each press once";
    EXPECT_TRUE(view->downs.isEmpty());
}

TEST_F(WindowInputTest, ADoubleClickInATextFieldSelectsTheWord)
{
    auto *field = new TextField(QRectF(20, 20, 200, 24));
    root->addSubview(field);
    field->setStringValue(QStringLiteral("hello world"));
    // Twelve pixels in from the left edge falls within the first word.
    QTest::mouseDClick(handle(), Qt::LeftButton, Qt::NoModifier, field->mapTo(window, QPoint(12, 12)));
    // Asserted rather than expected, because the next line uses the editor.
    ASSERT_NE(field->currentEditor(), nullptr);
    EXPECT_EQ(field->currentEditor()->selectedText(), QStringLiteral("hello"));
}

TEST_F(WindowInputTest, AResponderThatIsAskedSeesItselfFirstAndMayAskAgain)
{
    struct Case {
        const char *name;
        bool accepts;
        bool listenerAsksForAnother;
        // When false, the role ends with the other view if the listener asked for it, and
        // otherwise with the window.
        bool endsFirst; // the clicked view ends as first responder
    };
    const Case cases[] = {
        {"accepts", true, false, true},
        {"refuses", false, false, false},
        {"its listener makes another first", true, true, false},
    };
    for (const Case &c : cases) {
        auto *eager = new InputEagerView(QRectF(20, 20, 100, 40));
        auto *other = new InputEagerView(QRectF(20, 100, 100, 40));
        root->addSubview(eager);
        root->addSubview(other);
        eager->accepts = c.accepts;
        // Runs inside eager's becomeFirstResponder. Asking for eager again must return without
        // asking it a second time; asking for other must win, although eager still answers true
        // afterwards.
        eager->listener = [&] {
            if (c.listenerAsksForAnother)
                window->makeFirstResponder(other);
            else
                window->makeFirstResponder(eager);
        };
        QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, centreOf(eager));
        EXPECT_EQ(eager->asked, 1) << c.name;
        // The window has to name the view first responder before asking it, or a listener that
        // looks would still see the previous one.
        EXPECT_EQ(eager->firstWhileAsked, eager) << c.name;
        if (c.endsFirst)
            EXPECT_EQ(window->firstResponder(), eager) << c.name;
        else if (c.listenerAsksForAnother)
            EXPECT_EQ(window->firstResponder(), other) << c.name;
        else
            EXPECT_EQ(window->firstResponder(), window) << c.name << ": back to the window";
        // Takes the role away from both views before they are deleted.
        window->makeFirstResponder(nullptr);
        delete eager;
        delete other;
    }
}

// Types into a field, makes it unreachable in one of three ways, and types again. The text must
// stay as it was, and both the window's first responder and Qt's focus must have left the field.
TEST_F(WindowInputTest, KeysNeverReachAFieldThatHidOrLeftTheWindow)
{
    enum class Gone { PaneHidden, FieldHidden, PaneRemoved };
    const std::pair<Gone, const char *> cases[] = {
        {Gone::PaneHidden, "its pane hidden"},
        {Gone::FieldHidden, "the field hidden"},
        {Gone::PaneRemoved, "its pane taken out of the window"},
    };
    for (const auto &[gone, name] : cases) {
        auto *pane = new InputRootView(QRectF(0, 0, 400, 300));
        root->addSubview(pane);
        auto *field = new TextField(QRectF(20, 20, 200, 24));
        pane->addSubview(field);
        QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, centreOf(field));
        typeKeys(QStringLiteral("555"));
        // Proves that typing reaches the field at first; without this the unchanged text below
        // would show nothing.
        ASSERT_EQ(field->stringValue(), QStringLiteral("555")) << name;
        switch (gone) {
        case Gone::PaneHidden: pane->setHidden(true); break;
        case Gone::FieldHidden: field->setHidden(true); break;
        case Gone::PaneRemoved: pane->removeFromSuperview(); break;
        }
        typeKeys(QStringLiteral("12"));
        EXPECT_EQ(field->stringValue(), QStringLiteral("555")) << name;
        EXPECT_EQ(window->firstResponder(), window) << name;
        QWidget *focus = QApplication::focusWidget();
        // No focus widget at all is fine. Asking about the pane covers the field and its editor
        // too, as both lie inside it.
        EXPECT_FALSE(focus && (focus == pane || pane->isAncestorOf(focus))) << name;
        // Deletes the field along with it, also when the pane was taken out and no longer belongs
        // to the window.
        delete pane;
    }
}

TEST_F(WindowInputTest, TypingReplacesTheTextOfAFieldMadeFirstBeforeItsWindowCameUp)
{
    auto *sheet = new Window(QRectF(150, 150, 300, 100));
    auto *content = new InputRootView(QRectF(0, 0, 300, 100));
    sheet->setContentView(content);
    auto *field = new TextField(QRectF(20, 20, 200, 24));
    content->addSubview(field);
    field->setStringValue(QStringLiteral("1.087"));
    // Done before show(), which is the order under test: coming up must leave the field ready for
    // its old text to be replaced, not added to.
    ASSERT_TRUE(sheet->makeFirstResponder(field));
    sheet->show();
    sheet->activateWindow();
    // Only after show(), since the native window need not exist earlier.
    sheet->windowHandle()->requestActivate();
    static_cast<void>(QTest::qWaitForWindowActive(sheet, 2000));
    // The keys go to the sheet's own handle; the default would send them to the fixture's window.
    typeKeys(QStringLiteral("1.25"), sheet->windowHandle());
    EXPECT_EQ(field->stringValue(), QStringLiteral("1.25"));
    // A top-level window of its own, which TearDown doesn't delete.
    delete sheet;
}

TEST_F(WindowInputTest, TheKeyboardLeavesACellsEditorWhenItsRowIsMadeFirstResponder)
{
    auto *row = new InputEagerView(QRectF(0, 0, 400, 60));
    root->addSubview(row);
    auto *field = new TextField(QRectF(20, 20, 200, 24));
    row->addSubview(field);
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, centreOf(field));
    typeKeys(QStringLiteral("ab"));
    ASSERT_EQ(field->stringValue(), QStringLiteral("ab"));
    // The row contains the field, so the editor has to give up the keyboard even though it lies
    // inside the new first responder.
    ASSERT_TRUE(window->makeFirstResponder(row));
    typeKeys(QStringLiteral("cd"));
    EXPECT_EQ(field->stringValue(), QStringLiteral("ab"));
    EXPECT_EQ(window->firstResponder(), row);
    EXPECT_EQ(field->currentEditor(), nullptr) << "no caret left in the field";
    QWidget *focus = QApplication::focusWidget();
    EXPECT_FALSE(focus && (focus == field || field->isAncestorOf(focus)));
}

namespace {

// Notes the actions sent to it, as a dialog's controller takes its buttons'.
class InputActionTarget : public InputRootView {
public:
    using InputRootView::InputRootView;
    bool respondsToAction(const QByteArray &action) const override
    {
        return action == "ok:" || action == "cancel:" || action == "fieldAction:"
            || InputRootView::respondsToAction(action);
    }
    bool performAction(const QByteArray &action, QObject *sender) override
    {
        // An empty action is left to the base class even if respondsToAction says yes to it, so it
        // never shows up in the list.
        if (!respondsToAction(action) || action.isEmpty())
            return InputRootView::performAction(action, sender);
        sent.append(action);
        return true;
    }
    // Kept in the order of sending; the test clears it between its steps.
    QList<QByteArray> sent;
};

} // namespace

// Return and Escape typed into a dialog press its OK and Cancel buttons,
// from a plain field or from no field at all; a field with an action of its
// own sends that on Return instead, and a hidden or disabled button is passed
// over.
TEST_F(WindowInputTest, ReturnAndEscapePressADialogsOkAndCancel)
{
    auto *target = new InputActionTarget(QRectF(0, 0, 400, 300));
    root->addSubview(target);
    auto *plain = new TextField(QRectF(20, 20, 200, 24));
    auto *acting = new TextField(QRectF(20, 60, 200, 24));
    acting->setTarget(target);
    acting->setAction("fieldAction:");
    auto *cancel = new platform::Button(QRectF(200, 200, 80, 26));
    auto *ok = new platform::Button(QRectF(290, 200, 80, 26));
    // The key equivalents are the characters that Escape and Return produce, escape and carriage
    // return.
    for (auto [button, action, key] : {std::tuple{cancel, "cancel:", "\x1b"}, std::tuple{ok, "ok:", "\r"}}) {
        button->setTarget(target);
        button->setAction(action);
        button->setKeyEquivalent(QString::fromLatin1(key));
    }
    // The casts give the list one element type, which the braces need to form an initializer list.
    for (View *view : {static_cast<View *>(plain), static_cast<View *>(acting), static_cast<View *>(cancel),
                       static_cast<View *>(ok)})
        target->addSubview(view);
    auto press = [&](Qt::Key key) { QTest::keyClick(handle(), key); };

    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, centreOf(plain));
    typeKeys(QStringLiteral("secret"));
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    EXPECT_EQ(target->sent, (QList<QByteArray>{"ok:", "cancel:"}));
    // Neither key may change the text of the field it was typed in.
    EXPECT_EQ(plain->stringValue(), QStringLiteral("secret"));

    target->sent.clear();
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::NoModifier, centreOf(acting));
    typeKeys(QStringLiteral("7"));
    // Qt gives the keypad's Enter a key code of its own, so this also checks that it counts as
    // Return. The list below has no "ok:", so the field's action replaces the button's.
    press(Qt::Key_Enter);
    EXPECT_EQ(target->sent, (QList<QByteArray>{"fieldAction:"}));

    // With nothing focused the window itself hands the keys on.
    target->sent.clear();
    // Also ends the editing in the field, so its own action no longer takes Return.
    ASSERT_TRUE(window->makeFirstResponder(window));
    press(Qt::Key_Return);
    ok->setEnabled(false);
    cancel->setHidden(true);
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    // One entry from three keys: the first Return finds the OK button enabled, the second finds it
    // disabled, and Escape finds the Cancel button hidden.
    EXPECT_EQ(target->sent, (QList<QByteArray>{"ok:"}));
}
