#pragma once

#include <functional>

#include "controls/QVPasswordProtectedDocument.h"
#include "kit/QVDocumentSettingsService.h"
#include "kit/QVItemListDocumentService.h"
#include "model/QVDocumentService.h"
#include "model/QVInvoiceNumbers.h"
#include "platform/printing/PrintInfo.h"
#include "platform/store/ObjectID.h"
#include "platform/ui/Document.h"
#include "platform/ui/TextField.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/WindowDelegate.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

class QThread;
class QThreadPool;
class QVariantAnimation;
class QVClientsController;
class QVController;
class QVDatabase;
class QVGroupsController;
class QVInventoryController;
class QVInvoicesController;
class QVProjectsController;
class QVRecurringController;
class QVReportsController;
class QVStatusBarController;
class QVTemplateEditorController;
class QVWindow;
class ZVVersionManager;

namespace platform {
class Menu;
class MenuItem;
class PageLayoutPanel;
class PrintOperation;
class TabView;
class UndoManager;
class Window;
class WindowRestoration;
} // namespace platform

// The invoicing document: one store file of the document model, its main
// window with the six screens, the sidebar and the bottom bar, and the
// services that keep its data current while it is open.
//
// The document owns its store and context, its data access, its screen
// controllers, the template editor controller and the sidebar and bottom-bar
// controllers. Its main window is made with the window controllers and goes
// away with the document.
class QVDocument : public platform::Document,
                   public QVDocumentService,
                   public QVDocumentSettingsService,
                   public QVItemListDocumentService,
                   public QVPasswordProtectedDocument,
                   public platform::WindowDelegate {
    Q_OBJECT
public:
    explicit QVDocument(QObject *parent = nullptr);
    ~QVDocument() override;

    // ---- Class set-up --------------------------------------------------------
    static bool autosavesInPlace() { return true; }
    static bool preservesVersions() { return true; }
    // The registry of the document format's model versions, made on first use.
    static ZVVersionManager *versionManager();
    // Any document of this process whose context it is, in a controller's
    // list or not (still opening, or closing).
    static QVDocument *documentWithContext(const platform::Context *context);
    static QString windowNibName() { return QStringLiteral("Document"); }

    // ---- Store -----------------------------------------------------------
    QVDatabase *database() override { return m_database.get(); }
    // The settings object, fetched (or made) on first use and kept until reset.
    QVPreferences *preferences() override;
    void resetPreferences() { m_preferences = nullptr; }
    // The settings as the kit's lists and grids read and write them (their
    // view state: written without an undo entry).
    QVariant settingsValueForKeyPath(const QString &keyPath) const override;
    void setSettingsValueWithoutUndo(const QVariant &value, const QString &keyPath) override;
    // Every change of view state goes through here (which list a screen
    // shows, its columns, its archive line, the sidebar's groups): kept with
    // the document, but no step in the undo history and no edit of the
    // user's, so that looking never marks the document edited.
    void changeViewSettings(const std::function<void(QVPreferences *settings)> &change);
    // The undo manager of the main context (null while there is none).
    platform::UndoManager *undoManager() const;
    bool hasUndoManager() const { return undoManager() != nullptr; }

    bool isLockedOrInReadOnlyMode() const override;
    bool isInVersionsBrowsing() const override;
    // The item lists of the window delete through the data access, with
    // the entities' cascade rules.
    void deleteObjects(const QVariantList &objects) override;
    // What a drag of a list's rows carries: the selection of the screen
    // controller that owns it, by the list's drag type.
    QByteArray dragPasteboardData(const QString &dragType) override;
    // Never written off the main thread.
    bool canAsynchronouslyWriteToUrl(const QUrl &, platform::Document::SaveOperation) const { return false; }
    void autosaveWithImplicitCancellability(bool cancellable,
                                            const std::function<void(const platform::StoreError &)> &completion) override;
    bool revertToContentsOfUrl(const QUrl &url, platform::StoreError *error) override;
    // Another program's commits taken in place: the stored totals they
    // touch are worked out again at once, then the screens on show are
    // filled again from the same objects, so that every figure shows the
    // file's state in the same paint.
    void didFollowFile(const platform::Context::FileChanges &changes) override;
    // Besides the document's own windows, the windows of the application
    // that show it finish what is typed: the preferences bound to it store
    // the field being edited, and the calendar pop-up, whose date is the
    // field's already, closes.
    void commitEditing() override;
    // The totals of the invoices whose lines, discounts or taxes changed
    // since the cache queue last drained, worked out here and now; and the
    // paper of templates without a size, kept with the changes.
    void settleWorkedOutValues() override;
    // The preferences edit the document they are bound to.
    QList<platform::Window *> editingWindows() const override;
    // The shown panels of the document's screens whose input only their own
    // button records (see Window::unrecordedInput), each once.
    QList<platform::Window *> panelsHoldingUnrecordedInput() const;
    QString willPresentError(const QString &error) override;
    // The tables of the document's store by what the user knows them as
    // ("invoices", "elements of invoice templates").
    QString tablesInPlainWords(const QStringList &tables) const override;

    // ---- Save panel ------------------------------------------------------
    bool prepareSavePanel(QObject *panel);
    // Refuses the file of another open document (domain "FileIsOpen", code 830001).
    bool panelValidateUrl(QObject *panel, const QUrl &url, QString *errorDomain, int *errorCode,
                          QString *errorDescription) const;
    QString panelUserEnteredFilename(QObject *panel, const QString &filename, bool confirmed) const;
    bool panelShouldEnableUrl(QObject *panel, const QUrl &url) const;

    // ---- Version browser (the main window's delegate hooks) ----------------
    QSizeF windowWillResizeForVersionBrowser(platform::Window *window, const QSizeF &maxPreferredSize,
                                             const QSizeF &maxAllowedSize) const;
    void windowWillEnterVersionBrowser(platform::Window *window);
    void windowDidEnterVersionBrowser(platform::Window *window);
    void windowWillExitVersionBrowser(platform::Window *window);
    void windowDidExitVersionBrowser(platform::Window *window);

    // ---- Lock ----------------------------------------------------------------
    // Locked while the settings hold a password that was not entered since
    // the document was opened. The lock is a screen over the window and a
    // guard on the commands, not encryption: the file itself stays readable.
    bool isLockedWithPassword();
    // Open until the document closes (the right password at the lock screen,
    // or a password just set in the preferences); nothing is redrawn.
    void unlockWithoutReload() override;
    // The wrong-password shake: the main window moves a hundredth of its
    // width to each side and back, twice in 0.4 seconds (on Wayland, where
    // a window may not move itself, its content moves). One at a time.
    void shake(QObject *sender) override;
    // The key frames of a shake of `numberOfShakes` for a window of that
    // frame: its origin, then left and right by width x vigour, n times,
    // and back to the origin, evenly spread over the duration.
    static std::unique_ptr<QVariantAnimation> shakeAnimation(const QRectF &frame, int numberOfShakes,
                                                             double durationOfShakes, double vigourOfShake);
    // The shake that runs now, or null.
    QVariantAnimation *animation() const { return m_animation.get(); }
    void animationDidStop(bool finished);
    // The lock screen's view of the window.
    void reloadGroups() override;
    platform::View *lockScreenSidebar() const override;
    QList<platform::View *> lockScreenBarAreas() const override;

    // ---- Window ------------------------------------------------------------
    // Makes the main window ("Document") and sets it up.
    void makeWindowControllers() override;
    // The window set-up, in its fixed order, once the window exists.
    void windowControllerDidLoadNib();
    // What the window's first showing does not need: the status item, the
    // document's stock templates and the template editor. Runs once.
    void completeOpening();
    void showWindows() override;
    // Keeps the window's state before the document lets go of its parts.
    void close() override;

    QVWindow *mainWindow() const;
    void setMainWindow(QVWindow *window);
    platform::TabView *tabs() const;
    QVGroupsController *groupsController() const { return m_groupsController.get(); }
    void setGroupsController(std::unique_ptr<QVGroupsController> controller);
    QVStatusBarController *statusBarController() const { return m_statusBarController.get(); }
    void setStatusBarController(std::unique_ptr<QVStatusBarController> controller);
    // The six screens are built the first time something asks for one once
    // the window is loaded (an opening shows one of them, and most sessions
    // never look at several others): a screen reads the document as it is
    // when it is built, so it needs no news of what changed before. Asking
    // builds it; whoever only wants to know whether it shows or to refresh
    // it asks loadedScreen, which never builds.
    QVInvoicesController *invoicesController();
    QVRecurringController *recurringController();
    QVInventoryController *inventoryController();
    QVProjectsController *projectsController();
    QVClientsController *clientsController();
    QVReportsController *reportsController();
    // The screens by their place among the window's content tabs.
    enum class Screen { Invoices, Recurring, Inventory, Projects, Clients, Reports };
    QVController *loadedScreen(Screen screen) const;
    // The template editor is built at the first idle moment after the
    // window is up, or earlier when first asked for.
    QVTemplateEditorController *templateEditorController() const;
    QVTemplateEditorController *templateEditorControllerIfBuilt() const { return m_templateEditorController.get(); }

    // Whether the screens let go of their objects to show them again from
    // a new context (Save As, revert), rather than for good.
    bool isKeepingScreenState() const { return m_keptScreenState.has_value(); }

    // The repeating timers of the services; null while not running.
    QTimer *recurringInvoiceTimer() const { return m_recurringInvoiceTimer.get(); }
    QTimer *currenciesUpdateTimer() const { return m_currenciesUpdateTimer.get(); }

    // ---- Undo notices --------------------------------------------------------
    bool isUndoWindowEnabled() const { return m_undoWindowEnabled; }
    // Observes the undo manager's will/did undo and redo exactly while on.
    void setUndoWindowEnabled(bool enabled);
    void undoManagerWillUndo();
    void undoManagerWillRedo();
    void undoManagerDidUndo();
    void undoManagerDidRedo();
    void undoManagerCleanUp();

    // ---- Main menu -----------------------------------------------------------
    // Puts the screen's action menu into the main menu, as the one top-level
    // item between the items tagged 3 and 4 (none: only takes the old one out).
    // The menu bar of the document's own window shows its menu whichever
    // document the main menu serves.
    void setActionMenu(platform::Menu *menu);
    void removeActionMenu();
    // The current screen's menu into the main menu, as the document's window
    // becomes main (none while the document is locked).
    void installActionMenu();
    // The item tagged 111 is never enabled.
    bool validateMenuItem(platform::MenuItem *item) override;

    // ---- Window delegate -----------------------------------------------------
    QRectF windowWillPositionSheet(platform::Window *window, platform::Window *sheet, const QRectF &rect) override;
    void windowDidBecomeKey(platform::Window *window) override;
    // The open document whose window became key last.
    static QVDocument *lastKeyDocument();
    void windowDidBecomeMain(platform::Window *window) override;
    bool windowShouldClose(platform::Window *window) override;
    void windowWillClose(platform::Window *window) override;
    // Asked before the window of a document closes; false keeps it open. A
    // new document lives in a temporary file until it is saved under a name,
    // so the shell asks whether to save it rather than losing it silently.
    using CloseReviewer = std::function<bool(QVDocument *)>;
    static void setCloseReviewer(CloseReviewer reviewer);
    // The window's close steps have run (the document closes right after).
    bool isClosingWindow() const { return m_closingWindow; }
    // Before the window goes: leaves the template editor, lets go of the
    // screens' own windows and of the templates list.
    void shouldCloseWindowController();

    // ---- Restorable state ----------------------------------------------------
    // Where the windows' state is kept (the shared one unless set; tests).
    static platform::WindowRestoration *windowRestoration();
    static void setWindowRestoration(platform::WindowRestoration *restoration);
    void invalidateRestorableState();

    // ---- Background services -------------------------------------------------
    // Recurring invoices: every due one that creates automatically makes one
    // invoice per interval that has passed, at most MaxInvoicesPerPass in a
    // pass. Nothing while the recurring-invoices screen is current and edits
    // one of them, nor in a document that may not be changed.
    static constexpr int MaxInvoicesPerPass = 1000;
    void updateRecurringInvoices();
    // Exchange rates: the currencies marked for automatic download (two at
    // least) are asked of the quote service on a thread of their own, which
    // holds only their codes; the answers are stored here.
    void updateCurrencies();
    void updateCurrenciesFromResponses(const QStringList &responses);
    // Calendar check: a chosen calendar that is gone or cannot be written
    // switches calendar sync off (once, with an alert).
    void calendarsDidChange();
    void checkIfCalendarsNeedToBeDisabled();

    // The totals cache. The invoices the entities queue are recomputed on
    // one worker, one operation at a time in the order they were added,
    // each in a private context of its own on the saved store; the results
    // come back here and are written without undo, in order, before the
    // screens reload.
    struct InvoiceCacheRecord {
        platform::ObjectID objectID;
        platform::Decimal subTotal;
        platform::Decimal itemTaxes;
        platform::Decimal totalDiscount;
        platform::Decimal totalTax2;
        platform::Decimal total;
        platform::Decimal totalTaxes;
        // A record of the pass over every invoice: a total that is right
        // already is no news.
        bool fromWholePass = false;
        // A record of invoices another program's commit touched.
        bool fromFollow = false;
    };
    void updateInvoicesCache();
    // The totals of the invoices another program's commit touched, worked
    // out on the worker from the file as followed when `onWorker` (here when
    // not, or when the window holds anything unsaved), written as a pass's
    // are, then saved. True when the worker took them (its results reload
    // the cached screens); false when they are written already.
    bool updateCacheOfFollowedInvoices(const QList<QVInvoice *> &invoices, bool onWorker);
    // Works out what a follow owes once the opening's check of every page
    // has answered (working anything out saves first, and a save waits for
    // that answer): the owed invoices, or every invoice.
    void workOutOwedOnceChecked();
    // The pass over every invoice, unless the file's mark vouches for the
    // totals of the state the window holds.
    void passOverTotalsUnlessVouchedFor();
    // Works out the projects' figures (price and time of all their lines)
    // on the cache queue from the saved file, for the reports and projects
    // screens to find ready, while the document stays as saved.
    void prepareProjectFigures();
    bool cacheUpdaterEnabled() const { return m_cacheUpdaterEnabled; }
    void setCacheUpdaterEnabled(bool enabled);
    bool needsUpdateCache() const { return m_needsUpdateCache; }
    void setNeedsUpdateCache(bool needs) { m_needsUpdateCache = needs; }
    QThreadPool *cacheOperationsQueue() const { return m_cacheOperationsQueue.get(); }
    const QList<platform::ObjectID> &invoicesForCacheUpdate() const { return m_invoicesForCacheUpdate; }
    // Drains the queue, newest first (everything when nothing is queued).
    void doCacheUpdate();
    void updateInvoiceCacheWithObjectId(const platform::ObjectID &objectID);
    void updateInvoiceChachedValues(const InvoiceCacheRecord &record);
    void onMainThreadUpdateInvoicesCache();
    // Whether cache work is under way: queued invoices waiting for their
    // drain, operations on the worker, or results not yet written.
    bool isUpdatingCache() const;
    // Runs first on the worker in every cache operation started from now on,
    // with the flag that tells the operation its document is going, so that
    // a test can hold an operation under way; none by default.
    static void setCacheTaskGateForTesting(std::function<void(const std::atomic<bool> &cancelled)> gate);
    // Runs on the worker after each group of results an operation started
    // from now on sends, so that a test can hold one with its results
    // written in part; none by default.
    static void setCacheSendGateForTesting(std::function<void(const std::atomic<bool> &cancelled)> gate);
    // Whether the results of a totals operation are written in part (or
    // some were left out, to be worked out again): the stored totals then
    // mix two states of the file, and no sum of them is one the file held.
    bool totalsHalfWritten() const { return m_totalsHalfWritten; }
    // The file keeps a mark that its stored totals are current, written in
    // the transaction of every save that finds them so (nothing queued or
    // under way, and nothing changed since that no recomputation covers),
    // and absent from every other save. Opening a file with the mark skips
    // the pass over every invoice; one without it (older files too) runs it.
    static const QString TotalsCurrentKey;
    static const QString TotalsCurrentVersion;
    bool totalsAreCurrent() const;

    // ---- Printing and page layout ----------------------------------------------
    // The print job of the invoice selected on the current screen: the invoice
    // view in render-only mode at the size S of the invoice's template, on
    // paper S without margins, centred vertically and scaled to the printable
    // height; the entries of `settings` (PrintInfo keys) are laid over that
    // last. Null when no invoice is selected.
    std::unique_ptr<platform::PrintOperation> printOperationWithSettings(const QVariantMap &settings);
    // The same job for the invoice given. An invoice without a template is
    // printed on the paper of the template print settings.
    std::unique_ptr<platform::PrintOperation> printOperationForInvoice(QVInvoice *invoice,
                                                                       const QVariantMap &settings);
    // The Print command: the selected invoice with the print panel.
    bool printDocument();
    // The page-layout sheet on the main window: in the template editor the
    // editor's own, on the paper of the template shown; elsewhere on the
    // shared print settings, which alone take what is accepted.
    void runPageLayout(QObject *sender);
    // Whether the current screen is the invoices screen showing the template editor.
    bool isTemplateEditorShown() const;
    void pageSetupLayoutDidEnd(platform::PageLayoutPanel *pageLayout, int returnCode);
    // The document's own print settings.
    platform::PrintInfo printInfo() const { return m_printInfo; }
    void setPrintInfo(const platform::PrintInfo &info);
    // The settings templates without a size take their paper from; the
    // window's loading makes them a copy of the shared ones.
    std::optional<platform::PrintInfo> templatePrintInfo() override;
    void setTemplatePrintInfo(const platform::PrintInfo &info) override;

    // ---- Document service ----------------------------------------------------
    void invoiceForCacheUpdate(const platform::ObjectID &objectID) override;
    void onMainThreadUpdateInvoiceCacheWithObjectId(const platform::ObjectID &objectID) override;
    QVItemListHeaderService *invoicesItemListHeader() override { return nullptr; }
    QVItemListHeaderService *recurringItemListHeader() override { return nullptr; }
    using platform::Document::updateChangeCount;
    void updateChangeCount() override;
    void refreshSidebar() override;
    void removeTemplateFromEditor(platform::ManagedObject *invoiceTemplate) override;
    QVInvoice *selectedInvoiceOnCurrentScreen() override;
    QSizeF templatePrintPageSize() override;
    QList<platform::ManagedObject *> arrangedTemplates() override;
    bool printInvoiceToPdf(QVInvoice *invoice, const QString &path) override;
    void reloadInvoicesScreen() override;
    void showProjectInvoice(QVInvoice *invoice) override;

    // The name of the calendar store's notification of changes made elsewhere.
    static const QString CalendarsChangedExternallyNotification;

signals:
    // A recomputed invoice's totals were written back.
    void invoiceCacheUpdated(const platform::ObjectID &objectID);

protected:
    void setManagedObjectContext(std::unique_ptr<platform::Context> context) override;
    // A write that breaks a contract of the store fails without an error
    // for the user; the save then counts as failed.
    bool writeContents(platform::StoreError *error) override;
    void storeWorkEnded() override;

private:
    // The document's window's bar shows the menu (none: nothing) in the place
    // of the screen menu.
    void showActionMenuInWindow(platform::Menu *menu);
    void disableDocumentStuff();
    void scheduleCacheUpdate();
    // `fitsWindow`: worked out from a state of the file the window has
    // taken since (or the one it holds), written whatever another program
    // committed after that.
    void writeCacheRecords(const QList<InvoiceCacheRecord> &records, bool fitsWindow = false);
    // Results waiting to be written for these invoices: a follow works them
    // out again from what it took.
    void forgetCacheResultsFor(const QSet<platform::ObjectID> &invoices);
    // The totals mark: a change no recomputation will cover makes the
    // stored totals stale until the next pass over every invoice.
    void noteChangesForTotals(const platform::Notification &notification);
    void markTotalsStale();
    // Says once which numbers new invoices got instead of the ones another
    // writer had taken first (see QVInvoiceNumbers).
    void tellInvoicesRenumbered(const QList<QVInvoiceNumbers::Renumbered> &renumbered);
    QList<QVInvoiceNumbers::Renumbered> m_invoicesRenumbered;
    // The first list's sum of a file of thousands of invoices reads every
    // stored total: as a context comes (the opening, the file read again),
    // that reading starts on a thread of its own, alongside the list's own.
    void readStoredTotalsAhead();
    // What the file read again reads ahead on its own thread, through the
    // context the window is to take: the list of every invoice on show and
    // its header's stored totals, which the window would otherwise read
    // whole as it takes the new state.
    std::function<void(platform::Context &)> readAlongWithFile() override;
    struct ReadAlong;
    std::shared_ptr<ReadAlong> m_readAlong;
    void wholePassDidEnd();
    // The stored totals are of one state again once no operation is under
    // way and nothing is owed (see totalsHalfWritten).
    void noteTotalsWholeIfNothingOwed();
    // Results of the worker, and the screens' reloads between them (none),
    // written a few milliseconds at a time.
    // After the pass over every invoice (wholePass), the screens reload only
    // when a total was wrong.
    // The worker hands its results over through an inbox, so that closing
    // can take what a finished pass left without running the event loop.
    // The end of an operation tells whether a pass read every invoice, or
    // which invoice an operation could not compute.
    void postCacheResults(const QList<InvoiceCacheRecord> &records, bool endsOperation, bool wholePass = false,
                          bool complete = true, std::optional<platform::ObjectID> notComputed = std::nullopt,
                          bool afterFollow = false);
    void takeCacheResults(bool scheduleWrites);
    void cacheOperationDidEnd(bool wholePass, bool complete, const std::optional<platform::ObjectID> &notComputed);
    // Closing keeps what the worker has computed (a pass over every invoice
    // is worth its mark) instead of dropping it.
    void finishCacheWork();
    // The worker's operations are waited for and what they computed is
    // written into the invoices, in order; nothing is saved.
    void writeFinishedCacheWork();
    // Templates without a size of their own store the paper they take, when
    // the context holds changes to write anyway.
    void keepTemplatePaperWithChanges();
    // Going without the results: operations not begun are dropped, the one
    // under way is told to stop, and the worker is waited for.
    void cancelCacheWork();
    // Everything the document runs on other threads ends before it goes:
    // at its close, its destruction, and an exit with it still open.
    void stopBackgroundWork();
    void writeCacheResultsStep();
    void reloadCachedScreens();
    // Saves the main context straight to the store, so that a private
    // context reads what the screens show.
    void saveForCacheOperation();
    void stopCurrencyRuns();
    void observeCalendars(bool observe);
    void startServiceTimers();
    void stopServiceTimers();
    void showUndoNotice(const QString &word, const QString &actionName);
    void registerRestorableState(bool restore);
    void unregisterRestorableState();
    void cleanScreens();
    // Every way the windows come to show another state of the file goes
    // through here first: the file read again as a whole, a revert, Save
    // As's reopening and another program's commit taken in place. Nothing on
    // the screen may go on holding objects of the state before: in place,
    // where the objects stay, the lists open under a field list again what
    // matches now; as a whole, where they go with their context, every
    // pop-up, menu and list closes (a shared list shown or not lets go of
    // what it listed), and the screens are built again from the new objects.
    enum class StateTaken { InPlace, Whole };
    void windowsTakeAnotherState(StateTaken how);
    // The windows outside the document's own that show its objects (the
    // preferences bound to it, the new-timer panel offering its projects)
    // let go of them before its context goes, and find them again by their
    // IDs in the new one.
    void forgetObjectsInOtherWindows();
    void findObjectsAgainInOtherWindows();
    // What the window shows, kept while the document's objects are read
    // again into a new context (Save As, revert) and then shown from them.
    void keepScreenState();
    void restoreKeptScreenState();
    // Where the keyboard is in the main window, for it to go back there once
    // the screens are filled again, from the same objects (a followed
    // commit) or from a new context (the file read again, a revert, Save
    // As): the view of the same kind at the same place, with its caret and
    // selection, so that the next key goes where the user looks.
    struct KeyboardPlace {
        QPointer<QVWindow> window;
        QPointer<platform::View> view;
        QByteArray kind;
        QRect place;
        std::optional<std::pair<int, int>> caret;
        std::optional<platform::InPlaceEditor::Typing> typing;
        // The line whose row holds the view (none outside a line's row).
        QString line;
    };
    KeyboardPlace keyboardPlace() const;
    // `followed`: the window took another program's commit in place, and the
    // field of the same value goes on with the typing whatever it shows now
    // (a revert, the user's choice, shows the file's value instead).
    static void giveKeyboardBack(const KeyboardPlace &kept, bool followed = false);
    std::optional<KeyboardPlace> m_keptKeyboard;
    // Places a new main window down and right of the last document window.
    void cascadeMainWindow(QVWindow *window) const;
    bool isCurrentDocument() const;
    // Builds the screen in `slot` when it is missing and the window is up
    // (not while it closes), and puts its view into its content tab.
    template <class Controller>
    Controller *screen(std::unique_ptr<Controller> &slot, Screen place);

    std::unique_ptr<QVDatabase> m_database;
    QVPreferences *m_preferences = nullptr;

    QPointer<QVWindow> m_mainWindow;
    std::unique_ptr<QVGroupsController> m_groupsController;
    std::unique_ptr<QVStatusBarController> m_statusBarController;
    std::unique_ptr<QVInvoicesController> m_invoicesController;
    std::unique_ptr<QVRecurringController> m_recurringController;
    std::unique_ptr<QVInventoryController> m_inventoryController;
    std::unique_ptr<QVProjectsController> m_projectsController;
    std::unique_ptr<QVClientsController> m_clientsController;
    std::unique_ptr<QVReportsController> m_reportsController;
    std::unique_ptr<QVTemplateEditorController> m_templateEditorController;

    std::unique_ptr<QTimer> m_recurringInvoiceTimer;
    std::unique_ptr<QTimer> m_currenciesUpdateTimer;
    std::unique_ptr<QThreadPool> m_cacheOperationsQueue;
    // Set when the document goes without waiting for the results; each
    // operation holds it.
    std::shared_ptr<std::atomic<bool>> m_cacheCancelled = std::make_shared<std::atomic<bool>>(false);
    // The stop of this document's threads at an exit with it still open.
    quint64 m_beforeExit = 0;
    QList<platform::ObjectID> m_invoicesForCacheUpdate;
    // Invoices of a commit followed whose totals met a later commit before
    // they were written: the next follow works them out again.
    QList<platform::ObjectID> m_invoicesOwedByFollow;
    bool m_wholePassOwed = false;
    bool m_owedScheduled = false;
    bool m_cacheUpdaterEnabled = false;
    bool m_needsUpdateCache = false;
    // Totals work put off while a save, copy or revert had the store in hand
    // (see storeWorkEnded): a save of results kept in the context, the
    // queue, a pass over every invoice.
    bool m_cacheSaveAfterStoreWork = false;
    bool m_cacheUpdateAfterStoreWork = false;
    bool m_wholePassAfterStoreWork = false;
    quint64 m_cacheObserver = 0;
    bool m_cacheUpdateScheduled = false;
    // A record, or the reload that follows the records before it.
    struct CacheResult {
        std::optional<InvoiceCacheRecord> record;
        bool afterWholePass = false;
        bool complete = true;
        std::optional<platform::ObjectID> notComputed;
        // The end of an operation over a commit followed: saved once written.
        bool afterFollow = false;
        // The window's follows (followedInPlace) as the result reached its
        // thread: one taken since has the window at or past the state of
        // the file the result was worked out from.
        quint64 followsAtArrival = 0;
    };
    std::deque<CacheResult> m_cacheResults;
    // Whether the window holds the file's state, or one past the state the
    // result was worked out from.
    bool cacheResultFitsWindow(const CacheResult &result) const;
    mutable QMutex m_cacheInboxLock;
    std::deque<CacheResult> m_cacheInbox;
    // Whether the pass over every invoice whose records are being written
    // found a total that was wrong.
    bool m_wholePassChangedTotals = false;
    bool m_cacheWriteScheduled = false;
    // Invoices whose totals were written since the last save for the totals.
    int m_cacheRowsUnsaved = 0;
    // See totalsHalfWritten.
    bool m_totalsHalfWritten = false;
    // Whether every stored total, but those of the invoices queued or under
    // way, is right; a stale change bumps the serial, so a pass that began
    // before it cannot vouch for it.
    bool m_totalsCurrent = false;
    quint64 m_totalsStaleSerial = 0;
    quint64 m_wholePassSerial = 0;
    // Operations started on the worker whose last result is not yet written.
    int m_cacheOperationsPending = 0;
    quint64 m_totalsObserver = 0;
    // The exchange-rate runs still going, each with its stop flag.
    struct CurrencyRun {
        QPointer<QThread> thread;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    QList<CurrencyRun> m_currencyRuns;
    std::unique_ptr<QVariantAnimation> m_animation;

    bool m_undoWindowEnabled = false;
    QList<quint64> m_undoObservers;
    quint64 m_calendarObserver = 0;
    bool m_passwordEntered = false;
    bool m_windowLoaded = false;
    bool m_openingCompleted = false;
    // From the window's set-up on, asking for a screen builds it.
    bool m_screensEnabled = false;
    bool m_closingWindow = false;
    std::optional<QVariantMap> m_keptScreenState;
    QUrl m_restorationUrl;
    platform::PrintInfo m_printInfo = platform::PrintInfo::sharedPrintInfo();
    std::optional<platform::PrintInfo> m_templatePrintInfo;
    int m_restorationParticipant = 0;
};
