#pragma once

#include "platform/store/StoreError.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform {

// Which file each write-ahead log we write belongs to.
//
// SQLite finds a file's log by the file's name ("name-wal") and nothing in
// the log says which file it was written for: its header holds salts and a
// checkpoint count, no identity of the file. A log a killed run of ours
// left beside a name that another file has taken since (a sync program's
// copy renamed over it, an older copy put back) is taken by the next
// reader of that name for the new file's own, and its pages, folded in,
// damage that file or silently put our pages into it.
//
// So before the first page of ours lands in a log, a note in
// $XDG_STATE_HOME/billwright/logs says which file (device, inode and birth
// time) the log beside that name belongs to, and which log it is (the same
// of the log file itself, once it exists). Before anything lets SQLite read
// a log it finds beside a name, admit() looks: a log we noted for a file
// other than the one now at the name is set aside (renamed, kept) and the
// file is read as it is. Any other log is read as usual: one we never noted
// (another program's, the sqlite3 shell's, beside its own file), one noted
// for the very file at the name (our own after a kill, which the opening
// folds in), and one made anew since our note (the log file itself is
// another one): that log is the other program's, written for the file it
// found there.
//
// The birth time tells a file apart from a later one that got the same
// inode after the first was deleted; on a file system that keeps none, the
// device and inode alone decide.
class LogOwnership {
public:
    LogOwnership() = delete;

    // Where the notes are kept.
    static QString folder();

    // A file as the disk knows it; none when nothing (or no plain file) is
    // at `path`.
    struct FileMark {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 bornSeconds = 0;
        quint32 bornNanoseconds = 0;
        bool operator==(const FileMark &) const = default;
    };
    static std::optional<FileMark> markOf(const QString &path);

    // Notes that the log beside `path` belongs to the file of `device` and
    // `inode` (the one a connection of ours has open there), before anything
    // of ours is written to that log. The log itself is noted too once it
    // exists (note again after the log is made). Nothing when that file no
    // longer stands at `path`.
    static void note(const QString &path, quint64 device, quint64 inode);
    // Forgets the note of the log beside `path` once that log is gone (the
    // last connection on the file folded it in and took it away).
    static void forgetWhenGone(const QString &path);

    // Before anything reads the file at `path` through SQLite: a log beside
    // it that we noted for another file is set aside. False (with the
    // reason, in the user's words) only where such a log cannot be set
    // aside: another program uses it now, or it cannot be renamed. The
    // caller makes sure no connection of this process uses that log.
    static bool admit(const QString &path, StoreError *error);

    // The name the log beside `path` was set aside under by admit(), once,
    // for whoever tells the user; empty when none was.
    static QString takeSetAside(const QString &path);
    // The name a log beside `path` is set aside under.
    static QString setAsideName(const QString &path);
    // Whether another process holds a lock on the file at `path` (a
    // connection's lock on a log's index, for as long as it uses the log),
    // read from the kernel's list of locks: a descriptor of ours on the
    // file, once closed, would drop every lock this process holds on it.
    static bool lockedByAnotherProcess(const QString &path);

private:
    static QString notePath(const QString &logPath);
};

} // namespace platform
