// The repair of the sample document with pages moved about, as a failing
// disk or a copy gone wrong leaves them: what the copy keeps, what it says
// it lacks, and how often it asks whether to go on.

#include "tests/app/QVDocumentTestFixture.h"
#include "tests/support/FileDamage.h"

#include "model/QVDocModel.h"
#include "platform/store/StoreRepair.h"
#include "templates/FHStockTemplates.h"
#include "templates/FHTemplateClasses.h"

#include <QFile>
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
