#pragma once

#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/StoreError.h"
#include "platform/store/StoreRepair.h"
#include "platform/ui/Responder.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

class Context;
class DocumentController;
class Model;
class Window;

// A document: one store file with its main context.
//
// A document saves itself in place: every change counts, and a short while
// after the last change (and when it closes, and at quit) the context is
// written to its file. A document made with New lives in a private temporary
// file until it is saved under a name. Save As and Save To copy the file with
// SQLite's online backup, written beside the target and renamed over it, so
// that a failed copy never leaves half a file behind.
//
// A file we may not write, or one the file system marks immutable, opens for
// reading and is never written.
class Document : public QObject, public Responder {
    Q_OBJECT
public:
    enum class ChangeType { Done, Undone, Redone, Cleared };
    enum class SaveOperation { Save, SaveAs, SaveTo, Autosave };

    explicit Document(std::shared_ptr<const Model> model, QObject *parent = nullptr);
    ~Document() override;

    // Reading. Both answer false with the error and leave the document without
    // a context when the store cannot be opened.
    bool initUntitled(StoreError *error);
    // The pages of the file are checked meanwhile: see checkedIntact.
    bool readFromUrl(const QUrl &url, StoreError *error);
    // Whether the file read proved intact, once its check is done (true
    // without a store); whoever reads a document asks before showing it.
    bool checkedIntact(StoreError *error);
    // Whether that check has answered; and `then` run on this document's
    // thread once it has (not at all once the document is gone).
    bool integrityKnown() const;
    void whenIntegrityKnown(std::function<void()> then);
    // Damage met in the open file (by a read, or by the check once the
    // window is up): said once, with what the user can do (an alert on the
    // document's window).
    virtual void presentDamage();
    // What the user calls the rows of `tables` (of the document's store),
    // listed for a sentence that says a repaired copy lacks some of them:
    // the tables' own names unless a document says better.
    virtual QString tablesInPlainWords(const QStringList &tables) const;
    // What a repaired copy left out of what its damaged file's trees led
    // to on freed pages (rows deleted or replaced there), and what it kept
    // that may be such rows, in sentences; empty when nothing.
    QString deletedRowsInPlainWords(const StoreRepair::Result &copied) const;
    // The check (or a new file's flush) waits until the first window has
    // painted (see showWindows); a document read without a window lets it
    // start at once.
    void releaseIntegrityCheck();
    // Start reading the file at `url`, or making the file of a document made
    // with New, on a thread of its own while the application sets itself up:
    // readFromUrl and initUntitled take what was prepared, when they open it
    // with the same model and options (see StorePreparation).
    static void prepareToRead(const QUrl &url, std::function<std::shared_ptr<const Model>()> model);
    static void prepareUntitled(std::function<std::shared_ptr<const Model>()> model);
    // An untitled document holding a copy of the original's data (saved first).
    bool initUntitledCopyOf(Document &original, StoreError *error);

    QUrl fileUrl() const { return m_fileUrl; }
    QString filePath() const { return m_fileUrl.toLocalFile(); }
    bool isUntitled() const { return m_fileUrl.isEmpty(); }
    // The file's base name, or "Untitled" ("Untitled 2", ... for the second
    // and later untitled documents open at once).
    QString displayName() const;
    // Which untitled document this is (1 for "Untitled"); the document
    // controller gives out the lowest number no other untitled one has.
    int untitledNumber() const { return m_untitledNumber; }
    void setUntitledNumber(int number) { m_untitledNumber = qMax(1, number); }
    QDateTime fileModificationDate() const { return m_fileModificationDate; }
    void setFileModificationDate(const QDateTime &date) { m_fileModificationDate = date; }

    const std::shared_ptr<const Model> &managedObjectModel() const { return m_model; }
    // The models its files may have been written with: the document's own
    // first, then the older ones it upgrades from.
    std::vector<std::shared_ptr<const Model>> readableModels() const;
    Context *managedObjectContext() const { return m_context.get(); }
    PersistentStore *persistentStore() const { return m_store.get(); }

    // Change count and edited mark. A document with a name is edited while it
    // has changes its file does not hold yet, saved ones that another
    // program's read keeps out of the file alone among them. A document never saved under a
    // name lives in a temporary file that goes with it, so autosaving keeps
    // nothing for the user: it stays edited while it holds any change since
    // it was made, autosaved or not.
    void updateChangeCount(ChangeType change);
    bool isDocumentEdited() const;
    // Changes not yet written to the document's file (temporary or not),
    // the quiet ones included.
    bool hasUnautosavedChanges() const { return m_changeCount != 0 || m_quietChanges; }

    // What is typed in every open editor of the document (see
    // editingWindows) goes into its objects, the typing going on where it
    // was, and counts as a change at once: whoever then asks whether there
    // is anything to save hears of it. Every save goes through here first,
    // and so does every decision whether to save (closing, quitting). A
    // save the user's typing may cancel (the timer's autosave) leaves a
    // field being typed in alone instead: its text goes in once the typing
    // ends, and the document shows edited meanwhile. False when the
    // document closed meanwhile.
    bool commitEditingBeforeSave(StoreError *error = nullptr, bool givingWayToTyping = false);
    // What the document works out from what its objects hold (sums kept
    // beside what they sum) and would otherwise work out a moment later:
    // done at once, so that whatever is written next agrees with itself.
    // Every commit before a save, a copy or a move ends with it.
    virtual void settleWorkedOutValues() {}
    // Whether an open editor of the document holds typing that is not in its
    // objects yet.
    bool hasEditingUnderWay() const;
    // Whether the typing is being taken before the objects move to a context
    // on another file (Save As, a followed move): a window that can find its
    // objects again afterwards may stay up.
    bool isCommittingBeforeSwap() const { return m_committingBeforeSwap; }
    // The windows in which the document's objects are edited, their sheets
    // and child windows reached through them: its own, and those shared by
    // every document while they edit this one.
    virtual QList<Window *> editingWindows() const { return windows(); }

    // The file system's immutable flag on the document's file; a flag that
    // cannot be read counts as not set.
    bool isFileImmutable() const;
    static bool isFileImmutable(const QString &path);
    // An older version shown read-only; we keep no versions, so never.
    virtual bool isInViewingMode() const { return false; }
    bool isStoreReadOnly() const;
    // Whether a read of the open file met damage: it is never written again,
    // and Save As writes what still reads, with the unsaved changes.
    bool isStoreDamaged() const;
    // Whether the document's name now leads to another file (a sync
    // program's copy put in its place) or to none: a save in place asks first.
    bool isFileGoneOrReplaced() const;
    // Gone: what the document held, saved or not, is only in its window.
    bool isFileGone() const;
    // Immutable, in viewing mode, or a store we may only read.
    virtual bool isLockedOrInReadOnlyMode() const;
    // Whether another process holds the file through SQLite (another copy
    // of the application, the sqlite3 shell, a database browser): only the
    // locks SQLite takes count, not a lock on the whole file such as a
    // backup tool takes while it copies. Read from the system's lock table,
    // without opening the file, so that none of this process's own locks on
    // it are dropped.
    static bool isOpenInAnotherProcess(const QString &path);
    // Whether another process holds the file's write lock now (a write
    // transaction under way), read as above.
    static bool isWrittenByAnotherProcess(const QString &path);
    // The open file as the system knows it ("device:inode"), empty when
    // unknown: a file at the same path with another identity is another file.
    QString fileIdentity() const;
    static QString fileIdentityOf(const QString &path);

    // Saving. An in-place save writes the context; Save As moves the document
    // to the copy; Save To writes a copy and stays. Each commits the editing
    // first; an autosave's caller has done so (see commitEditingBeforeSave).
    bool saveToUrl(const QUrl &url, SaveOperation operation, StoreError *error);
    bool save(StoreError *error) { return saveToUrl(m_fileUrl, SaveOperation::Save, error); }
    // Saves in place when there is something to save and the document may be
    // written; the completion gets the error (none when nothing was written).
    virtual void autosaveWithImplicitCancellability(bool cancellable,
                                                    const std::function<void(const StoreError &)> &completion);
    // Whether saves wait in the file's log for another program's read to
    // end before they go into the file: they are tried again now, without
    // waiting. A failure of any other kind is nothing to wait for.
    bool savesWaitForReader();
    // For a document about to close, or to go with the application, its
    // changes saved: another program's commits are taken now, as the idle
    // watch takes them, a modal panel shown or not. The state its windows
    // hold would otherwise keep those commits, and its own saves with them,
    // out of the file alone for as long as it waits (see ReaderWaitPanel),
    // and another copy of this program waiting to quit beside it would wait
    // for it for good.
    void takeFileStateBeforeGoing();
    // Whether what keeps the saves out of the file (see savesWaitForReader)
    // is another program writing it rather than only reading it: it holds
    // the write lock now, or committed since the saves were last tried.
    bool savesWaitForWriter() const { return m_savesHeldByWriter; }
    // Autosave after this many milliseconds without a change.
    void setAutosaveDelay(int milliseconds);
    int autosaveDelay() const { return m_autosaveTimer.interval(); }
    bool isAutosaveScheduled() const { return m_autosaveTimer.isActive(); }
    void scheduleAutosaving();

    // Whether the document may be saved to `url`: not onto the file of another
    // open document. The refusal's text goes to `message`.
    virtual bool validateSaveUrl(const QUrl &url, QString *message) const;
    static const QString FileIsOpenDomain;
    static constexpr int FileIsOpenCode = 830001;

    // What is being typed in the document's windows goes into its objects
    // (see Window::commitEditing): asked before the objects move to a
    // context on another file, whose write must take it along.
    virtual void commitEditing();

    // Throws away the context and reads the file again. The file is read
    // first: when it no longer reads as a document of ours (another program
    // changed its tables or version, or damaged it), nothing changes, the
    // windows keep their version and, where the document's own file was
    // read again, the user is told once, with Save As offered.
    virtual bool revertToContentsOfUrl(const QUrl &url, StoreError *error);
    // The first step of revertToContentsOfUrl, for an override that takes
    // its windows down before the revert: reads the file at `url` (empty:
    // the document's own) and keeps it for the revert that follows. False,
    // with nothing changed, when it does not read (as said above).
    bool readFileAgainFirst(const QUrl &url, StoreError *error);

    // Another program writing the file. The context holds the state of the
    // file the windows show (Context::setHoldsFileState), so that every
    // screen shows one state whatever the other program does meanwhile.
    // Whether it has committed since is looked at here: after the opening's
    // reads, at every activation of a window, after each save, when a
    // screen or report is about to show figures, and by the idle watch
    // (watchFile). What follows is decided in one place
    // (outsideChangeAction) and done once the caller's work is over, on the
    // store the document then has (news of one it has moved on from is no
    // news), and never in the middle of a save, Save As or revert.
    void lookForOutsideChanges();
    // Tells the user of another file put at the path under the window (the
    // watch, a save of the document's own), and where `anyChange` (an
    // activation) of a file moved or deleted too: at once unless the store
    // is in hand, a modal window is up or it was said already.
    void lookAtFileOnDisk(bool anyChange);
    // Another file at the path: the one step every noticing of it takes
    // first (the watch, an activation, a save, a look for other programs'
    // commits, a revert), before anything is asked or read. The window's
    // context lets go of the state it holds, and the store of the log and
    // index beside the path (PersistentStore::letGoOfLogAtPath): our pages
    // go into our own file, which the windows read from then on through
    // the descriptor the store holds, and nothing of ours still uses the
    // log and index, which are the other file's. Waits up to `wait` ms for
    // readers of ours to let go; true once let go of (at once where it was
    // before), false while the path names the document's file or a reader
    // of ours still holds the log (the watch asks again at its next look).
    bool letGoOfFileReplaced(qint64 wait = 0);
    // The idle watch: while a window of the document is shown, a look
    // (one data version asked of SQLite) every WatchMilliseconds, so that
    // a window the user only looks at follows the file once nothing is
    // being typed; and the log of commits made meanwhile by the document's
    // other contexts folded into the file. Public to be measured.
    void watchFile();
    static constexpr int WatchMilliseconds = 500;
    // The watch's pause (WatchMilliseconds unless set; 0 stops it).
    void setWatchInterval(int milliseconds);
    int watchInterval() const { return m_watchInterval; }
    // What the document does about another program's commits: nothing (none
    // seen); take the file as it now is, everywhere at once (read again, as
    // a revert does), first saving what the file lacks alongside the other
    // program's changes, as any save in place does; or keep its own state
    // for now: while something is being typed, and while its changes cannot
    // go into the file (they clash with the other program's, or the file
    // takes no save), which is said once, with Save As and Revert offered.
    enum class OutsideChangeAction { None, TakeFileState, SaveThenTakeFileState, KeepOwnState };
    OutsideChangeAction outsideChangeAction() const;
    // How many times the windows took another program's commits in place
    // (Context::followFile) rather than by reading the file again.
    quint64 followedInPlace() const { return m_followed; }
    // How many times a look found another program's commits not yet taken
    // and decided what to do about them (whoever asked for the look: the
    // idle watch, an activation, a save, a screen about to show figures).
    quint64 outsideCommitsActedOn() const { return m_actedOn; }
    // How many entries of the log a follow takes before its rows are read
    // ahead on a thread of their own (Context::readAheadForFollow); fewer
    // are read at once, quicker than a thread is started. Settable to be
    // measured (a benchmark compares a large follow read here).
    static constexpr qint64 FollowReadAheadEntries = 256;
    void setFollowReadAheadEntries(qint64 entries) { m_followReadAheadEntries = entries; }
    // Runs on the thread of every reading ahead of a follow's rows once it
    // has read them, before the window is told, so that a test can see
    // where it runs and commit after it; none by default.
    static void setFollowReadGateForTesting(std::function<void()> gate);
    // For tests: runs on the window's thread as the objects of a state the
    // document let go are handed to the thread that frees them, with the
    // document and their number.
    static void setObjectsLetGoHookForTesting(std::function<void(Document *, qsizetype)> hook);
    // How many times they took them by reading the whole file again.
    quint64 readAgainWhole() const { return m_readWhole; }
    // Whether the context is telling the changes of another program's commit
    // it follows (their consequences are didFollowFile's to work out).
    bool isFollowingFile() const { return m_following; }
    // The windows go on with a state of the file that it no longer holds.
    bool keepsOwnState() const { return m_keepingOwnState; }

    // Saves when edited (and writable), then lets go of the context and store
    // and leaves the document controller, which deletes the document later.
    virtual void close();
    bool isClosed() const { return m_closed; }

    // Window set-up, for subclasses.
    virtual void makeWindowControllers() {}
    virtual void showWindows();
    void addWindow(Window *window);
    void removeWindow(Window *window);
    QList<Window *> windows() const;

    // Errors: logged as "ERROR: <text>", then handed to whoever shows them.
    virtual QString willPresentError(const QString &error);
    void presentError(const QString &error);
    // A save that failed, said in the user's words with the document's name
    // ("The disk is full" rather than SQLite's own). Nothing is said when
    // the user chose not to go on; an autosave says nothing the user was
    // already told since the last save that worked.
    void presentSaveError(const StoreError &error, bool autosave = false);
    QString saveFailureText(const StoreError &error) const;
    // Why a save failed, for the informative text of an alert.
    static QString saveFailureReason(const StoreError &error);

    DocumentController *documentController() const { return m_controller; }
    void setDocumentController(DocumentController *controller) { m_controller = controller; }

    // Copies a store file through SQLite's online backup into `destination`
    // (replaced atomically), as one self-contained file. The copy is written
    // beside the target as ".<name>.<32 hex digits>.tmp" first; copies of
    // that pattern left by an earlier run that was killed are removed first.
    static bool copyStoreFile(const QString &source, const QString &destination, StoreError *error);
    // Removes the partial copies an interrupted copy to `destination` left
    // beside it: only our own (regular files of ours whose names follow the
    // pattern for that very name) that no other process holds locked.
    // Answers how many were removed.
    static int removeStaleCopies(const QString &destination);

signals:
    void documentEditedChanged(bool edited);
    void errorPresented(const QString &error);
    void fileUrlChanged(const QUrl &url);
    void documentClosed();

protected:
    // A save, Save As or revert under way: a look for other programs'
    // commits that comes meanwhile (from anything the work sets going) is
    // put off until the last of them ends. An override that takes its
    // windows down before the work holds one from its start.
    class StoreWork {
    public:
        explicit StoreWork(Document *document);
        ~StoreWork();
        StoreWork(const StoreWork &) = delete;
        StoreWork &operator=(const StoreWork &) = delete;

    private:
        QPointer<Document> m_document;
    };
    // Whether a save, Save As, copy or revert has the store in hand.
    bool storeWorkUnderWay() const { return m_storeWork > 0; }
    // What the context's own saves left in the log goes into the file on a
    // thread of its own (as after a follow), for saves the application
    // makes by itself many at a time: left to the save that filled the
    // log, the copy and the flush held the window that made it.
    void foldLogMeanwhile();
    // Every save of the document's context meets another program's write
    // here, whatever set it going (Save, an autosave, the totals of an
    // invoice just added, a deletion, a paste, a drag, a timer stopped):
    // the windows go on answering, a panel with Cancel comes up after a
    // moment, and the wait lasts until the other program lets go or the
    // user cancels. The store is in hand meanwhile.
    bool waitForAnotherProgramsWrite(const std::function<bool()> &tryAgain);
    // A wait the user cancelled gave the save up: nothing the application
    // does on its own (an autosave, the totals, a follow) writes the
    // changes behind the words that said so, until the user changes
    // something again or saves.
    bool savesGivenUp() const { return m_savesGivenUp; }
    // Called once the last StoreWork is over, from the event loop: work put
    // off meanwhile goes on.
    virtual void storeWorkEnded() {}
    // Lets subclasses add older models or other options for every open.
    virtual void configureStoreOptions(PersistentStore::Options &options) const;
    // The file read again as a whole is read on a thread of its own, and
    // so is the context the windows will show it through: the work answered
    // here runs there as well, on that context (not yet the document's),
    // so that what grows with the document (the lists the screens will
    // show) is read before the windows take the new state. It touches
    // nothing else of the document's. None: nothing is read ahead.
    virtual std::function<void(Context &)> readAlongWithFile() { return {}; }
    // Whether the context setManagedObjectContext is given is the one made
    // by the last reading of the file again (what it read ahead is its).
    bool adoptsContextReadAlong() const { return m_adoptingContextRead; }
    // The one place the document's context changes (null on close and while
    // reverting). Overrides do their work around the base call.
    virtual void setManagedObjectContext(std::unique_ptr<Context> context);
    // Writes the context to the store; true when nothing was to be written.
    virtual bool writeContents(StoreError *error);
    // Whether something is being typed in one of the document's windows.
    virtual bool isEditing() const;
    // Said once when the windows keep their own state because the changes
    // made here cannot go into the file (`why`: the save that failed, or
    // none when the file takes no save at all); offers Save As and Revert.
    virtual void presentOutsideChanges(const StoreError &why);
    // Another program's commits were taken into the objects on show, in
    // place (the context tells which, and the objects-did-change
    // notification went out with them): for the figures that stand on
    // them and the screens that show them.
    virtual void didFollowFile(const Context::FileChanges &changes);

private:
    // Takes another program's commits in place; false when they must be
    // read with the whole file, or (StoreError::CannotOpen) not yet, while
    // another program's write is under way (the context says why).
    bool followOutsideChanges(StoreError *error);
    // Reads the rows of the commit to follow on a thread of its own, then
    // looks again (see m_followRead).
    void readAheadForFollow(Context::FollowStart start);
    // Looks for other programs' commits again after `milliseconds`.
    void lookAgainShortly(int milliseconds);
    bool m_following = false;
    quint64 m_followed = 0;
    // A large commit's rows are read on a thread of their own before the
    // follow takes them in (Context::readAheadForFollow): the reading under
    // way, for the store of that generation, and the one done, which the
    // next follow takes when it still stands where that reading started.
    bool m_followReadUnderWay = false;
    std::shared_ptr<const Context::FollowRead> m_followRead;
    quint64 m_followReadGeneration = 0;
    qint64 m_followReadAheadEntries = FollowReadAheadEntries;
    quint64 m_actedOn = 0;
    // A look put off (until the opening's check has answered, or another
    // program's write is over) is on its way.
    bool m_lookAgainScheduled = false;
    quint64 m_readWhole = 0;
    // The window a notice of the document comes as a sheet on: its first still open.
    Window *firstWindow() const;
    // Opens the store of the file at `path` (a store opened ahead of time
    // for it, when there is one), without adopting it.
    std::shared_ptr<PersistentStore> openStoreFile(const QString &path, bool createIfMissing, StoreError *error,
                                                   bool checkMeanwhile = false);
    // Opens (or takes `opened`) and adopts the store of the file at `path`.
    bool openStore(const QString &path, bool createIfMissing, StoreError *error, bool checkMeanwhile = false,
                   std::shared_ptr<PersistentStore> opened = nullptr);
    // The other program's commits seen when the file last failed to read
    // again (see outsideChangeAction).
    std::optional<quint64> m_unreadableAtCommits;
    // Said once when the file no longer reads as the document's: the
    // windows keep their version; Save As offered.
    void presentUnreadableFile(const StoreError &why);
    // Makes the store's main context the document's.
    bool adoptStore(std::shared_ptr<PersistentStore> store, StoreError *error);
    // The options every opening of a document's file starts from.
    static PersistentStore::Options storeOptions(const QString &path, bool createIfMissing, bool checkMeanwhile);
    // Lets go of the store and its context. `meanwhile`: the store closes
    // on a thread of its own (see PersistentStore::closeMeanwhile), for a
    // state the document goes on from (a file read again); otherwise here
    // (PersistentStore::close, whatever background work holds a share of
    // it), so that the file is whole once this returns.
    void releaseStore(bool meanwhile = false);
    // Save As or Save To of a damaged file: what still reads, then the
    // context's unsaved changes, into `target`; `incomplete` gets the tables
    // the copy lacks rows of.
    bool writeReadableCopy(const QString &target, StoreError *error, QStringList *incomplete = nullptr);
    // The full check of a copy for `target`, run on a thread of its own
    // while the windows go on answering (see StoreWorkPanel).
    static Connection::CopyCheck checkedAway(const QString &target);
    // What the last copy made through the repair left out as deleted (see
    // deletedRowsInPlainWords), said with what it lacks.
    QString m_copyLeftOut;
    // Save As of a copy that is not the state the context reads (the
    // window's own version, what still reads of a damaged file, a file
    // another program changed): the document takes the copy at `path` for
    // its file, in a context of its own. The copy is opened first: when it
    // cannot be, it goes, and the document stays on its own file with
    // everything it holds.
    bool moveToCopy(const QString &path, StoreError *error);
    // Save As of a copy taken of the state the context reads: the context
    // goes on over the copy's store (see Context::moveToStore), with its
    // objects, its unsaved changes and its undo steps, so that the windows
    // keep what they show and Undo takes back the user's steps one by one,
    // those from before the copy among them. The original file stays as
    // the copy was taken of it. False, with the document on its own file
    // and the copy gone, when the copy cannot be taken so.
    bool moveContextToCopy(const QString &path, StoreError *error, bool othersInCopy);
    // The document's store is `store` from now on (the context is already
    // on it, or goes on it next).
    void takeStore(std::shared_ptr<PersistentStore> store);
    // What the context's changed objects hold, by entity and key, taken
    // before Save As lets go of the context: the window went on answering
    // while the copy was taken and checked, so the user, a timer or the
    // totals may have changed objects the copy does not hold yet.
    struct CarriedObject {
        const EntityDescription *entity = nullptr;
        qint64 key = 0;
        bool inserted = false;
        // A new object the copy already holds under its key (the copy was
        // written from the window's version after it was made); any other
        // new object is made anew in the copy, under a key the copy has
        // free, whatever another program's row holds its key there.
        bool inCopy = false;
        bool deleted = false;
        std::vector<std::pair<const AttributeDescription *, QVariant>> attributes;
        std::vector<std::pair<const RelationshipDescription *, std::optional<std::pair<const EntityDescription *, qint64>>>>
            toOnes;
        std::vector<std::pair<const RelationshipDescription *, QList<std::pair<const EntityDescription *, qint64>>>>
            toManys;
    };
    // `since` is the context's change serial as the copy began: objects
    // made before and dropped since are in the copy, and go from it.
    std::vector<CarriedObject> changesToCarry(quint64 since) const;
    // Puts into `context` (the copy's) whatever of `carried` it does not
    // hold: they stay unsaved, for the next save. Answers whether anything
    // had to be put in.
    static bool carryChanges(Context &context, const PersistentStore &store, const std::vector<CarriedObject> &carried);
    // What the next adoption of a store carries into its context, before
    // the windows show it; and whether that put anything in.
    const std::vector<CarriedObject> *m_carrying = nullptr;
    bool m_carriedAny = false;
    // The new objects whose rows the copy under way took from the window's
    // version (see placeFinishedCopy), by entity and key.
    QSet<std::pair<const EntityDescription *, qint64>> m_insertedInCopy;
    // The file read again by readFileAgainFirst, for the revert.
    struct ReadAgain {
        QString path;
        std::shared_ptr<PersistentStore> store;
        // What the objects gained while the file was read.
        std::vector<CarriedObject> carried;
        bool usersChangesMeanwhile = false;
        // The context made on the reading thread, when there is one.
        std::unique_ptr<Context> context;
    };
    std::optional<ReadAgain> m_readAgain;
    // The context the next adoption of the store it is on takes in place
    // of making one (see readAlongWithFile).
    std::unique_ptr<Context> m_contextRead;
    bool m_adoptingContextRead = false;
    // Goes up with every change of the user's (done, undone or redone).
    quint64 m_usersChanges = 0;
    bool m_damagePresented = false;
    // Another program's commits: the action queued, whether the windows
    // keep their own state, and whether that was said.
    void actOnOutsideChanges();
    // The one place an activation of any of the document's windows comes to.
    void windowDidActivate();
    bool m_outsideActionPending = false;
    // Which store the document has: moved on by every adoption and release.
    quint64 m_storeGeneration = 0;
    // How many StoreWork are under way, and a look that came meanwhile.
    int m_storeWork = 0;
    // The objects of the states the document let go (a revert, Save As, a
    // close), still alive: they are freed only from the event loop, once
    // the work that changed the state is over, so that every view and
    // editor has been refilled or closed by then (see letGoOfState).
    void letGoOfState(std::unique_ptr<Context> context);
    void freeObjectsLetGo();
    std::vector<Context::ObjectsLetGo> m_objectsLetGo;
    bool m_freeLetGoPosted = false;
    bool m_lookAfterStoreWork = false;
    QTimer m_watchTimer;
    int m_watchInterval = WatchMilliseconds;
    // The store's commits the file alone holds (see watchFile).
    quint64 m_commitsFolded = 0;
    bool m_keepingOwnState = false;
    bool m_outsideChangesPresented = false;
    // Save As of the windows' own version: the file as the context reads
    // it, with the changes not saved yet, into `target`. A state whose
    // tables or indexes are not the ones we make (another program altered
    // them) goes into a file of our own making instead, with the objects
    // the windows hold; `lacking` gets the tables of which that copy may
    // lack rows. With `changesLeftOut`, a state that goes in as it is
    // goes in without the changes, for the context to go on over it and
    // save them there (true then); one of our own making takes them.
    bool writeCopyAsShown(const QString &target, StoreError *error, QStringList *lacking,
                          bool *changesLeftOut = nullptr);
    // The copy at the hidden `finished` takes the context's unsaved changes
    // (unless `withChanges` is false) and the objects held of the
    // `incomplete` tables it lacks, then, once it passes the full integrity
    // check, the name `target`; else it goes, and the error says why.
    bool placeFinishedCopy(const QString &finished, const QString &target, const QStringList &incomplete,
                           StoreError *error, bool withChanges = true);
    // The file the document has open, by device and inode, to tell when the
    // name no longer leads to it.
    enum class FileChange { None, Moved, Replaced, Gone };
    void rememberFileIdentity();
    FileChange fileChangeOnDisk(QString *movedTo) const;
    // Before a save in place: follows a file moved within its disk, and asks
    // about one replaced or gone (once per change when not `ask`); true when
    // the save may go on.
    bool reconcileWithFileOnDisk(bool ask, StoreError *error);
    bool followMovedFile(const QString &path, StoreError *error);
    // commitEditing, then whether the document is still open to write.
    bool commitEditingBeforeSwap(StoreError *error);
    // Lets go of the open file and reads the one at `path` as the
    // document's own; a failure is shown.
    bool reopenAt(const QString &path, StoreError *error);
    // Writes what this document holds over whatever now has its name.
    bool writeOwnVersionInPlace(StoreError *error);
    quint64 m_fileDevice = 0;
    quint64 m_fileInode = 0;
    bool m_fileIdentityKnown = false;
    bool m_fileChangeNoticed = false;
    // Another file stands at the path, or none: what the window holds,
    // saved or not, is in no file the user can reach, and counts as
    // unsaved until it is written or the file is read again.
    bool m_fileTakenAway = false;
    bool m_fileLookPending = false;
    // Since when another file at the path waits for readers of ours to let
    // go of the log beside it before the user is asked (lookAtFileOnDisk).
    QElapsedTimer m_replacedSeen;
    // Whether news of the file (another program's commit, another file at
    // the path) may be acted on now; else it is looked at again later.
    bool freeToActOnNews();
    // Keep My Version over another program's file: written as Save As
    // writes the window's version, to the document's own path.
    bool m_writingOwnVersion = false;
    // Keep My Version is writing the window's version into the file another
    // program put at the path (see placeFinishedCopy).
    bool m_placingIntoReplacedFile = false;
    // Why a copy the window ran beside went: the document went on over
    // another state of its file meanwhile (it is still open).
    QString storeChangedWhileCopying() const;
    bool m_saveFailurePresented = false;
    bool m_savesGivenUp = false;
    // After a save: the log folded into the file, at once or, when readers
    // of older states hold it up, as soon as they let go.
    void foldLogIntoFile(int attempt);
    // The same at once, on this thread, for a save that the file alone
    // holds once it returns.
    void foldLogIntoFileNow();
    // The store's fold, looked at again for a short while where only
    // readers of this process hold it up; whether the log is all in.
    bool foldOwnReadersLetGo(StoreError *busy);
    bool m_savingToFollow = false;
    void logFolded(quint64 generation, quint64 commits, int attempt, bool folded, const StoreError &busy);
    // A fold runs on its thread; another was asked for meanwhile.
    bool m_foldUnderWay = false;
    bool m_foldAgain = false;
    void removeTemporaryFile();
    void contextChanged();
    void autosaveTimerFired();
    void refreshEditedMark();
    static void showEditedMark(Window *window, bool edited);
    // The document's file holds everything now.
    void changesWritten();

    std::shared_ptr<const Model> m_model;
    std::shared_ptr<PersistentStore> m_store;
    std::unique_ptr<Context> m_context;
    QUrl m_fileUrl;
    QString m_temporaryPath;
    QDateTime m_fileModificationDate;
    int m_changeCount = 0;
    // Changes since the document was made (what an untitled one holds).
    int m_changesSinceMade = 0;
    int m_untitledNumber = 1;
    // Changes written with undo registration off (derived values, view
    // state, what a new document is made with) that the file does not hold
    // yet: they are saved, but they are no edit of the user's.
    bool m_quietChanges = false;
    bool m_editedMark = false;
    // The timer's autosave left typing under way out of the file.
    bool m_typingHeldBack = false;
    bool m_committingBeforeSwap = false;
    // A reader (another program's, or one of ours after a save) keeps
    // saves out of the file (see savesWaitForReader): the window shows the
    // document as edited meanwhile.
    bool m_savesHeldByReader = false;
    void noteSavesHeldByReader(bool held);
    // The last save is in the file's log only: the file alone lacks it
    // until a fold begun after it has folded the log in (see changesWritten),
    // and the window shows the document as edited until then.
    bool m_saveAwaitsFold = false;
    // Among the saves the file alone lacks is one of the user's changes
    // (not only the document's quiet upkeep): only those show as edited.
    bool m_userChangesAwaitFold = false;
    bool saveAwaitsFold() const;
    // The store's commits as the last save left them, and the file it went to.
    quint64 m_commitsSaved = 0;
    QString m_foldAwaitedPath;
    // A fold begun at `commits` folded the whole log into the file.
    void noteLogFolded(quint64 commits);
    // Whether the other program holding the saves back writes (see
    // savesWaitForWriter), from its commits seen at each attempt.
    bool m_savesHeldByWriter = false;
    struct LogLook {
        qint64 size = 0;
        QDateTime modified;
        quint64 commits = 0;
    };
    std::optional<LogLook> m_lastLogLook;
    // When the other program holding the saves was last seen writing.
    QElapsedTimer m_writerSeen;
    void noteWhoHoldsSaves(bool held);
    static bool sqliteLockHeldElsewhere(const QString &path, bool writerOnly);
    bool m_closed = false;
    QTimer m_autosaveTimer;
    // The next attempt of foldLogIntoFile, while the log holds saves.
    QTimer m_foldTimer;
    int m_foldAttempt = 0;
    QList<QPointer<Window>> m_windows;
    DocumentController *m_controller = nullptr;
};

} // namespace platform
