#pragma once

#include "platform/foundation/NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QVDocument;
class QVProject;
class QVStatusItemHost;
class QVTimer;

namespace platform {
class Context;
class ManagedObject;
}

// The menu-bar timer of the process, shared by every open document: the item
// that shows the main timer's time with a play/pause control, and its menu of
// "New Timer", the recent timers of all open documents and the projects that
// have timers without invoice.
//
// The item is shown while a document is open (showStatusMenu when a document
// window loads, hideStatusMenu when the last one closes); where it appears is
// up to the host that the host factory makes: the desktop's tray where there
// is one, else a small window of the application's own. The menu is a list of
// rows rebuilt at every opening (reloadStatusMenu); the hosts draw them.
//
// The main timer is the timer last added to the timers pool or made in the
// new-timer window. Stopping it keeps it; it is cleared when it is deleted,
// put on an invoice or its document closes. Main thread only.
class QVStatusMenuController : public QObject {
    Q_OBJECT
public:
    // One row of the menu.
    struct Row {
        enum Kind { NewTimer, AddProjectFirst, DocumentLocked, Timer, Project };
        Kind kind = NewTimer;
        bool enabled = true;
        QVTimer *timer = nullptr;
        QVProject *project = nullptr;
        // The last row of the menu (drawn without the room below).
        bool last = false;
    };

    static QVStatusMenuController *sharedInstance();
    // The controller when it has been made, else null (it is not made for
    // asking).
    static QVStatusMenuController *existingInstance();

    // How the item is shown; the default takes the tray where the desktop
    // has one, else the in-application item. A factory that makes nothing
    // shows nothing (tests).
    using HostFactory = std::function<std::unique_ptr<QVStatusItemHost>(QVStatusMenuController *)>;
    static void setHostFactory(HostFactory factory);
    static HostFactory defaultHostFactory();

    // The contexts whose timers and projects the menu lists, in the order of
    // the open documents; the default asks the document controller.
    using ContextsProvider = std::function<QList<platform::Context *>()>;
    void setContextsProvider(ContextsProvider provider);
    // Those of documents behind their lock screen are left out.
    QList<platform::Context *> openContexts() const;
    QList<platform::Context *> allOpenContexts() const;

    ~QVStatusMenuController() override;

    // Shows the item unless it is shown already; the document is not looked at.
    void showStatusMenu(QVDocument *document);
    // Removes the item when it is shown.
    void hideStatusMenu(QVDocument *document);
    bool isStatusMenuShown() const { return m_shown; }
    void createStatusItem();
    QVStatusItemHost *statusItem() const { return m_host.get(); }

    void reload();
    // Rebuilds the rows: "New Timer", then the recent timers and the projects
    // with timers, or, without any project that is not closed, the greyed
    // "New Timer" over "First of All, You Should Add a Project" (over "The
    // document is locked" while every open document is behind its lock
    // screen, whose projects are not looked at).
    void reloadStatusMenu();
    // The text of a greyed row that explains the menu (AddProjectFirst,
    // DocumentLocked); empty for the others.
    static QString noticeText(Row::Kind kind);
    const QList<Row> &rows() const { return m_rows; }
    // The running timers, latest changed first, filled up to
    // recentTimerCount with the latest changed timers without invoice of
    // every open document; the main timer first.
    QList<QVTimer *> fetchRecentTimers();
    // The projects that are not closed and have timers without invoice,
    // by name; sets hasProjects on the way.
    QList<QVProject *> fetchActiveProjects();

    // A document's timers and projects are about to go: they leave the rows,
    // and the main timer is cleared when it is one of them.
    void documentWillClose(platform::Context *context);

    QVTimer *mainTimer() const { return m_mainTimer; }
    // The main timer as the item shows it: none while its document is
    // locked, whose timers are neither shown nor run until it is opened.
    QVTimer *shownMainTimer() const;
    // Whether the object belongs to a document behind its lock screen.
    static bool isBehindLock(const platform::ManagedObject *object);
    void setMainTimer(QVTimer *timer);
    void resetMainView() { setMainTimer(nullptr); }
    // Starts the main timer when it stands, stops it when it runs.
    void toggleMainTimer();
    // Starts or stops a timer through the pool.
    void toggleTimer(QVTimer *timer);

    quint64 recentTimerCount() const { return m_recentTimerCount; }
    void setRecentTimerCount(quint64 count) { m_recentTimerCount = count; }
    bool hasProjects() const { return m_hasProjects; }
    void setHasProjects(bool has) { m_hasProjects = has; }

    // "New Timer": the menu closes and the new-timer window opens on a later
    // pass of the event loop.
    void addNewTimer(QObject *sender = nullptr);
    // Shows the timer's project and line in its document window, brought
    // to the front; a timer without project is ignored.
    void timerClicked(QVTimer *timer);
    // The menu opens (rows rebuilt) and closes (rows dropped).
    void menuWillOpen();
    void menuDidClose();
    bool isMenuOpen() const { return m_menuOpen; }

    // The texts the hosts show.
    static QString timeText(qint64 seconds, bool hoursLeadingZero);
    // "(No Description)" for a timer without name or code.
    static QString timerDescription(QVTimer *timer);
    // The project's name ("(No Name)" without one), with " - <file name>"
    // while more than one document is open.
    static QString projectText(QVProject *project);
    // The main timer's tooltip: "<description> – HH:MM".
    QString toolTip() const;

private:
    QVStatusMenuController();
    void observeMainTimer();
    void mainTimerAdded(const platform::Notification &notification);

    std::unique_ptr<QVStatusItemHost> m_host;
    bool m_shown = false;
    bool m_menuOpen = false;
    QList<Row> m_rows;
    QVTimer *m_mainTimer = nullptr;
    quint64 m_recentTimerCount = 3;
    bool m_hasProjects = false;
    ContextsProvider m_contextsProvider;
    QList<platform::NotificationCenter::Token> m_timerObservers;
};
