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
// one was, its rows deleted or replaced since). The check of an opening
// runs it beside SQLite's: a file it finds damaged is offered the repair.
//
// It reads each table's entity numbers once (a pass over its rows, which
// touches no overflow page) and, for each leaf the file lists as free, the
// way down the tree its rows would be in: a few pages each.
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
    };
    // Intact, Damaged, or NotRun where the file could not be read for the
    // moment. Reads in one state of the file (in a transaction of its own
    // unless `db` has one under way).
    static Connection::CheckAnswer check(sqlite3 *db, const std::vector<Table> &tables);
};

} // namespace platform
