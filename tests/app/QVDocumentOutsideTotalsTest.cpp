// Another program changing the lines of an invoice and leaving its stored
// totals as they were: the totals the window shows are always those its own
// lines make, and every screen that sums them follows once they are put
// right.

#include "QVDocumentHeldCheck.h"
#include "bench/GeneratedDocument.h"
#include "QVDocumentTestFixture.h"
#include "bench/GeneratedDocument.h"

#include "app/QVGroupsController.h"
#include "controls/QVBlueDatePicker.h"
#include "kit/ZVLabel.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVDocModel.h"
#include "model/QVPreferences.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"
#include "platform/ui/Alert.h"
#include "platform/ui/StoreWorkPanel.h"
#include "screens/reports/QVReportsController.h"
#include "screens/reports/QVReportsTopView.h"
#include "screens/reports/QVReportsTotalView.h"
#include "screens/reports/QVReportsView.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

using platform::Decimal;

namespace {

class DocumentOutsideTotalsTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        platform::Alert::setResponderForTesting([](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });
    }
    void TearDown() override
    {
        QVDocumentFixture::TearDown();
        platform::Alert::setResponderForTesting({});
        QVDocument::setCacheTaskGateForTesting({});
    }

    // Until the document has nothing left to work out or to act on.
    static void settleAll(QPointer<QVDocument> document)
    {
        QElapsedTimer waited;
        waited.start();
        do {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            if (document && document->cacheOperationsQueue())
                document->cacheOperationsQueue()->waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        } while (document && document->isUpdatingCache() && waited.elapsed() < 10000);
    }

    // A file of one invoice with one line of 2 × 10.00, its totals marked
    // current, opened in a window.
    QVDocument *openedWithOneInvoice(const QString &name, platform::ObjectID *invoiceID, qint64 *lineKey,
                                     bool taxed = false)
    {
        QVDocument *made = newDocument();
        if (!made)
            return nullptr;
        QVDatabase *db = made->database();
        if (taxed)
            made->preferences()->setTaxesEnabled(true);
        QVInvoice *invoice = db->createInvoice();
        QVClient *client = db->createClient();
        client->setFullNameValue(QStringLiteral("Ada"));
        invoice->setClient(client);
        invoice->setDate(platform::Date::fromDateTime(QDateTime(QDate(2020, 6, 15), QTime(12, 0))));
        QVMaterial *line = db->createMaterial();
        line->setPrice(Decimal(10));
        line->setQuantity(Decimal(2));
        if (taxed)
            line->setTax(Decimal::fromParts(10, -2));
        line->setInvoice(invoice);
        settleAll(made);
        // Save As keeps the keys (the objects move to the copy's context).
        *lineKey = line->objectID().key();
        const QString path = saveAs(made, name);
        closeWindow(made);
        // The first opening works its totals out once more (the default
        // currency came after the first pass) and marks them.
        QVDocument *first = open(path);
        settleAll(first);
        closeWindow(first);
        QVDocument *document = open(path);
        settleAll(document);
        QVInvoice *opened = document ? document->database()->getInvoices().value(0) : nullptr;
        if (!opened)
            return nullptr;
        *invoiceID = opened->objectID();
        m_path = path;
        return document;
    }

    // The reference document of `invoices` invoices, opened in a window
    // whose idle watch is off, once its opening's work is over (null, with
    // a failure, when it is not).
    QVDocument *openedReference(const QString &name, int invoices)
    {
        m_path = dir.filePath(name);
        if (!benchdocument::writeReferenceDocument(m_path, invoices)) {
            ADD_FAILURE() << "the reference document was not written";
            return nullptr;
        }
        QPointer<QVDocument> document = open(m_path);
        if (document)
            document->setWatchInterval(0);
        if (!document || !waitUntilSettled(document) || !document) {
            ADD_FAILURE() << "the document did not open, or its opening's work did not end";
            return nullptr;
        }
        return document;
    }

    // Another program's connection (triggers and all, as the sqlite3 shell's).
    bool outside(const QByteArray &sql)
    {
        sqlite3 *db = nullptr;
        bool ok = sqlite3_open(QFile::encodeName(m_path).constData(), &db) == SQLITE_OK;
        sqlite3_busy_timeout(db, 5000);
        ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

    // What the invoice's lines make, as the document's context holds them,
    // beside its stored subtotal.
    static std::pair<QString, QString> linesAndStored(QVDocument *document, const platform::ObjectID &id)
    {
        auto *invoice = dynamic_cast<QVInvoice *>(document->managedObjectContext()->existingObjectWithID(id));
        if (!invoice)
            return {QStringLiteral("no invoice"), QString()};
        Decimal sum;
        for (QVItem *item : invoice->items())
            if (auto *material = dynamic_cast<QVMaterial *>(item))
                sum = sum.add(material->price().value_or(Decimal()).multiply(material->quantity().value_or(Decimal())));
        return {sum.toString(), invoice->subTotal().value_or(Decimal()).toString()};
    }

    QString m_path;
};

// Another process holding a read lock on SQLite's shared bytes of a file,
// as a connection of another program does for a moment (while it closes,
// its log already gone), until released.
class TotalsTestOtherProcessLock {
public:
    explicit TotalsTestOtherProcessLock(const QString &path)
    {
        if (::pipe(m_ready) != 0 || ::pipe(m_release) != 0)
            return;
        const QByteArray file = QFile::encodeName(path);
        m_child = ::fork();
        if (m_child == 0) {
            const int fd = ::open(file.constData(), O_RDONLY);
            struct flock lock = {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = off_t(0x40000000) + 2;
            lock.l_len = 510;
            char byte = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
            [[maybe_unused]] ssize_t n = ::write(m_ready[1], &byte, 1);
            n = ::read(m_release[0], &byte, 1);
            ::_exit(0);
        }
        char byte = 0;
        m_holding = m_child > 0 && ::read(m_ready[0], &byte, 1) == 1 && byte == 1;
    }
    ~TotalsTestOtherProcessLock() { release(); }
    TotalsTestOtherProcessLock(const TotalsTestOtherProcessLock &) = delete;
    TotalsTestOtherProcessLock &operator=(const TotalsTestOtherProcessLock &) = delete;
    bool holding() const { return m_holding; }
    void release()
    {
        if (m_child > 0) {
            const char byte = 0;
            [[maybe_unused]] ssize_t n = ::write(m_release[1], &byte, 1);
            int status = 0;
            ::waitpid(m_child, &status, 0);
            m_child = -1;
        }
        for (int *fd : {&m_ready[0], &m_ready[1], &m_release[0], &m_release[1]}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        m_holding = false;
    }

private:
    int m_ready[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    pid_t m_child = -1;
    bool m_holding = false;
};

// The totals shown by the report on show, read as shown (without building
// it again).
QStringList shownReportTotals(QVDocument *document)
{
    QStringList texts;
    QVReportsController *reports = document->reportsController();
    QVReportsView *view = reports ? reports->reportView() : nullptr;
    for (platform::View *made : view ? view->madeViews() : QList<platform::View *>())
        if (auto *total = qobject_cast<QVReportsTotalView *>(made))
            for (const auto &[id, field] : total->amountFields())
                texts.append(id + QLatin1Char('=') + field->text());
    return texts;
}

} // namespace

// A pass over the totals reads the file on a connection of its own: when
// another program changed the file after the state the window holds, what
// it worked out fits the file's lines, not the window's, and is never
// written into the window's invoices (they would show totals their lines do
// not make). Once the window takes the file's state, its totals are worked
// out again from the lines it then holds.
TEST_F(DocumentOutsideTotalsTest, TotalsWorkedOutFromAnotherStateOfTheFileAreNeverWrittenIntoTheWindows)
{
    platform::ObjectID invoiceID;
    qint64 lineKey = 0;
    QPointer<QVDocument> document = openedWithOneInvoice(QStringLiteral("outside-totals.qvdb"), &invoiceID, &lineKey);
    ASSERT_TRUE(document);
    ASSERT_EQ(linesAndStored(document, invoiceID), std::make_pair(QStringLiteral("20"), QStringLiteral("20")));

    std::atomic<bool> released{false};
    QVDocument::setCacheTaskGateForTesting([&released](const std::atomic<bool> &) {
        QElapsedTimer waited;
        waited.start();
        while (!released.load() && waited.elapsed() < 10000)
            QThread::msleep(1);
    });
    // Every total written, checked against the lines of the context it is
    // written into, at the moment it is written.
    QStringList misfits;
    int written = 0;
    QObject::connect(document, &QVDocument::invoiceCacheUpdated, document, [&](const platform::ObjectID &id) {
        ++written;
        const auto [lines, stored] = linesAndStored(document, id);
        if (lines != stored)
            misfits.append(QStringLiteral("lines %1, total %2").arg(lines, stored));
    });
    // A pass under way (held before it reads), then the other program's
    // change of the line's units, which leaves the stored total alone.
    document->updateInvoicesCache();
    ASSERT_TRUE(outside("UPDATE Item SET quantity = '3', z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(lineKey)));
    released = true;
    settleAll(document);
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join(u'\n').toStdString();
    // The document looks, takes the file's state and works its totals out.
    for (int round = 0; round < 3 && document; ++round) {
        document->lookForOutsideChanges();
        settleAll(document);
    }
    ASSERT_TRUE(document);
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join(u'\n').toStdString();
    EXPECT_GT(written, 0);
    EXPECT_EQ(linesAndStored(document, invoiceID), std::make_pair(QStringLiteral("30"), QStringLiteral("30")));
}

// The report on show sums the stored totals: once the document finds a
// stored total that its lines no longer make (another program changed the
// lines) and puts it right, the report is built again with it, as the
// invoices' header is.
TEST_F(DocumentOutsideTotalsTest, TheReportOnShowFollowsTotalsPutRight)
{
    platform::ObjectID invoiceID;
    qint64 lineKey = 0;
    QPointer<QVDocument> document = openedWithOneInvoice(QStringLiteral("outside-report.qvdb"), &invoiceID, &lineKey);
    ASSERT_TRUE(document);
    QVReportsController *reports = document->reportsController();
    ASSERT_NE(reports, nullptr);
    document->groupsController()->selectReports();
    settleAll(document);
    reports->topView()->dateFrom()->setDate(platform::Date::fromDateTime(QDateTime(QDate(1990, 1, 1), QTime(0, 0))));
    reports->topView()->dateTo()->setDate(platform::Date::fromDateTime(QDateTime(QDate(2099, 12, 31), QTime(0, 0))));
    // The invoices report.
    reports->setCurrentReport(2);
    settleAll(document);
    const QStringList before = shownReportTotals(document);
    ASSERT_FALSE(before.isEmpty()) << "the report shows its totals";
    EXPECT_TRUE(before.join(u' ').contains(QStringLiteral("20.00"))) << before.join(u' ').toStdString();

    ASSERT_TRUE(outside("UPDATE Item SET quantity = '3', z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(lineKey)));
    for (int round = 0; round < 3 && document; ++round) {
        document->lookForOutsideChanges();
        settleAll(document);
    }
    ASSERT_TRUE(document);
    ASSERT_EQ(linesAndStored(document, invoiceID), std::make_pair(QStringLiteral("30"), QStringLiteral("30")));
    const QStringList after = shownReportTotals(document);
    EXPECT_TRUE(after.join(u' ').contains(QStringLiteral("30.00"))) << after.join(u' ').toStdString();
    EXPECT_FALSE(after.join(u' ').contains(QStringLiteral("20.00"))) << after.join(u' ').toStdString();
}

// Another program holds the file at the very moment of the opening, then
// changes a line's units and leaves the stored total as it was: the window
// opened for writing, follows that commit, and works the total out again
// (an opening made read-only for that moment read the file as if nobody
// ever changed it, and kept the stored total for the whole session).
TEST_F(DocumentOutsideTotalsTest, AnOpeningWhileAnotherProgramHoldsTheFileFollowsItsChangeOfTotals)
{
    platform::ObjectID invoiceID;
    qint64 lineKey = 0;
    QPointer<QVDocument> first = openedWithOneInvoice(QStringLiteral("held-totals.qvdb"), &invoiceID, &lineKey);
    ASSERT_TRUE(first);
    closeWindow(first);
    settle();
    ASSERT_FALSE(QFileInfo::exists(m_path + QStringLiteral("-wal")));

    TotalsTestOtherProcessLock held(m_path);
    ASSERT_TRUE(held.holding());
    QPointer<QVDocument> document = open(m_path);
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->isLockedOrInReadOnlyMode());
    held.release();
    settleAll(document);
    ASSERT_EQ(linesAndStored(document, invoiceID), std::make_pair(QStringLiteral("20"), QStringLiteral("20")));

    ASSERT_TRUE(outside("UPDATE Item SET quantity = '3', z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(lineKey)));
    for (int round = 0; round < 3 && document; ++round) {
        document->lookForOutsideChanges();
        settleAll(document);
    }
    ASSERT_TRUE(document);
    EXPECT_EQ(linesAndStored(document, invoiceID), std::make_pair(QStringLiteral("30"), QStringLiteral("30")));
}

// Another program changes a line's units while the document opens: after
// the opening's read, before its pass over the totals reads the file. The
// header must not stay on the total of before: the pass, which read the
// other program's state, writes nothing into the window's, and the window
// follows the commit in place and works the invoice out again, as soon as
// any follow would.
// Another program's commit followed before the opening's check of every
// page has answered: working its totals out begins with a save, which waits
// for that answer, so they wait for it instead of the window. Once the
// check answers, the totals the lines make are in the window and the file.
TEST_F(DocumentOutsideTotalsTest, ACommitFollowedBeforeTheOpeningsCheckAnswersIsWorkedOutOnceItHas)
{
    platform::ObjectID invoiceID;
    qint64 lineKey = 0;
    QPointer<QVDocument> first = openedWithOneInvoice(QStringLiteral("held-check.qvdb"), &invoiceID, &lineKey);
    ASSERT_TRUE(first);
    closeWindow(first);
    settle();
    QVDocumentHeldCheck held;
    QPointer<QVDocument> document = open(m_path);
    ASSERT_TRUE(document);
    ASSERT_FALSE(document->integrityKnown());
    const quint64 followed = document->followedInPlace();
    ASSERT_TRUE(outside("UPDATE Item SET quantity = '3', z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(lineKey)));
    // The window's own watch takes the commit.
    document->setWatchInterval(1);
    QElapsedTimer looked;
    looked.start();
    while (document && document->followedInPlace() == followed && looked.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    document->setWatchInterval(0);
    EXPECT_EQ(document->followedInPlace(), followed + 1);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(document->integrityKnown()) << "the window waited for the check of every page";
    held.release();
    QElapsedTimer waited;
    waited.start();
    while (document && !document->integrityKnown() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settleAll(document);
    ASSERT_TRUE(document);
    EXPECT_EQ(linesAndStored(document, invoiceID), std::make_pair(QStringLiteral("30"), QStringLiteral("30")));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    QString stored;
    if (sqlite3_prepare_v2(db, "SELECT subTotal FROM Invoice", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        stored = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(Decimal::fromString(stored).compare(Decimal(30)), 0) << "the file holds " << stored.toStdString();
}

TEST_F(DocumentOutsideTotalsTest, AUnitsChangeCommittedDuringTheOpeningEndsOnTheTotalTheLinesMake)
{
    platform::ObjectID invoiceID;
    qint64 lineKey = 0;
    QPointer<QVDocument> first = openedWithOneInvoice(QStringLiteral("opening-totals.qvdb"), &invoiceID, &lineKey);
    ASSERT_TRUE(first);
    closeWindow(first);
    settle();
    // A change elsewhere that takes the file's mark of current totals away,
    // so that the opening makes its pass.
    ASSERT_TRUE(outside("UPDATE Client SET fullName = 'Ada Elsewhere'"));

    // The pass's first moment on the worker is when the other program
    // commits: the opening has read the file by then.
    std::atomic<int> commits{0};
    std::atomic<bool> opened{false};
    const QString path = m_path;
    QVDocument::setCacheTaskGateForTesting([&commits, &opened, path, lineKey](const std::atomic<bool> &cancelled) {
        if (commits.fetch_add(1) != 0)
            return;
        // The window is up, with the state it read.
        QElapsedTimer waited;
        waited.start();
        while (!opened.load() && !cancelled.load() && waited.elapsed() < 10000)
            QThread::msleep(1);
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            const QByteArray sql = "UPDATE Item SET quantity = '3', z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(lineKey);
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    });
    QPointer<QVDocument> document = open(m_path);
    ASSERT_TRUE(document);
    ASSERT_EQ(linesAndStored(document, invoiceID), std::make_pair(QStringLiteral("20"), QStringLiteral("20")));
    const quint64 followed = document->followedInPlace();
    // The pass reads the other program's state and is over before the
    // window looks again: what it worked out is not the window's.
    document->setWatchInterval(0);
    opened = true;
    QElapsedTimer waited;
    waited.start();
    while (document && (commits.load() == 0 || document->isUpdatingCache()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    settleAll(document);
    ASSERT_TRUE(document);
    EXPECT_GT(commits.load(), 0);
    // Whether or not a look of the window's own (an activation, a screen
    // about to show figures) took the commit meanwhile, the total stored in
    // the window is always the one its lines make.
    {
        const auto [lines, stored] = linesAndStored(document, invoiceID);
        EXPECT_EQ(lines, stored);
    }
    // The window's next look takes the commit in place, if none did yet, and
    // works the invoice out again.
    document->lookForOutsideChanges();
    settleAll(document);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->followedInPlace(), followed + 1);
    EXPECT_EQ(linesAndStored(document, invoiceID), std::make_pair(QStringLiteral("30"), QStringLiteral("30")));
    EXPECT_FALSE(document->isDocumentEdited());
}

namespace {

// What the file's own lines make of each invoice's totals, worked out on a
// store of its own, beside what the window stores (what the file stores,
// without a window): the invoices where the two differ, a line each.
QStringList totalsMisfits(const QString &path, QVDocument *window = nullptr)
{
    platform::StoreError error;
    // Read only: a store that writes (its log, its triggers) would be
    // another program's change to the window that has the file open.
    platform::PersistentStore::Options options;
    options.readOnly = true;
    std::shared_ptr<platform::PersistentStore> store =
        platform::PersistentStore::open(path, QVDocModel::model(), options, &error);
    if (!store)
        return {QStringLiteral("the file does not open: ") + error.message()};
    std::unique_ptr<platform::Context> context = platform::Context::create(store, platform::Context::ConcurrencyType::Confinement);
    if (!context)
        return {QStringLiteral("no context")};
    QStringList misfits;
    for (QVInvoice *invoice : QVContextDatabase::getInvoicesInContext(context.get())) {
        QVInvoice *holder = invoice;
        if (window)
            holder = dynamic_cast<QVInvoice *>(window->managedObjectContext()->existingObjectWithID(invoice->objectID()));
        const QString stored = holder ? holder->total().value_or(Decimal()).toString() : QStringLiteral("nothing");
        invoice->updateCachedValues();
        const QString made = invoice->total().value_or(Decimal()).toString();
        if (stored != made)
            misfits.append(QStringLiteral("%1 stores %2, its lines make %3").arg(invoice->objectID().key()).arg(stored, made));
    }
    return misfits;
}

// What the file stores: "" when it agrees with the lines.
QString fileTotalsMisfits(const QString &path)
{
    return totalsMisfits(path).join(u'\n');
}

} // namespace

// Another program commits while the document opens: between the reading
// of its store (done ahead, as a launch does, with what the file says of
// its totals) and the window's first look at the file, or at the very
// start of the opening's pass over every invoice. Whether the window then
// follows the commit in place or reads the file again whole, the totals it
// shows and stores end on what the file's lines make (a window that took
// the other program's state in its first look believed the mark of the
// state before, and kept the totals of before for the whole session).
TEST_F(DocumentOutsideTotalsTest, ACommitDuringTheOpeningEndsOnTheTotalsTheFilesLinesMake)
{
    enum class Moment { AfterTheStoresReading, AtThePassesStart };
    struct Case {
        const char *name;
        Moment moment;
        QByteArray sql;
    };
    const QByteArray taxesOff = "UPDATE Preferences SET taxesEnabled = 0, z_opt = z_opt + 1;";
    const QByteArray unitsAndTables =
        "BEGIN; UPDATE Item SET quantity = '3', z_opt = z_opt + 1; CREATE INDEX outsideIndex ON Item(quantity); COMMIT;";
    const Case cases[] = {
        {"taxes switched off after the store's reading (followed in place)", Moment::AfterTheStoresReading, taxesOff},
        {"units and tables changed after the store's reading (read again whole)", Moment::AfterTheStoresReading,
         unitsAndTables},
        {"taxes switched off at the pass's start (followed in place)", Moment::AtThePassesStart, taxesOff},
        {"units and tables changed at the pass's start (read again whole)", Moment::AtThePassesStart, unitsAndTables},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::ObjectID invoiceID;
        qint64 lineKey = 0;
        QPointer<QVDocument> first = openedWithOneInvoice(QStringLiteral("opening-commit-%1.qvdb").arg(&c - cases),
                                                          &invoiceID, &lineKey, true);
        ASSERT_TRUE(first);
        closeWindow(first);
        settle();
        ASSERT_EQ(fileTotalsMisfits(m_path), QString());
        // The opening's pass runs for a file whose mark another program's
        // change took away.
        if (c.moment == Moment::AtThePassesStart) {
            ASSERT_TRUE(outside("UPDATE Client SET fullName = 'Ada Elsewhere'"));
        }
        std::atomic<bool> begun{false};
        std::atomic<bool> committed{false};
        const QString path = m_path;
        const QByteArray sql = c.sql;
        auto commit = [&begun, &committed, path, sql] {
            if (begun.exchange(true))
                return;
            sqlite3 *db = nullptr;
            if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 5000);
                committed = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
            }
            sqlite3_close(db);
        };
        const auto ungate = qScopeGuard([] {
            QVDocument::setCacheTaskGateForTesting({});
            platform::PersistentStore::setIntegrityCheckGateForTesting({});
        });
        if (c.moment == Moment::AtThePassesStart) {
            QVDocument::setCacheTaskGateForTesting([commit](const std::atomic<bool> &) { commit(); });
        } else {
            // The store is read ahead, as at a launch; its check of every
            // page starts once that reading is done, and the other program
            // commits then, before the window looks at the file.
            platform::PersistentStore::setIntegrityCheckGateForTesting(commit);
            platform::Document::prepareToRead(QUrl::fromLocalFile(m_path), [] { return QVDocModel::model(); });
            QElapsedTimer waited;
            waited.start();
            while (!committed.load() && waited.elapsed() < 10000)
                QThread::msleep(1);
            ASSERT_TRUE(committed.load()) << "the store read ahead never started its check, or the commit failed";
        }
        QPointer<QVDocument> document = open(m_path);
        ASSERT_TRUE(document);
        QElapsedTimer waited;
        waited.start();
        while (document && !committed.load() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_TRUE(committed.load());
        // The window's own watch takes the commit, and the window then
        // works out what it owes.
        document->setWatchInterval(1);
        QElapsedTimer looked;
        looked.start();
        while (document && document->followedInPlace() + document->readAgainWhole() == 0 && looked.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (document)
            document->setWatchInterval(0);
        settleAll(document);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->followedInPlace() + document->readAgainWhole(), 1U);
        auto *invoice = dynamic_cast<QVInvoice *>(document->managedObjectContext()->existingObjectWithID(invoiceID));
        ASSERT_NE(invoice, nullptr);
        const QString shown = invoice->total().value_or(Decimal()).toString();
        // What the window shows is what the file's lines make, and the file
        // holds it too, read alone.
        const QString made = c.sql == taxesOff ? QStringLiteral("20") : QStringLiteral("33");
        EXPECT_EQ(Decimal::fromString(shown).compare(Decimal::fromString(made)), 0) << "the window shows " << shown.toStdString();
        EXPECT_EQ(fileTotalsMisfits(m_path), QString());
        closeWindow(document);
        settle();
        EXPECT_EQ(fileTotalsMisfits(m_path), QString());
    }
}

// Another program's change of the lines that comes while the window reads
// the file again whole (a change of its tables came first), or while the
// pass over the totals that follows that reading is under way: the window
// ends on the totals the file's lines make, and the file holds them too.
TEST_F(DocumentOutsideTotalsTest, ACommitDuringAWholeReadingEndsOnTheTotalsTheFilesLinesMake)
{
    enum class Moment { WhileTheFileIsReadAgain, AtThePassAfterTheReading };
    struct Case {
        const char *name;
        Moment moment;
    };
    const Case cases[] = {
        {"lines changed as the file is read again", Moment::WhileTheFileIsReadAgain},
        {"lines changed at the start of the pass after the reading", Moment::AtThePassAfterTheReading},
    };
    const QByteArray lines = "UPDATE Item SET quantity = '3', z_opt = z_opt + 1;";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::ObjectID invoiceID;
        qint64 lineKey = 0;
        QPointer<QVDocument> document =
            openedWithOneInvoice(QStringLiteral("reading-commit-%1.qvdb").arg(&c - cases), &invoiceID, &lineKey, true);
        ASSERT_TRUE(document);
        ASSERT_EQ(fileTotalsMisfits(m_path), QString());
        std::atomic<bool> begun{false};
        std::atomic<bool> committed{false};
        const QString path = m_path;
        auto commit = [&begun, &committed, path, lines] {
            if (begun.exchange(true))
                return;
            sqlite3 *db = nullptr;
            if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 5000);
                committed = sqlite3_exec(db, lines.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
            }
            sqlite3_close(db);
        };
        const auto ungate = qScopeGuard([] {
            QVDocument::setCacheTaskGateForTesting({});
            platform::StoreWorkPanel::setWorkGateForTesting({});
        });
        switch (c.moment) {
        case Moment::WhileTheFileIsReadAgain:
            platform::StoreWorkPanel::setWorkGateForTesting(commit);
            break;
        case Moment::AtThePassAfterTheReading:
            QVDocument::setCacheTaskGateForTesting([commit](const std::atomic<bool> &) { commit(); });
            break;
        }
        // A change of the file's tables, which the window can only take by
        // reading the file again whole, with a change of a client that
        // takes the file's mark of its totals away (a pass follows the
        // reading).
        ASSERT_TRUE(outside("BEGIN; UPDATE Client SET fullName = 'Ada Elsewhere', z_opt = z_opt + 1; "
                            "CREATE INDEX outsideIndex ON Item(quantity); COMMIT;"));
        document->setWatchInterval(1);
        QElapsedTimer looked;
        looked.start();
        while (document && (document->readAgainWhole() == 0 || !committed.load()) && looked.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_TRUE(document);
        EXPECT_GE(document->readAgainWhole(), 1U);
        ASSERT_TRUE(committed.load()) << "the moment never came";
        // The window's watch takes what came after as it likes.
        looked.restart();
        while (document && looked.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (document)
            document->setWatchInterval(0);
        settleAll(document);
        ASSERT_TRUE(document);
        auto *invoice = dynamic_cast<QVInvoice *>(document->managedObjectContext()->existingObjectWithID(invoiceID));
        ASSERT_NE(invoice, nullptr);
        const QString shown = invoice->total().value_or(Decimal()).toString();
        EXPECT_EQ(Decimal::fromString(shown).compare(Decimal::fromString(QStringLiteral("33"))), 0)
            << "the window shows " << shown.toStdString();
        EXPECT_EQ(fileTotalsMisfits(m_path), QString());
        closeWindow(document);
        settle();
        EXPECT_EQ(fileTotalsMisfits(m_path), QString());
    }
}

namespace {

// Each invoice whose total the window shows otherwise than the file
// stores it, read on a store of its own: "" when they agree.
QString windowTotalsBesideFile(QVDocument *document, const QString &path)
{
    platform::PersistentStore::Options options;
    options.readOnly = true;
    platform::StoreError error;
    std::shared_ptr<platform::PersistentStore> store =
        platform::PersistentStore::open(path, QVDocModel::model(), options, &error);
    if (!store)
        return QStringLiteral("the file does not open: ") + error.message();
    std::unique_ptr<platform::Context> context = platform::Context::create(store, platform::Context::ConcurrencyType::Confinement);
    QHash<qint64, QString> stored;
    for (QVInvoice *invoice : QVContextDatabase::getInvoicesInContext(context.get()))
        stored.insert(invoice->objectID().key(), invoice->total().value_or(Decimal()).toString());
    QStringList misfits;
    for (QVInvoice *invoice : QVContextDatabase::getInvoicesInContext(document->managedObjectContext())) {
        const QString shown = invoice->total().value_or(Decimal()).toString();
        if (stored.value(invoice->objectID().key()) != shown)
            misfits.append(QStringLiteral("%1 shows %2, the file stores %3")
                               .arg(invoice->objectID().key())
                               .arg(shown, stored.value(invoice->objectID().key())));
    }
    return misfits.mid(0, 5).join(u'\n');
}

} // namespace

// Another program changes the lines of most invoices while the opening's
// pass over every invoice has sent only its first results: the window ends
// on the totals the file's lines make, and the file stores them.
TEST_F(DocumentOutsideTotalsTest, ACommitHalfwayThroughTheOpeningsPassEndsOnTheTotalsTheFilesLinesMake)
{
    m_path = dir.filePath(QStringLiteral("halfway-pass.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(m_path, 600));
    // The opening's pass runs for a file whose mark another program's
    // change took away.
    ASSERT_TRUE(outside("UPDATE Client SET fullName = fullName || ' Elsewhere';"));
    std::atomic<bool> begun{false};
    std::atomic<bool> committed{false};
    const QString path = m_path;
    QVDocument::setCacheSendGateForTesting([&begun, &committed, path](const std::atomic<bool> &) {
        if (begun.exchange(true))
            return;
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            committed = sqlite3_exec(db, "UPDATE Item SET quantity = quantity + 1, z_opt = z_opt + 1;", nullptr, nullptr,
                                     nullptr)
                == SQLITE_OK;
        }
        sqlite3_close(db);
    });
    const auto ungate = qScopeGuard([] { QVDocument::setCacheSendGateForTesting({}); });
    QPointer<QVDocument> document = open(m_path);
    ASSERT_TRUE(document);
    QElapsedTimer waited;
    waited.start();
    while (document && !committed.load() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(committed.load()) << "the pass never sent its first results";
    document->setWatchInterval(1);
    while (document && document->followedInPlace() + document->readAgainWhole() == 0 && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    EXPECT_GE(document->followedInPlace() + document->readAgainWhole(), 1U);
    waited.restart();
    while (document && waited.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (document)
        document->setWatchInterval(0);
    settleAll(document);
    settleAll(document);
    ASSERT_TRUE(document);
    EXPECT_EQ(fileTotalsMisfits(m_path), QString());
    EXPECT_EQ(windowTotalsBesideFile(document, m_path), QString());
    closeWindow(document);
    settle();
    EXPECT_EQ(fileTotalsMisfits(m_path), QString());
}

// Another program turns the taxes on or off: the window works every
// invoice's total out again in one pass, whose results it writes a group at
// a time. Another commit of the other program's comes while the pass is
// written in part: the rest of its results, worked out from a state of the
// file the window does not hold, wait while the window takes that commit in
// place by itself (it touches no total), and go in then. The pass is not
// cut short (beside a program that commits all the time, passes cut short
// never ended): it vouches for the totals, and every total shown and
// stored is the one the file's lines make.
TEST_F(DocumentOutsideTotalsTest, APassMetByAnotherCommitGoesInOnceTheWindowTakesIt)
{
    QPointer<QVDocument> document = openedReference(QStringLiteral("pass-cut-short.qvdb"), 600);
    ASSERT_TRUE(document);
    const QString path = m_path;
    ASSERT_EQ(totalsMisfits(path, document), QStringList());

    // The worker holds after each group of results it sends while `holding`
    // is set (for half a minute at most, and never for a document going).
    auto holding = std::make_shared<std::atomic<bool>>(true);
    auto groupsSent = std::make_shared<std::atomic<int>>(0);
    QVDocument::setCacheSendGateForTesting([holding, groupsSent](const std::atomic<bool> &cancelled) {
        ++*groupsSent;
        QElapsedTimer held;
        held.start();
        while (holding->load() && !cancelled.load() && held.elapsed() < 30000)
            QThread::msleep(1);
    });
    const auto ungate = qScopeGuard([holding] {
        holding->store(false);
        QVDocument::setCacheSendGateForTesting({});
    });
    int written = 0;
    QObject listener;
    QObject::connect(document, &QVDocument::invoiceCacheUpdated, &listener, [&written] { ++written; });

    ASSERT_TRUE(followCommitElsewhere(document, "UPDATE Preferences SET taxesEnabled = NOT coalesce(taxesEnabled, 0), "
                                                "z_opt = z_opt + 1"));
    // The pass's first group is sent and written; the rest waits.
    ASSERT_TRUE(waitUntil([&] { return !document || (groupsSent->load() > 0 && written > 0); }))
        << "no result of the pass was written while it was held";
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->isUpdatingCache()) << "the pass was over before it was held";
    // The other program's next commit, which changes no total, before the
    // rest of the pass is written.
    const quint64 followed = document->followedInPlace();
    ASSERT_TRUE(outside("INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name = "
                        "'Client'), 1, 'Added Elsewhere')"));
    holding->store(false);
    ASSERT_TRUE(waitUntil([&] { return !document || !document->isUpdatingCache(); })) << "the pass did not end";
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->totalsAreCurrent()) << "the pass met by a commit that changed no total did not vouch for them";
    EXPECT_EQ(document->followedInPlace(), followed + 1);
    const QStringList misfits = totalsMisfits(path, document);
    EXPECT_TRUE(misfits.isEmpty()) << misfits.size() << " invoices show totals their lines do not make, e.g.\n"
                                   << misfits.mid(0, 5).join(u'\n').toStdString();
    if (document->managedObjectContext()->hasChanges()) {
        platform::StoreError error;
        ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    }
    const QStringList inFile = totalsMisfits(path);
    EXPECT_TRUE(inFile.isEmpty()) << inFile.size() << " invoices of the file store totals their lines do not make, e.g.\n"
                                  << inFile.mid(0, 5).join(u'\n').toStdString();
}

// Another program that never stops committing (a client added every 5 ms,
// as a sync tool or a script might) while a third changes the lines of a
// few hundred invoices: the window takes the change in place, and the
// totals it shows and the ones the file stores come true within seconds,
// though no moment passes without another commit. (Work cut short by
// every commit, however unrelated, left them stale for minutes.)
TEST_F(DocumentOutsideTotalsTest, TotalsComeTrueWhileAnotherProgramKeepsCommitting)
{
    QPointer<QVDocument> document = openedReference(QStringLiteral("never-still.qvdb"), 600);
    ASSERT_TRUE(document);
    const QString path = m_path;
    // The watch as the application runs it.
    document->setWatchInterval(platform::Document::WatchMilliseconds);
    ASSERT_EQ(totalsMisfits(path, document), QStringList());

    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    std::thread writer([&] {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 10000);
            for (int i = 0; !stop.load(); ++i) {
                const QByteArray sql = "INSERT INTO Client(z_pk, z_ent, z_opt, fullName) SELECT coalesce(max(z_pk), 0) + 1, "
                                       "(SELECT id FROM zentity WHERE name = 'Client'), 1, 'Never Still "
                    + QByteArray::number(i) + "' FROM Client";
                if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                    ++committed;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        sqlite3_close(db);
    });
    const auto stopWriter = qScopeGuard([&] {
        stop.store(true);
        writer.join();
    });
    ASSERT_TRUE(waitUntil([&] { return committed.load() > 20; })) << "the other program did not commit";
    // One line of each of 300 invoices, in one commit.
    ASSERT_TRUE(commitToFileElsewhere(
        path, "UPDATE Item SET quantity = '97' WHERE z_pk IN (SELECT min(z_pk) FROM Item WHERE invoice IS NOT "
              "NULL GROUP BY invoice ORDER BY invoice LIMIT 300)"));
    const int before = committed.load();
    // Looked at now and then: each look reads the whole file.
    QElapsedTimer looked;
    QStringList shown;
    QStringList stored;
    bool vouched = false;
    bool cameTrue = false;
    waitUntil(
        [&] {
            if (cameTrue || !document)
                return true;
            if (looked.isValid() && looked.elapsed() < 250)
                return false;
            looked.start();
            // Vouched for as a whole (what the header sums), and each true.
            vouched = document->totalsAreCurrent() && !document->totalsHalfWritten();
            shown = totalsMisfits(path, document);
            stored = totalsMisfits(path);
            cameTrue = vouched && shown.isEmpty() && stored.isEmpty();
            return cameTrue;
        },
        20000);
    ASSERT_TRUE(document);
    EXPECT_TRUE(cameTrue) << "after 20 s, the totals are " << (vouched ? "" : "not ") << "vouched for, and "
                          << shown.size() << " invoices of the window and " << stored.size()
                          << " of the file show totals their lines do not make, e.g.\n"
                          << (shown + stored).mid(0, 5).join(u'\n').toStdString();
    EXPECT_GT(committed.load(), before + 20) << "the other program stopped committing meanwhile";
}

// Another program turns the taxes on or off, so that the pass over every
// invoice finds more than a thousand totals to put right: they go into the
// file in saves of a few hundred invoices each, never in one save that
// grows with the document (each save writes its rows in one go on the
// window's thread), and what the saves add to the log goes into the file
// on a thread of its own (the watch, which folds it too, is off here).
TEST_F(DocumentOutsideTotalsTest, ThePassesTotalsAreSavedInBoundedSteps)
{
    QPointer<QVDocument> document = openedReference(QStringLiteral("saved-in-steps.qvdb"), 2500);
    ASSERT_TRUE(document);
    const QString path = m_path;

    qsizetype largest = 0;
    qsizetype saved = 0;
    quint64 foldsAtLastSave = 0;
    const platform::Context *context = document->managedObjectContext();
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        platform::Context::DidSaveNotification, context, [&](const platform::Notification &notification) {
            const qsizetype rows =
                notification.userInfo.value(platform::Context::UpdatedObjectsKey).value<platform::ObjectList>().size();
            largest = std::max(largest, rows);
            saved += rows;
            foldsAtLastSave = platform::PersistentStore::checkpointsMeanwhileForTesting();
        });
    const auto unobserve = qScopeGuard([token] { platform::NotificationCenter::defaultCenter().removeObserver(token); });
    ASSERT_TRUE(followCommitElsewhere(document, "UPDATE Preferences SET taxesEnabled = NOT coalesce(taxesEnabled, 0), "
                                                "z_opt = z_opt + 1"));
    ASSERT_TRUE(waitUntil([&] { return !document || (!document->isUpdatingCache() && document->totalsAreCurrent()); }))
        << "the pass did not end";
    ASSERT_TRUE(document);
    ASSERT_EQ(document->managedObjectContext(), context) << "the window read the file again instead of following it";
    ASSERT_GT(saved, 2000) << "the pass put too few totals right to need saves in steps";
    EXPECT_LE(largest, 300) << "one save wrote " << largest << " of the " << saved << " invoices the pass put right";
    EXPECT_TRUE(waitUntil([&] { return platform::PersistentStore::checkpointsMeanwhileForTesting() > foldsAtLastSave; }))
        << "the log of the pass's last save was not folded into the file on a thread of its own";
    EXPECT_EQ(totalsMisfits(path), QStringList());
}
