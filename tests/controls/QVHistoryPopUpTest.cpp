// The history list: the text of each kind of record, deleting by the last
// 20 points of a row in one undoable step (a payment record with its
// payment), opening a project's invoice, and the list's height.
#include <gtest/gtest.h>

#include <QDir>

#include "controls/QVHistoryPopUp.h"
#include "controls/QVHistoryPopUpTableView.h"
#include "kit/QVSmallScrollView.h"
#include "kit/ZVFunctions.h"
#include "model/QVDatabase.h"
#include "platform/foundation/Date.h"
#include "platform/ui/TableColumn.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/model/ModelTestFixture.h"

namespace {

// The document as the list reaches it: its data access, and what it was
// asked to show.
class HistoryDocument : public modeltest::FakeDocument {
public:
    // Returns null until SetUp points db at the fixture's database, so the list can be given
    // records only after that.
    QVDatabase *database() override { return db; }
    void reloadInvoicesScreen() override { ++invoiceReloads; }
    void showProjectInvoice(QVInvoice *invoice) override { shown = invoice; }
    QVDatabase *db = nullptr;
    int invoiceReloads = 0;
    QVInvoice *shown = nullptr;
};

// Ties the shared history list to a database in the test's own context, with HistoryDocument
// standing between them as the recorder. The helpers build records, load them into the list and
// click its rows, so each test reads the outcome from the list, the records or the recorder.
class HistoryFixture : public modeltest::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        db.setDocument(&history);
        db.setContext(context.get());
        history.db = &db;
        // The lookup answers for this test's context alone and gives null for others. It is how
        // code holding just a context gets to the recording document.
        QVModelServices::setDocumentLookup(
            [this](platform::Context *c) -> QVDocumentService * { return c == context.get() ? &history : nullptr; });
        // The list is one shared instance that outlives each test, so every test loads its own
        // records and TearDown hides it.
        popUp = QVHistoryPopUp::sharedInstance();
    }
    void TearDown() override
    {
        // Hidden first, while the database still has its context and the records shown are still
        // alive.
        popUp->hide();
        db.setContext(nullptr);
        ModelTest::TearDown();
    }
    // The type is a number from the invoice set. Projects number theirs separately: the tests
    // below use 6 on an invoice for being assigned to a project, and 6 on a project for an invoice
    // that can be opened. The fixed moment gives every record the same date on each run.
    QVHistory *invoiceRecord(QVInvoice *invoice, qint64 type)
    {
        QVHistory *record = db.createHistory();
        record->setInvoice(invoice);
        record->setInvoiceHistoryType(type);
        record->setDate(platform::Date::fromDateTime(QDateTime::fromSecsSinceEpoch(1710000000)));
        return record;
    }
    QVHistory *projectRecord(QVProject *project, qint64 type)
    {
        QVHistory *record = db.createHistory();
        record->setProject(project);
        record->setProjectHistoryType(type);
        record->setDate(platform::Date::fromDateTime(QDateTime::fromSecsSinceEpoch(1710000000)));
        return record;
    }
    // Replaces whatever the list held with this one record, which is why row 0 is the row to read.
    // The text comes from the table's own info column, so it is what the list would display.
    QString info(QVHistory *record)
    {
        popUp->setHistoryRecords({record});
        return popUp->historyTable()->textForColumn(QStringLiteral("info"), 0);
    }
    // A click at `fromRight` points before the row's right end.
    void clickRow(int row, double fromRight)
    {
        // Turns a distance from the right end into a table position: in a table 300 points wide,
        // 15 becomes x = 285, at the row's middle height. The click goes straight to the list's
        // handler, with no mouse event. By the rule at the top, 20 points or fewer lie in the
        // delete area.
        QVHistoryPopUpTableView *table = popUp->historyTable();
        const QRectF r = table->rectOfRow(row);
        popUp->mouseClicked(row, QPointF(table->frame().width() - fromRight, r.center().y()));
    }

    QVDatabase db;
    HistoryDocument history;
    QVHistoryPopUp *popUp = nullptr;
};

using HistoryPopUp = HistoryFixture;
using modeltest::dec;

} // namespace

// Walks through the texts by type, changing one detail at a time on the same record so that the
// difference in text comes from that detail alone.
TEST_F(HistoryPopUp, RecordsReadAsTheirTypeWithTheirDetail)
{
    QVInvoice *invoice = db.createInvoice();
    QVPayment *payment = db.createPayment();
    payment->setAmount(dec("150"));
    payment->setCurrencyCode(QStringLiteral("EUR"));
    QVHistory *paid = invoiceRecord(invoice, 3);
    paid->setRelatedPayment(payment);
    EXPECT_EQ(info(paid), QStringLiteral("Payment received: ") +
                              ZVFunctions::currencyFormatter(dec("150"), QStringLiteral("EUR")));
    // With the payment taken off, the colon and the amount go too, leaving no dangling separator.
    paid->setRelatedPayment(nullptr);
    EXPECT_EQ(info(paid), QStringLiteral("Payment received"));

    QVClient *client = db.createClient();
    client->setFullNameValue(QStringLiteral("Ada Lovelace"));
    QVHistory *sent = invoiceRecord(invoice, 2);
    sent->setRelatedClient(client);
    EXPECT_EQ(info(sent), QStringLiteral("Sent to client: Ada Lovelace"));
    // Once the client has an e-mail address it takes the place of the full name; the name serves
    // when there is none.
    client->setEmailValue(QStringLiteral("ada@example.com"));
    EXPECT_EQ(info(sent), QStringLiteral("Sent to client: ada@example.com"));

    QVProject *project = db.createProject();
    QVHistory *status = projectRecord(project, 8);
    status->setIntValue(2);
    EXPECT_EQ(info(status), QStringLiteral("Status changed to Active"));
    // The integer is the new status. 2 has a name, Active; 7 has none, so the text stops at the
    // bare "Status changed".
    status->setIntValue(7);
    EXPECT_EQ(info(status), QStringLiteral("Status changed"));
    // Type 2 means "sent" on an invoice, yet projects have no such type, so the owner decides
    // which set of numbers applies.
    EXPECT_EQ(info(projectRecord(project, 2)), QStringLiteral("No info")) << "not a project's type";

    QVHistory *loose = db.createHistory();
    // A type alone is not enough: with no owner the text is empty, unlike the "No info" of an
    // owned record with an unknown type.
    loose->setInvoiceHistoryType(1);
    EXPECT_EQ(info(loose), QString()) << "neither project nor invoice";
}

TEST_F(HistoryPopUp, DeletingAPaymentRecordTakesThePaymentAndUndoBringsBothBack)
{
    // Only the deletion is undone: what is made here stays outside any group.
    context->undoManager()->setGroupsByEvent(false);
    QVInvoice *invoice = db.createInvoice();
    invoice->setStatus(QVInvoiceStatusPaid);
    QVPayment *payment = db.createPayment();
    payment->setAmount(dec("80"));
    payment->setInvoiceRelationship(invoice);
    // Three records with the payment's in the middle, so the remaining pair shows that exactly the
    // clicked row went and the order held.
    QVHistory *created = invoiceRecord(invoice, 1);
    QVHistory *received = invoiceRecord(invoice, 3);
    received->setRelatedPayment(payment);
    QVHistory *sent = invoiceRecord(invoice, 2);
    // Flushes the set-up changes before the click, so that the undo below has the deletion alone
    // to take back.
    context->processPendingChanges();

    popUp->setHistoryRecords({created, received, sent});
    // Taken with three rows on show, to be compared after one has gone.
    const double height = popUp->frame().height();
    // 15 points from the right end: past the 9-point column, still deleting.
    clickRow(1, 15);
    context->processPendingChanges();
    EXPECT_EQ(popUp->historyRecords(), QList<QVHistory *>({created, sent}));
    EXPECT_TRUE(payment->isDeleted());
    // The paid status goes with the payment, so the invoice falls back from Paid to Sent.
    EXPECT_EQ(invoice->status(), QVInvoiceStatusSent);
    // One reload for the whole deletion, although record, payment and status all changed.
    EXPECT_EQ(history.invoiceReloads, 1);
    EXPECT_EQ(popUp->frame().height(), height) << "the window keeps its size";
    EXPECT_EQ(context->undoManager()->undoActionName(), QStringLiteral("Delete History Record"));

    // A single undo has to restore the record, the payment and the status together, which proves
    // they share one step.
    context->undoManager()->undo();
    context->processPendingChanges();
    EXPECT_FALSE(payment->isDeleted());
    EXPECT_FALSE(received->isDeleted());
    EXPECT_EQ(invoice->status(), QVInvoiceStatusPaid);
}

// Both clicks land 40 points from the right end, outside the delete area. What differs is the
// record: only the one with a related invoice has something to open.
TEST_F(HistoryPopUp, AClickLeftOfTheDeleteAreaOpensAProjectsInvoiceOnly)
{
    QVProject *project = db.createProject();
    QVInvoice *invoice = db.createInvoice();
    QVHistory *created = projectRecord(project, 6);
    created->setRelatedInvoice(invoice);
    QVHistory *other = projectRecord(project, 1);
    popUp->setHistoryRecords({other, created});

    // The first row has no related invoice, so the click opens nothing and leaves the list up with
    // both its rows.
    clickRow(0, 40);
    EXPECT_EQ(history.shown, nullptr);
    EXPECT_EQ(popUp->historyRecords().size(), 2);
    clickRow(1, 40);
    EXPECT_EQ(history.shown, invoice);
    EXPECT_TRUE(popUp->historyRecords().isEmpty()) << "the list closed and emptied";
    EXPECT_FALSE(created->isDeleted());
}

TEST_F(HistoryPopUp, DeletingTheLastRecordClosesTheList)
{
    // An invoice record of one more type, alone in the list, so that deleting it leaves no row to
    // show.
    QVHistory *only = invoiceRecord(db.createInvoice(), 4);
    popUp->setHistoryRecords({only});
    clickRow(0, 2);
    context->processPendingChanges();
    EXPECT_TRUE(only->isDeleted());
    EXPECT_TRUE(popUp->historyRecords().isEmpty());
    EXPECT_FALSE(popUp->isVisible());
}

TEST_F(HistoryPopUp, TheListShrinksToItsRecordsUpToSixRowsAndFitsTheLongestText)
{
    QVInvoice *invoice = db.createInvoice();
    // Nine records, three more than the limit of six rows, so the cap can be seen.
    QList<QVHistory *> records;
    for (int i = 0; i < 9; ++i)
        records.append(invoiceRecord(invoice, 1));
    // Loads the first so many records and measures the scroll view rather than the window around
    // it. A count of 0 gives an empty list, the lowest case checked.
    const auto listHeight = [&](int count) {
        popUp->setHistoryRecords(records.mid(0, count));
        return popUp->popUpScrollView()->frame().height();
    };
    const double one = listHeight(1);
    EXPECT_GT(listHeight(2), one);
    EXPECT_LT(listHeight(2), listHeight(3));
    EXPECT_DOUBLE_EQ(listHeight(9), listHeight(6)) << "never more than six rows";
    // Six rows still stand taller than five, so the cap is at six and not below it.
    EXPECT_GT(listHeight(6), listHeight(5));
    EXPECT_DOUBLE_EQ(listHeight(0), one) << "an empty list is one row high";

    popUp->setHistoryRecords({invoiceRecord(invoice, 1)});
    // The baseline width, from a record whose text carries no detail.
    const double narrow = popUp->frame().width();
    QVProject *project = db.createProject();
    project->setName(QStringLiteral("A project with a rather long name indeed"));
    QVHistory *assigned = invoiceRecord(invoice, 6);
    assigned->setRelatedProject(project);
    popUp->setHistoryRecords({assigned});
    // The 40-character project name becomes part of the row's text, and the window must widen by
    // more than 100 points to hold it.
    EXPECT_GT(popUp->frame().width(), narrow + 100);

    // With the variable unset this part is skipped. When set, it writes a picture for viewing by
    // eye and checks nothing.
    const QString folder = qEnvironmentVariable("BILLWRIGHT_RENDER_DIR");
    if (!folder.isEmpty()) {
        QVHistory *created = projectRecord(project, 6);
        created->setRelatedInvoice(invoice);
        popUp->setHistoryRecords({projectRecord(project, 1), created, projectRecord(project, 8)});
        // Marks the middle row as the one under the mouse, so the picture includes a hovered row.
        popUp->historyTable()->setMouseOverRow(1);
        popUp->historyTable()->imageOfBounds(2.0).save(QDir(folder).filePath(QStringLiteral("historyList.png")));
    }
}
