#include "app/QVDocument.h"

#include "app/QVApplication.h"
#include "app/QVExchangeRates.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarView.h"
#include "app/QVWindow.h"
#include "controls/DWUndoWindow.h"
#include "controls/QVCalendarPopUpWindow.h"
#include "controls/QVDatePicker.h"
#include "controls/QVFilteredTablePopUp.h"
#include "controls/QVHistoryPopUp.h"
#include "controls/QVItemsPopUp.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVGridList.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVProject.h"
#include "model/QVProjectFiguresWork.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVDocModel.h"
#include "model/QVItem.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/projects/QVEditableRowItem.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"
#include "model/QVRecurringInvoice.h"
#include "model/ZVVersionManager.h"
#include "platform/foundation/BeforeExit.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/printing/PageLayoutPanel.h"
#include "platform/printing/PrintOperation.h"
#include "platform/services/CalendarStore.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/StoreWorkPanel.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/MenuBarView.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/TabView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WindowRestoration.h"
#include "preferences/QVPreferencesController.h"
#include "platform/ui/ReaderWaitPanel.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVConvertedTotals.h"
#include "screens/invoices/QVInvoiceScreenController.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVNewTimerWindow.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/projects/QVTimersPool.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/reports/QVReportsController.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceView.h"
#include "templates/QVTemplateEditorController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTextEdit>
#include <QHash>
#include <QSet>
#include <QGuiApplication>
#include <QMutex>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QVariantAnimation>
#include <QWaitCondition>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

using platform::NotificationCenter;

// The calendar store's own name for it (a literal: statics of other files
// may not be made yet when this one is).
const QString QVDocument::CalendarsChangedExternallyNotification =
    QStringLiteral("CalCalendarsChangedExternallyNotification");

const QString QVDocument::TotalsCurrentKey = QStringLiteral("totalsCurrent");
// Goes up whenever the totals come out differently from the same lines, so
// that a mark of the earlier reckoning no longer counts.
const QString QVDocument::TotalsCurrentVersion = QStringLiteral("1");

namespace {

constexpr int RecurringInvoiceInterval = 60 * 1000;
constexpr int CurrenciesUpdateInterval = 300 * 1000;
constexpr int CalendarCheckDelay = 2 * 1000;
// A file of a few thousand invoices and more (one of a thousand takes about
// 1.7 MB): below, the stored totals take less to read than a thread to start.
constexpr qint64 StoredTotalsReadMeanwhileFrom = qint64(4) << 20;
// What the window's first showing does not need waits for its first paint,
// or this long for a window that is not painted.
constexpr int CompleteOpeningDelay = 1000;

// Calls `done` once, after the first paint of the watched window ends.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QObject *window, std::function<void()> done) : QObject(window), m_done(std::move(done))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_done) {
            watched->removeEventFilter(this);
            // Posted: it runs once this paint is on the screen.
            QTimer::singleShot(0, this, [this] {
                const std::function<void()> done = std::move(m_done);
                deleteLater();
                if (done)
                    done();
            });
        }
        return false;
    }

private:
    std::function<void()> m_done;
};

constexpr int ActionMenuBeforeTag = 3;
constexpr int ActionMenuAfterTag = 4;
constexpr int DisabledMenuTag = 111;

// The wrong-password shake.
constexpr int NumberOfShakes = 2;
constexpr double DurationOfShakes = 0.4;
constexpr double VigourOfShake = 0.01;

// Results of the totals cache travel to the main thread in groups of this
// many; the main thread writes them in steps of at most this long, so that
// the window keeps drawing while thousands come in.
constexpr int CacheRecordsPerSend = 256;
constexpr qint64 CacheWriteStepNanoseconds = 4'000'000;
// Totals written are saved once this many invoices wait for a save: a save
// writes every row it holds in one go on the window's thread, and the
// totals of a pass that found thousands wrong (another program's change of
// thousands of lines) held the window for a third of a second and more;
// saves of a thousand still held it 15 to 30 ms each at 100,000 invoices,
// up to twice that on a busy machine.
constexpr int CacheRowsPerSave = 250;
// How often results waiting for the check of the file look again.
constexpr int CacheWriteRetryMilliseconds = 50;

// New windows step this far down and right from the last one.
constexpr double CascadeStep = 22;
// At least this many steps before the cascade starts again at the top left.
constexpr double CascadeRun = 8;

platform::WindowRestoration *g_windowRestoration = nullptr;
// The file a window's kept state was written for, by device and inode.
const QString RestoredFileKey = QStringLiteral("QVDocumentFile");
// The document whose window became key last, for a preferences window built
// after that.
QPointer<QVDocument> g_lastKeyDocument;

QVApplication *application()
{
    return qobject_cast<QVApplication *>(platform::Application::existing());
}

// See QVDocument::setCacheTaskGateForTesting; each operation takes the gate
// set when it is started.
std::function<void(const std::atomic<bool> &)> &cacheTaskGate()
{
    static std::function<void(const std::atomic<bool> &)> gate;
    return gate;
}

// See QVDocument::setCacheSendGateForTesting; taken like the task gate.
std::function<void(const std::atomic<bool> &)> &cacheSendGate()
{
    static std::function<void(const std::atomic<bool> &)> gate;
    return gate;
}

} // namespace

// ---- Class set-up ---------------------------------------------------------

namespace {

// Every document of the process, on the main thread.
QList<QVDocument *> &liveDocuments()
{
    static QList<QVDocument *> documents;
    return documents;
}

} // namespace

QVDocument *QVDocument::documentWithContext(const platform::Context *context)
{
    if (!context)
        return nullptr;
    for (QVDocument *document : std::as_const(liveDocuments()))
        if (document->managedObjectContext() == context)
            return document;
    return nullptr;
}

ZVVersionManager *QVDocument::versionManager()
{
    static const std::unique_ptr<ZVVersionManager> manager = ZVVersionManager::documentFormatManager();
    return manager.get();
}

QVDocument::QVDocument(QObject *parent)
    : platform::Document(QVDocModel::model(), parent), m_database(std::make_unique<QVDatabase>())
{
    // The entities reach their document and the timers pool through the
    // model's service lookups, installed with the first document.
    static const bool servicesInstalled = [] {
        // The totals cache's private contexts belong to no document, and the
        // list of documents is the main thread's.
        QVModelServices::setDocumentLookup([](platform::Context *context) -> QVDocumentService * {
            if (QThread::currentThread() != qApp->thread())
                return nullptr;
            return QVGlobal::documentByContext(context);
        });
        QVModelServices::setTimersPool(QVTimersPool::sharedInstance());
        QVDocumentSettingsService::setFinder(
            [](const platform::View *view) -> QVDocumentSettingsService * { return QVGlobal::documentForView(view); });
        QVItemListDocumentService::setFinder(
            [](const platform::View *view) -> QVItemListDocumentService * { return QVGlobal::documentForView(view); });
        return true;
    }();
    Q_UNUSED(servicesInstalled);
    liveDocuments().append(this);
    // An exit with the document still open stops its threads before the
    // static objects they read go.
    m_beforeExit = platform::BeforeExit::add([this] { stopBackgroundWork(); });
    m_passwordEntered = false;
    m_database->setDocument(this);
    m_invoicesForCacheUpdate.clear();
    setCacheUpdaterEnabled(false);
    m_needsUpdateCache = false;
    // The user reads the error over the document's window; a document
    // without one leaves it to whoever opened it (the log has it anyway).
    connect(this, &platform::Document::errorPresented, this, [this](const QString &error) {
        if (!m_mainWindow || !m_mainWindow->isVisible())
            return;
        platform::Alert *alert = platform::Alert::alertWithMessage(error);
        alert->setParent(this);
        alert->beginSheetModalForWindow(m_mainWindow.data(), [alert](int) { alert->deleteLater(); });
    });
    // The window's state follows the file to its new place (Save As), or
    // starts to be kept once a new document has a file.
    connect(this, &platform::Document::fileUrlChanged, this, [this](const QUrl &url) {
        if (m_mainWindow)
            m_mainWindow->setTitle(displayName() + QStringLiteral("[*]"));
        if (m_restorationParticipant != 0 && !m_restorationUrl.isEmpty()) {
            windowRestoration()->moveDocument(m_restorationUrl, url);
            m_restorationUrl = url;
        } else if (m_windowLoaded) {
            registerRestorableState(false);
        }
    });
}

QVDocument::~QVDocument()
{
    liveDocuments().removeAll(this);
    platform::BeforeExit::remove(m_beforeExit);
    stopServiceTimers();
    // Its results would reach nobody: the worker is stopped, not waited out.
    stopBackgroundWork();
    QVItemsPopUp::forgetDocument(this);
    setUndoWindowEnabled(false);
    observeCalendars(false);
    unregisterRestorableState();
    if (m_templateEditorController)
        m_templateEditorController->templates().setManagedObjectContext(nullptr);
    cleanScreens();
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    // The window goes with the document; the screens' views go with it.
    if (m_mainWindow) {
        m_mainWindow->setDelegate(nullptr);
        delete m_mainWindow.data();
    }
    // The context is gone before the data access that points to it.
    if (m_database)
        m_database->setContext(nullptr);
}

// ---- Store ----------------------------------------------------------------

QVPreferences *QVDocument::preferences()
{
    if (m_preferences)
        return m_preferences;
    if (m_database && m_database->context())
        m_preferences = m_database->getPreferences();
    else if (platform::Context *context = managedObjectContext())
        // A document without its window yet (a copy being prepared) still
        // has its settings.
        m_preferences = QVContextDatabase::getPreferencesInContext(context);
    return m_preferences;
}

platform::UndoManager *QVDocument::undoManager() const
{
    platform::Context *context = managedObjectContext();
    return context ? context->undoManager() : nullptr;
}

bool QVDocument::isLockedOrInReadOnlyMode() const
{
    return platform::Document::isLockedOrInReadOnlyMode();
}

bool QVDocument::isInVersionsBrowsing() const
{
    QVApplication *app = application();
    return app && app->isInVersions();
}

void QVDocument::deleteObjects(const QVariantList &objects)
{
    if (!m_database)
        return;
    platform::ObjectList list;
    for (const QVariant &value : objects)
        if (platform::ManagedObject *object = platform::StoreValues::toObject(value))
            list.append(object);
    if (!list.isEmpty())
        m_database->deleteObjects(list);
}

QByteArray QVDocument::dragPasteboardData(const QString &dragType)
{
    if (dragType == QLatin1String("QVPasteboardInvoiceItemsDragType")) {
        // The lines of the open invoice or recurring invoice: whichever
        // screen is current owns the list they were dragged from.
        QVController *current = m_groupsController ? m_groupsController->currentController() : nullptr;
        if (current && current == static_cast<QVController *>(m_invoicesController.get()))
            return m_invoicesController->dragPasteboardData();
        if (current && current == static_cast<QVController *>(m_recurringController.get()))
            return m_recurringController->dragPasteboardData();
        return QByteArray();
    }
    if (dragType == QLatin1String("QVPasteboardInventoryItemsDragType") && m_inventoryController)
        return m_inventoryController->dragPasteboardData();
    if (dragType == QLatin1String("QVPasteboardProjectItemsDragType") && m_projectsController)
        return m_projectsController->dragPasteboardData();
    if (dragType == QLatin1String("QVPasteboardClientDragType") && m_clientsController)
        return m_clientsController->dragPasteboardData();
    return QByteArray();
}

void QVDocument::autosaveWithImplicitCancellability(bool cancellable,
                                                    const std::function<void(const platform::StoreError &)> &completion)
{
    // A file we may not change is left as it is, and that is no error.
    if (isLockedOrInReadOnlyMode()) {
        if (completion)
            completion(platform::StoreError());
        return;
    }
    platform::Document::autosaveWithImplicitCancellability(cancellable, completion);
}

struct QVDocument::ReadAlong {
    bool forTable = false;
    bool read = false;
    quint64 changeSerial = 0;
    QList<QVInvoice *> live;
    QList<QVInvoice *> archived;
    // The grid's values of the lists, which the header's sums were worked
    // out for.
    QVariantList liveValues;
    QVariantList archivedValues;
    std::shared_ptr<const void> storedTotals;
};

void QVDocument::setManagedObjectContext(std::unique_ptr<platform::Context> context)
{
    // Results of the old context's totals go with it.
    m_cacheSaveAfterStoreWork = false;
    setCacheUpdaterEnabled(false);
    setUndoWindowEnabled(false);
    observeCalendars(false);
    const bool hasContext = context != nullptr;
    // What the last reading of the file again fetched ahead, when this is
    // the context it was fetched through.
    std::shared_ptr<ReadAlong> along = context ? std::exchange(m_readAlong, nullptr) : nullptr;
    if (along && (!along->read || !adoptsContextReadAlong()))
        along.reset();
    if (managedObjectContext())
        windowsTakeAnotherState(StateTaken::Whole);
    // The objects of the old context go with it (a revert, or Save As, which
    // reopens the copy): nothing on show may keep pointing at them. What the
    // window shows is found again among the new ones, which Save As sets
    // after it has let go of the old ones.
    if (m_windowLoaded) {
        keepScreenState();
        cleanScreens();
        // Last: a screen that shows the template editor lists the templates
        // again as it is cleaned, and the editor's page must not keep views
        // of the old context's elements when it goes.
        if (m_templateEditorController)
            m_templateEditorController->templates().setManagedObjectContext(nullptr);
    }
    // The totals cache writes the same invoices from its own context: on a
    // conflict the main context's changes win instead of failing the save.
    if (context)
        context->setMergePolicy(platform::Context::MergePolicy::Overwrite);
    // Running timers leave the old objects before they go and count on in
    // the new context.
    QVTimersPool *timers = QVTimersPool::sharedInstance();
    timers->contextWillChange(this, managedObjectContext());
    forgetObjectsInOtherWindows();
    if (m_totalsObserver != 0) {
        NotificationCenter::defaultCenter().removeObserver(m_totalsObserver);
        m_totalsObserver = 0;
    }
    if (platform::Context *old = managedObjectContext())
        NotificationCenter::defaultCenter().removeObserver(this, platform::Context::ObjectIDsDidChangeNotification, old);
    platform::Document::setManagedObjectContext(std::move(context));
    // The new context's state is read whole: its pass covers what a follow
    // still owed.
    m_invoicesOwedByFollow.clear();
    m_wholePassOwed = false;
    m_totalsHalfWritten = false;
    timers->contextDidChange(this, managedObjectContext());
    // The mark is the file's own: a context on another file (a revert, Save
    // As) starts from what that file says, and no pass begun before vouches
    // for it.
    markTotalsStale();
    if (platform::Context *current = managedObjectContext()) {
        const platform::PersistentStore *store = current->persistentStore();
        m_totalsCurrent = store && store->documentValue(TotalsCurrentKey) == TotalsCurrentVersion;
        QPointer<QVDocument> self(this);
        current->setDocumentValueForSaves(TotalsCurrentKey, [self]() -> std::optional<QString> {
            if (self && self->totalsAreCurrent())
                return TotalsCurrentVersion;
            return std::nullopt;
        });
        // Another copy of the program (or another program) may have given
        // a new invoice's number to one of its own since it was proposed
        // here: each save looks, inside its write, and the user is told
        // which number the invoice got instead.
        current->setCheckBeforeWriting(
            [self, current, firstSave = true](platform::Connection &file, bool othersWrote,
                                              platform::StoreError *error) mutable {
                // Nobody else wrote since the state the window reads: the
                // numbers it handed out were free in it. The first save of
                // a context looks all the same: it may carry invoices
                // numbered in the context before it (Save As, the file read
                // again).
                if (!self || (!othersWrote && !firstSave))
                    return true;
                firstSave = false;
                QList<QVInvoiceNumbers::Renumbered> renumbered;
                if (!QVInvoiceNumbers::keepApartInFile(current, self->preferences(), file, &renumbered, error))
                    return false;
                if (!renumbered.isEmpty())
                    self->tellInvoicesRenumbered(renumbered);
                return true;
            });
        m_totalsObserver = NotificationCenter::defaultCenter().addObserver(
            this, platform::Context::ObjectsDidChangeNotification, current,
            [this](const platform::Notification &notification) { noteChangesForTotals(notification); });
        // A save that gave new invoices other keys (another program had
        // taken theirs) leaves the queue asking for them by the new ones.
        NotificationCenter::defaultCenter().addObserver(
            this, platform::Context::ObjectIDsDidChangeNotification, current,
            [this](const platform::Notification &notification) {
                const QVariantList ids = notification.userInfo.value(platform::Context::ObjectIDsKey).toList();
                for (qsizetype i = 0; i + 1 < ids.size(); i += 2) {
                    const auto before = ids.at(i).value<platform::ObjectID>();
                    const auto after = ids.at(i + 1).value<platform::ObjectID>();
                    for (platform::ObjectID &queued : m_invoicesForCacheUpdate)
                        if (queued == before)
                            queued = after;
                }
            });
    }
    // A context of a window that is up (after a revert or Save As) takes over
    // where the old one left.
    if (m_database && (m_windowLoaded || m_database->context()))
        m_database->setContext(managedObjectContext());
    m_preferences = nullptr;
    if (!hasContext)
        return;
    findObjectsAgainInOtherWindows();
    setCacheUpdaterEnabled(true);
    // No document shows undo notices while a window is in the version
    // browser or a document reverts; the application switches them back on.
    QVApplication *app = application();
    if (!app || (!app->isInVersions() && !app->isReverting()))
        setUndoWindowEnabled(true);
    observeCalendars(true);
    // The services' timers stopped with the old context; an open window
    // keeps its services running with the new one.
    if (m_windowLoaded && !m_closingWindow && !m_recurringInvoiceTimer)
        startServiceTimers();
    if (m_windowLoaded && !m_closingWindow) {
        if (m_templateEditorController)
            m_templateEditorController->templates().setManagedObjectContext(managedObjectContext());
        // What the reading of the file fetched ahead through this context
        // fills the screen; otherwise the header's stored totals are read
        // alongside the list's own fetch.
        if (along && m_invoicesController) {
            m_invoicesController->takeListsRead(managedObjectContext(), along->changeSerial, along->forTable,
                                                along->live, along->archived, along->liveValues,
                                                along->archivedValues);
            QVConvertedTotals::takeStoredTotalsReadThrough(std::move(along->storedTotals));
        }
        if (!QVConvertedTotals::storedTotalsUnderWay(managedObjectContext()))
            readStoredTotalsAhead();
        // Bringing back the screen reloads the sidebar and the screen.
        if (m_keptScreenState)
            restoreKeptScreenState();
        else if (m_groupsController)
            m_groupsController->reload();
    }
}

bool QVDocument::writeContents(platform::StoreError *error)
{
    // A file is never written without the templates every document has.
    completeOpening();
    keepTemplatePaperWithChanges();
    try {
        return platform::Document::writeContents(error);
    } catch (const std::exception &exception) {
        platform::log(QStringLiteral("ERROR: %1").arg(QString::fromLocal8Bit(exception.what())));
        return false;
    }
}

bool QVDocument::revertToContentsOfUrl(const QUrl &url, platform::StoreError *error)
{
    // From the first step on: the screens let go of their objects below, and
    // what that sets going (a field ending its editing) must not start
    // another reading of the file inside this one, which would take the
    // screen state kept for this one.
    const StoreWork working(this);
    // Keys typed under the reading's panel go to the field the user was in
    // once the screens are filled again, not to the field they replace.
    platform::StoreWorkPanel::holdKeysTypedMeanwhile();
    const auto keysOn = qScopeGuard([] { platform::StoreWorkPanel::handOnKeysTypedMeanwhile(); });
    // The file is read before anything of the window goes: one that no
    // longer reads leaves the window as it is, with its version.
    if (!readFileAgainFirst(url, error))
        return false;
    QVApplication *app = application();
    if (app)
        app->setReverting(true);
    windowsTakeAnotherState(StateTaken::Whole);
    // The window goes on showing the state before until the new one is
    // there to paint: no frame shows the screens emptied for the reading,
    // and each list is put back where it was scrolled to (a selection put
    // back would otherwise scroll to itself).
    QPointer<QVWindow> frozen = m_mainWindow && m_mainWindow->updatesEnabled() ? m_mainWindow : nullptr;
    QList<QPair<QPointer<platform::ScrollView>, QPointF>> scrolled;
    if (frozen) {
        for (platform::ScrollView *scroll : frozen->findChildren<platform::ScrollView *>())
            scrolled.append({scroll, scroll->documentVisibleRect().topLeft()});
        frozen->setUpdatesEnabled(false);
    }
    const auto thaw = qScopeGuard([frozen, scrolled] {
        for (const auto &[scroll, at] : scrolled)
            if (scroll && scroll->contentView() && scroll->documentVisibleRect().topLeft() != at)
                scroll->contentView()->scrollToPoint(at);
        if (frozen)
            frozen->setUpdatesEnabled(true);
    });
    // Kept before the screens let go of the objects they show.
    keepScreenState();
    disableDocumentStuff();
    if (m_templateEditorController)
        m_templateEditorController->templates().setManagedObjectContext(nullptr);
    cleanScreens();
    platform::StoreError failure;
    const bool reverted = platform::Document::revertToContentsOfUrl(url, &failure);
    if (error)
        *error = failure;
    if (app)
        app->setReverting(false);
    if (!reverted && !managedObjectContext()) {
        // The file could not be read again (damaged or gone since): the
        // document has nothing left to show, so it says why and its window
        // closes; the file stays as it is.
        m_keptScreenState.reset();
        m_keptKeyboard.reset();
        presentError(failure.message());
        if (m_mainWindow)
            QTimer::singleShot(0, m_mainWindow.data(), [window = m_mainWindow] {
                if (window)
                    window->close();
            });
        else
            QTimer::singleShot(0, this, [this] { close(); });
        return false;
    }
    // A revert that kept the old context shows its objects again.
    restoreKeptScreenState();
    // A file read again whose totals it does not vouch for (another
    // program's writes clear the mark) has them worked out, as an opening
    // does.
    if (reverted)
        passOverTotalsUnlessVouchedFor();
    if (!fileUrl().isEmpty()) {
        const QFileInfo info(filePath());
        if (info.exists())
            setFileModificationDate(info.lastModified());
    }
    return reverted;
}

void QVDocument::didFollowFile(const platform::Context::FileChanges &changes)
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return;
    windowsTakeAnotherState(StateTaken::InPlace);
    // The keyboard stays where it is: a screen filled again may make its
    // fields anew, and the one the user was in (a line's rate, the notes)
    // takes it back.
    const auto keyboardBack = qScopeGuard([kept = keyboardPlace()] { giveKeyboardBack(kept, true); });
    // The invoices whose stored totals stand on a changed row: the lines'
    // invoices (where they were and where they are) and the invoices
    // changed themselves. What changes the totals of many invoices at once
    // (a client's or a currency's, the preferences) has them all worked
    // out again, as reading the file again has.
    QList<QVInvoice *> invoices;
    QSet<QVInvoice *> taken;
    bool everyInvoice = false;
    auto take = [&invoices, &taken](platform::ManagedObject *object) {
        auto *invoice = dynamic_cast<QVInvoice *>(object);
        if (invoice && invoice->managedObjectContext() && !taken.contains(invoice)) {
            taken.insert(invoice);
            invoices.append(invoice);
        }
    };
    for (const platform::ObjectList *list : {&changes.inserted, &changes.updated, &changes.deleted}) {
        for (platform::ManagedObject *object : *list) {
            if (auto *item = dynamic_cast<QVItem *>(object)) {
                if (item->managedObjectContext())
                    take(item->invoice());
                for (platform::ManagedObject *former : changes.formerTargets.value(object))
                    take(former);
            } else if (dynamic_cast<QVInvoice *>(object)) {
                take(object);
            } else if (dynamic_cast<QVClient *>(object) || dynamic_cast<QVCurrency *>(object)
                       || dynamic_cast<QVPreferences *>(object)) {
                everyInvoice = everyInvoice || list != &changes.inserted || dynamic_cast<QVCurrency *>(object);
            }
        }
    }
    // Those whose totals written from an earlier commit met a later one
    // before they were written are worked out again with this one.
    const QList<platform::ObjectID> owed = std::exchange(m_invoicesOwedByFollow, {});
    for (const platform::ObjectID &id : owed)
        if (platform::ManagedObject *object = context->existingObjectWithID(id); object && !object->isDeleted())
            take(object);
    // So is the rest of a pass over every invoice that met a commit.
    if (std::exchange(m_wholePassOwed, false))
        everyInvoice = true;
    // What waits to be written for them was worked out before this commit.
    {
        QSet<platform::ObjectID> touched;
        for (QVInvoice *invoice : std::as_const(invoices))
            touched.insert(invoice->objectID());
        forgetCacheResultsFor(touched);
    }
    // No invoice (nor a project of the sidebar) came, went or changed under
    // a list of invoices: its rows stay, the cards and the header read their
    // figures again (a list of 100,000 invoices is not made again for one
    // line, nor for a client added elsewhere).
    bool onlyFigures = !everyInvoice;
    for (const platform::ObjectList *list : {&changes.inserted, &changes.updated, &changes.deleted})
        for (platform::ManagedObject *object : *list)
            onlyFigures = onlyFigures && !dynamic_cast<QVInvoice *>(object) && !dynamic_cast<QVProject *>(object);
    QVController *current = m_groupsController ? m_groupsController->currentController() : nullptr;
    auto *invoiceScreen = dynamic_cast<QVInvoiceScreenController *>(current);
    const bool listOnShow = onlyFigures && invoiceScreen
        && (invoiceScreen->isInInvoicesGridView() || invoiceScreen->isInInvoicesTableView());
    QPointer<QVDocument> self(this);
    // Whether the touched invoices' totals come from the worker, whose
    // results reload the cached screens once written: under a list, which
    // shows them by its cached figures alone. A screen filled again below
    // (an open invoice, the clients' Unpaid) shows them as it fills.
    bool totalsToCome = false;
    // Before the opening's check of every page has answered, what is to be
    // worked out waits for the answer, not the window.
    const bool checked = integrityKnown();
    if (!invoices.isEmpty() && !isLockedOrInReadOnlyMode()) {
        if (checked) {
            totalsToCome = updateCacheOfFollowedInvoices(invoices, listOnShow);
        } else {
            for (QVInvoice *invoice : std::as_const(invoices))
                if (!m_invoicesOwedByFollow.contains(invoice->objectID()))
                    m_invoicesOwedByFollow.append(invoice->objectID());
            totalsToCome = listOnShow;
            workOutOwedOnceChecked();
        }
        if (!self)
            return;
    }
    if (everyInvoice) {
        markTotalsStale();
        if (checked) {
            updateInvoicesCache();
        } else {
            m_wholePassOwed = true;
            workOutOwedOnceChecked();
        }
    }
    noteTotalsWholeIfNothingOwed();
    if (listOnShow) {
        // Lines alone changed: what the lists show of them is their
        // invoices' stored totals, which the worker's results bring (a
        // list of 100,000 invoices is summed once, not twice).
        if (totalsToCome)
            return;
        reloadCachedScreens();
        return;
    }
    // The screens on show fill again from the objects, which stayed: what
    // they select (but what went), scroll to and edit stays with them.
    auto still = [](const auto &objects) {
        std::remove_cvref_t<decltype(objects)> kept;
        for (auto *object : objects)
            if (object && object->managedObjectContext())
                kept.append(object);
        return kept;
    };
    const QList<QVInvoice *> invoicesSelected =
        m_invoicesController ? m_invoicesController->selectedInvoices().value_or(QList<QVInvoice *>()) : QList<QVInvoice *>();
    const QList<QVRecurringInvoice *> recurringSelected = m_recurringController
        ? m_recurringController->selectedInvoices().value_or(QList<QVRecurringInvoice *>())
        : QList<QVRecurringInvoice *>();
    const QList<QVClient *> clientsSelected = m_clientsController ? m_clientsController->selectedClients() : QList<QVClient *>();
    // Where each list of the window is scrolled to (a selection put back
    // would otherwise scroll to itself).
    QList<QPair<QPointer<platform::ScrollView>, QPointF>> scrolled;
    if (m_mainWindow)
        for (platform::ScrollView *scroll : m_mainWindow->findChildren<platform::ScrollView *>())
            scrolled.append({scroll, scroll->documentVisibleRect().topLeft()});
    if (m_groupsController)
        m_groupsController->reload();
    if (!self)
        return;
    if (m_invoicesController && !invoicesSelected.isEmpty())
        m_invoicesController->selectInvoices(still(invoicesSelected));
    if (m_recurringController && !recurringSelected.isEmpty())
        m_recurringController->selectInvoices(still(recurringSelected));
    if (m_clientsController && !clientsSelected.isEmpty())
        m_clientsController->selectClients(still(clientsSelected));
    for (const auto &[scroll, at] : std::as_const(scrolled))
        if (scroll && scroll->contentView() && scroll->documentVisibleRect().topLeft() != at)
            scroll->contentView()->scrollToPoint(at);
    if (self)
        reloadCachedScreens();
}

void QVDocument::disableDocumentStuff()
{
    setCacheUpdaterEnabled(false);
    stopCurrencyRuns();
    setUndoWindowEnabled(false);
    if (m_templateEditorController)
        m_templateEditorController->templates().setManagedObjectContext(nullptr);
    stopServiceTimers();
    observeCalendars(false);
    // Running timers are the user's, not the state's: the change of context
    // (setManagedObjectContext, which every re-read and revert passes) takes
    // them out of the old objects and has them count on in the new ones.
}

QString QVDocument::willPresentError(const QString &error)
{
    return platform::Document::willPresentError(error);
}

QString QVDocument::tablesInPlainWords(const QStringList &tables) const
{
    // One table holds an entity with those under it (recurring invoices
    // are invoices, timers and materials are lines).
    static const QHash<QString, const char *> words = {
        {QStringLiteral("Project"), "projects"},
        {QStringLiteral("Invoice"), "invoices and recurring invoices"},
        {QStringLiteral("Payment"), "payments"},
        {QStringLiteral("Item"), "lines of invoices and projects (timers and materials)"},
        {QStringLiteral("TimerInterval"), "times recorded by timers"},
        {QStringLiteral("Inventory"), "inventory items"},
        {QStringLiteral("Client"), "clients"},
        {QStringLiteral("Account"), "accounts"},
        {QStringLiteral("Currency"), "currencies"},
        {QStringLiteral("CurrencyRate"), "exchange rates"},
        {QStringLiteral("Tax"), "taxes"},
        {QStringLiteral("History"), "history of invoices and projects"},
        {QStringLiteral("Preferences"), "settings of the document"},
        {QStringLiteral("InvoiceTemplate"), "invoice templates"},
        {QStringLiteral("InvoiceTemplatePage"), "pages of invoice templates"},
        {QStringLiteral("InvoiceElement"), "elements of invoice templates"},
        {QStringLiteral("InvoiceTemplateColumn"), "columns of invoice templates"},
    };
    QStringList plain;
    for (const QString &table : tables) {
        const char *said = words.value(table);
        plain.append(said ? platform::localized(QString::fromLatin1(said)) : table);
    }
    return plain.join(QStringLiteral(", "));
}

// ---- Save panel -----------------------------------------------------------

bool QVDocument::prepareSavePanel(QObject *panel)
{
    // The document checks the places the panel offers (as its delegate).
    if (auto *savePanel = qobject_cast<platform::SavePanel *>(panel)) {
        QPointer<QVDocument> self = this;
        savePanel->setValidator([self, savePanel](const QUrl &url, QString *message) {
            return !self || self->panelValidateUrl(savePanel, url, nullptr, nullptr, message);
        });
    }
    return true;
}

bool QVDocument::panelValidateUrl(QObject *, const QUrl &url, QString *errorDomain, int *errorCode,
                                  QString *errorDescription) const
{
    QString message;
    if (validateSaveUrl(url, &message))
        return true;
    if (errorDomain)
        *errorDomain = FileIsOpenDomain;
    if (errorCode)
        *errorCode = FileIsOpenCode;
    if (errorDescription)
        *errorDescription = message;
    return false;
}

QString QVDocument::panelUserEnteredFilename(QObject *, const QString &filename, bool) const
{
    return filename;
}

bool QVDocument::panelShouldEnableUrl(QObject *, const QUrl &) const
{
    return false;
}

// ---- Version browser ------------------------------------------------------

QSizeF QVDocument::windowWillResizeForVersionBrowser(platform::Window *window, const QSizeF &,
                                                     const QSizeF &maxAllowedSize) const
{
    const QSizeF size = window ? window->frame().size() : QSizeF();
    return QSizeF(qMin(size.width(), maxAllowedSize.width()), qMin(size.height(), maxAllowedSize.height()));
}

void QVDocument::windowWillEnterVersionBrowser(platform::Window *)
{
    QVApplication *app = application();
    if (!app)
        return;
    if (m_mainWindow)
        app->setVersionsFrame(m_mainWindow->frame());
    app->setInVersions(true);
    app->setDocumentInVersions(this);
}

void QVDocument::windowDidEnterVersionBrowser(platform::Window *)
{
    if (QVApplication *app = application())
        app->setInVersions(true);
}

void QVDocument::windowWillExitVersionBrowser(platform::Window *)
{
    if (QVApplication *app = application()) {
        app->setInVersions(false);
        app->setDocumentInVersions(nullptr);
    }
}

void QVDocument::windowDidExitVersionBrowser(platform::Window *) {}

// ---- Lock -----------------------------------------------------------------

bool QVDocument::isLockedWithPassword()
{
    QVPreferences *settings = preferences();
    if (!settings || !settings->hasLockPassword())
        return false;
    return !m_passwordEntered;
}

void QVDocument::unlockWithoutReload()
{
    m_passwordEntered = true;
    // The preferences window follows the window it stands for once that
    // shows its document again, and opens the panes it kept closed.
    QVPreferencesController *preferencesWindow = QVPreferencesController::existingInstance();
    if (preferencesWindow && preferencesWindow->prefDoc() == this)
        preferencesWindow->reload();
    else if (m_mainWindow && m_mainWindow->isKeyWindow())
        windowDidBecomeKey(m_mainWindow.data());
}

void QVDocument::reloadGroups()
{
    if (m_groupsController)
        m_groupsController->reload();
}

platform::View *QVDocument::lockScreenSidebar() const
{
    return m_mainWindow ? m_mainWindow->sidebarView() : nullptr;
}

QList<platform::View *> QVDocument::lockScreenBarAreas() const
{
    QVStatusBarView *bar = m_statusBarController ? m_statusBarController->bar() : nullptr;
    if (!bar)
        return {};
    QList<platform::View *> areas;
    for (platform::View *area : {static_cast<platform::View *>(bar->leftGrid()),
                                 static_cast<platform::View *>(bar->centerGrid()),
                                 static_cast<platform::View *>(bar->rightGrid())})
        areas.append(area);
    return areas;
}

std::unique_ptr<QVariantAnimation> QVDocument::shakeAnimation(const QRectF &frame, int numberOfShakes,
                                                              double durationOfShakes, double vigourOfShake)
{
    const QPointF origin = frame.topLeft();
    const double amplitude = frame.width() * vigourOfShake;
    QList<QPointF> path{origin};
    for (int i = 0; i < numberOfShakes; ++i) {
        path.append(origin - QPointF(amplitude, 0));
        path.append(origin + QPointF(amplitude, 0));
    }
    path.append(origin);
    auto animation = std::make_unique<QVariantAnimation>();
    animation->setDuration(int(std::lround(durationOfShakes * 1000)));
    // Every leg of the path takes the same time.
    const int legs = int(path.size()) - 1;
    for (int i = 0; i <= legs; ++i)
        animation->setKeyValueAt(legs > 0 ? double(i) / legs : 1.0, path[i]);
    return animation;
}

void QVDocument::shake(QObject *)
{
    if (m_animation || !m_mainWindow)
        return;
    m_animation = shakeAnimation(m_mainWindow->frame(), NumberOfShakes, DurationOfShakes, VigourOfShake);
    // Where the window may not place itself (Wayland), its content moves.
    const bool movesContent = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    QPointer<QVWindow> window = m_mainWindow;
    const QPointF origin = m_mainWindow->frame().topLeft();
    QPointer<platform::View> content = m_mainWindow->contentView();
    const QPointF contentOrigin = content ? content->frame().topLeft() : QPointF();
    connect(m_animation.get(), &QVariantAnimation::valueChanged, this,
            [window, content, movesContent, origin, contentOrigin](const QVariant &value) {
                const QPointF at = value.toPointF();
                if (movesContent) {
                    if (content)
                        content->setFrameOrigin(contentOrigin + (at - origin));
                } else if (window) {
                    window->setFrameOrigin(at);
                }
            });
    QPointer<QVariantAnimation> running = m_animation.get();
    connect(m_animation.get(), &QVariantAnimation::finished, this, [this, running] {
        if (running && running == m_animation.get())
            animationDidStop(true);
    });
    m_animation->start();
}

void QVDocument::animationDidStop(bool finished)
{
    if (!finished || !m_animation)
        return;
    // The animation is telling its end: it goes once that is done.
    m_animation.release()->deleteLater();
}

// ---- Window ---------------------------------------------------------------

void QVDocument::makeWindowControllers()
{
    if (m_mainWindow)
        return;
    // The "Document" layout: the window, its sidebar, bottom bar, content
    // tabs and lock screen, and the two bar controllers.
    // On the screen the user works on: the window comes up there.
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    auto *window = new QVWindow(QVWindow::firstContentRect(screen ? screen->availableGeometry() : QRect()));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    cascadeMainWindow(window);
    // The title carries the edited mark's place.
    window->setTitle(displayName() + QStringLiteral("[*]"));
    // The window's bar shows this document's screen menu, never another's.
    if (platform::MenuBarView *bar = window->menuBarView())
        bar->setOwnMenu(nullptr, ActionMenuBeforeTag, ActionMenuAfterTag);
    setMainWindow(window);
    addWindow(window);
    if (!m_groupsController)
        setGroupsController(std::make_unique<QVGroupsController>());
    if (!m_statusBarController)
        setStatusBarController(std::make_unique<QVStatusBarController>());
    window->connectControllers(m_groupsController.get(), m_statusBarController.get());
    windowControllerDidLoadNib();
}

void QVDocument::windowControllerDidLoadNib()
{
    // 1. The template print settings start as a copy of the shared ones.
    setTemplatePrintInfo(platform::PrintInfo::sharedPrintInfo());

    // 2. The totals cache runs one operation at a time.
    m_cacheOperationsQueue = std::make_unique<QThreadPool>();
    m_cacheOperationsQueue->setMaxThreadCount(1);

    // 4.-6. The data access works on the main context from now on.
    platform::Context *context = managedObjectContext();
    m_database->setContext(context);
    // Timers left on neither a project nor an invoice are debris, not work
    // of the user's: they go quietly, as what a document is set up with
    // does. A document only opened does not look edited nor offer to undo
    // it; the next save, an autosave among them, writes them away.
    if (context)
        context->disableUndoRegistration();
    m_database->deleteUnassignedTimers();
    if (context) {
        context->processPendingChanges();
        context->enableUndoRegistration();
    }
    resetPreferences();

    // 7.-8. The screens are built as they are first shown (the sidebar's
    // selection below builds the first one); the template editor once the
    // window is up (completeOpening).
    m_screensEnabled = true;

    // 9.-10.
    if (m_mainWindow)
        m_mainWindow->setDelegate(this);
    if (m_groupsController)
        m_groupsController->setDocument(this);

    // 11. The flag of a document made with New is used up. Such a document
    // counts as changed only once the user changes it: one closed untouched
    // has nothing to ask about.
    if (QVGlobal::markAsEdited())
        QVGlobal::setMarkAsEdited(false);

    // 12. Each screen's view becomes its content tab as the screen is built.

    // 13. Nothing done before the window came up can be undone.
    if (platform::UndoManager *undo = undoManager())
        undo->removeAllActions();

    // 14.
    QVApplication *app = application();
    if (!app || (!app->isInVersions() && !app->isReverting()))
        setUndoWindowEnabled(true);

    // 15.-18. The status item waits until the window is up
    // (completeOpening): its rows read the timers of every open document.
    startServiceTimers();
    updateRecurringInvoices();
    updateCurrencies();
    // A file that says its totals are current needs no pass over them.
    passOverTotalsUnlessVouchedFor();
    setCacheUpdaterEnabled(true);
    m_needsUpdateCache = false;
    readStoredTotalsAhead();

    // 19.-20.
    observeCalendars(true);
    QTimer::singleShot(CalendarCheckDelay, this, [this] { calendarsDidChange(); });

    // 21.-22.
    if (m_groupsController)
        m_groupsController->reload();
    scheduleAutosaving();

    // 23. Every document has a default currency and templates; making them
    // is no step the user can undo, nor a change of theirs. The templates
    // (a copy of the stock ones for a new document) and their editor wait
    // until the window has shown.
    if (context)
        context->disableUndoRegistration();
    m_database->getDefaultCurrency();
    if (context)
        context->enableUndoRegistration();

    prepareProjectFigures();

    m_windowLoaded = true;
    registerRestorableState(true);
    QTimer::singleShot(CompleteOpeningDelay, this, [this] { completeOpening(); });
}

void QVDocument::completeOpening()
{
    if (m_openingCompleted || !m_windowLoaded || m_closingWindow || isClosed() || !m_database)
        return;
    m_openingCompleted = true;
    QVStatusMenuController::sharedInstance()->showStatusMenu(this);
    platform::Context *context = managedObjectContext();
    if (context)
        context->disableUndoRegistration();
    m_database->getTemplates();
    if (context)
        context->enableUndoRegistration();
    // The opening's reads are done (the first screen has painted): whether
    // another program changed the file meanwhile is looked at.
    lookForOutsideChanges();
    m_templateEditorController.reset(QVTemplateEditorController::controllerWithNib());
    if (!m_templateEditorController)
        return;
    m_templateEditorController->setDocument(this);
    // The template editor lists the document's templates from now on.
    m_templateEditorController->templates().setManagedObjectContext(context);
}

QVTemplateEditorController *QVDocument::templateEditorController() const
{
    if (!m_templateEditorController)
        const_cast<QVDocument *>(this)->completeOpening();
    return m_templateEditorController.get();
}

void QVDocument::showWindows()
{
    QVApplication *app = application();
    const QRectF versionsFrame = app ? app->versionsFrame() : QRectF();
    if (versionsFrame.isNull()) {
        platform::Document::showWindows();
    } else {
        if (m_mainWindow)
            m_mainWindow->setUpdatesEnabled(false);
        platform::Document::showWindows();
        if (m_mainWindow) {
            m_mainWindow->setFrame(versionsFrame);
            m_mainWindow->setUpdatesEnabled(true);
            m_mainWindow->update();
        }
        app->setVersionsFrame(QRectF());
    }
    for (platform::Window *window : windows())
        if (window != m_mainWindow.data())
            window->orderOut();
    if (m_mainWindow && m_windowLoaded && !m_openingCompleted) {
        QPointer<QVDocument> guard(this);
        new FirstPaintWatch(m_mainWindow.data(), [guard] {
            if (guard)
                guard->completeOpening();
        });
    }
}

void QVDocument::close()
{
    if (!isClosed()) {
        finishCacheWork();
        QVProjectFiguresWork::forget(managedObjectContext());
        QVConvertedTotals::forgetStoredTotalsRead(managedObjectContext());
        // The store goes with the close: nothing of the document runs on
        // after it (the document itself goes later).
        stopBackgroundWork();
        unregisterRestorableState();
        // Also when the document closes without its window being asked.
        if (m_templateEditorController)
            m_templateEditorController->tearDown();
    }
    if (g_lastKeyDocument == this)
        g_lastKeyDocument = nullptr;
    platform::Document::close();
    // The status item shows while a document is open, however the last one
    // closed (its window does this itself; a quit or a caller closes the
    // document directly).
    QVStatusMenuController *statusMenu = QVStatusMenuController::existingInstance();
    if (statusMenu && QVGlobal::documentsCount() == 0)
        statusMenu->hideStatusMenu(this);
}

void QVDocument::cascadeMainWindow(QVWindow *window) const
{
    // Down and right of the document window shown last, so that no new
    // window hides another; a state kept for the file moves it later.
    platform::DocumentController *controller = documentController();
    if (!window || !controller)
        return;
    QVWindow *last = nullptr;
    for (platform::Document *document : controller->documents()) {
        auto *other = qobject_cast<QVDocument *>(document);
        if (other && other != this && other->mainWindow() && other->mainWindow()->isVisible())
            last = other->mainWindow();
    }
    if (!last)
        return;
    const QRectF previous = last->frame();
    QRectF frame = window->frame();
    QPointF origin = previous.topLeft() + QPointF(CascadeStep, CascadeStep);
    // Back to the top left of the screen once the steps would run off it (a
    // window larger than the screen still gets some steps).
    const QScreen *screen = QGuiApplication::screenAt(previous.center().toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRectF available = screen->availableGeometry();
        const double lastX = qMax(available.right() - frame.width(), available.left() + CascadeRun * CascadeStep);
        const double lastY = qMax(available.bottom() - frame.height(), available.top() + CascadeRun * CascadeStep);
        if (origin.x() > lastX || origin.y() > lastY)
            origin = available.topLeft();
    }
    frame.moveTopLeft(origin);
    window->setFrame(frame);
}

template <class Controller>
Controller *QVDocument::screen(std::unique_ptr<Controller> &slot, Screen place)
{
    if (slot || !m_screensEnabled || m_closingWindow || isClosed())
        return slot.get();
    slot.reset(Controller::controllerWithNib());
    if (!slot)
        return nullptr;
    slot->setDocument(this);
    if (platform::TabView *tabView = tabs())
        if (slot->view())
            tabView->setViewOfItemAtIndex(int(place), slot->view());
    return slot.get();
}

QVInvoicesController *QVDocument::invoicesController()
{
    return screen(m_invoicesController, Screen::Invoices);
}

QVRecurringController *QVDocument::recurringController()
{
    return screen(m_recurringController, Screen::Recurring);
}

QVInventoryController *QVDocument::inventoryController()
{
    return screen(m_inventoryController, Screen::Inventory);
}

QVProjectsController *QVDocument::projectsController()
{
    return screen(m_projectsController, Screen::Projects);
}

QVClientsController *QVDocument::clientsController()
{
    return screen(m_clientsController, Screen::Clients);
}

QVReportsController *QVDocument::reportsController()
{
    return screen(m_reportsController, Screen::Reports);
}

QVController *QVDocument::loadedScreen(Screen place) const
{
    switch (place) {
    case Screen::Invoices:
        return m_invoicesController.get();
    case Screen::Recurring:
        return m_recurringController.get();
    case Screen::Inventory:
        return m_inventoryController.get();
    case Screen::Projects:
        return m_projectsController.get();
    case Screen::Clients:
        return m_clientsController.get();
    case Screen::Reports:
        return m_reportsController.get();
    }
    return nullptr;
}

QVWindow *QVDocument::mainWindow() const
{
    return m_mainWindow.data();
}

void QVDocument::setMainWindow(QVWindow *window)
{
    m_mainWindow = window;
}

platform::TabView *QVDocument::tabs() const
{
    return m_mainWindow ? m_mainWindow->tabs() : nullptr;
}

void QVDocument::setGroupsController(std::unique_ptr<QVGroupsController> controller)
{
    m_groupsController = std::move(controller);
}

void QVDocument::setStatusBarController(std::unique_ptr<QVStatusBarController> controller)
{
    m_statusBarController = std::move(controller);
}

void QVDocument::startServiceTimers()
{
    stopServiceTimers();
    m_recurringInvoiceTimer = std::make_unique<QTimer>();
    m_recurringInvoiceTimer->setInterval(RecurringInvoiceInterval);
    connect(m_recurringInvoiceTimer.get(), &QTimer::timeout, this, &QVDocument::updateRecurringInvoices);
    m_recurringInvoiceTimer->start();
    m_currenciesUpdateTimer = std::make_unique<QTimer>();
    m_currenciesUpdateTimer->setInterval(CurrenciesUpdateInterval);
    connect(m_currenciesUpdateTimer.get(), &QTimer::timeout, this, &QVDocument::updateCurrencies);
    m_currenciesUpdateTimer->start();
}

void QVDocument::stopServiceTimers()
{
    if (m_recurringInvoiceTimer)
        m_recurringInvoiceTimer->stop();
    if (m_currenciesUpdateTimer)
        m_currenciesUpdateTimer->stop();
    m_recurringInvoiceTimer.reset();
    m_currenciesUpdateTimer.reset();
}

// ---- Undo notices ---------------------------------------------------------

void QVDocument::setUndoWindowEnabled(bool enabled)
{
    m_undoWindowEnabled = enabled;
    // Observers are made afresh every time, so that switching on twice
    // never shows two notices for one undo.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (quint64 token : std::as_const(m_undoObservers))
        center.removeObserver(token);
    m_undoObservers.clear();
    platform::UndoManager *undo = undoManager();
    if (!enabled || !undo)
        return;
    const void *sender = undo;
    m_undoObservers.append(center.addObserver(this, platform::UndoManager::WillUndoChangeNotification, sender,
                                              [this](const platform::Notification &) { undoManagerWillUndo(); }));
    m_undoObservers.append(center.addObserver(this, platform::UndoManager::WillRedoChangeNotification, sender,
                                              [this](const platform::Notification &) { undoManagerWillRedo(); }));
    m_undoObservers.append(center.addObserver(this, platform::UndoManager::DidUndoChangeNotification, sender,
                                              [this](const platform::Notification &) { undoManagerDidUndo(); }));
    m_undoObservers.append(center.addObserver(this, platform::UndoManager::DidRedoChangeNotification, sender,
                                              [this](const platform::Notification &) { undoManagerDidRedo(); }));
}

void QVDocument::undoManagerWillUndo()
{
    if (m_templateEditorController)
        m_templateEditorController->disable();
}

void QVDocument::undoManagerWillRedo()
{
    if (m_templateEditorController)
        m_templateEditorController->disable();
}

void QVDocument::undoManagerDidUndo()
{
    platform::UndoManager *undo = undoManager();
    showUndoNotice(platform::localized(QStringLiteral("Undo")), undo ? undo->redoActionName() : QString());
}

void QVDocument::undoManagerDidRedo()
{
    platform::UndoManager *undo = undoManager();
    showUndoNotice(platform::localized(QStringLiteral("Redo")), undo ? undo->undoActionName() : QString());
}

void QVDocument::showUndoNotice(const QString &word, const QString &actionName)
{
    if (platform::Context *context = managedObjectContext())
        context->processPendingChanges();
    if (m_templateEditorController) {
        m_templateEditorController->templates().setManagedObjectContext(managedObjectContext());
        m_templateEditorController->enable();
    }
    const QString text = QStringLiteral("%1 %2").arg(word, actionName);
    if (m_mainWindow) {
        const QRectF frame = m_mainWindow->frame();
        DWUndoWindow::displayString(text, QPointF(frame.x() + frame.width() / 2, frame.y() + frame.height() / 2));
    }
    if (m_groupsController)
        m_groupsController->reload();
    undoManagerCleanUp();
}

void QVDocument::undoManagerCleanUp()
{
    QVHistoryPopUp *history = QVHistoryPopUp::sharedInstance();
    if (history && history->isVisible())
        history->hide();
}

// ---- Main menu ------------------------------------------------------------

namespace {

// The action menu item of the main menu: the one item between the items
// tagged 3 and 4, or none.
platform::MenuItem *actionMenuItem(platform::Menu *mainMenu)
{
    const int before = mainMenu->indexOfItemWithTag(ActionMenuBeforeTag);
    const int after = mainMenu->indexOfItemWithTag(ActionMenuAfterTag);
    return before >= 0 && after == before + 2 ? mainMenu->itemAtIndex(after - 1) : nullptr;
}

} // namespace

void QVDocument::showActionMenuInWindow(platform::Menu *menu)
{
    if (auto *window = qobject_cast<QVWindow *>(m_mainWindow.data())) {
        if (platform::MenuBarView *bar = window->menuBarView())
            bar->setOwnMenu(menu, ActionMenuBeforeTag, ActionMenuAfterTag);
    }
}

void QVDocument::removeActionMenu()
{
    showActionMenuInWindow(nullptr);
    platform::Application *app = platform::Application::existing();
    platform::Menu *mainMenu = app ? app->mainMenu() : nullptr;
    if (!mainMenu)
        return;
    // The item shows the screen's menu without owning it: the menu stays
    // with its screen.
    if (platform::MenuItem *item = actionMenuItem(mainMenu))
        mainMenu->removeItem(item);
}

void QVDocument::setActionMenu(platform::Menu *menu)
{
    if (!menu) {
        removeActionMenu();
        return;
    }
    showActionMenuInWindow(menu);
    platform::Application *app = platform::Application::existing();
    platform::Menu *mainMenu = app ? app->mainMenu() : nullptr;
    if (!mainMenu)
        return;
    platform::MenuItem *shown = actionMenuItem(mainMenu);
    if (shown && shown->submenu() == menu && shown->title() == menu->title())
        return;
    if (shown)
        mainMenu->removeItem(shown);
    const int after = mainMenu->indexOfItemWithTag(ActionMenuAfterTag);
    if (after < 0)
        return;
    auto *item = new platform::MenuItem(menu->title());
    item->setSubmenu(menu, false);
    mainMenu->insertItem(item, after);
}

void QVDocument::installActionMenu()
{
    if (m_closingWindow)
        return;
    QVController *current = m_groupsController ? m_groupsController->currentController() : nullptr;
    if (isLockedWithPassword() || !current)
        removeActionMenu();
    else
        setActionMenu(current->actionMenu());
}

bool QVDocument::validateMenuItem(platform::MenuItem *item)
{
    if (item && item->tag() == DisabledMenuTag) {
        item->setEnabled(false);
        return false;
    }
    return platform::Document::validateMenuItem(item);
}

// ---- Window delegate ------------------------------------------------------

QRectF QVDocument::windowWillPositionSheet(platform::Window *, platform::Window *, const QRectF &rect)
{
    return rect.translated(0, -1);
}

QVDocument *QVDocument::lastKeyDocument()
{
    return g_lastKeyDocument.data();
}

void QVDocument::windowDidBecomeKey(platform::Window *)
{
    // A closing document lets the preferences go (resizing them to the sync
    // pane can make its window key once more): it does not bind them again.
    if (m_closingWindow)
        return;
    g_lastKeyDocument = this;
    QVPreferencesController *preferencesWindow = QVPreferencesController::existingInstance();
    if (!preferencesWindow)
        return;
    // A locked document is bound too: the window keeps the panes of its
    // data closed until it is opened, and its password panes ask for the
    // current password.
    if (preferencesWindow->prefDoc() != this) {
        preferencesWindow->setPrefDoc(this);
        preferencesWindow->hardReload();
    }
}

void QVDocument::windowDidBecomeMain(platform::Window *window)
{
    // The main menu's screen menu follows the active document.
    if (window && window == m_mainWindow.data())
        installActionMenu();
    windowDidBecomeKey(window);
}

bool QVDocument::isCurrentDocument() const
{
    platform::DocumentController *controller = documentController();
    if (!controller)
        return false;
    // The document of the main window; a main window of no document (the
    // welcome window) makes none current.
    if (platform::Application *app = platform::Application::existing()) {
        if (platform::Window *main = app->mainWindow())
            return QVGlobal::documentForWindow(main) == this;
    }
    return controller->currentDocument() == this;
}

namespace {
QVDocument::CloseReviewer &closeReviewer()
{
    static QVDocument::CloseReviewer reviewer;
    return reviewer;
}
} // namespace

void QVDocument::setCloseReviewer(CloseReviewer reviewer)
{
    closeReviewer() = std::move(reviewer);
}

bool QVDocument::windowShouldClose(platform::Window *window)
{
    // What is typed goes in with the closing save, while every window that
    // holds it is still up.
    if (window == m_mainWindow.data()) {
        QPointer<QVDocument> self(this);
        commitEditingBeforeSave();
        if (!self)
            return true;
    }
    if (window == m_mainWindow.data() && closeReviewer() && !closeReviewer()(this))
        return false;
    // Saves another program's read holds out of the file go in once it lets
    // go: the window waits for that, saying so, unless the user stays.
    if (window == m_mainWindow.data()) {
        QPointer<QVDocument> self(this);
        const bool waited = platform::ReaderWaitPanel::run({this}, platform::ReaderWaitPanel::Purpose::Close);
        if (!self || !waited)
            return false;
    }
    // The window's state is written while the screens still hold it: the
    // close steps below empty them.
    if (window == m_mainWindow.data())
        unregisterRestorableState();
    m_closingWindow = true;
    // The screens are cleaned below, each change reloading the one shown:
    // the template editor's canvas, with a big template's thousands of
    // element views, is taken down once instead of rebuilt again and again.
    if (m_templateEditorController)
        m_templateEditorController->tearDown();
    QVTimersPool::sharedInstance()->deleteTimersFromContext(managedObjectContext());
    if (isCurrentDocument())
        removeActionMenu();
    if (QVGlobal::documentsCount() <= 1) {
        removeActionMenu();
        QVStatusMenuController::sharedInstance()->hideStatusMenu(this);
    }
    if (g_lastKeyDocument == this)
        g_lastKeyDocument = nullptr;
    QVPreferencesController *preferencesWindow = QVPreferencesController::existingInstance();
    if (preferencesWindow && preferencesWindow->prefDoc() == this) {
        preferencesWindow->checkIfICalPreferencesHasChanged();
        preferencesWindow->hide();
        preferencesWindow->setPrefDoc(nullptr);
    }
    cleanScreens();
    if (m_groupsController)
        m_groupsController->nullifyDelegates();
    setUndoWindowEnabled(false);
    setCacheUpdaterEnabled(false);
    stopServiceTimers();
    return true;
}

void QVDocument::windowWillClose(platform::Window *window)
{
    if (window != m_mainWindow.data())
        return;
    shouldCloseWindowController();
    // The state is written before the document lets go of its parts.
    unregisterRestorableState();
    // The document goes with its main window; it closes once the window has.
    QTimer::singleShot(0, this, [this] {
        if (!isClosed())
            close();
    });
}

void QVDocument::shouldCloseWindowController()
{
    // The closing window's editor shows nothing again: letting go of the
    // templates below must not rebuild its canvas for a window that goes.
    if (m_templateEditorController)
        m_templateEditorController->tearDown();
    if (m_groupsController && m_invoicesController
        && m_groupsController->currentController() == m_invoicesController.get())
        m_invoicesController->goBackFromTemplateEditor();
    if (m_clientsController)
        if (platform::Window *clientWindow = m_clientsController->clientAddWindowController())
            removeWindow(clientWindow);
    if (m_invoicesController)
        if (platform::Window *paymentWindow = m_invoicesController->addPaymentWindowIfMade())
            removeWindow(paymentWindow);
    if (m_templateEditorController) {
        QVTemplateEditorController::Templates &templates = m_templateEditorController->templates();
        templates.setManagedObjectContext(nullptr);
        templates.setAutomaticallyRearrangesObjects(false);
        templates.setAutomaticallyPreparesContent(false);
    }
}

void QVDocument::keepScreenState()
{
    if (m_keptScreenState || !m_windowLoaded || m_closingWindow || !m_mainWindow)
        return;
    QVariantMap state;
    m_mainWindow->encodeRestorableStateWithCoder(state);
    m_keptScreenState = state;
    m_keptKeyboard = keyboardPlace();
}

void QVDocument::restoreKeptScreenState()
{
    if (!m_keptScreenState)
        return;
    const QVariantMap state = *m_keptScreenState;
    m_keptScreenState.reset();
    const std::optional<KeyboardPlace> keyboard = std::exchange(m_keptKeyboard, std::nullopt);
    // Objects no longer there (a revert to before they were made) are not
    // found: their screen shows its list instead.
    if (!m_mainWindow || !managedObjectContext())
        return;
    QPointer<QVDocument> self(this);
    m_mainWindow->restoreScreensWithCoder(state, true);
    // The field the user was in is made anew with the screen: the keyboard
    // goes back to it.
    if (self && keyboard)
        giveKeyboardBack(*keyboard);
}

namespace {

// The record a view of a list's row stands for (an invoice's or a
// project's line, a catalogue entry), by its URI: a list filled again may
// hand its rows to other records.
QString lineOfRow(const QWidget *view)
{
    for (const QWidget *widget = view; widget; widget = widget->parentWidget()) {
        const platform::ManagedObject *line = nullptr;
        if (auto *row = dynamic_cast<const QVInvoiceViewItem *>(widget))
            line = row->item();
        else if (auto *row = dynamic_cast<const QVEditableRowItem *>(widget))
            line = row->rowObject();
        else
            continue;
        return line ? line->objectID().URIText() : QString();
    }
    return QString();
}

} // namespace

QVDocument::KeyboardPlace QVDocument::keyboardPlace() const
{
    KeyboardPlace kept;
    kept.window = m_mainWindow;
    kept.view = kept.window ? dynamic_cast<platform::View *>(kept.window->firstResponder()) : nullptr;
    if (!kept.view || kept.view->window() != kept.window.data()) {
        kept.view = nullptr;
        return kept;
    }
    // What is being typed there goes on in the field (or text area) made
    // again in its place: a text filled anew (the figure in its own writing) would have
    // the next key land inside it.
    if (auto *editor = dynamic_cast<platform::InPlaceEditor *>(kept.view.data()))
        kept.typing = editor->typing();
    kept.line = lineOfRow(kept.view);
    kept.kind = kept.view->metaObject()->className();
    kept.place = QRect(kept.view->mapTo(kept.window.data(), QPoint(0, 0)), kept.view->size());
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus); line && kept.view->isAncestorOf(line)) {
        const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        const int end = line->hasSelectedText() ? line->selectionEnd() : line->cursorPosition();
        kept.caret = line->cursorPosition() == start ? std::pair(end, start) : std::pair(start, end);
    } else if (auto *text = qobject_cast<QTextEdit *>(focus); text && kept.view->isAncestorOf(text)) {
        kept.caret = std::pair(text->textCursor().anchor(), text->textCursor().position());
    }
    return kept;
}

void QVDocument::giveKeyboardBack(const KeyboardPlace &kept, bool followed)
{
    const QPointer<QVWindow> &keyWindow = kept.window;
    if (!keyWindow || kept.kind.isEmpty() || !keyWindow->isVisible())
        return;
    // The place decides, not the view: a list filled again may hand its
    // rows to other lines, and the field that stayed the first responder
    // may now show another line's figure somewhere else.
    auto atPlace = [&kept](platform::View *view) {
        return view && view->window() == kept.window.data() && view->isVisible() && kept.kind == view->metaObject()->className()
            && QRect(view->mapTo(kept.window.data(), QPoint(0, 0)), view->size()) == kept.place;
    };
    platform::View *again = atPlace(kept.view) ? kept.view.data() : nullptr;
    for (platform::View *view : keyWindow->findChildren<platform::View *>()) {
        if (again)
            break;
        if (atPlace(view))
            again = view;
    }
    if (!again && kept.view && kept.view->window() == keyWindow.data() && kept.view->isVisible())
        again = kept.view;
    if (!again)
        return;
    // A revert lets go of the typing: the place may now hold another line's
    // row (the line typed into was made since the save and went), which
    // nobody edits and which the keyboard would select.
    if (platform::InPlaceEditor::isLettingGoOfTyping() && lineOfRow(again) != kept.line)
        return;
    QPointer<platform::View> guard = again;
    if (keyWindow->firstResponder() != again && (!keyWindow->makeFirstResponder(again) || !guard || !keyWindow))
        return;
    // After a follow, the same value's field (the same line's, where it
    // stands in a row) goes on with the typing even where it shows another
    // program's change of the value now: the typing is the user's, and
    // meets that change at the save.
    if (auto *editor = dynamic_cast<platform::InPlaceEditor *>(again);
        editor && kept.typing && editor->takeOverTyping(*kept.typing, followed && lineOfRow(again) == kept.line))
        return;
    // Filled again, the field may have put its caret at the end.
    if (!kept.caret)
        return;
    const std::pair<int, int> caret = *kept.caret;
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus); line && guard->isAncestorOf(line)) {
        const int length = int(line->text().size());
        line->setCursorPosition(std::min(caret.first, length));
        line->cursorForward(true, std::min(caret.second, length) - std::min(caret.first, length));
    } else if (auto *text = qobject_cast<QTextEdit *>(focus); text && guard->isAncestorOf(text)) {
        QTextCursor cursor = text->textCursor();
        const int length = int(text->toPlainText().size());
        cursor.setPosition(std::min(caret.first, length));
        cursor.setPosition(std::min(caret.second, length), QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
    }
}

void QVDocument::commitEditing()
{
    QPointer<QVDocument> self(this);
    platform::Document::commitEditing();
    if (!self)
        return;
    QVPreferencesController *preferencesWindow = QVPreferencesController::existingInstance();
    if (preferencesWindow && preferencesWindow->prefDoc() == this)
        preferencesWindow->commitEditing();
    if (QVCalendarPopUpWindow *calendar = QVDatePicker::calendarPopUp(); calendar && calendar->isVisible())
        calendar->closeWindow();
}

QList<platform::Window *> QVDocument::editingWindows() const
{
    QList<platform::Window *> editing = platform::Document::editingWindows();
    QVPreferencesController *preferencesWindow = QVPreferencesController::existingInstance();
    if (preferencesWindow && preferencesWindow->prefDoc() == this && preferencesWindow->window())
        editing.append(preferencesWindow->window());
    return editing;
}

QList<platform::Window *> QVDocument::panelsHoldingUnrecordedInput() const
{
    QList<platform::Window *> candidates = editingWindows();
    if (m_invoicesController)
        candidates.append(m_invoicesController->addPaymentWindowIfMade());
    if (m_clientsController)
        candidates.append(m_clientsController->clientAddWindowController());
    QList<platform::Window *> holding;
    for (platform::Window *window : std::as_const(candidates))
        if (window && window->isVisible() && !holding.contains(window) && !window->unrecordedInput().isEmpty())
            holding.append(window);
    return holding;
}

void QVDocument::forgetObjectsInOtherWindows()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return;
    if (QVPreferencesController *preferencesWindow = QVPreferencesController::existingInstance())
        preferencesWindow->forgetObjectsOfDocument(this);
    if (QVNewTimerWindow *newTimer = QVNewTimerWindow::existingInstance())
        newTimer->contextWillChange(context);
}

void QVDocument::findObjectsAgainInOtherWindows()
{
    QPointer<QVDocument> self(this);
    if (QVNewTimerWindow *newTimer = QVNewTimerWindow::existingInstance())
        newTimer->contextDidChange(managedObjectContext());
    if (!self || !m_windowLoaded || m_closingWindow)
        return;
    QVPreferencesController *preferencesWindow = QVPreferencesController::existingInstance();
    if (preferencesWindow && preferencesWindow->prefDoc() == this)
        preferencesWindow->reload();
}

void QVDocument::windowsTakeAnotherState(StateTaken how)
{
    const QVDocumentService *service = this;
    if (how == StateTaken::InPlace) {
        for (QVFilteredTablePopUp *list : QVFilteredTablePopUp::allLists())
            if (list->isVisible() && list->document() == service)
                list->reload();
        // A client's bubble shows the client as it is now where the user
        // left it alone.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *bubble = qobject_cast<QVClientAddWindow *>(widget);
                bubble && bubble->isVisible() && bubble->document() == this)
                bubble->takeFollowedValues();
        if (QVPreferencesController *preferencesWindow = QVPreferencesController::existingInstance())
            preferencesWindow->takeFollowedValues(this);
        return;
    }
    // The menus first: one open over a pop-up closes before it.
    for (int open = 0; open < 16; ++open) {
        QWidget *menu = QApplication::activePopupWidget();
        if (!menu)
            break;
        menu->close();
    }
    // Each pop-up found on the screen, whoever opened it, closes its own
    // way; closing one may take others with it. A panel that takes the
    // keyboard (the payment panel on an invoice) is the document's own
    // window, which finds its objects again itself.
    const QList<platform::Window *> own = windows();
    QList<QPointer<platform::Window>> shown;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<platform::Window *>(widget); window && window->isVisible()
            && !own.contains(window) && !window->canBecomeKeyWindow())
            shown.append(window);
    for (const QPointer<platform::Window> &window : std::as_const(shown))
        if (window && window->isVisible() && window->isTransient())
            window->closeForAnotherState();
    // A shared list kept for the next time forgets what it listed: its next
    // showing lists afresh. Another document's shown list is left to it.
    for (QVFilteredTablePopUp *list : QVFilteredTablePopUp::allLists())
        if (!list->isVisible() || list->document() == service)
            list->hide();
}

void QVDocument::cleanScreens()
{
    // Every screen built lets go of what it shows, a new row not made into
    // an object yet included: none may reach for an object of the context
    // that goes, whichever screen is on show.
    for (Screen screen : {Screen::Invoices, Screen::Recurring, Screen::Inventory, Screen::Clients, Screen::Projects,
                          Screen::Reports})
        if (QVController *controller = loadedScreen(screen))
            controller->clean();
    // The sidebar's project rows are objects of the same context.
    if (m_groupsController)
        m_groupsController->clean();
}

// ---- Restorable state -----------------------------------------------------

platform::WindowRestoration *QVDocument::windowRestoration()
{
    return g_windowRestoration ? g_windowRestoration : &platform::WindowRestoration::shared();
}

void QVDocument::setWindowRestoration(platform::WindowRestoration *restoration)
{
    g_windowRestoration = restoration;
}

void QVDocument::registerRestorableState(bool restore)
{
    unregisterRestorableState();
    if (fileUrl().isEmpty() || !m_mainWindow)
        return;
    m_restorationUrl = fileUrl();
    QPointer<QVWindow> window = m_mainWindow;
    QPointer<QVDocument> self(this);
    m_restorationParticipant = windowRestoration()->registerParticipant(
        m_restorationUrl, QStringLiteral("QVWindow"),
        [window, self]() -> QVariant {
            if (!window)
                return QVariant();
            QVariantMap coder;
            window->encodeRestorableStateWithCoder(coder);
            if (self && !self->fileIdentity().isEmpty())
                coder.insert(RestoredFileKey, self->fileIdentity());
            return coder;
        },
        [window, self](const QVariant &state) {
            if (!window || !self || state.typeId() != QMetaType::QVariantMap)
                return;
            // What the screens showed names rows of the file the state was
            // kept for; another file now at the path (a copy put there, a
            // sync program's version) gets the window's place only.
            const QVariantMap coder = state.toMap();
            const QString keptFor = coder.value(RestoredFileKey).toString();
            window->restoreStateWithCoder(coder, keptFor.isEmpty() || keptFor == self->fileIdentity());
        });
    if (restore)
        windowRestoration()->restoreState(m_restorationUrl);
}

void QVDocument::unregisterRestorableState()
{
    if (m_restorationParticipant == 0)
        return;
    platform::WindowRestoration *restoration = windowRestoration();
    restoration->invalidateRestorableState(m_restorationUrl);
    restoration->flush();
    restoration->unregisterParticipant(m_restorationParticipant);
    m_restorationParticipant = 0;
    m_restorationUrl.clear();
}

void QVDocument::invalidateRestorableState()
{
    if (m_restorationParticipant != 0)
        windowRestoration()->invalidateRestorableState(m_restorationUrl);
}

// ---- Background services --------------------------------------------------

// ---- Recurring invoices ----

void QVDocument::updateRecurringInvoices()
{
    if (isLockedOrInReadOnlyMode() || !m_groupsController)
        return;
    if (m_recurringController && m_recurringController->isEditingInvoice()
        && m_groupsController->currentController() == m_recurringController.get())
        return;
    if (!m_database || !m_database->context())
        return;
    const platform::Date now = platform::Clock::now();
    int made = 0;
    m_database->disableUndoRegistration();
    for (QVRecurringInvoice *recurring : m_database->getRecurringInvoices()) {
        if (!recurring || !recurring->createAutomatically().value_or(false))
            continue;
        // One invoice per interval that has passed. A date that does not move
        // on (no date, or a copy that could not be made) ends the run, and a
        // pass makes a bounded number, so the window never hangs.
        while (made < MaxInvoicesPerPass) {
            const std::optional<platform::Date> due = recurring->date();
            if (!due || !(*due < now))
                break;
            if (!recurring->createInvoice())
                break;
            ++made;
            const std::optional<platform::Date> next = recurring->date();
            if (!next || !(*next > *due))
                break;
        }
    }
    m_database->enableUndoRegistration();
    if (made > 0 && m_groupsController)
        if (QVController *current = m_groupsController->currentController())
            current->reload();
}

// ---- Exchange rates ----

namespace {

// The hand-over of one run's answers: the run waits until the main thread
// has stored them, or until it is told to stop.
struct CurrencyHandOver {
    QMutex mutex;
    QWaitCondition condition;
    bool done = false;

    void finish()
    {
        QMutexLocker lock(&mutex);
        done = true;
        condition.wakeAll();
    }
    void wait(const std::atomic<bool> &cancelled)
    {
        QMutexLocker lock(&mutex);
        while (!done && !cancelled.load())
            condition.wait(&mutex, 100);
    }
};

} // namespace

void QVDocument::updateCurrencies()
{
    if (!m_database || !m_database->context())
        return;
    QStringList codes;
    for (QVCurrency *currency : m_database->getCurrencies()) {
        if (currency && currency->automaticallyDownload().value_or(false))
            codes.append(currency->code());
    }
    if (codes.size() < 2)
        return;
    // No service, no request (the README says how to name one).
    const std::optional<QUrl> service = QVExchangeRates::quoteServiceUrl();
    if (!service)
        return;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    QPointer<QVDocument> self(this);
    const QUrl url = *service;
    QThread *thread = QThread::create([codes, url, cancelled, self] {
        QStringList answers;
        for (const QString &batch : QVExchangeRates::symbolBatches(codes)) {
            if (cancelled->load())
                return;
            if (std::optional<QString> answer =
                    QVExchangeRates::downloadCurrencyRatesFrom(QVExchangeRates::requestUrl(url, batch), cancelled))
                answers.append(*answer);
        }
        auto handOver = std::make_shared<CurrencyHandOver>();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, answers, handOver] {
                if (self)
                    self->updateCurrenciesFromResponses(answers);
                handOver->finish();
            },
            Qt::QueuedConnection);
        handOver->wait(*cancelled);
    });
    thread->setObjectName(QStringLiteral("ExchangeRates"));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Runs that ended are forgotten as new ones start.
    m_currencyRuns.removeIf([](const CurrencyRun &run) { return !run.thread; });
    m_currencyRuns.append(CurrencyRun{thread, cancelled});
    thread->start();
}

void QVDocument::stopCurrencyRuns()
{
    for (const CurrencyRun &run : std::as_const(m_currencyRuns))
        run.cancelled->store(true);
    for (const CurrencyRun &run : std::as_const(m_currencyRuns))
        if (run.thread)
            run.thread->wait();
    m_currencyRuns.clear();
}

void QVDocument::updateCurrenciesFromResponses(const QStringList &responses)
{
    if (!m_database || !m_database->context())
        return;
    m_database->disableUndoRegistration();
    for (const QString &answer : responses) {
        QStringList problems;
        const QList<QVExchangeRates::Rate> rates = QVExchangeRates::parseRatesFromCSV(answer, &problems);
        QVExchangeRates::storeRates(m_database.get(), rates);
        // What the service sent is no secret; the address (it may carry a
        // key) is not logged.
        if (!problems.isEmpty())
            platform::log(platform::LogLevel::Warning,
                          QStringLiteral("Exchange rates: %1 line(s) of the quote service's answer left out (%2)")
                              .arg(problems.size())
                              .arg(problems.mid(0, 5).join(QStringLiteral("; "))));
    }
    m_database->enableUndoRegistration();
    NotificationCenter::defaultCenter().postNotificationName(QVExchangeRates::CurrenciesChangedNotification, this);
    QVPreferencesController *preferencesWindow = QVPreferencesController::existingInstance();
    if (preferencesWindow && preferencesWindow->prefDoc() == this)
        preferencesWindow->reload();
}

// ---- Calendar check ----

void QVDocument::calendarsDidChange()
{
    checkIfCalendarsNeedToBeDisabled();
}

void QVDocument::checkIfCalendarsNeedToBeDisabled()
{
    QPointer<QVDocument> self(this);
    QVPreferencesController *preferencesWindow = QVPreferencesController::existingInstance();
    if (preferencesWindow && preferencesWindow->prefDoc() == this)
        preferencesWindow->reloadButSaveCalendarStatesIfNeeded();
    QVPreferences *settings = preferences();
    if (!settings || !settings->iCalSyncEnabled().value_or(false) || ZVFunctions::isEmptyString(settings->iCalUID()))
        return;
    const QString uid = settings->iCalUID();
    for (const platform::CalendarStoreCalendar &calendar : platform::CalendarStore::defaultCalendarStore().calendars()) {
        if (calendar.writable && calendar.uid == uid)
            return;
    }
    if (m_database)
        m_database->disableUndoRegistration();
    settings->setICalSyncEnabled(false);
    settings->setICalUID(QString());
    if (m_database)
        m_database->enableUndoRegistration();

    platform::Alert alert;
    alert.setMessageText(platform::localized(QStringLiteral("Error")));
    alert.setInformativeText(platform::localized(QStringLiteral("Cannot find calendar. Sync with iCal disabled")));
    alert.addButtonWithTitle(platform::localized(QStringLiteral("OK")));
    const int goToPreferences = alert.addButtonWithTitle(platform::localized(QStringLiteral("Go to Preferences")));
    const int answer = alert.runModal();
    if (!self)
        return;
    if (answer == goToPreferences)
        if (QVPreferencesController *window = QVPreferencesController::sharedInstance())
            window->showICal();
}

void QVDocument::observeCalendars(bool observe)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (m_calendarObserver != 0) {
        center.removeObserver(m_calendarObserver);
        m_calendarObserver = 0;
    }
    if (!observe)
        return;
    platform::CalendarStore::defaultCalendarStore().startWatching();
    m_calendarObserver = center.addObserver(this, CalendarsChangedExternallyNotification, nullptr,
                                            [this](const platform::Notification &) { calendarsDidChange(); });
}

// ---- Totals cache ----

namespace {

QVDocument::InvoiceCacheRecord cacheRecordOf(QVInvoice *invoice)
{
    QVDocument::InvoiceCacheRecord record;
    record.objectID = invoice->objectID();
    record.subTotal = invoice->subTotal().value_or(platform::Decimal());
    record.itemTaxes = invoice->itemTaxes().value_or(platform::Decimal());
    record.totalDiscount = invoice->totalDiscount().value_or(platform::Decimal());
    record.totalTax2 = invoice->totalTax2().value_or(platform::Decimal());
    record.total = invoice->total().value_or(platform::Decimal());
    record.totalTaxes = invoice->totalTaxes().value_or(platform::Decimal());
    return record;
}

// Writes a value unless the invoice holds it already, so that an unchanged
// total makes no change to save.
// Whether the stored total had to change.
bool setTotal(QVInvoice *invoice, const std::optional<platform::Decimal> &stored, const platform::Decimal &value,
              void (QVInvoice::*setter)(const std::optional<platform::Decimal> &))
{
    if (stored && *stored == value && stored->isNaN() == value.isNaN())
        return false;
    (invoice->*setter)(value);
    return true;
}

} // namespace

void QVDocument::setCacheUpdaterEnabled(bool enabled)
{
    m_cacheUpdaterEnabled = enabled;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (m_cacheObserver != 0) {
        center.removeObserver(m_cacheObserver);
        m_cacheObserver = 0;
    }
    platform::Context *context = managedObjectContext();
    if (!enabled || !context)
        return;
    m_cacheObserver = center.addObserver(this, platform::Context::ObjectsDidChangeNotification, context,
                                         [this](const platform::Notification &) { scheduleCacheUpdate(); });
}

void QVDocument::scheduleCacheUpdate()
{
    // The queue is drained once the context has finished telling its
    // changes, never from inside its processing.
    if (m_cacheUpdateScheduled || !m_cacheUpdaterEnabled || !m_needsUpdateCache)
        return;
    m_cacheUpdateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_cacheUpdateScheduled = false;
        doCacheUpdate();
    });
}

void QVDocument::doCacheUpdate()
{
    if (!m_cacheUpdaterEnabled || !m_needsUpdateCache)
        return;
    // Its worker reads the file as saved, which is not to be saved now: the
    // queue waits.
    if (storeWorkUnderWay()) {
        m_cacheUpdateAfterStoreWork = true;
        return;
    }
    if (!m_invoicesForCacheUpdate.isEmpty()) {
        // Newest first. An invoice queued meanwhile (by the save before an
        // operation) goes to the end and is taken next.
        while (!m_invoicesForCacheUpdate.isEmpty()) {
            const qsizetype last = m_invoicesForCacheUpdate.size() - 1;
            const platform::ObjectID id = m_invoicesForCacheUpdate.at(last);
            updateInvoiceCacheWithObjectId(id);
            if (last < m_invoicesForCacheUpdate.size() && m_invoicesForCacheUpdate.at(last) == id)
                m_invoicesForCacheUpdate.removeAt(last);
            else
                m_invoicesForCacheUpdate.removeOne(id);
        }
    } else {
        updateInvoicesCache();
    }
    m_needsUpdateCache = false;
}

void QVDocument::saveForCacheOperation()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return;
    // A save, copy or revert under way has the store in hand, and a revert
    // lets go of what is unsaved: what the totals wrote into the context is
    // kept there and saved once the work is over.
    if (storeWorkUnderWay()) {
        m_cacheSaveAfterStoreWork = true;
        return;
    }
    // A failed save leaves the private context reading the last saved state,
    // so what it computes may not fit the lines shown. A save the user gave
    // up is not tried behind the words that said so.
    if (savesGivenUp()) {
        markTotalsStale();
        return;
    }
    // A file another program put in the document's place takes nothing of
    // ours (its log is found by the path's name): the user is told at once,
    // and the totals go with the window's version wherever it is saved.
    if (isFileGoneOrReplaced()) {
        markTotalsStale();
        lookAtFileOnDisk(false);
        return;
    }
    // The save meets another program's write as every save does (see
    // waitForAnotherProgramsWrite); when the user gives it up there, this
    // gesture's save is said to have failed as Save's would be.
    QPointer<QVDocument> self(this);
    platform::StoreError error;
    m_cacheRowsUnsaved = 0;
    if (!context->save(&error)) {
        if (!self)
            return;
        markTotalsStale();
        if (savesGivenUp())
            presentSaveError(error, true);
    }
    if (!self)
        return;
    if (!fileUrl().isEmpty()) {
        const QFileInfo info(filePath());
        if (info.exists())
            setFileModificationDate(info.lastModified());
    }
    // A pass over many invoices saves many times in a row: their log goes
    // into the file meanwhile, not in the save that happens to fill it.
    foldLogMeanwhile();
}

void QVDocument::updateInvoiceCacheWithObjectId(const platform::ObjectID &objectID)
{
    platform::Context *context = managedObjectContext();
    if (isLockedOrInReadOnlyMode() || !context || !m_cacheOperationsQueue || m_cacheCancelled->load()) {
        // The invoice leaves the queue without its totals.
        markTotalsStale();
        return;
    }
    if (!context->persistentStore()) {
        onMainThreadUpdateInvoiceCacheWithObjectId(objectID);
        return;
    }
    // The save may wait for another program's write, the windows answering.
    QPointer<QVDocument> self(this);
    saveForCacheOperation();
    if (!self || managedObjectContext() != context)
        return;
    // The file holds what another program wrote since the state the window
    // shows: the invoice is worked out here, from what the window shows.
    if (context->fileChangedElsewhere()) {
        onMainThreadUpdateInvoiceCacheWithObjectId(objectID);
        return;
    }
    std::shared_ptr<platform::PersistentStore> store = context->persistentStorePointer();
    ++m_cacheOperationsPending;
    // The document waits for its queue before it goes, so the results may
    // be sent to it; they are dropped if it is gone by the time they arrive.
    m_cacheOperationsQueue->start([this, store, objectID, cancelled = m_cacheCancelled, gate = cacheTaskGate()] {
        if (gate)
            gate(*cancelled);
        // A document going away wants nothing read any more.
        if (cancelled->load())
            return;
        bool computed = false;
        if (std::unique_ptr<platform::Context> privateContext =
                platform::Context::create(store, platform::Context::ConcurrencyType::Confinement)) {
            platform::StoreError error;
            auto *invoice = dynamic_cast<QVInvoice *>(privateContext->existingObjectWithID(objectID, &error));
            if (invoice && !error.isError()) {
                invoice->updateCachedValues();
                postCacheResults({cacheRecordOf(invoice)}, false);
                computed = true;
            }
        }
        postCacheResults({}, true, false, true, computed ? std::nullopt : std::optional(objectID));
    });
}

void QVDocument::updateInvoicesCache()
{
    platform::Context *context = managedObjectContext();
    if (isLockedOrInReadOnlyMode() || !context || !m_cacheOperationsQueue || m_cacheCancelled->load())
        return;
    if (!context->persistentStore()) {
        onMainThreadUpdateInvoicesCache();
        return;
    }
    if (storeWorkUnderWay()) {
        m_wholePassAfterStoreWork = true;
        return;
    }
    // What the pass reads is saved now: a change no recomputation covers
    // from here on leaves the totals stale all the same.
    m_wholePassSerial = m_totalsStaleSerial;
    QPointer<QVDocument> self(this);
    saveForCacheOperation();
    if (!self || managedObjectContext() != context)
        return;
    // A pass over a file another program changed since the state the window
    // shows vouches for the state the window takes next: its results wait
    // for that (see writeCacheResultsStep), and the invoices the commits
    // in between touched are worked out again as the window takes them.
    // (Owed to the next follow instead, a pass never began beside a
    // program that commits all the time.)
    std::shared_ptr<platform::PersistentStore> store = context->persistentStorePointer();
    ++m_cacheOperationsPending;
    m_cacheOperationsQueue->start([this, store, cancelled = m_cacheCancelled, gate = cacheTaskGate(),
                                   sent = cacheSendGate()] {
        if (gate)
            gate(*cancelled);
        if (cancelled->load())
            return;
        bool read = false;
        if (std::unique_ptr<platform::Context> privateContext =
                platform::Context::create(store, platform::Context::ConcurrencyType::Confinement)) {
            read = true;
            QList<QVInvoice *> invoices = QVContextDatabase::getInvoicesInContext(privateContext.get());
            for (QVRecurringInvoice *recurring : QVContextDatabase::getRecurringInvoicesInContext(privateContext.get()))
                invoices.append(recurring);
            if (cancelled->load())
                return;
            QVInvoice::updateCachedValuesOfInvoices(invoices);
            QList<InvoiceCacheRecord> records;
            for (QVInvoice *invoice : std::as_const(invoices)) {
                records.append(cacheRecordOf(invoice));
                records.last().fromWholePass = true;
                if (records.size() == CacheRecordsPerSend) {
                    postCacheResults(records, false);
                    records.clear();
                    if (sent)
                        sent(*cancelled);
                }
            }
            if (!records.isEmpty())
                postCacheResults(records, false);
        }
        postCacheResults({}, true, read);
    });
}

void QVDocument::passOverTotalsUnlessVouchedFor()
{
    // The mark is what the file said as its store read it: a state the
    // window took after another program committed since (between the
    // store's reading and the window's first look, as a launch builds the
    // window), or with such a commit still to follow, is none it speaks
    // for. Its totals are stale until a pass over that state.
    platform::Context *context = managedObjectContext();
    if (m_totalsCurrent && context && context->fileChangedElsewhere())
        markTotalsStale();
    if (!m_totalsCurrent)
        updateInvoicesCache();
}

void QVDocument::workOutOwedOnceChecked()
{
    if (m_owedScheduled)
        return;
    platform::Context *context = managedObjectContext();
    if (!context || m_closingWindow || (m_invoicesOwedByFollow.isEmpty() && !m_wholePassOwed))
        return;
    if (!integrityKnown()) {
        m_owedScheduled = true;
        QTimer::singleShot(CacheWriteRetryMilliseconds, this, [this] {
            m_owedScheduled = false;
            workOutOwedOnceChecked();
        });
        return;
    }
    QPointer<QVDocument> self(this);
    if (std::exchange(m_wholePassOwed, false)) {
        // The pass covers the invoices owed too.
        m_invoicesOwedByFollow.clear();
        updateInvoicesCache();
        return;
    }
    QList<QVInvoice *> invoices;
    for (const platform::ObjectID &id : std::exchange(m_invoicesOwedByFollow, {}))
        if (auto *invoice = dynamic_cast<QVInvoice *>(context->existingObjectWithID(id)); invoice && !invoice->isDeleted())
            invoices.append(invoice);
    if (invoices.isEmpty() || isLockedOrInReadOnlyMode())
        return;
    // The worker's results fill the screens again as they are written;
    // totals worked out here are shown at once.
    if (!updateCacheOfFollowedInvoices(invoices, true) && self) {
        noteTotalsWholeIfNothingOwed();
        reloadCachedScreens();
    }
}

std::function<void(platform::Context &)> QVDocument::readAlongWithFile()
{
    m_readAlong.reset();
    const std::optional<bool> forTable = m_windowLoaded && !m_closingWindow && m_invoicesController
        ? m_invoicesController->everyInvoiceListShown()
        : std::nullopt;
    if (!forTable)
        return {};
    auto along = std::make_shared<ReadAlong>();
    along->forTable = *forTable;
    m_readAlong = along;
    const bool totals = QFileInfo(filePath()).size() >= StoredTotalsReadMeanwhileFrom;
    return [along, totals](platform::Context &context) {
        along->live = QVInvoicesController::fetchEveryInvoice(&context, false);
        along->archived = QVInvoicesController::fetchEveryInvoice(&context, true);
        along->changeSerial = context.changeSerial();
        // The grid sums its lists in its header: summed here, the window
        // takes the figures.
        if (!along->forTable) {
            along->liveValues = QVInvoicesController::gridValuesOf(along->live);
            along->archivedValues = QVInvoicesController::gridValuesOf(along->archived);
        }
        if (totals)
            along->storedTotals = QVConvertedTotals::readStoredTotalsThrough(
                &context, {along->liveValues, along->archivedValues});
        along->read = true;
    };
}

void QVDocument::readStoredTotalsAhead()
{
    platform::Context *context = managedObjectContext();
    if (context && context->persistentStore()
        && QFileInfo(context->persistentStore()->path()).size() >= StoredTotalsReadMeanwhileFrom)
        QVConvertedTotals::readStoredTotalsMeanwhile(context);
}

void QVDocument::noteTotalsWholeIfNothingOwed()
{
    // Nothing left to write that a sum would have to wait for.
    if (m_cacheOperationsPending == 0 && m_invoicesOwedByFollow.isEmpty() && !m_wholePassOwed)
        m_totalsHalfWritten = false;
}

bool QVDocument::updateCacheOfFollowedInvoices(const QList<QVInvoice *> &invoices, bool onWorker)
{
    platform::Context *context = managedObjectContext();
    if (!context || invoices.isEmpty() || isLockedOrInReadOnlyMode())
        return false;
    QPointer<QVDocument> self(this);
    // The worker reads the file as saved, which is the state followed
    // unless something of the window's is still unsaved.
    if (onWorker && context->persistentStore() && m_cacheOperationsQueue && !m_cacheCancelled->load())
        saveForCacheOperation();
    if (!self)
        return false;
    // Another program's commit since the state the window holds is no
    // reason to work them out here: the worker's results wait for the
    // window to take the file's state (see writeCacheResultsStep).
    if (!onWorker || !context->persistentStore() || !m_cacheOperationsQueue || m_cacheCancelled->load()
        || context->hasChanges()) {
        // Worked out here, from what the window shows, and saved, so that
        // the file alone holds them too.
        context->disableUndoRegistration();
        QVInvoice::updateCachedValuesOfInvoices(invoices);
        context->enableUndoRegistration();
        saveForCacheOperation();
        for (QVInvoice *invoice : invoices) {
            if (!self)
                return false;
            emit invoiceCacheUpdated(invoice->objectID());
        }
        return false;
    }
    QList<platform::ObjectID> ids;
    ids.reserve(invoices.size());
    for (QVInvoice *invoice : invoices)
        ids.append(invoice->objectID());
    std::shared_ptr<platform::PersistentStore> store = context->persistentStorePointer();
    ++m_cacheOperationsPending;
    m_cacheOperationsQueue->start([this, store, ids, cancelled = m_cacheCancelled, gate = cacheTaskGate(),
                                   sent = cacheSendGate()] {
        if (gate)
            gate(*cancelled);
        if (cancelled->load())
            return;
        bool complete = false;
        if (std::unique_ptr<platform::Context> privateContext =
                platform::Context::create(store, platform::Context::ConcurrencyType::Confinement)) {
            QList<QVInvoice *> read;
            read.reserve(ids.size());
            complete = true;
            for (const platform::ObjectID &id : ids) {
                platform::StoreError error;
                auto *invoice = dynamic_cast<QVInvoice *>(privateContext->existingObjectWithID(id, &error));
                if (invoice && !error.isError())
                    read.append(invoice);
                else
                    complete = false;
            }
            if (cancelled->load())
                return;
            QVInvoice::updateCachedValuesOfInvoices(read);
            QList<InvoiceCacheRecord> records;
            for (QVInvoice *invoice : std::as_const(read)) {
                records.append(cacheRecordOf(invoice));
                records.last().fromFollow = true;
                if (records.size() == CacheRecordsPerSend) {
                    postCacheResults(records, false);
                    records.clear();
                    if (sent)
                        sent(*cancelled);
                }
            }
            if (!records.isEmpty())
                postCacheResults(records, false);
        }
        postCacheResults({}, true, false, complete, std::nullopt, true);
    });
    return true;
}

void QVDocument::prepareProjectFigures()
{
    platform::Context *context = managedObjectContext();
    // Read from the file, the figures hold only for a document as saved.
    if (!context || !context->persistentStore() || !m_cacheOperationsQueue || m_cacheCancelled->load()
        || context->hasChanges())
        return;
    std::shared_ptr<platform::PersistentStore> store = context->persistentStorePointer();
    const quint64 serial = context->changeSerial();
    // A screen that wants the figures before they are posted back takes
    // them from the work (see QVProject::figuresOfProjects).
    std::shared_ptr<QVProjectFiguresWork> work = QVProjectFiguresWork::queue(context);
    QPointer<QVDocument> self(this);
    m_cacheOperationsQueue->start([self, store, serial, work, cancelled = m_cacheCancelled, gate = cacheTaskGate()] {
        if (gate)
            gate(*cancelled);
        // Whoever waits for the figures learns when none will come.
        const auto ended = qScopeGuard([&work] { work->end(); });
        if (cancelled->load() || !work->begin())
            return;
        std::unique_ptr<platform::Context> privateContext =
            platform::Context::create(store, platform::Context::ConcurrencyType::Confinement);
        if (!privateContext)
            return;
        const QList<QVProject *> projects = QVContextDatabase::getProjectsInContext(privateContext.get());
        // Project by project, so that the document can read those it wants
        // before these are done itself, alongside.
        QHash<qint64, QVProject::Figures> byKey;
        for (QVProject *project : projects) {
            if (cancelled->load())
                return;
            const qint64 key = project->objectID().key();
            if (!work->beginProject(key))
                continue;
            const QVProject::Figures figures = QVProject::figuresOfProjects({project}).value(project);
            work->finishProject(figures);
            byKey.insert(key, figures);
        }
        // The document waits for its queue before it goes; the guard covers
        // the moment between the post and its delivery.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, store, serial, work, byKey = std::move(byKey)] {
                platform::Context *context = self ? self->managedObjectContext() : nullptr;
                if (!context)
                    return;
                QVProjectFiguresWork::forget(context, work.get());
                // Another file, any change since, or another program's
                // commit: the figures are the document's own to work out.
                if (context->persistentStorePointer() == store && context->changeSerial() == serial
                    && work->holdsFor(context))
                    QVProject::adoptFigures(context, byKey);
            },
            Qt::QueuedConnection);
    });
}

void QVDocument::updateInvoiceChachedValues(const InvoiceCacheRecord &record)
{
    writeCacheRecords({record});
}

bool QVDocument::isUpdatingCache() const
{
    if (m_cacheUpdateScheduled || m_cacheWriteScheduled || m_owedScheduled || !m_cacheResults.empty()
        || (m_cacheOperationsQueue && m_cacheOperationsQueue->activeThreadCount() > 0))
        return true;
    // An operation just over has its results on their way to this thread.
    QMutexLocker lock(&m_cacheInboxLock);
    return !m_cacheInbox.empty();
}

void QVDocument::postCacheResults(const QList<InvoiceCacheRecord> &records, bool endsOperation, bool wholePass,
                                  bool complete, std::optional<platform::ObjectID> notComputed, bool afterFollow)
{
    {
        QMutexLocker lock(&m_cacheInboxLock);
        for (const InvoiceCacheRecord &record : records)
            m_cacheInbox.push_back(CacheResult{record, false, true, std::nullopt, false});
        // The screens reload once the results before them are written.
        if (endsOperation)
            m_cacheInbox.push_back(CacheResult{std::nullopt, wholePass, complete, std::move(notComputed), afterFollow});
    }
    QMetaObject::invokeMethod(this, [this] { takeCacheResults(true); }, Qt::QueuedConnection);
}

void QVDocument::takeCacheResults(bool scheduleWrites)
{
    {
        QMutexLocker lock(&m_cacheInboxLock);
        while (!m_cacheInbox.empty()) {
            m_cacheResults.push_back(std::move(m_cacheInbox.front()));
            m_cacheResults.back().followsAtArrival = followedInPlace();
            m_cacheInbox.pop_front();
        }
    }
    if (!scheduleWrites || m_cacheResults.empty() || m_cacheWriteScheduled)
        return;
    m_cacheWriteScheduled = true;
    QTimer::singleShot(0, this, [this] { writeCacheResultsStep(); });
}

void QVDocument::cacheOperationDidEnd(bool wholePass, bool complete,
                                      const std::optional<platform::ObjectID> &notComputed)
{
    if (m_cacheOperationsPending > 0)
        --m_cacheOperationsPending;
    // Its results are all written; those left out are owed to the next
    // follow, and the totals stay a mix until that has worked them out.
    if (m_invoicesOwedByFollow.isEmpty() && !m_wholePassOwed)
        m_totalsHalfWritten = false;
    if (wholePass && complete)
        wholePassDidEnd();
    if (!complete)
        markTotalsStale();
    // An invoice that could not be read is no worry once it is gone.
    if (notComputed) {
        platform::Context *context = managedObjectContext();
        platform::ManagedObject *invoice = context ? context->existingObjectWithID(*notComputed) : nullptr;
        if (invoice && !invoice->isDeleted())
            markTotalsStale();
    }
}

void QVDocument::wholePassDidEnd()
{
    if (m_wholePassSerial == m_totalsStaleSerial)
        m_totalsCurrent = true;
}

void QVDocument::markTotalsStale()
{
    m_totalsCurrent = false;
    ++m_totalsStaleSerial;
}

bool QVDocument::totalsAreCurrent() const
{
    return m_totalsCurrent && m_invoicesForCacheUpdate.isEmpty() && !m_needsUpdateCache && !m_cacheUpdateScheduled
        && m_cacheOperationsPending == 0 && m_cacheResults.empty();
}

void QVDocument::noteChangesForTotals(const platform::Notification &notification)
{
    // Another program's commit taken in place has its invoices worked out
    // by didFollowFile, all in one operation: queued here as well, each
    // would be an operation of its own (a save and a context each) on top.
    if (isFollowingFile())
        return;
    // The lines, discounts, taxes and clients of invoices: the invoices
    // concerned are recomputed (the entities queue most of them already).
    // What changes the totals of many invoices at once (a client's or the
    // default currency, the tax settings) leaves them stale until the next
    // opening's pass, as it always has.
    static const QStringList itemKeys = {QStringLiteral("price"),    QStringLiteral("tax"),
                                         QStringLiteral("discount"), QStringLiteral("quantity"),
                                         QStringLiteral("seconds"),  QStringLiteral("invoice")};
    static const QStringList invoiceKeys = {QStringLiteral("discount"), QStringLiteral("taxes"),
                                            QStringLiteral("calculationType"), QStringLiteral("client")};
    static const QStringList clientKeys = {QStringLiteral("currency")};
    static const QStringList currencyKeys = {QStringLiteral("code"), QStringLiteral("isDefault")};
    static const QStringList preferencesKeys = {QStringLiteral("taxesEnabled"), QStringLiteral("taxesCombined")};
    auto changedAny = [](platform::ManagedObject *object, const QStringList &keys) {
        const QVariantMap changed = object->changedValues();
        for (const QString &key : keys)
            if (changed.contains(key))
                return true;
        return false;
    };
    QList<platform::ObjectID> invoices;
    auto queueInvoice = [&invoices](platform::ManagedObject *invoice) {
        if (invoice && !invoices.contains(invoice->objectID()))
            invoices.append(invoice->objectID());
    };
    auto savedInvoiceOf = [](platform::ManagedObject *item) -> platform::ManagedObject * {
        return platform::StoreValues::toObject(
            item->committedValuesForKeys({QStringLiteral("invoice")}).value(QStringLiteral("invoice")));
    };
    enum Kind { Inserted, Updated, Deleted };
    const std::pair<const QString *, Kind> lists[] = {{&platform::Context::InsertedObjectsKey, Inserted},
                                                      {&platform::Context::UpdatedObjectsKey, Updated},
                                                      {&platform::Context::DeletedObjectsKey, Deleted}};
    bool stale = false;
    for (const auto &[listKey, kind] : lists) {
        const platform::ObjectList objects = notification.userInfo.value(*listKey).value<platform::ObjectList>();
        for (platform::ManagedObject *object : objects) {
            if (!object)
                continue;
            if (auto *item = dynamic_cast<QVItem *>(object)) {
                if (kind == Inserted) {
                    queueInvoice(item->invoice());
                } else if (kind == Deleted) {
                    queueInvoice(savedInvoiceOf(item));
                } else if (changedAny(item, itemKeys)) {
                    queueInvoice(item->invoice());
                    queueInvoice(savedInvoiceOf(item));
                }
            } else if (auto *invoice = dynamic_cast<QVInvoice *>(object)) {
                if (kind == Inserted || (kind == Updated && changedAny(invoice, invoiceKeys)))
                    queueInvoice(invoice);
            } else if (dynamic_cast<QVClient *>(object)) {
                stale = stale || (kind == Updated && changedAny(object, clientKeys));
            } else if (dynamic_cast<QVCurrency *>(object)) {
                stale = stale || kind != Updated || changedAny(object, currencyKeys);
            } else if (dynamic_cast<QVPreferences *>(object)) {
                stale = stale || (kind == Updated && changedAny(object, preferencesKeys));
            }
        }
    }
    // A document that may not be changed has its entities recompute on this
    // thread at once, and what they leave out waits for the next pass.
    if (stale || (!invoices.isEmpty() && isLockedOrInReadOnlyMode()))
        markTotalsStale();
    if (isLockedOrInReadOnlyMode())
        return;
    for (const platform::ObjectID &id : std::as_const(invoices))
        invoiceForCacheUpdate(id);
    if (!invoices.isEmpty())
        scheduleCacheUpdate();
}

void QVDocument::writeCacheResultsStep()
{
    m_cacheWriteScheduled = false;
    // Writing results saves, and a save waits for the check of every page:
    // until that has answered, the results wait instead of the window.
    if (!m_cacheResults.empty() && !integrityKnown()) {
        m_cacheWriteScheduled = true;
        QTimer::singleShot(CacheWriteRetryMilliseconds, this, [this] { writeCacheResultsStep(); });
        return;
    }
    QPointer<QVDocument> self(this);
    QElapsedTimer step;
    step.start();
    bool reload = false;
    bool afterWholePass = false;
    // Results in order, a few at a time, until the step's time is up; a
    // reload ends the step.
    while (!m_cacheResults.empty() && step.nsecsElapsed() < CacheWriteStepNanoseconds) {
        // Worked out from a state of the file the window has not taken yet
        // (another program committed since the one it holds): they wait
        // for the window to take the file's state, which it is asked to do
        // now. Dropped and worked out again instead, they never came true
        // beside a program that commits all the time.
        const bool fits = !m_cacheResults.front().record || cacheResultFitsWindow(m_cacheResults.front());
        // A window that keeps its own state (its changes could not go in
        // beside the other program's) takes no other: they are owed to the
        // state it takes in the end, as they always were.
        if (!fits && !keepsOwnState()) {
            lookForOutsideChanges();
            if (!self)
                return;
            if (m_cacheWriteScheduled)
                return;
            m_cacheWriteScheduled = true;
            QTimer::singleShot(CacheWriteRetryMilliseconds, this, [this] { writeCacheResultsStep(); });
            return;
        }
        const quint64 arrival = m_cacheResults.front().followsAtArrival;
        QList<InvoiceCacheRecord> records;
        std::optional<CacheResult> end;
        while (!m_cacheResults.empty() && records.size() < 16 && m_cacheResults.front().followsAtArrival == arrival) {
            if (!m_cacheResults.front().record) {
                end = std::move(m_cacheResults.front());
                m_cacheResults.pop_front();
                afterWholePass = end->afterWholePass;
                reload = true;
                break;
            }
            records.append(std::move(*m_cacheResults.front().record));
            m_cacheResults.pop_front();
        }
        if (!records.isEmpty())
            writeCacheRecords(records, fits);
        if (!self)
            return;
        if (m_cacheRowsUnsaved >= CacheRowsPerSave && !storeWorkUnderWay()) {
            // A save of its own ends the step; the end of the operation (the
            // screens reloaded) waits for the next one, since the save and
            // the screens' sums in one step held the window for both.
            saveForCacheOperation();
            if (!self)
                return;
            if (end)
                m_cacheResults.push_front(std::move(*end));
            break;
        }
        if (end)
            cacheOperationDidEnd(end->afterWholePass, end->complete, end->notComputed);
        if (reload) {
            // A pass that found every total right changed nothing to show.
            const bool changed = !afterWholePass || m_wholePassChangedTotals;
            if (afterWholePass)
                m_wholePassChangedTotals = false;
            if (changed)
                reloadCachedScreens();
            if (!self)
                return;
            // The totals of another program's commit go into the file at
            // once, so that the file alone holds them too, as it holds the
            // lines they stand on.
            if (end->afterFollow) {
                platform::Context *context = managedObjectContext();
                if (context && context->hasChanges() && !isLockedOrInReadOnlyMode())
                    saveForCacheOperation();
                if (!self)
                    return;
            }
            // Totals found current are marked in the file at once, also when
            // nothing else is left to save.
            platform::Context *context = managedObjectContext();
            if (context && totalsAreCurrent() && !isLockedOrInReadOnlyMode() && context->persistentStore()
                && context->persistentStore()->documentValue(TotalsCurrentKey) != TotalsCurrentVersion)
                saveForCacheOperation();
            if (!self)
                return;
            break;
        }
    }
    if (m_cacheResults.empty() || m_cacheWriteScheduled)
        return;
    m_cacheWriteScheduled = true;
    QTimer::singleShot(0, this, [this] { writeCacheResultsStep(); });
}

void QVDocument::setCacheTaskGateForTesting(std::function<void(const std::atomic<bool> &cancelled)> gate)
{
    cacheTaskGate() = std::move(gate);
}

void QVDocument::setCacheSendGateForTesting(std::function<void(const std::atomic<bool> &cancelled)> gate)
{
    cacheSendGate() = std::move(gate);
}

void QVDocument::cancelCacheWork()
{
    m_cacheCancelled->store(true);
    m_cacheCancelled->notify_all();
    if (!m_cacheOperationsQueue)
        return;
    m_cacheOperationsQueue->clear();
    m_cacheOperationsQueue->waitForDone();
}

void QVDocument::stopBackgroundWork()
{
    cancelCacheWork();
    stopCurrencyRuns();
}

void QVDocument::finishCacheWork()
{
    if (!m_cacheOperationsQueue)
        return;
    writeFinishedCacheWork();
    // What the worker computed goes to the file with its mark.
    platform::Context *context = managedObjectContext();
    if (context && !isLockedOrInReadOnlyMode() && context->persistentStore() && !storeWorkUnderWay()
        && !isFileGoneOrReplaced())
        context->save();
}

void QVDocument::storeWorkEnded()
{
    platform::Document::storeWorkEnded();
    QPointer<QVDocument> self(this);
    if (std::exchange(m_wholePassAfterStoreWork, false))
        updateInvoicesCache();
    if (!self)
        return;
    if (std::exchange(m_cacheUpdateAfterStoreWork, false))
        doCacheUpdate();
    if (!self)
        return;
    if (std::exchange(m_cacheSaveAfterStoreWork, false) && managedObjectContext() && !isLockedOrInReadOnlyMode())
        saveForCacheOperation();
}

void QVDocument::writeFinishedCacheWork()
{
    if (!m_cacheOperationsQueue)
        return;
    m_cacheOperationsQueue->waitForDone();
    takeCacheResults(false);
    if (m_cacheResults.empty())
        return;
    QList<InvoiceCacheRecord> records;
    bool fits = true;
    while (!m_cacheResults.empty()) {
        CacheResult result = std::move(m_cacheResults.front());
        m_cacheResults.pop_front();
        if (result.record) {
            const bool resultFits = cacheResultFitsWindow(result);
            if (resultFits != fits && !records.isEmpty()) {
                writeCacheRecords(records, fits);
                records.clear();
            }
            fits = resultFits;
            records.append(std::move(*result.record));
            continue;
        }
        writeCacheRecords(records, fits);
        records.clear();
        cacheOperationDidEnd(result.afterWholePass, result.complete, result.notComputed);
    }
    writeCacheRecords(records, fits);
    m_wholePassChangedTotals = false;
}

void QVDocument::keepTemplatePaperWithChanges()
{
    // A template without a size of its own takes the paper of the print
    // settings, which the next opening copies from the shared ones again:
    // the file keeps the paper it is laid out on now, with the first change
    // it is written for (not before: reading it writes nothing).
    // Work out on our own, it gives way to what another program (another
    // copy of this one, say) committed since the state the window shows:
    // that copy may have stored the same templates' paper, and a save of
    // ours beside it must not meet it as a change of the same records.
    // Once the window has taken the file's state, the next save stores the
    // paper of any template still without one.
    platform::Context *context = managedObjectContext();
    if (!context || isLockedOrInReadOnlyMode())
        return;
    context->processPendingChanges();
    if (context->hasChanges() && !context->fileChangedElsewhere())
        FHInvoiceTemplateClass::keepPaperOfTemplatesWithoutSize(context);
}

void QVDocument::settleWorkedOutValues()
{
    keepTemplatePaperWithChanges();
    // The queue drains once the event loop runs again, and its worker reads
    // the file as last saved: a save, a copy or a close that comes first
    // would write the lines as typed beside the totals of before. So the
    // invoices queued are worked out now, from what the window holds, after
    // what the worker has in hand (older states of the same invoices).
    platform::Context *context = managedObjectContext();
    if (!context || !m_cacheUpdaterEnabled || m_invoicesForCacheUpdate.isEmpty() || isLockedOrInReadOnlyMode())
        return;
    QPointer<QVDocument> self(this);
    writeFinishedCacheWork();
    if (!self || managedObjectContext() != context)
        return;
    const QList<platform::ObjectID> queued = m_invoicesForCacheUpdate;
    m_invoicesForCacheUpdate.clear();
    m_needsUpdateCache = false;
    // Totals follow from the lines: no change of the user's to undo.
    context->processPendingChanges();
    context->disableUndoRegistration();
    QList<QVInvoice *> invoices;
    QList<platform::ObjectID> worked;
    for (const platform::ObjectID &id : queued) {
        auto *invoice = dynamic_cast<QVInvoice *>(context->existingObjectWithID(id));
        if (!invoice || invoice->isDeleted() || invoice->managedObjectContext() != context)
            continue;
        invoices.append(invoice);
        worked.append(invoice->objectID());
    }
    QVInvoice::updateCachedValuesOfInvoices(invoices);
    context->processPendingChanges();
    context->enableUndoRegistration();
    for (const platform::ObjectID &id : std::as_const(worked)) {
        emit invoiceCacheUpdated(id);
        if (!self)
            return;
    }
    if (!worked.isEmpty())
        reloadCachedScreens();
}

bool QVDocument::cacheResultFitsWindow(const CacheResult &result) const
{
    platform::Context *context = managedObjectContext();
    return !context || result.followsAtArrival < followedInPlace() || !context->fileChangedElsewhere();
}

void QVDocument::forgetCacheResultsFor(const QSet<platform::ObjectID> &invoices)
{
    if (invoices.isEmpty())
        return;
    takeCacheResults(false);
    std::erase_if(m_cacheResults, [&invoices](const CacheResult &result) {
        return result.record && invoices.contains(result.record->objectID);
    });
}

void QVDocument::writeCacheRecords(const QList<InvoiceCacheRecord> &records, bool fitsWindow)
{
    platform::Context *context = managedObjectContext();
    if (!context || !m_database)
        return;
    // Worked out from a file another program changed since the state the
    // window shows: they may not fit its lines.
    if (!fitsWindow && context->fileChangedElsewhere()) {
        if (!records.isEmpty())
            markTotalsStale();
        // Those of a commit followed are owed to the window: the next
        // follow works them out again (a whole reading makes a pass), and
        // so is a pass over every invoice, whose first results may stand
        // beside the totals of before.
        for (const InvoiceCacheRecord &record : records) {
            if (record.fromFollow && !m_invoicesOwedByFollow.contains(record.objectID))
                m_invoicesOwedByFollow.append(record.objectID);
            if (record.fromWholePass)
                m_wholePassOwed = true;
        }
        return;
    }
    // Totals follow from the lines: writing them is no change of the user's.
    context->disableUndoRegistration();
    QList<platform::ObjectID> written;
    for (const InvoiceCacheRecord &record : records) {
        auto *invoice = dynamic_cast<QVInvoice *>(context->existingObjectWithID(record.objectID));
        if (!invoice)
            continue;
        bool changed = setTotal(invoice, invoice->subTotal(), record.subTotal, &QVInvoice::setSubTotal);
        changed = setTotal(invoice, invoice->itemTaxes(), record.itemTaxes, &QVInvoice::setItemTaxes) || changed;
        changed = setTotal(invoice, invoice->totalDiscount(), record.totalDiscount, &QVInvoice::setTotalDiscount)
            || changed;
        changed = setTotal(invoice, invoice->totalTax2(), record.totalTax2, &QVInvoice::setTotalTax2) || changed;
        changed = setTotal(invoice, invoice->total(), record.total, &QVInvoice::setTotal) || changed;
        changed = setTotal(invoice, invoice->totalTaxes(), record.totalTaxes, &QVInvoice::setTotalTaxes) || changed;
        if (record.fromWholePass) {
            if (!changed)
                continue;
            m_wholePassChangedTotals = true;
        }
        written.append(record.objectID);
    }
    context->enableUndoRegistration();
    m_cacheRowsUnsaved += int(written.size());
    // Until the operation's end is written, no sum of the stored totals is
    // one state's.
    if (!written.isEmpty())
        m_totalsHalfWritten = true;
    QPointer<QVDocument> self(this);
    for (const platform::ObjectID &id : std::as_const(written)) {
        emit invoiceCacheUpdated(id);
        if (!self)
            return;
    }
}

void QVDocument::reloadCachedScreens()
{
    QPointer<QVDocument> self(this);
    if (m_invoicesController)
        m_invoicesController->cacheReload();
    if (self && m_recurringController)
        m_recurringController->cacheReload();
    // A report on show sums the stored totals too: it is built again with
    // the ones just put right, as the invoices' header is. (One not on show
    // is built again when it next shows: the writes marked it stale.)
    if (self && m_reportsController && m_groupsController
        && m_groupsController->currentController() == m_reportsController.get())
        m_reportsController->reload();
}

void QVDocument::onMainThreadUpdateInvoicesCache()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return;
    QList<QVInvoice *> invoices = QVContextDatabase::getInvoicesInContext(context);
    for (QVRecurringInvoice *recurring : QVContextDatabase::getRecurringInvoicesInContext(context))
        invoices.append(recurring);
    context->disableUndoRegistration();
    QVInvoice::updateCachedValuesOfInvoices(invoices);
    context->enableUndoRegistration();
    reloadCachedScreens();
}

// ---- Document service -----------------------------------------------------

void QVDocument::invoiceForCacheUpdate(const platform::ObjectID &objectID)
{
    if (!m_cacheUpdaterEnabled) {
        // Nobody will recompute it.
        markTotalsStale();
        return;
    }
    if (m_invoicesForCacheUpdate.contains(objectID))
        return;
    m_invoicesForCacheUpdate.append(objectID);
    m_needsUpdateCache = true;
}

void QVDocument::onMainThreadUpdateInvoiceCacheWithObjectId(const platform::ObjectID &objectID)
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return;
    platform::StoreError error;
    auto *invoice = dynamic_cast<QVInvoice *>(context->existingObjectWithID(objectID, &error));
    if (!invoice || !invoice->managedObjectContext())
        return;
    context->disableUndoRegistration();
    if (!error.isError())
        invoice->updateCachedValues();
    context->enableUndoRegistration();
    reloadCachedScreens();
}

void QVDocument::updateChangeCount()
{
    platform::Document::updateChangeCount(ChangeType::Done);
}

void QVDocument::refreshSidebar()
{
    if (m_groupsController)
        m_groupsController->refresh();
}

void QVDocument::removeTemplateFromEditor(platform::ManagedObject *invoiceTemplate)
{
    if (m_templateEditorController && invoiceTemplate)
        m_templateEditorController->templates().removeObject(invoiceTemplate);
}

QVInvoice *QVDocument::selectedInvoiceOnCurrentScreen()
{
    QVController *current = m_groupsController ? m_groupsController->currentController() : nullptr;
    if (m_recurringController && current == m_recurringController.get())
        return m_recurringController->selectedInvoice();
    return m_invoicesController ? m_invoicesController->selectedInvoice() : nullptr;
}

// ---- Printing and page layout ----------------------------------------------

namespace {

// Templates without a size of their own take the paper of their document's
// template print settings (the shared settings off the main thread, or for a
// context no open document owns).
void installTemplatePaperLookup()
{
    static const bool installed = [] {
        FHInvoiceTemplateClass::setPaperSizeLookup([](platform::Context *context) -> std::optional<QSizeF> {
            if (context && QThread::currentThread() == qApp->thread()) {
                if (QVDocument *document = QVGlobal::documentByContext(context))
                    return document->templatePrintInfo().value_or(platform::PrintInfo::sharedPrintInfo()).paperSize();
            }
            return platform::PrintInfo::sharedPrintInfo().paperSize();
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

QVariant QVDocument::settingsValueForKeyPath(const QString &keyPath) const
{
    QVPreferences *settings = const_cast<QVDocument *>(this)->preferences();
    return settings ? settings->valueForKeyPath(keyPath) : QVariant();
}

void QVDocument::setSettingsValueWithoutUndo(const QVariant &value, const QString &keyPath)
{
    changeViewSettings([&value, &keyPath](QVPreferences *settings) { settings->setValueForKeyPath(value, keyPath); });
}

void QVDocument::changeViewSettings(const std::function<void(QVPreferences *settings)> &change)
{
    QVPreferences *settings = preferences();
    platform::Context *context = managedObjectContext();
    if (!settings || !context || !change)
        return;
    // View state never enters the undo history, nor does it mark the
    // document edited; it is saved with the document all the same. (The
    // data access's own undo switch counts what changed meanwhile as an
    // edit: not that one.)
    context->disableUndoRegistration();
    change(settings);
    context->enableUndoRegistration();
}

std::optional<platform::PrintInfo> QVDocument::templatePrintInfo()
{
    return m_templatePrintInfo;
}

void QVDocument::setTemplatePrintInfo(const platform::PrintInfo &info)
{
    installTemplatePaperLookup();
    // A template without a size of its own takes this paper when it is read:
    // before another paper comes (chosen for one template, or the one shown
    // in the editor), each keeps the paper it has, and its invoices the
    // sheet they were laid out on.
    const QSizeF paper = m_templatePrintInfo.value_or(platform::PrintInfo::sharedPrintInfo()).paperSize();
    if (paper != info.paperSize())
        FHInvoiceTemplateClass::keepPaperOfTemplatesWithoutSize(managedObjectContext());
    m_templatePrintInfo = info;
}

QSizeF QVDocument::templatePrintPageSize()
{
    if (!m_templatePrintInfo)
        setTemplatePrintInfo(platform::PrintInfo::sharedPrintInfo());
    const platform::PrintInfo info = *m_templatePrintInfo;
    const QSizeF paper = info.paperSize();
    return QSizeF(paper.width() - info.leftMargin() - info.rightMargin(),
                  paper.height() - info.topMargin() - info.bottomMargin());
}

QList<platform::ManagedObject *> QVDocument::arrangedTemplates()
{
    if (m_templateEditorController && !m_templateEditorController->templates().arrangedObjects().isEmpty())
        return m_templateEditorController->templates().arrangedObjects();
    // The editor lists the templates only once its window is up.
    return m_database && m_database->context() ? m_database->getTemplates() : QList<platform::ManagedObject *>();
}

std::unique_ptr<platform::PrintOperation> QVDocument::printOperationWithSettings(const QVariantMap &settings)
{
    // The invoice view draws the same selection, so job and drawing agree.
    return printOperationForInvoice(selectedInvoiceOnCurrentScreen(), settings);
}

std::unique_ptr<platform::PrintOperation> QVDocument::printOperationForInvoice(QVInvoice *invoice,
                                                                               const QVariantMap &settings)
{
    // A locked document prints, previews and sends nothing of its data.
    if (!invoice || !invoice->managedObjectContext() || isLockedWithPassword())
        return nullptr;
    auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(invoice->invoiceTemplate());
    QSizeF size = invoiceTemplate ? invoiceTemplate->pageSize()
                                  : templatePrintInfo().value_or(platform::PrintInfo::sharedPrintInfo()).paperSize();
    if (!(size.width() > 0) || !(size.height() > 0))
        return nullptr;

    auto view = std::make_unique<FHInvoiceView>(QRectF(QPointF(0, 0), size));
    view->setDocument(this);
    view->setInvoiceOverride(invoice);
    view->setIsRenderOnlyView(true);
    view->setRenderOnlyPageSize(size);

    platform::PrintInfo info = m_printInfo;
    info.setTopMargin(0);
    info.setRightMargin(0);
    info.setBottomMargin(0);
    info.setLeftMargin(0);
    info.setVerticallyCentered(true);
    info.setOrientation(size.width() > size.height() ? platform::PrintInfo::Orientation::Landscape
                                                     : platform::PrintInfo::Orientation::Portrait);
    info.setPaperSize(size);
    // One template page per sheet, as high as the job can print: the printable
    // area is that of the job as it will run (a PDF reaches the whole paper,
    // a printer maybe less), or the sheets would not follow the pages. The
    // entries handed in still go on last, so their own scaling wins.
    platform::PrintInfo job = info;
    job.addEntries(settings);
    info.setScalingFactor(job.imageablePageBounds().height() / size.height());
    info.addEntries(settings);

    auto operation = std::make_unique<platform::PrintOperation>(std::move(view), info);
    operation->setCanSpawnSeparateThread(false);
    // The paper chosen in the print panel may be another than the template's:
    // the page is then fitted into its printable area, and every sheet holds
    // one template page in the middle of the paper.
    const bool ownScaling = settings.contains(platform::PrintInfo::ScalingFactorKey);
    operation->setLayOut([size, ownScaling](platform::PrintOperation &job) {
        auto *pageView = dynamic_cast<FHInvoiceView *>(job.view());
        const QRectF area = job.printableRect();
        if (!pageView || !(area.width() > 0) || !(area.height() > 0))
            return false;
        platform::PrintInfo &paper = job.printInfo();
        if (!ownScaling) {
            const QSizeF sheet = paper.paperSize();
            const bool templatePaper = std::abs(sheet.width() - size.width()) < 1.5
                && std::abs(sheet.height() - size.height()) < 1.5;
            paper.setScalingFactor(templatePaper
                                       ? area.height() / size.height()
                                       : std::min(area.width() / size.width(), area.height() / size.height()));
        }
        paper.setHorizontallyCentered(true);
        paper.setVerticallyCentered(true);
        std::vector<QRectF> pages;
        const qint64 count = std::max<qint64>(1, pageView->requiredNumberOfPages());
        for (qint64 page = 1; page <= count; ++page)
            pages.push_back(pageView->rectForPage(page));
        job.setPageRects(pages);
        return true;
    });
    operation->setJobTitle(invoice->identification().isEmpty() ? displayName() : invoice->identification());
    operation->setPanelParent(m_mainWindow.data());
    return operation;
}

void QVDocument::reloadInvoicesScreen()
{
    if (m_invoicesController)
        m_invoicesController->reload();
}

void QVDocument::showProjectInvoice(QVInvoice *invoice)
{
    if (!invoice)
        return;
    // The invoices screen lists the open project's invoices behind the one shown.
    QPointer<QVDocument> self(this);
    // A projects screen not built yet has no project open.
    if (m_projectsController)
        m_projectsController->switchToProjectInvoices();
    if (!self)
        return;
    if (QVInvoicesController *invoices = invoicesController())
        invoices->switchToInvoiceInfoView(invoice);
}

bool QVDocument::printInvoiceToPdf(QVInvoice *invoice, const QString &path)
{
    if (path.isEmpty())
        return false;
    std::unique_ptr<platform::PrintOperation> operation = printOperationForInvoice(
        invoice, {{platform::PrintInfo::JobDispositionKey, int(platform::PrintInfo::JobDisposition::Save)},
                  {platform::PrintInfo::SavePathKey, path}});
    if (!operation)
        return false;
    operation->setShowsPrintPanel(false);
    operation->setShowsProgressPanel(true);
    return operation->runOperation();
}

bool QVDocument::printDocument()
{
    std::unique_ptr<platform::PrintOperation> operation = printOperationWithSettings({});
    if (!operation)
        return false;
    operation->setShowsPrintPanel(true);
    operation->setShowsProgressPanel(true);
    return operation->runOperation();
}

bool QVDocument::isTemplateEditorShown() const
{
    QVController *current = m_groupsController ? m_groupsController->currentController() : nullptr;
    return m_invoicesController && current == m_invoicesController.get() && m_invoicesController->isInTemplateEditor()
        && m_templateEditorController;
}

void QVDocument::runPageLayout(QObject *sender)
{
    // In the template editor the sheet is the paper of the template shown,
    // and the editor keeps it; anywhere else no template is in sight, and
    // accepting the sheet changes the print settings alone, whatever the
    // editor last showed or the selected invoice uses.
    if (isTemplateEditorShown()) {
        m_templateEditorController->runPageLayout(sender);
        return;
    }
    auto *panel = new platform::PageLayoutPanel(this);
    QPointer<platform::PageLayoutPanel> guard = panel;
    panel->beginSheetWithPrintInfo(platform::PrintInfo::sharedPrintInfo(), m_mainWindow.data(),
                                   [this, guard](int returnCode) {
                                       if (!guard)
                                           return;
                                       pageSetupLayoutDidEnd(guard.data(), returnCode);
                                       guard->deleteLater();
                                   });
}

void QVDocument::pageSetupLayoutDidEnd(platform::PageLayoutPanel *pageLayout, int returnCode)
{
    if (!pageLayout || returnCode != platform::PageLayoutPanel::OK)
        return;
    // The next opening takes the templates' paper from the settings chosen
    // now: each template without a size keeps the paper it has.
    const QSizeF paper = m_templatePrintInfo.value_or(platform::PrintInfo::sharedPrintInfo()).paperSize();
    if (pageLayout->printInfo().paperSize() != paper)
        FHInvoiceTemplateClass::keepPaperOfTemplatesWithoutSize(managedObjectContext());
    platform::PrintInfo::setSharedPrintInfo(pageLayout->printInfo());
    setPrintInfo(platform::PrintInfo::sharedPrintInfo());
}

void QVDocument::setPrintInfo(const platform::PrintInfo &info)
{
    // The print settings alone: a template's paper changes only through the
    // sheet the template editor opens on it (what is shown when the sheet
    // ends may be another screen than when it began).
    m_printInfo = info;
}


void QVDocument::tellInvoicesRenumbered(const QList<QVInvoiceNumbers::Renumbered> &renumbered)
{
    // Said once, after the save, however many saves gave numbers meanwhile.
    const bool scheduled = !m_invoicesRenumbered.isEmpty();
    m_invoicesRenumbered += renumbered;
    if (scheduled)
        return;
    QPointer<QVDocument> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        const QList<QVInvoiceNumbers::Renumbered> told = std::exchange(self->m_invoicesRenumbered, {});
        if (told.isEmpty() || !self->m_mainWindow)
            return;
        auto *alert = new platform::Alert(self);
        if (told.size() == 1) {
            alert->setMessageText(platform::localized(QStringLiteral("Invoice number “%1” was given to another invoice "
                                                                     "first."))
                                      .arg(told.first().from));
            alert->setInformativeText(
                platform::localized(QStringLiteral("Another copy of the document added an invoice with that number "
                                                   "at the same time. Your new invoice is saved as number “%1”."))
                    .arg(told.first().to));
        } else {
            QStringList pairs;
            for (const QVInvoiceNumbers::Renumbered &each : told)
                pairs.append(platform::localized(QStringLiteral("“%1” as “%2”")).arg(each.from, each.to));
            alert->setMessageText(
                platform::localized(QStringLiteral("Some invoice numbers were given to other invoices first.")));
            alert->setInformativeText(
                platform::localized(QStringLiteral("Another copy of the document added invoices with those numbers at "
                                                   "the same time. Your new invoices are saved with other numbers: %1."))
                    .arg(pairs.join(QStringLiteral(", "))));
        }
        alert->addButtonWithTitle(platform::localized(QStringLiteral("OK")));
        alert->beginSheetModalForWindow(self->m_mainWindow.data(), [alert](int) { alert->deleteLater(); });
    });
}
