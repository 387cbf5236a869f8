// Another program's commit taken into the window in place: the window left
// alone on its invoices' cards wakes up on its own, and afterwards shows the
// file's state on the same screen, with the same selection and scroll
// position, from the same objects; no paint in between shows anything but
// the header before and the header after; and the file is not read again.

#include "bench/OutsideWritesRace.h"
#include "tests/app/QVDocumentHeldCheck.h"
#include "tests/app/QVDocumentTestFixture.h"

#include "app/QVGroupsController.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVLabel.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVInvoice.h"
#include "model/QVInvoiceNumbersInUse.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "platform/foundation/WorkPool.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/ScrollView.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoicesController.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHTemplateClasses.h"

#include <QCryptographicHash>
#include <QThreadPool>
#include <QEvent>
#include <QMap>
#include <QScopeGuard>
#include <QSet>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

class DocumentFollowsInPlace : public QVDocumentFixture {};

// Every operation of the totals' queue is counted as it starts, and held
// there while `held` is set, so that a pass asked for is seen under way;
// for half a minute at most, so that an operation run where the test waits
// for it fails the test instead of hanging it.
class DocumentFollowsTotals : public QVDocumentFixture {
protected:
    static inline std::atomic<int> started{0};
    static inline std::atomic<bool> held{false};
    static inline std::atomic<bool> heldTooLong{false};
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        started = 0;
        held = false;
        heldTooLong = false;
        QVDocument::setCacheTaskGateForTesting([](const std::atomic<bool> &cancelled) {
            ++started;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (held.load() && !cancelled.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (held.load() && !cancelled.load())
                heldTooLong = true;
        });
    }
    void TearDown() override
    {
        EXPECT_FALSE(heldTooLong.load()) << "an operation of the totals was held until its time ran out";
        held = false;
        QVDocumentFixture::TearDown();
        QVDocument::setCacheTaskGateForTesting({});
    }
};

// The totals' worker holds after the first group of results each operation
// sends while `holding` is set, so that a pass is seen with its results
// written in part.
class DocumentFollowsHalfWrittenPass : public QVDocumentFixture {
protected:
    static inline std::atomic<int> groupsSent{0};
    static inline std::atomic<bool> holding{false};
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        groupsSent = 0;
        holding = false;
        QVDocument::setCacheSendGateForTesting([](const std::atomic<bool> &cancelled) {
            ++groupsSent;
            while (holding.load() && !cancelled.load())
                std::this_thread::yield();
        });
    }
    void TearDown() override
    {
        holding = false;
        QVDocumentFixture::TearDown();
        QVDocument::setCacheSendGateForTesting({});
    }
};

// Notes the header's text at every paint of it.
class HeaderPaints : public QObject {
public:
    explicit HeaderPaints(QVInvoiceGridViewTitle *title) : m_title(title) { title->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_title && event->type() == QEvent::Paint)
            texts.append(m_title->text());
        return false;
    }

private:
    QPointer<QVInvoiceGridViewTitle> m_title;
};

// The header of one selected invoice, as the file's stored figures make it.
QString expectedHeader(const QString &path, qint64 selected)
{
    const outsidewrites::FileFigures file = outsidewrites::FileFigures::read(path);
    sqlite3 *db = nullptr;
    sqlite3_stmt *s = nullptr;
    platform::Decimal total;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT total FROM Invoice WHERE z_pk = ?", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(s, 1, selected);
        if (sqlite3_step(s) == SQLITE_ROW)
            total = outsidewrites::FileFigures::decimalOf(s, 0).value_or(platform::Decimal());
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return QVInvoiceGridView::headerLine(1, file.live, file.archived, file.live,
                                         ZVFormatting::currencyFormatter(total, file.defaultCode), QString(), QString(),
                                         QString());
}

// The save a follow makes first (of values worked out, of changes not
// saved yet) folds into the file on a thread of its own: the window shows
// the document as edited until the file alone holds it, then as saved.
bool followsSaveShowsSaved(QPointer<QVDocument> document, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (document && document->isDocumentEdited() && waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return document && !document->isDocumentEdited();
}

} // namespace

TEST_F(DocumentFollowsInPlace, AWindowLeftAloneTakesACommitWithoutLosingItsPlace)
{
    const QString path = dir.filePath(QStringLiteral("followed.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 120));
    QVDocument *document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    waitUntilSettled(document, 10000);
    settle();
    QVInvoiceGridView *grid = document->invoicesController()->gridView();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->title(), nullptr);
    platform::ScrollView *scroll = platform::ScrollView::enclosingScrollView(grid);
    ASSERT_NE(scroll, nullptr);
    // An invoice of the document's own currency selected: the header shows
    // its total.
    for (int index = 4; index < 40; ++index) {
        grid->selectIndex(index);
        settle();
        if (!grid->title()->text().contains(QStringLiteral(" in ")))
            break;
    }
    scroll->contentView()->scrollToPoint(QPointF(0, 400));
    settle();
    const double scrolledTo = scroll->documentVisibleRect().y();
    ASSERT_GT(scrolledTo, 0);
    const platform::Context *context = document->managedObjectContext();
    const std::optional<QList<QVInvoice *>> selected = document->invoicesController()->selectedInvoices();
    ASSERT_TRUE(selected && selected->size() == 1);

    struct Case {
        const char *name;
        QByteArray sql;
        bool changesHeader;
    };
    // The invoice another program changes is not the one selected.
    // Its key, not the object, is what the cases use after a commit: were the
    // file read again, the object would be gone.
    const qint64 selectedRow = selected->first()->objectID().key();
    const QByteArray selectedKey = QByteArray::number(selectedRow);
    const QByteArray liveInvoices = "SELECT z_pk FROM Invoice WHERE archived = 0 AND z_ent = (SELECT id FROM zentity "
                                    "WHERE name = 'Invoice') AND z_pk <> "
        + selectedKey + " ORDER BY z_pk DESC LIMIT 1";
    const QPointer<QVInvoiceGridView> shownGrid(grid);
    const Case cases[] = {
        {"a line's price", "UPDATE Item SET price = '123.45' WHERE z_pk = (SELECT min(z_pk) FROM Item WHERE invoice = "
                               + selectedKey + ")", true},
        {"a client added", "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name = "
                           "'Client'), 1, 'Added Elsewhere')", false},
        {"an invoice deleted", "BEGIN; DELETE FROM Item WHERE invoice IN (" + liveInvoices + "); DELETE FROM Payment "
                               "WHERE invoice IN (" + liveInvoices + "); DELETE FROM Invoice WHERE z_pk IN ("
                               + liveInvoices + "); COMMIT", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = grid->title()->text();
        HeaderPaints paints(grid->title());
        ASSERT_TRUE(commitToFileElsewhere(path, c.sql));
        // The idle watch wakes up on its own and takes the commit.
        const quint64 followed = document->followedInPlace();
        document->setWatchInterval(1);
        QElapsedTimer waited;
        waited.start();
        while (document->followedInPlace() == followed && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        document->setWatchInterval(0);
        // The touched invoices' totals are worked out on the worker.
        while (document->isUpdatingCache() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(document->managedObjectContext(), context) << "the file was read again";
        ASSERT_TRUE(shownGrid) << "the list of invoices was made anew";
        grid->title()->repaint();
        // The figures of the file as it now is: its stored totals, which the
        // window worked out again for the lines changed and saved.
        const QString after = expectedHeader(path, selectedRow);
        EXPECT_EQ(after != before, c.changesHeader);
        EXPECT_EQ(document->followedInPlace(), followed + 1);
        EXPECT_EQ(grid->title()->text(), after);
        EXPECT_EQ(document->invoicesController()->gridView(), grid);
        EXPECT_EQ(document->invoicesController()->selectedInvoices(), selected);
        EXPECT_EQ(scroll->documentVisibleRect().y(), scrolledTo);
        EXPECT_TRUE(followsSaveShowsSaved(document, 10000)) << "the window never showed the document as saved";
        ASSERT_FALSE(paints.texts.isEmpty());
        for (const QString &painted : std::as_const(paints.texts))
            EXPECT_TRUE(painted == before || painted == after) << painted.toStdString();
    }
}

// The Clients screen on show when another program changes a line of an unpaid
// invoice: the client's Unpaid is the one the invoice's new total makes,
// in the same look, not the old one until the window is read again.
TEST_F(DocumentFollowsInPlace, AClientsUnpaidFollowsALineChangedElsewhere)
{
    const QString path = dir.filePath(QStringLiteral("clients.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 60));
    QVDocument *document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    waitUntilSettled(document, 10000);
    document->groupsController()->selectClients();
    settle();
    QVClient *client = nullptr;
    for (QVClient *candidate : QVContextDatabase::getClientsInContext(document->managedObjectContext()))
        if (candidate->fullNameValue() == QStringLiteral("Client 0"))
            client = candidate;
    ASSERT_NE(client, nullptr);
    const platform::Context *context = document->managedObjectContext();
    auto unpaidShown = [&] {
        for (QVClientViewItem *row : document->mainWindow()->findChildren<QVClientViewItem *>())
            if (row->isVisible() && row->displayName() && row->displayName()->text() == QStringLiteral("Client 0"))
                return row->unpaid()->text();
        return QString();
    };
    const QString before = unpaidShown();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(commitToFileElsewhere(path, "UPDATE Item SET price = '9999' WHERE z_pk = (SELECT min(i.z_pk) FROM Item i JOIN "
                                      "Invoice v ON i.invoice = v.z_pk WHERE v.status <> 3 AND v.client = (SELECT z_pk "
                                      "FROM Client WHERE fullName = 'Client 0'))"));
    const quint64 followed = document->followedInPlace();
    document->setWatchInterval(1);
    QElapsedTimer waited;
    waited.start();
    while (document->followedInPlace() == followed && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    document->setWatchInterval(0);
    while (document->isUpdatingCache() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(document->followedInPlace(), followed + 1);
    const QString after = unpaidShown();
    EXPECT_NE(after, before);
    ASSERT_EQ(document->managedObjectContext(), context) << "the file was read again";
    QVCurrency *currency = client->currencyRelationship();
    EXPECT_EQ(after, ZVFunctions::currencyFormatter(client->unpaid(), currency ? currency->code() : QString()));
}

// What changes the totals of many invoices at once, changed by another
// program, has every invoice's totals worked out again once the commit is
// taken in place; a client added elsewhere changes no total.
TEST_F(DocumentFollowsTotals, AChangeOfWhatEveryTotalStandsOnStartsAPassOverEveryInvoice)
{
    struct Case {
        const char *name;
        QByteArray sql;
        bool pass;
    };
    const Case cases[] = {
        {"a client changed", "UPDATE Client SET fullName = 'Renamed Elsewhere' WHERE z_pk = (SELECT min(z_pk) FROM Client)",
         true},
        {"a currency changed", "UPDATE Currency SET title = 'Renamed Elsewhere' WHERE z_pk = (SELECT min(z_pk) FROM "
                               "Currency)", true},
        {"the preferences changed", "UPDATE Preferences SET taxesCombined = 1 - coalesce(taxesCombined, 0)", true},
        {"a client added", "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name = "
                           "'Client'), 1, 'Added Elsewhere')", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("totals %1.qvdb").arg(QLatin1String(c.name)));
        ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 30));
        QPointer<QVDocument> document = open(path);
        ASSERT_NE(document, nullptr);
        document->setWatchInterval(0);
        waitUntilSettled(document, 10000);
        settle();
        ASSERT_FALSE(document->isUpdatingCache());
        held = true;
        const int before = started.load();
        ASSERT_TRUE(commitToFileElsewhere(path, c.sql));
        const quint64 followed = document->followedInPlace();
        document->setWatchInterval(1);
        QElapsedTimer waited;
        waited.start();
        while (document->followedInPlace() == followed && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        document->setWatchInterval(0);
        ASSERT_EQ(document->followedInPlace(), followed + 1);
        // A pass asked for is held by the gate as it starts, and the window
        // is busy with the totals until then; a commit that asks for none
        // leaves it idle, and no operation starts.
        while (started.load() == before && (c.pass || document->isUpdatingCache()) && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        EXPECT_EQ(started.load() > before, c.pass);
        EXPECT_EQ(document->totalsAreCurrent(), !c.pass);
        held = false;
        if (document && document->cacheOperationsQueue())
            document->cacheOperationsQueue()->waitForDone();
        closeWindow(document);
    }
}

// Another program takes our log of its writes away while the window is open:
// our triggers, which write into it, would fail each of its later writes.
// The next look at the file sees it and puts things right at once, without
// waiting for a save of ours: inserts, updates and deletes of that program's
// go in again, and the window shows them.
TEST_F(DocumentFollowsInPlace, AnotherProgramThatTakesTheLogAwayWritesOnFromTheNextLook)
{
    const QString path = dir.filePath(QStringLiteral("log taken away.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 20));
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    waitUntilSettled(document, 10000);
    settle();
    ASSERT_FALSE(document->isDocumentEdited());
    auto number = [&path](const QByteArray &sql) {
        sqlite3 *db = nullptr;
        sqlite3_stmt *s = nullptr;
        qint64 value = -1;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            value = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return value;
    };
    ASSERT_EQ(number("SELECT count(*) FROM sqlite_schema WHERE name = 'zchange'"), 1);
    ASSERT_GT(number("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND name LIKE 'zlog!_%' ESCAPE '!'"), 0);
    ASSERT_TRUE(commitToFileElsewhere(path, "DROP TABLE zchange"));

    // The next look (the idle watch's) takes the other program's change.
    auto logSound = [&] {
        return number("SELECT count(*) FROM sqlite_schema WHERE name = 'zchange'") == 1
            || number("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND name LIKE 'zlog!_%' ESCAPE '!'") == 0;
    };
    document->setWatchInterval(1);
    QElapsedTimer waited;
    waited.start();
    while (document && !logSound() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (document)
        document->setWatchInterval(0);
    ASSERT_TRUE(document);
    EXPECT_TRUE(logSound()) << "triggers of ours write into a log that is gone";
    EXPECT_TRUE(followsSaveShowsSaved(document, 10000)) << "it took a save of ours";

    // Each kind of write of the other program's goes in.
    const struct {
        const char *name;
        QByteArray sql;
    } writes[] = {
        {"an insert", "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name = "
                      "'Client'), 1, 'Written On')"},
        {"an update", "UPDATE Client SET company = 'Outside' WHERE fullName = 'Written On'"},
        {"a delete", "DELETE FROM Client WHERE fullName = 'Written On'"},
    };
    for (const auto &write : writes) {
        SCOPED_TRACE(write.name);
        EXPECT_TRUE(commitToFileElsewhere(path, write.sql));
    }
    EXPECT_EQ(number("SELECT count(*) FROM Client WHERE fullName = 'Written On'"), 0);
}

// Another program that only inserts clients, each commit of its through our
// log's triggers, beside our own saves (with the totals they write back) and
// the checkpoints that fold the file's log in after them: nothing of ours
// counts as another program's commit, so every one of its commits is
// followed in place and the whole file is never read again.
TEST_F(DocumentFollowsInPlace, OnlyAnotherProgramsCommitsCountAsAnotherProgramsCommits)
{
    const QString path = dir.filePath(QStringLiteral("inserting beside.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 30));
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    waitUntilSettled(document, 10000);
    settle();
    // The lines are held by their IDs: a whole read of the file, the fault
    // this test looks for, replaces every object of the window.
    QList<platform::ObjectID> lines;
    for (QVInvoice *invoice : QVContextDatabase::getInvoicesInContext(document->managedObjectContext()))
        for (QVItem *item : invoice->items())
            if (auto *material = dynamic_cast<QVMaterial *>(item))
                lines.append(material->objectID());
    ASSERT_FALSE(lines.isEmpty());
    const quint64 followed = document->followedInPlace();
    const quint64 readWhole = document->readAgainWhole();

    // The other program: a connection of its own for each commit, as a
    // sqlite3 process has, one client a commit. After every tenth it lets
    // our saves catch up to one behind it (for a while at most), so that
    // ours come between its commits however busy the machine.
    constexpr int Commits = 150;
    constexpr int CommitsASave = 10;
    std::atomic<int> committed{0};
    std::atomic<int> failed{0};
    std::atomic<int> saved{0};
    std::atomic<bool> savesLagged{false};
    const QByteArray file = QFile::encodeName(path);
    std::thread other([&committed, &failed, &saved, &savesLagged, file] {
        for (int n = 1; n <= Commits; ++n) {
            if (n > 1 && (n - 1) % CommitsASave == 0) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (saved.load() < (n - 1) / CommitsASave - 1 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (saved.load() < (n - 1) / CommitsASave - 1)
                    savesLagged = true;
            }
            sqlite3 *db = nullptr;
            bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
            if (ok) {
                sqlite3_busy_timeout(db, 10000);
                const QByteArray sql = "INSERT INTO Client(z_pk, z_ent, z_opt, fullName, company) SELECT "
                                       "coalesce(max(z_pk), 0) + 1, (SELECT id FROM zentity WHERE name = 'Client'), 1, "
                                       "'Inserted " + QByteArray::number(n) + "', 'Outside' FROM Client";
                ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
            }
            sqlite3_close(db);
            (ok ? committed : failed)++;
        }
    });
    // Ours: the idle watch looks all the time, and every few of its commits
    // a line's price changes and is saved, which writes the invoice's
    // totals back and folds the file's log in. The other program waits for
    // our saves only up to one behind it: once it is done, the saves its
    // commits call for are made up (for a while at most).
    document->setWatchInterval(1);
    int saves = 0;
    bool lineLost = false;
    QElapsedTimer catchingUp;
    while (document) {
        if (committed.load() + failed.load() >= Commits) {
            if (!catchingUp.isValid())
                catchingUp.start();
            if (saves >= Commits / CommitsASave - 1 || lineLost || catchingUp.elapsed() > 20000)
                break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (committed.load() / CommitsASave > saves && !document->isDocumentEdited() && !lineLost) {
            const platform::ObjectID id = lines.at(saves % lines.size());
            auto *line = dynamic_cast<QVItem *>(document->managedObjectContext()->existingObjectWithID(id));
            if (!line) {
                ADD_FAILURE() << "line " << id.key() << " is no longer in the window";
                lineLost = true;
                saved = Commits;
                continue;
            }
            line->setPrice(platform::Decimal(100 + saves));
            ++saves;
            platform::StoreError error;
            EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
            saved = saves;
        }
    }
    saved = Commits;
    other.join();
    ASSERT_TRUE(document);
    EXPECT_FALSE(savesLagged.load()) << "our saves did not keep up with the other program's commits";
    // Until the window shows the last of them.
    auto insertedShown = [&] {
        int shown = 0;
        for (QVClient *client : QVContextDatabase::getClientsInContext(document->managedObjectContext()))
            shown += client->fullNameValue().startsWith(QStringLiteral("Inserted ")) ? 1 : 0;
        return shown;
    };
    QElapsedTimer waited;
    waited.start();
    while (document && insertedShown() < Commits && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    document->setWatchInterval(0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GE(saves, Commits / CommitsASave - 1) << "our saves did not catch up with the other program's commits";
    EXPECT_EQ(insertedShown(), Commits);
    EXPECT_GT(document->followedInPlace(), followed);
    EXPECT_EQ(document->readAgainWhole(), readWhole) << "a commit of ours was taken for another program's";
}

// Another program's write that holds the file's write lock, its commit
// not in yet, after it started the file's log afresh (which the window sees
// as a change): however long it takes, the window neither reads the whole
// file nor takes anything, and follows its commit in place once it is in.
TEST_F(DocumentFollowsInPlace, AWriteUnderWayIsFollowedInPlaceOnceItsCommitIsIn)
{
    const QString path = dir.filePath(QStringLiteral("write under way.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 10));
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    waitUntilSettled(document, 10000);
    settle();
    QVClient *client = nullptr;
    for (QVClient *candidate : QVContextDatabase::getClientsInContext(document->managedObjectContext()))
        if (candidate->fullNameValue() == QStringLiteral("Client 0"))
            client = candidate;
    ASSERT_NE(client, nullptr);
    const platform::ObjectID clientID = client->objectID();
    const quint64 followed = document->followedInPlace();
    const quint64 readWhole = document->readAgainWhole();

    // A save of ours whose commit is folded into the file before the window
    // holds the file's state again, so that the state reads the file alone
    // and the other program's write starts the log afresh.
    const QByteArray file = QFile::encodeName(path);
    platform::PersistentStore::setCommitHookForTesting([file] {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_exec(db, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    auto noHook = qScopeGuard([] { platform::PersistentStore::setCommitHookForTesting({}); });
    client->setFullNameValue(QStringLiteral("Client 0 saved"));
    platform::StoreError error;
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    platform::PersistentStore::setCommitHookForTesting({});

    // The other program's write, larger than its cache, writes pages into
    // the log before its commit, and holds the write lock until it commits.
    sqlite3 *other = nullptr;
    auto closeOther = qScopeGuard([&other] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_open_v2(file.constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA cache_size = 1; BEGIN; UPDATE Client SET fullName = 'Written Elsewhere', "
                                  "company = hex(zeroblob(400000)) WHERE fullName = 'Client 0 saved'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    ASSERT_TRUE(document->managedObjectContext()->fileChangedElsewhere())
        << "the write under way was not seen: the case is not met";

    // The window looks again and again while the write is under way.
    constexpr quint64 Looks = 3;
    const quint64 actedOn = document->outsideCommitsActedOn();
    document->setWatchInterval(1);
    QElapsedTimer waited;
    waited.start();
    while (document && document->outsideCommitsActedOn() < actedOn + Looks && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    EXPECT_GE(document->outsideCommitsActedOn(), actedOn + Looks) << "the window did not look again";
    EXPECT_EQ(document->readAgainWhole(), readWhole) << "a write under way was taken for a commit that logged nothing";
    EXPECT_EQ(document->followedInPlace(), followed);

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    waited.restart();
    while (document && document->followedInPlace() == followed && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    document->setWatchInterval(0);
    EXPECT_GT(document->followedInPlace(), followed) << "the commit was not followed";
    EXPECT_EQ(document->readAgainWhole(), readWhole) << "the file was read again";
    auto *shown = dynamic_cast<QVClient *>(document->managedObjectContext()->existingObjectWithID(clientID));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->fullNameValue(), QStringLiteral("Written Elsewhere"));
}

// Another program changes a line of each of several invoices while the list
// of invoices is on show: their totals are worked out in one operation of
// the worker (not one per invoice, not on the main thread while the window
// waits), the window's stored totals are then those their lines make, and
// the file alone holds them.
TEST_F(DocumentFollowsTotals, TheInvoicesACommitTouchesAreWorkedOutOnTheWorkerInOneOperation)
{
    const QString path = dir.filePath(QStringLiteral("touched.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 40));
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    waitUntilSettled(document, 10000);
    document->groupsController()->selectInvoices();
    settle();
    ASSERT_NE(document->invoicesController()->gridView(), nullptr);
    ASSERT_FALSE(document->isUpdatingCache());
    platform::Context *context = document->managedObjectContext();

    // One material of each of five invoices, its quantity made much larger.
    constexpr int Touched = 5;
    const QByteArray lines = "SELECT min(z_pk) FROM Item WHERE invoice IS NOT NULL AND z_ent = (SELECT id FROM zentity "
                             "WHERE name = 'Material') GROUP BY invoice ORDER BY invoice LIMIT "
        + QByteArray::number(Touched);
    QList<QVInvoice *> invoices;
    QList<platform::Decimal> storedBefore;
    {
        sqlite3 *db = nullptr;
        sqlite3_stmt *s = nullptr;
        const QByteArray sql = "SELECT invoice FROM Item WHERE z_pk IN (" + lines + ")";
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr), SQLITE_OK);
        QSet<qint64> keys;
        while (sqlite3_step(s) == SQLITE_ROW)
            keys.insert(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(db);
        for (QVInvoice *invoice : QVContextDatabase::getInvoicesInContext(context))
            if (keys.contains(invoice->objectID().key()))
                invoices.append(invoice);
    }
    ASSERT_EQ(invoices.size(), Touched);
    for (QVInvoice *invoice : std::as_const(invoices)) {
        ASSERT_NE(invoice, nullptr);
        storedBefore.append(invoice->total().value_or(platform::Decimal()));
    }

    held = true;
    const int before = started.load();
    ASSERT_TRUE(commitToFileElsewhere(path, "UPDATE Item SET quantity = '900' WHERE z_pk IN (" + lines + ")"));
    const quint64 followed = document->followedInPlace();
    document->setWatchInterval(1);
    QElapsedTimer waited;
    waited.start();
    while (document->followedInPlace() == followed && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    document->setWatchInterval(0);
    ASSERT_EQ(document->followedInPlace(), followed + 1);
    // The invoices held are the window's only while the file is not read
    // again whole.
    ASSERT_EQ(document->managedObjectContext(), context) << "the file was read again";
    // The commit is in the window; its totals are under way on the worker,
    // and nothing was worked out on this thread meanwhile.
    while (started.load() == before && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(started.load(), before + 1);
    EXPECT_TRUE(document->isUpdatingCache());
    for (qsizetype i = 0; i < invoices.size(); ++i)
        EXPECT_EQ(invoices[i]->total().value_or(platform::Decimal()), storedBefore[i]) << i;

    held = false;
    while (document->isUpdatingCache() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_FALSE(document->isUpdatingCache());
    EXPECT_EQ(started.load(), before + 1) << "the touched invoices took more than one operation";
    ASSERT_EQ(document->managedObjectContext(), context) << "the file was read again";
    // Each stored total is the one its lines make now, and the file holds it.
    QHash<qint64, platform::Decimal> shown;
    for (qsizetype i = 0; i < invoices.size(); ++i) {
        const platform::Decimal stored = invoices[i]->total().value_or(platform::Decimal());
        EXPECT_NE(stored, storedBefore[i]) << i;
        shown.insert(invoices[i]->objectID().key(), stored);
    }
    {
        sqlite3 *db = nullptr;
        sqlite3_stmt *s = nullptr;
        const QByteArray sql = "SELECT z_pk, total FROM Invoice WHERE z_pk IN (SELECT invoice FROM Item WHERE z_pk IN ("
            + lines + "))";
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr), SQLITE_OK);
        int read = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++read;
            EXPECT_EQ(outsidewrites::FileFigures::decimalOf(s, 1), std::optional(shown.value(sqlite3_column_int64(s, 0))));
        }
        EXPECT_EQ(read, Touched);
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    context->disableUndoRegistration();
    QVInvoice::updateCachedValuesOfInvoices(invoices);
    context->enableUndoRegistration();
    for (QVInvoice *invoice : std::as_const(invoices))
        EXPECT_EQ(invoice->total().value_or(platform::Decimal()), shown.value(invoice->objectID().key()));
    if (document && document->cacheOperationsQueue())
        document->cacheOperationsQueue()->waitForDone();
    closeWindow(document);
}

// Another program turns the taxes on or off while the invoices' cards are on
// show: every invoice's total is worked out again in one pass, whose results
// the window writes a group at a time. Whatever fills the header meanwhile
// (another commit followed, the screen left and shown again), every text set
// on it sums the stored totals of one state, the file's before the pass or
// after it, never a mix of the two; and at the end it shows the file's.
TEST_F(DocumentFollowsHalfWrittenPass, TheHeaderShowsNoSumOfAPassWrittenInPart)
{
    const QString path = dir.filePath(QStringLiteral("taxes elsewhere.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 600));
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    waitUntilSettled(document, 10000);
    document->groupsController()->selectInvoices();
    settle();
    QPointer<QVInvoiceGridView> grid = document->invoicesController()->gridView();
    ASSERT_NE(grid, nullptr);
    QPointer<QVInvoiceGridViewTitle> title = grid->title();
    ASSERT_NE(title, nullptr);
    const QString before = title->text();
    ASSERT_FALSE(before.isEmpty());
    QStringList set;
    int written = 0;
    // Connected to what outlives the test's own figures only until its end.
    QObject listener;
    QObject::connect(title, &QVInvoiceGridViewTitle::textSet, &listener, [&set](const QString &text) { set.append(text); });
    QObject::connect(document, &QVDocument::invoiceCacheUpdated, &listener, [&written] { ++written; });

    holding = true;
    ASSERT_TRUE(followCommitElsewhere(document, "UPDATE Preferences SET taxesEnabled = NOT coalesce(taxesEnabled, 0)"));
    // The pass's first group is sent and written; the rest waits.
    QElapsedTimer waited;
    waited.start();
    while (document && (groupsSent.load() == 0 || written == 0) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    for (int i = 0; i < 20 && document; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(document);
    ASSERT_GT(written, 0) << "no result of the pass was written while it was held";
    ASSERT_TRUE(document->isUpdatingCache());
    // Meanwhile the header is filled again: a client added elsewhere, and
    // the clients' screen shown and the invoices' again.
    const qsizetype setBefore = set.size();
    ASSERT_TRUE(followCommitElsewhere(document, "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name = "
                       "'Client'), 1, 'Added Elsewhere')"));
    document->groupsController()->selectClients();
    settle();
    document->groupsController()->selectInvoices();
    settle();
    ASSERT_TRUE(document && grid && title);
    EXPECT_GT(set.size(), setBefore) << "nothing filled the header while the pass was under way";

    holding = false;
    waited.restart();
    while (document && document->isUpdatingCache() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document && grid && title);
    ASSERT_FALSE(document->isUpdatingCache());
    if (document->managedObjectContext()->hasChanges()) {
        platform::StoreError error;
        ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    }
    settle();
    // The file's sums once the pass is in.
    const outsidewrites::FileFigures file = outsidewrites::FileFigures::read(path);
    const QString after = QVInvoiceGridView::headerLine(
        0, file.live, file.archived, grid->totalNumberOfItems(),
        ZVFormatting::currencyFormatter(file.liveSum, file.defaultCode),
        file.archived > 0 ? ZVFormatting::currencyFormatter(file.archivedSum, file.defaultCode) : QString(),
        QVInvoiceGridView::leftOutNote(file.liveLeftOut), QVInvoiceGridView::leftOutNote(file.archivedLeftOut));
    EXPECT_EQ(title->text(), after);
    EXPECT_NE(after, before) << "the taxes changed no total";
    for (const QString &text : std::as_const(set))
        EXPECT_TRUE(text == before || text == after) << "a sum of no state of the file: " << text.toStdString()
                                                    << "\n before: " << before.toStdString()
                                                    << "\n after:  " << after.toStdString();
}

// The first look of a session at another program's commit finds the
// opening's own changes unsaved (the timers of no project or invoice taken
// away), and a save waits for the answer of the opening's check of every
// page: the window does not wait for it, and follows the commit in place
// once the check has answered, its own changes saved first.
TEST_F(DocumentFollowsInPlace, TheFirstFollowOfASessionDoesNotWaitForTheOpeningsCheck)
{
    const QString path = dir.filePath(QStringLiteral("first follow.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 30));
    QVDocumentHeldCheck held;
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(document->integrityKnown());
    platform::Context *context = document->managedObjectContext();
    ASSERT_TRUE(context->hasChanges()) << "the opening left nothing of its own unsaved";
    const quint64 followed = document->followedInPlace();
    const quint64 actedOn = document->outsideCommitsActedOn();
    ASSERT_TRUE(commitToFileElsewhere(path, "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity "
                                      "WHERE name = 'Client'), 1, 'Added Elsewhere')"));
    // The window's own watch looks, more often than by default so that the
    // test need not wait long; several of its looks meet the commit while
    // the check is held (which lets go by itself after ten seconds).
    constexpr quint64 Looks = 3;
    document->setWatchInterval(20);
    QElapsedTimer waited;
    waited.start();
    while (document && document->outsideCommitsActedOn() < actedOn + Looks && waited.elapsed() < 8000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    ASSERT_GE(document->outsideCommitsActedOn(), actedOn + Looks)
        << "while the check was held, the window's own looks met the other program's commit only "
        << document->outsideCommitsActedOn() - actedOn << " times: it did not look on its own, or a look waited";
    EXPECT_TRUE(held.released() || !document->integrityKnown())
        << "the window waited for the answer of the opening's check";
    EXPECT_EQ(document->followedInPlace(), followed);

    held.release();
    waited.restart();
    while (document && document->followedInPlace() == followed && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    document->setWatchInterval(0);
    EXPECT_EQ(document->followedInPlace(), followed + 1);
    EXPECT_EQ(document->managedObjectContext(), context) << "the file was read again";
    bool shown = false;
    for (QVClient *client : QVContextDatabase::getClientsInContext(context))
        shown = shown || client->fullNameValue() == QStringLiteral("Added Elsewhere");
    EXPECT_TRUE(shown);
    EXPECT_FALSE(context->hasChanges());
}

// Folding the file's log into the file after a follow (a copy of the log's
// pages and a flush to the disk, as long as the log is long) runs on a
// thread of its own: held there, it keeps nothing of the window waiting,
// and the follow is done and shown meanwhile.
TEST_F(DocumentFollowsInPlace, TheFoldAfterAFollowRunsOffTheWindowsThread)
{
    const QString path = dir.filePath(QStringLiteral("fold.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 30));
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    QElapsedTimer waited;
    waited.start();
    while (document && (!document->integrityKnown() || document->isUpdatingCache()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    settle();

    static std::atomic<int> folds{0};
    static std::atomic<int> onWindowsThread{0};
    static std::atomic<bool> holding{false};
    static std::atomic<bool> heldTooLong{false};
    folds = 0;
    onWindowsThread = 0;
    holding = true;
    heldTooLong = false;
    static std::thread::id windowsThread;
    windowsThread = std::this_thread::get_id();
    // Held for half a minute at most: a fold the window waited for fails the
    // test instead of hanging it.
    platform::PersistentStore::setCheckpointGateForTesting([] {
        ++folds;
        if (std::this_thread::get_id() == windowsThread)
            ++onWindowsThread;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (holding.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (holding.load())
            heldTooLong = true;
    });
    const auto ungate = qScopeGuard([] {
        holding = false;
        platform::PersistentStore::setCheckpointGateForTesting({});
    });
    const quint64 foldsBefore = platform::PersistentStore::checkpointsMeanwhileForTesting();
    const quint64 followed = document->followedInPlace();
    ASSERT_TRUE(commitToFileElsewhere(path, "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity "
                                      "WHERE name = 'Client'), 1, 'Added Elsewhere')"));
    document->setWatchInterval(1);
    waited.restart();
    while (document && (document->followedInPlace() == followed || folds.load() == 0) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    document->setWatchInterval(0);
    EXPECT_EQ(document->followedInPlace(), followed + 1) << "the follow waited for the fold";
    EXPECT_GT(platform::PersistentStore::checkpointsMeanwhileForTesting(), foldsBefore)
        << "the log was folded into the file on the window's thread";
    EXPECT_GE(folds.load(), 1) << "no fold ran on a thread of its own";
    EXPECT_EQ(onWindowsThread.load(), 0) << "a fold ran on the window's thread";
    // Let go, the fold puts the commit into the file alone.
    holding = false;
    const QString alone = dir.filePath(QStringLiteral("fold alone.qvdb"));
    auto aloneHolds = [&] {
        QFile::remove(alone);
        if (!QFile::copy(path, alone))
            return false;
        sqlite3 *db = nullptr;
        sqlite3_stmt *s = nullptr;
        bool found = false;
        if (sqlite3_open_v2(QFile::encodeName(alone).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "SELECT count(*) FROM Client WHERE fullName = 'Added Elsewhere'", -1, &s,
                                  nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            found = sqlite3_column_int(s, 0) == 1;
        sqlite3_finalize(s);
        sqlite3_close(db);
        QFile::remove(alone + QStringLiteral("-wal"));
        QFile::remove(alone + QStringLiteral("-shm"));
        return found;
    };
    waited.restart();
    bool folded = false;
    while (!(folded = aloneHolds()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(folded) << "the file alone lacks the commit followed";
    EXPECT_FALSE(heldTooLong.load()) << "a fold was held until its time ran out";
}

// The lines of a commit of many are read on a thread of their own, and the
// window takes them in one step, only in the state of the file they were
// read in: a commit that lands after they were read (made here from the
// reading's own thread, once it has read) has them read again, and the
// window ends with the file's lines, never with some of an earlier state.
TEST_F(DocumentFollowsInPlace, ALargeCommitsLinesAreReadOffTheWindowsThreadInOneState)
{
    const QString path = dir.filePath(QStringLiteral("large.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 300));
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    QElapsedTimer waited;
    waited.start();
    while (document && (!document->integrityKnown() || document->isUpdatingCache()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    settle();
    // Only its identity is kept: a whole reading replaces the context, and
    // the one read through is the document's own once that has been ruled
    // out.
    const void *const contextBefore = document->managedObjectContext();
    ASSERT_NE(contextBefore, nullptr);

    auto fileNames = [&path] {
        QMap<qint64, QString> names;
        sqlite3 *db = nullptr;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db,
                                  "SELECT z_pk, name FROM Item WHERE z_ent = "
                                  "(SELECT id FROM zentity WHERE name = 'Material')",
                                  -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                names.insert(sqlite3_column_int64(s, 0),
                             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 1))));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return names;
    };
    ASSERT_GE(fileNames().size(), platform::Document::FollowReadAheadEntries) << "too few lines for a large commit";

    static std::atomic<int> reads{0};
    static std::atomic<int> onWindowsThread{0};
    static std::thread::id windowsThread;
    static QString latePath;
    reads = 0;
    onWindowsThread = 0;
    windowsThread = std::this_thread::get_id();
    latePath = path;
    platform::Document::setFollowReadGateForTesting([] {
        if (std::this_thread::get_id() == windowsThread)
            ++onWindowsThread;
        if (++reads == 1)
            commitToFileElsewhere(latePath, "UPDATE Item SET name = 'Late' WHERE z_pk = (SELECT min(z_pk) FROM Item WHERE z_ent = "
                                         "(SELECT id FROM zentity WHERE name = 'Material'))");
    });
    const auto ungate = qScopeGuard([] { platform::Document::setFollowReadGateForTesting({}); });
    const quint64 followed = document->followedInPlace();
    const quint64 readWhole = document->readAgainWhole();
    ASSERT_TRUE(commitToFileElsewhere(path, "UPDATE Item SET name = 'Big' WHERE z_ent = (SELECT id FROM zentity WHERE name = "
                                      "'Material')"));
    document->setWatchInterval(1);
    waited.restart();
    while (document && document->followedInPlace() == followed && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    document->setWatchInterval(0);
    EXPECT_EQ(document->followedInPlace(), followed + 1) << "the commits were not followed in place";
    ASSERT_EQ(document->readAgainWhole(), readWhole) << "the file was read again as a whole";
    platform::Context *context = document->managedObjectContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(static_cast<const void *>(context), contextBefore) << "the document took another context";
    // The later commit's one line is read here; the others are taken as read.
    EXPECT_EQ(reads.load(), 1) << "the lines read ahead were read again for a later commit of one line";
    EXPECT_EQ(onWindowsThread.load(), 0) << "the lines were read on the window's thread";
    // Every line the window holds has the file's name.
    const QMap<qint64, QString> names = fileNames();
    ASSERT_EQ(names.first(), QStringLiteral("Late"));
    int differing = 0;
    for (platform::ManagedObject *line : context->executeFetchRequest(platform::FetchRequest(QStringLiteral("Material")))) {
        const auto inFile = names.constFind(line->objectID().key());
        if (inFile == names.constEnd() || line->valueForKey(QStringLiteral("name")).toString() != *inFile)
            ++differing;
    }
    EXPECT_EQ(differing, 0) << "lines of the window differ from the file's";
    EXPECT_FALSE(context->fileChangedElsewhere());
}

// The document's own work off the window's thread (another program's lines
// read ahead of a follow, the numbers in use read as a state is taken, the
// objects of the state before freed) runs on pools of our own, never on the
// pool Qt's painting hands the segments of a large fill to and waits on: a
// long task of ours there holds the window still on a two-core machine.
TEST_F(DocumentFollowsInPlace, TheDocumentsWorkRunsOffThePoolQtsPaintingWaitsOn)
{
    const QString path = dir.filePath(QStringLiteral("pool.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 300));
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    QElapsedTimer waited;
    waited.start();
    while (document && (!document->integrityKnown() || document->isUpdatingCache()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    settle();

    // Each task's thread, as the task's hook sees it.
    struct Where {
        std::atomic<int> ours{0};
        std::atomic<int> qts{0};
        std::atomic<int> elsewhere{0};
        void note()
        {
            if (QThreadPool::globalInstance()->contains(QThread::currentThread()))
                ++qts;
            else if (platform::WorkPool::current())
                ++ours;
            else
                ++elsewhere;
        }
    };
    static Where readAhead, numbers, freed;
    for (Where *each : {&readAhead, &numbers, &freed})
        each->ours = each->qts = each->elsewhere = 0;
    platform::Document::setFollowReadGateForTesting([] { readAhead.note(); });
    QVInvoiceNumbersInUse::setFileReadHookForTesting([](bool) { numbers.note(); });
    platform::Context::setObjectsFreedMeanwhileHookForTesting(
        [](const std::vector<platform::ManagedObject *> &) { freed.note(); });
    const auto unhook = qScopeGuard([] {
        platform::Document::setFollowReadGateForTesting({});
        QVInvoiceNumbersInUse::setFileReadHookForTesting({});
        platform::Context::setObjectsFreedMeanwhileHookForTesting({});
    });

    // A commit of many lines, read ahead, then a change of the schema: the
    // file read again whole, its numbers in use read, the objects of the
    // state before freed.
    const quint64 followed = document->followedInPlace();
    const quint64 readWhole = document->readAgainWhole();
    ASSERT_TRUE(commitToFileElsewhere(path, "UPDATE Item SET name = 'Big' WHERE z_ent = (SELECT id FROM zentity WHERE "
                                            "name = 'Material')"));
    document->setWatchInterval(1);
    waited.restart();
    while (document && document->followedInPlace() == followed && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->followedInPlace(), followed + 1) << "the commit was not followed in place";
    ASSERT_TRUE(commitToFileElsewhere(path, "CREATE INDEX IF NOT EXISTS pool_probe ON Invoice(dueDate)"));
    waited.restart();
    while (document && (document->readAgainWhole() == readWhole || document->isUpdatingCache()
                        || numbers.ours + numbers.qts + numbers.elsewhere == 0
                        || freed.ours + freed.qts + freed.elsewhere == 0)
           && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    document->setWatchInterval(0);
    EXPECT_EQ(document->readAgainWhole(), readWhole + 1) << "the file was not read again after the index";

    const struct {
        const char *work;
        const Where &where;
    } cases[] = {{"the lines read ahead of a follow", readAhead},
                 {"the numbers in use of the new state", numbers},
                 {"the freeing of the state before's objects", freed}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.work);
        EXPECT_GT(each.where.ours.load() + each.where.qts.load() + each.where.elsewhere.load(), 0) << "never done";
        EXPECT_EQ(each.where.qts.load(), 0) << "done on the pool Qt's painting waits on";
        EXPECT_EQ(each.where.elsewhere.load(), 0) << "done on a thread of no pool of ours";
    }
}

// A file put at the document's path between a follow and the fold after it
// (another document renamed onto it, as a sync program does) is never
// written by the fold: its bytes stay as they were, the window takes it
// for a replaced file as it does at any other time.
// The swap is made from the fold's own thread, just before it folds.
TEST_F(DocumentFollowsInPlace, AFileSwappedInBeforeTheFoldIsNotFoldedInto)
{
    const QString path = dir.filePath(QStringLiteral("swapped.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 30));
    const QString other = dir.filePath(QStringLiteral("other.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(other, 3));
    ASSERT_FALSE(QFile::exists(other + QStringLiteral("-wal")));
    // The file's bytes, by their digest (a difference shows short).
    auto bytesOf = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly)
            ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString()
            : std::string();
    };
    const std::string otherBytes = bytesOf(other);
    ASSERT_FALSE(otherBytes.empty());
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    QElapsedTimer waited;
    waited.start();
    while (document && (!document->integrityKnown() || document->isUpdatingCache()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    settle();
    static std::atomic<bool> swapped{false};
    swapped = false;
    // Only a fold after the follow swaps: one the opening left pending
    // (its totals' save) may come late on a busy machine, and a file
    // swapped in before the commit is never followed, rightly.
    static std::atomic<bool> armed{false};
    armed = false;
    static QByteArray swapFrom;
    static QByteArray swapTo;
    swapFrom = QFile::encodeName(other);
    swapTo = QFile::encodeName(path);
    platform::PersistentStore::setCheckpointGateForTesting([] {
        if (armed.load() && !swapped.exchange(true))
            ::rename(swapFrom.constData(), swapTo.constData());
    });
    const auto ungate = qScopeGuard([] { platform::PersistentStore::setCheckpointGateForTesting({}); });
    // The window tells of the file put in its place at once; the user
    // closes the question without an answer, and the window keeps its state.
    QStringList asked;
    platform::Alert::setResponderForTesting([&asked](const platform::Alert &alert) {
        asked.append(alert.messageText());
        return int(platform::Alert::ThirdButtonReturn);
    });
    const auto unanswer = qScopeGuard([] { platform::Alert::setResponderForTesting({}); });
    const quint64 followed = document->followedInPlace();
    ASSERT_TRUE(commitToFileElsewhere(path, "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity "
                                      "WHERE name = 'Client'), 1, 'Added Elsewhere')"));
    document->setWatchInterval(1);
    waited.restart();
    while (document && document->followedInPlace() == followed && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    armed = true;
    // The fold after the follow, if it has not begun yet.
    waited.restart();
    while (document && !swapped.load() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    document->setWatchInterval(0);
    ASSERT_EQ(document->followedInPlace(), followed + 1) << "the commit was not followed in place";
    // Folds run one after another: the answer of one asked for now comes
    // once the follow's is over, and the file is swapped in before it if
    // the follow's own went in before the swap could be armed. It is
    // refused too.
    platform::PersistentStore *store = document->persistentStore();
    ASSERT_NE(store, nullptr);
    QObject receiver;
    std::optional<bool> folded;
    platform::StoreError why;
    store->checkpointMeanwhile(&receiver, [&folded, &why](bool done, const platform::StoreError &error) {
        folded = done;
        why = error;
    });
    waited.restart();
    while (!folded && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(folded) << "the fold gave no answer";
    ASSERT_TRUE(swapped.load()) << "no fold came after the follow";
    EXPECT_FALSE(*folded) << "a fold went into the file put in the document's place";
    EXPECT_EQ(why.code(), platform::StoreError::ChangedElsewhere) << why.message().toStdString();
    EXPECT_EQ(bytesOf(path), otherBytes) << "the file put in the document's place was written";
    EXPECT_TRUE(document->isFileGoneOrReplaced()) << "the window did not take the file for replaced";
    document->setWatchInterval(1);
    waited.restart();
    while (document && asked.isEmpty() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    document->setWatchInterval(0);
    EXPECT_EQ(asked.value(0), QStringLiteral("The document “swapped” was replaced by another program."));
}

// Two copies of the program on one file, as two processes are (each its
// own document controller, store and mark in the file's log): one saves a
// changed line of the invoice the other has selected, a new client and a
// deleted line of another invoice; the other takes that save in place
// (the same objects, selection and scroll position, the file never read
// again) and shows the new values, and the copy that saved never takes
// its own save for another's.
TEST_F(DocumentFollowsInPlace, AnotherCopysSaveIsTakenInPlace)
{
    // The template entities of their own classes, as the program has them
    // from its start: each copy works out its templates' paper and columns.
    FHTemplateClasses::registerWithDocumentModel();
    const QString path = dir.filePath(QStringLiteral("two copies.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 30));
    auto settled = [](QVDocument *document) {
        waitUntilSettled(document, 10000);
        settle();
    };
    QPointer<QVDocument> watching = open(path);
    ASSERT_NE(watching, nullptr);
    watching->setWatchInterval(0);
    settled(watching);
    // The other copy, with its own defaults and controller.
    platform::UserDefaults otherDefaults(dir.filePath(QStringLiteral("other defaults.plist")));
    platform::DocumentController otherController([] { return std::make_unique<QVDocument>(); }, &otherDefaults);
    const auto closingOther = qScopeGuard([&otherController] {
        otherController.closeAllDocuments();
        settle();
    });
    platform::StoreError error;
    QPointer<QVDocument> saving = qobject_cast<QVDocument *>(
        otherController.openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
    ASSERT_NE(saving, nullptr) << error.message().toStdString();
    saving->completeOpening();
    saving->setWatchInterval(0);
    settled(saving);
    ASSERT_NE(saving->managedObjectContext(), watching->managedObjectContext());

    QVInvoiceGridView *grid = watching->invoicesController()->gridView();
    ASSERT_NE(grid, nullptr);
    const QPointer<QVInvoiceGridView> shownGrid(grid);
    platform::ScrollView *scroll = platform::ScrollView::enclosingScrollView(grid);
    ASSERT_NE(scroll, nullptr);
    grid->selectIndex(5);
    settle();
    scroll->contentView()->scrollToPoint(QPointF(0, 300));
    settle();
    const double scrolledTo = scroll->documentVisibleRect().y();
    const std::optional<QList<QVInvoice *>> selected = watching->invoicesController()->selectedInvoices();
    ASSERT_TRUE(selected && selected->size() == 1);
    const qint64 selectedKey = selected->first()->objectID().key();
    const platform::Context *context = watching->managedObjectContext();
    const quint64 followed = watching->followedInPlace();
    const quint64 watcherReadWhole = watching->readAgainWhole();
    const quint64 saverReadWhole = saving->readAgainWhole();
    const platform::Context *savingContext = saving->managedObjectContext();

    // The other copy's edits: a line of the invoice selected here, a new
    // client, a line of another invoice deleted.
    QVInvoice *invoiceThere = nullptr;
    QVInvoice *anotherThere = nullptr;
    for (QVInvoice *invoice : QVContextDatabase::getInvoicesInContext(saving->managedObjectContext())) {
        if (invoice->objectID().key() == selectedKey)
            invoiceThere = invoice;
        else if (!anotherThere && invoice->items().size() > 1)
            anotherThere = invoice;
    }
    ASSERT_NE(invoiceThere, nullptr);
    ASSERT_NE(anotherThere, nullptr);
    ASSERT_FALSE(invoiceThere->items().isEmpty());
    QVItem *changedLine = invoiceThere->items().first();
    const qint64 changedLineKey = changedLine->objectID().key();
    changedLine->setPrice(platform::Decimal::fromParts(43215, -1));
    const qint64 deletedLineKey = anotherThere->items().last()->objectID().key();
    const qint64 anotherKey = anotherThere->objectID().key();
    saving->managedObjectContext()->deleteObject(anotherThere->items().last());
    auto *client = dynamic_cast<QVClient *>(
        saving->managedObjectContext()->insertNewObjectForEntityForName(QStringLiteral("Client")));
    ASSERT_NE(client, nullptr);
    client->setFullNameValue(QStringLiteral("Added In The Other Copy"));
    ASSERT_TRUE(saving->save(&error)) << error.message().toStdString();

    // The watching copy's idle watch wakes up on its own and takes it.
    watching->setWatchInterval(1);
    QElapsedTimer waited;
    waited.start();
    while (watching && watching->followedInPlace() == followed && watching->readAgainWhole() == watcherReadWhole
           && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(watching);
    watching->setWatchInterval(0);
    settled(watching);
    EXPECT_EQ(watching->readAgainWhole(), watcherReadWhole) << "another copy's save had the file read again whole";
    EXPECT_GT(watching->followedInPlace(), followed);
    ASSERT_EQ(watching->managedObjectContext(), context) << "the file was read again";
    ASSERT_TRUE(shownGrid) << "the list of invoices was made anew";
    EXPECT_EQ(watching->invoicesController()->selectedInvoices(), selected);
    EXPECT_EQ(scroll->documentVisibleRect().y(), scrolledTo);
    bool lineShown = false;
    bool deletedShown = false;
    int anotherLines = -1;
    for (QVInvoice *invoice : QVContextDatabase::getInvoicesInContext(watching->managedObjectContext())) {
        for (QVItem *item : invoice->items()) {
            if (item->objectID().key() == changedLineKey)
                lineShown = item->price() == std::optional(platform::Decimal::fromParts(43215, -1));
            deletedShown = deletedShown || item->objectID().key() == deletedLineKey;
        }
        if (invoice->objectID().key() == anotherKey)
            anotherLines = int(invoice->items().size());
    }
    EXPECT_TRUE(lineShown) << "the changed line does not show its new price";
    EXPECT_FALSE(deletedShown) << "the deleted line is still shown";
    EXPECT_EQ(anotherLines, int(anotherThere->items().size()));
    bool clientShown = false;
    for (QVClient *shown : QVContextDatabase::getClientsInContext(watching->managedObjectContext()))
        clientShown = clientShown || shown->fullNameValue() == QStringLiteral("Added In The Other Copy");
    EXPECT_TRUE(clientShown);

    // The copy that saved looks, as a copy of the program does, and
    // whatever the watching copy saved back meanwhile (totals it worked out)
    // is taken in place too. Once it no longer holds the state before that
    // save, the save folds into the file, and the watching copy shows the
    // document as saved.
    ASSERT_TRUE(saving);
    saving->setWatchInterval(1);
    EXPECT_TRUE(followsSaveShowsSaved(watching, 10000)) << "the window never showed the document as saved";
    ASSERT_TRUE(saving);
    saving->setWatchInterval(0);
    EXPECT_EQ(saving->readAgainWhole(), saverReadWhole) << "the copy that saved read the file again whole";
    EXPECT_EQ(saving->managedObjectContext(), savingContext);
}

// A second copy of the program in the same process (as the test above has
// it, with a document controller of its own that becomes the shared one)
// leaves each document reading its own preferences: the items tables of
// its templates, laid out, keep the tax column a document with taxes shows,
// and the document has nothing of its own to save that another copy's save
// would then meet.
TEST_F(DocumentFollowsInPlace, ADocumentOfAControllerNotSharedReadsItsOwnPreferences)
{
    FHTemplateClasses::registerWithDocumentModel();
    const QString path = dir.filePath(QStringLiteral("own preferences.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 3));
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    settle();
    platform::Context *context = document->managedObjectContext();
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(document->preferences() && document->preferences()->taxesEnabled().value_or(false));
    platform::UserDefaults otherDefaults(dir.filePath(QStringLiteral("other defaults.plist")));
    platform::DocumentController otherController([] { return std::make_unique<QVDocument>(); }, &otherDefaults);
    ASSERT_EQ(platform::DocumentController::sharedDocumentController(), &otherController);
    EXPECT_EQ(QVGlobal::documentByContext(context), document.data());
    context->processPendingChanges();
    const bool editedBefore = document->isDocumentEdited();
    int tables = 0;
    for (platform::ManagedObject *object : QVContextDatabase::getTemplatesInContext(context)) {
        auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object);
        ASSERT_NE(invoiceTemplate, nullptr);
        for (FHInvoiceTemplatePageClass *page : invoiceTemplate->getSortedPages())
            for (FHInvoiceElementClass *element : page->getSortedElements()) {
                if (!element || element->type() != FHInvoiceElementClass::InvoiceItems)
                    continue;
                ++tables;
                bool taxShown = false;
                for (FHInvoiceTemplateColumnClass *column : element->getColsArray())
                    taxShown = taxShown || column->colID() == QStringLiteral("_tax_");
                EXPECT_TRUE(taxShown) << "a template's items table lost its tax column";
            }
    }
    EXPECT_GT(tables, 0);
    context->processPendingChanges();
    EXPECT_EQ(document->isDocumentEdited(), editedBefore);
    bool columnChanged = false;
    for (platform::ManagedObject *object : context->deletedObjects() + context->updatedObjects())
        columnChanged = columnChanged || dynamic_cast<FHInvoiceTemplateColumnClass *>(object);
    EXPECT_FALSE(columnChanged) << "laying out the templates changed their columns";
}

// Two copies of the program on one file, started together (each with its
// own controller and defaults, as two users' are), both adding an invoice
// and confirming its number (which moves the invoice counter on) before
// each saves in turn: some saves of the new invoices go before their totals
// are worked out (as the totals' queue saves what it is about to read), so
// that the other copy, following that save, works out the same totals as
// the copy that made the invoice, and both write them. What each copy fills
// in or works out on its own (what its opening stores, those totals, the
// counter) meets the other's save of it: no save is refused, neither copy
// reads the file again whole, and the file ends with every invoice and its
// totals.
TEST_F(DocumentFollowsInPlace, TwoCopiesStartedTogetherAddingInvoicesRefuseNoSave)
{
    FHTemplateClasses::registerWithDocumentModel();
    const QString path = dir.filePath(QStringLiteral("two copies adding.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 30));
    QPointer<QVDocument> first = open(path);
    ASSERT_NE(first, nullptr);
    platform::UserDefaults otherDefaults(dir.filePath(QStringLiteral("other defaults.plist")));
    platform::DocumentController otherController([] { return std::make_unique<QVDocument>(); }, &otherDefaults);
    const auto closingOther = qScopeGuard([&otherController] {
        otherController.closeAllDocuments();
        settle();
    });
    platform::StoreError error;
    QPointer<QVDocument> second = qobject_cast<QVDocument *>(
        otherController.openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
    ASSERT_NE(second, nullptr) << error.message().toStdString();
    second->completeOpening();
    // Each looks at the file often, so that the test need not wait long.
    first->setWatchInterval(20);
    second->setWatchInterval(20);
    const quint64 firstWhole = first->readAgainWhole();
    const quint64 secondWhole = second->readAgainWhole();
    // Until both have taken the file's last state and have nothing of their
    // own left to write, and the file alone holds their saves (each copy's
    // state held the other's last save out of it until it took the file's).
    auto bothSettled = [&] {
        QElapsedTimer settling;
        settling.start();
        auto settled = [](QVDocument *copy) {
            platform::Context *context = copy ? copy->managedObjectContext() : nullptr;
            return context && copy->integrityKnown() && !copy->isUpdatingCache() && !context->hasChanges()
                && !context->fileChangedElsewhere() && !copy->isDocumentEdited();
        };
        while (first && second && !(settled(first) && settled(second)) && settling.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return first && second && settled(first) && settled(second);
    };

    constexpr int Rounds = 8;
    const QStringList tags{QStringLiteral("A"), QStringLiteral("B")};
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        const QList<QVDocument *> copies{first.data(), second.data()};
        ASSERT_FALSE(copies.contains(nullptr));
        for (qsizetype c = 0; c < copies.size(); ++c) {
            platform::Context *context = copies[c]->managedObjectContext();
            const QList<QVClient *> clients = QVContextDatabase::getClientsInContext(context);
            ASSERT_FALSE(clients.isEmpty());
            QVInvoice *invoice = QVContextDatabase::createInvoiceInContext(context);
            ASSERT_NE(invoice, nullptr);
            invoice->setIdentification(QStringLiteral("Both-%1-%2").arg(tags[c]).arg(round));
            invoice->setClient(clients.at(round % clients.size()));
            QVMaterial *line = QVContextDatabase::createMaterialInContext(context);
            ASSERT_NE(line, nullptr);
            line->setPrice(platform::Decimal(int(10 + round + c)));
            line->setQuantity(platform::Decimal(2));
            line->setInvoice(invoice);
            // The number confirmed moves the counter on, outside the undo
            // history, as the invoice's Info view does.
            context->disableUndoRegistration();
            copies[c]->preferences()->setNextInvoiceNumber(QStringLiteral("Both-%1-%2").arg(tags[c]).arg(round + 1));
            context->enableUndoRegistration();
        }
        // Each saves in turn; every other round the invoice reaches the file
        // before its totals.
        for (qsizetype i = 0; i < copies.size(); ++i) {
            QVDocument *copy = copies[round % 2 == 0 ? i : copies.size() - 1 - i];
            if (round % 4 < 2)
                EXPECT_TRUE(copy->managedObjectContext()->save(&error))
                    << "the new invoice's save was refused: " << error.message().toStdString();
            else
                EXPECT_TRUE(copy->save(&error))
                    << "the new invoice's save was refused: " << error.message().toStdString();
        }
        EXPECT_TRUE(bothSettled()) << "the copies did not settle on the file's state";
    }
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->readAgainWhole(), firstWhole) << "the first copy read the file again whole";
    EXPECT_EQ(second->readAgainWhole(), secondWhole) << "the second copy read the file again whole";
    EXPECT_FALSE(first->isDocumentEdited());
    EXPECT_FALSE(second->isDocumentEdited());

    // The file, read alone: every invoice, with the totals of its line.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const auto closing = qScopeGuard([db] { sqlite3_close(db); });
    sqlite3_stmt *s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT identification, subTotal FROM Invoice WHERE identification LIKE 'Both-%'",
                                 -1, &s, nullptr),
              SQLITE_OK);
    QMap<QString, std::optional<platform::Decimal>> subTotals;
    while (sqlite3_step(s) == SQLITE_ROW)
        subTotals.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))),
                         outsidewrites::FileFigures::decimalOf(s, 1));
    sqlite3_finalize(s);
    EXPECT_EQ(subTotals.size(), 2 * Rounds);
    for (int round = 0; round < Rounds; ++round)
        for (qsizetype c = 0; c < tags.size(); ++c) {
            const QString number = QStringLiteral("Both-%1-%2").arg(tags[c]).arg(round);
            EXPECT_EQ(subTotals.value(number), std::optional(platform::Decimal(int(2 * (10 + round + c)))))
                << number.toStdString();
        }
    // The counter is the last save's, in both copies as in the file.
    EXPECT_EQ(first->preferences()->nextInvoiceNumber(), second->preferences()->nextInvoiceNumber());
}

namespace {

// What `sql` reads of the file alone, as the next program finds it once
// the document is closed (a copy of it, without anything beside it):
// the first column of every row.
QStringList readAlone(const QString &path, const QString &copy, const char *sql)
{
    QStringList out;
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) {
        ADD_FAILURE() << "the file cannot be copied";
        return out;
    }
    sqlite3 *db = nullptr;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW)
            out.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
    } else {
        ADD_FAILURE() << "the file alone does not read: " << sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

} // namespace

// Closing the window while the rows of another program's large commit are
// read ahead on a thread of their own closes every connection of ours to
// the file before the close returns: an older copy of the same document
// renamed onto the path right after (as a sync program does) opens as
// itself, with none of the closed document's pages (its save, the other
// program's commit), and the file alone holds none of them either. The
// reading is held from its own thread, once it has read, until the copy
// has opened.
TEST_F(DocumentFollowsInPlace, ClosingWhileACommitIsReadAheadLeavesNothingOfOursForTheFileRenamedIn)
{
    const QString path = dir.filePath(QStringLiteral("closed.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 300));
    const QString older = dir.filePath(QStringLiteral("older.qvdb"));
    ASSERT_TRUE(QFile::copy(path, older));
    const char *const strange = "SELECT name FROM Item WHERE name IN ('Ours', 'Big') GROUP BY name ORDER BY name";
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    QElapsedTimer waited;
    waited.start();
    while (document && (!document->integrityKnown() || document->isUpdatingCache()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(document);
    settle();
    platform::Context *context = document->managedObjectContext();
    ASSERT_NE(context, nullptr);
    const platform::ObjectList materials = context->executeFetchRequest(platform::FetchRequest(QStringLiteral("Material")));
    ASSERT_FALSE(materials.isEmpty());
    materials.front()->setValueForKey(QStringLiteral("Ours"), QStringLiteral("name"));
    platform::StoreError error;
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();

    // The reading ahead waits, once it has read, until it is let go (or
    // 10 s have passed, so that a test that never lets it go ends).
    struct Hold {
        std::mutex lock;
        std::condition_variable changed;
        bool reached = false;
        bool released = false;
    };
    auto held = std::make_shared<Hold>();
    platform::Document::setFollowReadGateForTesting([held] {
        std::unique_lock<std::mutex> locked(held->lock);
        held->reached = true;
        held->changed.notify_all();
        held->changed.wait_for(locked, std::chrono::seconds(10), [&held] { return held->released; });
    });
    auto release = [held] {
        std::lock_guard<std::mutex> locked(held->lock);
        held->released = true;
        held->changed.notify_all();
    };
    const auto ungate = qScopeGuard([release] {
        release();
        platform::Document::setFollowReadGateForTesting({});
    });
    ASSERT_TRUE(commitToFileElsewhere(path, "UPDATE Item SET name = 'Big' WHERE z_ent = (SELECT id FROM zentity WHERE "
                                            "name = 'Material') AND name <> 'Ours'"));
    document->setWatchInterval(1);
    waited.restart();
    bool reached = false;
    while (!reached && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        std::lock_guard<std::mutex> locked(held->lock);
        reached = held->reached;
    }
    ASSERT_TRUE(reached) << "the commit's rows were not read ahead";
    ASSERT_TRUE(document);

    // The user closes the window; the sync program renames its copy in.
    document->mainWindow()->performClose();
    settle();
    EXPECT_TRUE(document.isNull()) << "the window did not close";
    ASSERT_EQ(::rename(QFile::encodeName(older).constData(), QFile::encodeName(path).constData()), 0);
    QPointer<QVDocument> renamedIn = open(path, &error);
    ASSERT_NE(renamedIn, nullptr) << error.message().toStdString();
    waited.restart();
    while (renamedIn && !renamedIn->integrityKnown() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(renamedIn);
    EXPECT_TRUE(renamedIn->checkedIntact(&error)) << error.message().toStdString();
    QStringList shown;
    for (platform::ManagedObject *material :
         renamedIn->managedObjectContext()->executeFetchRequest(platform::FetchRequest(QStringLiteral("Material")))) {
        const QString name = material->valueForKey(QStringLiteral("name")).toString();
        if ((name == QStringLiteral("Ours") || name == QStringLiteral("Big")) && !shown.contains(name))
            shown.append(name);
    }
    EXPECT_EQ(shown, QStringList()) << "the file renamed in shows the closed document's pages";
    release();
    controller->closeAllDocuments();
    settle();
    EXPECT_EQ(readAlone(path, dir.filePath(QStringLiteral("alone.qvdb")), "PRAGMA integrity_check"),
              QStringList{QStringLiteral("ok")});
    EXPECT_EQ(readAlone(path, dir.filePath(QStringLiteral("alone.qvdb")), strange), QStringList())
        << "the closed document's pages went into the file renamed in";
}
