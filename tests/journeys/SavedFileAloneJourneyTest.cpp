// Whenever the window shows the document as saved (no edited mark in its
// title), the file alone holds the save: a copy of it taken then without its
// log (as a backup or sync program takes it, or read by a program that
// ignores the log) has every change saved. Until the log is folded into the
// file, the window shows the document as edited. Looked at after Ctrl+S
// beside a reader of our own that held the fold back, and after the save the
// window makes of its own changes before it takes another program's commit.

#include "tests/journeys/FileAlone.h"
#include "tests/journeys/MenuJourneyFixture.h"

#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"

#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <sqlite3.h>

namespace {

class SavedFileAloneJourney : public MenuJourneyFixture {
protected:
    // Every fold the window makes on a thread of its own is counted as it
    // starts and held there while `holding` is set; for half a minute at
    // most, so that a fold waited for where it is held fails the test
    // instead of hanging it.
    struct Folds {
        std::atomic<int> reached{0};
        std::atomic<bool> holding{false};
        std::atomic<bool> heldTooLong{false};
    };
    std::shared_ptr<Folds> folds = std::make_shared<Folds>();

    void SetUp() override
    {
        if (!setUpAnsweringAlerts())
            return;
        path = document->filePath();
        document->setWatchInterval(0);
        platform::PersistentStore::setCheckpointGateForTesting([folds = folds] {
            ++folds->reached;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (folds->holding.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (folds->holding.load())
                folds->heldTooLong = true;
        });
    }
    void TearDown() override
    {
        EXPECT_FALSE(folds->heldTooLong.load()) << "a fold was held until its time ran out";
        folds->holding = false;
        endReading();
        if (document)
            document->setWatchInterval(0);
        MenuJourneyFixture::TearDown();
        platform::PersistentStore::setCheckpointGateForTesting({});
    }

    QString path;
    int copies = 0;
    // A reader of the file in this process, as the window's own background
    // readers are, in a read of the file's state as it now is.
    sqlite3 *reader = nullptr;
    void beginReading()
    {
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Client;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void endReading()
    {
        if (!reader)
            return;
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        reader = nullptr;
    }

    QStringList clientsOfFileAlone()
    {
        QStringList names = rowsOfFileAlone(path, dir.filePath(QStringLiteral("alone-%1.qvdb").arg(++copies)),
                                            "SELECT fullName FROM Client");
        names.sort();
        return names;
    }
    bool inFileAlone(const QStringList &names)
    {
        const QStringList clients = clientsOfFileAlone();
        for (const QString &name : names)
            if (!clients.contains(name))
                return false;
        return true;
    }
    void addClientQuietly(const QString &name)
    {
        QVClient *client = document->database()->createClient();
        ASSERT_NE(client, nullptr);
        client->setFullNameValue(name);
        document->managedObjectContext()->processPendingChanges();
    }
    void pressSave() { QTest::keyClick(handleOf(window), Qt::Key_S, Qt::ControlModifier); }
    bool titleSaysSaved() const { return window && !window->isWindowModified(); }

    // Runs the event loop until `until` holds (or `ms` have passed), and at
    // every turn where the title says saved, copies the file alone and
    // checks it holds `saved`. False when the title said saved over a copy
    // that lacked them.
    bool titleCleanOnlyOverAFileHolding(const QStringList &saved, const std::function<bool()> &until, int ms)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (titleSaysSaved() && !inFileAlone(saved)) {
                ADD_FAILURE() << "the title said saved while the file alone lacked " << saved.join(u", ").toStdString()
                              << "; it held " << clientsOfFileAlone().join(u", ").toStdString();
                return false;
            }
            if (until() || waited.elapsed() > ms)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }
    // Waits without letting the window run (what it has been sent stays
    // queued), for as long as `ms` at most.
    static bool waitWithoutEvents(const std::function<bool()> &until, int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (!until()) {
            if (waited.elapsed() > ms)
                return false;
            QThread::msleep(5);
        }
        return true;
    }
};

} // namespace

// Ctrl+S while a reader of the file's state before the save (as the
// window's own background readers are) keeps the save out of the file:
// the window shows the document as edited until a later fold takes it in.
// A fold that began before the save, and folded in all there was while the
// save was being written, answers once the save is over: that answer does
// not turn the title clean.
TEST_F(SavedFileAloneJourney, CtrlSShowsSavedOnlyOnceTheFileAloneHoldsTheSave)
{
    ASSERT_TRUE(window->windowTitle().contains(QLatin1String("[*]")));
    // A first save held back by the reader: its later folds run on their
    // thread, and the first of them is held there.
    folds->holding = true;
    const int reachedBefore = folds->reached.load();
    beginReading();
    addClientQuietly(QStringLiteral("Saved First"));
    ASSERT_TRUE(window->isWindowModified());
    pressSave();
    EXPECT_TRUE(titleCleanOnlyOverAFileHolding({QStringLiteral("Saved First")},
                                               [&] { return folds->reached.load() > reachedBefore; }, 10000));
    ASSERT_GT(folds->reached.load(), reachedBefore) << "no fold was made after a save held back by a reader";
    EXPECT_TRUE(window->isWindowModified()) << "the title said saved while the save was held back";

    // The next change, saved with Ctrl+S; while the save writes it, the
    // fold held takes the first save in (its answer waits in the window's
    // queue), and a reader of the state before the second save begins.
    addClientQuietly(QStringLiteral("Saved Second"));
    endReading();
    bool readWhileWriting = false;
    QThread *windowThread = QCoreApplication::instance()->thread();
    platform::Context::setOutsideLookHookForTesting([&] {
        if (readWhileWriting || QThread::currentThread() != windowThread)
            return;
        readWhileWriting = true;
        folds->holding = false;
        EXPECT_TRUE(waitWithoutEvents([&] { return inFileAlone({QStringLiteral("Saved First")}); }, 10000))
            << "the fold let go did not take the first save in";
        beginReading();
    });
    const auto noHook = qScopeGuard([] { platform::Context::setOutsideLookHookForTesting({}); });
    const QStringList both{QStringLiteral("Saved First"), QStringLiteral("Saved Second")};
    const int reachedAtSecond = folds->reached.load();
    pressSave();
    platform::Context::setOutsideLookHookForTesting({});
    ASSERT_TRUE(readWhileWriting) << "the save read nothing of the file while it wrote";
    // Until the reader lets go, the later folds cannot take the save in.
    EXPECT_TRUE(titleCleanOnlyOverAFileHolding(both, [&] { return folds->reached.load() >= reachedAtSecond + 2; },
                                               10000));
    EXPECT_TRUE(window->isWindowModified()) << "the title said saved while the save was held back";
    endReading();
    EXPECT_TRUE(titleCleanOnlyOverAFileHolding(both, [&] { return titleSaysSaved(); }, 15000));
    EXPECT_TRUE(titleSaysSaved()) << "the title never said saved once the reader let go";
    EXPECT_TRUE(inFileAlone(both)) << clientsOfFileAlone().join(u", ").toStdString();
}

// A change of the user's not saved yet when another program commits: the
// window saves it, then takes the commit in place. The save's fold runs on
// a thread of its own (held here): the window shows the document as edited
// until the file alone holds the save, and saved once it does.
TEST_F(SavedFileAloneJourney, TheSaveBeforeAFollowShowsSavedOnlyOnceTheFileAloneHoldsIt)
{
    ASSERT_TRUE(window->windowTitle().contains(QLatin1String("[*]")));
    addClientQuietly(QStringLiteral("Saved Before The Follow"));
    ASSERT_TRUE(window->isWindowModified());
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    const int committed = sqlite3_exec(other, "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM "
                                              "zentity WHERE name = 'Client'), 1, 'Added Elsewhere')",
                                       nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(committed, SQLITE_OK);

    folds->holding = true;
    const QStringList saved{QStringLiteral("Saved Before The Follow")};
    const quint64 followed = document->followedInPlace();
    const int reachedBefore = folds->reached.load();
    // The window's watch wakes up on its own, saves and takes the commit.
    document->setWatchInterval(1);
    EXPECT_TRUE(titleCleanOnlyOverAFileHolding(
        saved, [&] { return document->followedInPlace() > followed && folds->reached.load() > reachedBefore; },
        10000));
    document->setWatchInterval(0);
    ASSERT_GT(document->followedInPlace(), followed) << "the window did not take the other program's commit";
    EXPECT_TRUE(window->isWindowModified()) << "the title said saved while the save's fold was held";
    folds->holding = false;
    EXPECT_TRUE(titleCleanOnlyOverAFileHolding(saved, [&] { return titleSaysSaved(); }, 15000));
    EXPECT_TRUE(titleSaysSaved()) << "the title never said saved once the fold was let go";
    EXPECT_TRUE(inFileAlone({QStringLiteral("Saved Before The Follow"), QStringLiteral("Added Elsewhere")}))
        << clientsOfFileAlone().join(u", ").toStdString();
}
