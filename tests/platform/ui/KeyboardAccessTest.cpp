// A dialog worked with the keyboard alone, through the window system (QTest's
// key clicks on the QWindow): in a document window, a pop-over and a sheet,
// Tab and Shift-Tab reach every field and button, Return presses the default
// button, Escape the Cancel button, Space the button that has the keyboard,
// and a ring shows where the keyboard is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Event.h"
#include "platform/ui/KeyWindowKeeper.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuBarView.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

using platform::Button;
using platform::TextField;
using platform::View;
using platform::Window;

namespace {

class KbdRootView : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// Notes every action its buttons send.
class KbdActionTarget : public KbdRootView {
public:
    using KbdRootView::KbdRootView;
    bool respondsToAction(const QByteArray &action) const override
    {
        return action == "ok:" || action == "cancel:" || action == "other:" || KbdRootView::respondsToAction(action);
    }
    bool performAction(const QByteArray &action, QObject *sender) override
    {
        if (action != "ok:" && action != "cancel:" && action != "other:")
            return KbdRootView::performAction(action, sender);
        sent.append(action);
        return true;
    }
    QList<QByteArray> sent;
};

// A borderless floating window that takes the keyboard, as the pop-overs do.
class KbdPopover : public Window {
public:
    KbdPopover() : Window(QRectF(120, 120, 400, 300), Borderless) { setKind(Kind::Floating); }
    bool canBecomeKeyWindow() const override { return true; }
};

enum class KbdShape { Document, Popover, Sheet };

struct KbdRule {
    const char *name;
    // Typed from the first field.
    QList<Qt::Key> keys;
    QList<QByteArray> sent;
    // Which view has the keyboard afterwards.
    const char *focused;
};

const QList<KbdRule> &kbdRules()
{
    static const QList<KbdRule> rules = {
        {"TabReachesTheDefaultButton", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab}, {}, "ok"},
        {"TabComesRoundToTheFirstField", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab}, {}, "name"},
        {"ShiftTabGoesBackRound", {Qt::Key_Backtab}, {}, "ok"},
        {"ShiftTabWalksBack", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab}, {}, "note"},
        {"ReturnInAFieldPressesTheDefault", {Qt::Key_Return}, {"ok:"}, "name"},
        {"EnterInAFieldPressesTheDefault", {Qt::Key_Enter}, {"ok:"}, "name"},
        {"ReturnOnAnotherButtonPressesTheDefault", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, {"ok:"}, "other"},
        {"EscapeInAFieldCancels", {Qt::Key_Escape}, {"cancel:"}, "name"},
        {"EscapeOnAButtonCancels", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Escape}, {"cancel:"}, "other"},
        {"SpacePressesTheFocusedButton", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, {"other:"}, "other"},
        {"SpacePressesTheDefaultWhenFocused",
         {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space},
         {"ok:"},
         "ok"},
        {"SpaceInAFieldIsTyped", {Qt::Key_Space}, {}, "name"},
    };
    return rules;
}

class KeyboardAccess : public ::testing::TestWithParam<std::tuple<KbdShape, int>> {
protected:
    void SetUp() override
    {
        switch (std::get<0>(GetParam())) {
        case KbdShape::Document:
            window = uitest::makeWindow(400, 300);
            break;
        case KbdShape::Popover:
            window = new KbdPopover();
            window->show();
            break;
        case KbdShape::Sheet:
            parent = uitest::makeWindow(500, 400);
            window = new Window(QRectF(0, 0, 400, 300));
            parent->beginSheet(window);
            break;
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        root = new KbdActionTarget(QRectF(0, 0, 400, 300));
        window->setContentView(root);
        name = new TextField(QRectF(20, 20, 200, 24));
        note = new TextField(QRectF(20, 60, 200, 24));
        other = new Button(QRectF(20, 200, 80, 26));
        cancel = new Button(QRectF(200, 200, 80, 26));
        ok = new Button(QRectF(290, 200, 80, 26));
        for (auto [button, action, key] : {std::tuple{other, "other:", ""}, std::tuple{cancel, "cancel:", "\x1b"},
                                           std::tuple{ok, "ok:", "\r"}}) {
            button->setTarget(root);
            button->setAction(action);
            button->setKeyEquivalent(QString::fromLatin1(key));
            button->setTitle(QString::fromLatin1(action));
        }
        // Added out of reading order: the loop follows the places.
        for (View *view : {static_cast<View *>(ok), static_cast<View *>(note), static_cast<View *>(other),
                           static_cast<View *>(name), static_cast<View *>(cancel)})
            root->addSubview(view);
        uitest::activate(window);
        ASSERT_TRUE(window->makeFirstResponder(name));
        settle();
    }
    void TearDown() override
    {
        if (parent && window)
            parent->endSheet(window);
        delete window;
        delete parent;
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(window->windowHandle(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        settle();
    }
    View *named(const QString &which) const
    {
        for (View *view : {static_cast<View *>(name), static_cast<View *>(note), static_cast<View *>(other),
                           static_cast<View *>(cancel), static_cast<View *>(ok)})
            if (view->objectName() == which)
                return view;
        return nullptr;
    }
    // The view's rectangle in the window, as Qt places it.
    static QRect placeOf(View *view) { return QRect(view->mapTo(view->window(), QPoint(0, 0)), view->size()); }

    Window *parent = nullptr;
    Window *window = nullptr;
    KbdActionTarget *root = nullptr;
    TextField *name = nullptr;
    TextField *note = nullptr;
    Button *other = nullptr;
    Button *cancel = nullptr;
    Button *ok = nullptr;
};

} // namespace

TEST_P(KeyboardAccess, KeysAloneWorkTheDialog)
{
    const KbdRule &rule = kbdRules().at(std::get<1>(GetParam()));
    name->setObjectName(QStringLiteral("name"));
    note->setObjectName(QStringLiteral("note"));
    other->setObjectName(QStringLiteral("other"));
    cancel->setObjectName(QStringLiteral("cancel"));
    ok->setObjectName(QStringLiteral("ok"));
    for (Qt::Key key : rule.keys)
        press(key);
    EXPECT_EQ(root->sent, rule.sent);
    View *focused = named(QString::fromLatin1(rule.focused));
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(window->firstResponder(), focused);
    // The keys go where the ring is: Qt's focus is in the view too.
    QWidget *qtFocus = window->focusWidget();
    EXPECT_TRUE(qtFocus == focused || (qtFocus && focused->isAncestorOf(qtFocus)));
    if (focused == name) {
        const bool spaced = rule.keys == QList<Qt::Key>{Qt::Key_Space};
        EXPECT_EQ(name->stringValue(), spaced ? QStringLiteral(" ") : QString());
    }

    // The focus is drawn: a ring round the view, in the window's picture.
    const QRectF ring = window->focusRingRect();
    ASSERT_FALSE(ring.isEmpty());
    const QRect place = placeOf(focused);
    EXPECT_TRUE(ring.contains(QRectF(place))) << "the ring surrounds the view";
    EXPECT_LE(ring.width(), place.width() + 8);
    const QImage picture = window->grab().toImage();
    const QPoint onTheRing(int(ring.center().x()), int(ring.top()) + 1);
    const QColor seen = picture.pixelColor(onTheRing * picture.devicePixelRatio());
    EXPECT_GT(seen.blue(), seen.red() + 60) << "a blue ring is drawn above the view";
}

INSTANTIATE_TEST_SUITE_P(Rules, KeyboardAccess,
                         ::testing::Combine(::testing::Values(KbdShape::Document, KbdShape::Popover, KbdShape::Sheet),
                                            ::testing::Range(0, int(kbdRules().size()))),
                         [](const ::testing::TestParamInfo<std::tuple<KbdShape, int>> &info) {
                             const char *shape = std::get<0>(info.param) == KbdShape::Document  ? "Document"
                                                 : std::get<0>(info.param) == KbdShape::Popover ? "Popover"
                                                                                                : "Sheet";
                             return std::string(shape) + "_" + kbdRules().at(std::get<1>(info.param)).name;
                         });

namespace {

class KeyboardLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = uitest::makeWindow(400, 300);
        root = new KbdActionTarget(QRectF(0, 0, 400, 300));
        window->setContentView(root);
        uitest::activate(window);
    }
    void TearDown() override { delete window; }
    void tab(bool back = false)
    {
        QTest::keyClick(window->windowHandle(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
    }
    TextField *field(View *into, const QRectF &frame)
    {
        auto *made = new TextField(frame);
        into->addSubview(made);
        return made;
    }

    Window *window = nullptr;
    KbdActionTarget *root = nullptr;
};

} // namespace

// Fields linked into a circle against their places (a row's fields, a
// header's) come in reading order all the same, and Tab goes on past the
// last of them to the rest of the window rather than round the circle for
// ever; a part of the window comes whole before what is below it.
TEST_F(KeyboardLoopTest, LinkedFieldsFollowReadingOrderAndTabGoesOnPastThem)
{
    auto *row = new KbdRootView(QRectF(0, 0, 400, 40));
    root->addSubview(row);
    TextField *sku = field(row, QRectF(10, 8, 60, 24));
    TextField *price = field(row, QRectF(200, 8, 60, 24));
    TextField *description = field(row, QRectF(80, 8, 100, 24));
    // Linked against their places: sku, price, description.
    sku->setNextKeyView(price);
    price->setNextKeyView(description);
    description->setNextKeyView(sku);
    auto *side = new KbdRootView(QRectF(300, 0, 100, 300));
    root->addSubview(side);
    TextField *sideField = field(side, QRectF(10, 250, 80, 24));
    auto *button = new Button(QRectF(10, 100, 80, 26));
    root->addSubview(button);

    ASSERT_TRUE(window->makeFirstResponder(sku));
    const QList<View *> expected{description, price, button, sideField, sku};
    for (View *next : expected) {
        tab();
        EXPECT_EQ(window->firstResponder(), next);
    }
    tab(true);
    EXPECT_EQ(window->firstResponder(), sideField);
    EXPECT_EQ(window->keyViewLoop(), (QList<View *>{sku, description, price, button, sideField}));

    // A hidden link is passed over; a hidden part takes its fields along.
    price->setHidden(true);
    side->setHidden(true);
    EXPECT_EQ(window->keyViewLoop(), (QList<View *>{sku, description, button}));
}

// A click on a button presses it and leaves the keyboard where it was: the
// field being edited goes on being edited. Tab then still starts from the field.
TEST_F(KeyboardLoopTest, AClickOnAButtonLeavesTheKeyboardInTheField)
{
    TextField *name = field(root, QRectF(20, 20, 200, 24));
    auto *button = new Button(QRectF(20, 100, 80, 26));
    button->setTarget(root);
    button->setAction("other:");
    root->addSubview(button);
    ASSERT_TRUE(window->makeFirstResponder(name));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(window, button->rect().center()));
    EXPECT_EQ(root->sent, QList<QByteArray>{"other:"});
    EXPECT_EQ(window->firstResponder(), name);
    tab();
    EXPECT_EQ(window->firstResponder(), button);
}

// No ring is drawn round a view that shows its focus itself, nor once the
// keyboard has left the views; the ring follows its view when it moves.
TEST_F(KeyboardLoopTest, TheRingFollowsTheFirstResponderAndItsPlace)
{
    TextField *plain = field(root, QRectF(20, 20, 200, 24));
    TextField *own = field(root, QRectF(20, 60, 200, 24));
    own->setFocusRingType(View::FocusRingType::None);
    ASSERT_TRUE(window->makeFirstResponder(plain));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->focusRingRect(), QRectF(17, 17, 206, 30));
    plain->setFrame(QRectF(40, 120, 100, 24));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->focusRingRect(), QRectF(37, 117, 106, 30));
    ASSERT_TRUE(window->makeFirstResponder(own));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->focusRingRect().isEmpty());
    ASSERT_TRUE(window->makeFirstResponder(plain));
    QCoreApplication::processEvents();
    ASSERT_FALSE(window->focusRingRect().isEmpty());
    plain->setHidden(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->focusRingRect().isEmpty());
}

// A field below what a scroll view shows comes into sight as Tab reaches it.
TEST_F(KeyboardLoopTest, TabScrollsTheFieldItReachesIntoSight)
{
    auto *scroll = new platform::ScrollView(QRectF(0, 0, 300, 200));
    root->addSubview(scroll);
    auto *page = new KbdRootView(QRectF(0, 0, 280, 1000));
    scroll->setDocumentView(page);
    TextField *top = field(page, QRectF(10, 10, 200, 24));
    TextField *low = field(page, QRectF(10, 800, 200, 24));
    ASSERT_TRUE(window->makeFirstResponder(top));
    EXPECT_EQ(scroll->contentView()->bounds().top(), 0);
    tab();
    ASSERT_EQ(window->firstResponder(), low);
    const QRectF shown = scroll->contentView()->bounds();
    EXPECT_LE(shown.top(), 800);
    EXPECT_GE(shown.bottom(), 824) << "the field the keyboard went to shows";
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->focusRingRect().isEmpty());
    tab();
    EXPECT_EQ(window->firstResponder(), top);
    EXPECT_LE(scroll->contentView()->bounds().top(), 10) << "and back up";
}

// A window of native push buttons alone (laid out by Qt, as the welcome
// window's) keeps Qt's own Tab chain; Return presses the button that has
// the keyboard, else the default one.
TEST_F(KeyboardLoopTest, NativePushButtonsFollowQtsChainAndReturnPressesThem)
{
    QStringList pressed;
    QList<QPushButton *> buttons;
    for (const char *title : {"first", "second", "third"}) {
        auto *button = new QPushButton(QString::fromLatin1(title), root);
        button->setGeometry(20, 20 + 40 * int(buttons.size()), 120, 30);
        button->show();
        QObject::connect(button, &QPushButton::clicked, [&pressed, button] { pressed << button->text(); });
        buttons.append(button);
    }
    buttons.at(2)->setDefault(true);
    buttons.at(0)->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    tab();
    EXPECT_EQ(window->focusWidget(), buttons.at(1));
    tab(true);
    EXPECT_EQ(window->focusWidget(), buttons.at(0));
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(pressed, QStringList{"first"}) << "the focused one";
    buttons.at(0)->clearFocus();
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(pressed, (QStringList{"first", "third"})) << "the default one";
}

// F10 opens the menu bar's first menu, whose items the arrows then walk.
TEST_F(KeyboardLoopTest, F10OpensTheMenuBar)
{
    platform::Menu main(QStringLiteral("Main"));
    auto *file = new platform::Menu(QStringLiteral("File"));
    file->addItemWithTitle(QStringLiteral("New"), "newDocument:", QStringLiteral("n"));
    auto *fileItem = new platform::MenuItem(QStringLiteral("File"));
    fileItem->setSubmenu(file);
    main.addItem(fileItem);
    auto *bar = new platform::MenuBarView(&main);
    bar->setFrame(QRectF(0, 0, 400, bar->preferredHeight()));
    root->addSubview(bar);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(window->windowHandle(), Qt::Key_F10);
    QCoreApplication::processEvents();
    QWidget *open = QApplication::activePopupWidget();
    ASSERT_NE(open, nullptr) << "F10 opens a menu";
    EXPECT_EQ(qobject_cast<QMenu *>(open), bar->menuBar()->actions().first()->menu());
    QTest::keyClick(open, Qt::Key_Escape);
    QCoreApplication::processEvents();
}

// A view at the bar's right end with a menu of its own (the menu-bar timer)
// is one menu more for the arrows: Right from the last menu and Left from
// the first open it, and Left and Right there go back to the bar's menus.
TEST_F(KeyboardLoopTest, TheArrowsReachTheBarsTrailingItem)
{
    platform::Menu main(QStringLiteral("Main"));
    for (const char *title : {"File", "Help"}) {
        auto *menu = new platform::Menu(QString::fromLatin1(title));
        menu->addItemWithTitle(QStringLiteral("Row of %1").arg(QString::fromLatin1(title)), "rowOf:");
        auto *item = new platform::MenuItem(QString::fromLatin1(title));
        item->setSubmenu(menu);
        main.addItem(item);
    }
    auto *bar = new platform::MenuBarView(&main);
    bar->setFrame(QRectF(0, 0, 400, bar->preferredHeight()));
    root->addSubview(bar);
    auto *timer = new View(QRectF(300, 0, 80, bar->preferredHeight()));
    bar->addSubview(timer);
    platform::Menu timerMenu(QStringLiteral("Timer"));
    timerMenu.addItemWithTitle(QStringLiteral("New Timer"), "newTimer:");
    bar->setTrailingItem(timer, &timerMenu, [timer, &timerMenu] {
        timerMenu.popUpMenuPositioningItem(nullptr, QPointF(0, timer->frame().height()), timer);
    });
    QCoreApplication::processEvents();
    QMenu *const fileMenu = bar->menuBar()->actions().at(0)->menu();
    QMenu *const helpMenu = bar->menuBar()->actions().at(1)->menu();
    QMenu *const timerQMenu = timerMenu.qMenu();
    const auto openMenu = [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); };
    const auto arrow = [&openMenu](Qt::Key k, QMenu *expected) {
        QMenu *open = openMenu();
        if (!open)
            return false;
        QTest::keyClick(open, k);
        QElapsedTimer clock;
        clock.start();
        while (openMenu() != expected && clock.elapsed() < 2000)
            QTest::qWait(5);
        return openMenu() == expected;
    };

    QTest::keyClick(window->windowHandle(), Qt::Key_F10);
    QCoreApplication::processEvents();
    ASSERT_EQ(openMenu(), fileMenu);
    EXPECT_TRUE(arrow(Qt::Key_Right, helpMenu));
    EXPECT_TRUE(arrow(Qt::Key_Right, timerQMenu)) << "Right from the last menu";
    EXPECT_TRUE(arrow(Qt::Key_Right, fileMenu)) << "Right from the trailing menu";
    EXPECT_TRUE(arrow(Qt::Key_Left, timerQMenu)) << "Left from the first menu";
    EXPECT_TRUE(arrow(Qt::Key_Left, helpMenu)) << "Left from the trailing menu";
    if (QMenu *open = openMenu())
        QTest::keyClick(open, Qt::Key_Escape);
    QCoreApplication::processEvents();
    bar->setTrailingItem(nullptr, nullptr, {});
    timerMenu.cancelTracking();
}

namespace {

// A list that takes the keyboard on a click, as the tables do.
class KbdListView : public KbdRootView {
public:
    using KbdRootView::KbdRootView;
    bool acceptsFirstResponder() const override { return true; }
};

} // namespace

// The ring is the keyboard's: a click puts it away, though the clicked list
// has the keyboard now; the next key shows it again.
TEST_F(KeyboardLoopTest, TheRingShowsWhileTheKeyboardIsInUse)
{
    auto *list = new KbdListView(QRectF(20, 20, 200, 150));
    root->addSubview(list);
    TextField *below = field(root, QRectF(20, 200, 200, 24));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QCoreApplication::processEvents();
    ASSERT_EQ(window->firstResponder(), list);
    EXPECT_TRUE(window->focusRingRect().isEmpty()) << "no ring after a click";
    tab();
    QCoreApplication::processEvents();
    ASSERT_EQ(window->firstResponder(), below);
    EXPECT_FALSE(window->focusRingRect().isEmpty());
    tab(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->focusRingRect(), QRectF(17, 17, 206, 156)) << "round the list";
}

namespace {

// A strip of panes, as a window's pane chooser answers the two actions.
class KbdPaneChooser : public KbdRootView {
public:
    explicit KbdPaneChooser(const QRectF &frame) : KbdRootView(frame)
    {
        registerAction("selectNextTabViewItem:", [this](QObject *) { ++pane; });
        registerAction("selectPreviousTabViewItem:", [this](QObject *) { --pane; });
    }
    int pane = 0;
};

struct KbdPaneKey {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int step;
};

} // namespace

// Control-Tab, Control-Shift-Tab, Control-Page Down and Control-Page Up
// switch the panes of the window's chooser wherever the keyboard is, a
// field being typed in included; without a chooser they change nothing.
TEST_F(KeyboardLoopTest, ControlKeysSwitchPanesFromWhereverTheKeyboardIs)
{
    auto *chooser = new KbdPaneChooser(QRectF(0, 0, 400, 40));
    root->addSubview(chooser);
    TextField *name = field(root, QRectF(20, 60, 200, 24));
    ASSERT_TRUE(window->makeFirstResponder(name));
    const KbdPaneKey keys[] = {
        {"Control-Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
        {"Control-Shift-Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {"Control-Page Down", Qt::Key_PageDown, Qt::ControlModifier, 1},
        {"Control-Page Up", Qt::Key_PageUp, Qt::ControlModifier, -1},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 0},
    };
    for (const KbdPaneKey &k : keys) {
        SCOPED_TRACE(k.name);
        const int before = chooser->pane;
        QTest::keyClick(window->windowHandle(), k.key, k.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(chooser->pane, before + k.step);
        EXPECT_EQ(window->firstResponder(), name) << "the keyboard stays where it was";
    }
}

// Escape that nothing used closes a window that its own controller runs and
// that has a close button, unless it is a document's own window; a window
// without a close button or without a controller stays.
TEST_F(KeyboardLoopTest, EscapeClosesAWindowThatIsNoDocumentsOwn)
{
    struct Case {
        const char *name;
        unsigned style;
        bool ofDocument;
        bool controlled;
        bool closes;
    };
    const Case cases[] = {
        {"AuxiliaryWindow", Window::Titled | Window::Closable, false, true, true},
        {"DocumentWindow", Window::Titled | Window::Closable, true, true, false},
        {"NoCloseButton", Window::Titled, false, true, false},
        {"NoController", Window::Titled | Window::Closable, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *other = new Window(QRectF(150, 150, 300, 200), c.style);
        KbdRootView document(QRectF(0, 0, 1, 1));
        if (c.ofDocument)
            other->setDocumentResponder(&document);
        KbdRootView controller(QRectF(0, 0, 1, 1));
        if (c.controlled)
            other->setWindowController(&controller);
        other->setContentView(new KbdRootView(QRectF(0, 0, 300, 200)));
        TextField *typed = field(other->contentView(), QRectF(20, 20, 200, 24));
        other->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
        uitest::activate(other);
        ASSERT_TRUE(other->makeFirstResponder(typed));
        QTest::keyClick(other->windowHandle(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(other->isVisible(), !c.closes);
        other->setDocumentResponder(nullptr);
        other->setWindowController(nullptr);
        delete other;
    }
}

// One ring on the screen: a window behind the key window shows none, and
// shows its own again once it is key.
TEST_F(KeyboardLoopTest, OnlyTheKeyWindowShowsItsRing)
{
    TextField *behind = field(root, QRectF(20, 20, 200, 24));
    ASSERT_TRUE(window->makeFirstResponder(behind));
    QCoreApplication::processEvents();
    ASSERT_FALSE(window->focusRingRect().isEmpty());
    Window *front = uitest::makeWindow(300, 200);
    auto *frontRoot = new KbdRootView(QRectF(0, 0, 300, 200));
    front->setContentView(frontRoot);
    TextField *typed = field(frontRoot, QRectF(20, 20, 200, 24));
    uitest::activate(front);
    ASSERT_TRUE(front->makeFirstResponder(typed));
    QTest::keyClick(front->windowHandle(), Qt::Key_A);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(front->focusRingRect().isEmpty());
    EXPECT_TRUE(window->focusRingRect().isEmpty()) << "a second ring shows behind the key window";
    delete front;
    uitest::activate(window);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->focusRingRect().isEmpty());
}

// The view that has the keyboard hides as a key presses it (a play button
// that gives way to a pause button): the keyboard goes on to the view that
// follows, and shows there.
TEST_F(KeyboardLoopTest, TheKeyboardGoesOnWhenItsViewHides)
{
    TextField *above = field(root, QRectF(20, 20, 200, 24));
    auto *play = new Button(QRectF(20, 60, 80, 26));
    root->addSubview(play);
    auto *pause = new Button(QRectF(20, 60, 80, 26));
    pause->setHidden(true);
    root->addSubview(pause);
    TextField *below = field(root, QRectF(20, 120, 200, 24));
    (void)above;
    (void)below;
    ASSERT_TRUE(window->makeFirstResponder(play));
    QTest::keyClick(window->windowHandle(), Qt::Key_A);
    pause->setHidden(false);
    play->setHidden(true);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->firstResponder(), pause);
    EXPECT_FALSE(window->focusRingRect().isEmpty());
}

// An alert shown over a pop-over the user is typing in, answered by keys
// through its own window, gives the keyboard back to the pop-over's field,
// whichever window the desktop hands the activation to as the alert goes.
TEST_F(KeyboardLoopTest, AnAlertGivesTheKeyboardBackToTheWindowTypedIn)
{
    auto *popover = new KbdPopover();
    auto *content = new KbdRootView(QRectF(0, 0, 400, 300));
    popover->setContentView(content);
    auto *typed = field(content, QRectF(20, 20, 200, 22));
    popover->show();
    ASSERT_TRUE(uitest::activate(popover));
    popover->makeFirstResponder(typed);
    QTest::keyClick(popover->windowHandle(), Qt::Key_A);
    QCoreApplication::processEvents();
    bool answered = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&answered] {
        QWidget *box = QApplication::activeModalWidget();
        if (answered || !box || !box->isVisible() || !box->windowHandle())
            return;
        answered = true;
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    answer.start();
    platform::Alert alert;
    alert.setMessageText(QStringLiteral("The document could not be saved."));
    EXPECT_EQ(alert.runModal(), platform::Alert::FirstButtonReturn);
    answer.stop();
    EXPECT_TRUE(answered);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), static_cast<QWidget *>(popover));
    EXPECT_EQ(popover->firstResponder(), typed);
    QTest::keyClick(popover->windowHandle(), Qt::Key_B);
    QCoreApplication::processEvents();
    EXPECT_EQ(typed->stringValue(), QStringLiteral("ab"));
    delete popover;
}

namespace {

// Notes, as it goes with the window's children, whether a keeper of the
// window still hands the window out.
class KbdKeeperWitness : public QObject {
public:
    KbdKeeperWitness(Window *window, bool *handedOut) : QObject(window), m_keeper(window), m_handedOut(handedOut) {}
    ~KbdKeeperWitness() override { *m_handedOut = m_keeper.window() != nullptr; }
    KbdKeeperWitness(const KbdKeeperWitness &) = delete;
    KbdKeeperWitness &operator=(const KbdKeeperWitness &) = delete;

private:
    platform::KeyWindowKeeper m_keeper;
    bool *m_handedOut;
};

} // namespace

// A document window that closes under its alert sheet (its file went away
// while the question was up) takes the sheet with its children, and the
// sheet the keeper of the window typed in: what is left of the window by
// then is a bare widget, which the keeper neither hands out nor makes key.
TEST_F(KeyboardLoopTest, AWindowClosedUnderItsSheetIsLeftAloneByItsKeeper)
{
    Window *doomed = uitest::makeWindow(400, 300);
    doomed->setContentView(new KbdRootView(QRectF(0, 0, 400, 300)));
    ASSERT_TRUE(uitest::activate(doomed));
    int answered = 0;
    platform::Alert alert;
    alert.setMessageText(QStringLiteral("The document could not be saved."));
    alert.beginSheetModalForWindow(doomed, [&answered](int) { ++answered; });
    QCoreApplication::processEvents();
    ASSERT_NE(doomed->findChild<QMessageBox *>(), nullptr);
    bool handedOut = true;
    new KbdKeeperWitness(doomed, &handedOut);
    delete doomed;
    QCoreApplication::processEvents();
    EXPECT_FALSE(handedOut) << "the keeper hands out a window half gone";
    EXPECT_EQ(answered, 0);
}

// An alert over the window (a dialog of Qt's own, as the save panel and
// page setup are) takes the keys: the window behind shows no ring while
// it is up, and its ring again once it is answered.
TEST_F(KeyboardLoopTest, ADialogInFrontTakesTheRingFromTheWindowBehind)
{
    TextField *typed = field(root, QRectF(20, 20, 200, 24));
    ASSERT_TRUE(window->makeFirstResponder(typed));
    QTest::keyClick(window->windowHandle(), Qt::Key_A);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_FALSE(window->focusRingRect().isEmpty());
    platform::Alert alert;
    alert.setMessageText(QStringLiteral("The document could not be saved."));
    int answer = -1;
    alert.beginSheetModalForWindow(window, [&answer](int response) { answer = response; });
    auto *box = window->findChild<QMessageBox *>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->focusRingRect().isEmpty()) << "a second ring shows behind the alert";
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(answer, platform::Alert::FirstButtonReturn);
    ASSERT_TRUE(uitest::activate(window));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->focusRingRect().isEmpty()) << "the ring comes back with the keys";
}
