#pragma once

#include "platform/store/Connection.h"
#include "platform/store/Model.h"
#include "platform/store/ObjectID.h"
#include "platform/store/StoreError.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// One document file: an SQLite database in our own schema.
//
//   zmeta(key, value)        store UUID, model version, schema format, key counters
//   zentity(id, name)        the entity of each row, by a number that never changes
//   "<RootEntity>"           one table per root entity: z_pk, z_ent, z_opt, a column
//                            per stored attribute of the whole tree (decimals as
//                            canonical TEXT, dates as REAL seconds, booleans and
//                            integers as INTEGER, data as BLOB) and per to-one
//                            relationship (the key, plus "<name>_ent" when the
//                            destination has sub-entities)
//
// The file is in WAL mode while open, so that each context's own connection
// reads the last commit, and goes back to a single file when the store closes.
// A file that is not ours, of a newer model, truncated or damaged is refused
// with a clear error before anything is written to it.
class PersistentStore {
public:
    struct Options {
        bool createIfMissing = true;
        bool readOnly = false;
        // Check every page before use (PRAGMA quick_check), so that damage
        // deep inside the data is refused at once (about 1.3 ms per megabyte).
        // Unchecked, such damage shows at the first read that meets it: the
        // store then marks itself damaged and refuses every save.
        bool verifyIntegrity = false;
        // With verifyIntegrity, for a file of the current model: the pages
        // are checked on a thread of their own while the caller goes on
        // reading. checkedIntact tells the answer; every save waits for it.
        bool checkIntegrityMeanwhile = false;
        // The check made meanwhile, or the flush of a file made now, waits
        // for releaseIntegrityCheck, or for the first call that needs its
        // answer: a window being built and shown does not share the machine
        // with it.
        bool holdIntegrityCheck = false;
        // Earlier models of the same format, oldest first: a file written
        // with one of them is upgraded step by step in one transaction.
        std::vector<std::shared_ptr<const Model>> olderModels;
        // A folder where a pristine copy of a new file is kept, one per schema:
        // the next new file of the same schema is that copy, given an identity
        // of its own, rather than made statement by statement. Empty: every
        // new file is made from nothing.
        QString newFileTemplateFolder;
        // The log's triggers of an earlier version of ours give way to this
        // version's (which cost other programs' writes less) as the file
        // opens. Off while another program has the file open: a copy of
        // that version, which would take ours for another program's change
        // of the schema and put its own back at its next save, may be one;
        // they are then left as they are, and log as well.
        bool replaceEarlierLogTriggers = true;
        // How long the opening waits for the connections of a store of
        // ours, closed while another file took its path, that outlived
        // their owner's close (see close): they still have that file's log
        // and index beside the path, which the file now there would read
        // as its own. Past it, the opening is refused, and the file is left
        // as it was.
        int closedStoresWaitMilliseconds = 2000;
    };

    struct Column {
        enum Kind { Attribute, ToOne, ToOneEntity };
        QString name;
        Kind kind = Attribute;
        AttributeType type = AttributeType::String;
    };
    struct TableLayout {
        const EntityDescription *root = nullptr;
        QByteArray table;       // quoted table name
        QByteArray selectList;  // z_pk, z_ent, z_opt, then the columns in order
        std::vector<Column> columns;
        QHash<QString, int> columnByName;
    };
    struct EntityLayout {
        std::vector<int> attributeColumn;      // by attribute index; -1 for transient
        std::vector<int> relationshipColumn;   // by relationship index; -1 for to-many
        std::vector<int> relationshipEntityColumn;
    };

    static std::shared_ptr<PersistentStore> open(const QString &path, std::shared_ptr<const Model> model,
                                                 const Options &options, StoreError *error);
    static std::shared_ptr<PersistentStore> open(const QString &path, std::shared_ptr<const Model> model,
                                                 StoreError *error)
    {
        return open(path, std::move(model), Options(), error);
    }
    // Removes a store file with the journal and logs SQLite keeps beside it.
    static void removeFileAndLogs(const QString &path);
    // The model version and store UUID a file says it was written with,
    // read without changing the file; nothing for a file that is not ours.
    static std::optional<QVariantMap> metadataForFile(const QString &path, StoreError *error = nullptr);

    ~PersistentStore();
    // The owner's close of the store, which decides alone when its
    // connections close, however many hold a share of the store object:
    // the connections it handed out (openConnection: a worker's context, a
    // reading ahead) are revoked, each statement they run interrupted, and
    // waited for up to `waitMilliseconds`; a check of the pages and a fold
    // under way are waited for; then the file goes back to one piece (its
    // log folded in and, as the last connection of ours closes, taken away
    // with its index). From then on openConnection hands out nothing. A
    // connection that outlives the wait (its holder busy outside SQLite)
    // closes once its holder lets go of it; an opening of the path meanwhile
    // waits for it while another file stands there (see Options). The
    // destructor closes a store nobody closed, waiting for nothing.
    void close(int waitMilliseconds = LentConnectionsWaitMilliseconds);
    static constexpr int LentConnectionsWaitMilliseconds = 2000;
    // Lets go of `store` on a thread of its own: when this was the last
    // reference, its closing (the fold of its log into the file, as long as
    // the log is long, and the freeing of its connections' caches) runs
    // there, and the window goes on answering. A store the document takes
    // the place of (a file read again) goes so. Whoever still holds it
    // (a worker's context) lets go of it as usual.
    static void closeMeanwhile(std::shared_ptr<PersistentStore> store);
    // Until every store let go of by closeMeanwhile has closed: a document
    // closing waits for them, so that its own closing is the file's last
    // and leaves it whole, without its log, as before.
    static void waitForClosingsMeanwhile();
    // For tests: runs on the closing thread just before each closing fold
    // of a store's log; none by default.
    static void setClosingCheckpointHookForTesting(std::function<void()> hook);
    PersistentStore(const PersistentStore &) = delete;
    PersistentStore &operator=(const PersistentStore &) = delete;

    const QString &path() const { return m_path; }
    // Whether another file now stands at the store's path (moved or copied
    // over it); false while the path names the store's own file or nothing.
    bool fileReplacedAtPath() const;
    const QString &identifier() const { return m_uuid; }
    const Model &model() const { return *m_model; }
    const std::shared_ptr<const Model> &modelPointer() const { return m_model; }
    bool isReadOnly() const { return m_readOnly; }
    QVariantMap metadata() const;

    // A new connection on the file for one context.
    std::unique_ptr<Connection> openConnection(StoreError *error) const;
    // Opens the connection the next openConnection hands out, so that whoever
    // opens the store ahead of time (on another thread) opens that one too.
    void prepareConnection();

    // A key for a new object, unique in its root entity's table for good;
    // none (and the counter unchanged) once the table's keys have reached the
    // largest one a document may hold, since the file could not be opened
    // again with a key beyond it.
    std::optional<qint64> allocateKey(const EntityDescription *entity, StoreError *error = nullptr);
    // The key the next new object of the entity's table gets: every object
    // made before has a lower one.
    qint64 nextKey(const EntityDescription *entity) const;
    // Writes the key counters within the caller's transaction.
    bool saveKeyCounters(Connection &connection, StoreError *error);
    // Within the caller's transaction: new keys go on after every key the
    // file holds or has recorded now, another program's among them.
    bool keepKeysClearOfFile(Connection &connection, StoreError *error);
    // New keys go on after every key `other` (a store of the same model
    // on a copy of this file) has handed out: a context that moves from it
    // to this one holds objects with those keys that neither file has yet.
    void keepKeysClearOf(const PersistentStore &other);
    // Whether another program committed to the file since the opening read
    // it (its keys, its document values): then a context's first state of
    // the file is not the one the opening described. False when a save of
    // this process may have been the cause. From the owning thread.
    bool changedSinceOpening();
    // Within the caller's write transaction: whether the file is still of
    // the version and identity it was opened as, its tables, columns and
    // indexes still ones this store writes as it is (an index another
    // program added on plain columns among them). Refused with
    // StoreError::ChangedElsewhere, in the user's words, otherwise: nothing
    // of the file's own SQL (an index on an expression, a partial one) is
    // run by a write of ours. Cheap while the schema is as checked last.
    bool checkSchemaUnchanged(Connection &connection, StoreError *error);

    // The saves of this process's contexts of the store so far, so that a
    // context tells another one's commit from another program's.
    quint64 commitsMade() const { return m_commitsMade.load(std::memory_order_acquire); }
    void noteCommitMade() { m_commitsMade.fetch_add(1, std::memory_order_acq_rel); }
    // The writes of this process's contexts begun so far and those still
    // under way: a write starts the file's log afresh (which readers see as
    // a change) before its commit lands, so a change seen while one of ours
    // was under way may be ours however long it takes. An OwnWrite lives
    // from before its transaction begins until after it is committed (and
    // counted by noteCommitMade) or rolled back.
    quint64 writesBegun() const { return m_writesBegun.load(std::memory_order_acquire); }
    int writesUnderWay() const { return m_writesUnderWay.load(std::memory_order_acquire); }
    class OwnWrite {
    public:
        explicit OwnWrite(PersistentStore &store) : m_store(store)
        {
            m_store.m_writesUnderWay.fetch_add(1, std::memory_order_acq_rel);
            m_store.m_writesBegun.fetch_add(1, std::memory_order_acq_rel);
        }
        ~OwnWrite() { m_store.m_writesUnderWay.fetch_sub(1, std::memory_order_acq_rel); }
        OwnWrite(const OwnWrite &) = delete;
        OwnWrite &operator=(const OwnWrite &) = delete;

    private:
        PersistentStore &m_store;
    };
    // Called by every save of this process's once its commit landed in the
    // file, before it is counted (tests look at the file from there).
    static void setCommitHookForTesting(std::function<void()> hook);
    static void commitLanded();

    std::optional<ObjectID> managedObjectIDForURIRepresentation(const QUrl &uri) const;
    ObjectID objectIDFor(const EntityDescription *entity, qint64 key) const;

    const TableLayout &tableLayout(const EntityDescription *entity) const;
    const EntityLayout &entityLayout(const EntityDescription *entity) const;
    int entityId(const EntityDescription *entity) const;
    const EntityDescription *entityForId(int id) const { return m_entityById.value(id); }
    // "1, 4, 5": the ids of the given entities, for IN lists.
    QByteArray entityIdList(const std::vector<const EntityDescription *> &entities) const;

    // A value the document keeps beside its data under a key of its own
    // (apart from the store's own entries), as the file holds it: read at
    // opening, then as the last save wrote it. An upgrade of the file drops
    // every such value, since it may say something of data it changes.
    // Such a value vouches for data only we wrote: triggers kept in the file
    // (which our own connections never fire) remove every value at any
    // write by another program, and a file without all of them intact
    // opens without its values.
    std::optional<QString> documentValue(const QString &key) const;
    // Writes the value (none: removes it) within the caller's transaction,
    // with the triggers that guard it where the file lacks them;
    // noteDocumentValue records it once that transaction is in.
    bool writeDocumentValue(Connection &connection, const QString &key, const std::optional<QString> &value,
                            StoreError *error);
    void noteDocumentValue(const QString &key, const std::optional<QString> &value);

    // Other programs' writes to the document's tables, as the file records
    // them: triggers kept in the file (which our own connections never fire)
    // note the table and key of every row another program inserts, updates
    // or deletes in a log of ours, numbered in the order of the writes, so
    // that a window can follow a commit by reading only the rows it
    // changed. Whether the file holds that log with every trigger intact,
    // as the last check of its schema found it.
    bool keepsChangeLog() const { return m_changesLogged.load(); }
    // Within the caller's write transaction: puts the log and its triggers
    // into a file that lacks them (when the log's name is taken by anything
    // but our table, drops the triggers that would write into it); forgets the entries before `before` (0: none), which
    // the document has followed already, as far as they fell behind the
    // entries the log keeps (see ChangeLogEntriesKept: another copy of this
    // program may stand at one of them still); and marks the save in the
    // log.
    // Our own writes leave no entries of rows (the triggers stay off for
    // them), so another copy of this program, which follows the file as
    // this one does, would take a commit of ours beside another program's
    // for the other program's alone: the mark, an entry of no table whose
    // key is writerId(), tells it that rows changed which the log does not
    // name.
    //
    // `rows` (the rows the save writes, known once its new records have
    // their keys) are named in the log beside the mark, so that another
    // copy of this program follows the save as it follows another
    // program's writes, row by row: the mark then says how many entries
    // after it are the save's own, and the entries of a save of this
    // store's are never taken for another program's (see saveMark). Null,
    // or more rows than MostRowsNamed: the mark alone, which has such a
    // copy read the file again as a whole (as a save of an earlier version
    // of ours has too).
    struct WrittenRow {
        const EntityDescription *root = nullptr;
        qint64 key = 0;
    };
    bool keepChangeLog(Connection &connection, qint64 before, const std::vector<WrittenRow> *rows, StoreError *error);
    // The most rows a save names: no more than one follow takes in place
    // (Context::MostRowsFollowed), since a follower would read the file
    // again whole after more anyway.
    static constexpr qint64 MostRowsNamed = 5000;
    // What the mark of a save (an entry of no table) says by its key: the
    // store that wrote it (writerId) and, when the save named its rows,
    // how many entries right after the mark they take. A key of 0 (the
    // log's first entry) is the mark of no store.
    struct SaveMark {
        qint64 writer = 0;
        bool namesRows = false;
        qint64 rows = 0;
    };
    static SaveMark saveMark(qint64 key);
    static const QByteArray ChangeLogTable;
    // How many of the last entries the log keeps at most, whoever writes:
    // more than a follower takes in place (Context::MostRowsFollowed).
    static constexpr qint64 ChangeLogEntriesKept = 10000;
    // The log is trimmed once every so many entries, not at each: a write
    // of another program's then costs one insert into the log, and the log
    // keeps between ChangeLogEntriesKept less this many and
    // ChangeLogEntriesKept of its last entries.
    static constexpr qint64 ChangeLogTrimEvery = 256;
    // The writer of the marks this store's saves leave in the log: random,
    // so that no other opening of the file (in this process or another) has
    // it, and never 0 (the log's first entry); below 2^49, so that a mark
    // that names rows holds their number beside it.
    qint64 writerId() const { return m_writerId; }
    // The log's last entry in the state the opening read; none without an
    // intact log.
    std::optional<qint64> openingLogEntry() const { return m_openingLogEntry; }

    // The schema version in the state the opening read, which the first
    // state of a context has.
    qint64 openingSchemaVersion() const { return m_openingSchemaVersion; }
    // The schema version the store last found acceptable: another one means
    // that tables, indexes or triggers changed since.
    qint64 checkedSchemaVersion() const { return m_schemaVersion.load(std::memory_order_acquire); }
    // SQLite's count of changes to the schema, as the connection reads the
    // file now (or within its transaction).
    static std::optional<qint64> schemaVersion(Connection &connection);
    // Reads the document values as the file now holds them, within the
    // connection's transaction (after another program's commits, which
    // clear them).
    bool readDocumentValues(Connection &connection);

    // Whether the check of every page (see Options) found the file intact,
    // once it is done; true without a check. A damaged file is marked so.
    bool checkedIntact(StoreError *error = nullptr);
    // Whether the check has answered, so that checkedIntact will not wait.
    bool integrityKnown();
    // Runs `then` on `receiver`'s thread once the check has answered (soon
    // after, when it has already); it replaces an earlier one. The receiver
    // calls forgetIntegrityNotice before it goes.
    void whenIntegrityKnown(QObject *receiver, std::function<void()> then);
    void forgetIntegrityNotice();
    // Lets a check held back (see Options) start; nothing without one.
    void releaseIntegrityCheck();
    // Runs first on the thread of every check started from now on, so that
    // a test can hold a check back; none by default.
    static void setIntegrityCheckGateForTesting(std::function<void()> gate);

    // Folds what the write-ahead log holds into the file itself and flushes
    // it, so that the file alone holds every save made so far (a copy of it
    // taken now is complete). Never waits: what readers of older states
    // still need stays in the log, and the answer is false (the rest is as
    // safe there as before; ask again later). From the thread that owns
    // the store.
    bool checkpoint(StoreError *error = nullptr);
    // Once another file stands at the path, the log beside it is found by
    // that file's readers (another program's, a revert's store) and taken
    // for that file's own. While nobody uses it for that file yet, it holds
    // this store's pages only: they go into the store's own file now, and
    // the log is emptied where no reader of ours holds it, so that none of
    // them is ever read as a page of the other file. Never waits; true
    // once the log is empty (false while a reader of ours holds some of it,
    // or where the path names this store's file still).
    bool foldLogAwayFromAnotherFile();
    // Once another file stands at the path, the store lets go of the log
    // and index beside it for good: what the log holds of ours goes into
    // the store's own file first (foldLogAwayFromAnotherFile, where nobody
    // uses the log for the other file yet), then every connection of the
    // store through them closes without folding or taking anything away,
    // and the store reads its own file through the descriptor it still
    // holds (Connection::openHeldFileAtRest), writing nothing. Nothing of
    // ours then maps the index or holds a lock on it: the other file's
    // programs read and write it as themselves, and a store of ours opened
    // on it (a revert's) is the only one of ours with the index. True once
    // done (at once where it was done before); false while the path names
    // the store's own file, and while a reader of ours still holds the log
    // (ask again: contexts let go of theirs at their next read, see
    // Context::readHeldFileOnly). From the thread that owns the store.
    bool letGoOfLogAtPath();
    bool hasLetGoOfLogAtPath() const { return m_letGoOfLog.load(); }
    // Whether a connection of ours (a context's on another thread, not
    // at its next read yet) still reads the store's file through the log
    // and index beside the path.
    bool logAtPathStillUsed() const;
    // A connection reading the store's own file through the descriptor it
    // holds, once it has let go of the log at the path; null before.
    std::unique_ptr<Connection> openHeldFile(StoreError *error) const;
    // The same fold on a thread of its own, through a connection of that
    // work's own: the copy of the log's pages and the flush to the disk
    // grow with what the log holds, and the window goes on answering
    // meanwhile. It folds only into the file the store has open: once the
    // path names another one (replaced or moved under the window), it
    // folds nothing and answers StoreError::ChangedElsewhere.
    // `then(folded, error)` is called on `receiver`'s thread once
    // it is done, unless the receiver has gone by then; a fold asked for
    // while one runs starts once that one is done. From the thread that
    // owns the store; the store waits for a fold under way as it closes.
    void checkpointMeanwhile(QObject *receiver, std::function<void(bool, const StoreError &)> then);
    // Folds begun on threads of their own so far (see checkpointMeanwhile).
    static quint64 checkpointsMeanwhileForTesting();
    // Runs on the thread of every fold made meanwhile before it folds, so
    // that a test can see where the work runs and hold it; none by default.
    static void setCheckpointGateForTesting(std::function<void()> gate);

    // Copies the file as this store reads it (through its own connection,
    // whatever the path now names) into `destination` by SQLite's backup,
    // replacing it in one step. For a file replaced or deleted under us.
    bool writeCopyAsRead(const QString &destination, StoreError *error);

    // Set when SQLite reports damage; a damaged store refuses to save.
    bool isDamaged() const { return m_damaged.load(); }
    // From any thread; the first time, `then` of whenDamaged is posted.
    void markDamaged();
    // Runs `then` on `receiver`'s thread once, when damage is first met
    // (soon after, when it has been met already); it replaces an earlier
    // one, and a null receiver takes it back.
    void whenDamaged(QObject *receiver, std::function<void()> then);

private:
    PersistentStore() = default;
    bool setUp(const QString &path, std::shared_ptr<const Model> model, const Options &options, StoreError *error);
    bool createFile(const QString &templatePath, bool *fromTemplate, StoreError *error);
    bool copyTemplate(const QString &templatePath, const QString &temporary);
    QString templatePath(const Options &options) const;
    // `writeAheadAtRest`: whether the file is in write-ahead mode with no
    // log beside it. The application id the header claims decides nothing:
    // a file rebuilt by SQLite's own tools (a dump read into a new file)
    // carries none, and whether a file is ours is told by what it holds
    // (readAndCheck); `claimedId` says what the header claims.
    bool checkHeader(StoreError *error, bool *writeAheadAtRest = nullptr, quint32 *claimedId = nullptr) const;
    bool readAndCheck(const Options &options, StoreError *error);
    bool migrate(const QString &fromVersion, const Options &options, StoreError *error);
    bool bringSchemaTo(const Model &model, StoreError *error);
    bool loadEntities(StoreError *error);
    // `opening`: the check of an opening, which also decides whether the
    // document values read vouch for anything; later, guards found missing
    // only mean that the next value written puts them back.
    bool checkSchemaObjects(Connection &connection, StoreError *error);
    // An index of another program's that saves could not keep in step is
    // refused as a change of another program's (ChangedElsewhere, its name
    // in `refusedIndex`), not as damage.
    bool checkTables(Connection &connection, StoreError *error, QString *refusedIndex = nullptr);
    // The document as its messages name it: the file's name, without the
    // folders it is in (a temporary file's path means nothing to anyone).
    QString documentName() const;
    std::vector<std::shared_ptr<const Model>> m_olderModels;
    // Counted among the stores of the process open at its path.
    bool m_counted = false;
    bool m_closed = false;
    // The connections openConnection handed out and not yet closed.
    struct Lent;
    std::shared_ptr<Lent> m_lent;
    // Waits while a store of ours closed on another file at `path` still
    // has a connection open there; false, with the reason, past the wait.
    static bool waitForStoresClosedAt(const QString &path, int milliseconds, StoreError *error);
    // The stores closed with connections still out, until those close.
    static std::vector<std::shared_ptr<Lent>> &closedWithConnectionsOut();
    // The opening's state of the file: SQLite's data version as the store's
    // own connection read it, and the schema's version.
    std::optional<qint64> m_openingDataVersion;
    std::atomic<qint64> m_schemaVersion{-1};

    QString m_path;
    QString m_uuid;
    std::shared_ptr<const Model> m_model;
    // Read from the threads that open connections (openConnection).
    std::atomic<bool> m_readOnly{false};
    // Read-only, and the file had no write-ahead log beside it when opened.
    std::atomic<bool> m_readAtRest{false};
    // Read-only, and its log was made by this opening (see ~PersistentStore).
    bool m_madeLogs = false;
    // The log beside the file was noted as this file's (see LogOwnership),
    // and the note goes with it.
    bool m_notedLog = false;
    // The application id the file's header claimed as it was opened.
    quint32 m_claimedId = 0;
    Connection::Mode readOnlyMode() const
    {
        return m_readAtRest ? Connection::Mode::ReadOnlyAtRest : Connection::Mode::ReadOnly;
    }
    std::unique_ptr<Connection> m_connection;
    // Set once the store let go of the log at its path (letGoOfLogAtPath):
    // read from the threads that open connections.
    std::atomic<bool> m_letGoOfLog{false};
    std::vector<TableLayout> m_tables;      // by root entity position in model().rootEntities()
    std::vector<int> m_tableOfEntity;        // by entity index
    std::vector<EntityLayout> m_entityLayouts;
    std::vector<int> m_entityIds;            // by entity index
    QHash<int, const EntityDescription *> m_entityById;
    mutable QMutex m_keyLock;
    std::vector<qint64> m_nextKey;           // by table
    std::atomic<bool> m_damaged{false};
    std::atomic<quint64> m_commitsMade{0};
    // The next keys after what the file holds and has recorded, read
    // through the connection within its transaction; none when unreadable.
    std::optional<std::vector<qint64>> keysAfterFile(Connection &connection) const;
    QMutex m_damageNoticeLock;
    QObject *m_damageReceiver = nullptr;
    std::function<void()> m_damageNotice;
    void postDamageNotice();
    // Who is told when the check on its thread ends.
    struct IntegrityNotice : std::enable_shared_from_this<IntegrityNotice> {
        QMutex lock;
        bool done = false;
        QObject *receiver = nullptr;
        std::function<void()> then;
        void finished();
        // Posts the delivery of `then` to `to`; with the lock held.
        void post(QObject *to);
    };
    // Opened once, by releaseIntegrityCheck or by whatever waits for the
    // answer; the work held back waits for it on its own thread.
    struct IntegrityHold {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
        void release();
        void wait();
    };
    std::shared_ptr<IntegrityHold> m_integrityHold;
    // A check or flush on a thread of its own, telling `notice` when done.
    template <typename Work>
    void startIntegrityWork(Work work);
    static std::function<void()> &integrityGate();
    QMutex m_integrityLock;
    std::shared_ptr<IntegrityNotice> m_integrityNotice;
    std::future<bool> m_integrityCheck;
    bool m_intact = true;
    // The fold of the log made meanwhile: its connection, opened by the
    // first such fold and used by one at a time, and the last one started.
    struct Folding {
        std::mutex lock;
        std::unique_ptr<Connection> connection;
    };
    std::shared_ptr<Folding> m_folding = std::make_shared<Folding>();
    // The file the store's own connection opened (see Connection::fileIdentity);
    // none when it could not be told, and then nothing is folded meanwhile.
    std::optional<Connection::FileIdentity> m_fileIdentity;
    std::future<void> m_fold;
    static std::function<void()> &checkpointGate();
    static std::function<void()> &closingCheckpointHook();
    void waitForFold();
    // Set by the opening's check when it gave up without reading the file
    // (another program kept it locked, or it was away from its name, for
    // as long as the check tries): the file is busy, not damaged, and the
    // check is run again for whoever asks next.
    std::shared_ptr<std::atomic<bool>> m_checkNotRun;
    std::function<bool()> m_checkWork;
    bool m_closing = false;
    mutable QMutex m_spareLock;
    mutable std::unique_ptr<Connection> m_spareConnection;
    mutable QMutex m_documentValuesLock;
    QHash<QString, QString> m_documentValues;
    // Whether the document's values read in the present state can be taken
    // at their word: the log ends where a save of a copy of ours (which
    // keeps them right) left it, so that no other program wrote since.
    std::atomic<bool> m_valuesGuarded{false};
    static const QByteArray ValuesLogEndKey;
    static std::optional<bool> logEndsWithOurSave(Connection &connection);
    bool writeSaveEntries(Connection &connection, const std::vector<WrittenRow> *rows, StoreError *error);
    // The triggers by which an earlier version had other programs' writes
    // clear the values (the log says as much, at no cost to them), by
    // trigger name, and whether the file holds any of them.
    QHash<QString, QByteArray> valueGuards() const;
    std::atomic<bool> m_earlierGuards{false};
    bool dropValueGuards(Connection &connection, StoreError *error) const;
    std::atomic<bool> m_changesLogged{false};
    std::optional<qint64> m_openingLogEntry;
    qint64 m_openingSchemaVersion = -1;
    // The log's triggers found are those of the version before this one.
    std::atomic<bool> m_earlierTriggers{false};
    std::atomic<quint64> m_writesBegun{0};
    std::atomic<int> m_writesUnderWay{0};
    // Drops every trigger of the log (of any version) and puts in ours.
    bool installChangeLogTriggers(Connection &connection, StoreError *error);
    // Drops every trigger of the log (of any version), within the caller's
    // transaction.
    bool dropChangeLogTriggers(Connection &connection, StoreError *error);
    static qint64 newWriterId();
    bool markChangeLog(Connection &connection, const std::vector<WrittenRow> *rows, StoreError *error);
    const qint64 m_writerId = newWriterId();
    // The statements that make the change log's triggers, by trigger name:
    // this version's, and the sets of the versions before, which are taken
    // for ours as they stand (never rewritten for being another version's,
    // but at an opening).
    QHash<QString, QByteArray> changeLogTriggers() const;
    std::vector<QHash<QString, QByteArray>> earlierChangeLogTriggers() const;
};

} // namespace platform
