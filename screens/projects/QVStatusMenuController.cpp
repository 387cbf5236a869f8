/*
 * Builds the rows of the timer menu from the timers pool and the open documents' contexts, and
 * keeps one main timer whose changes are passed on to the host. The host is told only that
 * something changed and reads rows and texts back from here. An opening runs fetchRecentTimers and
 * then fetchActiveProjects, whose flag decides between the full menu and the greyed one. Clicks go
 * to the pool or to a document window, and the pool's added-timer notification makes that timer
 * the main one. Rows and main timer hold plain pointers, so documentWillClose has to run before a
 * context goes.
 */
#include "screens/projects/QVStatusMenuController.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "app/QVWindow.h"
#include "kit/ZVFunctions.h"
#include "model/QVContextDatabase.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/Context.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"
#include "screens/projects/QVInAppStatusItemHost.h"
#include "screens/projects/QVNewTimerWindow.h"
#include "screens/projects/QVProjectView.h"
#include "screens/projects/QVStatusItemHost.h"
#include "screens/projects/QVTimersPool.h"
#include "screens/projects/QVTrayStatusItemHost.h"

#include <QCollator>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

namespace {

// Observers are registered under these strings, so they have to match the poster's text letter for
// letter. PoolAddedTimerKey is a key into userInfo, not a notification.
const QString PoolTimerDidStart = QStringLiteral("QVTimerDidStartCountingTime");
const QString PoolTimerDidEnd = QStringLiteral("QVTimerDidEndCountingTime");
const QString PoolTimerAdded = QStringLiteral("QVTimersPoolTimerAdded");
const QString PoolBecameEmpty = QStringLiteral("QVTimersPoolBecomeEmpty");
const QString PoolAddedTimerKey = QStringLiteral("QVAddedTimer");

// Returned by reference, so that sharedInstance can fill the pointer and the destructor can null
// it.
QVStatusMenuController *&instance()
{
    static QVStatusMenuController *controller = nullptr;
    return controller;
}

// Filled with the default at first use. A later change reaches the next createStatusItem; a host
// already made stays.
QVStatusMenuController::HostFactory &hostFactory()
{
    static QVStatusMenuController::HostFactory factory = QVStatusMenuController::defaultHostFactory();
    return factory;
}

// Latest change first; timers never changed go last, in their order.
void sortByUpdateDate(QList<QVTimer *> &timers)
{
    std::stable_sort(timers.begin(), timers.end(), [](QVTimer *a, QVTimer *b) {
        const std::optional<platform::Date> da = a->updateDate();
        const std::optional<platform::Date> db = b->updateDate();
        // With a date missing, a goes first only when it alone has one. Two undated timers compare
        // false both ways, which keeps the order strict, as the sort requires, and leaves them
        // where they stood.
        if (!da || !db)
            return da.has_value() && !db.has_value();
        // Turned round for latest first: a changed at 10:00 and b at 9:00 gives true, so a comes
        // before b.
        return *db < *da;
    });
}

// Empty when no document belongs to the context; projectText then leaves the suffix out.
QString documentFileName(platform::Context *context)
{
    QVDocument *document = QVGlobal::documentByContext(context);
    if (!document)
        return QString();
    if (document->isUntitled())
        return document->displayName();
    return QFileInfo(document->filePath()).fileName();
}

} // namespace

// ---- Making the controller ------------------------------------------------------------------

QVStatusMenuController *QVStatusMenuController::sharedInstance()
{
    // Made once and kept for the process: the hosts hold widgets, which must
    // not outlive the application object in a static's destructor.
    if (!instance())
        instance() = new QVStatusMenuController();
    return instance();
}

QVStatusMenuController *QVStatusMenuController::existingInstance()
{
    return instance();
}

QVStatusMenuController::QVStatusMenuController()
{
    platform::NotificationCenter &centre = platform::NotificationCenter::defaultCenter();
    // Registered under this for the controller's whole life, unlike the observers of the main
    // timer, which are kept as tokens and change with it.
    centre.addObserver(this, PoolTimerAdded, nullptr,
                       [this](const platform::Notification &notification) { mainTimerAdded(notification); });
    // The main timer does not change when the pool becomes empty.
    centre.addObserver(this, PoolBecameEmpty, QVTimersPool::sharedInstance(), [](const platform::Notification &) {});
}

QVStatusMenuController::~QVStatusMenuController()
{
    platform::NotificationCenter &centre = platform::NotificationCenter::defaultCenter();
    // These observers were added without an owner, so removing by this does not cover them. Their
    // closures capture this and must not outlive it.
    for (platform::NotificationCenter::Token token : std::as_const(m_timerObservers))
        centre.removeObserver(token);
    centre.removeObserver(this);
    // From here existingInstance gives null, and the next sharedInstance makes a new controller.
    if (instance() == this)
        instance() = nullptr;
}

void QVStatusMenuController::setHostFactory(HostFactory factory)
{
    hostFactory() = std::move(factory);
}

QVStatusMenuController::HostFactory QVStatusMenuController::defaultHostFactory()
{
    return [](QVStatusMenuController *controller) -> std::unique_ptr<QVStatusItemHost> {
        // Asked when a host is made, not when the factory is, so each showing of the item chooses
        // anew between tray and window.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            return std::make_unique<QVTrayStatusItemHost>(controller);
        return std::make_unique<QVInAppStatusItemHost>(controller);
    };
}

void QVStatusMenuController::setContextsProvider(ContextsProvider provider)
{
    m_contextsProvider = std::move(provider);
}

bool QVStatusMenuController::isBehindLock(const platform::ManagedObject *object)
{
    if (!object)
        return false;
    // The owning context is used because a deleted timer has no managed context any more, yet must
    // stay hidden with its document. An object whose context has no document counts as not locked.
    QVDocument *document = QVGlobal::documentByContext(object->owningContext());
    return document && document->isLockedWithPassword();
}

QVTimer *QVStatusMenuController::shownMainTimer() const
{
    // Only the answer is null; m_mainTimer is kept, so the timer shows again once the document is
    // unlocked.
    return isBehindLock(m_mainTimer) ? nullptr : m_mainTimer;
}

QList<platform::Context *> QVStatusMenuController::openContexts() const
{
    QList<platform::Context *> contexts = allOpenContexts();
    // A locked document shows nothing of itself, here as in its window.
    contexts.removeIf([](platform::Context *context) {
        QVDocument *document = QVGlobal::documentByContext(context);
        return document && document->isLockedWithPassword();
    });
    return contexts;
}

QList<platform::Context *> QVStatusMenuController::allOpenContexts() const
{
    // A provider replaces the document controller entirely, and its list is taken as it is.
    if (m_contextsProvider)
        return m_contextsProvider();
    QList<platform::Context *> contexts;
    if (platform::DocumentController *controller = platform::DocumentController::sharedDocumentController()) {
        for (platform::Document *document : controller->documents()) {
            if (platform::Context *context = document->managedObjectContext())
                contexts.append(context);
        }
    }
    return contexts;
}

// ---- The item -------------------------------------------------------------------------------

void QVStatusMenuController::showStatusMenu(QVDocument *)
{
    // Every document window may ask for the item; only the first call makes a host.
    if (m_shown)
        return;
    // The host comes first, because reload tells it about the new rows.
    createStatusItem();
    reload();
}

void QVStatusMenuController::hideStatusMenu(QVDocument *)
{
    if (!m_shown)
        return;
    // State and rows are cleared before the host goes, so a host that reads them while being
    // destroyed finds a closed, empty menu. The main timer is kept for the next showing.
    m_shown = false;
    m_menuOpen = false;
    m_rows.clear();
    m_host.reset();
}

void QVStatusMenuController::createStatusItem()
{
    m_shown = true;
    if (hostFactory())
        m_host = hostFactory()(this);
    // A new host has heard of no change yet, so it is told once to read the current main timer.
    if (m_host)
        m_host->mainTimerChanged();
}

// ---- The menu -------------------------------------------------------------------------------

void QVStatusMenuController::reload()
{
    reloadStatusMenu();
}

void QVStatusMenuController::reloadStatusMenu()
{
    m_rows.clear();
    m_rows.append(Row{Row::NewTimer, true, nullptr, nullptr, false});
    // Both run whatever follows: the clean-up of unassigned timers and of a
    // stale main timer happen at every opening.
    const QList<QVTimer *> recent = fetchRecentTimers();
    const QList<QVProject *> projects = fetchActiveProjects();
    // The flag was set by fetchActiveProjects just above, so that call cannot move below this
    // test. Both lists may still be empty here, and New Timer then stands alone, enabled.
    if (m_hasProjects) {
        for (QVTimer *timer : recent)
            m_rows.append(Row{Row::Timer, true, timer, nullptr, false});
        for (QVProject *project : projects)
            m_rows.append(Row{Row::Project, true, nullptr, project, false});
        // More than one row means a timer or project was added. Two timers and one project make
        // four rows, and the project gets the mark; New Timer alone does not.
        if (m_rows.size() > 1)
            m_rows.last().last = true;
    } else {
        m_rows.first().enabled = false;
        // Projects behind a lock are not counted: it is the lock the user must open.
        const bool allLocked = openContexts().isEmpty() && !allOpenContexts().isEmpty();
        // With two documents and one of them locked, openContexts still holds the other, so the
        // row asks for a project. It does so too when no document is open at all.
        m_rows.append(Row{allLocked ? Row::DocumentLocked : Row::AddProjectFirst, false, nullptr, nullptr, false});
    }
    if (m_host)
        m_host->menuChanged();
}

QString QVStatusMenuController::noticeText(Row::Kind kind)
{
    switch (kind) {
    case Row::AddProjectFirst:
        return platform::localized(QStringLiteral("First of All, You Should Add a Project"));
    case Row::DocumentLocked:
        return platform::localized(QStringLiteral("The document is locked"));
    case Row::NewTimer:
    case Row::Timer:
    case Row::Project:
        break;
    }
    return QString();
}

QList<QVTimer *> QVStatusMenuController::fetchRecentTimers()
{
    QList<QVTimer *> list = QVTimersPool::sharedInstance()->timersInPool();
    list.removeIf([](QVTimer *timer) { return isBehindLock(timer); });
    QVTimer *main = m_mainTimer;
    // A main timer without a managed context has been deleted. Clearing it through setMainTimer
    // also drops its observers and updates the host.
    if (main && !main->managedObjectContext()) {
        main = nullptr;
        setMainTimer(nullptr);
    }
    sortByUpdateDate(list);
    // With a count of 3 and one pool timer, up to two stored timers are added below. With four
    // pool timers the contexts are not searched, and none of the four is cut here.
    if (quint64(list.size()) < m_recentTimerCount) {
        QList<QVTimer *> candidates;
        for (platform::Context *context : openContexts()) {
            QVContextDatabase::deleteUnassignedTimersInContext(context);
            // The deletions are processed before the fetch, so that it works on a context without
            // those timers.
            context->processPendingChanges();
            // Each context is asked for the full count, since one document may hold all the latest
            // timers. Two documents and a count of 3 give up to six candidates, which are then
            // sorted together and cut.
            candidates.append(
                QVContextDatabase::getAllUninvoicedTimersByUpdateDateWithLimit(m_recentTimerCount, context));
        }
        const QSet<QVTimer *> listed(list.cbegin(), list.cend());
        // Pool timers are taken out before the cut, or they would use up room and appear twice.
        // Enough remain: of 3 fetched, one pool timer can remove only 1, which leaves the 2
        // needed.
        candidates.removeIf([&listed](QVTimer *timer) { return listed.contains(timer); });
        sortByUpdateDate(candidates);
        // Positive, as the test above let only shorter lists through.
        const qsizetype need = qsizetype(m_recentTimerCount) - list.size();
        if (candidates.size() > need)
            candidates.resize(need);
        list.append(candidates);
    }
    // The main timer may have gone with the unassigned timers just deleted.
    if (main && !main->managedObjectContext()) {
        main = nullptr;
        setMainTimer(nullptr);
    }
    if (main && !isBehindLock(main)) {
        const qsizetype at = list.indexOf(main);
        // A listed main timer moves to the front. One not listed is put there and the last entry
        // gives way, so the length stays the same: A, B, C with main M becomes M, A, B. An empty
        // list stays empty.
        if (at >= 0) {
            list.move(at, 0);
        } else if (!list.isEmpty()) {
            list.prepend(main);
            list.removeLast();
        }
    }
    return list;
}

QList<QVProject *> QVStatusMenuController::fetchActiveProjects()
{
    QList<QVProject *> all;
    // The projects with a timer not invoiced yet, from one fetch of such
    // timers rather than from every line of every project.
    QSet<const platform::ManagedObject *> timed;
    for (platform::Context *context : openContexts()) {
        all.append(QVContextDatabase::getActiveProjectsInContext(context));
        // The invalid QVariant stands for nil, so the predicate matches timers that have no
        // invoice.
        const platform::PredicatePtr uninvoiced =
            platform::Predicate::predicateWithFormat(QStringLiteral("invoice == %@"), {QVariant()});
        for (platform::ManagedObject *timer : QVContextDatabase::fetchEntity(QStringLiteral("Timer"), uninvoiced, context))
            if (const platform::ManagedObject *project = timer->relatedObject(QStringLiteral("project")))
                timed.insert(project);
    }
    // Taken before the filter below: a project without any such timer gets no row, yet is enough
    // to enable New Timer.
    m_hasProjects = !all.isEmpty();
    all.removeIf([&timed](QVProject *project) { return !timed.contains(project); });
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names are compared by the locale's rules without regard to case; names that compare equal
    // keep the order of their documents.
    std::stable_sort(all.begin(), all.end(), [&collator](QVProject *a, QVProject *b) {
        return collator.compare(a->name(), b->name()) < 0;
    });
    return all;
}

void QVStatusMenuController::documentWillClose(platform::Context *context)
{
    if (!context)
        return;
    // By the owning context: a timer or project deleted (or undone) since the
    // menu was filled has no managed context any more, yet goes with its
    // document all the same.
    if (m_mainTimer && m_mainTimer->owningContext() == context)
        setMainTimer(nullptr);
    // The rows are thinned out, not rebuilt, as a rebuild could read the closing document again
    // while it still counts as open. The count shows whether the host needs to hear of it.
    const qsizetype before = m_rows.size();
    m_rows.removeIf([context](const Row &row) {
        return (row.timer && row.timer->owningContext() == context) ||
               (row.project && row.project->owningContext() == context);
    });
    if (m_rows.size() != before && m_host)
        m_host->menuChanged();
}

// ---- The main timer -------------------------------------------------------------------------

void QVStatusMenuController::setMainTimer(QVTimer *timer)
{
    // A deleted timer is treated as none, so observeMainTimer can rely on a managed context.
    if (timer && !timer->managedObjectContext())
        timer = nullptr;
    // Setting the same timer again keeps its observers, but the host is told in either case. The
    // member is assigned first because observeMainTimer reads it.
    if (timer != m_mainTimer) {
        m_mainTimer = timer;
        observeMainTimer();
    }
    if (m_host)
        m_host->mainTimerChanged();
}

void QVStatusMenuController::observeMainTimer()
{
    platform::NotificationCenter &centre = platform::NotificationCenter::defaultCenter();
    // The old timer's observers go even when no new one follows, or its changes would still reach
    // the host.
    for (platform::NotificationCenter::Token token : std::as_const(m_timerObservers))
        centre.removeObserver(token);
    m_timerObservers.clear();
    if (!m_mainTimer)
        return;
    const auto changed = [this](const platform::Notification &) {
        if (m_host)
            m_host->mainTimerChanged();
    };
    m_timerObservers.append(centre.addObserver(PoolTimerDidStart, m_mainTimer, changed));
    m_timerObservers.append(centre.addObserver(PoolTimerDidEnd, m_mainTimer, changed));
    // Its seconds, name and project show in the item.
    QVTimer *timer = m_mainTimer;
    m_timerObservers.append(centre.addObserver(
        platform::Context::ObjectsDidChangeNotification, timer->managedObjectContext(),
        [this, timer](const platform::Notification &notification) {
            // The timer is captured by value and compared, so a notification that arrives after
            // the main timer has changed is ignored.
            if (timer != m_mainTimer || !m_host)
                return;
            // The notification covers the whole context, so the timer is looked up among the
            // updated objects. Without that key the list is empty and nothing happens.
            const QVariant updated = notification.userInfo.value(platform::Context::UpdatedObjectsKey);
            const platform::ObjectList objects = updated.value<platform::ObjectList>();
            if (objects.contains(timer))
                m_host->mainTimerChanged();
        }));
    // Not tied to one timer, so the host may be told when the main timer's time is unchanged; it
    // just reads the same values again.
    m_timerObservers.append(centre.addObserver(QStringLiteral("QVTimersPoolDidAddTime"), nullptr, changed));
}

void QVStatusMenuController::mainTimerAdded(const platform::Notification &notification)
{
    auto *object = notification.userInfo.value(PoolAddedTimerKey).value<platform::ManagedObject *>();
    // A missing value or an object of another type becomes null here, which clears the main timer.
    setMainTimer(dynamic_cast<QVTimer *>(object));
}

void QVStatusMenuController::toggleMainTimer()
{
    toggleTimer(m_mainTimer);
}

void QVStatusMenuController::toggleTimer(QVTimer *timer)
{
    // Covers a null main timer from toggleMainTimer as well as a row whose timer was deleted or
    // locked while it showed.
    if (!timer || !timer->managedObjectContext() || isBehindLock(timer))
        return;
    QVTimersPool *pool = QVTimersPool::sharedInstance();
    // Removing stops the timer and leaves the main timer as it is. Adding comes back through
    // mainTimerAdded, so starting any timer from its row also makes it the main one.
    if (pool->timerIsActive(timer))
        pool->removeTimer(timer);
    else
        pool->addTimer(timer);
}

// ---- Clicks ---------------------------------------------------------------------------------

void QVStatusMenuController::addNewTimer(QObject *)
{
    // The zero timer runs only when control is back in the event loop. With this as its context,
    // it is dropped if the controller is deleted first.
    if (m_host)
        m_host->cancelTracking();
    // Once the menu has closed.
    QTimer::singleShot(0, this, [] { QVNewTimerWindow::sharedInstance()->show(); });
}

void QVStatusMenuController::timerClicked(QVTimer *timer)
{
    if (!timer || !timer->project() || isBehindLock(timer))
        return;
    QVDocument *document = QVGlobal::documentByContext(timer->managedObjectContext());
    // Unfolding and selecting in the sidebar run other code, which might delete the controller or
    // the sidebar. The QPointers turn null then and are checked before either is used again.
    QPointer<QVStatusMenuController> alive = this;
    if (document) {
        if (QVGroupsController *groups = document->groupsController()) {
            // The timer shows in its project however the sidebar was left:
            // a folded Projects group unfolds to show the project's row.
            const QVGroupsController::Item projects =
                QVGroupsController::Item::group(QVGroupsController::ProjectsGroup);
            QVGroupsOutlineView *outline = groups->groups();
            QPointer<QVGroupsController> sidebar(groups);
            // Unfolds only when the project has no row while the group has one and is folded; a
            // sidebar that already shows the project is left alone.
            if (outline && outline->rowForItem(QVGroupsController::Item::forProject(timer->project())) < 0
                && outline->rowForItem(projects) >= 0 && !outline->isItemExpanded(projects))
                outline->expandItem(projects);
            if (!alive)
                return;
            if (sidebar)
                sidebar->selectProject(timer->project());
        }
    }
    if (!alive)
        return;
    // The project's item list, when the window shows it, selects the line.
    if (QVWindow *window = document ? document->mainWindow() : nullptr) {
        // The search goes through all nested children, so each list in the window is checked, and
        // only those showing this project select the timer.
        for (QVProjectView *list : window->findChildren<QVProjectView *>()) {
            if (list->project() == timer->project())
                list->selectItem(timer);
        }
    }
    if (m_host)
        m_host->cancelTracking();
    if (document) {
        // Brings the application forward first, then the window; without an application object
        // only the window is raised.
        if (platform::Application *app = platform::Application::existing())
            app->activate();
        if (QVWindow *window = document->mainWindow()) {
            window->makeKeyAndOrderFront();
            window->update();
        }
    }
}

void QVStatusMenuController::menuWillOpen()
{
    // Every opening rebuilds the rows, because menuDidClose dropped them and timers may have
    // changed since.
    m_menuOpen = true;
    reload();
}

void QVStatusMenuController::menuDidClose()
{
    m_menuOpen = false;
    // No timer or project pointers are held in rows while the menu is closed, when their objects
    // may be deleted.
    m_rows.clear();
}

// ---- Texts ----------------------------------------------------------------------------------

QString QVStatusMenuController::timeText(qint64 seconds, bool hoursLeadingZero)
{
    // Seconds are cut off, not rounded: 3725 gives 1 hour and 125 / 60 = 2 minutes, shown as 1:02,
    // or 01:02 with the leading zero.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds - hours * 3600) / 60;
    QString hoursText = QString::number(hours);
    // Pads single digits only, so 100 hours keep their three digits.
    if (hoursLeadingZero && hoursText.size() < 2)
        hoursText.prepend(QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(hoursText).arg(minutes, 2, 10, QLatin1Char('0'));
}

QString QVStatusMenuController::timerDescription(QVTimer *timer)
{
    if (!timer)
        return QString();
    if (!ZVFunctions::isEmptyString(timer->name()))
        return timer->name();
    if (!ZVFunctions::isEmptyString(timer->sku()))
        return timer->sku();
    return platform::localized(QStringLiteral("(No Description)"));
}

QString QVStatusMenuController::projectText(QVProject *project)
{
    QString text = project && !project->name().isNull() ? project->name()
                                                         : platform::localized(QStringLiteral("(No Name)"));
    if (project && QVGlobal::documentsCount() > 1) {
        const QString file = documentFileName(project->managedObjectContext());
        // Both texts go into one arg call, which replaces in a single pass, so a project name that
        // contains %2 is not filled in again.
        if (!file.isEmpty())
            text = QStringLiteral("%1 - %2").arg(text, file);
    }
    return text;
}

QString QVStatusMenuController::toolTip() const
{
    QVTimer *main = shownMainTimer();
    // A locked document's timer counts as none here, so its description and time stay out of the
    // tooltip.
    if (!main)
        return QStringLiteral("Billwright");
    return QStringLiteral("%1 \u2013 %2").arg(timerDescription(main), timeText(main->secondsIntegerValue(), true));
}
