// Quitting, or closing the document's window, while another program (here
// the sqlite3 shell) holds a read of the file open: the save is made, but it
// goes into the file only once that program lets go. The window says what it
// waits for, and its button lets the user go back to the window instead: the
// window and the document stay, with their changes, which reach the file as
// soon as the reader lets go. Left to wait, the quit or the close goes on by
// itself once the reader lets go. The file is read alone (a copy without its
// log) by SQLite itself.

#include "tests/journeys/MenuJourneyFixture.h"

#include "app/QVGroupsController.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ReaderWaitPanel.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientsController.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <sqlite3.h>
#include <tuple>

namespace {

enum class WaitingFor { Quit, Close };
enum class WaitAnswer { GoBack, ReaderLetsGo };

using WaitCase = std::tuple<WaitingFor, WaitAnswer>;

class ReaderWaitBase : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        if (!setUpAnsweringAlerts())
            return;
    }

    void TearDown() override
    {
        platform::ReaderWaitPanel::setMostWaitForTesting(0);
        stopReader();
        platform::Alert::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
    }

    // The invoice numbers, and the client names, of the file alone: a copy
    // of it without its log.
    QStringList numbersInFileAlone(const QString &path) { return inFileAlone(path, "SELECT identification FROM Invoice"); }
    QStringList namesInFileAlone(const QString &path) { return inFileAlone(path, "SELECT fullName FROM Client"); }
    QStringList inFileAlone(const QString &path, const char *query)
    {
        const QString copy = dir.filePath(QStringLiteral("alone-%1.sqlite").arg(++copies));
        QFile::remove(copy);
        if (!QFile::copy(path, copy))
            return {QStringLiteral("<no copy>")};
        QStringList numbers;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK)
                while (sqlite3_step(statement) == SQLITE_ROW)
                    numbers.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return numbers;
    }

    // The sqlite3 shell, in a read of the file that it keeps open.
    void startReader(const QString &path)
    {
        reader.start(QStringLiteral("sqlite3"), {path});
        ASSERT_TRUE(reader.waitForStarted(10000));
        reader.write("BEGIN;\nSELECT count(*) FROM Invoice;\n");
        ASSERT_TRUE(reader.waitForReadyRead(10000));
        ASSERT_FALSE(reader.readAllStandardOutput().trimmed().isEmpty());
    }
    void letReaderGo()
    {
        if (reader.state() != QProcess::Running)
            return;
        reader.write("COMMIT;\n");
        reader.waitForBytesWritten(10000);
    }
    void stopReader()
    {
        if (reader.state() == QProcess::NotRunning)
            return;
        reader.closeWriteChannel();
        if (!reader.waitForFinished(10000))
            reader.kill();
    }

    // Close Document, from the keyboard.
    void closeDocumentKey() { keyThatMayClose(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier); }

    // The panel that says what the quit or close waits for, once it shows.
    static QProgressDialog *shownPanel()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *panel = qobject_cast<QProgressDialog *>(top);
                panel && panel->isVisible() && panel->objectName() == QStringLiteral("ReaderWaitPanel"))
                return panel;
        return nullptr;
    }

    // Where the panel's text does not show whole: empty when its lines fit
    // in its label at the label's width and the label fits in the panel.
    static QString whereTheTextIsCut(QProgressDialog *panel)
    {
        auto *label = panel ? panel->findChild<QLabel *>() : nullptr;
        if (!label)
            return QStringLiteral("no label");
        QString cut;
        const int needed = label->heightForWidth(label->width());
        if (label->height() < needed)
            cut += QStringLiteral("the label is %1 high for lines %2 high; ").arg(label->height()).arg(needed);
        if (!panel->rect().contains(label->geometry()))
            cut += QStringLiteral("the label (%1 wide at %2) runs out of the panel (%3 wide); ")
                       .arg(label->width())
                       .arg(label->x())
                       .arg(panel->width());
        return cut;
    }

    QProcess reader;
    int copies = 0;
};

class ReaderWaitJourney : public ReaderWaitBase, public ::testing::WithParamInterface<WaitCase> {};
class HeldStateWaitJourney : public ReaderWaitBase, public ::testing::WithParamInterface<WaitingFor> {};

// A reader of this process in a read of the file, as the totals' pass, the
// read-ahead and the opening's check read it on threads of their own: a
// connection of its own, its read begun before the save.
class OwnReader {
public:
    explicit OwnReader(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            m_reading = sqlite3_exec(m_db, "BEGIN; SELECT count(*) FROM Client;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OwnReader()
    {
        letGo();
        sqlite3_close(m_db);
    }
    OwnReader(const OwnReader &) = delete;
    OwnReader &operator=(const OwnReader &) = delete;
    bool isReading() const { return m_reading; }
    void letGo()
    {
        if (m_reading)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_reading = false;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_reading = false;
};

// Ctrl+S while a reader of our own still holds the state before the save:
// the file alone cannot take the save yet, and the window shows the
// document as edited until it has; once the reader lets go the save goes
// in by itself, and only then does the window say saved.
TEST_F(ReaderWaitJourney, ASaveHeldBackByOurOwnReaderIsShownEditedUntilTheFileAloneHoldsIt)
{
    const QString path = document->filePath();
    ASSERT_TRUE(waitFor([this] { return document->integrityKnown(); }, 10000));
    const QString name = QStringLiteral("Held Back By Our Reader");
    QVClient *client = document->database()->createClient();
    ASSERT_NE(client, nullptr);
    client->setFullNameValue(name);
    document->managedObjectContext()->processPendingChanges();
    OwnReader reader(path);
    ASSERT_TRUE(reader.isReading());
    QTest::keyClick(handleOf(window), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(namesInFileAlone(path).contains(name)) << "the save went past a reader of an older state";
    EXPECT_TRUE(document->isDocumentEdited()) << "the window says saved while the file alone lacks the save";
    reader.letGo();
    EXPECT_TRUE(waitFor([this] { return !document->isDocumentEdited(); }, 10000))
        << "the window still shows the document edited after our reader let go";
    EXPECT_TRUE(namesInFileAlone(path).contains(name)) << "the window says saved while the file alone lacks the save";
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

TEST_P(ReaderWaitJourney, SaysWhatItWaitsForAndLetsTheUserGoBack)
{
    // Plain variables, not a structured binding: the poll's lambda below
    // captures them, which clang 14 does not allow of a binding.
    const WaitingFor waitingFor = std::get<0>(GetParam());
    const WaitAnswer answer = std::get<1>(GetParam());
    const QString path = document->filePath();
    ASSERT_TRUE(document->checkedIntact(nullptr));
    QVInvoice *invoice = document->database()->getInvoices().value(0);
    ASSERT_NE(invoice, nullptr);
    ASSERT_NO_FATAL_FAILURE(startReader(path));
    // An edit the reader's state does not hold.
    const QString number = invoice->identification() + QStringLiteral("-R");
    invoice->setIdentification(number);
    document->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(document->isDocumentEdited());
    // A client being added, its name typed in the floating bubble, which
    // would hide the panel.
    QPointer<QVClientAddWindow> bubble;
    ASSERT_NO_FATAL_FAILURE(openNewClientBubble(bubble));
    type(QStringLiteral("Waiting Client"));

    // What the user meets while the quit or close waits: the panel, on the
    // document's window, and what is done with it.
    QString said;
    QString cut = QStringLiteral("not looked at");
    QString button = waitingFor == WaitingFor::Quit ? QStringLiteral("Don't Quit") : QStringLiteral("Don't Close");
    bool buttonFound = false;
    bool windowBlocked = false;
    bool bubbleOverPanel = true;
    int tries = 0;
    QTimer poll;
    poll.setInterval(20);
    bool answered = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (++tries > 500) {
            // The test must not wait for ever: the reader lets go.
            poll.stop();
            ADD_FAILURE() << (answered ? "the wait went on after the answer" : "no panel showed");
            letReaderGo();
            return;
        }
        QProgressDialog *panel = answered ? nullptr : shownPanel();
        if (!panel)
            return;
        answered = true;
        said = panel->labelText();
        cut = whereTheTextIsCut(panel);
        windowBlocked = panel->parentWidget() == window && panel->windowModality() == Qt::WindowModal;
        bubbleOverPanel = bubble && bubble->isVisible();
        QPushButton *goBack = buttonTitled(panel, button);
        buttonFound = goBack != nullptr;
        if (answer == WaitAnswer::ReaderLetsGo || !goBack) {
            letReaderGo();
            return;
        }
        QTest::mouseClick(handleOf(goBack), Qt::LeftButton, Qt::NoModifier, inWindow(goBack));
    });
    poll.start();
    QPointer<QVDocument> watched(document);
    QPointer<platform::Window> shown(window);
    bool went = false;
    if (waitingFor == WaitingFor::Quit) {
        went = delegate->applicationShouldTerminate(application) == platform::Application::TerminateNow;
    } else {
        closeDocumentKey();
        went = !shown || !shown->isVisible();
    }
    poll.stop();

    EXPECT_TRUE(answered);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Another program is reading the document “Sample”."))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("as soon as that program lets go of it"))) << said.toStdString();
    EXPECT_TRUE(buttonFound) << button.toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.toStdString();
    EXPECT_TRUE(windowBlocked) << "a sheet of the document's window";
    EXPECT_FALSE(bubbleOverPanel) << "the bubble finished before the panel showed";
    EXPECT_EQ(shownPanel(), nullptr);

    if (answer == WaitAnswer::GoBack) {
        EXPECT_FALSE(went);
        ASSERT_TRUE(watched);
        EXPECT_FALSE(watched->isClosed());
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
        ASSERT_NE(watched->managedObjectContext(), nullptr);
        EXPECT_EQ(invoice->identification(), number) << "the window keeps its changes";
        EXPECT_FALSE(numbersInFileAlone(path).contains(number)) << "still held out of the file by the reader";
        // The window says the file lacks what it shows.
        EXPECT_TRUE(watched->isDocumentEdited());
        EXPECT_TRUE(window->isWindowModified());
        // The save goes in as soon as the reader lets go, while the user
        // goes on.
        letReaderGo();
        EXPECT_TRUE(waitFor([&] { return numbersInFileAlone(path).contains(number); }, 15000));
        EXPECT_TRUE(waitFor([&] { return !watched->isDocumentEdited(); }, 5000));
        EXPECT_FALSE(window->isWindowModified());
        // Asked again, nothing waits: the quit or close goes through.
        if (waitingFor == WaitingFor::Quit) {
            EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
        } else {
            closeDocumentKey();
            EXPECT_TRUE(!shown || !shown->isVisible());
        }
    } else {
        EXPECT_TRUE(went) << "the wait ends by itself once the reader lets go";
        EXPECT_TRUE(numbersInFileAlone(path).contains(number));
    }
    if (waitingFor == WaitingFor::Quit)
        delegate->applicationWillTerminate();
    settle();
    if (!watched || watched->isClosed())
        document = nullptr;
    EXPECT_TRUE(numbersInFileAlone(path).contains(number));
    EXPECT_EQ(namesInFileAlone(path).count(QStringLiteral("Waiting Client")), 1);
}

// The other program starts a write while the quit waits for its read: the
// panel says that it writes, not that it only reads.
TEST_F(ReaderWaitJourney, SaysThatTheOtherProgramWritesOnceItWrites)
{
    const QString path = document->filePath();
    ASSERT_TRUE(document->checkedIntact(nullptr));
    QVInvoice *invoice = document->database()->getInvoices().value(0);
    ASSERT_NE(invoice, nullptr);
    ASSERT_NO_FATAL_FAILURE(startReader(path));
    invoice->setIdentification(invoice->identification() + QStringLiteral("-W"));
    document->managedObjectContext()->processPendingChanges();
    QProcess writer;
    const auto stopWriter = qScopeGuard([&writer] {
        if (writer.state() == QProcess::NotRunning)
            return;
        writer.closeWriteChannel();
        if (!writer.waitForFinished(10000))
            writer.kill();
    });
    QString first;
    QString said;
    QString cutWhenWriting = QStringLiteral("not looked at");
    int tries = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QProgressDialog *panel = shownPanel();
        if (panel && said.contains(QStringLiteral("writing")) && cutWhenWriting == QStringLiteral("not looked at"))
            cutWhenWriting = whereTheTextIsCut(panel);
        if (++tries > 400 || (panel && said.contains(QStringLiteral("writing")))) {
            poll.stop();
            if (writer.state() == QProcess::Running) {
                writer.write("ROLLBACK;\n");
                writer.waitForBytesWritten(10000);
            }
            letReaderGo();
            return;
        }
        if (!panel)
            return;
        said = panel->labelText();
        if (first.isEmpty())
            first = said;
        // The write begins once the panel says what it waits for.
        if (writer.state() == QProcess::NotRunning) {
            writer.start(QStringLiteral("sqlite3"), {path});
            writer.waitForStarted(10000);
            writer.write(".timeout 10000\nBEGIN IMMEDIATE;\nSELECT 'writing';\n");
            writer.waitForReadyRead(10000);
        }
    });
    poll.start();
    QPointer<QVDocument> watched(document);
    const bool went = delegate->applicationShouldTerminate(application) == platform::Application::TerminateNow;
    poll.stop();
    EXPECT_TRUE(went);
    EXPECT_TRUE(first.contains(QStringLiteral("Another program is reading the document “Sample”."))) << first.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Another program is writing to the document “Sample”.")))
        << said.toStdString();
    EXPECT_TRUE(cutWhenWriting.isEmpty()) << "once it writes: " << cutWhenWriting.toStdString();
    delegate->applicationWillTerminate();
    settle();
    if (!watched || watched->isClosed())
        document = nullptr;
}

// Another program (another copy of ours, here the sqlite3 shell) commits
// while the window holds the state it shows, and stays on the file without
// reading: the window has not taken that commit yet when the user quits or
// closes it. The state it holds is all that keeps the commit out of the file
// alone, and no program but ours holds it: the quit or the close goes
// through at once, with the other program's change and ours in the file
// alone. (Two copies of ours quitting together each held the other's last
// save out this way, each waiting for the other for good.)
TEST_P(HeldStateWaitJourney, AWindowThatHasNotTakenAnotherProgramsCommitDoesNotWaitForItself)
{
    const WaitingFor waitingFor = GetParam();
    const QString path = document->filePath();
    ASSERT_TRUE(document->checkedIntact(nullptr));
    // Only the quit's own look may take the commit.
    document->setWatchInterval(0);
    // A wait for the window's own state would otherwise end by itself,
    // unseen here, as every wait for another program does after a while.
    platform::ReaderWaitPanel::setMostWaitForTesting(60000);
    QVInvoice *invoice = document->database()->getInvoices().value(0);
    ASSERT_NE(invoice, nullptr);
    const QString number = invoice->identification() + QStringLiteral("-Q");
    invoice->setIdentification(number);
    document->managedObjectContext()->processPendingChanges();
    platform::StoreError error;
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    // The other program's commit, its connection left open.
    reader.start(QStringLiteral("sqlite3"), {path});
    ASSERT_TRUE(reader.waitForStarted(10000));
    reader.write(".timeout 10000\nUPDATE Client SET fullName = 'Renamed Elsewhere' WHERE z_pk = (SELECT min(z_pk) FROM "
                 "Client);\nSELECT 'committed';\n");
    ASSERT_TRUE(reader.waitForReadyRead(10000));
    ASSERT_TRUE(reader.readAllStandardOutput().contains("committed"));
    ASSERT_TRUE(document->managedObjectContext()->fileChangedElsewhere()) << "the window took the commit already";

    // A wait that shows is answered with the way back after five seconds,
    // so that the fault fails the test rather than hanging it.
    bool panelShown = false;
    QElapsedTimer shownFor;
    QTimer poll;
    poll.setInterval(20);
    const QString button =
        waitingFor == WaitingFor::Quit ? QStringLiteral("Don't Quit") : QStringLiteral("Don't Close");
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QProgressDialog *panel = shownPanel();
        if (!panel)
            return;
        if (!panelShown) {
            panelShown = true;
            shownFor.start();
        }
        if (shownFor.elapsed() < 5000)
            return;
        poll.stop();
        if (QPushButton *goBack = buttonTitled(panel, button))
            QTest::mouseClick(handleOf(goBack), Qt::LeftButton, Qt::NoModifier, inWindow(goBack));
    });
    poll.start();
    QPointer<QVDocument> watched(document);
    QPointer<platform::Window> shown(window);
    bool went = false;
    if (waitingFor == WaitingFor::Quit) {
        went = delegate->applicationShouldTerminate(application) == platform::Application::TerminateNow;
    } else {
        closeDocumentKey();
        went = !shown || !shown->isVisible();
    }
    poll.stop();
    EXPECT_TRUE(went) << "the window waited for the state it held itself"
                      << (panelShown ? ", saying another program reads the file" : "");
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    if (waitingFor == WaitingFor::Quit)
        delegate->applicationWillTerminate();
    settle();
    if (!watched || watched->isClosed())
        document = nullptr;
    EXPECT_TRUE(numbersInFileAlone(path).contains(number));
    EXPECT_TRUE(namesInFileAlone(path).contains(QStringLiteral("Renamed Elsewhere")));
}

// Another program that commits every few milliseconds and never stops (a
// new sqlite3 process for each commit): the log beside the file always
// holds its latest commits, so a fold of the whole log rarely if ever
// ends. After a save beside it, the title says edited no longer than the
// moment it takes to see that program writing, and then stays so, the
// user changing nothing; the quit or the close ends within a few seconds,
// and what was saved is in the file with its log, folded into the file
// alone once that program lets go.
TEST_P(HeldStateWaitJourney, AProgramThatNeverStopsWritingHoldsUpNeitherTheQuitNorTheTitle)
{
    const WaitingFor waitingFor = GetParam();
    const QString path = document->filePath();
    ASSERT_TRUE(document->checkedIntact(nullptr));
    QVInvoice *invoice = document->database()->getInvoices().value(0);
    ASSERT_NE(invoice, nullptr);
    const QString number = invoice->identification() + QStringLiteral("-N");
    invoice->setIdentification(number);
    document->managedObjectContext()->processPendingChanges();

    // The other program: a commit every 5 ms, each by a sqlite3 process of
    // its own, for a minute at most (so that a quit that waits for it
    // fails the test rather than hanging it); and a read of the file it
    // keeps open (the sqlite3 shell's, begun before the save), which keeps
    // every later commit, the save's among them, out of the file alone.
    QProcess writer;
    writer.start(QStringLiteral("bash"),
                 {QStringLiteral("-c"),
                  QStringLiteral("for i in $(seq 1 6000); do sqlite3 -cmd '.timeout 10000' \"$1\" \"INSERT INTO "
                                 "Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name = "
                                 "'Client'), 1, 'Writer $i');\" || exit 1; sleep 0.005; done"),
                  QStringLiteral("writer"), path});
    ASSERT_TRUE(writer.waitForStarted(10000));
    const auto stopWriter = qScopeGuard([&writer] {
        if (writer.state() == QProcess::NotRunning)
            return;
        writer.kill();
        writer.waitForFinished(10000);
    });
    // Its commits, read through the log as any reader of the file reads them.
    const auto writerCommits = [&path] {
        sqlite3 *db = nullptr;
        qint64 count = 0;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Client WHERE fullName LIKE 'Writer %'", -1, &statement,
                                   nullptr)
                    == SQLITE_OK
                && sqlite3_step(statement) == SQLITE_ROW)
                count = sqlite3_column_int64(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return count;
    };
    ASSERT_TRUE(waitFor([&] { return writerCommits() >= 3; }, 10000))
        << "the other program does not write: " << writer.readAllStandardError().toStdString();
    ASSERT_NO_FATAL_FAILURE(startReader(path));
    platform::StoreError error;
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();

    // The title, the user changing nothing: edited for a moment at most.
    EXPECT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }, 5000))
        << "the title says edited while only another program keeps the save out of the file alone";
    int editedSamples = 0;
    for (int sample = 0; sample < 40; ++sample) {
        wait(50);
        editedSamples += document->isDocumentEdited() || window->isWindowModified() ? 1 : 0;
    }
    EXPECT_EQ(editedSamples, 0) << "the title turned edited though the user changed nothing";
    ASSERT_EQ(writer.state(), QProcess::Running)
        << "the other program stopped writing: " << writer.readAllStandardError().toStdString();

    // The quit or the close, gone back from after 20 s at most.
    QTimer poll;
    poll.setInterval(50);
    QElapsedTimer waited;
    bool panelShown = false;
    QString saidWhenShown;
    const QString button = waitingFor == WaitingFor::Quit ? QStringLiteral("Don't Quit") : QStringLiteral("Don't Close");
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QProgressDialog *panel = shownPanel();
        if (panel && !panelShown) {
            panelShown = true;
            saidWhenShown = panel->labelText();
        }
        if (!panel || waited.elapsed() < 20000)
            return;
        poll.stop();
        if (QPushButton *goBack = buttonTitled(panel, button))
            QTest::mouseClick(handleOf(goBack), Qt::LeftButton, Qt::NoModifier, inWindow(goBack));
    });
    poll.start();
    waited.start();
    QPointer<QVDocument> watched(document);
    QPointer<platform::Window> shown(window);
    bool went = false;
    if (waitingFor == WaitingFor::Quit) {
        went = delegate->applicationShouldTerminate(application) == platform::Application::TerminateNow;
        if (went)
            delegate->applicationWillTerminate();
    } else {
        closeDocumentKey();
        went = !shown || !shown->isVisible();
    }
    const qint64 took = waited.elapsed();
    poll.stop();
    EXPECT_TRUE(went) << "the wait for the other program did not end by itself";
    EXPECT_TRUE(!panelShown || saidWhenShown.contains(QStringLiteral("within a few seconds")))
        << "the panel does not say that the wait ends by itself: " << saidWhenShown.toStdString();
    EXPECT_LT(took, platform::ReaderWaitPanel::MostWaitMilliseconds + 5000)
        << "the " << (waitingFor == WaitingFor::Quit ? "quit" : "close") << " waited " << took
        << " ms for a program that never stops writing";
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    settle();
    if (!watched || watched->isClosed())
        document = nullptr;
    writer.kill();
    writer.waitForFinished(10000);
    stopReader();
    // What was saved is in the file with its log; the next reader of the
    // file (here SQLite alone) folds it in as it closes.
    const auto readAndLetGo = [&path] {
        sqlite3 *db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 10000);
            sqlite3_exec(db, "SELECT count(*) FROM Invoice", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    };
    EXPECT_TRUE(waitFor([&] {
        readAndLetGo();
        return numbersInFileAlone(path).contains(number);
    }, 10000)) << "the save is not in the file";
    EXPECT_EQ(inFileAlone(path, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
}

std::string waitCaseName(const ::testing::TestParamInfo<WaitCase> &info)
{
    return std::string(std::get<0>(info.param) == WaitingFor::Quit ? "Quit" : "Close")
           + (std::get<1>(info.param) == WaitAnswer::GoBack ? "_GoBack" : "_ReaderLetsGo");
}

INSTANTIATE_TEST_SUITE_P(QuitAndClose, ReaderWaitJourney,
                         ::testing::Combine(::testing::Values(WaitingFor::Quit, WaitingFor::Close),
                                            ::testing::Values(WaitAnswer::GoBack, WaitAnswer::ReaderLetsGo)),
                         waitCaseName);

INSTANTIATE_TEST_SUITE_P(QuitAndClose, HeldStateWaitJourney, ::testing::Values(WaitingFor::Quit, WaitingFor::Close),
                         [](const ::testing::TestParamInfo<WaitingFor> &info) {
                             return std::string(info.param == WaitingFor::Quit ? "Quit" : "Close");
                         });

} // namespace
