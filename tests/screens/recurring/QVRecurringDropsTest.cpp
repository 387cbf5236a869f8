// Drops on the recurring screen: invoices dropped on the grid or between the
// table's rows become monthly recurring invoices; a client dropped on a card
// or on a row becomes that recurring invoice's client.

#include "RecurringScreenFixture.h"

#include "kit/ZVLabel.h"
#include "model/QVClient.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/ui/DraggingInfo.h"
#include "screens/invoices/QVInvoiceDropImporter.h"
#include "screens/recurring/QVRecurringGridView.h"
#include "screens/recurring/QVRecurringGridViewItem.h"
#include "screens/recurring/QVRecurringTableView.h"

#include <QCoreApplication>
#include <QMimeData>
#include <memory>

namespace {

using platform::Pasteboard;

// The data of one drag, of one type, as another screen hands it over.
class RecurringDropData {
public:
    // Puts the bytes through a real pasteboard, so a drop target reads them as it would from
    // another screen. The type is declared before its data is set, and the finished MIME data is
    // taken over from the local pasteboard, which ends with the constructor.
    RecurringDropData(const QString &type, const QByteArray &data)
    {
        Pasteboard pasteboard;
        pasteboard.declareTypes({type}, nullptr);
        pasteboard.setData(data, type);
        m_mime.reset(pasteboard.takeMimeData());
    }
    // The drag info is given a plain pointer to the MIME data that this object owns, so the object
    // has to outlive the infos made from it. A null source stands for a drag that does not come
    // from the view under test.
    platform::DraggingInfo info(QObject *source = nullptr) const
    {
        return platform::DraggingInfo(m_mime.get(), source, QPointF());
    }

private:
    std::unique_ptr<QMimeData> m_mime;
};

class RecurringDrops : public RecurringScreenFixture {
protected:
    // Encodes the objects with the importer itself, so that these tests hold no knowledge of the
    // byte format.
    QByteArray dataOf(const QList<QVObject *> &objects) const
    {
        return QVInvoiceDropImporter(db).pasteboardDataFromObjects(objects);
    }
    QVClient *client(const QString &name)
    {
        QVClient *made = db->createClient();
        made->setFullNameValue(name);
        return made;
    }
    // An invoice of the client with one line of the name.
    QVInvoice *invoiceOf(QVClient *owner, const QString &line)
    {
        QVInvoice *invoice = db->createInvoice();
        invoice->setClient(owner);
        QVMaterial *material = db->createMaterial();
        material->setName(line);
        material->setInvoice(invoice);
        return invoice;
    }
    // Pending events are run before the stack is emptied, so that setup changes still waiting in
    // the queue cannot show up in it later. Afterwards any undoable action comes from the drop
    // under test.
    void forgetUndo()
    {
        QCoreApplication::processEvents();
        undo->removeAllActions();
    }
    // Sorted, so that comparisons do not depend on the order in which the items are returned. It
    // takes recurring invoices as well as ordinary ones.
    static QStringList lineNames(QVInvoice *invoice)
    {
        QStringList names;
        for (QVItem *item : invoice->items())
            names.append(item->name());
        names.sort();
        return names;
    }
};

TEST_F(RecurringDrops, InvoicesDroppedOnTheGridBecomeMonthlyRecurringInvoicesInOneStep)
{
    // One invoice has a client and the other has none, so the pair also covers a drop in which the
    // client is null. The client later tells the two results apart.
    QVClient *acme = client(QStringLiteral("Acme"));
    QVInvoice *hosting = invoiceOf(acme, QStringLiteral("Hosting"));
    QVInvoice *support = invoiceOf(nullptr, QStringLiteral("Support"));
    screen->switchToGridView();
    forgetUndo();
    QVRecurringGridView *grid = screen->gridView();
    ASSERT_NE(grid, nullptr);

    const RecurringDropData invoices(QVInvoiceDropImporter::invoiceDragType(), dataOf({hosting, support}));
    EXPECT_EQ(grid->draggingEntered(invoices.info()), unsigned(Pasteboard::DragOperationCopy));
    EXPECT_EQ(grid->draggingUpdated(invoices.info()), unsigned(Pasteboard::DragOperationCopy));
    ASSERT_TRUE(grid->performDragOperation(invoices.info()));
    const QList<QVRecurringInvoice *> made = db->getRecurringInvoices();
    ASSERT_EQ(made.size(), 2);
    // The order of the new recurring invoices is not assumed: the client decides which line each
    // must have. The comparison of the two clients after the loop rules out two copies of the same
    // invoice.
    for (QVRecurringInvoice *recurring : made) {
        const bool ofAcme = recurring->client() == acme;
        EXPECT_EQ(lineNames(recurring), QStringList{ofAcme ? QStringLiteral("Hosting") : QStringLiteral("Support")});
        EXPECT_EQ(recurring->repeatInterval().value_or(-1), 5) << "monthly";
    }
    EXPECT_NE(made.at(0)->client(), made.at(1)->client());
    // The selection is optional, and a missing one counts as empty here, so it fails the check for
    // 2.
    EXPECT_EQ(screen->selectedInvoices().value_or(QList<QVRecurringInvoice *>()).size(), 2) << "the new ones selected";
    EXPECT_EQ(lineNames(hosting), QStringList{QStringLiteral("Hosting")}) << "the invoice stays as it was";
    undo->closeEventGroup();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Recurring Invoices From Invoices"));
    undo->undo();
    EXPECT_TRUE(db->getRecurringInvoices().isEmpty()) << "one step takes both back";

    // Clients, and invoice data that cannot be read, make nothing.
    forgetUndo();
    // The two refusals come at different stages. Client data has the wrong type for the grid and
    // is turned away as soon as it enters, while the junk bytes carry the right type and fail only
    // when the drop is performed.
    const RecurringDropData clients(QVInvoiceDropImporter::clientDragType(), dataOf({acme}));
    EXPECT_EQ(grid->draggingEntered(clients.info()), unsigned(Pasteboard::DragOperationNone));
    EXPECT_FALSE(grid->performDragOperation(clients.info()));
    const RecurringDropData junk(QVInvoiceDropImporter::invoiceDragType(), QByteArrayLiteral("junk"));
    EXPECT_FALSE(grid->performDragOperation(junk.info()));
    EXPECT_TRUE(db->getRecurringInvoices().isEmpty());
    // A refused drop must also leave no empty undo step behind, which is why the stack was cleared
    // just before.
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(RecurringDrops, AClientDroppedOnACardBecomesItsClient)
{
    QVRecurringInvoice *order = recurring(QStringLiteral("R-1"));
    QVClient *acme = client(QStringLiteral("Acme"));
    QVClient *other = client(QStringLiteral("Other"));
    screen->switchToGridView();
    screen->reload();
    QVRecurringGridViewItem *card = screen->gridView()->cardForIndex(0, true);
    ASSERT_NE(card, nullptr);
    // Makes sure that the card stands for the invoice under test before anything is dropped on it.
    ASSERT_EQ(card->item(), order);
    forgetUndo();

    const RecurringDropData one(QVInvoiceDropImporter::clientDragType(), dataOf({acme}));
    // A client on a card is offered as a move, while invoices dropped on the grid are offered as a
    // copy.
    EXPECT_EQ(card->draggingEntered(one.info()), unsigned(Pasteboard::DragOperationMove));
    ASSERT_TRUE(card->performDragOperation(one.info()));
    EXPECT_EQ(order->client(), acme);
    // The label is read without a reload in between, so the card itself has to show the new client
    // once the drop is done.
    EXPECT_EQ(card->toValueLabel()->text(), acme->displayName());
    undo->closeEventGroup();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Assign Client to Recurring Invoice"));

    // Another client replaces it; an archived recurring invoice takes none.
    const RecurringDropData second(QVInvoiceDropImporter::clientDragType(), dataOf({other}));
    ASSERT_TRUE(card->performDragOperation(second.info()));
    EXPECT_EQ(order->client(), other);
    EXPECT_EQ(card->toValueLabel()->text(), other->displayName());
    // Only the archived flag changes here: the same drag data was accepted by this card at the
    // start of the test.
    order->setArchived(true);
    EXPECT_EQ(card->draggingEntered(one.info()), unsigned(Pasteboard::DragOperationNone));
}

TEST_F(RecurringDrops, TheTableTakesInvoicesBetweenRowsAndAClientOnAnOpenRow)
{
    QVRecurringInvoice *current = recurring(QStringLiteral("Open"), 5);
    QVRecurringInvoice *archived = recurring(QStringLiteral("Archived"), 6);
    archived->setArchived(true);
    QVClient *acme = client(QStringLiteral("Acme"));
    QVInvoice *hosting = invoiceOf(acme, QStringLiteral("Hosting"));
    screen->switchToTableView();
    screen->reload();
    QVRecurringTableView *table = screen->tableView();
    ASSERT_NE(table, nullptr);
    // The rows are looked up instead of assumed, so the table's sorting does not matter. indexOf
    // gives -1 for an invoice that is not listed, which the two assertions below catch before the
    // row is used.
    const int openRow = int(table->tableViewItems().indexOf(current));
    const int archivedRow = int(table->tableViewItems().indexOf(archived));
    ASSERT_GE(openRow, 0);
    ASSERT_GE(archivedRow, 0);

    const RecurringDropData invoices(QVInvoiceDropImporter::invoiceDragType(), dataOf({hosting}));
    const RecurringDropData clients(QVInvoiceDropImporter::clientDragType(), dataOf({acme}));
    const RecurringDropData recurrings(QVInvoiceDropImporter::recurringDragType(), dataOf({current}));
    const unsigned none = Pasteboard::DragOperationNone;
    const unsigned copy = Pasteboard::DragOperationCopy;
    const unsigned move = Pasteboard::DragOperationMove;
    // One row of the validation table. The data pointers refer to the local drag objects above,
    // which stay alive for the whole loop.
    struct Case {
        const char *what;
        const RecurringDropData *data;
        QObject *source;
        int row;
        platform::TableViewDropOperation operation;
        unsigned expected;
    };
    // The position decides along with the type: invoices go between rows and a client goes on a
    // row, each refused the other way round. The last two cases differ only in their source, as a
    // table refuses its own recurring invoices but copies those from elsewhere.
    const Case cases[] = {
        {"invoices between rows", &invoices, nullptr, openRow, platform::TableViewDropAbove, copy},
        {"invoices on a row", &invoices, nullptr, openRow, platform::TableViewDropOn, none},
        {"a client on an open row", &clients, nullptr, openRow, platform::TableViewDropOn, move},
        {"a client on an archived row", &clients, nullptr, archivedRow, platform::TableViewDropOn, none},
        {"a client between rows", &clients, nullptr, openRow, platform::TableViewDropAbove, none},
        {"recurring invoices from elsewhere", &recurrings, nullptr, openRow, platform::TableViewDropAbove, copy},
        {"recurring invoices from this table", &recurrings, table->table(), openRow, platform::TableViewDropAbove, none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(table->tableViewValidateDrop(table->table(), c.data->info(c.source), c.row, c.operation), c.expected)
            << c.what;

    forgetUndo();
    // Accepting is tested apart from validating: the client must reach the invoice of the given
    // row, and the archived one must stay without a client.
    ASSERT_TRUE(table->tableViewAcceptDrop(table->table(), clients.info(), openRow, platform::TableViewDropOn));
    EXPECT_EQ(current->client(), acme);
    EXPECT_EQ(archived->client(), nullptr);
    undo->closeEventGroup();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Assign Client to Recurring Invoice"));

    // The same invoice data is refused on a row and accepted above row 0, so accepting a drop
    // checks the position again and does not rely on an earlier validation.
    EXPECT_FALSE(table->tableViewAcceptDrop(table->table(), invoices.info(), openRow, platform::TableViewDropOn));
    ASSERT_TRUE(table->tableViewAcceptDrop(table->table(), invoices.info(), 0, platform::TableViewDropAbove));
    const QList<QVRecurringInvoice *> all = db->getRecurringInvoices();
    ASSERT_EQ(all.size(), 3);
    // Three are expected: the two from the setup and one from the drop. By now the open one
    // belongs to Acme as well, so the client alone would not single out the new one, and its line
    // name is compared too.
    const qsizetype fromHosting = std::count_if(all.begin(), all.end(), [&](QVRecurringInvoice *r) {
        return r->client() == acme && lineNames(r) == QStringList{QStringLiteral("Hosting")};
    });
    EXPECT_EQ(fromHosting, 1);
    undo->closeEventGroup();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Recurring Invoices From Invoices"));
}

} // namespace
