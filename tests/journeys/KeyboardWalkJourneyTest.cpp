// Every window of the sample walked with the keyboard alone, keys typed into
// the window system's windows: each screen the sidebar's arrows reach, each
// pane of the preferences as Control-Tab brings it, and the panels the keys
// open. In each, Tab goes once round and must reach every view that can take
// the keyboard, in reading order (a line above before the lines below, left
// before right within a line, a column parted by clear space before the
// column on its right; what is inside a part comes with it), with a
// ring round it and no ring in any other window; a panel closes on Escape
// and on Return (its default button), and the keyboard shows again in the
// window behind. Each screen's stops that can be pressed are pressed with
// Space, and Return is pressed on each list with rows (a client's bubble
// opens so), and what a press opens is walked and closed the same way. The
// windows are the application's own: a new screen, pane, field, button or
// the panel it opens joins the walk by itself.

#include "tests/journeys/MachineKeptAway.h"
#include "tests/journeys/MenuJourneyFixture.h"

#include "app/QVApplication.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVMainMenu.h"
#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "controls/QVPopUpWindow.h"
#include "controls/QVPopUpWindowButton.h"
#include "controls/QVTextField.h"
#include "kit/QVImageToggleButton.h"
#include "kit/ZVTableView.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/printing/PageLayoutPanel.h"
#include "platform/printing/PrintOperation.h"
#include "platform/services/CalendarStore.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/TabView.h"
#include "platform/ui/TextView.h"
#include "preferences/QVPreferencesController.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVInAppStatusItemHost.h"
#include "screens/projects/QVNewTimerWindow.h"
#include "screens/projects/QVSMItemView.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/projects/QVSMItemView.h"
#include "screens/projects/QVSMTimerView.h"
#include "screens/projects/QVSMProjectView.h"
#include <QWidgetAction>
#include "screens/projects/QVStatusMenuView.h"
#include "screens/projects/QVTimersPool.h"
#include "tests/support/FakeMailProgram.h"
#include "tests/support/FakeOpener.h"

#include <QFileInfo>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <iostream>

namespace {

using platform::View;
using platform::Window;

QString nameOf(const QWidget *view)
{
    if (!view)
        return QStringLiteral("(none)");
    const QRect at(view->mapTo(view->window(), QPoint(0, 0)), view->size());
    return QStringLiteral("%1@%2,%3")
        .arg(QString::fromLatin1(view->metaObject()->className()))
        .arg(at.x())
        .arg(at.y());
}

QRect placeIn(const QWidget *view, const QWidget *in)
{
    return QRect(view->mapTo(in, QPoint(0, 0)), view->size());
}

// Whether clear space parts `left` from `right` (which lies wholly to its
// right) from top to bottom of the two: no other part of `in` crosses the
// stretch between them at any height of either.
bool columnGutterBetween(const QWidget *in, const QRect &left, const QRect &right)
{
    const int top = std::min(left.top(), right.top());
    const int bottom = std::max(left.bottom(), right.bottom());
    QList<std::pair<int, int>> crossing;
    for (const QObject *child : in->children()) {
        const auto *part = qobject_cast<const QWidget *>(child);
        if (!part || part->isHidden() || part->isWindow())
            continue;
        const QRect at = placeIn(part, in);
        if (at.isEmpty() || at.bottom() < top || at.top() > bottom)
            continue;
        if (at.right() > left.right() && at.left() < right.left())
            crossing.append({at.left(), at.right()});
    }
    std::sort(crossing.begin(), crossing.end());
    int reach = left.right();
    for (const auto &[from, to] : crossing) {
        if (from > reach + 1)
            return true;
        reach = std::max(reach, to);
    }
    return reach + 1 < right.left();
}

// Whether `b` may come right after `a` in reading order. Compared are the
// two parts of their nearest common ancestor that hold them: a part wholly
// above the other comes first; of two parts on one line (each one's middle
// within the other's height), the one wholly to the left comes first. Clear
// space from top to bottom of the two parts them into columns: the column
// on the left is read before the one on its right, whatever their heights,
// and going back to a column on the left is going back up, unless it goes
// on below. A part comes before what is inside it.
bool readsAfter(const QWidget *a, const QWidget *b)
{
    if (a->isAncestorOf(b))
        return true;
    if (b->isAncestorOf(a))
        return false;
    const QWidget *common = a->parentWidget();
    while (common && !common->isAncestorOf(b))
        common = common->parentWidget();
    if (!common)
        return true;
    const QWidget *partA = a;
    while (partA->parentWidget() != common)
        partA = partA->parentWidget();
    const QWidget *partB = b;
    while (partB->parentWidget() != common)
        partB = partB->parentWidget();
    const QRect ra = placeIn(partA, common);
    const QRect rb = placeIn(partB, common);
    if (rb.left() > ra.right() && columnGutterBetween(common, ra, rb))
        return true;
    if (rb.bottom() < ra.top())
        return false;
    if (rb.right() < ra.left() && rb.top() <= ra.bottom() && columnGutterBetween(common, rb, ra))
        return false;
    const bool oneLine = rb.center().y() >= ra.top() && rb.center().y() <= ra.bottom()
                         && ra.center().y() >= rb.top() && ra.center().y() <= rb.bottom();
    return !(oneLine && rb.right() < ra.left());
}

class KeyboardWalk : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The menu-bar timer as the desktops without a tray show it: in the
        // document window's menu bar, where Tab reaches it.
        menus = QVStatusMenuController::sharedInstance();
        QPointer<QVDocument> shown = document;
        menus->setContextsProvider([shown] {
            QList<platform::Context *> contexts;
            if (shown)
                contexts.append(shown->managedObjectContext());
            return contexts;
        });
        menus->hideStatusMenu(nullptr);
        QVStatusMenuController::setHostFactory(
            [](QVStatusMenuController *controller) { return std::make_unique<QVInAppStatusItemHost>(controller); });
        menus->showStatusMenu(document);
        host = dynamic_cast<QVInAppStatusItemHost *>(menus->statusItem());
        showAndActivate(window);
        m_window = window;
    }

    void TearDown() override
    {
        putPreferencesAway();
        if (QVNewTimerWindow *timers = QVNewTimerWindow::existingInstance();
            timers && timers->popUpWindow() && timers->popUpWindow()->isVisible())
            timers->closeWindow();
        QVTimersPool::sharedInstance()->stopTimers();
        if (menus) {
            if (QMenu *shownMenu = host ? host->statusMenu()->qMenu() : nullptr)
                shownMenu->hide();
            menus->hideStatusMenu(nullptr);
            menus->setMainTimer(nullptr);
            menus->setContextsProvider({});
            QVStatusMenuController::setHostFactory(QVStatusMenuController::defaultHostFactory());
        }
        settle();
        MenuJourneyFixture::TearDown();
    }

    static void press(Window *in, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(handleOf(in), k, modifiers);
        settle();
    }

    static View *keyView(Window *in) { return dynamic_cast<View *>(in->firstResponder()); }

    // What can take the keyboard in the window now.
    static QSet<View *> takers(Window *in)
    {
        QSet<View *> found;
        for (View *view : in->findChildren<View *>())
            if (view->window() == in && view->isVisible() && view->width() > 0 && view->height() > 0
                && view->canBecomeKeyView())
                found.insert(view);
        return found;
    }

    // The field that draws the ring round `view` itself, if one does.
    static const QVTextField *ringDrawnRound(const View *view)
    {
        for (const QWidget *up = view->parentWidget(); up; up = up->parentWidget())
            if (const auto *field = qobject_cast<const QVTextField *>(up))
                return field->field() == view ? field : nullptr;
        return nullptr;
    }

    // The ring is round the view that has the keyboard, and in no other window.
    static void expectRingOn(Window *in, View *taker, const QString &where)
    {
        // The waits run the event loop, where a list may build its rows
        // anew (the totals of a busy machine come late): a view gone
        // meanwhile is not looked at.
        const QPointer<View> view(taker);
        settle();
        if (!view)
            return;
        if (view->focusRingType() != View::FocusRingType::None) {
            // The window gets the keys back from a menu or panel that just
            // went once the window system says so: on a busy machine that
            // news comes a while after the Escape.
            waitFor([in, view] {
                const QRectF shown = in->focusRingRect();
                return !view || (!shown.isEmpty() && shown.intersects(QRectF(placeIn(view, in))));
            });
            if (!view)
                return;
            const QRectF ring = in->focusRingRect();
            EXPECT_FALSE(ring.isEmpty()) << where.toStdString() << ": no ring round " << nameOf(view).toStdString();
            EXPECT_TRUE(ring.intersects(QRectF(placeIn(view, in))))
                << where.toStdString() << ": the ring is away from " << nameOf(view).toStdString();
        } else if (const QVTextField *drawn = ringDrawnRound(view)) {
            // A field that draws its ring round itself: all of it shows.
            EXPECT_EQ(drawn->visibleRect(), drawn->bounds())
                << where.toStdString() << ": the ring of " << nameOf(view).toStdString() << " is cut off";
        }
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *other = qobject_cast<Window *>(top);
            if (other && other != in && other->isVisible()) {
                EXPECT_TRUE(other->focusRingRect().isEmpty())
                    << where.toStdString() << ": a second ring shows in " << other->title().toStdString();
            }
        }
    }

    // Tab once round the window from where the keyboard is: every view that
    // can take the keyboard is reached, in reading order, the ring round
    // each. Answers the views in the order Tab reached them.
    QList<View *> tabRound(Window *in, const QString &where)
    {
        // Held weakly: each Tab runs the event loop, where a list may build
        // its rows anew.
        QList<QPointer<View>> expected;
        for (View *view : takers(in))
            expected.append(view);
        QList<QPointer<View>> went;
        const int limit = int(expected.size()) + 40;
        int stays = 0;
        View *typingTab = nullptr;
        for (int i = 0; i < limit; ++i) {
            press(in, Qt::Key_Tab);
            View *now = keyView(in);
            if (!now) {
                ADD_FAILURE() << where.toStdString() << ": Tab left the views after " << went.size() << " stops";
                QList<View *> reached;
                for (const QPointer<View> &view : std::as_const(went))
                    if (view)
                        reached.append(view);
                return reached;
            }
            // A date picker keeps the keyboard from part to part of its
            // date; a view that keeps it for more Tabs than that traps it.
            if (!went.isEmpty() && went.last() == now) {
                if (typesTab(now)) {
                    typingTab = now;
                    break;
                }
                if (++stays < MaxTabsInOneView)
                    continue;
                ADD_FAILURE() << where.toStdString() << ": Tab stays in " << nameOf(now).toStdString();
                break;
            }
            stays = 0;
            // Round once: until a view comes again (a list hands Tab to the
            // line it has selected, which need not be its first).
            if (went.contains(now))
                break;
            went.append(now);
            expectRingOn(in, now, where);
        }
        // A text view that types Tab as text (the project's notes) ends
        // the way forward: the rest of the loop is reached backwards, by
        // Shift-Tab from where the round began, until that text view.
        if (typingTab && !went.isEmpty()) {
            for (int i = 0; i < limit && keyView(in) != went.first(); ++i)
                press(in, Qt::Key_Tab, Qt::ShiftModifier);
            QList<QPointer<View>> behind;
            QPointer<View> last = went.first();
            for (int i = 0; i < limit; ++i) {
                press(in, Qt::Key_Tab, Qt::ShiftModifier);
                View *now = keyView(in);
                if (now && now == last)
                    continue;
                if (!now || went.contains(now) || behind.contains(now))
                    break;
                behind.prepend(now);
                last = now;
                expectRingOn(in, now, where);
            }
            went.append(behind);
        }
        // What went meanwhile (replaced by a list's rows built anew) is
        // neither missed nor in the order.
        QStringList missed;
        for (const QPointer<View> &view : std::as_const(expected))
            if (view && !went.contains(view))
                missed << nameOf(view);
        QList<View *> reached;
        for (const QPointer<View> &view : std::as_const(went))
            if (view)
                reached.append(view);
        QStringList order;
        for (View *view : std::as_const(reached))
            order << nameOf(view);
        EXPECT_TRUE(missed.isEmpty()) << where.toStdString() << ": Tab never reaches "
                                      << missed.join(u' ').toStdString() << "\n  Tab went "
                                      << order.join(u' ').toStdString();
        // Round the whole loop Tab goes back up the window once: from the
        // end to the beginning.
        QStringList backwards;
        for (qsizetype i = 1; i < reached.size(); ++i) {
            View *from = reached.at(i - 1);
            View *to = reached.at(i);
            if (!readsAfter(from, to))
                backwards << nameOf(from) + QStringLiteral(" to ") + nameOf(to);
        }
        EXPECT_LE(backwards.size(), 1) << where.toStdString() << ": Tab goes back from "
                                       << backwards.join(QStringLiteral(", from ")).toStdString()
                                       << "\n  Tab went " << order.join(u' ').toStdString();
        return reached;
    }

    // A text view that takes Tab as text, as the platform's text views do.
    static bool typesTab(View *view)
    {
        auto *text = dynamic_cast<platform::TextView *>(view);
        return text && text->isEditable();
    }

    // Tab brings the keyboard to the view; Shift-Tab the other way round
    // when a text view that types Tab is in the way. True when it got there.
    static bool keysTo(Window *in, View *view)
    {
        Qt::KeyboardModifiers way = Qt::NoModifier;
        for (int i = 0; i < 300 && keyView(in) != view; ++i) {
            View *from = keyView(in);
            press(in, Qt::Key_Tab, way);
            if (way == Qt::NoModifier && keyView(in) == from && typesTab(from))
                way = Qt::ShiftModifier;
        }
        return keyView(in) == view;
    }

    // The window that has the keyboard now, when it is one of ours.
    static Window *keyWindow()
    {
        platform::Application *app = platform::Application::existing();
        return app ? app->keyWindow() : nullptr;
    }

    // A panel the keys opened: walked, then closed by `key` (Escape and
    // Close give up what the walk did there, Return finishes it); the
    // keyboard shows again in the document window, which stays.
    void walkPanelAndClose(Window *panel, Qt::Key key, const QString &where, const QString &typed = QString(),
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(panel, nullptr) << where.toStdString();
        ASSERT_TRUE(waitFor([panel] { return panel->isVisible(); })) << where.toStdString() << ": it opens";
        if (key != Qt::Key_Return)
            tabRound(panel, where);
        else
            type(typed);
        QPointer<Window> guard = panel;
        keyThatMayClose(panel, key, modifiers);
        EXPECT_TRUE(waitFor([guard] { return !guard || !guard->isVisible(); }))
            << where.toStdString() << ": " << closingName(key, modifiers) << " closes it";
        if (!documentWindowStays(where))
            return;
        showAndActivate(window);
        settle();
        View *back = keyView(window);
        ASSERT_NE(back, nullptr) << where.toStdString() << ": the keyboard is nowhere once it closed";
        expectRingOn(window, back, where + QStringLiteral(", closed"));
    }


    // Goes down the sidebar by its arrows, from its first row to its last,
    // a group opened on its rows (the projects) as it comes; on each screen
    // not seen yet `onScreen` runs from where the keyboard is. Answers how
    // many screens it ran on.
    int walkEveryScreen(const std::function<void(const QString &where)> &onScreen)
    {
        QVGroupsController *groups = document->groupsController();
        QVGroupsOutlineView *sidebar = groups->groups();
        EXPECT_NE(sidebar, nullptr);
        if (!sidebar)
            return 0;
        toSidebar();
        EXPECT_EQ(keyView(window), sidebar) << "Tab reaches the sidebar";
        if (keyView(window) != sidebar)
            return 0;
        for (int i = 0; i < 40; ++i)
            press(window, Qt::Key_Up);
        QSet<QString> seen;
        for (int row = 0; row < 40 && !m_documentWent; ++row) {
            const QString where = QStringLiteral("screen %1 (%2)")
                                      .arg(row)
                                      .arg(QString::fromLatin1(groups->currentController()
                                                                   ? groups->currentController()->metaObject()->className()
                                                                   : "none"));
            const QString shownScreen = where + QString::number(quintptr(groups->selectedProject()));
            const int at = sidebar->selectedRow();
            if (!seen.contains(shownScreen)) {
                seen.insert(shownScreen);
                onScreen(where);
                if (m_documentWent)
                    break;
            }
            // Back to the sidebar, on the row it was on, on to the next row.
            toSidebar();
            EXPECT_EQ(keyView(window), sidebar) << where.toStdString() << ": Tab reaches the sidebar again";
            if (keyView(window) != sidebar)
                break;
            for (int i = 0; i < 40 && sidebar->selectedRow() > at; ++i)
                press(window, Qt::Key_Up);
            for (int i = 0; i < 40 && sidebar->selectedRow() < at; ++i)
                press(window, Qt::Key_Down);
            const int before = sidebar->selectedRow();
            // A group opens on its rows (the projects), which come next.
            press(window, Qt::Key_Right);
            press(window, Qt::Key_Down);
            if (sidebar->selectedRow() == before)
                break;
        }
        return int(seen.size());
    }

    // The screen of the sidebar's row shown again: the arrows go to the
    // next row and back.
    void backToScreen()
    {
        QVGroupsOutlineView *sidebar = document->groupsController()->groups();
        toSidebar();
        ASSERT_EQ(keyView(window), sidebar) << "Tab reaches the sidebar";
        const int at = sidebar->selectedRow();
        press(window, Qt::Key_Down);
        if (sidebar->selectedRow() == at) {
            press(window, Qt::Key_Up);
            press(window, Qt::Key_Down);
        } else {
            press(window, Qt::Key_Up);
        }
        EXPECT_EQ(sidebar->selectedRow(), at);
    }

    void toSidebar()
    {
        keysTo(window, document->groupsController()->groups());
    }

    static std::string closingName(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        return QKeySequence(int(modifiers) | int(key)).toString().toStdString();
    }

    // Whether the document and its window are still there; a walk that
    // closed them goes no further.
    bool documentWindowStays(const QString &where)
    {
        if (!m_documentWent && (!m_window || !m_window->isVisible() || !document || document->isClosed())) {
            m_documentWent = true;
            ADD_FAILURE() << where.toStdString() << ": the document's window went with what was closed";
        }
        return !m_documentWent;
    }

    // The windows of ours shown now.
    static QSet<Window *> shownWindows()
    {
        QSet<Window *> shown;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *in = qobject_cast<Window *>(top); in && in->isVisible())
                shown.insert(in);
        return shown;
    }

    // A list with rows, whose Return opens its row (a client's bubble).
    static ZVTableView *listWithRows(View *stop)
    {
        auto *list = dynamic_cast<ZVTableView *>(stop);
        return list && list->numberOfRows() > 0 ? list : nullptr;
    }

    // Space on each stop of `went` that can be pressed, and Return on each
    // list with rows (its first row chosen by Down where none is), as long
    // as the stop is still on the screen; Tab brings the keyboard to it.
    // A stop of the same kind at the same place on a screen of the same
    // kind (another project's) was pressed already: it is pressed once.
    // On a screen a press shows (a new invoice's), the stops are pressed
    // too, one screen deep.
    void pressEveryStop(const QList<View *> &went, const QString &where, int *presses, QStringList *opened,
                        bool deeper = true)
    {
        QVController *screen = document->groupsController()->currentController();
        const QString kind = QString::fromLatin1(screen ? screen->metaObject()->className() : "none");
        QList<QPointer<View>> stops;
        for (View *stop : went)
            if (stop->canBePressed() || listWithRows(stop))
                stops.append(stop);
        for (const QPointer<View> &stop : std::as_const(stops)) {
            if (*presses >= MaxPresses || m_documentWent)
                return;
            if (!stop || stop->window() != window || !stop->isVisible()
                || !(stop->canBePressed() || listWithRows(stop)))
                continue;
            const QString same = kind + nameOf(stop);
            if (m_pressed.contains(same))
                continue;
            m_pressed.insert(same);
            if (!keysTo(window, stop))
                continue;
            ++*presses;
            ZVTableView *list = stop->canBePressed() ? nullptr : listWithRows(stop);
            if (list && list->numberOfSelectedRows() == 0)
                press(window, Qt::Key_Down);
            const Qt::Key pressKey = list ? Qt::Key_Return : Qt::Key_Space;
            const QString pressing =
                where + (list ? QStringLiteral(", Return on ") : QStringLiteral(", Space on ")) + nameOf(stop);
            pressAndWalk(stop, pressing, opened, pressKey);
            if (m_documentWent)
                return;
            if (stop && stop->window() == window && stop->isVisible())
                continue;
            // The press showed another screen (a new invoice, a new
            // project): it is walked too, then the sidebar brings the
            // screen back for the stops that are left.
            const QString shows = pressing + QStringLiteral(" shows");
            const QList<View *> there = tabRound(window, shows);
            if (deeper)
                pressEveryStop(there, shows, presses, opened, false);
            backToScreen();
        }
    }

    // Space on the view that has the keyboard; what it opens is walked and
    // closed, from within its run when it runs modally. A menu closes on
    // Escape and gives the keyboard back where it was.
    void pressAndWalk(View *stop, const QString &where, QStringList *opened, Qt::Key pressKey = Qt::Key_Space)
    {
        const QSet<Window *> before = shownWindows();
        QPointer<View> pressed = stop;
        bool walked = false;
        bool menu = false;
        const auto look = [&] {
            if (walked || menu)
                return;
            if (QWidget *popup = QApplication::activePopupWidget()) {
                menu = true;
                QPointer<QWidget> shown = popup;
                // The window system's news of the menu's showing (its
                // activation, then its exposure) comes in order, after the
                // timers of the pass this may run in: taken after the menu
                // went, that news would leave the key window without the
                // keys. Escape once the menu is on the screen, as a user's
                // would come.
                EXPECT_TRUE(QTest::qWaitForWindowExposed(handleOf(popup), 5000))
                    << where.toStdString() << ": its menu shows";
                if (!shown)
                    return;
                QTest::keyClick(handleOf(popup), Qt::Key_Escape);
                settle();
                EXPECT_TRUE(waitFor([shown] { return !shown || !shown->isVisible(); }))
                    << where.toStdString() << ": Escape closes its menu";
                return;
            }
            Window *key = keyWindow();
            if (!key || key == window || before.contains(key) || !key->isVisible())
                return;
            walked = true;
            const QString what = QString::fromLatin1(key->metaObject()->className());
            opened->append(what);
            walkPanelAndClose(key, m_closingKey, where + QStringLiteral(" opens ") + what, QString(),
                              m_closingModifiers);
        };
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, look);
        watch.start();
        QTest::keyClick(handleOf(window), pressKey);
        settle();
        // What opens a moment after the press (a deferred show) is met too.
        waitFor(
            [&] {
                look();
                return walked || menu;
            },
            ShowsWithin);
        watch.stop();
        if (walked)
            return;
        if (!documentWindowStays(where))
            return;
        // A window that leaves the keyboard in the document window (a
        // menu of ours, which takes its keys there) closes on Escape.
        QList<QPointer<Window>> left;
        for (Window *shown : shownWindows())
            if (!before.contains(shown))
                left.append(shown);
        for (const QPointer<Window> &guard : std::as_const(left)) {
            if (!guard || !guard->isVisible())
                continue;
            const QString what = QString::fromLatin1(guard->metaObject()->className());
            opened->append(what);
            keyThatMayClose(window, m_closingKey, m_closingModifiers);
            EXPECT_TRUE(waitFor([guard] { return !guard || !guard->isVisible(); }))
                << where.toStdString() << " opens " << what.toStdString() << ": "
                << closingName(m_closingKey, m_closingModifiers) << " closes it";
            if (!documentWindowStays(where + QStringLiteral(" opens ") + what))
                return;
            if (guard && guard->isVisible())
                guard->orderOut();
        }
        if (!pressed)
            return;
        settle();
        View *back = keyView(window);
        ASSERT_NE(back, nullptr) << where.toStdString() << ": the keyboard is nowhere once it pressed";
        expectRingOn(window, back, where);
    }

    // How long a press is given to open what it opens.
    static constexpr int ShowsWithin = 60;

    // The parts of a date and a time, and some to spare.
    static constexpr int MaxTabsInOneView = 8;

    // Enough presses for every stop of the sample's screens, few enough for
    // the walk to take a minute at most.
    static constexpr int MaxPresses = 150;

    QPointer<QVStatusMenuController> menus;
    QVInAppStatusItemHost *host = nullptr;
    QSet<QString> m_pressed;
    // The key that closes what a press opens.
    Qt::Key m_closingKey = Qt::Key_Escape;
    Qt::KeyboardModifiers m_closingModifiers = Qt::NoModifier;
    QPointer<Window> m_window;
    bool m_documentWent = false;
    QPointer<QVPreferencesController> prefs;
};

} // namespace

// Each screen and each project's screen, as the sidebar's arrows bring them.
TEST_F(KeyboardWalk, EveryScreenIsWalkedInReadingOrder)
{
    const int walked = walkEveryScreen([this](const QString &where) { tabRound(window, where); });
    EXPECT_GE(walked, 6) << "every screen was walked";
}

// On each screen, Space on each Tab stop that can be pressed (Return on
// each list with rows): a window of
// ours that the press opens and that takes the keyboard (a bubble, a
// pop-over, a sheet, a panel) is walked and closed by Escape, and the
// keyboard shows again in the document window; a menu the press opens
// closes on Escape. What the press hands on goes to stand-ins.
TEST_F(KeyboardWalk, EveryPanelAPressOpensIsWalkedAndClosedByEscape)
{
    MachineKeptAway away;
    int presses = 0;
    QStringList opened;
    const int walked = walkEveryScreen([&](const QString &where) {
        const QList<View *> went = tabRound(window, where);
        pressEveryStop(went, where, &presses, &opened);
    });
    EXPECT_GE(walked, 6) << "every screen was walked";
    EXPECT_GE(opened.size(), 3) << "the presses open the screens' panels";
    // What the walk met, for whoever reads its log.
    for (const QString &file : away.opener.opened())
        away.noted << QStringLiteral("opener given %1").arg(QFileInfo(file).fileName());
    if (away.mail.wasRun())
        away.noted << QStringLiteral("mail program");
    std::cout << "[ walked   ] " << presses << " presses; opened: " << opened.join(QStringLiteral(", ")).toStdString()
              << "\n[ answered ] " << away.noted.join(QStringLiteral(", ")).toStdString() << std::endl;
}

// The same walk with Close (Control-W, through the application's menu) in
// place of Escape: each window a press opens (a bubble, a pop-over, a
// sheet, a panel, a list) is the one that goes, the way its Escape ends it,
// and never the document's window beneath it.
TEST_F(KeyboardWalk, EveryPanelAPressOpensClosesByControlWAndTheWindowStays)
{
    ASSERT_NO_FATAL_FAILURE(installApplicationMenu());
    MachineKeptAway away;
    m_closingKey = Qt::Key_W;
    m_closingModifiers = Qt::ControlModifier;
    int presses = 0;
    QStringList opened;
    const int walked = walkEveryScreen([&](const QString &where) {
        const QList<View *> went = tabRound(window, where);
        pressEveryStop(went, where, &presses, &opened);
    });
    ASSERT_FALSE(m_documentWent);
    EXPECT_GE(walked, 6) << "every screen was walked";
    EXPECT_GE(opened.size(), 3) << "the presses open the screens' panels";
    // The bubble a client's row opens, which no Space opens, is among them.
    EXPECT_TRUE(opened.contains(QStringLiteral("QVClientAddWindow"))) << "Return on a client opened no bubble";
    std::cout << "[ closed   ] by Control-W: " << opened.join(QStringLiteral(", ")).toStdString() << std::endl;
}

// Each pane of the preferences: Control-Tab and Control-Page Down go round
// them, the pane buttons are in Tab's way and Space on one shows its pane,
// Escape closes the window.
TEST_F(KeyboardWalk, EveryPreferencesPaneIsWalkedAndSwitchedByKeys)
{
    // What Control-comma asks of the application.
    prefs = QVPreferencesController::sharedInstance();
    prefs->setPrefDoc(document);
    prefs->show();
    Window *in = prefs->window();
    ASSERT_TRUE(waitFor([in] { return in->isVisible(); }));
    showAndActivate(in);
    platform::TabView *tabs = prefs->tabs();
    const int panes = tabs->numberOfTabViewItems();
    ASSERT_GT(panes, 1);

    // Control-Tab goes round every pane and back.
    const int first = tabs->indexOfSelectedTabViewItem();
    QSet<int> reached{first};
    for (int i = 0; i < panes; ++i) {
        const QString where = QStringLiteral("pane %1").arg(tabs->selectedTabViewItem()->label());
        tabRound(in, where);
        press(in, Qt::Key_Tab, Qt::ControlModifier);
        reached.insert(tabs->indexOfSelectedTabViewItem());
    }
    EXPECT_EQ(tabs->indexOfSelectedTabViewItem(), first) << "Control-Tab comes round";
    EXPECT_EQ(reached.size(), panes) << "Control-Tab shows every pane";
    const int at = tabs->indexOfSelectedTabViewItem();
    press(in, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs->indexOfSelectedTabViewItem(), (at + 1) % panes) << "Control-Page Down";
    press(in, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs->indexOfSelectedTabViewItem(), at) << "Control-Page Up";
    press(in, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->indexOfSelectedTabViewItem(), (at + panes - 1) % panes) << "Control-Shift-Tab";

    // The pane buttons: Tab reaches one for every pane, Space shows it.
    QSet<int> pressed;
    QList<QPointer<View>> went;
    for (View *stop : tabRound(in, QStringLiteral("preferences")))
        went.append(stop);
    for (const QPointer<View> &stop : std::as_const(went)) {
        if (!stop || tabs->isAncestorOf(stop) || !stop->canBePressed())
            continue;
        for (int i = 0; i < 80 && keyView(in) != stop; ++i)
            press(in, Qt::Key_Tab);
        ASSERT_EQ(keyView(in), stop.data());
        press(in, Qt::Key_Space);
        pressed.insert(tabs->indexOfSelectedTabViewItem());
    }
    EXPECT_EQ(pressed.size(), panes) << "a pane button for every pane is in Tab's way";

    press(in, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([in] { return !in->isVisible(); })) << "Escape closes the preferences";
}

// The panels the keys open from the document window: Add Payment from the
// invoice's Add Payment, New Timer from the menu-bar timer's menu.
TEST_F(KeyboardWalk, ThePanelsTheKeysOpenAreWalkedAndClosedByKeys)
{
    ASSERT_NE(host, nullptr);
    QVInvoicesController *invoices = document->invoicesController();
    QVInvoice *unpaid = nullptr;
    for (QVInvoice *invoice : document->database()->getInvoices())
        if (invoice->left() > platform::Decimal() && !unpaid)
            unpaid = invoice;
    ASSERT_NE(unpaid, nullptr);

    for (Qt::Key closing : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(closing == Qt::Key_Escape ? "Escape" : "Return");
        document->groupsController()->selectInvoices();
        invoices->switchToInvoiceInfoView(unpaid);
        settle();
        if (closing == Qt::Key_Escape)
            tabRound(window, QStringLiteral("invoice editor"));
        // The action menu's Add Payment, by F10 and the arrows, as the keys
        // alone get there.
        invoices->actionAddPayment(nullptr);
        settle();
        const qsizetype paid = unpaid->payments().size();
        walkPanelAndClose(invoices->addPaymentWindow(), closing, QStringLiteral("Add Payment"));
        EXPECT_EQ(unpaid->payments().size(), paid + (closing == Qt::Key_Return ? 1 : 0))
            << "Return records one payment, Escape none";

        // The menu-bar timer: Tab to it, Down opens its menu, the arrows
        // reach "New Timer", Return opens the panel.
        QVStatusMenuView *item = host->statusMenuView();
        ASSERT_EQ(item->window(), window) << "the item is in the document window's menu bar";
        for (int i = 0; i < 300 && keyView(window) != item && keyView(window) != item->control(); ++i)
            press(window, Qt::Key_Tab);
        ASSERT_TRUE(keyView(window) == item || keyView(window) == item->control()) << "Tab reaches the timer";
        press(window, Qt::Key_Down);
        QMenu *menu = host->statusMenu()->qMenu();
        ASSERT_TRUE(waitFor([menu] { return menu->isVisible(); })) << "Down opens the timer's menu";
        QTest::keyClick(menu, Qt::Key_Down);
        settle();
        QVSMItemView *lit = QVSMItemView::mouseEnteredItemView();
        ASSERT_NE(lit, nullptr) << "the arrows light a row";
        EXPECT_EQ(lit->text(), QStringLiteral("New Timer"));
        // The panel runs modally: it is walked from within its run.
        bool walked = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QVNewTimerWindow *timers = QVNewTimerWindow::existingInstance();
            if (walked || !timers || !timers->popUpWindow() || !timers->popUpWindow()->isVisible())
                return;
            walked = true;
            watch.stop();
            walkPanelAndClose(timers->popUpWindow(), closing, QStringLiteral("New Timer"),
                              QStringLiteral("Walked"));
            if (timers->popUpWindow()->isVisible())
                timers->closeWindow();
        });
        watch.start();
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&walked] { return walked; })) << "Return on \"New Timer\" opens the panel";
        watch.stop();
        QStringList names;
        const auto made = [&] {
            int found = 0;
            names.clear();
            for (QVTimer *timer : document->database()->getAllUninvoicedTimersByUpdateDateWithLimit(1000)) {
                found += timer->name() == QStringLiteral("Walked") ? 1 : 0;
                names << timer->name();
            }
            return found;
        };
        // What the panel's Return hands on may land a moment after it went.
        if (closing == Qt::Key_Return)
            waitFor([&made] { return made() > 0; });
        EXPECT_EQ(made(), closing == Qt::Key_Return ? 1 : 0)
            << "Return makes one timer, Escape none; timers: " << names.join(u',').toStdString();
    }
}

// Space on a line's play button starts its timer; the keyboard stays on the
// button, with its ring, so that the next Space stops it.
TEST_F(KeyboardWalk, ATimerStartedByKeysKeepsTheKeyboardInSight)
{
    QVGroupsController *groups = document->groupsController();
    QVGroupsOutlineView *sidebar = groups->groups();
    for (int i = 0; i < 60 && keyView(window) != sidebar; ++i)
        press(window, Qt::Key_Tab);
    ASSERT_EQ(keyView(window), sidebar);
    QVImageToggleButton *play = nullptr;
    for (int row = 0; row < 30 && !play; ++row) {
        press(window, Qt::Key_Right);
        press(window, Qt::Key_Down);
        if (!groups->selectedProject())
            continue;
        for (QVImageToggleButton *button : viewsOf<QVImageToggleButton>(window))
            if (!play && button != host->statusMenuView()->control() && button->canBecomeKeyView())
                play = button;
    }
    ASSERT_NE(play, nullptr) << "a project of the sample shows a timer line";
    for (int i = 0; i < 300 && keyView(window) != play; ++i)
        press(window, Qt::Key_Tab);
    ASSERT_EQ(keyView(window), play) << "Tab reaches the play button";
    const int running = int(QVTimersPool::sharedInstance()->timersInPool().size());
    press(window, Qt::Key_Space);
    EXPECT_EQ(int(QVTimersPool::sharedInstance()->timersInPool().size()), running + 1) << "Space starts the timer";
    settle();
    View *now = keyView(window);
    ASSERT_NE(now, nullptr) << "the keyboard is nowhere once the timer started";
    expectRingOn(window, now, QStringLiteral("timer started"));
    press(window, Qt::Key_Space);
    EXPECT_EQ(int(QVTimersPool::sharedInstance()->timersInPool().size()), running) << "Space again stops it";
}

// The menu-bar timer's menu by keys: Space on the timer opens it, the
// arrows highlight a timer's row and Return or Space on it does what a
// click on the row does: the timer shows in its document, its project
// selected in the sidebar.
TEST_F(KeyboardWalk, ATimerRowOfTheTimerMenuDoesByKeysWhatAClickDoes)
{
    ASSERT_NE(host, nullptr);
    QVStatusMenuView *item = host->statusMenuView();
    ASSERT_NE(item, nullptr);
    QVGroupsController *groups = document->groupsController();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Space");
        groups->selectInvoices();
        settle();
        ASSERT_EQ(groups->selectedProject(), nullptr);
        for (int i = 0; i < 200 && keyView(window) != item; ++i)
            press(window, Qt::Key_Tab);
        ASSERT_EQ(keyView(window), item) << "Tab reaches the menu-bar timer";
        press(window, Qt::Key_Space);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Space opens the timer menu";
        QVSMTimerView *row = nullptr;
        for (int i = 0; i < 8 && !row; ++i) {
            QTest::keyClick(menu, Qt::Key_Down);
            settle();
            row = QVSMTimerView::mouseEnteredTimerView();
        }
        ASSERT_NE(row, nullptr) << "the arrows reach a timer's row";
        QVTimer *timer = row->timer();
        ASSERT_NE(timer, nullptr);
        QTest::keyClick(menu, key);
        settle();
        EXPECT_FALSE(menu->isVisible()) << "the menu closes";
        EXPECT_EQ(groups->selectedProject(), timer->project()) << "the timer shows in its document";
    }
}

// The menu-bar timer by F10 and the arrows alone: Left from the bar's first
// menu opens the timer's menu; on a project's row Return opens the
// project's submenu, as a click does, and the timer's menu stays.
TEST_F(KeyboardWalk, F10AndTheArrowsReachTheTimerMenuAndReturnOpensAProject)
{
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->statusMenuView(), nullptr);
    // The application's own menus in the bar, as the program has them; taken
    // away again whatever the test finds.
    struct MainMenuInPlace {
        QVApplication *application = QVApplication::sharedApplication();
        std::unique_ptr<QVApplicationDelegate> delegate = std::make_unique<QVApplicationDelegate>();
        std::unique_ptr<platform::Menu> menu;
        MainMenuInPlace()
        {
            application->setDelegate(delegate.get());
            menu = QVMainMenu::build(application, delegate.get());
            application->setMainMenu(menu.get());
        }
        ~MainMenuInPlace()
        {
            application->setMainMenu(nullptr);
            application->setDelegate(nullptr);
        }
    } mainMenu;
    settle();
    QMenu *timerMenu = host->statusMenu()->qMenu();
    press(window, Qt::Key_F10);
    auto *first = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(first, nullptr) << "F10 opens the first menu";
    QTest::keyClick(first, Qt::Key_Left);
    ASSERT_TRUE(waitFor([timerMenu] { return QApplication::activePopupWidget() == timerMenu; }))
        << "Left from the first menu reaches the timer";
    QVSMProjectView *row = nullptr;
    for (int i = 0; i < 12 && !row; ++i) {
        QTest::keyClick(timerMenu, Qt::Key_Down);
        settle();
        auto *lit = qobject_cast<QWidgetAction *>(timerMenu->activeAction());
        row = lit ? qobject_cast<QVSMProjectView *>(lit->defaultWidget()) : nullptr;
    }
    ASSERT_NE(row, nullptr) << "the arrows reach a project's row";
    ASSERT_NE(row->menu(), nullptr);
    QMenu *projectMenu = row->menu()->qMenu();
    // Arriving on the row may open the submenu already, as the pointer does;
    // Return opens it in any case.
    if (QApplication::activePopupWidget() != timerMenu)
        QApplication::activePopupWidget()->hide();
    settle();
    ASSERT_EQ(QApplication::activePopupWidget(), timerMenu);
    QTest::keyClick(timerMenu, Qt::Key_Return);
    EXPECT_TRUE(waitFor([projectMenu] { return projectMenu->isVisible(); })) << "Return opens the project's submenu";
    EXPECT_TRUE(timerMenu->isVisible()) << "the timer's menu stays";
    while (QWidget *open = QApplication::activePopupWidget()) {
        if (!open->close())
            break;
    }
    settle();
}

// "New Timer" by keys: the arrows highlight the row, Return opens the new
// timer's window as a click on the row does.
TEST_F(KeyboardWalk, TheNewTimerRowOfTheTimerMenuOpensByReturn)
{
    ASSERT_NE(host, nullptr);
    QVStatusMenuView *item = host->statusMenuView();
    ASSERT_NE(item, nullptr);
    for (int i = 0; i < 200 && keyView(window) != item; ++i)
        press(window, Qt::Key_Tab);
    ASSERT_EQ(keyView(window), item) << "Tab reaches the menu-bar timer";
    press(window, Qt::Key_Space);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Space opens the timer menu";
    QVSMItemView *row = nullptr;
    for (int i = 0; i < 8 && !row; ++i) {
        QTest::keyClick(menu, Qt::Key_Down);
        settle();
        QVSMItemView *lit = QVSMItemView::mouseEnteredItemView();
        if (lit && lit->text() == QStringLiteral("New Timer"))
            row = lit;
    }
    ASSERT_NE(row, nullptr) << "the arrows reach \"New Timer\"";
    // The window runs modally: seen and closed from within.
    bool opened = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&opened] {
        QVNewTimerWindow *timers = QVNewTimerWindow::existingInstance();
        if (opened || !timers || !timers->popUpWindow() || !timers->popUpWindow()->isVisible())
            return;
        opened = true;
        timers->closeWindow();
    });
    look.start();
    QTimer::singleShot(3000, [] {
        if (QVNewTimerWindow *timers = QVNewTimerWindow::existingInstance();
            timers && timers->popUpWindow() && timers->popUpWindow()->isVisible())
            timers->closeWindow();
    });
    QTest::keyClick(menu, Qt::Key_Return);
    settle();
    EXPECT_TRUE(waitFor([&opened] { return opened; })) << "Return on \"New Timer\" opens its window";
    look.stop();
}
