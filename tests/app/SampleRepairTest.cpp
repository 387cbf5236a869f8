// The repair of the sample document with pages moved about, as a failing
// disk or a copy gone wrong leaves them: what the copy keeps, what it says
// it lacks, and how often it asks whether to go on.

#include "tests/app/QVDocumentTestFixture.h"
#include "tests/support/FileDamage.h"

#include "bench/GeneratedDocument.h"

#include "model/QVDocModel.h"
#include "platform/store/StoreRepair.h"
#include "platform/ui/Alert.h"
#include "templates/FHStockTemplates.h"
#include "templates/FHTemplateClasses.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr qint64 SamplePageSize = 4096;

QByteArray samplePage(const QString &path, qint64 page)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek((page - 1) * SamplePageSize))
        return QByteArray();
    return file.read(SamplePageSize);
}

qint64 sampleRootPage(const QString &path, const QByteArray &table)
{
    return testsupport::sqliteNumber(path, "SELECT rootpage FROM sqlite_schema WHERE name = '" + table + "'");
}

// The shipped sample in `dir`, with three pages turned round: the root of
// the template columns gets the first of its two leaves, that leaf the root
// of the exchange rates (a leaf of two rows), and that root the columns'
// old root. The columns' root then holds half of their rows and the rates'
// tree the other half, under the rates' own rows: nothing of either is
// gone from the file, and no page fails. (In the sample as shipped these
// are its pages 59, 75 and 37.)
QString rotatedSample(const QTemporaryDir &dir)
{
    const QString stock = FHStockTemplates::storePath(FHStockTemplates::SampleStoreName);
    EXPECT_FALSE(stock.isEmpty()) << "the build makes the sample (target billwright_stock_stores)";
    const QString path = dir.filePath(QStringLiteral("Sample.qvdb"));
    if (!QFile::copy(stock, path))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const qint64 columnsRoot = sampleRootPage(path, "InvoiceTemplateColumn");
    const qint64 ratesRoot = sampleRootPage(path, "CurrencyRate");
    const qint64 firstLeaf = testsupport::sqliteNumber(
        path, "SELECT pageno FROM dbstat WHERE name = 'InvoiceTemplateColumn' AND pagetype = 'leaf' ORDER BY path "
              "LIMIT 1");
    EXPECT_EQ(testsupport::sqliteNumber(path, "SELECT count(*) FROM dbstat WHERE name = 'InvoiceTemplateColumn'"), 3)
        << "the columns' tree is a root over two leaves";
    EXPECT_EQ(testsupport::sqliteNumber(path, "SELECT count(*) FROM dbstat WHERE name = 'CurrencyRate'"), 1)
        << "the rates' tree is one leaf";
    const QByteArray root = samplePage(path, columnsRoot);
    const QByteArray leaf = samplePage(path, firstLeaf);
    const QByteArray rates = samplePage(path, ratesRoot);
    if (root.size() != SamplePageSize || leaf.size() != SamplePageSize || rates.size() != SamplePageSize)
        return QString();
    EXPECT_TRUE(testsupport::overwriteBytes(path, (columnsRoot - 1) * SamplePageSize, leaf));
    EXPECT_TRUE(testsupport::overwriteBytes(path, (firstLeaf - 1) * SamplePageSize, rates));
    EXPECT_TRUE(testsupport::overwriteBytes(path, (ratesRoot - 1) * SamplePageSize, root));
    return path;
}

qint64 sampleCount(const QString &path, const QByteArray &table)
{
    return testsupport::sqliteNumber(path, "SELECT count(*) FROM \"" + table + "\" NOT INDEXED");
}

class SampleRepairTest : public QVDocumentFixture {
protected:
    std::vector<std::shared_ptr<const platform::Model>> models() const
    {
        QVDocument reader;
        return reader.readableModels();
    }
};

} // namespace

// A table's rows read under another table's tree, with their own entity,
// are none of that table's, which lacks nothing for them; the table they
// belong to keeps them or is named as one the copy lacks rows of, in the
// user's words.
TEST_F(SampleRepairTest, RowsReadUnderAnotherTablesTreeAreKeptOrTheirTableIsNamed)
{
    const QString path = rotatedSample(dir);
    ASSERT_FALSE(path.isEmpty());
    const qint64 columns = 90;
    ASSERT_EQ(testsupport::sqliteNumber(path, "SELECT count(*) FROM \"InvoiceTemplateColumn\" "
                                              "INDEXED BY \"zidx_InvoiceTemplateColumn_element\""),
              columns)
        << "the columns' index lists them all";
    ASSERT_EQ(sampleCount(path, "InvoiceTemplateColumn"), columns / 2);

    platform::StoreError error;
    const QString copy = platform::StoreRepair::repairedCopyPath(path);
    const std::optional<platform::StoreRepair::Result> result =
        platform::StoreRepair::writeReadableCopy(path, copy, models(), &error);
    ASSERT_TRUE(result) << error.message().toStdString();
    const QStringList named = result->incompleteTables;
    const qint64 kept = sampleCount(copy, "InvoiceTemplateColumn");
    EXPECT_TRUE(kept == columns || named.contains(QStringLiteral("InvoiceTemplateColumn")))
        << kept << " columns kept, named: " << named.join(u',').toStdString();
    EXPECT_FALSE(named.contains(QStringLiteral("CurrencyRate"))) << "the rates lost nothing";
    EXPECT_EQ(sampleCount(copy, "CurrencyRate"), 2);
    EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM \"CurrencyRate\" WHERE z_ent <> "
                                              "(SELECT id FROM zentity WHERE name = 'CurrencyRate')"),
              0);
    EXPECT_EQ(testsupport::sqliteNumber(copy, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
              1);
    QVDocument words;
    EXPECT_TRUE(words.tablesInPlainWords(named).contains(QStringLiteral("columns of invoice templates")))
        << words.tablesInPlainWords(named).toStdString();

    // The copy opens as a document, with the rows it holds.
    FHTemplateClasses::registerWithDocumentModel();
    platform::StoreError opening;
    QVDocument *document = open(copy, &opening);
    ASSERT_NE(document, nullptr) << opening.message().toStdString();
}

namespace {

// An empty leaf of a table: a page that reads and holds no row.
QByteArray sampleEmptyLeaf()
{
    QByteArray page(SamplePageSize, '\0');
    page[0] = char(0x0d);
    page[5] = char((SamplePageSize >> 8) & 0xff);
    page[6] = char(SamplePageSize & 0xff);
    return page;
}

// The `n`th leaf of a table's tree, in the tree's order.
qint64 sampleLeaf(const QString &path, const QByteArray &table, int n)
{
    return testsupport::sqliteNumber(path, "SELECT pageno FROM dbstat WHERE name = '" + table
                                               + "' AND pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET "
                                               + QByteArray::number(n));
}

// The keys of the rows a leaf of a table holds, as a list for SQL.
QByteArray sampleKeysOnLeaf(const QByteArray &page)
{
    const auto byte = [&page](int at) { return at < page.size() ? quint8(page[at]) : quint8(0); };
    const auto varint = [&byte](int &at) {
        qint64 value = 0;
        for (int i = 0; i < 9; ++i) {
            const quint8 b = byte(at++);
            if (i == 8)
                return (value << 8) | b;
            value = (value << 7) | (b & 0x7f);
            if (!(b & 0x80))
                break;
        }
        return value;
    };
    QByteArrayList keys;
    const int cells = (byte(3) << 8) | byte(4);
    for (int c = 0; c < cells; ++c) {
        int at = (byte(8 + 2 * c) << 8) | byte(9 + 2 * c);
        varint(at);
        keys.append(QByteArray::number(varint(at)));
    }
    return keys.join(',');
}

bool sampleOverwritePage(const QString &path, qint64 page, const QByteArray &bytes)
{
    return page > 0 && bytes.size() == SamplePageSize
        && testsupport::overwriteBytes(path, (page - 1) * SamplePageSize, bytes);
}

// Runs `sql` on the file as another program would, leaving it at rest.
bool sampleExecute(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    bool done = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    done = sqlite3_close(db) == SQLITE_OK && done;
    return done && !QFile::exists(path + QStringLiteral("-wal"));
}

// Templates another program adds to the sample and deletes again, SQLite's
// secure delete off, until their tree is back to one page: the leaves it
// freed stay on the file's list of free pages as they were, with rows of
// templates, the live ones among them (moved to the root as the tree
// shrank). The bytes of such a leaf; empty where none was freed so.
QByteArray sampleFreedTemplateLeaf(const QString &path)
{
    if (!sampleExecute(path, "PRAGMA secure_delete=OFF; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                             "FROM n WHERE i < 120) INSERT INTO \"InvoiceTemplate\"(z_pk, z_ent, z_opt, \"name\", "
                             "\"size\", \"positions\") SELECT 100 + i, (SELECT z_ent FROM \"InvoiceTemplate\" "
                             "LIMIT 1), 1, printf('A template of another program, number %d', i), 'A4', "
                             "hex(zeroblob(40)) FROM n"))
        return QByteArray();
    QList<qint64> leaves;
    for (int n = 0;; ++n) {
        const qint64 leaf = sampleLeaf(path, "InvoiceTemplate", n);
        if (leaf <= 0)
            break;
        leaves.append(leaf);
    }
    if (leaves.size() < 3
        || !sampleExecute(path, "PRAGMA secure_delete=OFF; DELETE FROM \"InvoiceTemplate\" WHERE z_pk > 100"))
        return QByteArray();
    for (const qint64 leaf : std::as_const(leaves)) {
        if (testsupport::sqliteNumber(path, "SELECT count(*) FROM dbstat WHERE pageno = " + QByteArray::number(leaf))
            != 0)
            continue;
        const QByteArray bytes = samplePage(path, leaf);
        if (bytes.size() == SamplePageSize && quint8(bytes[0]) == 0x0d && (bytes[3] || bytes[4]))
            return bytes;
    }
    return QByteArray();
}

} // namespace

// What the copy names when a table lost rows with nothing of its own left
// to compare with (its only page now another table's, or empty), and what
// it leaves unnamed: a table that lost nothing, whatever page of its rows,
// deleted long ago, now hangs in another table's tree, and an empty table
// whose root a page of the document's log took.
TEST_F(SampleRepairTest, TheCopyNamesEveryTableThatLostRowsAndNoOther)
{
    const struct {
        const char *name;
        std::function<bool(const QString &)> damage;
        QStringList named;
        QStringList unnamed;
    } cases[] = {
        {"the templates' only page holds the rates' rows, and invoices still name their templates",
         [](const QString &path) {
             return sampleOverwritePage(path, sampleRootPage(path, "InvoiceTemplate"),
                                        samplePage(path, sampleRootPage(path, "CurrencyRate")));
         },
         {QStringLiteral("InvoiceTemplate")}, {QStringLiteral("CurrencyRate")}},
        {"the templates' only page left empty: the invoices' keys alone tell",
         [](const QString &path) {
             return sampleOverwritePage(path, sampleRootPage(path, "InvoiceTemplate"), sampleEmptyLeaf());
         },
         {QStringLiteral("InvoiceTemplate")}, {}},
        {"the rates' only page holds the templates' rows and their indexes fail: their tree alone tells",
         [](const QString &path) {
             const QByteArray templates = samplePage(path, sampleRootPage(path, "InvoiceTemplate"));
             bool done = sampleOverwritePage(path, sampleRootPage(path, "CurrencyRate"), templates);
             for (const char *index : {"zidx_CurrencyRate_currFrom", "zidx_CurrencyRate_currTo",
                                       "zidx_CurrencyRate_altHistory"})
                 done = done && sampleOverwritePage(path, sampleRootPage(path, index), QByteArray(SamplePageSize, '\0'));
             return done;
         },
         {QStringLiteral("CurrencyRate")}, {QStringLiteral("InvoiceTemplate")}},
        {"a leaf of the template columns holds the clients' rows: the columns' indexes alone tell",
         [](const QString &path) {
             return sampleOverwritePage(path, sampleLeaf(path, "InvoiceTemplateColumn", 1),
                                        samplePage(path, sampleRootPage(path, "Client")));
         },
         {QStringLiteral("InvoiceTemplateColumn")}, {QStringLiteral("Client")}},
        {"the empty history's root holds a page of the document's log",
         [](const QString &path) {
             return sampleOverwritePage(path, sampleRootPage(path, "History"),
                                        samplePage(path, sampleRootPage(path, "zchange")));
         },
         {}, {QStringLiteral("History")}},
        {"the empty accounts' root holds a page of the document's log",
         [](const QString &path) {
             return sampleOverwritePage(path, sampleRootPage(path, "Account"),
                                        samplePage(path, sampleRootPage(path, "zchange")));
         },
         {}, {QStringLiteral("Account")}},
        // A freed leaf of deleted templates written over the only page of
        // a table: that table lost its rows (none where it held none), the
        // templates lost nothing.
        {"tmpl-freed-over-history-root: a freed leaf of deleted templates over the empty history's root",
         [](const QString &path) {
             return sampleOverwritePage(path, sampleRootPage(path, "History"), sampleFreedTemplateLeaf(path));
         },
         {}, {QStringLiteral("History"), QStringLiteral("InvoiceTemplate")}},
        {"a freed leaf of deleted templates over the clients' only page",
         [](const QString &path) {
             return sampleOverwritePage(path, sampleRootPage(path, "Client"), sampleFreedTemplateLeaf(path));
         },
         {QStringLiteral("Client")}, {QStringLiteral("InvoiceTemplate")}},
        {"a freed leaf of deleted templates over the currencies' only page",
         [](const QString &path) {
             return sampleOverwritePage(path, sampleRootPage(path, "Currency"), sampleFreedTemplateLeaf(path));
         },
         {QStringLiteral("Currency")}, {QStringLiteral("InvoiceTemplate")}},
        {"a freed leaf of deleted templates over the template pages' only leaf",
         [](const QString &path) {
             return sampleOverwritePage(path, sampleRootPage(path, "InvoiceTemplatePage"),
                                        sampleFreedTemplateLeaf(path));
         },
         {QStringLiteral("InvoiceTemplatePage")}, {QStringLiteral("InvoiceTemplate")}},
        {"a freed leaf of deleted templates over the timer intervals' only page",
         [](const QString &path) {
             return sampleOverwritePage(path, sampleRootPage(path, "TimerInterval"), sampleFreedTemplateLeaf(path));
         },
         {QStringLiteral("TimerInterval")}, {QStringLiteral("InvoiceTemplate")}},
        {"a freed leaf of deleted templates over the settings' only page",
         [](const QString &path) {
             return sampleOverwritePage(path, sampleRootPage(path, "Preferences"), sampleFreedTemplateLeaf(path));
         },
         {QStringLiteral("Preferences")}, {QStringLiteral("InvoiceTemplate")}},
        {"a page of template columns deleted long ago hangs in the rates' tree",
         [](const QString &path) {
             const QByteArray columns = samplePage(path, sampleLeaf(path, "InvoiceTemplateColumn", 1));
             const QByteArray keys = sampleKeysOnLeaf(columns);
             return !keys.isEmpty()
                 && sampleExecute(path, "DELETE FROM \"InvoiceTemplateColumn\" WHERE rowid IN (" + keys + ")")
                 && sampleOverwritePage(path, sampleRootPage(path, "CurrencyRate"), columns);
         },
         {QStringLiteral("CurrencyRate")}, {QStringLiteral("InvoiceTemplateColumn")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString stock = FHStockTemplates::storePath(FHStockTemplates::SampleStoreName);
        const QString path = folder.filePath(QStringLiteral("Sample.qvdb"));
        ASSERT_TRUE(QFile::copy(stock, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_GT(testsupport::sqliteNumber(path, "SELECT count(*) FROM \"Invoice\" WHERE \"template\" IS NOT NULL"), 0);
        ASSERT_EQ(testsupport::sqliteNumber(path, "SELECT count(*) FROM dbstat WHERE name = 'InvoiceTemplate' AND "
                                                  "pagetype <> 'overflow'"),
                  1)
            << "the templates' tree is one leaf";
        ASSERT_TRUE(c.damage(path));
        const qint64 columns = testsupport::sqliteNumber(
            path, "SELECT count(*) FROM \"InvoiceTemplateColumn\" INDEXED BY \"zidx_InvoiceTemplateColumn_element\"");
        const qint64 templates = sampleCount(path, "InvoiceTemplate");

        platform::StoreError error;
        const QString copy = platform::StoreRepair::repairedCopyPath(path);
        const std::optional<platform::StoreRepair::Result> result =
            platform::StoreRepair::writeReadableCopy(path, copy, models(), &error);
        ASSERT_TRUE(result) << error.message().toStdString();
        const QString named = result->incompleteTables.join(u',');
        for (const QString &table : c.named)
            EXPECT_TRUE(result->incompleteTables.contains(table)) << table.toStdString() << " unnamed in: " << named.toStdString();
        for (const QString &table : c.unnamed)
            EXPECT_FALSE(result->incompleteTables.contains(table)) << table.toStdString() << " named in: " << named.toStdString();
        if (c.unnamed.contains(QStringLiteral("InvoiceTemplateColumn"))) {
            EXPECT_EQ(sampleCount(copy, "InvoiceTemplateColumn"), columns) << "the columns lost nothing";
        }
        if (c.unnamed.contains(QStringLiteral("InvoiceTemplate"))) {
            EXPECT_EQ(sampleCount(copy, "InvoiceTemplate"), templates) << "the templates lost nothing";
        }
    }
}

// What other programs leave in the sample, every row as it was or deleted
// as SQL deletes rows, opens with no repair offered, waiting for the check
// or with the check meanwhile: the freed copies a table of two leaves
// leaves when copied and the copy dropped (the first of them SQLite's list
// of free pages took), and a table emptied with its indexes while rows of
// another still name its rows.
TEST_F(SampleRepairTest, WhatOtherProgramsLeaveInTheSampleOpensWithNoRepairOffered)
{
    const struct {
        const char *name;
        std::function<QString(const QString &)> sql;
    } cases[] = {
        {"the template columns, a root over two leaves, copied with their own definition and the copy dropped",
         [](const QString &path) {
             const QString made = testsupport::inSqliteShell(
                 path, QStringLiteral("SELECT sql FROM sqlite_schema WHERE name = 'InvoiceTemplateColumn'"));
             return QStringLiteral("PRAGMA secure_delete=OFF; ")
                 + QString(made).replace(QStringLiteral("\"InvoiceTemplateColumn\""), QStringLiteral("\"Copied\""))
                 + QStringLiteral("; INSERT INTO \"Copied\" SELECT * FROM \"InvoiceTemplateColumn\"; DROP TABLE "
                                  "\"Copied\";");
         }},
        {"every invoice and its lines deleted, the payments still naming them",
         [](const QString &) {
             return QStringLiteral("PRAGMA secure_delete=OFF; DELETE FROM \"Item\" WHERE invoice IS NOT NULL; "
                                   "DELETE FROM \"Invoice\";");
         }},
    };
    FHTemplateClasses::registerWithDocumentModel();
    QStringList told;
    platform::Alert::setResponderForTesting([&told](const platform::Alert &alert) {
        told.append(alert.messageText());
        return int(platform::Alert::SecondButtonReturn);
    });
    const auto noResponder = qScopeGuard([] { platform::Alert::setResponderForTesting({}); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Sample.qvdb"));
        ASSERT_TRUE(QFile::copy(FHStockTemplates::storePath(FHStockTemplates::SampleStoreName), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const QString ran = testsupport::inSqliteShell(path, c.sql(path));
        ASSERT_FALSE(ran.startsWith(u'<')) << ran.toStdString();
        ASSERT_EQ(testsupport::sqliteNumber(path, "SELECT count(*) FROM pragma_integrity_check WHERE "
                                                  "integrity_check = 'ok'"),
                  1);
        told.clear();
        platform::StoreError error;
        QPointer<platform::Document> waited =
            controller->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), false, &error);
        EXPECT_TRUE(waited) << "refused waiting for the check: " << error.message().toStdString();
        if (waited)
            waited->close();
        settle();
        QPointer<QVDocument> shown = open(path, &error);
        EXPECT_TRUE(shown) << "refused: " << error.message().toStdString();
        EXPECT_TRUE(waitUntilSettled(shown));
        EXPECT_TRUE(shown) << "closed by the check meanwhile";
        EXPECT_EQ(told, QStringList()) << "told with the check meanwhile";
        controller->closeAllDocuments();
        settle();
    }
}

namespace {

// The reads and writes this thread has asked of the system so far: the
// pages SQLite reads and writes, one call each. (The other threads of the
// program, and their work, are left out.)
qint64 sampleCallsToTheSystem()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    qint64 calls = 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("syscr:") || line.startsWith("syscw:"))
            calls += line.mid(6).trimmed().toLongLong();
    return calls;
}

} // namespace

// The repair asks whether to go on after each little work, counted as the
// reads and writes of pages it asks of the system, so that a stop is heard
// as soon on a busy machine as on an idle one; and the bar it is told of
// moves with that work: it never goes back, never leaps, and ends full.
TEST_F(SampleRepairTest, AStopIsAskedForOftenAndTheBarFollowsTheWork)
{
    const QString path = rotatedSample(dir);
    ASSERT_FALSE(path.isEmpty());
    struct Report {
        qint64 calls;
        double fraction;
    };
    std::vector<Report> reports;
    const qint64 begin = sampleCallsToTheSystem();
    ASSERT_GE(begin, 0);
    platform::StoreError error;
    const std::optional<platform::StoreRepair::Result> result = platform::StoreRepair::writeReadableCopy(
        path, platform::StoreRepair::repairedCopyPath(path), models(), &error, [&](double fraction) {
            reports.push_back({sampleCallsToTheSystem() - begin, fraction});
            return true;
        });
    ASSERT_TRUE(result) << error.message().toStdString();
    const qint64 total = sampleCallsToTheSystem() - begin;
    ASSERT_GT(reports.size(), size_t(20));
    EXPECT_EQ(reports.back().fraction, 1.0);
    // The largest stretches are the store making the empty copy and SQLite
    // checking the finished one's pages, a hundred or so of them.
    constexpr qint64 MostCallsBetweenReports = 160;
    Report previous{0, 0.0};
    for (const Report &report : reports) {
        SCOPED_TRACE(report.calls);
        EXPECT_LE(report.calls - previous.calls, MostCallsBetweenReports) << "of " << total;
        EXPECT_GE(report.fraction, previous.fraction);
        EXPECT_LE(report.fraction - previous.fraction, 0.2);
        previous = report;
    }
    EXPECT_LE(total - previous.calls, MostCallsBetweenReports);
}

// The bar moves with the work on a document of some size, damage and all:
// it never stands still for long, whatever the part of the work (the rows,
// the rows past the damage, the check against the indexes, the check of the
// copy). The work is counted by the repair's own reports, which come after
// each little work (see above).
TEST_F(SampleRepairTest, TheBarNeverStandsStillWhileTheWorkGoesOn)
{
    const QString path = dir.filePath(QStringLiteral("large.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 1500));
    const qint64 leaves = testsupport::sqliteNumber(path, "SELECT count(*) FROM dbstat WHERE name = 'Item' AND pagetype = 'leaf'");
    ASSERT_GT(leaves, 100);
    // A leaf of the invoice lines in the middle of their tree, gone.
    ASSERT_TRUE(sampleOverwritePage(path, sampleLeaf(path, "Item", int(leaves / 2)), QByteArray(SamplePageSize, '\x55')));
    std::vector<double> reports;
    platform::StoreError error;
    const std::optional<platform::StoreRepair::Result> result = platform::StoreRepair::writeReadableCopy(
        path, platform::StoreRepair::repairedCopyPath(path), models(), &error, [&](double fraction) {
            reports.push_back(fraction);
            return true;
        });
    ASSERT_TRUE(result) << error.message().toStdString();
    EXPECT_TRUE(result->incompleteTables.contains(QStringLiteral("Item")));
    ASSERT_GT(reports.size(), size_t(1000));
    EXPECT_EQ(reports.back(), 1.0);
    // The reports since the bar last moved by a hundredth.
    size_t longest = 0;
    double stood = 0;
    for (size_t i = 0, moved = 0; i < reports.size(); ++i) {
        if (reports[i] - reports[moved] >= 0.01)
            moved = i;
        if (i - moved > longest) {
            longest = i - moved;
            stood = reports[moved];
        }
    }
    EXPECT_LE(longest, reports.size() / 10)
        << "the bar stood at " << stood << " for " << longest << " of " << reports.size() << " reports";
}
