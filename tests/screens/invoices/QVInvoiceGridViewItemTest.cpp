// The invoice card: its size, texts and stamp, the button's command for each
// state, Send only when the mail program took the invoice, dragging selected
// cards, and what it takes when something is dropped on it.

#include "InvoiceScreenTestSupport.h"

#include "FakeMailProgram.h"
#include "app/QVGroupsController.h"
#include "kit/QVButton.h"
#include "kit/QVGridViewItem.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVLabel.h"
#include "model/QVCurrency.h"
#include "model/QVHistory.h"
#include "model/QVInventory.h"
#include "model/QVPayment.h"
#include "platform/ui/Alert.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Event.h"
#include "screens/invoices/QVInvoiceGridScrollView.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"

#include <QDrag>

using namespace invoicescreentest;
using Action = QVInvoiceGridViewItem::Action;
using platform::Pasteboard;

TEST(InvoiceCard, IsAlwaysOfOneSize)
{
    // An empty, a small and a large frame: the corner is taken over and the size replaced, so (3,
    // 4, 400, 600) becomes (3, 4, 193, 243).
    for (const QRectF &frame : {QRectF(), QRectF(10, 20, 5, 5), QRectF(3, 4, 400, 600)}) {
        QVInvoiceGridViewItem card(frame);
        EXPECT_EQ(card.frame(), QRectF(frame.topLeft(), QSizeF(193, 243)));
        // The size is held after construction too: setFrame moves the card to (1, 2) and drops the
        // 50 x 50 asked for.
        card.setFrame(QRectF(1, 2, 50, 50));
        EXPECT_EQ(card.frame(), QRectF(1, 2, 193, 243));
    }
    QVInvoiceGridViewItem card;
    EXPECT_EQ(card.toLabel()->frame(), QRectF(22, 49, 41, 25));
    EXPECT_EQ(card.totalValueLabel()->frame(), QRectF(22, 131, 135, 25));
    EXPECT_EQ(card.toLabel()->text(), QStringLiteral("To"));
    EXPECT_EQ(card.dueLabel()->text(), QStringLiteral("Due"));
    EXPECT_EQ(card.toLabel()->horizontalAlignment(), 1u);
    // The lists are compared in order, so the order of registration counts. The type that carries
    // whole invoices is absent, because the grid registers that one; WhatACardTakes checks that a
    // card refuses it.
    EXPECT_EQ(card.registeredDraggedTypes(),
              (QStringList{"QVPasteboardClientDragType", "QVPasteboardInventoryItemsDragType",
                           "QVPasteboardProjectItemsDragType", "QVPasteboardInvoiceItemsDragType"}));
}

// The card under test is made by a grid inside a scroll view in the test window, so that it has a
// cell to be selected through and window coordinates for its mouse events.
class InvoiceCardTest : public InvoiceScreenTest {
protected:
    void SetUp() override
    {
        InvoiceScreenTest::SetUp();
        scroll = new QVInvoiceGridScrollView(QRectF(0, 0, 900, 600));
        window->contentView()->addSubview(scroll);
        scroll->awakeFromNib();
        grid = new QVInvoiceGridView(QRectF(0, 0, 885, 600));
        scroll->setDocumentView(grid);
        grid->awakeFromNib();
        grid->frameChanged();
    }
    // The screen empties its grid before its document goes, and so do we.
    void TearDown() override
    {
        // The reload is what applies the two empty lists. It has to run before the base class's
        // TearDown, since the cards refer to invoices of the document.
        grid->setItems({});
        grid->setArchivedItems({});
        grid->reload();
        InvoiceScreenTest::TearDown();
    }
    // Shows the invoice as the single live item, even when it is archived, and hands out the card
    // at index 0. The grid is reloaded on each call, so use the card from the latest call rather
    // than one kept from before.
    QVInvoiceGridViewItem *cardOf(QVInvoice *invoice)
    {
        grid->setItems(variants({invoice}));
        grid->setArchivedItems({});
        grid->reload();
        return grid->cardForIndex(0, true);
    }

    QVInvoiceGridScrollView *scroll = nullptr;
    QVInvoiceGridView *grid = nullptr;
};

TEST_F(InvoiceCardTest, PlaceholdersForWhatIsMissing)
{
    QVInvoice *bare = make({QString(), QString()});
    QVInvoiceGridViewItem *card = cardOf(bare);
    ASSERT_NE(card, nullptr);
    // Both placeholders end in a space, which is part of the text compared, and use the oblique
    // font, while a client's name is set in bold.
    EXPECT_EQ(card->toValueLabel()->text(), QStringLiteral("No Client "));
    EXPECT_EQ(card->toValueLabel()->font(), ZVFonts::helveticaObliqueSize(12));
    EXPECT_EQ(card->idValueLabel()->text(), QStringLiteral("No ID "));
    EXPECT_EQ(card->idValueLabel()->font(), ZVFonts::helveticaObliqueSize(12));

    QVInvoice *named = make({QStringLiteral("2026-7"), QStringLiteral("ACME Ltd.")});
    card = cardOf(named);
    EXPECT_EQ(card->toValueLabel()->text(), QStringLiteral("ACME Ltd."));
    EXPECT_EQ(card->toValueLabel()->font(), ZVFonts::helveticaBoldWithSize(12));
    EXPECT_EQ(card->idValueLabel()->text(), QStringLiteral("2026-7"));
    EXPECT_FALSE(card->dueValueLabel()->text().isEmpty());

    // A client without a name is a different case from no client: the label takes the client's
    // displayName in bold, not the oblique placeholder.
    QVClient *nameless = db->createClient();
    named->setClient(nameless);
    card->reload();
    EXPECT_EQ(card->toValueLabel()->text(), nameless->displayName()) << "a client without a name shows its own text";
    EXPECT_EQ(card->toValueLabel()->font(), ZVFonts::helveticaBoldWithSize(12));
}

TEST_F(InvoiceCardTest, WhatIsLeftShowsOnlyWhenPartlyPaid)
{
    // The invoice's total is 100. Without a payment the label is empty although 100 is open; after
    // 40 it reads 60 left; after 60 more nothing is open and it is empty again.
    QVInvoice *invoice = make({QStringLiteral("1"), QString(), 2});
    QVInvoiceGridViewItem *card = cardOf(invoice);
    EXPECT_EQ(card->leftValueLabel()->text(), QString("")) << "nothing paid yet";
    QVPayment *part = db->createPayment();
    part->setAmount(platform::Decimal::fromInt64(40));
    part->setRate(platform::Decimal::fromInt64(1));
    part->setInvoiceRelationship(invoice);
    card->reload();
    EXPECT_TRUE(card->leftValueLabel()->text().endsWith(QStringLiteral(" left")));
    // Looking for the digits alone keeps the check independent of the currency's symbol and
    // decimals.
    EXPECT_TRUE(card->leftValueLabel()->text().contains(QStringLiteral("60")));
    QVPayment *rest = db->createPayment();
    rest->setAmount(platform::Decimal::fromInt64(60));
    rest->setRate(platform::Decimal::fromInt64(1));
    rest->setInvoiceRelationship(invoice);
    card->reload();
    EXPECT_EQ(card->leftValueLabel()->text(), QString("")) << "paid in full";
}

// A card paid above its total (a total that fell after it was paid) says
// what was paid over where a partly paid one says what is left.
TEST_F(InvoiceCardTest, WhatWasPaidOverShowsOnAnOverpaidCard)
{
    // The total is 100.
    const struct {
        qint64 status;
        int paid;
        const char *pattern;
        int amount;
    } rows[] = {{3, 100, "", 0}, {3, 120, "Overpaid %1", 20}, {2, 150, "Overpaid %1", 50}, {2, 70, "%1 left", 30}};
    // The amount decides, not the status: 120 paid at status 3 and 150 paid at status 2 read 20
    // and 50 over, while 70 paid reads 30 left.
    for (const auto &row : rows) {
        QVInvoice *invoice = make({QStringLiteral("1"), QString(), row.status});
        QVPayment *payment = db->createPayment();
        payment->setAmount(platform::Decimal::fromInt64(row.paid));
        payment->setRate(platform::Decimal::fromInt64(1));
        payment->setInvoiceRelationship(invoice);
        QVInvoiceGridViewItem *card = cardOf(invoice);
        ASSERT_NE(card, nullptr);
        const QString code = invoice->currency() ? invoice->currency()->code() : QString();
        const QString pattern = QString::fromLatin1(row.pattern);
        // An empty pattern is passed on as it is, since QString::arg warns when there is no %1 to
        // replace. Otherwise the amount goes through the formatter with the invoice's own currency
        // code, which keeps symbols and separators out of the table.
        const QString expected =
            pattern.isEmpty() ? pattern
                              : pattern.arg(ZVFormatting::currencyFormatter(platform::Decimal::fromInt64(row.amount), code));
        EXPECT_EQ(card->leftValueLabel()->text(), expected) << "status " << row.status << " paid " << row.paid;
    }
}

TEST_F(InvoiceCardTest, TheButtonAndStampByState)
{
    // For the button the archived flag comes first, then status 3, then being overdue or at status
    // 2; what remains is a draft to send. The stamp has another order: status 3 beats overdue,
    // overdue beats the rest, and archiving plays no part. So an overdue draft offers Add Payment
    // under the overdue stamp, and once archived it offers Unarchive under the same stamp.
    const struct {
        bool archived;
        bool overdue;
        qint64 status;
        Action action;
        const char *title;
        const char *stamp;
    } rows[] = {
        {false, false, 1, Action::SendInvoice, "Send Invoice", "invoiceStatusDraft.png"},
        {false, true, 1, Action::AddPayment, "Add Payment", "invoiceStatusOverdue.png"},
        {false, false, 2, Action::AddPayment, "Add Payment", "invoiceStatusSent.png"},
        {false, true, 2, Action::AddPayment, "Add Payment", "invoiceStatusOverdue.png"},
        {false, false, 3, Action::Archive, "Archive", "invoiceStatusPaid.png"},
        {false, true, 3, Action::Archive, "Archive", "invoiceStatusPaid.png"},
        {true, false, 3, Action::Unarchive, "Unarchive", "invoiceStatusPaid.png"},
        {true, true, 1, Action::Unarchive, "Unarchive", "invoiceStatusOverdue.png"},
        {true, false, 2, Action::Unarchive, "Unarchive", "invoiceStatusSent.png"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title);
        // The last value sets the due date relative to today: with 3 the invoice is overdue, with
        // -3 it is not yet due.
        QVInvoice *invoice = make({QStringLiteral("1"), QString(), row.status, row.archived, row.overdue ? 3 : -3});
        EXPECT_EQ(QVInvoiceGridViewItem::actionForInvoice(invoice), row.action);
        EXPECT_EQ(QVInvoiceGridViewItem::titleForAction(row.action), QString::fromLatin1(row.title));
        EXPECT_EQ(QVInvoiceGridViewItem::stampImageName(invoice), QString::fromLatin1(row.stamp));
        // cardOf puts the archived invoices among the live items as well, so the title has to come
        // from the invoice's own flag and not from the list it is shown in.
        QVInvoiceGridViewItem *card = cardOf(invoice);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->actionButton()->label()->text(), QString::fromLatin1(row.title));
        const QRectF button = card->actionButton()->frame();
        EXPECT_EQ(button.y(), 180);
        // 96.5 is half of the card's width of 193; one point to either side is accepted.
        EXPECT_LE(std::abs(button.center().x() - 96.5), 1.0) << "centred";
    }
}

TEST_F(InvoiceCardTest, ArchiveAndUnarchiveAreOneNamedStepEach)
{
    QVInvoice *paid = make({QStringLiteral("1"), QString(), 3});
    QVInvoiceGridViewItem *card = cardOf(paid);
    // Clears the steps left by making the invoice, so that the undo name read below belongs to the
    // click.
    forgetUndo();
    card->actionClicked(nullptr);
    EXPECT_EQ(paid->archived(), std::optional<bool>(true));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Archive Invoice"));
    // The same invoice, now archived, is shown again and its button does the reverse. Comparing
    // with an optional holding false means that an unset flag would fail too.
    card = cardOf(paid);
    card->actionClicked(nullptr);
    EXPECT_EQ(paid->archived(), std::optional<bool>(false));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Unarchive Invoice"));
}

TEST_F(InvoiceCardTest, SendMarksTheInvoiceSentOnlyWhenTheMailProgramTookIt)
{
    QVInvoice *draft = make({QStringLiteral("1"), QStringLiteral("ACME Ltd.")});
    QVInvoiceGridViewItem *card = cardOf(draft);
    forgetUndo();
    int alerts = 0;
    // Counts the alert and answers it with its first button, so that the test does not wait for a
    // user. The responder refers to a local variable and must be removed before the test returns;
    // for that reason no ASSERT stands between here and its removal.
    platform::Alert::setResponderForTesting([&](const platform::Alert &) {
        ++alerts;
        return int(platform::Alert::FirstButtonReturn);
    });
    const qsizetype history = draft->history().size();
    {
        // Given 1, the fake program fails; given 0, it takes the invoice. Each lives in its own
        // block, so the first is gone before the second is set up.
        testsupport::FakeMailProgram failing(1);
        card->actionClicked(nullptr);
    }
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(draft->status(), std::optional<qint64>(1));
    EXPECT_EQ(draft->history().size(), history);
    // Pending events run first, so that an undo entry registered late would show up in the check
    // that follows.
    QCoreApplication::processEvents();
    EXPECT_FALSE(undo->canUndo()) << "nothing changed, no entry";
    EXPECT_EQ(card->actionButton()->label()->text(), QStringLiteral("Send Invoice"));
    {
        testsupport::FakeMailProgram taking(0);
        card->actionClicked(nullptr);
    }
    platform::Alert::setResponderForTesting({});
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(draft->status(), std::optional<qint64>(2));
    EXPECT_EQ(draft->history().size(), history + 1);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Send Invoice"));
    // The test does not reload the card here: a successful send has to bring the button up to date
    // by itself.
    EXPECT_EQ(card->actionButton()->label()->text(), QStringLiteral("Add Payment"));
}

TEST_F(InvoiceCardTest, OnlyASelectedCardMovedMoreThanFivePointsIsDragged)
{
    // The invoices screen shows: the drag carries its invoices.
    document->groupsController()->selectInvoices();
    QVInvoice *invoice = make(QStringLiteral("1"));
    QVInvoiceGridViewItem *card = cardOf(invoice);
    ASSERT_NE(card, nullptr);
    int drags = 0;
    QStringList formats;
    // Stands in for the real drag, which would wait for the mouse. It notes the formats while the
    // drag exists and reports that nobody took the drop.
    platform::DraggingSession::setRunner([&](QDrag *drag, Qt::DropActions) {
        ++drags;
        formats = drag->mimeData()->formats();
        return Qt::IgnoreAction;
    });
    // Mouse events carry positions in the window, so a point given in the card is converted first;
    // a null view stands for the window.
    auto event = [&](platform::Event::Type type, const QPointF &inCard) {
        return platform::Event::mouseEvent(type, card->convertPointToView(inCard, nullptr), 0, window);
    };
    // The press selects the card through its cell; without the selection
    // nothing is dragged.
    card->mouseDown(event(platform::Event::LeftMouseDown, QPointF(50, 50)));
    ASSERT_TRUE(card->selected());
    grid->deselectAll();
    // From (50, 50) to (60, 60) is about 14 points, far enough to drag, so the missing selection
    // alone holds it back.
    card->mouseDragged(event(platform::Event::LeftMouseDragged, QPointF(60, 60)));
    EXPECT_EQ(drags, 0) << "a card that is not selected";
    card->mouseUp(event(platform::Event::LeftMouseUp, QPointF(60, 60)));

    card->mouseDown(event(platform::Event::LeftMouseDown, QPointF(50, 50)));
    ASSERT_TRUE(card->selected());
    // 4 across and 3 down is a straight-line distance of exactly 5, which is not yet enough.
    card->mouseDragged(event(platform::Event::LeftMouseDragged, QPointF(54, 53)));
    EXPECT_EQ(drags, 0) << "five points or less";
    // 5 across and 4 down is about 6.4 points from the press. The distance counts from the press
    // and not from the previous event, which was just 1.4 points away.
    card->mouseDragged(event(platform::Event::LeftMouseDragged, QPointF(55, 54)));
    EXPECT_EQ(drags, 1);
    EXPECT_TRUE(formats.contains(Pasteboard::mimeTypeForType(QVInvoiceDropImporter::invoiceDragType())))
        << formats.join(' ').toStdString();
    // No mouse-up is sent after the drag, so starting the drag must itself clear the press point
    // and the pressed flag, which is static and shared by all cards.
    EXPECT_EQ(card->mouseDownPoint(), QPointF(0, 0));
    EXPECT_FALSE(QVInvoiceGridViewItem::cardPressed());
    platform::DraggingSession::setRunner({});
}

TEST_F(InvoiceCardTest, WhatACardTakes)
{
    QVInvoice *live = make(QStringLiteral("1"));
    QVInvoiceGridViewItem *card = cardOf(live);
    QVClient *one = db->createClient();
    QVClient *two = db->createClient();
    QVInventory *entry = db->createInventory();
    const unsigned none = Pasteboard::DragOperationNone;

    Drag single;
    single.with(QVInvoiceDropImporter::clientDragType(), dataOf({one}));
    // A single client is taken as a move, the items further down as a copy. The highlight is the
    // card's selected flag, which the exit has to take back even with an empty DraggingInfo.
    EXPECT_EQ(card->draggingEntered(single.info()), unsigned(Pasteboard::DragOperationMove));
    EXPECT_TRUE(card->selected()) << "highlighted";
    card->draggingExited(platform::DraggingInfo());
    EXPECT_FALSE(card->selected());

    Drag pair;
    // An invoice has one client, so a drag of two is refused as a whole instead of using the
    // first.
    pair.with(QVInvoiceDropImporter::clientDragType(), dataOf({one, two}));
    EXPECT_EQ(card->draggingEntered(pair.info()), none);
    EXPECT_FALSE(card->selected()) << "no highlight for two clients";

    // The client rule alone judges a drag that also carries items.
    Drag both;
    both.with(QVInvoiceDropImporter::clientDragType(), dataOf({one, two}))
        .with(QVInvoiceDropImporter::inventoryItemsDragType(), dataOf({entry}));
    EXPECT_EQ(card->draggingEntered(both.info()), none);

    // The same inventory entry travels under all three types and is accepted under each: on
    // entering, the type is judged and not the content.
    for (const QString &type : {QVInvoiceDropImporter::inventoryItemsDragType(),
                                QVInvoiceDropImporter::projectItemsDragType(),
                                QVInvoiceDropImporter::invoiceItemsDragType()}) {
        Drag items;
        items.with(type, dataOf({entry}));
        EXPECT_EQ(card->draggingEntered(items.info()), unsigned(Pasteboard::DragOperationCopy)) << type.toStdString();
    }
    Drag invoices;
    invoices.with(QVInvoiceDropImporter::invoiceDragType(), dataOf({live}));
    EXPECT_EQ(card->draggingEntered(invoices.info()), none) << "invoices go to the grid";

    // No reload comes in between: the flag is read as the drag enters, and the client accepted
    // above is now refused.
    live->setArchived(true);
    EXPECT_EQ(card->draggingEntered(single.info()), none) << "an archived invoice takes nothing";
}

TEST_F(InvoiceCardTest, DropsOnACardSucceedOnlyWhenTheyChangeSomething)
{
    QVInvoice *invoice = make(QStringLiteral("1"));
    QVInvoiceGridViewItem *card = cardOf(invoice);
    QVClient *client = db->createClient();
    QVInventory *entry = db->createInventory();
    entry->setIsMaterial(true);
    forgetUndo();

    Drag clientDrag;
    clientDrag.with(QVInvoiceDropImporter::clientDragType(), dataOf({client}));
    EXPECT_TRUE(card->performDragOperation(clientDrag.info()));
    EXPECT_EQ(invoice->client(), client);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Assign Client to Invoice"));

    Drag entryDrag;
    entryDrag.with(QVInvoiceDropImporter::inventoryItemsDragType(), dataOf({entry}));
    EXPECT_TRUE(card->performDragOperation(entryDrag.info()));
    // One line came with the invoice from make, the other from the dropped entry.
    EXPECT_EQ(invoice->items().size(), 2);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Inventories to Invoice"));

    card = cardOf(invoice);
    forgetUndo();
    for (const QString &type : {QVInvoiceDropImporter::clientDragType(), QVInvoiceDropImporter::inventoryItemsDragType(),
                                QVInvoiceDropImporter::projectItemsDragType(),
                                QVInvoiceDropImporter::invoiceItemsDragType()}) {
        // Bytes that are no archive, an archived empty list, and a list whose one entry names an
        // unknown entity. Four types with three contents make twelve drops, and together they must
        // leave no undo entry and keep the client and both lines from before.
        for (const QByteArray &junk : {QByteArrayLiteral("junk"), ZVConvert::archiveObjectToData(QVariantList{}),
                                       ZVConvert::archiveObjectToData(QVariantList{QVariantMap{{"entity", "Nope"}}})}) {
            Drag drag;
            drag.with(type, junk);
            EXPECT_FALSE(card->performDragOperation(drag.info())) << type.toStdString();
        }
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(invoice->items().size(), 2);
    EXPECT_EQ(invoice->client(), client);
}
