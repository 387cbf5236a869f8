#pragma once

#include "platform/store/StoreError.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Model;

// A new file holding every row of a damaged store that can still be read.
// The damaged file is only read, and nothing is left beside it: what could
// be lost in it stays there for whoever can do better.
//
// The copy is a new document of the file's own model, made the way the
// store makes every new file; the damaged file gives rows, never
// definitions: no text it stores is ever run.
class StoreRepair {
public:
    struct Result {
        qint64 rowsCopied = 0;
        // The tables some of whose rows (or all) could not be read, or
        // that gave rows the copy could not keep (a key twice, a row of
        // no entity of theirs): pages that far astray hide some; and the
        // tables whose tree lost a leaf whose keys, handed out by their
        // key counter, the copy lacks.
        QStringList incompleteTables;
        // The reads made to find the rows past damaged pages: a few for
        // each damaged page, whatever the keys the file claims.
        qint64 readsPastDamage = 0;
        // Rows the damaged trees led to on pages the file had freed: rows
        // deleted, or older versions of rows, left out of the copy; and
        // the tables they were found in.
        qint64 deletedRowsLeftOut = 0;
        QStringList tablesWithDeletedRows;
        // Rows kept from leaves a damaged tree has where their keys do not
        // belong (a page written over with an older one, or a freed page
        // the tree was led to), or from a freed leaf standing where the
        // tree lost a leaf of its own (the lost leaf's rows may have been
        // moved there before it was freed), that no leaf in its place
        // holds, nor an index read whole leaves out: they may be deleted
        // rows or older versions of rows; and the tables they are rows of.
        qint64 uncertainRowsKept = 0;
        QStringList tablesWithUncertainRows;
    };
    // Told how far the copy has come (0 to 1), from the thread that makes
    // it, often enough to be a way to stop it: false stops it (Cancelled).
    using Progress = std::function<bool(double fraction)>;
    // Who runs the full check of the copy's pages: the repair, before the
    // copy takes its name (Here), or the caller, who writes more into the
    // copy first and checks the whole once (Later).
    enum class Checked { Here, Later };

    // Reads `source` table by table, row by row around the pages that fail,
    // into a new file at `target` made with the model of the file's version
    // among `models` (the current one first; it when the file no longer
    // says which); `target` takes its name only once the copy is complete,
    // opens as a document and is on the disk (and passes the full check,
    // unless `checked` leaves it to the caller). Nothing: not even the file's
    // list of tables could be read, no row could be, the copy could not be
    // written, or `progress` stopped it.
    static std::optional<Result> writeReadableCopy(const QString &source, const QString &target,
                                                   const std::vector<std::shared_ptr<const Model>> &models,
                                                   StoreError *error, const Progress &progress = Progress(),
                                                   Checked checked = Checked::Here);

    // Whether a copy of `source` can be made at all: false, with why, where
    // not even the file's list of tables reads (a header that says another
    // size of page, a file cut short or of no page SQLite reads), so that
    // no repair is offered that can only fail. Leaves nothing beside it.
    static bool listOfTablesReads(const QString &source, StoreError *error);

    // "<folder>/<name> (repaired).<suffix>" beside `damaged`, numbered past
    // the names already taken.
    static QString repairedCopyPath(const QString &damaged);
};

} // namespace platform
