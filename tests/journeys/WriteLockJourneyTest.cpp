// Another program holds the document's file for writing (as
// `sqlite3 DOC "begin immediate;" ".shell sleep 15" "commit;"` does) while
// the user makes changes and saves: every write meets the lock the same way,
// with the window answering, a panel with Cancel after a moment, and words
// that say what finally happened, read from the file alone.

#include "tests/journeys/FileAlone.h"
#include "tests/journeys/MenuJourneyFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "model/QVClient.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

#include <sqlite3.h>

#include <functional>

namespace {

// The other program: a connection of its own that holds the write lock
// from its start until it lets go (or goes).
class HeldWriteLock {
public:
    explicit HeldWriteLock(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldWriteLock()
    {
        letGo();
        sqlite3_close(m_db);
    }
    HeldWriteLock(const HeldWriteLock &) = delete;
    HeldWriteLock &operator=(const HeldWriteLock &) = delete;
    bool isHeld() const { return m_held; }
    void letGo()
    {
        if (m_held)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

// The panel that waits for another program's write, when it is up with its
// Cancel.
QProgressDialog *waitPanel()
{
    auto *panel = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
    if (!panel || !panel->isVisible() || !panel->windowHandle()
        || !panel->labelText().startsWith(QStringLiteral("Waiting for another program to finish writing")))
        return nullptr;
    auto *cancel = panel->findChild<QPushButton *>();
    return cancel && cancel->isVisible() ? panel : nullptr;
}

// Watches the window from its own timer, which runs in whatever event loop
// runs (also one a wait runs inside a click or a key): counts its turns,
// notes the wait's panel, and does `atPanel` once the panel has been up
// for a few turns.
class LockWatch {
public:
    // `atPanel` is told the panel and how many turns the window had taken.
    explicit LockWatch(std::function<void(QProgressDialog *panel, int turns)> atPanel) : m_atPanel(std::move(atPanel))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            ++turns;
            QProgressDialog *panel = waitPanel();
            if (!panel || acted)
                return;
            panelSeen = true;
            if (++turnsWithPanel < TurnsBeforeActing)
                return;
            acted = true;
            m_atPanel(panel, turns);
        });
        m_poll.start();
    }
    static constexpr int TurnsBeforeActing = 10;
    int turns = 0;
    int turnsWithPanel = 0;
    bool panelSeen = false;
    bool acted = false;

private:
    std::function<void(QProgressDialog *panel, int turns)> m_atPanel;
    QTimer m_poll;
};

class WriteLockJourney : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        installApplicationMenu();
        if (HasFatalFailure())
            return;
        path = document->filePath();
        QObject::connect(document, &platform::Document::errorPresented,
                         [this](const QString &error) { errors.append(error); });
        // Whatever the opening's check and totals write goes in first.
        ASSERT_TRUE(waitFor([this] { return document->integrityKnown(); }, 10000));
        platform::StoreError error;
        ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
        settle();
    }

    QStringList fileAlone(const char *query) const
    {
        return rowsOfFileAlone(path, dir.filePath(QStringLiteral("alone.qvdb")), query);
    }
    int invoicesInFile() const
    {
        return fileAlone("SELECT count(*) FROM Invoice WHERE z_ent = (SELECT id FROM zentity WHERE name = 'Invoice')")
            .value(0)
            .toInt();
    }
    QStringList clientsNamed(const QString &name) const
    {
        return fileAlone(QStringLiteral("SELECT fullName FROM Client WHERE fullName = '%1'").arg(name).toUtf8().constData());
    }
    // A client added as the document's own code adds one (its save is what
    // the test watches).
    void addClientQuietly(const QString &name)
    {
        QVClient *client = document->database()->createClient();
        ASSERT_NE(client, nullptr);
        client->setFullNameValue(name);
        document->managedObjectContext()->processPendingChanges();
    }
    // Ctrl+S, sent to the document's window; it returns once the save is
    // over.
    void pressSave()
    {
        QTest::keyClick(handleOf(window), Qt::Key_S, Qt::ControlModifier);
        settle();
    }
    void pressCancel(QProgressDialog *panel)
    {
        auto *cancel = panel->findChild<QPushButton *>();
        QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          cancel->mapTo(panel, cancel->rect().center()));
    }

    QString path;
    QStringList errors;
};

} // namespace

// Each gesture that writes, made while another program holds the file for
// writing: the window answers, the panel with Cancel comes up, and once the
// other program lets go the change is in the file alone and nothing said it
// failed.
TEST_F(WriteLockJourney, EveryWriteWaitsForAnotherProgramWithTheWindowAnswering)
{
    struct Gesture {
        const char *name;
        std::function<void()> make;
        std::function<bool()> inFile;
    };
    const int invoicesBefore = invoicesInFile();
    ASSERT_GT(invoicesBefore, 0);
    const Gesture gestures[] = {
        {"Add on the Invoices screen",
         [this] {
             document->groupsController()->selectInvoices();
             settle();
             QVStatusBarButton *add = document->statusBarController()->addButton();
             ASSERT_TRUE(add && add->isVisible());
             click(add);
         },
         [this, invoicesBefore] { return invoicesInFile() == invoicesBefore + 1; }},
        {"Ctrl+S",
         [this] {
             addClientQuietly(QStringLiteral("Saved Past The Lock"));
             pressSave();
         },
         [this] { return clientsNamed(QStringLiteral("Saved Past The Lock")).size() == 1; }},
    };
    for (const Gesture &gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        errors.clear();
        auto lock = std::make_unique<HeldWriteLock>(path);
        ASSERT_TRUE(lock->isHeld());
        int turnsAtPanel = 0;
        LockWatch watch([&](QProgressDialog *, int turns) {
            turnsAtPanel = turns;
            lock->letGo();
        });
        gesture.make();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(waitFor([&] { return watch.acted; }, 15000))
            << "no panel with Cancel came up while the other program wrote (" << watch.turns << " turns)";
        lock->letGo();
        EXPECT_TRUE(waitFor([&] { return gesture.inFile() && !waitPanel(); }, 15000))
            << "the change did not reach the file once the other program let go";
        EXPECT_GE(turnsAtPanel, LockWatch::TurnsBeforeActing) << "the window did not answer while it waited";
        EXPECT_EQ(errors, QStringList()) << "a write that went through was said to have failed";
    }
}

// A save held up longer than a clock would have waited still says only
// what finally happened: it went through, and no alert said otherwise.
TEST_F(WriteLockJourney, ASaveHeldUpLongGoesThroughWithoutSayingItFailed)
{
    // Longer than SQLite's own wait, which the save's wait once ended with.
    constexpr int HeldMs = 11000;
    HeldWriteLock lock(path);
    ASSERT_TRUE(lock.isHeld());
    QElapsedTimer held;
    held.start();
    QTimer release;
    release.setInterval(20);
    QObject::connect(&release, &QTimer::timeout, [&] {
        if (held.elapsed() >= HeldMs)
            lock.letGo();
    });
    release.start();
    LockWatch watch([](QProgressDialog *, int) {});
    addClientQuietly(QStringLiteral("Held Up Long"));
    pressSave();
    EXPECT_TRUE(waitFor([&] { return !lock.isHeld() && !waitPanel(); }, HeldMs + 10000));
    EXPECT_TRUE(watch.panelSeen);
    EXPECT_EQ(clientsNamed(QStringLiteral("Held Up Long")), QStringList{QStringLiteral("Held Up Long")});
    EXPECT_EQ(errors, QStringList()) << "the save was said to have failed, then went through";
    EXPECT_FALSE(document->isDocumentEdited());
}

// Cancel gives the save up, and it stays given up: the alert says it was
// not saved, and nothing the application does on its own (the autosave,
// the totals) writes the change behind it once the other program lets go;
// the user's next change is saved again.
TEST_F(WriteLockJourney, ASaveGivenUpStaysGivenUpUntilTheUserActsAgain)
{
    auto lock = std::make_unique<HeldWriteLock>(path);
    ASSERT_TRUE(lock->isHeld());
    LockWatch watch([this](QProgressDialog *panel, int) { pressCancel(panel); });
    addClientQuietly(QStringLiteral("Given Up"));
    pressSave();
    ASSERT_TRUE(waitFor([&] { return watch.acted && !waitPanel(); }, 15000));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("could not be saved"))) << errors.first().toStdString();
    lock->letGo();
    // What the application would do on its own, now that nothing holds the
    // file: the timer's autosave and the totals' save.
    document->autosaveWithImplicitCancellability(true, {});
    document->updateInvoicesCache();
    settle();
    EXPECT_EQ(clientsNamed(QStringLiteral("Given Up")), QStringList()) << "the save given up went through after all";
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(errors.size(), 1);
    // The user's next change is saved, with the one given up.
    addClientQuietly(QStringLiteral("Next Change"));
    document->autosaveWithImplicitCancellability(true, {});
    EXPECT_EQ(clientsNamed(QStringLiteral("Given Up")).size(), 1);
    EXPECT_EQ(clientsNamed(QStringLiteral("Next Change")).size(), 1);
}
