#pragma once

#include "platform/store/StoreError.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// A new file holding every row of a damaged store that can still be read.
// The damaged file is only read: what could be lost in it stays there for
// whoever can do better.
class StoreRepair {
public:
    struct Result {
        qint64 rowsCopied = 0;
        // The tables some of whose rows (or all) could not be read.
        QStringList incompleteTables;
    };

    // Reads `source` table by table, row by row around the pages that fail,
    // into a new file at `target` with the same tables, indexes, triggers
    // and settings; `target` takes its name only once it is complete and on
    // the disk. Nothing: not even the file's list of tables could be read,
    // or the copy could not be written.
    static std::optional<Result> writeReadableCopy(const QString &source, const QString &target, StoreError *error);

    // "<folder>/<name> (repaired).<suffix>" beside `damaged`, numbered past
    // the names already taken.
    static QString repairedCopyPath(const QString &damaged);
};

} // namespace platform
