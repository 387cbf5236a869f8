#pragma once

// A copy of the sample document in its shown, active window, driven only as a
// user drives it: mouse and keys go to the window system's window (QTest's
// functions on the QWindow), so they pass through Qt's own double-click,
// focus and shortcut handling before any view sees them.

#include "tests/app/SampleDocumentFixture.h"

#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "screens/projects/QVStatusMenuController.h"

#include "platform/printing/PageLayoutPanel.h"
#include "platform/ui/Alert.h"
#include "platform/ui/SavePanel.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "preferences/QVPreferencesController.h"
#include "preferences/YRPrefsPanel.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <functional>
#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class JourneyFixture : public SampleDocumentFixture {
protected:
    void SetUp() override
    {
        SampleDocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        window = document->mainWindow();
        ASSERT_NE(window, nullptr);
        showAndActivate(window);
    }

    // A journey answers the panels it raises, from its fixture or from its
    // body; a body that stops at a failed assertion never reaches its own
    // clean-up, and its answer would then meet the next journey's panels
    // with what it captured gone. So every journey ends with none in place
    // and the status item made as the program makes it. Closing the
    // documents asks nothing.
    void TearDown() override
    {
        platform::Alert::setResponderForTesting({});
        platform::SavePanel::setResponderForTesting({});
        platform::PageLayoutPanel::setResponderForTesting({});
        QVStatusMenuController::setHostFactory(QVStatusMenuController::defaultHostFactory());
        SampleDocumentFixture::TearDown();
    }

    static void showAndActivate(QWidget *top)
    {
        top->show();
        top->raise();
        top->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(top));
        if (top->windowHandle())
            top->windowHandle()->requestActivate();
        // The offscreen platform may not activate windows; the journeys send
        // their input to the window system's window all the same.
        (void)QTest::qWaitForWindowActive(top, 2000);
        settle();
    }

    // The window system's window of a view's top-level window.
    static QWindow *handleOf(QWidget *view)
    {
        QWidget *top = view->window();
        if (!top->windowHandle())
            top->winId();
        return top->windowHandle();
    }

    // A point of the view (Qt's top-left coordinates; the centre when none
    // is given) in its top-level window.
    static QPoint inWindow(QWidget *view, QPoint local = QPoint(-1, -1))
    {
        if (local == QPoint(-1, -1))
            local = view->rect().center();
        return view->mapTo(view->window(), local);
    }

    static void click(QWidget *view, QPoint local = QPoint(-1, -1), Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(handleOf(view), button, modifiers, inWindow(view, local));
        settle();
    }

    static void doubleClick(QWidget *view, QPoint local = QPoint(-1, -1), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint at = inWindow(view, local);
        QWindow *handle = handleOf(view);
        // Qt's own double-click: a click, then a press and release within
        // the double-click interval at the same place.
        QTest::mouseDClick(handle, Qt::LeftButton, modifiers, at);
        settle();
    }

    static void rightClick(QWidget *view, QPoint local = QPoint(-1, -1))
    {
        click(view, local, Qt::NoModifier, Qt::RightButton);
    }

    // Typed into whatever has the keyboard focus of the active window.
    static void type(const QString &text)
    {
        QWindow *handle = activeHandle();
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(handle, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        settle();
    }

    static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(activeHandle(), k, modifiers);
        settle();
    }

    // A key that may close the window it is pressed in (Close Document):
    // QTest sends its releases on to a window that went meanwhile, so each
    // is sent only while the window is still there.
    static void keyThatMayClose(QWidget *view, Qt::Key k, Qt::KeyboardModifiers modifiers)
    {
        QPointer<QWindow> handle = handleOf(view);
        QTest::keyPress(handle, k, modifiers);
        for (const Qt::Key released : {k, Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt}) {
            if (!handle)
                break;
            if (released == k || (released == Qt::Key_Shift && (modifiers & Qt::ShiftModifier))
                || (released == Qt::Key_Control && (modifiers & Qt::ControlModifier))
                || (released == Qt::Key_Alt && (modifiers & Qt::AltModifier)))
                QTest::keyRelease(handle, released, Qt::NoModifier);
        }
        settle();
    }

    static QWindow *activeHandle()
    {
        if (QWidget *active = QApplication::activeWindow())
            return handleOf(active);
        return QGuiApplication::focusWindow();
    }

    // Carries a drag over a window as the window system hands it to the
    // application while the pointer moves with the button held (Qt's
    // QGuiApplicationPrivate::processDrag and processDrop, which the xcb drag
    // calls): an enter where the pointer comes in, then a move at every
    // point, each move offered the action the last one took. At the last
    // point `beforeRelease` runs; the drop follows there when the last move
    // was taken, else the drag leaves. Answers the drop's action
    // (Qt::IgnoreAction when nothing took it).
    static Qt::DropAction carryDrag(QWindow *window, const QMimeData *data, Qt::DropActions allowed,
                                    const QList<QPoint> &path, const std::function<void()> &beforeRelease = {})
    {
        Qt::DropAction taken = Qt::IgnoreAction;
        for (qsizetype i = 0; i < path.size(); ++i) {
            if (i == 0) {
                QDragEnterEvent enter(path.at(i), allowed, data, Qt::LeftButton, Qt::NoModifier);
                QGuiApplication::sendEvent(window, &enter);
                if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction)
                    taken = enter.dropAction();
            }
            QDragMoveEvent move(path.at(i), allowed, data, Qt::LeftButton, Qt::NoModifier);
            if (taken != Qt::IgnoreAction && (allowed & taken)) {
                move.setDropAction(taken);
                move.accept();
            }
            QGuiApplication::sendEvent(window, &move);
            taken = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
            settle();
        }
        if (beforeRelease)
            beforeRelease();
        if (path.isEmpty() || taken == Qt::IgnoreAction) {
            QDragLeaveEvent leave;
            QGuiApplication::sendEvent(window, &leave);
            return Qt::IgnoreAction;
        }
        QDropEvent drop(QPointF(path.last()), allowed, data, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    // Lets events, timers and animations run for a while.
    static void wait(int ms)
    {
        QTest::qWait(ms);
        settle();
    }

    // The first invoice of the sample (by due date, not archived) that has
    // lines; none when it has no such invoice.
    QVInvoice *invoiceWithLines() const
    {
        for (QVInvoice *candidate : document->database()->getInvoicesSortedByDueDateInArchive(false))
            if (!candidate->items().isEmpty())
                return candidate;
        return nullptr;
    }

    // Waits until the condition holds or the time is up; says whether it held.
    static bool waitFor(const std::function<bool()> &condition, int ms = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > ms)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    // Opens a menu of the window's menu bar with a click on its title, as a
    // user does; the items are validated as it opens.
    static QMenu *openMenuBarMenu(platform::Window *in, const QString &title)
    {
        auto *bar = in->findChild<QMenuBar *>();
        if (!bar)
            return nullptr;
        for (QAction *action : bar->actions()) {
            if (action->text() != title)
                continue;
            click(bar, bar->actionGeometry(action).center());
            QMenu *menu = action->menu();
            return menu && waitFor([menu] { return menu->isVisible(); }) ? menu : nullptr;
        }
        return nullptr;
    }

    // The push button below `root` titled `title`, if any.
    static QPushButton *buttonTitled(QWidget *root, const QString &title)
    {
        for (QPushButton *button : root->findChildren<QPushButton *>())
            if (button->text() == title)
                return button;
        return nullptr;
    }

    // Every view of the given class below the widget (the window when none),
    // visible ones only unless asked otherwise, in the order Qt holds them.
    template <class T>
    static QList<T *> viewsOf(QWidget *root, bool visibleOnly = true)
    {
        QList<T *> found;
        for (QWidget *w : root->findChildren<QWidget *>()) {
            if (auto *t = dynamic_cast<T *>(w); t && (!visibleOnly || w->isVisible()))
                found.append(t);
        }
        return found;
    }

    template <class T>
    T *firstView(QWidget *root = nullptr, bool visibleOnly = true)
    {
        const QList<T *> all = viewsOf<T>(root ? root : window, visibleOnly);
        return all.isEmpty() ? nullptr : all.first();
    }

    // The shared preferences window over the document, shown and active,
    // on the pane of its toolbar's item `item`, chosen by a click on the
    // item, once the window has taken the pane's size.
    void openPreferencesPaneAt(int item)
    {
        QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
        prefs->setPrefDoc(document);
        prefs->show();
        showAndActivate(prefs->window());
        YRPrefsPanel *panel = prefs->panel();
        ASSERT_LT(item, panel->numberOfItems());
        click(panel, panel->widgetPointFromView(panel->itemRect(item).center()).toPoint());
        // The window takes the pane's size in an animation.
        QSize was;
        for (int i = 0; i < 40 && prefs->window()->size() != was; ++i) {
            was = prefs->window()->size();
            wait(60);
        }
    }

    // The same, the pane named by its identifier.
    void openPreferencesPane(const QString &identifier)
    {
        YRPrefsPanel *panel = QVPreferencesController::sharedInstance()->panel();
        int item = 0;
        while (item < panel->numberOfItems() && panel->itemIdentifier(item) != identifier)
            ++item;
        ASSERT_LT(item, panel->numberOfItems()) << "no pane " << identifier.toStdString();
        ASSERT_NO_FATAL_FAILURE(openPreferencesPaneAt(item));
        ASSERT_EQ(QVPreferencesController::sharedInstance()->currentTabIdentifier(), identifier);
    }

    // The preferences window is shared by every test: a later one must not
    // find it still on the screen, nor bound to a document gone.
    static void putPreferencesAway()
    {
        if (QVPreferencesController *prefs = QVPreferencesController::existingInstance()) {
            prefs->hide();
            prefs->setPrefDoc(nullptr);
            prefs->window()->orderOut();
        }
    }

    // The sample with a password, saved and opened again: it opens locked,
    // in its shown, active window.
    void reopenLocked(const QString &password)
    {
        QVDatabase *database = document->database();
        database->disableUndoRegistration();
        ASSERT_TRUE(document->preferences()->setLockPassword(password));
        database->enableUndoRegistration();
        platform::StoreError error;
        ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
        const QString path = document->filePath();
        closeWindow(document);
        document = open(path);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->isLockedWithPassword());
        window = document->mainWindow();
        showAndActivate(window);
    }

    platform::Window *window = nullptr;
};
