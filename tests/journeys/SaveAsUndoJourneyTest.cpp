// Undo after Save As, as the user meets it: the document goes on over the
// copy with its history. The steps made while the copy was checked and those
// made before it are each taken back by one Undo, named in the Edit menu, by
// mouse and by Ctrl+Z; what is left of them goes into the copy alone with the
// next save, and the original file keeps what it held when it was copied.

#include "tests/journeys/FileAlone.h"
#include "tests/journeys/MenuJourneyFixture.h"

#include "app/QVGroupsController.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/Connection.h"
#include "platform/store/Context.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/StoreWorkPanel.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sqlite3.h>

namespace {

class SaveAsUndoJourney : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        if (!setUpAnsweringAlerts())
            return;
        copy = dir.filePath(QStringLiteral("Checked Copy.qvdb"));
        platform::SavePanel::setResponderForTesting([this](const platform::SavePanel &) {
            return QList<QUrl>{QUrl::fromLocalFile(copy)};
        });
    }

    void TearDown() override
    {
        releaseCheck();
        platform::StoreWorkPanel::setWorkGateForTesting({});
        platform::Connection::setCopyCheckGateForTesting({});
        MenuJourneyFixture::TearDown();
    }

    // Every check of a copy waits on its thread until released (ten
    // seconds at most, so that a window that stopped answering fails the
    // journey instead of hanging it).
    // Held before the copy is taken (the work's start) or once it is
    // written, as its check begins.
    enum class Hold { BeforeTheCopy, WhileTheCopyIsChecked };
    void holdChecks(Hold at = Hold::BeforeTheCopy)
    {
        auto gate = [this] {
            std::unique_lock lock(m_gateLock);
            ++m_checksHeld;
            m_gateOpened.wait_for(lock, std::chrono::seconds(10), [this] { return m_gateOpen; });
        };
        if (at == Hold::BeforeTheCopy)
            platform::StoreWorkPanel::setWorkGateForTesting(gate);
        else
            platform::Connection::setCopyCheckGateForTesting(gate);
    }
    void releaseCheck()
    {
        std::lock_guard lock(m_gateLock);
        m_gateOpen = true;
        m_gateOpened.notify_all();
    }
    // The next check is held again, as the first was.
    void resetChecks()
    {
        std::lock_guard lock(m_gateLock);
        m_gateOpen = false;
        m_checksHeld = 0;
    }
    // One commit of another program's to the file at `path`.
    static bool commitTo(const QString &path, const char *sql)
    {
        sqlite3 *db = nullptr;
        bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_busy_timeout(db, 10000);
            ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        sqlite3_close(db);
        return ok;
    }
    // File > Save As… by Shift+Ctrl+S, with `meanwhile` acting as the copy
    // is taken and checked; true once the document stands at the copy.
    bool saveAsWhile(QTimer &meanwhile)
    {
        meanwhile.start();
        key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        const bool atCopy = waitFor([&] { return document->filePath() == copy; }, 15000);
        meanwhile.stop();
        releaseCheck();
        return atCopy;
    }
    int checksHeld()
    {
        std::lock_guard lock(m_gateLock);
        return m_checksHeld;
    }
    // The window's idle look takes the rows of another program's that a
    // copy holds, and the undo steps with them, as soon as the machine lets
    // it: held off while the steps are looked at.
    void holdIdleLook()
    {
        m_watch = document->watchInterval();
        m_followedBefore = document->followedInPlace();
        document->setWatchInterval(0);
    }
    // The idle look let go again: true once it took those rows.
    bool idleLookTakesTheRows()
    {
        document->setWatchInterval(m_watch);
        return waitFor([&] { return document->followedInPlace() > m_followedBefore; }, 5000);
    }

    // The rows of the open invoice that show a line.
    QList<QVInvoiceViewItem *> lineRows()
    {
        QList<QVInvoiceViewItem *> rows;
        for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window))
            if (row->item() && !row->holdsPlaceholder())
                rows.append(row);
        return rows;
    }
    QVInvoiceViewItem *rowOfLine(qint64 key)
    {
        for (QVInvoiceViewItem *row : lineRows())
            if (row->item()->objectID().key() == key)
                return row;
        return nullptr;
    }

    // The first invoice with two lines opened in the Invoices screen: its
    // first two lines, and the second's price.
    struct TwoLines {
        platform::ObjectID invoice;
        platform::ObjectID first;
        platform::ObjectID second;
        std::optional<platform::Decimal> secondPrice;
    };
    void openInvoiceWithTwoLines(TwoLines &lines)
    {
        QVInvoice *invoice = nullptr;
        for (QVInvoice *candidate : document->database()->getInvoicesSortedByDueDateInArchive(false))
            if (candidate->items().size() >= 2) {
                invoice = candidate;
                break;
            }
        ASSERT_NE(invoice, nullptr) << "the document has an invoice with two lines";
        document->groupsController()->selectInvoices();
        document->invoicesController()->switchToInvoiceInfoView(invoice);
        wait(300);
        const QList<QVInvoiceViewItem *> rows = lineRows();
        ASSERT_GE(rows.size(), 2);
        lines = {invoice->objectID(), rows.at(0)->item()->objectID(), rows.at(1)->item()->objectID(),
                 rows.at(1)->item()->price()};
        ASSERT_TRUE(lines.secondPrice.has_value()) << "the second line has a price";
        ASSERT_NE(*lines.secondPrice, platform::Decimal::fromString(QStringLiteral("45")));
    }

    // A price typed into a line's row, as the user types it: one step.
    void typePrice(qint64 line, const QString &price)
    {
        QVInvoiceViewItem *row = rowOfLine(line);
        ASSERT_TRUE(row && row->price() && row->price()->field());
        click(row->price()->field());
        key(Qt::Key_A, Qt::ControlModifier);
        type(price);
        key(Qt::Key_Return);
        wait(100);
    }

    // The Edit menu opened with a click on its title, as it validates its
    // items; its Undo item, and the menu closed again unless `thenClick`,
    // in which case the item is clicked.
    QString undoItemTitle(bool thenClick = false)
    {
        QMenu *edit = openMenuBarMenu(window, QStringLiteral("Edit"));
        if (!edit)
            return QStringLiteral("<no Edit menu>");
        QAction *undo = nullptr;
        for (QAction *action : edit->actions())
            if (action->text().startsWith(QStringLiteral("Undo"))) {
                undo = action;
                break;
            }
        if (!undo) {
            edit->close();
            settle();
            return QStringLiteral("<no Undo item>");
        }
        const QString title = undo->isEnabled() ? undo->text() : undo->text() + QStringLiteral(" (disabled)");
        if (thenClick && undo->isEnabled())
            QTest::mouseClick(edit->windowHandle(), Qt::LeftButton, {}, edit->actionGeometry(undo).center());
        else
            edit->close();
        settle();
        return title;
    }

    // The rows of one query of the file at `path` alone, as a backup
    // program copying it would find it.
    QStringList alone(const QString &path, const char *query)
    {
        return rowsOfFileAlone(path, dir.filePath(QStringLiteral("alone.qvdb")), query);
    }

    QString copy;

private:
    std::mutex m_gateLock;
    std::condition_variable m_gateOpened;
    bool m_gateOpen = false;
    int m_checksHeld = 0;
    int m_watch = platform::Document::WatchMilliseconds;
    quint64 m_followedBefore = 0;
};

platform::Decimal saveAsUndoDecimal(const QString &text)
{
    return platform::Decimal::fromString(text);
}

TEST_F(SaveAsUndoJourney, EachUndoTakesBackOneNamedStepMadeWhileTheCopyWasCheckedOrBefore)
{
    TwoLines lines;
    ASSERT_NO_FATAL_FAILURE(openInvoiceWithTwoLines(lines));
    const platform::ObjectID firstLine = lines.first;
    const platform::ObjectID secondLine = lines.second;
    const std::optional<platform::Decimal> secondBefore = lines.secondPrice;
    // Another invoice, deleted while the copy is checked.
    platform::ObjectID doomed;
    for (QVInvoice *candidate : document->database()->getInvoices())
        if (candidate->objectID() != lines.invoice) {
            doomed = candidate->objectID();
            break;
        }
    ASSERT_NE(doomed.key(), 0);
    // Whatever the totals cache still had to write after opening is written.
    wait(500);
    const QString original = document->filePath();

    // The objects are looked up by their IDs at each step: a Save As that
    // put another context in place would have freed the ones held before.
    auto objectOf = [&](const platform::ObjectID &id) -> platform::ManagedObject * {
        platform::Context *context = document->managedObjectContext();
        return context ? context->existingObjectWithID(id) : nullptr;
    };
    auto priceOf = [&](const platform::ObjectID &id) -> std::optional<platform::Decimal> {
        auto *line = dynamic_cast<QVItem *>(objectOf(id));
        return line ? line->price() : std::nullopt;
    };
    auto meanwhileClients = [&] {
        int found = 0;
        for (QVClient *client : document->database()->getClients())
            if (!client->isDeleted() && client->valueForKey(QStringLiteral("company")).toString() == u"Meanwhile Co")
                ++found;
        return found;
    };
    // The rows of one query of a file alone, the first as text.
    auto firstOf = [&](const QString &path, const QString &query) {
        const QStringList rows = alone(path, query.toUtf8().constData());
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first();
    };
    auto priceIn = [&](const QString &path, const platform::ObjectID &line) {
        return saveAsUndoDecimal(firstOf(path, QStringLiteral("SELECT price FROM Item WHERE z_pk = %1").arg(line.key())));
    };
    auto invoiceIn = [&](const QString &path) {
        return firstOf(path, QStringLiteral("SELECT count(*) FROM Invoice WHERE z_pk = %1").arg(doomed.key()));
    };
    auto clientIn = [&](const QString &path) {
        return firstOf(path, QStringLiteral("SELECT count(*) FROM Client WHERE company = 'Meanwhile Co'"));
    };

    // Two steps before Save As.
    typePrice(firstLine.key(), QStringLiteral("123"));
    typePrice(secondLine.key(), QStringLiteral("45"));
    ASSERT_EQ(priceOf(firstLine), saveAsUndoDecimal(QStringLiteral("123")));
    ASSERT_EQ(priceOf(secondLine), saveAsUndoDecimal(QStringLiteral("45")));
    ASSERT_EQ(undoItemTitle(), QStringLiteral("Undo Edit Item"));

    // File > Save As… while the check of the copy is held: meanwhile a
    // client is added, then the invoice deleted, each a step of its own
    // made as the screens' commands make them (the check's panel keeps
    // the keys from the window once it is up).
    holdChecks();
    int madeMeanwhile = 0;
    QTimer meanwhile;
    meanwhile.setInterval(10);
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        if (checksHeld() == 0 || madeMeanwhile == 2)
            return;
        QVDatabase *database = document->database();
        if (madeMeanwhile == 0) {
            database->beginUndoGroupingWithName(QStringLiteral("Add Client"));
            QVClient *client = database->createClient();
            client->setCompanyValue(QStringLiteral("Meanwhile Co"));
            client->setIsCompanyValue(true);
            database->endUndoGrouping();
        } else if (platform::ManagedObject *invoiceGoing = objectOf(doomed)) {
            database->beginUndoGroupingWithName(QStringLiteral("Delete Invoices"));
            document->managedObjectContext()->deleteObject(invoiceGoing);
            database->endUndoGrouping();
            releaseCheck();
        }
        ++madeMeanwhile;
    });
    ASSERT_TRUE(saveAsWhile(meanwhile)) << "Save As did not end on the copy";
    ASSERT_EQ(madeMeanwhile, 2) << "the changes were not made while the copy was checked";
    settle();
    // The original holds what it held when it was copied.
    EXPECT_EQ(priceIn(original, firstLine), saveAsUndoDecimal(QStringLiteral("123")));
    EXPECT_EQ(priceIn(original, secondLine), saveAsUndoDecimal(QStringLiteral("45")));
    EXPECT_EQ(invoiceIn(original), QStringLiteral("1"));
    EXPECT_EQ(clientIn(original), QStringLiteral("0"));
    EXPECT_EQ(meanwhileClients(), 1);
    EXPECT_EQ(objectOf(doomed), nullptr);
    EXPECT_TRUE(document->isDocumentEdited()) << "the changes made meanwhile are not in the copy yet";

    // The last step first: Undo by mouse, from the Edit menu.
    EXPECT_EQ(undoItemTitle(true), QStringLiteral("Undo Delete Invoices"));
    EXPECT_NE(objectOf(doomed), nullptr) << "Undo did not bring back the invoice";
    EXPECT_EQ(meanwhileClients(), 1) << "one Undo took back more than the deletion";

    // Then by Ctrl+Z, one step each: the client, then the second price,
    // made before Save As.
    EXPECT_EQ(undoItemTitle(), QStringLiteral("Undo Add Client"));
    key(Qt::Key_Z, Qt::ControlModifier);
    wait(100);
    EXPECT_EQ(meanwhileClients(), 0);
    EXPECT_NE(objectOf(doomed), nullptr);
    EXPECT_EQ(priceOf(secondLine), saveAsUndoDecimal(QStringLiteral("45"))) << "one Ctrl+Z took back more than the client";
    EXPECT_EQ(undoItemTitle(), QStringLiteral("Undo Edit Item")) << "the steps from before Save As are gone";
    key(Qt::Key_Z, Qt::ControlModifier);
    wait(100);
    EXPECT_EQ(priceOf(secondLine), secondBefore);
    EXPECT_EQ(priceOf(firstLine), saveAsUndoDecimal(QStringLiteral("123"))) << "one Ctrl+Z took back both prices";
    EXPECT_EQ(undoItemTitle(), QStringLiteral("Undo Edit Item"));

    // Ctrl+S: the copy alone holds what is left, the original is as it was.
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); })) << "Ctrl+S did not save";
    EXPECT_EQ(priceIn(copy, firstLine), saveAsUndoDecimal(QStringLiteral("123")));
    EXPECT_EQ(priceIn(copy, secondLine), *secondBefore);
    EXPECT_EQ(invoiceIn(copy), QStringLiteral("1"));
    EXPECT_EQ(clientIn(copy), QStringLiteral("0"));
    EXPECT_EQ(priceIn(original, secondLine), saveAsUndoDecimal(QStringLiteral("45")))
        << "the original took a save after Save As";
    EXPECT_EQ(invoiceIn(original), QStringLiteral("1"));
    EXPECT_EQ(clientIn(original), QStringLiteral("0"));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

// Another program adds a client and two invoices to the original as Save
// As copies it (one under the number the window proposes next), and the
// user adds a client and an invoice while the copy is checked (and a
// client deleted again), under the keys the window had counted on: the copy ends with all of them, the other
// program's rows as it wrote them, and the user's invoice under a number
// of its own, which the user is told.
TEST_F(SaveAsUndoJourney, AnotherProgramsRowsAddedWhileTheCopyIsCheckedStayBesideTheUsersNewOnes)
{
    wait(500);
    const QString original = document->filePath();
    holdChecks();
    holdIdleLook();
    int step = 0;
    bool otherWrote = false;
    // The number the window proposes for its new invoice, which the other
    // program's second invoice took first.
    QString proposed;
    QTimer meanwhile;
    meanwhile.setInterval(10);
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        if (checksHeld() == 0 || step == 3)
            return;
        QVDatabase *database = document->database();
        if (step == 0) {
            otherWrote = commitTo(original,
                "BEGIN;"
                "INSERT INTO Client(z_pk, z_ent, z_opt, company) SELECT max(z_pk) + 1, "
                "(SELECT id FROM zentity WHERE name = 'Client'), 1, 'Gate Outside' FROM Client;"
                "INSERT INTO Invoice(z_pk, z_ent, z_opt, identification) SELECT max(z_pk) + 1, "
                "(SELECT id FROM zentity WHERE name = 'Invoice'), 1, 'GATE-INV' FROM Invoice;"
                "INSERT INTO Invoice(z_pk, z_ent, z_opt, identification) SELECT max(z_pk) + 1, "
                "(SELECT id FROM zentity WHERE name = 'Invoice'), 1, (SELECT nextInvoiceNumber FROM Preferences) "
                "FROM Invoice;"
                "COMMIT;");
        } else if (step == 1) {
            // A client made and deleted again, under the other program's
            // client's key, then the one the user keeps.
            database->beginUndoGroupingWithName(QStringLiteral("Add Client"));
            QVClient *fleeting = database->createClient();
            fleeting->setCompanyValue(QStringLiteral("Fleeting Co"));
            database->endUndoGrouping();
            document->managedObjectContext()->processPendingChanges();
            database->beginUndoGroupingWithName(QStringLiteral("Delete Client"));
            document->managedObjectContext()->deleteObject(fleeting);
            database->endUndoGrouping();
            document->managedObjectContext()->processPendingChanges();
            database->beginUndoGroupingWithName(QStringLiteral("Add Client"));
            QVClient *client = database->createClient();
            client->setCompanyValue(QStringLiteral("Inside Co"));
            client->setIsCompanyValue(true);
            database->endUndoGrouping();
        } else {
            database->beginUndoGroupingWithName(QStringLiteral("Create Invoice"));
            QVInvoice *invoice = database->createInvoice();
            proposed = invoice->identification();
            database->endUndoGrouping();
            releaseCheck();
        }
        ++step;
    });
    ASSERT_TRUE(saveAsWhile(meanwhile)) << "Save As did not end on the copy";
    ASSERT_TRUE(otherWrote) << "the other program's commit did not go in";
    ASSERT_EQ(step, 3) << "the changes were not made while the copy was checked";
    settle();

    // The copy holds what the old state lacked, as news of the file's: the
    // last step made meanwhile is undone by its name (looked at, not
    // taken).
    EXPECT_EQ(undoItemTitle(), QStringLiteral("Undo Create Invoice"))
        << "the steps made while the copy was checked are not undone one by one";
    EXPECT_TRUE(idleLookTakesTheRows()) << "the window never took the other program's rows the copy holds";

    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); })) << "Ctrl+S did not save";
    ASSERT_FALSE(proposed.isEmpty()) << "the new invoice had no number proposed";
    struct Row {
        QString query;
        const char *expected;
    };
    const QString ofInvoices = QStringLiteral("FROM Invoice WHERE z_ent = (SELECT id FROM zentity WHERE name = 'Invoice')");
    for (const Row &row :
         {Row{QStringLiteral("SELECT count(*) FROM Client WHERE company = 'Gate Outside'"), "1"},
          Row{QStringLiteral("SELECT count(*) FROM Client WHERE company = 'Inside Co'"), "1"},
          Row{QStringLiteral("SELECT count(*) FROM Client WHERE company = 'Fleeting Co'"), "0"},
          Row{QStringLiteral("SELECT count(*) FROM Invoice WHERE identification = 'GATE-INV'"), "1"},
          Row{QStringLiteral("SELECT count(*) FROM Invoice WHERE identification = '%1'").arg(proposed), "1"},
          Row{QStringLiteral("SELECT count(*) - count(DISTINCT identification) ") + ofInvoices, "0"}}) {
        const QStringList found = alone(copy, row.query.toUtf8().constData());
        EXPECT_EQ(found.value(0), QString::fromLatin1(row.expected)) << row.query.toStdString() << " in the copy";
    }
    // The user is told once which number the new invoice got instead.
    EXPECT_TRUE(waitFor([&] { return !asked.isEmpty(); }, 5000)) << "the user was not told which number the new invoice got";
    EXPECT_EQ(asked.size(), 1) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(asked.value(0).contains(proposed)) << asked.join(u'\n').toStdString();
}



// The user adds a client and an invoice while Save As checks its copy, and
// then another program adds its own to the original under the same keys
// (the file lacked the user's unsaved ones): before the copy was taken, or
// after, while it is checked. Whichever, Undo names the last step made
// meanwhile (and takes back one step at a time where the copy took nothing
// of the other program's); after Ctrl+S the copy alone holds every row of
// the other program's it took and each of the user's, and the original
// keeps the other program's.
TEST_F(SaveAsUndoJourney, AnotherProgramsRowsUnderTheUsersKeysSurviveTheNextSaveWhenEverTheyLand)
{
    struct Case {
        Hold hold;
        bool copyTakesThem;
        const char *name; // of the rows, so that each case counts its own
    };
    for (const Case &c : {Case{Hold::BeforeTheCopy, true, "Before"}, Case{Hold::WhileTheCopyIsChecked, false, "Checked"}}) {
        SCOPED_TRACE(c.name);
        const QByteArray name(c.name);
        const QString inside = QStringLiteral("Inside ") + QLatin1String(c.name);
        ASSERT_NE(document, nullptr);
        wait(300);
        const QString original = document->filePath();
        copy = dir.filePath(QLatin1String(c.name) + QStringLiteral(".qvdb"));
        resetChecks();
        holdChecks(c.hold);
        int step = 0;
        bool otherWrote = false;
        qint64 usersClientKey = 0;
        QTimer meanwhile;
        meanwhile.setInterval(10);
        QObject::connect(&meanwhile, &QTimer::timeout, [&] {
            if (checksHeld() == 0 || step == 2)
                return;
            QVDatabase *database = document->database();
            if (step == 0) {
                database->beginUndoGroupingWithName(QStringLiteral("Add Client"));
                QVClient *client = database->createClient();
                client->setCompanyValue(inside);
                client->setIsCompanyValue(true);
                database->endUndoGrouping();
                usersClientKey = client->objectID().key();
                database->beginUndoGroupingWithName(QStringLiteral("Create Invoice"));
                database->createInvoice()->setIdentification(inside);
                database->endUndoGrouping();
            } else {
                otherWrote = commitTo(original,
                                      "BEGIN;"
                                      "INSERT INTO Client(z_pk, z_ent, z_opt, company) SELECT max(z_pk) + 1, "
                                      "(SELECT id FROM zentity WHERE name = 'Client'), 1, 'Gate "
                                          + name + "' FROM Client;"
                                                   "INSERT INTO Invoice(z_pk, z_ent, z_opt, identification) SELECT "
                                                   "max(z_pk) + 1, (SELECT id FROM zentity WHERE name = 'Invoice'), 1, "
                                                   "'GATE-"
                                          + name + "' FROM Invoice; COMMIT;");
                releaseCheck();
            }
            ++step;
        });
        if (c.copyTakesThem)
            holdIdleLook();
        ASSERT_TRUE(saveAsWhile(meanwhile)) << "Save As did not end on the copy";
        ASSERT_TRUE(otherWrote) << "the other program's commit did not go in";
        ASSERT_EQ(step, 2) << "the changes were not made while the copy was checked";
        settle();
        ASSERT_EQ(alone(original, "SELECT max(z_pk) FROM Client").value(0), QString::number(usersClientKey))
            << "the other program's client did not take the key of the user's";

        // The last step made meanwhile is undone by its name. Where the
        // copy holds nothing of the other program's, each step is taken
        // back by its name, one at a time, and made again (where it does,
        // the steps go once the window takes that program's rows, as with
        // any other program's commit).
        EXPECT_EQ(undoItemTitle(), QStringLiteral("Undo Create Invoice")) << "the steps made while the copy was checked";
        if (!c.copyTakesThem) {
            key(Qt::Key_Z, Qt::ControlModifier);
            wait(100);
            EXPECT_EQ(undoItemTitle(), QStringLiteral("Undo Add Client")) << "one Ctrl+Z took back more than one step";
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            wait(100);
            EXPECT_EQ(undoItemTitle(), QStringLiteral("Undo Create Invoice")) << "Redo did not make the invoice again";
        } else {
            EXPECT_TRUE(idleLookTakesTheRows()) << "the window never took the other program's rows the copy holds";
        }

        key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); })) << "Ctrl+S did not save";
        const QByteArray others = "SELECT count(*) FROM Client WHERE company = 'Gate " + name
            + "' UNION ALL SELECT count(*) FROM Invoice WHERE identification = 'GATE-" + name + "'";
        const QByteArray users = "SELECT count(*) FROM Client WHERE company = 'Inside " + name
            + "' UNION ALL SELECT count(*) FROM Invoice WHERE identification = 'Inside " + name + "'";
        const QStringList once{QStringLiteral("1"), QStringLiteral("1")};
        const QStringList taken = c.copyTakesThem ? once : QStringList{QStringLiteral("0"), QStringLiteral("0")};
        EXPECT_EQ(alone(copy, others.constData()), taken)
            << "the other program's client and invoice in the copy";
        EXPECT_EQ(alone(copy, users.constData()), once) << "the user's client and invoice in the copy";
        EXPECT_EQ(alone(original, others.constData()), once) << "the other program's client and invoice in the original";
        platform::StoreWorkPanel::setWorkGateForTesting({});
        platform::Connection::setCopyCheckGateForTesting({});
    }
}

// Another program writes to the file before Save As begins, while the window
// keeps its own version (the user is typing, or the window's save met that
// program's change of the same line and the user chose to keep working):
// Save As writes the window's version, and the document goes on over it
// with its undo steps, each taken back by its name. After Ctrl+S the copy
// alone holds the user's values and nothing of the other program's, and
// the original keeps that program's rows.
TEST_F(SaveAsUndoJourney, UndoAfterSaveAsOfTheWindowsOwnVersionTakesBackOneNamedStepAtATime)
{
    // What the other program commits as the user types the second price:
    // a client, and also that line's price, the typed one then going in
    // before Save As or with it.
    enum class Others { AddClient, SetLineAsTyped, SaveRefused };
    struct Case {
        const char *name;
        Others others;
    };
    for (const Case &c : {Case{"Client", Others::AddClient}, Case{"Line", Others::SetLineAsTyped},
                          Case{"Refused", Others::SaveRefused}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(document, nullptr);
        asked.clear();
        TwoLines lines;
        ASSERT_NO_FATAL_FAILURE(openInvoiceWithTwoLines(lines));
        const qint64 firstLine = lines.first.key();
        const qint64 secondLine = lines.second.key();
        const std::optional<platform::Decimal> secondBefore = lines.secondPrice;
        wait(500);
        const QString original = document->filePath();
        copy = dir.filePath(QLatin1String(c.name) + QStringLiteral(".qvdb"));
        const QByteArray gate = "Gate " + QByteArray(c.name);
        const QByteArray addClient = "INSERT INTO Client(z_pk, z_ent, z_opt, company) SELECT max(z_pk) + 1, "
                                     "(SELECT id FROM zentity WHERE name = 'Client'), 1, '"
            + gate + "' FROM Client;";
        auto priceIn = [&](const QString &path, qint64 line) {
            const QByteArray query = "SELECT price FROM Item WHERE z_pk = " + QByteArray::number(line);
            return saveAsUndoDecimal(alone(path, query.constData()).value(0));
        };
        auto gateIn = [&](const QString &path) {
            return alone(path, ("SELECT count(*) FROM Client WHERE company = '" + gate + "'").constData()).value(0);
        };
        // The line's price in the window.
        auto priceOf = [&](qint64 line) -> std::optional<platform::Decimal> {
            QVInvoiceViewItem *row = rowOfLine(line);
            return row ? row->item()->price() : std::nullopt;
        };

        typePrice(firstLine, QStringLiteral("123"));
        // The second price is being typed as the other program commits.
        QVInvoiceViewItem *row = rowOfLine(secondLine);
        ASSERT_TRUE(row && row->price() && row->price()->field());
        click(row->price()->field());
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("45"));
        const QByteArray setsLine = c.others == Others::AddClient
            ? QByteArray()
            : "UPDATE Item SET price = '7' WHERE z_pk = " + QByteArray::number(secondLine) + ";";
        ASSERT_TRUE(commitTo(original, ("BEGIN; " + setsLine + addClient + " COMMIT;").constData()))
            << "the other program's commit did not go in";
        if (c.others == Others::SaveRefused) {
            // The typed price goes in, and the window's save of it meets the
            // other program's: the user is told, and keeps working.
            key(Qt::Key_Return);
            ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }, 10000)) << "the clash was not told";
        }
        key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitFor([&] { return document && document->filePath() == copy; }, 15000))
            << "Save As did not end on the copy";
        settle();

        // The copy holds the window's version as Save As ends.
        EXPECT_FALSE(document->isDocumentEdited()) << "Save As left changes unsaved";
        EXPECT_EQ(priceIn(copy, firstLine), saveAsUndoDecimal(QStringLiteral("123"))) << "the copy lacks the first price";
        EXPECT_EQ(priceIn(copy, secondLine), saveAsUndoDecimal(QStringLiteral("45"))) << "the copy lacks the typed price";

        // One named step at a time, by Ctrl+Z.
        EXPECT_EQ(undoItemTitle(), QStringLiteral("Undo Edit Item")) << "the steps from before Save As are gone";
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return priceOf(secondLine) == secondBefore; }, 5000)) << "Ctrl+Z took back nothing";
        EXPECT_EQ(priceOf(firstLine), saveAsUndoDecimal(QStringLiteral("123"))) << "one Ctrl+Z took back both prices";
        EXPECT_EQ(undoItemTitle(), QStringLiteral("Undo Edit Item")) << "one Ctrl+Z took back more than one step";

        key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); })) << "Ctrl+S did not save";
        EXPECT_EQ(priceIn(copy, firstLine), saveAsUndoDecimal(QStringLiteral("123")));
        EXPECT_EQ(priceIn(copy, secondLine), *secondBefore);
        EXPECT_EQ(gateIn(copy), QStringLiteral("0")) << "the window's version took the other program's client";
        EXPECT_EQ(gateIn(original), QStringLiteral("1")) << "the other program's client in the original";
        if (c.others != Others::AddClient) {
            EXPECT_EQ(priceIn(original, secondLine), saveAsUndoDecimal(QStringLiteral("7")))
                << "the other program's price in the original was overwritten";
        }
        EXPECT_EQ(asked.size(), c.others == Others::SaveRefused ? 1 : 0) << asked.join(u'\n').toStdString();
    }
}

} // namespace
