// Another program writing the open document at random moments: a generated
// document is opened while a connection of its own, on a thread of its own,
// commits changes to the file (during the opening's reads, just after the
// first paint, during a screen switch, during a report, during a save);
// once all is settled, the invoices header, the totals of every report and
// the projects' figures are compared with the file: the header and the
// figures with plain SQL, the reports with the same reports of the file
// opened afresh. The test suite plays a few seeds on a small document, the
// benchmarks more on a large one.
#pragma once

#include "bench/GeneratedDocument.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "controls/QVBlueDatePicker.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVLabel.h"
#include "model/QVAmounts.h"
#include "model/QVContextDatabase.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVProject.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/ui/DocumentController.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/reports/QVReport.h"
#include "screens/reports/QVReportsController.h"
#include "screens/reports/QVReportsTopView.h"
#include "screens/reports/QVReportsTotalView.h"
#include "screens/reports/QVReportsView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

namespace outsidewrites {

using platform::Decimal;

// Another program: one connection to the file on a thread of its own, which
// commits one transaction of one to three random changes (an invoice's
// client or archive mark, a line's project or price, a payment's amount, a
// new client) after each delay it is handed.
class Writer {
public:
    // The seed fixes the sequence of random draws. The thread starts in the body, once every
    // member is initialised, because run() uses the lock, the queue and the generator at once.
    Writer(const QString &path, unsigned seed) : m_path(QFile::encodeName(path)), m_random(seed)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Writer()
    {
        {
            // The flag is set under the lock, so the thread cannot test it, find it false and then
            // miss the notification. A delay already taken still ends in its commit before join()
            // returns, while those left in the queue are dropped.
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Returns at once. Delays are served one after another, and each starts when the thread takes
    // it from the queue, not at this call: with 20 ms asked for while an earlier commit is still
    // running, the 20 ms begin after that commit.
    void commitAfter(std::chrono::microseconds delay)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_delays.push_back(delay);
        }
        m_changed.notify_all();
    }
    // Waits until every commit asked for is in.
    void waitUntilDone()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // An empty queue is not enough, since the thread removes a delay before it sleeps and
        // commits; m_busy covers that stretch. This blocks the calling thread, and no Qt events
        // are handled meanwhile.
        m_changed.wait(lock, [this] { return m_delays.empty() && !m_busy; });
    }
    int commits() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_commits;
    }
    QStringList failures() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_failures;
    }

private:
    // The body of the thread: it takes a delay, sleeps, commits and records the outcome, until
    // m_stop is set. The connection is opened, used and closed on this thread alone.
    void run()
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(m_path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_failures.append(QStringLiteral("the other program cannot open the file"));
        }
        // The document writes to the same file, so a lock it holds is waited out for up to ten
        // seconds instead of failing the statement at once.
        sqlite3_busy_timeout(db, 10000);
        for (;;) {
            std::chrono::microseconds delay{};
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_changed.wait(lock, [this] { return m_stop || !m_delays.empty(); });
                // Tested before the queue, so stopping wins over delays still waiting.
                if (m_stop)
                    break;
                delay = m_delays.front();
                m_delays.pop_front();
                // Set under the same lock as the removal, so waitUntilDone() never sees an empty
                // queue with m_busy still false while a commit is pending.
                m_busy = true;
            }
            // Sleeping and committing happen without the lock, so the other thread can go on
            // queueing delays and reading the counters.
            std::this_thread::sleep_for(delay);
            const QString failure = commitSomething(db);
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (failure.isEmpty())
                    ++m_commits;
                else
                    m_failures.append(failure);
                m_busy = false;
            }
            // The same condition variable serves both directions: this wakes waitUntilDone(), and
            // commitAfter() wakes the loop above. Each waiter checks its own condition again.
            m_changed.notify_all();
        }
        sqlite3_close(db);
    }

    // One key of the rows of `from` (a table and its condition), at random.
    qint64 randomKey(sqlite3 *db, const QByteArray &from)
    {
        sqlite3_stmt *count = nullptr;
        qint64 rows = 0;
        if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + from).constData(), -1, &count, nullptr) == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        if (rows == 0)
            return 0;
        sqlite3_stmt *pick = nullptr;
        qint64 key = 0;
        if (sqlite3_prepare_v2(db, ("SELECT z_pk FROM " + from + " ORDER BY z_pk LIMIT 1 OFFSET ?").constData(), -1,
                               &pick, nullptr)
            == SQLITE_OK) {
            sqlite3_bind_int64(pick, 1, qint64(m_random() % quint64(rows)));
            if (sqlite3_step(pick) == SQLITE_ROW)
                key = sqlite3_column_int64(pick, 0);
        }
        sqlite3_finalize(pick);
        return key;
    }

    // Makes one transaction and returns an empty string once it is committed, or else the error
    // text with its SQL. An UPDATE that matches no row is no error, so commits() counts
    // transactions and not changed rows.
    QString commitSomething(sqlite3 *db)
    {
        // Returns an empty string on success. SQLite allocates the message, which has to be copied
        // into the QString before it is freed; it can be null even on an error, hence the "?".
        auto exec = [db](const QByteArray &sql) {
            char *message = nullptr;
            const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
            const QString text = rc == SQLITE_OK ? QString() : QString::fromUtf8(message ? message : "?") + QStringLiteral(": ") + QString::fromUtf8(sql);
            sqlite3_free(message);
            return text;
        };
        const QByteArray invoices = "Invoice WHERE z_ent = (SELECT id FROM zentity WHERE name = 'Invoice')";
        // Lines of an invoice or a project: the timers on neither go as the
        // document opens.
        const QByteArray lines = "Item WHERE invoice IS NOT NULL OR project IS NOT NULL";
        // IMMEDIATE takes the write lock before anything is read. Waiting for the document's own
        // writes then happens here, under the busy timeout; a transaction that began by reading
        // could be refused when it came to write. On failure there is nothing to roll back.
        QString failure = exec("BEGIN IMMEDIATE");
        if (!failure.isEmpty())
            return failure;
        const int changes = 1 + int(m_random() % 3);
        // The first failure ends the loop, and the whole transaction is then undone, so the
        // document never finds part of one.
        for (int i = 0; i < changes && failure.isEmpty(); ++i) {
            const qint64 invoice = randomKey(db, invoices);
            const qint64 line = randomKey(db, lines);
            // The statements change clients, archive marks, lines and payments but leave the
            // invoice's total column alone, though FileFigures sums that column. Each update also
            // raises z_opt by one, and a new client starts with 1.
            switch (m_random() % 6) {
            case 0:
                failure = exec("UPDATE Invoice SET client = " + QByteArray::number(randomKey(db, "Client"))
                               + ", z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(invoice));
                break;
            case 1:
                // Turns 0 into 1 and 1 into 0, which moves the invoice between the live and the
                // archived figures.
                failure = exec("UPDATE Invoice SET archived = 1 - archived, z_opt = z_opt + 1 WHERE z_pk = "
                               + QByteArray::number(invoice));
                break;
            case 2:
                failure = exec("UPDATE Item SET project = " + QByteArray::number(randomKey(db, "Project"))
                               + ", z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(line));
                break;
            case 3:
                // The whole part runs from 1 to 500. The digits after the point carry no leading
                // zero, so draws giving 12 and 7 write 12.7, not 12.07.
                failure = exec("UPDATE Item SET price = '" + QByteArray::number(1 + m_random() % 500) + "."
                               + QByteArray::number(m_random() % 100) + "', z_opt = z_opt + 1 WHERE z_pk = "
                               + QByteArray::number(line));
                break;
            case 4:
                failure = exec("UPDATE Payment SET amount = '" + QByteArray::number(1 + m_random() % 900)
                               + ".5', z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(randomKey(db, "Payment")));
                break;
            default:
                // The counter keeps the names made by one Writer apart: Outside Client 1, Outside
                // Client 2 and so on.
                failure = exec("INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name "
                               "= 'Client'), 1, 'Outside Client " + QByteArray::number(++m_made) + "')");
                break;
            }
        }
        if (!failure.isEmpty()) {
            exec("ROLLBACK");
            return failure;
        }
        return exec("COMMIT");
    }

    // After construction the path, the generator and m_made are used by the thread alone and need
    // no lock; the members below m_lock, apart from the thread itself, are shared and are read and
    // written under it.
    const QByteArray m_path;
    std::mt19937_64 m_random;
    int m_made = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::chrono::microseconds> m_delays;
    bool m_busy = false;
    bool m_stop = false;
    int m_commits = 0;
    QStringList m_failures;
    std::thread m_thread;
};

// What the file holds, read with plain SQL through a connection of its own.
struct FileFigures {
    QString defaultCode;
    // Both counts take in every invoice of their kind, also those in other currencies, which the
    // two sums leave out.
    int live = 0;
    int archived = 0;
    Decimal liveSum;
    Decimal archivedSum;
    // Invoices kept out of the sums, counted by currency code: two live invoices in GBP under a
    // EUR default give GBP = 2 here.
    QMap<QString, int> liveLeftOut;
    QMap<QString, int> archivedLeftOut;
    // Keyed by z_pk, which play() matches with the key of the project's objectID(). Projects
    // without lines are present with empty figures.
    QHash<qint64, QVProject::Figures> projects;
    QStringList problems;

    // NULL stays apart from zero as nullopt, and the callers choose what it means. Whole numbers
    // are read as integers; anything else goes through its text, so a stored 12.5 is parsed from
    // "12.5".
    static std::optional<Decimal> decimalOf(sqlite3_stmt *s, int column)
    {
        switch (sqlite3_column_type(s, column)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            return Decimal::fromInt64(sqlite3_column_int64(s, column));
        default:
            return Decimal::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column))));
        }
    }

    // The order of the queries matters: currencies give the default code, clients fall back on it,
    // invoices and projects take their code from the clients, and lines need the projects. An SQL
    // statement that cannot be prepared is noted in problems, and the reading goes on.
    static FileFigures read(const QString &path)
    {
        FileFigures f;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            f.problems.append(QStringLiteral("the file cannot be read"));
            sqlite3_close(db);
            return f;
        }
        sqlite3_busy_timeout(db, 10000);
        // One state of the file for every figure.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // Runs `row` for each row of the query. The statement passed to it is valid only during
        // that call, so values have to be copied out.
        auto each = [&](const char *sql, const std::function<void(sqlite3_stmt *)> &row) {
            sqlite3_stmt *s = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
                f.problems.append(QStringLiteral("%1: %2").arg(QString::fromLatin1(sql), QString::fromUtf8(sqlite3_errmsg(db))));
                return;
            }
            while (sqlite3_step(s) == SQLITE_ROW)
                row(s);
            sqlite3_finalize(s);
        };
        QHash<qint64, QString> codes;
        each("SELECT z_pk, code, isDefault FROM Currency", [&](sqlite3_stmt *s) {
            const QString code = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)));
            codes.insert(sqlite3_column_int64(s, 0), code);
            if (sqlite3_column_int64(s, 2) != 0)
                f.defaultCode = code;
        });
        each("SELECT count(*) FROM CurrencyRate", [&](sqlite3_stmt *s) {
            if (sqlite3_column_int64(s, 0) != 0)
                f.problems.append(QStringLiteral("the document has exchange rates, which the figures do not convert by"));
        });
        QHash<qint64, QString> clientCodes;
        each("SELECT z_pk, currency FROM Client", [&](sqlite3_stmt *s) {
            // A client without a currency counts in the default one, which is why the currencies
            // are read first.
            clientCodes.insert(sqlite3_column_int64(s, 0), sqlite3_column_type(s, 1) == SQLITE_NULL
                                                               ? f.defaultCode
                                                               : codes.value(sqlite3_column_int64(s, 1)));
        });
        // A missing client, or a key that no client has, also falls back on the default currency.
        auto codeOfClient = [&](sqlite3_stmt *s, int column) {
            return sqlite3_column_type(s, column) == SQLITE_NULL
                ? f.defaultCode
                : clientCodes.value(sqlite3_column_int64(s, column), f.defaultCode);
        };
        const QVDecimalNumberBehavior home = QVDecimalNumberBehavior::behaviorWithCurrencyCode(f.defaultCode);
        each("SELECT archived, total, client FROM Invoice WHERE z_ent = (SELECT id FROM zentity WHERE name = 'Invoice')",
             [&](sqlite3_stmt *s) {
                 const bool archived = sqlite3_column_int64(s, 0) != 0;
                 ++(archived ? f.archived : f.live);
                 const QString code = codeOfClient(s, 2);
                 if (code != f.defaultCode) {
                     // The invoice has already been counted above; it is only kept out of the sum,
                     // since amounts in different currencies cannot be added. The index creates
                     // the entry at 0 when the code is new.
                     ++(archived ? f.archivedLeftOut : f.liveLeftOut)[code];
                     return;
                 }
                 Decimal &sum = archived ? f.archivedSum : f.liveSum;
                 // An invoice with no total adds zero.
                 sum = sum.add(decimalOf(s, 1).value_or(Decimal()), &home);
             });
        QHash<qint64, QString> projectCodes;
        each("SELECT z_pk, client FROM Project", [&](sqlite3_stmt *s) {
            projectCodes.insert(sqlite3_column_int64(s, 0), codeOfClient(s, 1));
            f.projects.insert(sqlite3_column_int64(s, 0), QVProject::Figures());
        });
        // Key order makes the additions run in the same sequence at every reading.
        each("SELECT project, (SELECT name FROM zentity WHERE id = z_ent), price, discount, quantity, seconds FROM Item "
             "WHERE project IS NOT NULL ORDER BY z_pk",
             [&](sqlite3_stmt *s) {
                 const qint64 project = sqlite3_column_int64(s, 0);
                 // Lines pointing at a project that has no row are left out; indexing the hash
                 // with such a key would add a project the file does not have.
                 if (!f.projects.contains(project))
                     return;
                 const bool timer = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)))
                     == QLatin1String("Timer");
                 const Decimal unit = QVAmounts::priceWithDiscount(decimalOf(s, 2), decimalOf(s, 3));
                 const std::optional<qint64> seconds = sqlite3_column_type(s, 5) == SQLITE_NULL
                     ? std::nullopt
                     : std::optional<qint64>(sqlite3_column_int64(s, 5));
                 // Only the rows come from plain SQL; the line's total is worked out with the
                 // model's QVAmounts. A timer is charged by its seconds, every other line by its
                 // quantity, both at the price after discount.
                 const Decimal total = timer ? QVAmounts::timerTotal(seconds, unit)
                                             : QVAmounts::materialTotal(decimalOf(s, 4), unit);
                 const QVDecimalNumberBehavior behavior =
                     QVDecimalNumberBehavior::behaviorWithCurrencyCode(projectCodes.value(project));
                 QVProject::Figures &figures = f.projects[project];
                 figures.price = figures.price.add(total, &behavior);
                 // Only timers add time; a timer with NULL seconds adds 0.
                 if (timer)
                     figures.seconds = QVAmounts::addSeconds(figures.seconds, seconds.value_or(0));
             });
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return f;
    }
};

// Runs the event loop by hand for at least one pass, even with 0, and then until the time is up.
// Objects given to deleteLater() need the explicit sendPostedEvents(), because processEvents()
// called in a loop of one's own does not delete them. Any call may therefore destroy a document,
// which is why play() holds its documents in QPointers.
inline void settle(int milliseconds = 0)
{
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (waited.elapsed() < milliseconds);
}

// The totals rows of each of the five reports over every date, as shown.
inline QList<QStringList> reportTotals(QVDocument *document)
{
    // Each entry is one totals row: the report's number, its label, then its amounts as id=text.
    // The list stays empty when a controller is missing, which play() reports.
    QList<QStringList> all;
    QVReportsController *reports = document->reportsController();
    if (!reports || !document->groupsController())
        return all;
    document->groupsController()->selectReports();
    settle();
    // The two dates are set far apart so that the period does not cut out ordinary documents'
    // rows. Both are set before the first report is chosen.
    reports->topView()->dateFrom()->setDate(platform::Date::fromDateTime(QDateTime(QDate(1990, 1, 1), QTime(0, 0))));
    reports->topView()->dateTo()->setDate(platform::Date::fromDateTime(QDateTime(QDate(2099, 12, 31), QTime(0, 0))));
    for (int type = 1; type <= 5; ++type) {
        reports->setCurrentReport(type);
        // Lets the work posted by the change of report run before its views are read.
        settle();
        // The totals rows are views of their own from the start; the rows of
        // a long report are made only as they come into sight.
        QVReportsView *view = reports->reportView();
        for (platform::View *made : view ? view->madeViews() : QList<platform::View *>()) {
            auto *total = qobject_cast<QVReportsTotalView *>(made);
            if (!total)
                continue;
            QStringList texts{QStringLiteral("report %1").arg(type), total->totalLabel()->text()};
            for (const auto &[id, field] : total->amountFields())
                texts.append(id + QLatin1Char('=') + field->text());
            all.append(texts);
        }
    }
    return all;
}

// Plays one seed on the document at `path` (changed by it), with the
// documents of `controller`; answers what did not agree with the file, with
// `commits` the number of commits the other program made.
inline QStringList play(platform::DocumentController *controller, const QString &path, unsigned seed,
                        int *commits = nullptr)
{
    QStringList found;
    std::mt19937 random(seed);
    // From 0 up to one microsecond below the limit; the max() keeps the modulo from dividing by
    // zero.
    auto delay = [&random](int upToMicroseconds) {
        return std::chrono::microseconds(random() % unsigned(std::max(1, upToMicroseconds)));
    };
    // The writer has a generator of its own, as one generator must not be drawn from by two
    // threads: seed 3 gives it 23758. It is declared before the document opens, and every return
    // from here on joins its thread.
    Writer writer(path, seed * 7919u + 1u);

    // During the opening's reads.
    writer.commitAfter(delay(150000));
    platform::StoreError error;
    QPointer<QVDocument> document =
        qobject_cast<QVDocument *>(controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
    if (!document) {
        found.append(QStringLiteral("the document did not open: %1").arg(error.message()));
        return found;
    }
    // Just after the first paint.
    {
        // Waits until the template editor's controller exists, for ten seconds at most, and then
        // goes on either way.
        QElapsedTimer waited;
        waited.start();
        while (!document->templateEditorControllerIfBuilt() && waited.elapsed() < 10000)
            settle();
    }
    // The commit falls within 20 ms while events are run for 0 to 29 ms, so it may land before,
    // during or after this settling. The steps below vary in the same way.
    writer.commitAfter(delay(20000));
    settle(int(random() % 30));
    // During a screen switch.
    writer.commitAfter(delay(30000));
    document->groupsController()->selectProjects();
    settle(int(random() % 30));
    // During a report.
    writer.commitAfter(delay(30000));
    document->groupsController()->selectReports();
    if (QVReportsController *reports = document->reportsController())
        reports->setCurrentReport(1 + int(random() % 5));
    settle(int(random() % 30));
    // During a save of a client added here.
    if (QVDatabase *database = document->database()) {
        // The new client gives the save something of its own to write while the other program may
        // be committing.
        QVClient *mine = database->createClient();
        mine->setFullNameValue(QStringLiteral("Added Here %1").arg(seed));
    }
    writer.commitAfter(delay(10000));
    if (!document->save(&error))
        found.append(QStringLiteral("the save during another program's commits failed: %1").arg(error.message()));
    // From here on the other program writes nothing more, so its counters are final and any
    // further change to the file comes from the document.
    writer.waitUntilDone();
    found += writer.failures();
    if (commits)
        *commits = writer.commits();

    // Settled: every moment at which the document looks, until it shows the
    // file as it is, has nothing unsaved and works out nothing.
    for (int round = 0; round < 10 && document; ++round) {
        // One round may not do: looking can bring in changes, these can set off new calculations,
        // and saving the results writes to the file again. The loop leaves as soon as a round ends
        // with nothing pending, or after ten rounds, and the checks below then report what still
        // differs.
        document->lookForOutsideChanges();
        document->groupsController()->selectInvoices();
        settle();
        QElapsedTimer waited;
        waited.start();
        while (document && document->isUpdatingCache() && waited.elapsed() < 30000)
            settle(5);
        // Settling runs deletions, so the pointer is checked again before each use that follows.
        if (!document)
            break;
        if (document->managedObjectContext() && document->managedObjectContext()->hasChanges()
            && !document->save(&error))
            found.append(QStringLiteral("a save once settled failed: %1").arg(error.message()));
        settle();
        platform::Context *context = document ? document->managedObjectContext() : nullptr;
        if (context && !context->fileChangedElsewhere() && !context->hasChanges() && !document->isUpdatingCache())
            break;
    }
    if (!document) {
        found.append(QStringLiteral("the document went away"));
        return found;
    }
    platform::Context *context = document->managedObjectContext();
    if (!context || context->fileChangedElsewhere())
        found.append(QStringLiteral("the window does not show the file as it is"));
    if (document->keepsOwnState())
        found.append(QStringLiteral("the window kept a state of its own"));

    const FileFigures file = FileFigures::read(path);
    found += file.problems;
    // The header of the invoices, as shown and as worked out now.
    QVInvoicesController *invoices = document->invoicesController();
    QVInvoiceGridView *grid = invoices ? invoices->gridView() : nullptr;
    if (!grid) {
        found.append(QStringLiteral("no invoices grid"));
    } else {
        // The expected line is built by the grid's own headerLine() from the file's figures, so
        // the wording agrees and only the figures can differ. The total number of items is taken
        // from the grid and is thus not checked here.
        const QString expected = QVInvoiceGridView::headerLine(
            0, file.live, file.archived, grid->totalNumberOfItems(),
            ZVFormatting::currencyFormatter(file.liveSum, file.defaultCode),
            file.archived > 0 ? ZVFormatting::currencyFormatter(file.archivedSum, file.defaultCode) : QString(),
            QVInvoiceGridView::leftOutNote(file.liveLeftOut), QVInvoiceGridView::leftOutNote(file.archivedLeftOut));
        const QString computed = grid->headerLine();
        if (computed != expected)
            found.append(QStringLiteral("header: %1, the file: %2").arg(computed, expected));
        // The text on screen is compared apart from the computed line, since it can lag behind it.
        // An empty title is passed over.
        if (grid->title() && !grid->title()->text().isEmpty() && grid->title()->text() != expected)
            found.append(QStringLiteral("header shown: %1, the file: %2").arg(grid->title()->text(), expected));
    }
    // The projects' figures.
    const QList<QVProject *> projects = QVContextDatabase::getProjectsInContext(context);
    const QHash<const QVProject *, QVProject::Figures> figures = QVProject::figuresOfProjects(projects);
    if (projects.size() != file.projects.size())
        found.append(QStringLiteral("%1 projects, the file %2").arg(projects.size()).arg(file.projects.size()));
    for (QVProject *project : projects) {
        const QVProject::Figures shown = figures.value(project);
        // A project the file does not have yields empty figures, so it is reported here if it
        // shows any price or time.
        const QVProject::Figures stored = file.projects.value(project->objectID().key());
        if (shown.price.compare(stored.price) != 0 || shown.seconds != stored.seconds)
            found.append(QStringLiteral("project %1: %2 and %3 s, the file %4 and %5 s")
                             .arg(project->objectID().key())
                             .arg(shown.price.toString())
                             .arg(shown.seconds)
                             .arg(stored.price.toString())
                             .arg(stored.seconds));
    }
    // Every report's totals, as the file opened afresh shows them.
    const QList<QStringList> shownTotals = reportTotals(document);
    document->close();
    settle();
    QPointer<QVDocument> fresh =
        qobject_cast<QVDocument *>(controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
    if (!fresh) {
        found.append(QStringLiteral("the file did not open again: %1").arg(error.message()));
        return found;
    }
    const QList<QStringList> freshTotals = reportTotals(fresh);
    if (shownTotals != freshTotals) {
        // Runs to the end of the longer list; value() gives an empty row past the end of the
        // shorter one, so a row present on one side only is reported too.
        for (qsizetype i = 0; i < std::max(shownTotals.size(), freshTotals.size()); ++i)
            if (shownTotals.value(i) != freshTotals.value(i))
                found.append(QStringLiteral("report total shown: %1, the file: %2")
                                 .arg(shownTotals.value(i).join(u' '), freshTotals.value(i).join(u' ')));
    }
    // Two empty lists are equal, so without this a run in which no totals were found would pass as
    // agreement.
    if (shownTotals.isEmpty())
        found.append(QStringLiteral("no report totals"));
    fresh->close();
    settle();
    return found;
}

} // namespace outsidewrites
