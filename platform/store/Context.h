#pragma once

#include "platform/foundation/Decimal.h"
#include "platform/store/Connection.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectID.h"
#include "platform/store/ObjectTable.h"
#include "platform/store/ObjectValues.h"
#include "platform/store/LoadArena.h"
#include "platform/store/StoreError.h"

#include <QHash>
#include <QPair>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QThread;
class QObject;
struct sqlite3_stmt;
struct sqlite3_value;

namespace platform {

class Connection;
class Model;
class ObjectSet;
class PersistentStore;
class UndoManager;
class Statement;
class AttributeDescription;
class RelationshipDescription;

// A scratch pad over a store: it owns the objects it inserts and fetches (one
// object per row: an identity map), records their changes for save and undo,
// keeps inverse relationships in step, applies delete rules when it processes
// pending changes, and saves everything in one SQLite transaction.
//
// A main-queue context belongs to the main thread; a private-queue context
// owns a thread of its own and is used through perform/performAndWait; a
// confinement context belongs to the thread that uses it. Each has its own
// SQLite connection and reads the last commit of the file: a save by any
// context of this process shows at the next read; a write by another program
// shows from the next boundary on (save, processPendingChanges, rollback,
// reset, refreshObject, the start of a perform block, or the thread's event
// loop going idle), since the reads between two boundaries share one read
// transaction. A context on a thread without an event loop should process
// its pending changes when a piece of work is done, so that it does not keep
// an old state of the file pinned.
class Context {
public:
    enum class ConcurrencyType { MainQueue, PrivateQueue, Confinement };
    // What a save does with an object that another context saved since this
    // one read it: fail the save (Error) or write our changes over it
    // (Overwrite: only the values we changed are written, and a row deleted
    // meanwhile is written back whole).
    enum class MergePolicy { Error, Overwrite };

    static const QString ObjectsDidChangeNotification;
    static const QString DidSaveNotification;
    // Posted when a save gave objects new keys (another program had taken
    // theirs meanwhile): ObjectIDsKey holds, in pairs, each object's old
    // and new ObjectID.
    static const QString ObjectIDsDidChangeNotification;
    static const QString ObjectIDsKey;
    // User-info keys of both notifications; values are ObjectLists.
    static const QString InsertedObjectsKey;
    static const QString UpdatedObjectsKey;
    static const QString DeletedObjectsKey;

    // A context on `store`; null (with the error) when no connection can be
    // opened. A main-queue context gets an undo manager.
    static std::unique_ptr<Context> create(std::shared_ptr<PersistentStore> store, ConcurrencyType type,
                                           StoreError *error = nullptr);
    ~Context();
    // Destroys the context with its objects freed on a thread of their own
    // (a pool's): freeing the objects of a document of 100,000 invoices
    // takes a tenth of a second and more, which a window going on to
    // another state (a revert, Save As) does not wait for. Everything else
    // of the context (its connections, observers, worker) goes here and
    // now. Objects still held (ObjectsHold) are freed once the last hold
    // goes.
    static void destroyMeanwhile(std::unique_ptr<Context> context);
    // The same in two steps, for an owner that must first see every view
    // let go of the objects: `letGo` destroys the context here and now and
    // hands back a hold on its objects, still alive; `freeMeanwhile` lets
    // go of that hold. Either way the objects of a context that went stay
    // alive, as inert objects (no context: they read what they held and
    // write nothing anywhere), for as long as any hold on them remains,
    // and are freed on the pool's thread as the last one goes: a pop-up,
    // a menu or a list that still shows one of them never reaches freed
    // memory, whenever the owner lets go.
    struct KeptObjects;
    struct ObjectsLetGo {
        std::shared_ptr<KeptObjects> kept;
        qsizetype count = 0;
    };
    static ObjectsLetGo letGo(std::unique_ptr<Context> context);
    static void freeMeanwhile(ObjectsLetGo objects);
    // For tests: runs on the thread that frees the objects of a context
    // destroyed meanwhile (or let go while held), with the objects, before
    // it frees them.
    using ObjectsFreedHook = std::function<void(const std::vector<ManagedObject *> &objects)>;
    static void setObjectsFreedMeanwhileHookForTesting(ObjectsFreedHook hook);
    // For tests: runs inside every look for other programs' commits, after
    // the store's counts of its own saves and of those under way are read
    // and before the file's version is, so that a test can place a save of
    // another context of the process in between.
    static void setOutsideLookHookForTesting(std::function<void()> hook);
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    PersistentStore *persistentStore() const { return m_store.get(); }
    const std::shared_ptr<PersistentStore> &persistentStorePointer() const { return m_store; }
    const Model &model() const;
    ConcurrencyType concurrencyType() const { return m_type; }

    // Runs `block` on the context's thread (queued), or runs it and waits.
    // Pending changes are processed after each block.
    void perform(std::function<void()> block);
    void performAndWait(const std::function<void()> &block);

    // None when the entity is unknown or abstract, or when the store has no
    // key left for it (the error says why; nothing is inserted).
    ManagedObject *insertNewObjectForEntityForName(const QString &entityName, StoreError *error = nullptr);
    void deleteObject(ManagedObject *object);
    // Applies delete rules, then posts ObjectsDidChangeNotification with the
    // objects inserted, updated and deleted since the last call.
    void processPendingChanges();
    // One save at a time: a save asked for while another is under way (its
    // wait for another program's write runs the event loop) writes nothing
    // and fails as Cancelled, for the one under way writes every change
    // once it gets the file.
    bool save(StoreError *error = nullptr);
    // How every save of this context waits for another program's write:
    // the owner's wait (one that keeps the windows answering and offers
    // Cancel), set once for every path that saves; none, SQLite's own.
    void setWriteWait(Connection::WriteWait wait) { m_writeWait = std::move(wait); }
    bool isSaving() const { return m_saving; }
    // Writes the unsaved changes into another file of the same store (a copy
    // of it, with the same keys), in one transaction; the context goes on
    // holding them as unsaved. For a copy of a file that can no longer be
    // written: a change of a row the copy lacks writes the object whole.
    // So does every object this context holds loaded of the tables (by
    // their root entity's name) of `wholeTables` whose row the copy lacks:
    // a copy that could not take those tables from the file still holds
    // what the windows show of them.
    bool writeChangesInto(const QString &path, StoreError *error = nullptr, const QStringList &wholeTables = {});
    bool hasChanges() const;
    // Whether reading the object's row, or one of its to-many relationships,
    // failed: what it shows of them is not what the file holds, and a figure
    // worked out from it stands on rows that read as missing.
    bool failedToRead(const ManagedObject *object) const { return m_unreadable.contains(object); }
    // Every save from now on writes value() under `key` among the store's
    // document values (PersistentStore::documentValue) in its own
    // transaction, so that the value always describes the data saved with
    // it; asked after the save's pending changes were processed. A save also
    // writes when nothing but that value changed.
    void setDocumentValueForSaves(const QString &key, std::function<std::optional<QString>()> value);
    // Asked by every save of this context inside its write transaction,
    // before anything is checked against the file or written: `file` reads
    // the file as it is at that moment, and nobody else can commit until
    // the save ends; `othersWrote` says whether anybody else may have
    // committed since the state this context reads (always, for a context
    // that does not hold its state). The check may change the objects the
    // save writes (it registers no undo step for that itself); false fails
    // the save with its error. For values that must stay apart from every other writer's
    // (a number handed out to one record only), which only the moment of
    // the write can tell.
    using WriteCheck = std::function<bool(Connection &file, bool othersWrote, StoreError *error)>;
    void setCheckBeforeWriting(WriteCheck check) { m_checkBeforeWriting = std::move(check); }
    // For such a check: the stored value of `attribute` of every row of
    // `entity` itself (not of its sub-entities) as `file` holds it, with the
    // row's key; no object is made or loaded. False, with the error, when
    // it cannot be read.
    bool readFileValues(Connection &file, const EntityDescription *entity, const QString &attribute,
                        const std::function<void(qint64 key, const QVariant &value)> &each,
                        StoreError *error = nullptr) const;
    // The same of the rows only whose stored text is one of `among`: what
    // a check asks of a few values reaches it without the rows of every
    // other one.
    bool readFileValuesAmong(Connection &file, const EntityDescription *entity, const QString &attribute,
                             const QStringList &among,
                             const std::function<void(qint64 key, const QVariant &value)> &each,
                             StoreError *error = nullptr) const;
    // The same of the row of `key` alone (nothing when the file has none).
    bool readFileValueOfRow(Connection &file, const EntityDescription *entity, const QString &attribute, qint64 key,
                            const std::function<void(qint64 key, const QVariant &value)> &each,
                            StoreError *error = nullptr) const;
    // For tests: runs after every read of the file's values above, with the
    // entity and how many rows it handed over.
    static void setFileValuesReadHookForTesting(std::function<void(const EntityDescription *, qsizetype)> hook);
    // A context that holds its state of the file reads one state of it
    // from its first read on, whatever other programs commit meanwhile:
    // their commits show in it only from its next save on (the document
    // decides before then whether it takes the file as it now is). Saves by
    // the other contexts of this process show as usual. Its saves go
    // through a connection of their own, which also looks out for other
    // programs' commits (SQLite's data version): see fileChangedElsewhere.
    // A save that finds such commits writes only when nothing it writes
    // clashes with them (a record both changed, a record it changes or
    // needs that the other program deleted, one it deletes that the other
    // program changed or added to), giving its new objects keys the file
    // has free then; otherwise it fails with StoreError::ChangedElsewhere
    // and the context goes on reading the state it held. Set before the
    // first read.
    void setHoldsFileState(bool holds);
    bool holdsFileState() const { return m_holdsState; }
    // Once the store let go of the log at its path (another file took the
    // path, PersistentStore::letGoOfLogAtPath), the context reads the
    // store's own file alone, as the descriptor the store holds reaches
    // it, and no longer through the log and index beside the path: the
    // read under way ends, the state held is let go of (the file no longer
    // changes), and the connections through the log close. A context does
    // so by itself at its next read; this does it now. From the context's
    // thread; false where the store has not let go.
    bool readHeldFileOnly();
    // Whether another program has committed to the file since the state
    // this context reads (looked at now); once true, true for good, also
    // after a save that wrote alongside those commits, since the objects
    // read before stand for the earlier state. Never for a context that
    // does not hold its state.
    bool fileChangedElsewhere() const;
    // Where the file's change log (PersistentStore::keepsChangeLog) ends
    // now, read through the writer of a context that holds its state; none
    // without a log. A copy of the file whose log ends at the same entry
    // (logEndOf) holds no commit made after this was read.
    std::optional<qint64> logEndNow() const;
    static std::optional<qint64> logEndOf(const QString &path);
    // How many times another program's commits were seen (looked at now):
    // a reading of the file made on another context holds for this one
    // while this count stays as it was when that reading began and
    // fileChangedElsewhere is false. Always 0 for a context that does not
    // hold its state.
    quint64 outsideCommitsSeen() const;
    // Another program's commits taken in place: what the file's change log
    // (PersistentStore::keepsChangeLog) names since the state this context
    // holds is read again, row by row, into the objects registered for
    // those rows, keeping every object (and the sets of loaded to-many
    // relationships) as it is where the file did not change it. Afterwards
    // the context holds the file as it now is, its undo stack is empty and
    // fileChangedElsewhere is false. The objects concerned, for the
    // screens: rows the file gained (as loaded objects, the registered
    // faults among them), objects whose rows changed or that stayed faults
    // (the values they held before, for loaded ones, in `before`), and
    // objects whose rows the file lost (now as deleted and saved).
    struct FileChanges {
        ObjectList inserted;
        ObjectList updated;
        ObjectList deleted;
        // The to-one relationships the updated and deleted objects had
        // before, by object: what they pointed to may need its figures
        // worked out again.
        QHash<ManagedObject *, ObjectList> formerTargets;
        // The rows read from the file to take the commits: the log's
        // entries and the rows they name.
        qsizetype rowsRead = 0;
        // Of the rows the entries name, those taken as read ahead (see
        // readAheadForFollow) rather than read on the owning thread.
        qsizetype rowsReadAhead = 0;
        // The pages of the file that had to be read for it (those not in
        // the connections' caches), whether the commits were taken or not.
        qint64 pagesRead = 0;
    };
    // False, with nothing changed in the objects, when the commits cannot
    // be taken so: unsaved changes, no intact log (or entries of it
    // forgotten), more entries than MostRowsFollowed, no entry at all for
    // a commit seen (a writer that keeps no log), the mark of a save of
    // another copy of this program that names no rows (an earlier
    // version's, or one of more rows than are followed), or the schema
    // changed;
    // the document then reads the file again as a whole. Also false, with
    // StoreError::CannotOpen and nothing changed, when what moved the
    // file's version is another program's write still under way (it
    // started the file's log afresh, its commit is not in yet): nothing is
    // known of it until it ends, and the caller follows again later.
    // `read`: the rows read ahead of the follow (see readAheadForFollow),
    // taken in place of reading them here when they were read after the
    // entry the context stands at (read here otherwise, as they are when
    // the reading ahead could not read them all). Commits landed since the
    // reading: the rows their entries name are read here, the others taken
    // as read, unless those entries outnumber the ones read ahead; then,
    // as for rows read ahead from another start, false, with
    // StoreError::CannotOpen and nothing changed (they are read ahead
    // again).
    struct FollowRead;
    bool followFile(FileChanges *changes, StoreError *error = nullptr, const FollowRead *read = nullptr);
    static constexpr qsizetype MostRowsFollowed = 5000;
    // Goes on over `store`, a copy of the file taken of the state this
    // context reads (all of its saves in, another program's commits not
    // taken: none), as that state: every object, unsaved change and undo
    // step stays as it is, and the next save writes into the copy. The
    // copy must be of the same model and store identity (the objects' IDs
    // name it). False, with the error and the context on its own store,
    // when the copy cannot be read through or is no such copy.
    // With `othersInCopy`, the copy also holds commits of another
    // program's that this state lacks (made to the file before it was
    // copied): they are news of the copy's, as any other program's commit
    // to the file is (fileChangedElsewhere), followed from where this
    // state stands in the log the copy carries, and the next save checks
    // its changes and its new records' keys against them.
    bool moveToStore(std::shared_ptr<PersistentStore> store, StoreError *error = nullptr, bool othersInCopy = false);
    // Reading the rows of a large commit ahead of its follow, through a
    // connection of its own on another thread, leaves the owning thread
    // only taking them in. Where that reading starts: the entry of the log
    // the context stands at and the schema it read, asked on the owning
    // thread; none when no follow could start there (see followFile), or
    // when the log holds fewer than `entries` entries after it (a follow
    // that small reads its rows quicker than a thread is started).
    // The reading holds the store weakly: the store's owner decides when
    // its connections close (see PersistentStore::close), and a store let
    // go of meanwhile has nothing read.
    struct FollowStart {
        std::weak_ptr<PersistentStore> store;
        qint64 logSeen = 0;
        qint64 schemaSeen = -1;
    };
    std::optional<FollowStart> followReadAheadStart(qint64 entries);
    // On any thread: the entries of the log after start.logSeen and the
    // rows they name, in one state of the file. Incomplete (nothing to
    // take) when the entries are no follow's (followFile says why then).
    struct FollowRead {
        qint64 logSeen = 0;
        qint64 schemaSeen = -1;
        // The last entry read, and how many entries were read.
        qint64 last = 0;
        qsizetype entries = 0;
        bool complete = false;
        // The columns of each row named, as the table's select list has
        // them; none for a row the file no longer holds.
        QHash<QPair<const EntityDescription *, qint64>, qsizetype> rowIndex;
        std::vector<std::vector<sqlite3_value *>> rows;
        FollowRead() = default;
        FollowRead(const FollowRead &) = delete;
        FollowRead &operator=(const FollowRead &) = delete;
        ~FollowRead();
    };
    static std::shared_ptr<const FollowRead> readAheadForFollow(const FollowStart &start);
    // Copies the file as this context reads it (the state it holds) into
    // `destination`, replacing it in one step.
    bool writeCopyAsRead(const QString &destination, StoreError *error = nullptr,
                         const Connection::CopyCheck &check = Connection::CopyCheck());

    // Forgets every unsaved change (and the undo stack). The memberships
    // the restored to-ones may have moved are read again on use, which
    // visits every object of the context; a context about to be let go
    // (LettingGo: nobody reads through its objects any more) is spared
    // that walk, which grows with the document.
    enum class RollbackFor { GoingOn, LettingGo };
    void rollback(RollbackFor use = RollbackFor::GoingOn);
    // For tests: runs after every rollback with the number of objects its
    // walk over the context visited.
    static void setRollbackVisitHookForTesting(std::function<void(qsizetype)> hook);
    // Forgets every change and turns every object back into a fault; the
    // objects stay valid and read the store again on first use.
    void reset();
    // Reads the object again from the store; with mergeChanges, an object
    // with unsaved changes keeps them.
    void refreshObject(ManagedObject *object, bool mergeChanges);

    ObjectList executeFetchRequest(const FetchRequest &request, StoreError *error = nullptr);
    // For tests: runs on the reading thread as every readStoredValues starts
    // reading its table, with the context and the entity read.
    static void setStoredValuesReadHookForTesting(std::function<void(const Context *, const EntityDescription *)> hook);
    // For tests: runs on the fetching thread after every fetch that read,
    // with the context, the entity fetched and how many objects it answered.
    static void setFetchedHookForTesting(std::function<void(const Context *, const EntityDescription *, qsizetype)> hook);
    qsizetype countForFetchRequest(const FetchRequest &request, StoreError *error = nullptr);

    // One row of readStoredValues: its object's entity and key, and the
    // stored values asked for, by position.
    class StoredRow {
    public:
        const EntityDescription *entity() const { return m_entity; }
        qint64 key() const { return m_key; }
        // The row's object when this context has it registered (loaded or a
        // fault), else null.
        ManagedObject *registeredObject() const;
        bool isNull(int value) const;
        std::optional<Decimal> decimal(int value) const;
        // Integers and booleans; a to-one relationship reads as the key of
        // its destination.
        std::optional<qint64> integer(int value) const;
        // Texts; a null string for none.
        QString text(int value) const;

    private:
        friend class Context;
        const Context *m_context = nullptr;
        const EntityDescription *m_entity = nullptr;
        qint64 m_key = 0;
        // The row's values, taken from the statement once each.
        std::vector<sqlite3_value *> m_values;
    };
    // Reads the stored values of `keys` (attributes or to-one relationships
    // of the request's entity or of its sub-entities) of every row the
    // request finds, straight from the store: no object is
    // made or loaded, and this context's unsaved changes are not applied
    // (see hasChangesForEntity), nor its loaded objects' values. The
    // predicate must have an SQL form. The rows come in the order of the
    // request's sorts, which must be plain ones on stored values or to-one
    // relationships (by their destination's key) and order as SQLite
    // compares the stored values, then in key order; limit and offset are
    // ignored. The rows are read through a small page cache, so a read of a
    // whole table does not grow this context's cache to the table's size.
    // `each` runs while the rows are read and must not use the context.
    // False, with the error, when the request cannot be read so.
    bool readStoredValues(const FetchRequest &request, const QStringList &keys,
                          const std::function<void(const StoredRow &row)> &each, StoreError *error = nullptr);
    // The stored values of `keys` of the members of one object's to-many
    // relationship `relationship` as the store holds them, in the order in
    // which the relationship loads them (by key), without making or loading
    // any object: for a figure of one object that would otherwise load every
    // member. The same terms as readStoredValues (no unsaved change applied);
    // false, with the error, for an object not in the store or a
    // relationship or key that cannot be read so.
    bool readStoredValuesOfMembers(const ManagedObject *object, const QString &relationship, const QStringList &keys,
                                   const std::function<void(const StoredRow &row)> &each,
                                   StoreError *error = nullptr);
    // Loads the to-many relationship `key` of every object of the list, with
    // its members' rows, in a few reads of the store instead of one or more
    // per object; afterwards each object's relationship reads as it would
    // have read on its own. Objects without the relationship or not yet
    // saved are left as they are; of a relationship loaded already, only
    // the rows of the members not loaded yet are read.
    void prefetchToManyRelationship(const ObjectList &objects, const QString &key);
    // Loads the objects of the list that are still faults in a few reads of
    // the store instead of one each (a list about to show them).
    void loadFaults(const ObjectList &objects);
    // Whether this context has unsaved insertions, updates or deletions of
    // objects that share the entity's table.
    bool hasChangesForEntity(const EntityDescription *entity) const;

    // The object of an ID, as a fault when it is not loaded yet (not checked
    // against the store).
    ManagedObject *objectWithID(const ObjectID &id);
    // The object of an ID, loaded; null when the store has no such row or
    // its deletion was processed.
    ManagedObject *existingObjectWithID(const ObjectID &id, StoreError *error = nullptr);
    ManagedObject *objectRegisteredForID(const ObjectID &id) const;
    std::optional<ObjectID> managedObjectIDForURIRepresentation(const QUrl &uri) const;
    // Object IDs are permanent from insertion on.
    bool obtainPermanentIDsForObjects(const ObjectList &, StoreError * = nullptr) { return true; }

    UndoManager *undoManager() const { return m_undoManager.get(); }
    void setUndoManager(std::unique_ptr<UndoManager> undoManager);
    // Values the user typed are set between these, in nested pairs: one
    // set to what its object already holds still counts as set by the
    // user (the object is changed, with nothing new to write), so that a
    // save meets another program's change of that value as it meets one of
    // any other value typed (StoreError::ChangedElsewhere) instead of
    // taking the value back to what the user typed without a word.
    void beginTypedValues() { ++m_typedValues; }
    void endTypedValues() { --m_typedValues; }
    // Values typed over another program's change of them (an editor kept
    // the user's typing while the window took that change) are set between
    // these, in nested pairs, inside beginTypedValues, on the main thread:
    // the value the user saw as the typing began is gone, so the save tells
    // the clash (StoreError::ChangedElsewhere) whatever the file holds,
    // unless it holds what was typed. For every context: the editor knows
    // no object.
    static void beginTypedOverChange();
    static void endTypedOverChange();
    // What a control only shows goes nowhere: between these, in nested
    // pairs on the thread that runs the controls, a value or a to-one set on
    // an object the file holds (by whatever listener a control that the user
    // did not change tells of its end) is dropped, so that leaving a field
    // untouched never writes back what it showed, in its own writing (none
    // as 0, 95 as 95.00) or as it was before another program changed it.
    // Objects not saved yet take their values as ever: they are the user's.
    static void beginShownValues();
    static void endShownValues();
    static bool isInShownValues();
    // Undo registration off and back on, in nested pairs, around changes
    // that are no step of the user's; pending changes are processed at both
    // ends, so each lands on its side. The end of a pair says whether
    // anything changed inside it.
    void disableUndoRegistration();
    bool enableUndoRegistration();
    // Goes up with every change recorded (values, relationships, inserts,
    // deletes), and whenever objects may hold other values than before
    // (rollback, reset, refresh).
    quint64 changeSerial() const { return m_changeSerial; }
    // The objects whose values may differ from what they held at `serial`
    // (a changeSerial() of before), each at least once, in `changed`; false
    // when that cannot be told: a rollback came between, or more changes
    // than are kept.
    bool objectsChangedSince(quint64 serial, std::vector<const ManagedObject *> &changed) const;
    // The saves made by this context.
    quint64 ownCommits() const { return m_ownCommits; }
    // Goes up with every save by any context of this process: a fetch after
    // it may find what another context saved.
    static quint64 commitsOfProcess();
    // The answer of a lookup kept for as long as it cannot differ: until the
    // next change of this context (undo, rollback and reset included), the
    // next commit of any context of the process, or the end of the read
    // transaction it was read in (after which another program's write may
    // show). For lookups asked far more often than their answer changes;
    // null when nothing current is kept under the key.
    ManagedObject *rememberedObject(const QString &key) const;
    void rememberObject(const QString &key, ManagedObject *object);
    MergePolicy mergePolicy() const { return m_mergePolicy; }
    void setMergePolicy(MergePolicy policy) { m_mergePolicy = policy; }

    ObjectList insertedObjects() const;
    ObjectList updatedObjects() const;
    ObjectList deletedObjects() const;
    ObjectList registeredObjects() const;

private:
    friend class ManagedObject;
    friend class ObjectsHold;
    struct FetchPlan;
    class TextPool;

    // Reads the rows of the keys of the entity's table into their objects,
    // a fixed number of keys at a time (one prepared statement serves all).
    void readRowsOfKeys(const EntityDescription *entity, std::vector<qint64> &keys);
    static constexpr int KeysPerReading = 200;
    // Hands on every row of a statement of the stored values' reads.
    bool eachStoredRow(Statement *s, qsizetype values, const std::function<void(const StoredRow &row)> &each,
                       StoreError *error);
    // Notes the connection's last error as a failed read (of `what`);
    // always false.
    bool readFailed(StoreError *error, const QString &what = QStringLiteral("Reading values"));

    // The unsaved changes of one kind, counted by root entity, so that a
    // fetch tells at once whether its table has any.
    class ChangeSet {
    public:
        bool insert(ManagedObject *object);
        bool remove(ManagedObject *object);
        bool contains(ManagedObject *object) const { return m_objects.contains(object); }
        void clear();
        bool isEmpty() const { return m_objects.isEmpty(); }
        bool hasRoot(const EntityDescription *root) const;
        const QSet<ManagedObject *> &objects() const { return m_objects; }
        QSet<ManagedObject *>::const_iterator begin() const { return m_objects.cbegin(); }
        QSet<ManagedObject *>::const_iterator end() const { return m_objects.cend(); }

    private:
        QSet<ManagedObject *> m_objects;
        std::vector<qsizetype> m_byRoot; // by the root entity's index
    };
    enum HookMode : unsigned { NoHooks = 0, OwnHooks = 1, InverseHooks = 2, AllHooks = 3 };
    static std::function<void(const Context *, const EntityDescription *)> &storedValuesReadHook();

    Context(std::shared_ptr<PersistentStore> store, ConcurrencyType type);

    // Objects.
    ManagedObject *registered(const EntityDescription *entity, qint64 key) const;
    ManagedObject *faultFor(const EntityDescription *entity, qint64 key);
    ManagedObject *adopt(const EntityDescription *entity, qint64 key, bool fault);
    void registerObject(ManagedObject *object);
    void unregisterObject(ManagedObject *object);
    template <typename F>
    void forEachObject(F f) const
    {
        for (const ObjectTable &table : m_identity)
            table.forEach(f);
        for (ManagedObject *object : m_unregistered)
            f(object);
    }
    int tableOf(const EntityDescription *entity) const { return m_tableOf[size_t(entity->index())]; }
    void fillFromRow(ManagedObject *object, const Statement &row, TextPool *texts);
    // The same from the columns `cell(c)` gives, as the select list has them.
    template <typename Cell>
    void fillFromCells(ManagedObject *object, const Cell &cell, TextPool *texts);
    bool fire(ManagedObject *object);
    ManagedObject *objectFromRow(const Statement &row, std::vector<ManagedObject *> &awakened, TextPool *texts);
    void clearValues(ManagedObject *object);
    // The members of a to-many relationship while they are loaded, or null.
    static ObjectSet *loadedSet(const ManagedObject *object, const RelationshipDescription *relationship);
    // The saved values of an object changed since its last save, or null.
    const ObjectValues *snapshotOf(const ManagedObject *object) const;
    void dropSnapshot(ManagedObject *object);

    // Changes.
    void setAttribute(ManagedObject *object, const AttributeDescription *attribute, const QVariant &value,
                      bool hooks);
    void setToOne(ManagedObject *object, const RelationshipDescription *relationship, ManagedObject *target,
                  unsigned hooks);
    void setToOneSlot(ManagedObject *object, const RelationshipDescription *relationship, ManagedObject *target);
    void addToMany(ManagedObject *object, const RelationshipDescription *relationship, ManagedObject *member,
                   bool hooks);
    void removeFromToMany(ManagedObject *object, const RelationshipDescription *relationship,
                          ManagedObject *member, bool hooks);
    void replaceToMany(ManagedObject *object, const RelationshipDescription *relationship,
                       const ObjectList &members, bool hooks);
    ObjectSet &toManySet(ManagedObject *object, const RelationshipDescription *relationship);
    void willChange(ManagedObject *object);
    // Counts a change: of `object`, or of what cannot be named (none).
    void noteChanged(const ManagedObject *object);
    void noteUpdated(ManagedObject *object);
    void registerUndo(std::function<void()> action);
    void undelete(ManagedObject *object);
    void touchedByUndo(ManagedObject *object, unsigned event);
    void applyDeleteRules(ManagedObject *object, std::vector<ManagedObject *> &work);
    void scheduleProcessing();
    void checkpoint();
    void settleUndoStep();
    void deliverSnapshotEvents();
    bool isDirtyFamily(const EntityDescription *root) const;
    void indexToOnes(ManagedObject *object);

    // Fetching.
    // Where a fetch's rows are and how they are ordered: `from` is the
    // statement's "FROM ... WHERE ..." and `order` its ORDER BY list before
    // the key; `columns` the same sorts one by one (a text one compared
    // with the "utf16order" collation).
    struct KeyOrder {
        struct Column {
            QByteArray name;
            bool ascending = true;
            bool text = false;
        };
        QByteArray from;
        QByteArray order;
        std::vector<Column> columns;
    };
    // The keys and entities of the rows in order, then by key. Sorted here:
    // SQLite's sorter copies each row into a record and compares records in
    // its virtual machine, several times slower. SQLite sorts when there is
    // no sort, or a value is one that is not compared here (bytes, a text in
    // a number's column, a character beyond the Basic Multilingual Plane).
    // False when a statement fails.
    bool orderedKeys(const KeyOrder &order, const std::function<void(Statement &)> &bind,
                     std::vector<std::pair<qint64, int>> &keys);
    bool runFetch(const FetchRequest &request, const EntityDescription *entity, ObjectList &out,
                  StoreError *error);
    bool loadRows(const QByteArray &sql, const std::function<void(Statement &)> &bind,
                  std::vector<ManagedObject *> &out, StoreError *error);
    // The same from a statement that reads only the keys and entities of
    // the rows, reading the rows of the objects not loaded yet by key; none
    // (and nothing done) when most rows are not loaded, or the statements
    // cannot be made.
    std::optional<bool> loadRowsKeysFirst(const QByteArray &keysSql, const EntityDescription *entity,
                                          const std::function<void(Statement &)> &bind,
                                          std::vector<ManagedObject *> &out, StoreError *error);
    // The same from a statement that reads only the keys, in order, and one
    // that reads the rows by key: the rows in the keys' order. None when the
    // keys' statement cannot be made or run, or the two statements may have
    // read different states of the file (the rows read stay loaded).
    std::optional<bool> loadRowsInKeyOrder(const KeyOrder &order, const QByteArray &rowsSql,
                                           const std::function<void(Statement &)> &bind,
                                           std::vector<ManagedObject *> &out, StoreError *error);
    // The same from a statement that reads only the keys and entities of
    // the rows: the objects not loaded yet are left faults, tied to this
    // answer so that firing one loads `batchSize` of them (see fireBatch).
    bool loadKeysAsFaults(const KeyOrder &order, const EntityDescription *entity,
                          const std::function<void(Statement &)> &bind, int batchSize,
                          std::vector<ManagedObject *> &out, StoreError *error);
    // Fires the fault with the faults that follow it in the answer it was
    // left in, in one statement; false when the answer is no longer known
    // or the fault's row was not read.
    bool fireBatch(ManagedObject *object);
    // The cached statement that reads up to KeysFirstBatch rows of the
    // entity's table by key (a key may repeat to fill the list).
    Statement *rowsByKeyStatement(const EntityDescription *entity);
    // A fetch reads keys first from this many objects of its table on, and
    // reads the other rows this many at a time.
    static constexpr qsizetype KeysFirstObjects = 1024;
    static constexpr int KeysFirstBatch = 200;
    // How many keys tell whether most rows are loaded already.
    static constexpr size_t KeysFirstSample = 4096;
    void noteStoreError(const StoreError &error);
    QSet<const ManagedObject *> m_unreadable;
    void beginRead();
    // Ends the read transaction at a boundary; a context that holds its
    // state keeps it unless `release`.
    void endRead(bool release = false);

    // Holding the state of the file (see setHoldsFileState).
    // Whether the writer connection finds other programs' commits since it
    // last looked; `absorb` takes them for part of the state about to be
    // read (before a first read) rather than news.
    bool lookForOutsideCommits(bool absorb) const;
    // The first state of the file a context that holds its state takes:
    // the writer looks from now on, and whatever another program committed
    // since the store's opening counts as news.
    void takeFirstState();
    // A save of a context that holds its state, through the writer.
    bool saveHeld(bool writesValue, const std::optional<QString> &value, StoreError *error);
    // Within the writer's transaction, after other programs' commits: false
    // (with the error) when a change to save clashes with what the file now
    // holds; the objects to be updated or deleted take the file's versions.
    bool checkChangesAgainstFile(Connection &writer, StoreError *error);
    bool checkBeforeWriting(Connection &file, bool othersWrote, StoreError *error);
    // The stored value of `attribute` of the rows of `entity` that `where`
    // picks (a condition in SQL on the attribute's column, as named to it;
    // its parameters from 2 on bound by `bind`), or of every row without.
    bool readFileValuesWhere(Connection &file, const EntityDescription *entity, const QString &attribute,
                             const std::function<QByteArray(const QByteArray &column)> &where,
                             const std::function<void(Statement &)> &bind,
                             const std::function<void(qint64 key, const QVariant &value)> &each,
                             StoreError *error) const;
    // Within the writer's transaction: the new objects whose keys the file
    // has taken meanwhile get free ones.
    bool giveNewObjectsFreeKeys(Connection &writer, QVariantList *changedIDs, StoreError *error);
    void changeKey(ManagedObject *object, qint64 key);
    // The bookkeeping of a save whose transaction is in.
    void didSave();

    // Saving.
    bool writeChanges(StoreError *error);
    // Within the save's transaction, before writeChanges: the file's log
    // kept (PersistentStore::keepChangeLog), forgetting what came before
    // `before`, and marked with the rows the save writes.
    bool keepChangeLog(qint64 before, StoreError *error);
    // The objects loaded of the tables named whose rows the file of the
    // current connection lacks, written whole (see writeChangesInto).
    bool writeLoadedObjectsLacking(const QStringList &tables, StoreError *error);
    bool insertRow(ManagedObject *object, StoreError *error);
    bool updateRow(ManagedObject *object, StoreError *error);
    bool deleteRow(ManagedObject *object, StoreError *error);

    std::shared_ptr<PersistentStore> m_store;
    std::unique_ptr<Connection> m_connection;
    ConcurrencyType m_type;
    QString m_documentValueKey;
    std::function<std::optional<QString>()> m_documentValue;
    WriteCheck m_checkBeforeWriting;
    MergePolicy m_mergePolicy = MergePolicy::Error;
    std::unique_ptr<UndoManager> m_undoManager;
    quint64 m_undoObserver = 0;

    // The answers of the latest fetches that left faults: their keys in
    // order, and by key. An answer is known by its number, in the slot of
    // that number modulo the count; a later answer takes an earlier one's
    // slot, and the faults of the earlier one then fire one by one.
    struct FaultBatch {
        quint16 id = 0;
        int size = 0;
        const EntityDescription *entity = nullptr;
        std::vector<qint64> keys;
        std::vector<std::pair<qint64, quint32>> byKey;
    };
    std::array<FaultBatch, 8> m_faultBatches;
    quint16 m_lastBatchId = 0;

    // Where loaded objects' value blocks come from once the context loads in bulk.
    LoadArena m_loadArena;
    // Where the objects go when the context does while holds on them
    // remain (ObjectsHold counts itself in here).
    std::shared_ptr<KeptObjects> m_kept;
    // Turns every object into an inert one and hands them to m_kept.
    void keepObjects();
    // Every object of the context is owned by one of these: the registered
    // ones by their table's identity map, the others (dropped insertions,
    // saved deletions, which undo may bring back) by the set.
    std::vector<ObjectTable> m_identity; // by table
    QSet<ManagedObject *> m_unregistered;
    std::vector<int> m_tableOf;                            // by entity index
    std::vector<QByteArray> m_insertSql;                   // by table
    // The saved values of the objects changed since the last save.
    std::unordered_map<const ManagedObject *, ObjectValues> m_snapshots;
    ChangeSet m_inserted;
    ChangeSet m_updated;
    ChangeSet m_deleted;
    // Inserted and updated objects by what their to-one relationships point
    // at (entries may be stale: check the slot), so that loading a to-many
    // relationship looks only at the unsaved changes that can belong to it.
    QMultiHash<ManagedObject *, ManagedObject *> m_pointedBy;
    QSet<ManagedObject *> m_pendingInserted;
    QSet<ManagedObject *> m_pendingUpdated;
    QSet<ManagedObject *> m_pendingDeleted;
    QHash<ManagedObject *, unsigned> m_undoTouched;
    // Inside beginTypedValues: how deep; and the attributes (by index) the
    // user set to the value they held, by object, since the last save.
    int m_typedValues = 0;
    QHash<const ManagedObject *, QSet<int>> m_restated;
    // Of those, the ones typed over another program's change.
    QHash<const ManagedObject *, QSet<int>> m_typedOver;
    quint64 m_changeSerial = 0;
    // Which object each change since m_journalFrom was of, by serial.
    std::vector<std::pair<quint64, const ManagedObject *>> m_journal;
    quint64 m_journalFrom = 0;
    quint64 m_ownCommits = 0;
    std::vector<quint64> m_serialsAtDisable;
    bool m_processing = false;
    QMetaObject::Connection m_idleConnection;
    // Holding the state of the file: the writer connection, what it read
    // of SQLite's data version last, the saves of the store's contexts it
    // knew of then and when the held state was read, and what it found.
    bool m_holdsState = false;
    // Reads the store's own file through its descriptor (readHeldFileOnly).
    bool m_readsHeldFile = false;
    bool m_heldBefore = false;
    Connection::WriteWait m_writeWait;
    bool m_saving = false;
    mutable std::unique_ptr<Connection> m_writer;
    mutable std::optional<qint64> m_writerVersion;
    mutable quint64 m_storeCommitsAtLook = 0;
    // The writes of the store's contexts begun as the writer last looked.
    mutable quint64 m_storeWritesAtLook = 0;
    quint64 m_storeCommitsAtRead = 0;
    mutable quint64 m_outsideSeen = 0;
    mutable bool m_changedElsewhere = false;
    // The last entry of the file's change log that the objects stand for
    // (none: the file kept no log when the state was taken).
    std::optional<qint64> m_logSeen;
    // The schema version of the state the objects stand for: another one
    // in the file is another program's change of tables, indexes or
    // triggers (a trigger of the log's dropped among them), since our own
    // saves move it along with the changes they make.
    qint64 m_schemaSeen = -1;
    std::optional<qint64> readLastLogEntry();
    // Whether the log, read through `connection`, holds an entry after
    // m_logSeen that is not the mark of a save of this store's (or holds
    // what cannot be told so), each entry read with bounded work; false
    // when the file keeps no log.
    bool logHoldsOthersEntries(Connection &connection) const;
    // Takes a member out of every loaded set of the inverse of `relationship`
    // among the registered objects it may point to (but `keep`'s), for an
    // object whose former destination is not known.
    void leaveInverseSets(ManagedObject *object, const RelationshipDescription *relationship, ManagedObject *keep);
    // The read transaction this context keeps between reads (see beginRead).
    bool m_reading = false;
    quint64 m_readCommits = 0;
    QMetaObject::Connection m_readIdleConnection;
    // Goes up whenever a read transaction ends.
    quint64 m_readEpoch = 0;
    struct Remembered {
        ManagedObject *object = nullptr;
        quint64 changeSerial = 0;
        quint64 commits = 0;
        quint64 readEpoch = 0;
    };
    QHash<QString, Remembered> m_remembered;
    // The statements of readStoredValuesOfMembers by relationship and keys.
    QHash<QPair<const RelationshipDescription *, QString>, QByteArray> m_memberSql;

    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
};

} // namespace platform
