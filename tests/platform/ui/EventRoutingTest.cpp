/*
 * Sends synthetic mouse and key events into real windows and checks where they end up: which view
 * gets them, in what order, and how they climb the responder chain. Most tests share a fixture
 * with a flipped root view filling the window, and views that append what they hear to one common
 * log, so a whole route can be compared as a list of strings. Later tests check actions and menu
 * validation along the same chain, the Tab order, and window roles such as key, main, sheet and
 * modal. The application object is shared between tests, so monitors, actions and the main menu
 * set on it are taken back at the end.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Event.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using platform::Application;
using platform::Event;
using platform::View;
using platform::Window;

namespace {

// A flipped view that logs what reaches it and passes everything on.
class LogView : public View {
public:
    // The log is borrowed and must outlive the view; several views write to the same list so that
    // their relative order shows.
    LogView(const QString &name, const QRectF &frame, QStringList *log) : View(frame), m_name(name), m_log(log) {}
    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return accepts; }
    bool resignFirstResponder() override { return mayResign; }

    void note(const QString &what, const Event &e)
    {
        // A null source view means window coordinates. The point is logged in the view's own
        // flipped system, so one click reads differently in each view of the chain.
        const QPointF p = convertPointFromView(e.locationInWindow(), nullptr);
        m_log->append(QStringLiteral("%1.%2(%3,%4)").arg(m_name, what).arg(p.x()).arg(p.y()));
        lastFlags = e.modifierFlags();
        lastKeyCode = e.keyCode();
    }
    void mouseDown(const Event &e) override
    {
        note("down", e);
        // Taken inside the handler, because afterwards it could not be told whether focus moved
        // before or after the press was delivered.
        firstResponderAtDown = window() ? window()->firstResponder() : nullptr;
        View::mouseDown(e);
    }
    void mouseDragged(const Event &e) override { note("drag", e); View::mouseDragged(e); }
    void mouseUp(const Event &e) override { note("up", e); View::mouseUp(e); }
    // Enter, exit and move are not passed to the base class, unlike presses and keys, so the log
    // names just the view that was told.
    void mouseEntered(const Event &e) override { note("enter", e); }
    void mouseExited(const Event &e) override { note("exit", e); }
    void mouseMoved(const Event &e) override { note("moved", e); }
    void keyDown(const Event &e) override
    {
        m_log->append(m_name + ".key" + QString::number(e.keyCode()));
        lastFlags = e.modifierFlags();
        lastKeyCode = e.keyCode();
        // Skipping the base call ends the key's way up the chain here.
        if (!swallowKeys)
            View::keyDown(e);
    }
    void keyUp(const Event &e) override { m_log->append(m_name + ".keyUp"); View::keyUp(e); }
    // Counts the requests without calling the base class; the areas a test added stay as they are.
    void updateTrackingAreas() override { ++trackingUpdates; }

    bool accepts = false;
    bool mayResign = true;
    bool swallowKeys = false;
    unsigned lastFlags = 0;
    unsigned short lastKeyCode = 0;
    int trackingUpdates = 0;
    platform::Responder *firstResponderAtDown = nullptr;

private:
    QString m_name;
    QStringList *m_log;
};

struct Routing : ::testing::Test {
    // A member of the fixture, so it is still alive when TearDown deletes the window and the views
    // holding its address.
    QStringList log;
    Window *window = nullptr;
    LogView *root = nullptr;

    void SetUp() override
    {
        window = uitest::makeWindow(300, 200);
        root = new LogView("root", QRectF(0, 0, 300, 200), &log);
        window->setContentView(root);
    }
    void TearDown() override { delete window; }
    // Without a parent the view goes into the root. The frame is in the parent's coordinates, and
    // a view added later lies above its earlier siblings.
    LogView *add(const QString &name, const QRectF &frame, View *in = nullptr)
    {
        auto *v = new LogView(name, frame, &log);
        (in ? in : root)->addSubview(v);
        return v;
    }
};

} // namespace

TEST_F(Routing, DefaultHandlersPassTheClickUpTheChain)
{
    LogView *button = add("button", QRectF(10, 10, 100, 40));
    add("label", QRectF(0, 0, 100, 40), button);
    // Window point (20,20) is (10,10) in the button, whose origin is (10,10), and again (10,10) in
    // the label, which sits at the button's origin.
    uitest::press(window, QPointF(20, 20));
    // Minus the button's origin this is (190,140), far outside the label's 100 by 40, yet the
    // label still hears it first.
    uitest::drag(window, QPointF(200, 150));
    uitest::release(window, QPointF(200, 150));
    // The label takes the press; drags and the up follow it even outside.
    EXPECT_EQ(log, (QStringList{"label.down(10,10)", "button.down(10,10)", "root.down(20,20)",
                                "label.drag(190,140)", "button.drag(190,140)", "root.drag(200,150)",
                                "label.up(190,140)", "button.up(190,140)", "root.up(200,150)"}));
}

TEST_F(Routing, ClickedViewBecomesFirstResponderBeforeItsMouseDown)
{
    LogView *field = add("field", QRectF(10, 10, 100, 40));
    LogView *plain = add("plain", QRectF(150, 10, 100, 40));
    field->accepts = true;
    uitest::click(window, QPointF(20, 20));
    EXPECT_EQ(field->firstResponderAtDown, field);
    EXPECT_EQ(window->firstResponder(), field);
    uitest::click(window, QPointF(160, 20));
    EXPECT_EQ(window->firstResponder(), field) << "a view that does not accept leaves it";
    // The press is delivered to the plain view all the same; refusing first responder does not
    // cost it the click.
    EXPECT_EQ(plain->firstResponderAtDown, field);
    // A first responder that will not resign blocks the change: the call reports false and nothing
    // moves, even though the other view would accept.
    field->mayResign = false;
    LogView *other = add("other", QRectF(10, 100, 50, 50));
    other->accepts = true;
    EXPECT_FALSE(window->makeFirstResponder(other));
    EXPECT_EQ(window->firstResponder(), field);
    field->mayResign = true;
    EXPECT_TRUE(window->makeFirstResponder(nullptr));
    // With no view asked for, the window itself becomes first responder, so keys still have a
    // receiver.
    EXPECT_EQ(window->firstResponder(), window);
}

TEST_F(Routing, RightMouseShowsTheViewsMenuOrPassesOn)
{
    LogView *v = add("v", QRectF(0, 0, 100, 100));
    // No menu is set yet, so this pair checks that a right click without one passes through
    // without trouble.
    uitest::press(window, QPointF(20, 20), Qt::RightButton);
    uitest::release(window, QPointF(20, 20), Qt::RightButton);
    platform::Menu menu("context");
    menu.addItemWithTitle("Copy", "copy:");
    v->setMenu(&menu);
    uitest::press(window, QPointF(20, 20), Qt::RightButton);
    // The press returns while the menu is showing instead of blocking until a choice is made, so
    // the test has to close it itself.
    EXPECT_TRUE(menu.qMenu()->isVisible());
    menu.cancelTracking();
    uitest::release(window, QPointF(20, 20), Qt::RightButton);
}

TEST_F(Routing, KeysGoToTheFirstResponderAndUpTheChain)
{
    LogView *outer = add("outer", QRectF(0, 0, 200, 200));
    LogView *field = add("field", QRectF(10, 10, 50, 20), outer);
    field->accepts = true;
    window->makeFirstResponder(field);
    uitest::key(window, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(log, (QStringList{"field.key36", "outer.key36", "root.key36"}));
    log.clear();
    outer->swallowKeys = true;
    uitest::key(window, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    // The outer view kept the key, so the root is missing from the list.
    EXPECT_EQ(log, (QStringList{"field.key53", "outer.key53"}));
    log.clear();
    // A held key repeats presses; only the last release counts.
    uitest::key(window, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, "\x1b", true);
    EXPECT_TRUE(log.isEmpty());
    uitest::key(window, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, "\x1b", false);
    EXPECT_EQ(log.first(), "field.keyUp");
}

TEST(EventValues, ModifierBitsAndKeyCodesInTheOtherPlatformsNumbering)
{
    EXPECT_EQ(Event::modifierFlagsFromQt(Qt::ControlModifier), unsigned(Event::CommandKeyMask));
    EXPECT_EQ(Event::modifierFlagsFromQt(Qt::AltModifier), unsigned(Event::AlternateKeyMask));
    EXPECT_EQ(Event::modifierFlagsFromQt(Qt::MetaModifier), unsigned(Event::ControlKeyMask));
    // Flags combine by or: the value has two bits set, one for Shift and one for Command, which
    // Qt's Control maps to.
    EXPECT_EQ(Event::modifierFlagsFromQt(Qt::ShiftModifier | Qt::ControlModifier), 0x120000u);
    // The modifiers belong to the table because the keypad bit is used to tell keys apart: Return
    // is 36, while Enter on the keypad is 76.
    struct Key {
        int qt;
        Qt::KeyboardModifiers mods;
        unsigned short code;
    };
    const Key keys[] = {
        {Qt::Key_Return, {}, 36}, {Qt::Key_Enter, Qt::KeypadModifier, 76}, {Qt::Key_Tab, {}, 48},
        {Qt::Key_Space, {}, 49}, {Qt::Key_Backspace, {}, 51}, {Qt::Key_Escape, {}, 53},
        {Qt::Key_Delete, {}, 117}, {Qt::Key_Left, {}, 123}, {Qt::Key_Right, {}, 124},
        {Qt::Key_Down, {}, 125}, {Qt::Key_Up, {}, 126}, {Qt::Key_A, {}, 0}, {Qt::Key_C, {}, 8},
        {Qt::Key_1, Qt::KeypadModifier, 83},
    };
    for (const Key &k : keys)
        EXPECT_EQ(Event::keyCodeFromQt(k.qt, k.mods), k.code) << k.qt;
    // With Control held the text is the control character, not the letter, so the "c" expected
    // below cannot simply be copied from the event's text.
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    const Event e = Event::fromQKeyEvent(copy, nullptr);
    EXPECT_EQ(e.charactersIgnoringModifiers(), "c");
    EXPECT_EQ(e.modifierFlags() & Event::CommandKeyMask, unsigned(Event::CommandKeyMask));
    // An arrow key carries no text in Qt. The event fills in a character from the private use
    // range, so code that looks at characters can still recognise the key.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(Event::fromQKeyEvent(up, nullptr).characters(), QString(QChar(0xF700)));
}

TEST_F(Routing, CurrentEventIsTheOneBeingHandled)
{
    add("v", QRectF(0, 0, 100, 100));
    Event seen;
    const int monitor = Application::shared()->addLocalMonitor(Application::maskForType(Event::LeftMouseDown),
                                           [&seen](const Event &e) {
                                               // Read from within the monitor and copied, which
                                               // shows that the current event is already set when
                                               // monitors run, before any view is reached.
                                               seen = Application::shared()->currentEvent();
                                               return e.type() == Event::LeftMouseDown;
                                           });
    uitest::press(window, QPointF(30, 40), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(seen.type(), Event::LeftMouseDown);
    EXPECT_EQ(seen.locationInWindow(), QPointF(30, 40));
    EXPECT_EQ(seen.modifierFlags(), unsigned(Event::CommandKeyMask));
    uitest::release(window, QPointF(30, 40));
    // The current event is not cleared once handled; it stays the last one delivered.
    EXPECT_EQ(Application::shared()->currentEvent().type(), Event::LeftMouseUp);
    Application::shared()->removeMonitor(monitor);
}

TEST_F(Routing, LocalMonitorSeesFirstAndMaySwallow)
{
    LogView *v = add("v", QRectF(0, 0, 100, 100));
    int seen = 0;
    const int monitor = Application::shared()->addLocalMonitor(
        Application::maskForType(Event::LeftMouseDown) | Application::maskForType(Event::LeftMouseDragged),
        [&seen](const Event &e) {
            ++seen;
            // False for the press alone: the press is swallowed while drags are let through.
            return e.type() != Event::LeftMouseDown;
        });
    uitest::press(window, QPointF(10, 10));
    uitest::drag(window, QPointF(12, 12));
    uitest::release(window, QPointF(12, 12));
    Application::shared()->removeMonitor(monitor);
    // The press and the drag; the release is not in the mask.
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(log.contains("v.down(10,10)"));
    // The same click again without the monitor proves that the view was missing its press because
    // of the monitor, not because of its place.
    uitest::click(window, QPointF(10, 10));
    EXPECT_TRUE(log.contains("v.down(10,10)"));
    (void)v;
}

TEST_F(Routing, TrackingAreasByContainmentSuspendedWhileAButtonIsHeld)
{
    LogView *below = add("below", QRectF(0, 0, 100, 100));
    // Covers the window and lies above the other view as it was added later, so ordinary presses
    // go to it.
    LogView *cover = add("cover", QRectF(0, 0, 300, 200));
    (void)cover;
    auto area = std::make_shared<platform::TrackingArea>(
        QRectF(0, 0, 50, 50),
        platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::MouseMoved |
            platform::TrackingArea::ActiveAlways,
        below);
    below->addTrackingArea(area);
    // Each of the three moves gives one entry: the first enters and is not reported as a move as
    // well, the second stays inside, and the third at x 60 is past the area's width of 50.
    uitest::move(window, QPointF(10, 10));
    uitest::move(window, QPointF(20, 10));
    uitest::move(window, QPointF(60, 10));
    // Covered by another view, yet the area hears the mouse.
    EXPECT_EQ(log, (QStringList{"below.enter(10,10)", "below.moved(20,10)", "below.exit(60,10)"}));
    log.clear();
    uitest::press(window, QPointF(60, 10));
    // The pointer is now inside the area, but with a button down it is not told.
    uitest::drag(window, QPointF(10, 10));
    EXPECT_FALSE(log.contains("below.enter(10,10)")) << "suspended while the button is held";
    uitest::release(window, QPointF(10, 10));
    EXPECT_TRUE(log.contains("below.enter(10,10)")) << "re-evaluated on release";
    // The order matters: the release is delivered first, and the enter that was held back follows
    // it.
    EXPECT_LT(log.indexOf("cover.up(10,10)"), log.indexOf("below.enter(10,10)"));
    below->removeTrackingArea(area.get());
    EXPECT_TRUE(below->trackingAreas().empty());
}

TEST_F(Routing, GeometryChangesAskForNewTrackingAreas)
{
    LogView *outer = add("outer", QRectF(0, 0, 100, 100));
    LogView *inner = add("inner", QRectF(0, 0, 10, 10), outer);
    inner->addTrackingArea(std::make_shared<platform::TrackingArea>(QRectF(0, 0, 10, 10),
                                                                    platform::TrackingArea::ActiveAlways, inner));
    // Taken after the area is added, so a request caused by adding it does not count.
    const int before = inner->trackingUpdates;
    // The inner view's own frame is unchanged; moving an ancestor moves it in the window, which is
    // enough, and it is asked exactly once.
    outer->setFrame(QRectF(5, 5, 100, 100));
    EXPECT_EQ(inner->trackingUpdates, before + 1);
}

TEST_F(Routing, ActionsTravelTheResponderChainToTheApplication)
{
    LogView *outer = add("outer", QRectF(0, 0, 200, 200));
    LogView *field = add("field", QRectF(10, 10, 50, 20), outer);
    field->accepts = true;
    // An action sent without a target is looked up from the key window's first responder, so both
    // must be set before the first send.
    window->makeKeyWindow();
    window->makeFirstResponder(field);
    struct Controller : platform::Responder {};
    Controller controller, document;
    window->setWindowController(&controller);
    window->setDocumentResponder(&document);
    QStringList who;
    // The name is captured by value because the handler is stored and runs long after this call;
    // the list is shared by reference.
    auto answer = [&who](platform::Responder *r, const QString &name) {
        r->registerAction("copy:", [&who, name](QObject *) { who.append(name); });
    };
    Application *app = Application::shared();
    answer(app, "app");
    // Nobody nearer answers yet, so the action climbs all the way to the application.
    EXPECT_TRUE(app->sendAction("copy:", nullptr, nullptr));
    answer(&document, "document");
    answer(&controller, "controller");
    answer(outer, "outer");
    EXPECT_TRUE(app->sendAction("copy:", nullptr, nullptr));
    // With four candidates registered the nearest wins, and it alone runs: "app" is from the first
    // send, "outer" from the second.
    EXPECT_EQ(who, (QStringList{"app", "outer"}));
    EXPECT_FALSE(app->sendAction("paste:", nullptr, nullptr));
    // A target given by the caller is taken as it is, although the outer view would come first in
    // the chain.
    EXPECT_EQ(app->targetForAction("copy:", &controller), &controller);
    // Taking the answers away one by one uncovers the order behind the views: the window
    // controller, then the document, then the application.
    outer->unregisterAction("copy:");
    EXPECT_EQ(app->targetForAction("copy:"), &controller);
    controller.unregisterAction("copy:");
    EXPECT_EQ(app->targetForAction("copy:"), &document);
    // The application outlives the test, and its handler refers to a local list.
    app->unregisterAction("copy:");
    // Both responders are locals of this body, while the window lives until TearDown, so it must
    // let go of them here.
    window->setWindowController(nullptr);
    window->setDocumentResponder(nullptr);
}

TEST_F(Routing, MenuItemsAreValidatedAlongTheChainBeforeShowingAndFiring)
{
    LogView *field = add("field", QRectF(10, 10, 50, 20));
    field->accepts = true;
    window->makeKeyWindow();
    window->makeFirstResponder(field);
    platform::Menu menu("Edit");
    platform::MenuItem *copy = menu.addItemWithTitle("Copy", "copy:", "c");
    platform::MenuItem *paste = menu.addItemWithTitle("Paste", "paste:", "v");
    int copies = 0;
    field->registerAction("copy:", [&copies](QObject *) { ++copies; });
    // Asks the chain for each item's action: "copy:" is answered by the field, "paste:" by nobody.
    menu.update();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(paste->isEnabled()) << "nobody answers paste:";
    Application::shared()->setMainMenu(&menu);
    // Qt's Control counts as Command, which makes this the key equivalent "c" of the Copy item.
    // Key equivalents are found through the main menu set above.
    uitest::key(window, QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(copies, 1);
    // 8 is the key code of C; the field would have logged it had the key gone on as an ordinary
    // press.
    EXPECT_FALSE(log.contains("field.key8")) << "the key equivalent took the key";
    // Validated again at the key press: the answer of the last showing is stale.
    field->unregisterAction("copy:");
    uitest::key(window, QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(copies, 1);
    // The item was enabled before this press, so its new state shows that the press itself caused
    // the check.
    EXPECT_FALSE(copy->isEnabled());
    // The menu is a local, so the application must not keep it.
    Application::shared()->setMainMenu(nullptr);
}

TEST_F(Routing, TabWalksTheKeyViewLoopByGeometry)
{
    // Added out of order on purpose: the loop must follow places, top to bottom and then left to
    // right, and not the order of adding.
    LogView *second = add("second", QRectF(10, 100, 50, 20));
    LogView *first = add("first", QRectF(10, 10, 50, 20));
    LogView *third = add("third", QRectF(100, 100, 50, 20));
    // The root does not accept first responder and so is no stop in the loop.
    for (LogView *v : {first, second, third})
        v->accepts = true;
    window->setAutorecalculatesKeyViewLoop(true);
    // The root view here is flipped: "first" is at the top.
    window->makeFirstResponder(first);
    uitest::key(window, QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(window->firstResponder(), second);
    uitest::key(window, QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(window->firstResponder(), third);
    uitest::key(window, QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, "");
    EXPECT_EQ(window->firstResponder(), second);
    // A link back up the window does not turn Tab back: reading order holds
    // whether the window recalculates or not.
    window->setAutorecalculatesKeyViewLoop(false);
    // The link points from y 100 back to y 10. Tab goes on to the third view instead, which stands
    // beside the second at x 100.
    second->setNextKeyView(first);
    window->selectNextKeyView();
    EXPECT_EQ(window->firstResponder(), third);
}

TEST(Windows, KeyAndMainWindowsDiffer)
{
    Window *document = uitest::makeWindow();
    Window *panel = uitest::makeWindow();
    panel->setKind(Window::Kind::Floating);
    document->makeKeyWindow();
    EXPECT_TRUE(document->isKeyWindow());
    EXPECT_TRUE(document->isMainWindow());
    panel->makeKeyWindow();
    EXPECT_TRUE(panel->isKeyWindow());
    EXPECT_FALSE(panel->isMainWindow());
    // The key and main roles are separate: keys go to the panel while the document stays the main
    // window.
    EXPECT_TRUE(document->isMainWindow()) << "a panel leaves the main window as it is";
    delete panel;
    delete document;
}

TEST(Windows, SheetsEndWithTheirCode)
{
    Window *document = uitest::makeWindow();
    auto *sheet = new Window(QRectF(0, 0, 100, 50));
    int code = 0;
    document->beginSheet(sheet, [&code](int c) { code = c; });
    EXPECT_EQ(document->attachedSheet(), sheet);
    EXPECT_EQ(sheet->sheetParent(), document);
    document->endSheet(sheet, 7);
    // The handler has run by the time endSheet returns; no turn of the event loop is needed.
    EXPECT_EQ(code, 7);
    EXPECT_EQ(document->attachedSheet(), nullptr);
    // Ending a sheet does not delete it, so it stays with the test to free.
    delete sheet;
    delete document;
}

TEST(Windows, MovableByBackgroundAsksTheHitView)
{
    Window *window = uitest::makeWindow();
    QStringList log;
    auto *v = new LogView("v", QRectF(0, 0, 100, 100), &log);
    window->contentView()->addSubview(v);
    window->setMovableByWindowBackground(true);
    // A transparent view lets the drag move the window and hears nothing
    // (the content view is unflipped: the view's top is at y 200 of 300).
    uitest::click(window, QPointF(10, 250));
    EXPECT_TRUE(log.isEmpty());
    delete window;
}

TEST(Windows, OnlyADragOfTheMovableBackgroundIsHandedToTheWindowManager)
{
    // The window manager's move grabs the keys: a plain click on the
    // background must leave them with the window.
    struct MoveCountingWindow : Window {
        MoveCountingWindow() : Window(QRectF(100, 100, 300, 300)) {}
        // Counts instead of calling the base class, so no real move grabs the pointer or the keys
        // during the test.
        void startWindowManagerMove() override { ++moves; }
        int moves = 0;
    };
    auto *window = new MoveCountingWindow;
    window->setMovableByWindowBackground(true);
    window->show();
    // The native handle may not exist in the first rounds, hence the null check before asking
    // whether it is exposed.
    for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
    uitest::click(window, QPointF(10, 250));
    EXPECT_EQ(window->moves, 0);
    uitest::press(window, QPointF(10, 250));
    // One pixel each way stays under the distance at which a press becomes a drag.
    uitest::drag(window, QPointF(11, 251));
    EXPECT_EQ(window->moves, 0) << "a tremor is no drag";
    uitest::drag(window, QPointF(30, 260));
    // The move is already handed over, so further drags of the same press must not start a second
    // one.
    uitest::drag(window, QPointF(60, 270));
    uitest::release(window, QPointF(60, 270));
    EXPECT_EQ(window->moves, 1);
    delete window;
}

TEST(Windows, CursorRectanglesAreRebuiltWhenInvalid)
{
    Window *window = uitest::makeWindow(200, 200);
    struct CursorView : View {
        using View::View;
        bool isFlipped() const override { return true; }
        void resetCursorRects() override
        {
            ++resets;
            addCursorRect(QRectF(0, 0, 20, 20), QCursor(Qt::SizeHorCursor));
        }
        int resets = 0;
    };
    auto *v = new CursorView(QRectF(0, 0, 100, 100));
    window->contentView()->addSubview(v);
    // The content view is unflipped: the view's top left is at y 100 in the window.
    window->updateCursor(QPointF(10, 110));
    EXPECT_EQ(window->cursor().shape(), Qt::SizeHorCursor);
    window->updateCursor(QPointF(50, 150));
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    // Two updates but one rebuild: the rectangles are kept until something invalidates them.
    EXPECT_EQ(v->resets, 1);
    window->invalidateCursorRectsForView(v);
    window->updateCursor(QPointF(50, 150));
    EXPECT_EQ(v->resets, 2);
    window->disableCursorRects();
    window->updateCursor(QPointF(10, 110));
    // The point is over the rectangle again, yet with the rectangles disabled the plain arrow
    // shows.
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    delete window;
}

TEST(Windows, PanelsBecomeKeyButNeverMain)
{
    Window *document = uitest::makeWindow();
    auto *panel = new platform::Panel(QRectF(0, 0, 200, 100));
    panel->setFloatingPanel(true);
    panel->show();
    document->makeKeyWindow();
    panel->makeKeyWindow();
    EXPECT_TRUE(panel->isKeyWindow());
    EXPECT_TRUE(panel->isFloatingPanel());
    // Taking key away from the document does not take its main role, because a panel never claims
    // that role.
    EXPECT_TRUE(document->isMainWindow());
    delete panel;
    delete document;
}

TEST(Windows, OneWayResizeCursorsAreDrawn)
{
    const QPixmap left = platform::Cursor::resizeLeft().pixmap();
    const QPixmap right = platform::Cursor::resizeRight().pixmap();
    // A cursor of a stock shape has a null pixmap, so this shows that the cursor carries its own
    // picture.
    ASSERT_FALSE(left.isNull());
    ASSERT_FALSE(right.isNull());
    EXPECT_NE(left.toImage(), right.toImage());
}

TEST(Windows, ModalSessionsEndWithTheirCode)
{
    auto *dialog = new Window(QRectF(0, 0, 200, 100));
    // Queued before the modal loop starts and run inside it. Without it the call below would not
    // return, since nothing else ends the session.
    QTimer::singleShot(0, [dialog]() {
        EXPECT_EQ(Application::shared()->modalWindow(), dialog);
        Application::shared()->stopModalWithCode(5);
    });
    EXPECT_EQ(Application::shared()->runModalForWindow(dialog), 5);
    EXPECT_EQ(Application::shared()->modalWindow(), nullptr);
    delete dialog;
}

TEST(Windows, AnEditorThatTakesFocusMakesItsViewFirstResponder)
{
    Window *window = uitest::makeWindow();
    struct Field : View {
        using View::View;
        bool acceptsFirstResponder() const override { return true; }
    };
    auto *field = new Field(QRectF(10, 10, 100, 20));
    window->contentView()->addSubview(field);
    auto *editor = new QLineEdit(field);
    editor->setGeometry(0, 0, 100, 20);
    editor->show();
    window->activateWindow();
    // The focus goes to the native child, not to the view; the view around it must become first
    // responder without pulling the focus out of the editor.
    editor->setFocus();
    EXPECT_EQ(window->firstResponder(), field);
    EXPECT_EQ(window->focusWidget(), editor) << "the editor keeps the focus it took";
    delete window;
}
