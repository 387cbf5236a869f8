#pragma once

#include <QString>

namespace platform {

// Why a store operation failed, with a message fit for the log and, for the
// file errors, for the user.
class StoreError {
public:
    enum Code {
        None = 0,
        NotAStore,       // not an SQLite file at all
        ForeignStore,    // an SQLite file of another application
        NewerVersion,    // written by a newer model than any we know
        UnknownVersion,  // a model version we cannot read with the given models
        Corrupt,         // damaged or truncated
        CannotOpen,      // missing, unreadable, locked or not writable
        ReadOnly,        // a store opened read-only was asked to write
        Conflict,        // another context saved the same object first
        DenyRule,        // a deletion refused by a deny rule
        MigrationFailed, // an upgrade step failed; the file is unchanged
        ObjectNotFound,  // no object of that ID in the store
        InvalidRequest,  // an unknown entity, an unbound variable, a bad key
        Internal,        // anything else SQLite reported
        DiskFull,        // the disk (or the user's quota) had no room left
        WriteFailed,     // the disk refused a write or a sync
        Cancelled,       // the user chose not to go on; nothing more to say
        ChangedElsewhere, // another program changed what a save would write over
    };

    StoreError() = default;
    StoreError(Code code, const QString &message) : m_code(code), m_message(message) {}

    Code code() const { return m_code; }
    const QString &message() const { return m_message; }
    bool isError() const { return m_code != None; }
    explicit operator bool() const { return isError(); }

    // Writes the error to `out` when `out` is given.
    static bool report(StoreError *out, Code code, const QString &message);

private:
    Code m_code = None;
    QString m_message;
};

} // namespace platform
