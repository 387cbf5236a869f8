#pragma once

#include "platform/store/StoreError.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace platform {

class Statement;

// One SQLite connection with the settings every file we open gets
// (defensive mode, untrusted schema, no triggers or views from the file)
// and a cache of prepared statements.
class Connection {
public:
    // ReadOnlyAtRest reads a file that nobody writes while it is open
    // without locks and without the log, so it never sees a commit and
    // takes pages a writer moves under it for damage: only for a file with
    // no write-ahead log beside it that nobody can change (see
    // readsOnlyAtRest). Every other file is read through ReadOnly, which
    // follows other programs' commits.
    // ReadOnlyTold reads as ReadOnly does, and tells each page it reads
    // from the file to the reading thread's PageReadWatch: SQLite's own
    // progress handler is not called inside one long step of its own (the
    // walk of every tree of the file that starts its full check), where
    // the pages read are the only word of how far it has come.
    enum class Mode { ReadWrite, ReadOnly, ReadOnlyAtRest, Create, ReadOnlyTold };

    // Every mode but Create and ReadOnlyAtRest (which reads no log) first
    // has a log beside the file that we wrote for another file set aside
    // (see LogOwnership::admit), unless a connection of ours has the file
    // open already.
    static std::unique_ptr<Connection> open(const QString &path, Mode mode, StoreError *error);
    // The same look before anything else reads the file at `path` (its
    // header, whether a log is beside it).
    static bool admitLog(const QString &path, StoreError *error);
    struct FileIdentity;
    // Reads the file `file` names, which a descriptor of this process still
    // holds once another file took its path, as it lies, through that
    // descriptor: no lock, no log, nothing found by the path's name, so
    // nothing of it reaches the log and index beside the path, which are
    // the other file's. Nothing is written through it (every write is
    // refused as one to a file replaced). Null, with the reason, when no
    // descriptor of ours holds that file.
    static std::unique_ptr<Connection> openHeldFileAtRest(const FileIdentity &file, const QString &name,
                                                          StoreError *error);
    // How many connections of this process through the log and index
    // beside `path` have the file `file` open.
    static int openThroughLogAt(const QString &path, const FileIdentity &file);
    // While it lives, each page a ReadOnlyTold connection of the thread
    // that made it reads from its file is told to `read` first (which may
    // stop the statement under way with sqlite3_interrupt).
    class PageReadWatch {
    public:
        explicit PageReadWatch(std::function<void()> read);
        ~PageReadWatch();
        PageReadWatch(const PageReadWatch &) = delete;
        PageReadWatch &operator=(const PageReadWatch &) = delete;

    private:
        std::function<void()> m_read;
        const std::function<void()> *m_previous = nullptr;
    };
    // Reads a file without leaving anything beside it: with no write-ahead
    // log beside it the file is whole in itself and open nowhere, and is
    // read as it is (no locks, no shared-memory file); with one, through the
    // log, and the log's shared-memory file goes with the connection when
    // it was made for it and no other process has it.
    static std::unique_ptr<Connection> openToRead(const QString &path, StoreError *error);
    // Whether a file with no write-ahead log beside it is read at rest
    // (ReadOnlyAtRest): when nobody can change it (the immutable attribute,
    // a file system mounted read-only), and when no log can be made beside
    // it (a folder we may not write), the only way such a file reads at all.
    static bool readsOnlyAtRest(const QString &path);
    // A read-only connection to a file at rest makes its log and the log's
    // index beside it and cannot remove them as it closes. Once no
    // connection of this process has the file open, they go when nobody
    // else uses them and the log holds nothing (asked of the index's locks,
    // through a descriptor of our own, which would drop this process's
    // locks on it: hence only then).
    static void removeUnusedLogs(const QString &path);
    // Copies the database `from` reads through SQLite's online backup into
    // `destination`, replaced in one step, as one self-contained file. The
    // copy is read in one read transaction of `from` (its own, when it is in
    // one already), so it is one state of the file whatever other programs
    // commit meanwhile; it is written beside the target as
    // ".<name>.<32 hex digits>.tmp" first, and takes the name only once it
    // passes SQLite's full integrity check and is flushed. A copy that fails
    // the check fails with StoreError::Corrupt.
    // `check`, when given, runs the check in the caller's place (on a
    // thread of its own, say, while the window goes on answering), on the
    // copy written whole and closed: true when it passes, else false with
    // the first complaint.
    // What a full check said: the pages pass, they do not (a complaint
    // about them), or the check could not run at all (no memory, the file
    // could not be opened), which says nothing of the pages.
    enum class CheckAnswer { Intact, Damaged, NotRun };
    using CopyCheck = std::function<CheckAnswer(const QString &copy, QString *complaint)>;
    static bool backupInto(Connection &from, const QString &destination, StoreError *error,
                           const CopyCheck &check = CopyCheck());
    // A check that passes every copy, for a caller that checks the copy
    // itself once it has written more into it.
    static CopyCheck checkedLater();
    // The full check of the copy at `path`, on a connection of its own
    // (see passesIntegrityCheck), reporting how far it has come when
    // `progress` is given.
    static CheckAnswer copyIntegrity(const QString &path, QString *complaint,
                                     const std::function<void(double)> &progress = {});
    // Runs first on the checking thread of every copyIntegrity from now on,
    // after the copy was written, so that a test can act while a copy is
    // checked; none by default.
    static void setCopyCheckGateForTesting(std::function<void()> gate);
    static CheckAnswer integrityOf(sqlite3 *db, QString *complaint = nullptr, bool mapped = true);
    // For tests: runs between two steps of every backupInto (a step copies
    // CopyStepPages pages), where another connection may commit.
    static void setBetweenCopySteps(std::function<void()> hook);
    static constexpr int CopyStepPages = 256;
    // Whether the database `db` reads passes SQLite's full integrity check,
    // which also compares every index with its table (a quick check does
    // not); false, with the first complaint, when it fails or cannot run.
    // For copies of our own, which nobody else changes: the connection maps
    // the file into memory for the check, unless `mapped` is false (pages
    // read through a map are not counted among the pages it fetched, by
    // which a caller may show how far the check has come).
    static bool passesIntegrityCheck(sqlite3 *db, QString *complaint = nullptr, bool mapped = true);
    // Whether the database `db` reads passes SQLite's quick check: every
    // page read, the indexes not compared with their tables.
    static bool passesQuickCheck(sqlite3 *db);
    // The same check's answer, NotRun where SQLite could not read the file
    // for the moment (a lock, a log being set up) rather than finding it
    // damaged; `complaint` gets what SQLite said when it is not Intact (the
    // check's first finding, or the error that stopped it).
    static CheckAnswer quickCheckOf(sqlite3 *db, QString *complaint = nullptr);
    // What a check's failed statement says of the file: only a read that
    // failed says it is damaged; a lock, a log being set up or a lack of
    // memory keeps it from being read now and says nothing of its pages.
    static CheckAnswer checkAnswerAfterFailure(sqlite3 *db);
    // For tests: runs as each check of a file's pages starts, the full one
    // (`full`) or the quick one, so that a test can count them.
    static void setBeforeCheck(std::function<void(bool full)> hook);
    // Where a copy for `destination` is written first: beside it, hidden,
    // ".<name>.<32 hex digits>.tmp", so that an interrupted copy is known
    // as one (see Document::removeStaleCopies).
    static QString temporaryPathBeside(const QString &destination);
    // Flushes the finished copy at `temporary` to the disk, then gives it
    // the name `destination` in one step, without the logs of the file it
    // replaces; false, with the reason, when either fails.
    static bool placeCopy(const QString &temporary, const QString &destination, QString *failure);
    // Writes the finished copy at `temporary` into the database file at
    // `destination` through SQLite (its backup, one write transaction that
    // waits for other programs' writes like any), then removes the copy:
    // for a file other programs may be using with its log right now, where
    // a file renamed over it would meet the log they go on writing for the
    // file they opened, and they would meet the copy's. Every program then
    // sees one commit that makes the file the copy. PlacedInto::NotTaken
    // (the copy left as it is) where the destination cannot take it so (no
    // database there, another page size): the caller places it by name.
    enum class PlacedInto { Written, NotTaken, Failed };
    static PlacedInto writeCopyInto(const QString &temporary, const QString &destination, QString *failure);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }

    // A prepared statement kept for the connection's life, reset and ready;
    // null when SQLite refuses the text.
    Statement *cached(const QByteArray &sql);
    bool exec(const QByteArray &sql, StoreError *error = nullptr);

    // SQLite's count that moves on whenever another connection (of any
    // process) has committed to the file since this one last looked; none
    // when it cannot be read. Outside a transaction it looks at the file
    // now; inside one, at the state the transaction reads.
    std::optional<qint64> dataVersion();

    // Which file on the disk (device and inode) the connection has open,
    // as long as its path still names that very file; none once the file
    // was moved, replaced or deleted under it (or cannot be looked at).
    // Another file put at the path is then never taken for the one open.
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };
    std::optional<FileIdentity> fileIdentity() const;

    // Whether the path still names the file the connection opened, or
    // nothing, and the log's index beside it is the one this process uses;
    // false (StoreError::ChangedElsewhere) once another file stands there,
    // or once another program took the log and its index away (see
    // logTakenAway). Every write transaction asks before it begins and
    // commits, and every fold before it folds.
    bool stillAtItsPath(StoreError *error = nullptr) const;
    // Whether the index of the log beside `path` that this process maps is
    // no longer the one there (gone, or another file in its place). Closing
    // any descriptor of this process on a file drops every lock the process
    // holds on it (a panel that read the file to tell its kind): another
    // program then takes the file for unused, folds the log into it as it
    // closes and takes log and index away. Our connections would go on with
    // a log and index nobody else reads, see none of that program's later
    // commits, and fold pages of the state they hold over them. False where
    // this process maps no index of that path (a file not in write-ahead
    // mode, a file read as it lies).
    static bool logTakenAway(const QString &path);
    // Whether another file stands at the path and the log beside it is used
    // for that file (by another process, or by a connection of ours to
    // it), or the log was taken away (logTakenAway): the log is then no
    // longer this file's, and this connection neither folds it nor takes
    // it away. One nobody else uses holds this file's pages
    // only, and is folded into it before the other file's reader comes.
    bool logUsedByAnotherFile() const;
    // Runs twice as the connection closes: with false just before, its
    // handle still open (whoever may interrupt it from another thread lets
    // go of the handle then), and with true once it is closed and what it
    // leaves beside the file is taken away. The store that lent it learns
    // so that it is given back.
    void setWhenClosing(std::function<void(bool closed)> hook) { m_whenClosing = std::move(hook); }
    bool begin(bool immediate, StoreError *error = nullptr);
    // How a write waits for another program's write on this thread while
    // one is set: `tryAgain` asked until it answers true, or the wait
    // gives up (false). None set, SQLite's own wait blocks the thread.
    using WriteWait = std::function<bool(const std::function<bool()> &tryAgain)>;
    // Sets the wait of the current thread for as long as it lives.
    class WriteWaitScope {
    public:
        explicit WriteWaitScope(WriteWait wait);
        ~WriteWaitScope();
        WriteWaitScope(const WriteWaitScope &) = delete;
        WriteWaitScope &operator=(const WriteWaitScope &) = delete;

    private:
        WriteWait m_previous;
    };
    bool commit(StoreError *error = nullptr);
    void rollback();
    bool inTransaction() const;

    // The error SQLite reported last, mapped onto our codes.
    StoreError lastError(const QString &what) const;
    static StoreError::Code codeFor(int sqliteResult);

private:
    Connection() = default;
    // Whether no other connection of this process has the file this one
    // opened (by its device and inode).
    bool lastOnItsFile() const;
    // Whether another file than the one opened stands at the path now.
    bool pathNamesAnotherFile() const;
    // logTakenAway for this connection's file, while it is the only file of
    // ours open at its path.
    bool ownLogTakenAway() const;
    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QByteArray, Statement *> m_statements;
    // The shared-memory file this connection made, removed after it.
    // The log and its index were made for this connection (openToRead).
    bool m_madeLogs = false;
    // Counted among the connections of this process open on m_path.
    QString m_openFile;
    // Opened to read only: it cannot take away the log as it closes.
    bool m_readsOnly = false;
    // The file opened, as it was then (none when it could not be told).
    std::optional<FileIdentity> m_opened;
    std::function<void(bool)> m_whenClosing;
    // Reads through a descriptor a file another took the path of
    // (openHeldFileAtRest): the name the user knows it by.
    QString m_heldFileName;
};

} // namespace platform
