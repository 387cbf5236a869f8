// Another program holds the document's file for writing (as
// `sqlite3 DOC "begin immediate;" ".shell sleep 15" "commit;"` does) while
// the user makes changes and saves: every write meets the lock the same way,
// with the window answering, a panel with Cancel after a moment, and words
// that say what finally happened, read from the file alone.

#include "tests/journeys/FileAlone.h"
#include "tests/journeys/MenuJourneyFixture.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "kit/QVImageToggleButton.h"
#include "model/QVClient.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"
#include "platform/store/Context.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/StoreWorkPanel.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectView.h"
#include "screens/projects/QVProjectViewItem.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/projects/QVTimersPool.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

#include <sqlite3.h>

#include <QDrag>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
    auto *panel = qobject_cast<QProgressDialog *>(platform::StoreWorkPanel::shownPanel());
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
        // The autosave that follows a gesture comes soon, not after the
        // application's usual pause.
        document->setAutosaveDelay(AutosaveDelayMs);
        QObject::connect(document, &platform::Document::errorPresented,
                         [this](const QString &error) { errors.append(error); });
        // Whatever the opening's check and totals write goes in first.
        ASSERT_TRUE(waitFor([this] { return document->integrityKnown(); }, 10000));
        platform::StoreError error;
        ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
        settle();
    }

    void TearDown() override
    {
        platform::DraggingSession::setRunner({});
        platform::Context::setOutsideLookHookForTesting({});
        QVDocument::setCacheTaskGateForTesting({});
        QVTimersPool::sharedInstance()->stopTimers();
        MenuJourneyFixture::TearDown();
    }

    static constexpr int AutosaveDelayMs = 100;

    // The looks of the window's watch at the file, and the passes of the
    // totals begun, counted from the threads they run on.
    std::shared_ptr<std::atomic<int>> looks = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> totalsPasses = std::make_shared<std::atomic<int>>(0);
    void countWhatTheApplicationDoes()
    {
        platform::Context::setOutsideLookHookForTesting([looks = looks] { ++*looks; });
        QVDocument::setCacheTaskGateForTesting([passes = totalsPasses](const std::atomic<bool> &) { ++*passes; });
    }
    // Waits, with a limit, until what the application does on its own once
    // nothing holds the file has come and gone: its watch has looked at the
    // file again (twice a second), the totals' pass of the change has begun
    // where it has one, and no autosave of the timer is still to come.
    bool applicationActedOnItsOwn(bool totals)
    {
        const int looksBefore = looks->load();
        return waitFor(
            [&] {
                return looks->load() >= looksBefore + 2 && (!totals || totalsPasses->load() > 0)
                    && !document->isAutosaveScheduled();
            },
            10000);
    }

    QStringList fileAlone(const char *query) const
    {
        return rowsOfFileAlone(path, dir.filePath(QStringLiteral("alone.qvdb")), query);
    }
    QStringList fileAlone(const QByteArray &query) const { return fileAlone(query.constData()); }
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

    // The OK of the alert on show over the window, if any.
    QPushButton *alertsOK() const
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                if (QPushButton *ok = buttonTitled(top, QStringLiteral("OK")); ok && ok->isVisible())
                    return ok;
        return nullptr;
    }

    // A gesture that writes: what brings the window to it (its writes land
    // before the other program takes the file), the gesture itself, and
    // whether its change is in the file alone.
    struct Gesture {
        const char *name;
        std::function<void()> setUp;
        std::function<void()> make;
        std::function<bool()> inFile;
    };
    void prepare(const Gesture &gesture)
    {
        if (gesture.setUp)
            gesture.setUp();
        if (HasFatalFailure())
            return;
        settle();
        platform::StoreError error;
        ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
        settle();
    }
    std::vector<Gesture> gestures();

    int countInFile(const QString &entity) const
    {
        return fileAlone(QStringLiteral("SELECT count(*) FROM %1 WHERE z_ent = (SELECT id FROM zentity WHERE name = '%2')")
                             .arg(rootTableOf(entity), entity)
                             .toUtf8()
                             .constData())
            .value(0)
            .toInt();
    }
    static QString rootTableOf(const QString &entity)
    {
        return entity == QLatin1String("Timer") || entity == QLatin1String("Material") ? QStringLiteral("Item") : entity;
    }
    static QByteArray keyOf(const platform::ManagedObject *object)
    {
        return object ? QByteArray::number(object->objectID().key()) : QByteArray("0");
    }
    void keyInWindow(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(handleOf(window), k, modifiers);
        settle();
    }
    void selectFirstInvoiceCard()
    {
        document->groupsController()->selectInvoices();
        document->invoicesController()->switchToGridView();
        settle();
        const QList<QVInvoiceGridViewItem *> cards = viewsOf<QVInvoiceGridViewItem>(window);
        ASSERT_FALSE(cards.isEmpty());
        // On the card's paper, away from its button.
        click(cards.first(), QPoint(20, 20));
    }
    void selectFirstClientRow()
    {
        document->groupsController()->selectClients();
        settle();
        QVClientView *clients = document->clientsController()->clientView();
        ASSERT_GT(clients->numberOfRows(), 0);
        // The row's left margin, clear of its photo, links and texts.
        click(clients, QPoint(4, int(clients->rectOfRow(0).center().y())));
        ASSERT_EQ(clients->selectedRowIndexes().size(), 1);
    }
    // Drags the second line of the invoice shown over its first, as the
    // user moves a line up: by its handle, through the window system.
    void dragSecondLineOverFirst()
    {
        QVInvoiceView *lines = document->invoicesController()->infoView();
        ASSERT_TRUE(lines && lines->isVisible() && lines->numberOfRows() >= 2);
        QWindow *handle = handleOf(lines);
        auto inWindowOf = [lines](const QPointF &point) {
            return lines->mapTo(lines->window(), lines->widgetPointFromView(point).toPoint());
        };
        const QPoint from = inWindowOf(QPointF(21, lines->rectOfRow(1).center().y()));
        const QPoint target = inWindowOf(QPointF(lines->rectOfRow(0).center().x(),
                                                 lines->rectOfRow(0).center().y() + lines->rectOfRow(0).height() / 4));
        int drags = 0;
        platform::DraggingSession::setRunner([&](QDrag *drag, Qt::DropActions allowed) {
            ++drags;
            QList<QPoint> path;
            for (int step = 0; step <= 8; ++step)
                path.append(from + (target - from) * step / 8);
            return carryDrag(handle, drag->mimeData(), allowed, path);
        });
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(handle, from - QPoint(0, step));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 6));
        platform::DraggingSession::setRunner({});
        settle();
        ASSERT_EQ(drags, 1) << "the press on the line's handle started no drag";
    }

    QString path;
    QStringList errors;
};

std::vector<WriteLockJourney::Gesture> WriteLockJourney::gestures()
{
    QVDatabase *db = document->database();
    auto invoicesBefore = std::make_shared<int>(0);
    auto clientsBefore = std::make_shared<int>(0);
    // The invoice whose lines are dragged, and its lines' keys in their order.
    auto dragged = std::make_shared<QByteArrayList>();
    // A managed object lives as long as its context, the test's document.
    auto timer = std::make_shared<QVTimer *>(nullptr);
    // Where the stop ended the timer's last interval.
    auto stoppedAt = std::make_shared<std::optional<double>>();
    auto timerRow = [this, timer]() -> QVProjectViewItem * {
        QVProjectView *list = document->projectsController()->infoView();
        for (QVProjectViewItem *row : list ? viewsOf<QVProjectViewItem>(list) : QList<QVProjectViewItem *>())
            if (*timer && row->item() == *timer)
                return row;
        return nullptr;
    };
    return {
        {"Add on the Invoices screen",
         [this, invoicesBefore] {
             *invoicesBefore = countInFile(QStringLiteral("Invoice"));
             document->groupsController()->selectInvoices();
         },
         [this] {
             QVStatusBarButton *add = document->statusBarController()->addButton();
             ASSERT_TRUE(add && add->isVisible());
             click(add);
         },
         [this, invoicesBefore] { return countInFile(QStringLiteral("Invoice")) == *invoicesBefore + 1; }},
        {"Ctrl+S", {},
         [this] {
             addClientQuietly(QStringLiteral("Saved Past The Lock"));
             pressSave();
         },
         [this] { return clientsNamed(QStringLiteral("Saved Past The Lock")).size() == 1; }},
        {"Paste of an invoice",
         [this, invoicesBefore] {
             *invoicesBefore = countInFile(QStringLiteral("Invoice"));
             selectFirstInvoiceCard();
             keyInWindow(Qt::Key_C, Qt::ControlModifier);
         },
         [this] { keyInWindow(Qt::Key_V, Qt::ControlModifier); },
         [this, invoicesBefore] { return countInFile(QStringLiteral("Invoice")) == *invoicesBefore + 1; }},
        {"Paste of a client",
         [this, clientsBefore] {
             *clientsBefore = countInFile(QStringLiteral("Client"));
             selectFirstClientRow();
             keyInWindow(Qt::Key_C, Qt::ControlModifier);
         },
         [this] { keyInWindow(Qt::Key_V, Qt::ControlModifier); },
         [this, clientsBefore] { return countInFile(QStringLiteral("Client")) == *clientsBefore + 1; }},
        {"Drag of an invoice's line over the line before it",
         [this, db, dragged] {
             QVInvoice *open = nullptr;
             for (QVInvoice *invoice : db->getInvoices())
                 if (invoice->items().size() >= 2 && !open)
                     open = invoice;
             ASSERT_NE(open, nullptr) << "the sample has an invoice with two lines";
             // The lines get the manual order they show in.
             db->disableUndoRegistration();
             QList<QVItem *> items = open->items();
             std::stable_sort(items.begin(), items.end(), [](QVItem *a, QVItem *b) {
                 return a->invoiceSortIndex().value_or(0) < b->invoiceSortIndex().value_or(0);
             });
             qint64 next = 0;
             for (QVItem *item : items)
                 item->setInvoiceSortIndex(next++);
             db->enableUndoRegistration();
             *dragged = {keyOf(open), keyOf(items.at(0)), keyOf(items.at(1))};
             document->groupsController()->selectInvoices();
             document->invoicesController()->switchToInvoiceInfoView(open);
         },
         [this] { dragSecondLineOverFirst(); },
         [this, dragged] {
             // The line that was second comes first in the file.
             return fileAlone("SELECT z_pk FROM Item WHERE invoice = " + dragged->value(0)
                              + " ORDER BY invoiceSortIndex, z_pk LIMIT 1")
                        .value(0)
                        .toUtf8()
                 == dragged->value(2);
         }},
        {"Delete of a client",
         [this, clientsBefore] {
             *clientsBefore = countInFile(QStringLiteral("Client"));
             selectFirstClientRow();
         },
         [this] { keyInWindow(Qt::Key_Delete); },
         [this, clientsBefore] { return countInFile(QStringLiteral("Client")) == *clientsBefore - 1; }},
        {"Stop of a project's timer",
         [this, db, timer, timerRow, stoppedAt] {
             QVProject *project = nullptr;
             for (QVProject *candidate : db->getProjects())
                 for (QVItem *item : candidate->items())
                     if (auto *each = dynamic_cast<QVTimer *>(item); each && !each->invoice() && !project) {
                         project = candidate;
                         *timer = each;
                     }
             ASSERT_NE(project, nullptr) << "the sample has a project with a timer line";
             *stoppedAt = std::nullopt;
             document->groupsController()->selectProjects();
             document->projectsController()->setProject(project);
             document->projectsController()->switchToProjectInfoView(project);
             settle();
             QVProjectViewItem *row = timerRow();
             ASSERT_TRUE(row && row->control() && row->control()->isVisible());
             click(row->control());
             ASSERT_TRUE(QVTimersPool::sharedInstance()->timerIsActive(*timer));
         },
         [timerRow, timer, stoppedAt] {
             QVProjectViewItem *row = timerRow();
             ASSERT_TRUE(row && row->control() && row->control()->isVisible());
             click(row->control());
             EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(*timer));
             QVTimerInterval *last = *timer ? (*timer)->lastTimerInterval() : nullptr;
             ASSERT_TRUE(last && last->end()) << "the stop ended no interval";
             // A little before, for the file's rounding.
             *stoppedAt = last->end()->secondsSinceEpoch() - 0.001;
         },
         [this, timer, stoppedAt] {
             // The timer's last interval ends in the file where the stop
             // ended it.
             return *timer && *stoppedAt
                 && fileAlone("SELECT count(*) FROM TimerInterval WHERE timer = " + keyOf(*timer)
                              + " AND \"end\" >= " + QByteArray::number(**stoppedAt, 'f', 3))
                            .value(0)
                            .toInt()
                        > 0;
         }},
    };
}

} // namespace

// Each gesture that writes, made while another program holds the file for
// writing: the window answers, the panel with Cancel comes up, and once the
// other program lets go the change is in the file alone and nothing said it
// failed.
TEST_F(WriteLockJourney, EveryWriteWaitsForAnotherProgramWithTheWindowAnswering)
{
    for (const Gesture &gesture : gestures()) {
        SCOPED_TRACE(gesture.name);
        prepare(gesture);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(gesture.inFile()) << "the change is in the file before the gesture";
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

// Cancel on the panel of any gesture's write: the words say the change was
// not saved, the file alone does not have it, nothing the application does
// on its own writes it once the other program lets go, and the window still
// holds it: the user's next save puts it in the file.
TEST_F(WriteLockJourney, EveryWriteGivenUpIsSaidAndKeptForTheNextSave)
{
    countWhatTheApplicationDoes();
    for (const Gesture &gesture : gestures()) {
        SCOPED_TRACE(gesture.name);
        prepare(gesture);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(gesture.inFile()) << "the change is in the file before the gesture";
        errors.clear();
        auto lock = std::make_unique<HeldWriteLock>(path);
        ASSERT_TRUE(lock->isHeld());
        LockWatch watch([this](QProgressDialog *panel, int) { pressCancel(panel); });
        gesture.make();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(waitFor([&] { return watch.acted && !waitPanel(); }, 15000))
            << "no panel with Cancel came up while the other program wrote (" << watch.turns << " turns)";
        EXPECT_TRUE(waitFor([&] { return !errors.isEmpty(); }, 3000)) << "nothing said the change was not saved";
        EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('|')).toStdString();
        if (!errors.isEmpty()) {
            EXPECT_TRUE(errors.first().contains(QStringLiteral("could not be saved"))) << errors.first().toStdString();
        }
        // The user reads the words and clicks OK.
        QPushButton *ok = nullptr;
        EXPECT_TRUE(waitFor([&] { return (ok = alertsOK()) != nullptr; })) << "the words are not on show";
        if (ok) {
            QTest::mouseClick(handleOf(ok), Qt::LeftButton, Qt::NoModifier, inWindow(ok));
            EXPECT_TRUE(waitFor([this] { return alertsOK() == nullptr; })) << "OK left the words on show";
        }
        lock->letGo();
        // What the application does on its own now that nothing holds the
        // file: its autosave (soon, in these journeys), its look at the file
        // and the totals.
        EXPECT_TRUE(applicationActedOnItsOwn(false)) << "the application's own work did not come to an end";
        EXPECT_FALSE(gesture.inFile()) << "the write given up went through after all";
        EXPECT_TRUE(document->isDocumentEdited()) << "the window no longer shows the change as unsaved";
        pressSave();
        // A copy of the file taken once the window says saved holds the save.
        EXPECT_TRUE(waitFor([this] { return !document->isDocumentEdited(); }, 10000))
            << "the window still shows the saved change as unsaved";
        EXPECT_TRUE(gesture.inFile()) << "the user's next save did not write the change given up";
        EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(document->isDocumentEdited());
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
    countWhatTheApplicationDoes();
    auto lock = std::make_unique<HeldWriteLock>(path);
    ASSERT_TRUE(lock->isHeld());
    LockWatch watch([this](QProgressDialog *panel, int) { pressCancel(panel); });
    addClientQuietly(QStringLiteral("Given Up"));
    // A line of an invoice changed too: its totals are worked out again by
    // the application on its own, and their save comes with them.
    QVInvoice *invoice = nullptr;
    for (QVInvoice *each : document->database()->getInvoices())
        if (!invoice && !each->items().isEmpty())
            invoice = each;
    ASSERT_NE(invoice, nullptr) << "the sample has an invoice with lines";
    invoice->items().first()->setPrice(platform::Decimal(7));
    document->managedObjectContext()->processPendingChanges();
    pressSave();
    ASSERT_TRUE(waitFor([&] { return watch.acted && !waitPanel(); }, 15000));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("could not be saved"))) << errors.first().toStdString();
    lock->letGo();
    // What the application does on its own, now that nothing holds the
    // file: the timer's autosave, the watch's looks and the totals' pass.
    EXPECT_TRUE(applicationActedOnItsOwn(true)) << "the application's own work did not come to an end";
    EXPECT_EQ(clientsNamed(QStringLiteral("Given Up")), QStringList()) << "the save given up went through after all";
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(errors.size(), 1);
    // The user's next change is saved by the timer's autosave, with the one
    // given up.
    addClientQuietly(QStringLiteral("Next Change"));
    EXPECT_TRUE(waitFor(
        [this] {
            return clientsNamed(QStringLiteral("Given Up")).size() == 1
                && clientsNamed(QStringLiteral("Next Change")).size() == 1;
        },
        10000))
        << "the autosave after the user's next change did not write both changes";
}
