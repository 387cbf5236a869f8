// The raw side of the launch benchmark: a plain Qt program, linked with Qt
// and SQLite alone, that reads the invoices with one statement into a table
// model and shows them in a QTableView. It prints the moment (CLOCK_MONOTONIC
// nanoseconds) after the first paint of the table with its rows (with no
// rows, its first paint), and its peak memory in kibibytes.
//
//   bench_raw_launch <document> <statement>
//
// The statement gives number, client, date, due date, total and status.
//
// Its heap is set up as the application's (LargePages::reserveHeap, the
// one source of the application it is built with), so that a ratio of the
// two compares their work and not their allocators.
#include "platform/foundation/LargePages.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

qint64 monotonicNanoseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One invoice as the table shows it: number, client, date, due date, total, status.
struct Row {
    QString number;
    QString client;
    double date = 0;
    double dueDate = 0;
    QString total;
    int status = 0;
};

class Invoices : public QAbstractTableModel {
public:
    std::vector<Row> rows;
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const Row &row = rows[size_t(index.row())];
        switch (index.column()) {
        case 0: return row.number;
        case 1: return row.client;
        case 2: return QDateTime::fromSecsSinceEpoch(qint64(row.date)).date().toString(Qt::ISODate);
        case 3: return QDateTime::fromSecsSinceEpoch(qint64(row.dueDate)).date().toString(Qt::ISODate);
        case 4: return row.total;
        default: return row.status;
        }
    }
};

QString text(sqlite3_stmt *statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

// After the table's first paint with rows in it (or with none for an empty
// file): the moment, then the program ends.
class PaintWatch : public QObject {
public:
    QTableView *view = nullptr;
    bool empty = false;
    qint64 shown = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && view && watched == view->viewport() && !m_pending
            && (empty || view->model()->rowCount() > 0)) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                shown = monotonicNanoseconds();
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_pending = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    platform::LargePages::reserveHeap();
    QApplication application(argc, argv);
    PaintWatch watch;
    application.installEventFilter(&watch);

    Invoices model;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, argv[2], -1, &statement, nullptr) != SQLITE_OK)
        return 1;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        model.rows.push_back({text(statement, 0), text(statement, 1), sqlite3_column_double(statement, 2),
                              sqlite3_column_double(statement, 3), text(statement, 4), sqlite3_column_int(statement, 5)});
    }
    sqlite3_finalize(statement);
    watch.empty = model.rows.empty();

    QTableView view;
    watch.view = &view;
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.resize(1200, 800);
    view.show();
    QApplication::exec();

    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %ld\n", static_cast<long long>(watch.shown), usage.ru_maxrss);
    std::fflush(stdout);
    sqlite3_close(db);
    return watch.shown > 0 ? 0 : 1;
}
