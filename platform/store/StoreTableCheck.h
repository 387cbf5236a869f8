#pragma once

#include "platform/store/Connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sqlite3.h>
#include <vector>

namespace platform {

// Damage SQLite's own check of the pages cannot see, because each page is
// whole and in order: a table holding rows of another entity (a page of
// another table written over one of its leaves), or a leaf that is the
// very copy of a page the file had freed (an old page written where a live
// one was, its rows deleted or replaced since; never one whose neighbour
// in the tree is such a copy too, or was taken for the list of free pages,
// as another program's copy of a table dropped again leaves every leaf), or
// a table whose root is an empty leaf where the file says it held rows. The
// check of an opening runs it beside SQLite's: a file it finds damaged is
// offered the repair.
//
// It reads each table's entity numbers once (a pass over its rows, which
// touches no overflow page) and, for each leaf the file lists as free, the
// way down the tree its rows would be in: a few pages each. Of a table
// whose root is an empty leaf, it reads the roots of its indexes, and,
// of a table with none, whether other tables name its rows, by their
// indexes.
class StoreTableCheck {
public:
    struct Table {
        // As the store names it (for its place in the file's list of
        // tables), and quoted.
        QString name;
        QByteArray quoted;
        // The entities its rows may be of, as the file's list of entities
        // names them.
        QStringList entities;
        // The columns of other tables (quoted) that hold keys of its rows.
        struct Reference {
            QByteArray table;
            QByteArray column;
        };
        std::vector<Reference> references;
    };
    // Intact, Damaged, or NotRun where the file could not be read for the
    // moment. Reads in one state of the file (in a transaction of its own
    // unless `db` has one under way).
    static Connection::CheckAnswer check(sqlite3 *db, const std::vector<Table> &tables);
};

} // namespace platform
