// The invoices grid: its header line, the cells of live and archived cards,
// the keys on one selected card, menu validation, the totals refresh and
// the drops of invoices and recurring invoices.

#include "InvoiceScreenTestSupport.h"

#include "TestSupport.h"
#include "kit/QVButton.h"
#include "kit/QVGridViewItem.h"
#include "kit/QVScroller.h"
#include "kit/ZVFormatting.h"
#include "platform/graphics/StyledText.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "model/QVCurrency.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDocModel.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TableColumn.h"
#include "screens/invoices/QVInvoiceGridScrollView.h"
#include "screens/invoices/QVConvertedTotals.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoiceSearch.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "platform/ui/DraggingSession.h"

#include <QDrag>
#include <algorithm>
#include <functional>

#include <QClipboard>
#include <QFile>
#include <sqlite3.h>
#include <QGuiApplication>

using namespace invoicescreentest;
using platform::Decimal;

namespace {

// A key press described by its key code alone: no characters, no modifiers and no window, so a
// handler that looks at those gets nothing to go by.
platform::Event key(unsigned short code)
{
    return platform::Event::keyEvent(platform::Event::KeyDown, code, QString(), QString(), 0, nullptr);
}

// The document's own currency, another with a stored rate to it, and the
// yen without any rate.
struct Currencies {
    QVCurrency *home = nullptr;
    QVCurrency *euro = nullptr;
    QVCurrency *yen = nullptr;
};

// Without a default currency all that comes back is null pointers, so callers assert on home or
// euro before going on. The second currency is EUR, or CHF when the document itself is in EUR, so
// that it differs from home.
Currencies threeCurrencies(QVDatabase *db)
{
    Currencies made;
    made.home = db->getDefaultCurrency();
    if (!made.home)
        return made;
    made.euro = db->createCurrency();
    made.euro->setCode(made.home->code() == QStringLiteral("EUR") ? QStringLiteral("CHF") : QStringLiteral("EUR"));
    made.yen = db->createCurrency();
    made.yen->setCode(QStringLiteral("JPY"));
    // 10837 with exponent -4 is 1.0837: one unit of the second currency is worth 1.0837 of home.
    // The yen gets no such record.
    db->getCurrencyRateFromCurrency(made.euro, made.home)->setOneFromInTo(Decimal::fromParts(10837, -4));
    return made;
}

} // namespace

// The header line of a large document, in strips from wide to narrow: it
// shrinks and breaks, and every amount shows whole in one line that fits.
TEST(InvoiceGridHeaderLine, EveryAmountShowsWholeInANarrowStrip)
{
    // The amounts below are written in the American form, and the other texts of the line should
    // not vary with the machine's locale either.
    testsupport::LocaleGuard locale(QStringLiteral("en_US"));
    const QString live = QStringLiteral("$152,399,281.35");
    const QString archived = QStringLiteral("$7,654,321.09");
    // Nothing is selected (the first 0), so the line carries both the live and the archived part,
    // which gives two long amounts that could be broken.
    const QString line = QVInvoiceGridView::headerLine(0, 100000, 5000, 105000, live, archived,
                                                       QStringLiteral(", 12 invoices in CHF without a rate"));
    for (const double width : {1200.0, 700.0, 500.0, 420.0}) {
        SCOPED_TRACE(width);
        const QVInvoiceGridViewTitle::Layout layout = QVInvoiceGridViewTitle::layoutToFit(line, width);
        ASSERT_FALSE(layout.lines.isEmpty());
        EXPECT_LE(layout.lines.size(), 2) << "the strip holds two lines";
        // Shrinking has a lower limit; a line that is still too wide at that size has to be broken
        // in two instead.
        EXPECT_GE(layout.pointSize, QVInvoiceGridViewTitle::SmallestSize);
        platform::TextAttributes attributes;
        // The lines are measured again here with the font of the chosen size, so the check does
        // not rely on widths worked out by layoutToFit.
        attributes.font = ZVFonts::helveticaWithSize(int(layout.pointSize));
        for (const QString &each : layout.lines)
            EXPECT_LE(platform::StyledText::sizeOfString(each, attributes).width(), width)
                << each.toStdString() << " at " << layout.pointSize << " points is cut";
        // A break replaces one space, so joining the lines with a space must give back the full
        // text.
        EXPECT_EQ(layout.lines.join(QLatin1Char(' ')), line) << "nothing of the line is left out";
        for (const QString &amount : {live, archived}) {
            // Adds one for each line that contains the amount in full. An amount split at the
            // break is found in neither line and gives 0.
            int whole = 0;
            for (const QString &each : layout.lines)
                whole += each.contains(amount);
            EXPECT_EQ(whole, 1) << amount.toStdString() << " is broken across the lines";
        }
    }
    // Wide enough, it is one line at the full size.
    const QVInvoiceGridViewTitle::Layout wide = QVInvoiceGridViewTitle::layoutToFit(line, 2000);
    EXPECT_EQ(wide.lines, QStringList{line});
    EXPECT_EQ(wide.pointSize, QVInvoiceGridViewTitle::FullSize);
}

TEST(InvoiceGridHeaderLine, CountsAndSumsInTheDefaultCurrency)
{
    testsupport::LocaleGuard locale(QStringLiteral("en_US"));
    // Takes cents: 125000 with exponent -2 is 1250.00. The formatter's own output is checked once
    // first, because the rows below compare whole texts that contain it.
    auto usd = [](int cents) { return ZVFormatting::currencyFormatter(Decimal::fromParts(cents, -2), "USD"); };
    EXPECT_EQ(usd(125000), QStringLiteral("$1,250.00"));
    // s is the number selected, n the live, a the archived and t the number the selection is
    // counted against. With a selection the line reads s of t with the first amount, and the
    // archived part is dropped: 1, 4, 6, 10 gives 1 of 10. Without one, t is not used, as the row
    // with two archived and t at 0 shows; the archived part appears when a is above 0, and exactly
    // 1 takes the singular.
    const struct {
        int s, n, a, t;
        int live, archived;
        const char *line;
    } rows[] = {
        {0, 12, 0, 12, 125000, 0, "12 invoices ($1,250.00 total)"},
        {0, 1, 0, 1, 9900, 0, "1 invoice ($99.00 total)"},
        {0, 1, 3, 1, 9900, 4000, "1 invoice ($99.00 total), 3 archived ($40.00 total)"},
        {0, 0, 0, 0, 0, 0, "0 invoices ($0.00 total)"},
        {0, 0, 2, 0, 0, 1000, "0 invoices ($0.00 total), 2 archived ($10.00 total)"},
        {2, 15, 0, 15, 30000, 0, "2 of 15 selected ($300.00 total)"},
        {1, 4, 6, 10, 500, 0, "1 of 10 selected ($5.00 total)"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(QVInvoiceGridView::headerLine(row.s, row.n, row.a, row.t, usd(row.live), usd(row.archived)),
                  QString::fromUtf8(row.line));
    }
}

// A grid in a scroll view as in the card tests, with the header strip added as its title so that
// the header text can be read back. show fills it, and readAfresh gives invoices that have not
// been loaded.
class InvoiceGridTest : public InvoiceScreenTest {
protected:
    void SetUp() override
    {
        InvoiceScreenTest::SetUp();
        scroll = new QVInvoiceGridScrollView(QRectF(0, 0, 900, 600));
        window->contentView()->addSubview(scroll);
        scroll->awakeFromNib();
        // The strip laid out next is 33 points high, the same height by which SetUpForInvoiceCards
        // expects the vertical scroller to be lowered.
        scroll->setHasHorizontalScroller(false);
        strip = new QVInvoiceGridViewTitle(QRectF(0, 0, 900, 33));
        window->contentView()->addSubview(strip);
        grid = new QVInvoiceGridView(QRectF(0, 0, 885, 600));
        scroll->setDocumentView(grid);
        grid->setTitle(strip);
        grid->awakeFromNib();
        grid->frameChanged();
    }
    // The screen empties its grid before its document goes, and so do we.
    void TearDown() override
    {
        grid->setItems({});
        grid->setArchivedItems({});
        grid->reload();
        InvoiceScreenTest::TearDown();
    }
    // Sets both lists and the state of the archive section before one reload, so the grid sees
    // them together.
    void show(const QList<QVInvoice *> &live, const QList<QVInvoice *> &archived, bool archiveOpen)
    {
        grid->setItems(variants(live));
        grid->setArchivedItems(variants(archived));
        // The open or closed section is a preference kept in the document. Registering its change
        // would leave an undo step that tests checking canUndo would mistake for their own.
        db->disableUndoRegistration();
        document->preferences()->setInvoicesGridShowArchived(archiveOpen);
        db->enableUndoRegistration();
        grid->reload();
    }

    // The document saved, and its copy opened in a context of its own, which
    // no screen has read from: its live invoices, by due date, are faults
    // until touched.
    struct FreshRead {
        // Members are destroyed in reverse order, so the context goes before the store it reads.
        // The invoices are bare pointers into that context: do not use them, or leave them in a
        // grid, once this struct is gone.
        std::shared_ptr<platform::PersistentStore> store;
        std::unique_ptr<platform::Context> context;
        QList<QVInvoice *> invoices;
    };
    // A context of its own on a copy of the document as saved; one that
    // holds its state (as a document's does) when `holds`.
    FreshRead readAfresh(const QString &name, bool holds = false)
    {
        FreshRead fresh;
        // The name has to be new within the test's directory, because QFile::copy does not
        // overwrite a file and would fail. Working on a copy keeps later writes to it away from
        // the document's own file.
        const QString path = saveAs(document, name + QStringLiteral(".qvdb"));
        const QString copy = dir.filePath(name + QStringLiteral("-copy.qvdb"));
        if (!QFile::copy(path, copy)) {
            ADD_FAILURE() << "the saved document could not be copied";
            return fresh;
        }
        platform::StoreError error;
        fresh.store = platform::PersistentStore::open(copy, QVDocModel::model(), &error);
        if (fresh.store)
            fresh.context = platform::Context::create(fresh.store, platform::Context::ConcurrencyType::MainQueue, &error);
        // ASSERT cannot be used in a function that returns a value, so a failure is recorded and
        // an incomplete result handed back. Callers check the context or the number of invoices
        // before they go on.
        if (!fresh.context) {
            ADD_FAILURE() << error.message().toStdString();
            return fresh;
        }
        // Set before the first fetch, so that the list below is already read under the chosen
        // rule.
        fresh.context->setHoldsFileState(holds);
        fresh.invoices = QVContextDatabase::getInvoicesSortedByDueDateInArchive(false, fresh.context.get());
        return fresh;
    }
    // Counts the invoices whose values have not been loaded. Asking isFault loads nothing, so the
    // count can be taken before and after a step to see whether that step read them.
    static qsizetype faultsAmong(const QList<QVInvoice *> &invoices)
    {
        return std::count_if(invoices.begin(), invoices.end(), [](QVInvoice *invoice) { return invoice->isFault(); });
    }

    QVInvoiceGridScrollView *scroll = nullptr;
    QVInvoiceGridViewTitle *strip = nullptr;
    QVInvoiceGridView *grid = nullptr;
};

TEST_F(InvoiceGridTest, SetUpForInvoiceCards)
{
    EXPECT_EQ(grid->itemSize(), QSizeF(193, 243));
    // The cast gives null for a scroller of another class, and the ASSERT stops the test before it
    // is used.
    auto *scroller = qobject_cast<QVScroller *>(scroll->verticalScroller());
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->topSpacing(), 33) << "the scroller starts below the header strip";
    // This is the preference that show sets to open or close the archive section.
    EXPECT_EQ(grid->archiveKey(), QStringLiteral("invoicesGridShowArchived"));
    EXPECT_EQ(grid->message(), QStringLiteral("Click here to create your first invoice"));
    EXPECT_EQ(grid->registeredDraggedTypes(),
              (QStringList{QStringLiteral("QVPasteboardInvoiceDragType"), QStringLiteral("QVPasteboardRecurringDragType")}));
    // The order matters: QVInvoiceSearch is given a position in this list, so 0 searches all and 2
    // the client.
    EXPECT_EQ(grid->searchCategories(), (QStringList{QStringLiteral("All"), QStringLiteral("Invoice ID"),
                                                     QStringLiteral("Invoice Client"),
                                                     QStringLiteral("Invoice Purchase Order")}));
}

TEST_F(InvoiceGridTest, LiveAndArchivedCardsSitWhereTheirIndexesSay)
{
    const QList<QVInvoice *> live = makeMany(7, QStringLiteral("L"));
    const QList<QVInvoice *> archived = makeMany(5, QStringLiteral("A"), true);
    show(live, archived, true);
    // The number of columns follows from the grid's width, so the expectations are written in
    // terms of c. At least two are needed for the column checks to mean anything.
    const int c = grid->realNumberOfColumns();
    ASSERT_GE(c, 2);
    const int n = int(live.size());
    const int r0 = grid->numberOfItemsRows();
    EXPECT_EQ(grid->totalNumberOfItems(), 12);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        // Cards sit in the odd rows and columns, with a gap before each. With four columns, index
        // 5 is card row 1 and card column 1, which is row 3 and column 3.
        EXPECT_EQ(grid->rowForIndex(i), 2 * (i / c) + 1);
        EXPECT_EQ(2 * grid->columnForIndex(i) + 1, 2 * (i % c) + 1);
        // The way back: row and column must lead to the index they came from.
        EXPECT_EQ(grid->realIndexFromRow(grid->rowForIndex(i), 2 * grid->columnForIndex(i) + 1), i);
        QVInvoiceGridViewItem *card = grid->cardForIndex(i, true);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->item(), live[i]);
    }
    for (int j = 0; j < int(archived.size()); ++j) {
        SCOPED_TRACE(j);
        // Archived cards carry on the numbering after the live ones but begin three rows below r0,
        // the number of live rows. With four columns, j = 4 lies in row r0 + 5, column 0.
        EXPECT_EQ(grid->rowForIndex(n + j), r0 + 3 + 2 * (j / c));
        EXPECT_EQ(grid->columnForIndex(n + j), j % c);
        // This one counts from the start of the archive, so it gives j, while invoiceAtIndex and
        // cardForIndex take n + j.
        EXPECT_EQ(grid->realArchiveIndexFromRow(grid->rowForIndex(n + j), 2 * (j % c) + 1), j);
        QVInvoiceGridViewItem *card = grid->cardForIndex(n + j, true);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->item(), archived[j]);
        EXPECT_EQ(grid->invoiceAtIndex(n + j), archived[j]);
    }
    // Seven live and five archived cards have the indexes 0 to 11, so 12 is the first one past the
    // end and gives null instead of a card.
    EXPECT_EQ(grid->cardForIndex(12, true), nullptr);
}

TEST_F(InvoiceGridTest, TheHeaderLineFollowsTheSelection)
{
    testsupport::LocaleGuard locale(QStringLiteral("en_US"));
    QVCurrency *currency = db->getDefaultCurrency();
    ASSERT_NE(currency, nullptr);
    const QString code = currency->code();
    const QList<QVInvoice *> live = makeMany(3, QStringLiteral("L"));
    const QList<QVInvoice *> archived = makeMany(2, QStringLiteral("A"), true);
    show(live, archived, false);
    // Formats with the document's own currency code, so the test holds whatever the default
    // currency is.
    auto money = [&](int units) { return ZVFormatting::currencyFormatter(Decimal::fromInt64(units), code); };
    // The invoices are worth 100 apiece: 3 x 100 live and 2 x 100 archived.
    EXPECT_EQ(strip->text(), QStringLiteral("3 invoices (%1 total), 2 archived (%2 total)").arg(money(300), money(200)))
        << "the archived part also while the section is closed";
    grid->selectIndex(1);
    // Counted against 3 and not 5: with the archive section closed, its two cards cannot be
    // selected and are not part of the number.
    EXPECT_EQ(strip->text(), QStringLiteral("1 of 3 selected (%1 total)").arg(money(100)));
    grid->deselectAll();
    // Deselecting must write the new line into the strip at once, without a reload.
    EXPECT_EQ(strip->text(), grid->headerLine());
}

TEST_F(InvoiceGridTest, SpaceOnAnArchivedCardUnarchivesIt)
{
    const QList<QVInvoice *> live = makeMany(2, QStringLiteral("L"));
    QVInvoice *paid = make({QStringLiteral("P-1"), QString(), QVInvoiceStatusPaid, true});
    show(live, {paid}, true);
    forgetUndo();
    // Selects by item and not by index, so the test also shows that an archived invoice is found
    // by its value.
    grid->setSelectedItems({platform::StoreValues::fromObject(paid)});
    ASSERT_EQ(grid->selectedInvoices(), QList<QVInvoice *>{paid});
    // The live cards have the indexes 0 and 1, so the first archived one is 2.
    QVInvoiceGridViewItem *card = grid->cardForIndex(2, true);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->actionButton()->label()->text(), QStringLiteral("Unarchive"));
    // Space does what the button of the one selected card would do, which is why the step has the
    // same name as a click on Unarchive.
    grid->keyDown(key(platform::Event::KeySpace));
    EXPECT_EQ(paid->archived(), std::optional<bool>(false));
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Unarchive Invoice"));
}

TEST_F(InvoiceGridTest, KeysWithSeveralCardsGoToTheBase)
{
    // In spite of the variable's name these are archived, and show puts them in the second list.
    // If Space acted on the two selected cards, it would unarchive them and leave an undo step.
    const QList<QVInvoice *> live = makeMany(3, QStringLiteral("L"), true);
    show({}, live, true);
    forgetUndo();
    grid->selectIndex(0);
    grid->shiftSelectIndex(1);
    grid->keyDown(key(platform::Event::KeySpace));
    for (QVInvoice *invoice : live)
        EXPECT_EQ(invoice->archived(), std::optional<bool>(true));
    EXPECT_FALSE(undo->canUndo());
    grid->keyDown(key(platform::Event::KeyEscape));
    EXPECT_TRUE(grid->selection().empty()) << "Esc goes to the base";
}

TEST_F(InvoiceGridTest, MenuValidationByTag)
{
    const QList<QVInvoice *> live = makeMany(2, QStringLiteral("L"));
    show(live, {}, false);
    // The decision rests on the tag, so an item with an arbitrary title will do.
    auto enabled = [&](int tag) {
        platform::MenuItem item(QStringLiteral("x"));
        item.setTag(tag);
        return grid->validateMenuItem(&item);
    };
    // Without a selection 13, 14 and 17 are off; with one card selected 13 and 17 come on. 18
    // needs a card in the grid and no selection, and a tag the grid does not know, such as 99,
    // stays on.
    EXPECT_FALSE(enabled(13));
    EXPECT_FALSE(enabled(14));
    EXPECT_FALSE(enabled(17));
    EXPECT_TRUE(enabled(18));
    EXPECT_TRUE(enabled(99));
    grid->selectIndex(0);
    EXPECT_TRUE(enabled(13));
    EXPECT_TRUE(enabled(17));
    // The clipboard belongs to the whole session, so it is emptied first; something copied earlier
    // could otherwise turn 15 on.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(enabled(15));
    platform::Pasteboard copy;
    copy.declareTypes({QStringLiteral("InvoiceCopy")}, nullptr);
    copy.setData(dataOf({live[0]}), QStringLiteral("InvoiceCopy"));
    // setMimeData takes ownership of the data, which is why it is taken out of the local
    // pasteboard and not just pointed to.
    QGuiApplication::clipboard()->setMimeData(copy.takeMimeData());
    EXPECT_TRUE(enabled(15));
    show({}, {}, false);
    EXPECT_FALSE(enabled(18)) << "nothing to select";
}

TEST_F(InvoiceGridTest, CacheReloadRefreshesOnlyTheCardsOnHand)
{
    const QList<QVInvoice *> live = makeMany(3, QStringLiteral("L"));
    show(live, {}, false);
    // The selected card is not the one that changes, so the check on the selection below is not
    // mixed up with the refresh of card 0.
    grid->selectIndex(1);
    QVInvoiceGridViewItem *card = grid->cardForIndex(0, true);
    ASSERT_NE(card, nullptr);
    const QString before = card->totalValueLabel()->text();
    QVMaterial *line = db->createMaterial();
    line->setQuantity(Decimal::fromInt64(1));
    line->setPrice(Decimal::fromInt64(50));
    line->setInvoice(live[0]);
    // Brings the invoice's stored total up to date, from 100 to 150. The card is not told about it
    // and keeps its text until cacheReload.
    live[0]->updateCachedValues();
    EXPECT_EQ(card->totalValueLabel()->text(), before) << "cards wait for the refresh";
    const int rows = grid->numberOfRows();
    grid->cacheReload();
    EXPECT_NE(card->totalValueLabel()->text(), before);
    // The card fetched before the refresh is still the one in use, for the same invoice:
    // cacheReload updates the cards in place and leaves the rows alone.
    EXPECT_EQ(card->item(), live[0]);
    EXPECT_EQ(grid->numberOfRows(), rows);
    EXPECT_EQ(grid->selection(), std::set<int>{1}) << "the selection stays";

    // The header sums the totals the cards now show.
    grid->deselectAll();
    // Taken without a selection. With card 1 selected the header would show that card's total
    // alone and would not move when invoice 0 changes.
    const QString header = strip->text();
    // The line goes from 50 to 70, so the invoice's total goes from 150 to 170 and the header's
    // sum rises by 20.
    line->setPrice(Decimal::fromInt64(70));
    live[0]->updateCachedValues();
    grid->cacheReload();
    EXPECT_NE(strip->text(), header);
    EXPECT_EQ(strip->text(), grid->headerLine());
}

TEST_F(InvoiceGridTest, DropsOfInvoicesAndRecurringInvoices)
{
    QVInvoice *own = make({QStringLiteral("O-1"), QString()});
    show({own}, {}, false);
    Drag fromHere;
    fromHere.with(QVInvoiceDropImporter::invoiceDragType(), dataOf({own}));
    // The data is the same in both drags; what differs is the source. With the grid itself as the
    // source the drop is refused, without it the drop is a copy.
    EXPECT_EQ(grid->draggingEntered(fromHere.info(grid)), platform::Pasteboard::DragOperationNone)
        << "cards dragged within the grid";
    Drag fromElsewhere;
    fromElsewhere.with(QVInvoiceDropImporter::invoiceDragType(), dataOf({own}));
    EXPECT_EQ(grid->draggingEntered(fromElsewhere.info()), platform::Pasteboard::DragOperationCopy);
    EXPECT_EQ(grid->draggingUpdated(fromElsewhere.info()), platform::Pasteboard::DragOperationCopy);
    Drag other;
    // The bytes describe an invoice but are labelled as a client, and the label decides: the grid
    // does not take clients.
    other.with(QVInvoiceDropImporter::clientDragType(), dataOf({own}));
    EXPECT_EQ(grid->draggingEntered(other.info()), platform::Pasteboard::DragOperationNone);

    QVRecurringInvoice *r1 = db->createRecurringInvoice();
    QVRecurringInvoice *r2 = db->createRecurringInvoice();
    // Cleared after the two recurring invoices were created, so that the undo name at the end
    // comes from the drop.
    forgetUndo();
    const qsizetype invoices = count(document, QStringLiteral("Invoice"));
    Drag recurring;
    recurring.with(QVInvoiceDropImporter::recurringDragType(), dataOf({r1, r2}));
    EXPECT_EQ(grid->draggingEntered(recurring.info()), platform::Pasteboard::DragOperationCopy);
    EXPECT_TRUE(grid->performDragOperation(recurring.info()));
    // One invoice for each of the two recurring ones.
    EXPECT_EQ(count(document, QStringLiteral("Invoice")), invoices + 2);
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Invoices From Recurring"));
}

TEST_F(InvoiceGridTest, ADropThatCannotBeReadFailsAndLeavesNoUndoEntry)
{
    show({}, {}, false);
    forgetUndo();
    const qsizetype invoices = count(document, QStringLiteral("Invoice"));
    for (const QString &type : {QVInvoiceDropImporter::invoiceDragType(), QVInvoiceDropImporter::recurringDragType()}) {
        // Bytes that are no archive, an archived empty list, and a map where a list of maps is
        // expected, though its entity name is a known one. Both types get all three.
        for (const QByteArray &junk : {QByteArrayLiteral("junk"), ZVConvert::archiveObjectToData(QVariantList{}),
                                       ZVConvert::archiveObjectToData(QVariantMap{{"entity", "Invoice"}})}) {
            Drag drag;
            drag.with(type, junk);
            EXPECT_FALSE(grid->performDragOperation(drag.info()));
        }
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(count(document, QStringLiteral("Invoice")), invoices);
}

TEST_F(InvoiceGridTest, AnInvoiceDropFromAnotherDocumentIsOneUndoableStep)
{
    QVDocument *other = newDocument(true);
    ASSERT_NE(other, nullptr);
    QVInvoice *x = other->database()->createInvoice();
    x->setIdentification(QStringLiteral("X-9"));
    show({}, {}, false);
    forgetUndo();
    Drag drag;
    // The data is written by an importer on the other document's database, while the grid reads it
    // into its own, as when two documents are open.
    drag.with(QVInvoiceDropImporter::invoiceDragType(),
              QVInvoiceDropImporter(other->database()).pasteboardDataFromInvoices({x}));
    const qsizetype invoices = count(document, QStringLiteral("Invoice"));
    EXPECT_TRUE(grid->performDragOperation(drag.info()));
    EXPECT_EQ(count(document, QStringLiteral("Invoice")), invoices + 1);
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Invoices"));
    // One undo has to take the invoice back completely; a drop registered in several steps would
    // leave the count above where it began.
    undo->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(count(document, QStringLiteral("Invoice")), invoices);
}

TEST_F(InvoiceGridTest, SearchByClientIgnoresCaseInBothLists)
{
    QVInvoice *acme = make({QStringLiteral("1"), QStringLiteral("ACME Ltd.")});
    QVInvoice *other = make({QStringLiteral("2"), QStringLiteral("Globex")});
    QVInvoice *oldAcme = make({QStringLiteral("3"), QStringLiteral("Acme Ltd."), 3, true});
    QVInvoice *byNumber = make({QStringLiteral("acme-7"), QStringLiteral("Initech")});
    // The phrase is in lower case and the names are not. The invoice numbered acme-7 belongs to
    // another client, so it is missing here and found by the search over all fields below.
    const QVInvoiceSearch client(QStringLiteral("acme"), 2);
    EXPECT_EQ(client.filter(QList<QVInvoice *>{acme, other, byNumber}), (QList<QVInvoice *>{acme}));
    EXPECT_EQ(client.filter(QList<QVInvoice *>{oldAcme}), QList<QVInvoice *>{oldAcme});
    const QVInvoiceSearch all(QStringLiteral("ACME"), 0);
    EXPECT_EQ(all.filter(QList<QVInvoice *>{acme, other, byNumber}), (QList<QVInvoice *>{acme, byNumber}));
    // A category of -1, meaning none chosen, still searches and finds the client's name.
    const QVInvoiceSearch none(QStringLiteral("acme"), -1);
    EXPECT_EQ(none.filter(QList<QVInvoice *>{acme, other}), QList<QVInvoice *>{acme});
    // An empty phrase filters nothing out and keeps the order of the list.
    const QVInvoiceSearch empty(QString(), 2);
    EXPECT_EQ(empty.filter(QList<QVInvoice *>{acme, other}), (QList<QVInvoice *>{acme, other}));
    // The phrase is a value, never part of the search's format.
    const QVInvoiceSearch quoted(QStringLiteral("\" OR 1 == 1 OR \""), 0);
    // Put into the format as text, the part 1 == 1 would match both invoices. Taken as a value it
    // is a phrase that neither contains.
    EXPECT_TRUE(quoted.filter(QList<QVInvoice *>{acme, other}).isEmpty());
}

TEST_F(InvoiceGridTest, SumsConvertEachInvoiceAsTheInvoiceDoes)
{
    const Currencies currencies = threeCurrencies(db);
    QVCurrency *home = currencies.home;
    ASSERT_NE(home, nullptr);
    QVCurrency *euro = currencies.euro;
    QVCurrency *yen = currencies.yen;
    // The yen has no rate yet: its totals stay out of the sum, counted.
    QList<QVInvoice *> invoices;
    for (int i = 0; i < 9; ++i) {
        QVInvoice *invoice = make({QStringLiteral("%1").arg(i), QStringLiteral("Client %1").arg(i), 1, false, -3,
                                   17 + 13 * i});
        // Three invoices for each case: 0, 3 and 6 in the second currency, 1, 4 and 7 in yen, and
        // 2, 5 and 8 with no currency set on the client.
        QVCurrency *currency = i % 3 == 0 ? euro : i % 3 == 1 ? yen : nullptr;
        if (currency)
            invoice->client()->setCurrencyRelationship(currency);
        invoices.append(invoice);
    }
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(home->code());
    Decimal expected;
    // convertedTotal gives no value where a rate is missing, which is how the yen invoices drop
    // out. Adding one by one with the home currency's behavior is the reference that sumOfTotals
    // has to match exactly.
    for (QVInvoice *invoice : invoices)
        if (const std::optional<Decimal> converted = invoice->convertedTotal(home))
            expected = expected.add(*converted, &behavior);
    QMap<QString, int> leftOut;
    EXPECT_EQ(QVInvoiceGridView::sumOfTotals(invoices, home, &leftOut).compare(expected), 0)
        << QVInvoiceGridView::sumOfTotals(invoices, home).toString().toStdString() << " "
        << expected.toString().toStdString();
    EXPECT_EQ(leftOut, (QMap<QString, int>{{QStringLiteral("JPY"), 3}}));
    EXPECT_EQ(QVInvoiceGridView::leftOutNote(leftOut), QStringLiteral(", 3 invoices in JPY without a rate"));
    // 9 x 17 + 13 x 36 = 621 is what the bare numbers add up to. Conversion and the missing yen
    // must give something else, or the comparison above would prove nothing.
    EXPECT_NE(expected.compare(Decimal::fromInt64(9 * 17 + 13 * 36)), 0) << "some were converted";
}

// Totals converted ahead of a sum, in slices, are those of the invoices as
// they are at the sum: any change between two slices or after the last one
// gives the sums a fresh instance gives.
TEST_F(InvoiceGridTest, TotalsConvertedAheadFollowEveryChangeBeforeTheSum)
{
    QVCurrency *home = db->getDefaultCurrency();
    ASSERT_NE(home, nullptr);
    QVCurrency *euro = db->createCurrency();
    euro->setCode(home->code() == QStringLiteral("EUR") ? QStringLiteral("CHF") : QStringLiteral("EUR"));
    QVCurrencyRate *rate = db->getCurrencyRateFromCurrency(euro, home);
    rate->setOneFromInTo(Decimal::fromParts(10837, -4));
    QList<QVInvoice *> invoices;
    QVariantList all;
    for (int i = 0; i < 7; ++i) {
        QVInvoice *invoice = make({QStringLiteral("%1").arg(i), QStringLiteral("Client %1").arg(i), 1, false, -3,
                                   19 + 11 * i});
        // The clients of 1, 3 and 5 are in the second currency. Invoice 2 is not, which gives the
        // step that changes a client's currency something to change.
        if (i % 2)
            invoice->client()->setCurrencyRelationship(euro);
        invoices.append(invoice);
        all.append(platform::StoreValues::fromObject(invoice));
    }
    // Every second invoice, 0, 2, 4 and 6, to sum a part of the list out of totals prepared for
    // the whole.
    QVariantList some;
    for (qsizetype i = 0; i < all.size(); i += 2)
        some.append(all.at(i));
    // Changes still pending from the setup are settled before the undo steps are cleared;
    // otherwise they could turn up later as a step of their own.
    document->managedObjectContext()->processPendingChanges();
    forgetUndo();
    struct Step {
        const char *what;
        std::function<void()> change;
    };
    // The steps build on one another: each starts from what the one before left, and the whole row
    // is run again for the next slice size on the same document.
    const Step steps[] = {
        {"nothing", [] {}},
        {"a rate", [&] { rate->setOneFromInTo(Decimal::fromParts(9125, -4)); }},
        {"a client's currency", [&] { invoices[2]->client()->setCurrencyRelationship(euro); }},
        {"undo", [&] { if (undo->canUndo()) undo->undo(); }},
        {"a price", [&] {
             QVMaterial *line = db->createMaterial();
             line->setQuantity(Decimal::fromInt64(2));
             line->setPrice(Decimal::fromInt64(7));
             line->setInvoice(invoices[4]);
             // 2 x 7 adds 14, so the first time round invoice 4 goes from 63 to 77.
             invoices[4]->updateCachedValues();
         }},
        {"a deletion", [&] { db->deleteObject(invoices[0]); }},
    };
    // One instance lives through all steps and slice sizes, so totals kept from an earlier step
    // are there to be wrongly reused if a change goes unnoticed.
    QVConvertedTotals kept;
    // One invoice at a time, three at a time (three calls for seven invoices), and more than the
    // list holds, which converts all in one call.
    for (qsizetype slice : {1, 3, 100}) {
        for (const Step &step : steps) {
            // The result is ignored on purpose: with a slice of 1 or 3 the work is left half done,
            // and the change below falls between two slices. With 100 it falls after the last one.
            kept.prepare(all, home, slice);
            db->beginUndoGroupingWithName(QString::fromLatin1(step.what));
            step.change();
            db->endUndoGrouping();
            document->managedObjectContext()->processPendingChanges();
            // prepare does one slice per call and returns true once the whole list is ready.
            while (!kept.prepare(all, home, slice)) {
            }
            for (const QVariantList *shown : {&all, &some}) {
                QMap<QString, int> keptLeftOut;
                QMap<QString, int> freshLeftOut;
                const Decimal sum = kept.sum(*shown, all, home, &keptLeftOut);
                // A new instance has nothing kept, so its sum and its left-out counts are the
                // reference.
                const Decimal fresh = QVConvertedTotals().sum(*shown, all, home, &freshLeftOut);
                EXPECT_EQ(sum.compare(fresh), 0) << step.what << ", slices of " << slice << ": "
                                                 << sum.toString().toStdString() << " " << fresh.toString().toStdString();
                EXPECT_EQ(keptLeftOut, freshLeftOut) << step.what;
            }
        }
    }
}

// A long list fresh from the file is summed from the stored totals, without
// loading its invoices, to the same sum and the same left-out counts as the
// invoices loaded give.
TEST_F(InvoiceGridTest, ALongListIsSummedFromTheFileAsItsInvoicesWouldSumLoaded)
{
    const Currencies currencies = threeCurrencies(db);
    QVCurrency *home = currencies.home;
    ASSERT_NE(home, nullptr);
    QVCurrency *euro = currencies.euro;
    QVCurrency *yen = currencies.yen;
    for (int i = 0; i < 300; ++i) {
        // Every third without a client; of the others, some in euros, some in yen.
        QVInvoice *invoice = make({QStringLiteral("%1").arg(i), i % 3 ? QStringLiteral("Client %1").arg(i) : QString(),
                                   1, false, i % 40 - 20, 17 + 13 * (i % 23)});
        // Of the 100 invoices this picks, the 50 odd ones go to the second currency and the 50
        // even ones to yen.
        if (i % 3 == 1)
            invoice->client()->setCurrencyRelationship(i % 2 ? euro : yen);
    }
    const FreshRead fresh = readAfresh(QStringLiteral("many"));
    ASSERT_TRUE(fresh.context);
    QVCurrency *freshHome = QVContextDatabase::getDefaultCurrencyInContext(fresh.context.get());
    ASSERT_NE(freshHome, nullptr);
    const QList<QVInvoice *> &invoices = fresh.invoices;
    ASSERT_EQ(invoices.size(), 300);
    const auto faults = [&] { return faultsAmong(invoices); };
    // A margin below 300, so that a few invoices may have been loaded by fetching the list without
    // spoiling the test.
    ASSERT_GT(faults(), 250);
    // One client, loaded and changed and not saved, is in yen now: its
    // invoice, still not loaded, follows the client as it is, not as stored.
    platform::FetchRequest named(QStringLiteral("Client"));
    // Client names contain the running number and are compared whole, so exactly one client
    // matches. Number 5 had no currency set, so the change adds one to the yen invoices.
    named.setPredicate(platform::Predicate::predicateWithFormat(QStringLiteral("company == %@"), {QStringLiteral("Client 5")}));
    const platform::ObjectList changed = fresh.context->executeFetchRequest(named);
    ASSERT_EQ(changed.size(), 1);
    dynamic_cast<QVClient *>(changed.first())
        ->setCurrencyRelationship(QVContextDatabase::getCurrencyWithCode(QStringLiteral("JPY"), fresh.context.get()));
    // Counts the clients the context has really loaded; those it knows just as references are
    // faults and are left out.
    const auto loadedClients = [&] {
        const platform::ObjectList registered = fresh.context->registeredObjects();
        return std::count_if(registered.begin(), registered.end(), [](platform::ManagedObject *object) {
            return dynamic_cast<QVClient *>(object) && !object->isFault();
        });
    };
    const QVariantList all = variants(invoices);
    // Every third by position in the fetched list, which is ordered by due date. The loop that
    // works out the expected sums uses the same positions.
    QVariantList some;
    for (qsizetype i = 0; i < all.size(); i += 3)
        some.append(all.at(i));
    QVConvertedTotals kept;
    QMap<QString, int> leftOut;
    QMap<QString, int> someLeftOut;
    const Decimal sum = kept.sum(all, all, freshHome, &leftOut);
    const Decimal someSum = kept.sum(some, all, freshHome, &someLeftOut);
    // This has to be checked before the loop below, because convertedTotal loads the invoices it
    // is asked about.
    EXPECT_GT(faults(), 250) << "summed without loading the invoices";
    EXPECT_LT(loadedClients(), 10) << "nor their clients";

    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(freshHome->code());
    Decimal expected;
    Decimal someExpected;
    int yenInvoices = 0;
    int someYenInvoices = 0;
    for (qsizetype i = 0; i < invoices.size(); ++i) {
        const std::optional<Decimal> converted = invoices[i]->convertedTotal(freshHome);
        if (converted)
            expected = expected.add(*converted, &behavior);
        else
            ++yenInvoices;
        if (i % 3 == 0) {
            if (converted)
                someExpected = someExpected.add(*converted, &behavior);
            else
                ++someYenInvoices;
        }
    }
    EXPECT_EQ(sum.compare(expected), 0) << sum.toString().toStdString() << " " << expected.toString().toStdString();
    EXPECT_EQ(someSum.compare(someExpected), 0);
    // The 50 even ones from the setup and the invoice of Client 5, whose change was not saved. A
    // sum that took the client from the file would give 50.
    EXPECT_EQ(yenInvoices, 51);
    EXPECT_EQ(leftOut, (QMap<QString, int>{{QStringLiteral("JPY"), yenInvoices}}));
    EXPECT_EQ(someLeftOut, (QMap<QString, int>{{QStringLiteral("JPY"), someYenInvoices}}));
}

// After a long list's first sum, a change of some of its invoices (typed,
// saved, another program's commit followed) is summed again with those
// invoices' totals alone worked out again; a change of what converts them
// all (a rate, a client's currency) works them all out again. Every sum is
// the one a fresh instance gives.
TEST_F(InvoiceGridTest, AfterAChangeOfSomeInvoicesOnlyTheirTotalsAreTakenAgain)
{
    const Currencies currencies = threeCurrencies(db);
    ASSERT_NE(currencies.euro, nullptr);
    for (int i = 0; i < 300; ++i) {
        QVInvoice *invoice = make({QStringLiteral("%1").arg(i), QStringLiteral("Client %1").arg(i), 1, false,
                                   i % 40 - 20, 17 + 13 * (i % 23)});
        if (i % 4 == 1)
            invoice->client()->setCurrencyRelationship(currencies.euro);
    }
    // Saved as a copy, the document's objects are read again: what is
    // wanted of them is taken first.
    const QString euroCode = currencies.euro->code();
    // The context holds its state, so another program's commit is not seen until followFile is
    // called. One of the steps below depends on that.
    const FreshRead fresh = readAfresh(QStringLiteral("kept"), true);
    ASSERT_TRUE(fresh.context);
    platform::Context &context = *fresh.context;
    QVCurrency *home = QVContextDatabase::getDefaultCurrencyInContext(&context);
    ASSERT_NE(home, nullptr);
    QVCurrency *euro = nullptr;
    for (QVCurrency *currency : QVContextDatabase::getCurrenciesInContext(&context))
        if (currency->code() == euroCode)
            euro = currency;
    ASSERT_NE(euro, nullptr);
    ASSERT_GT(faultsAmong(fresh.invoices), 250);
    const QVariantList all = variants(fresh.invoices);
    QVConvertedTotals kept;
    // The counter is static and goes on counting across instances and tests, so only differences
    // are compared.
    const quint64 first = QVConvertedTotals::sharesWorkedOutForTesting();
    kept.sum(all, all, home);
    ASSERT_EQ(QVConvertedTotals::sharesWorkedOutForTesting() - first, 300u);
    // The object's key is the value of z_pk in the table, which lets the SQL below pick single
    // invoices.
    const auto keyOf = [](const QVInvoice *invoice) { return QByteArray::number(invoice->objectID().key()); };
    struct Step {
        const char *what;
        quint64 worksOut;
        std::function<void()> change;
    };
    // The expected numbers: one for a typed total, none for saving what was already summed, two
    // for the two rows written from outside, and all 300 when a rate or a client's currency
    // changes.
    const Step steps[] = {
        {"an invoice's total typed", 1, [&] { fresh.invoices[5]->setTotal(Decimal(777)); }},
        {"saved", 0, [&] { EXPECT_TRUE(context.save()); }},
        {"another program's commit followed", 2,
         [&] {
             sqlite3 *program = nullptr;
             // A second connection to the same file plays the other program. The busy timeout lets
             // it wait up to five seconds for a lock instead of failing at once.
             ASSERT_EQ(sqlite3_open(QFile::encodeName(fresh.store->path()).constData(), &program), SQLITE_OK);
             sqlite3_busy_timeout(program, 5000);
             const QByteArray sql = "UPDATE \"Invoice\" SET total = '4321' WHERE z_pk IN (" + keyOf(fresh.invoices[9])
                 + "," + keyOf(fresh.invoices[10]) + ")";
             EXPECT_EQ(sqlite3_exec(program, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(program);
             platform::Context::FileChanges changes;
             // The context takes in the foreign commit and reports what changed: exactly the two
             // rows of the UPDATE, and not the whole list.
             EXPECT_TRUE(context.followFile(&changes));
             EXPECT_EQ(changes.updated.size(), 2);
         }},
        {"a rate", 300,
         [&] {
             QVCurrencyRate *rate = QVContextDatabase::findCurrencyRateFromCurrency(euro, home, &context);
             ASSERT_NE(rate, nullptr);
             rate->setOneFromInTo(Decimal::fromParts(9125, -4));
         }},
        {"a client's currency", 300,
         [&] {
             // Looks for the first client not yet in the second currency, so that the step really
             // changes something. Once one is found, the test on client skips the rest of the
             // list.
             QVClient *client = nullptr;
             for (QVInvoice *invoice : fresh.invoices)
                 if (!client && invoice->client() && invoice->client()->currencyRelationship() != euro)
                     client = invoice->client();
             ASSERT_NE(client, nullptr);
             client->setCurrencyRelationship(euro);
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        context.processPendingChanges();
        // Read after the change and its processing, so that just the work done by the sum is
        // counted.
        const quint64 before = QVConvertedTotals::sharesWorkedOutForTesting();
        QMap<QString, int> keptLeftOut;
        const Decimal sum = kept.sum(all, all, home, &keptLeftOut);
        // Checked before the fresh instance sums below, because that one works out all its totals
        // and raises the same counter.
        EXPECT_EQ(QVConvertedTotals::sharesWorkedOutForTesting() - before, step.worksOut);
        QMap<QString, int> freshLeftOut;
        const Decimal afresh = QVConvertedTotals().sum(all, all, home, &freshLeftOut);
        EXPECT_EQ(sum.compare(afresh), 0) << sum.toString().toStdString() << " " << afresh.toString().toStdString();
        EXPECT_EQ(keptLeftOut, freshLeftOut);
    }
}

TEST_F(InvoiceGridTest, TheTotalsReadAsTheDocumentOpensServeTheFirstSumOfTheFileAsItIsThen)
{
    // A long list of invoices not loaded is summed from the file. The file
    // read on another thread as the document opened serves that sum while
    // it is the file the context reads; once it is not (saved to since by
    // another context of the process, or written by another program and
    // read again by the context), the sum reads it again. A context that
    // holds its state sums that state, whatever another program wrote
    // before the reading began.
    for (int i = 0; i < 300; ++i)
        make({QStringLiteral("%1").arg(i), QStringLiteral("Client %1").arg(i % 7), 1, false, i % 40 - 20, 10 + i});
    // The four cases differ in who writes the file and when. In the first three the reading comes
    // before any write; in the last the other program writes before the reading begins.
    enum class Since { Nothing, SavedHere, WrittenElsewhereAndReadAgain, WrittenElsewhereWhileHeld };
    const struct {
        const char *name;
        Since since;
        // Whether the sum must show the totals of 1000 written later. The original totals 10 + i
        // add up to 47850, the new ones to 300000, so the two cannot be confused.
        bool newTotals;
    } cases[] = {
        {"as it was", Since::Nothing, false},
        {"saved to since", Since::SavedHere, true},
        {"written by another program, then read again", Since::WrittenElsewhereAndReadAgain, true},
        {"written by another program while the context holds its state", Since::WrittenElsewhereWhileHeld, false},
    };
    // Another program sets every invoice's stored total.
    const auto writeElsewhere = [](const QString &path) {
        // An ASSERT in a lambda leaves the lambda and not the test, which is why the calls below
        // are wrapped in ASSERT_NO_FATAL_FAILURE.
        sqlite3 *program = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &program), SQLITE_OK);
        sqlite3_busy_timeout(program, 5000);
        EXPECT_EQ(sqlite3_exec(program, "UPDATE \"Invoice\" SET total = '1000'", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(program);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case's number makes the file name, so each case has a file of its own. The context
        // holds its state in the last case alone.
        const FreshRead fresh = readAfresh(QString::number(int(c.since)), c.since == Since::WrittenElsewhereWhileHeld);
        ASSERT_TRUE(fresh.context);
        QVCurrency *home = QVContextDatabase::getDefaultCurrencyInContext(fresh.context.get());
        ASSERT_NE(home, nullptr);
        ASSERT_GT(faultsAmong(fresh.invoices), 250);
        // The other program writes after the list was read, before the
        // stored totals are: the opening's race.
        if (c.since == Since::WrittenElsewhereWhileHeld) {
            ASSERT_NO_FATAL_FAILURE(writeElsewhere(fresh.store->path()));
        }
        // Noted before the reading starts: when it is over, the store must have as many holders as
        // before, or the file would stay open for its sake.
        const long holders = fresh.store.use_count();
        QVConvertedTotals::readStoredTotalsMeanwhile(fresh.context.get());
        QVConvertedTotals::waitForStoredTotalsRead();
        // Still true although the reading has finished: it stays registered for the context until
        // a sum takes it, and the check after the sum expects it to be gone.
        EXPECT_TRUE(QVConvertedTotals::storedTotalsUnderWay(fresh.context.get()));
        EXPECT_EQ(fresh.store.use_count(), holders) << "the reading done still holds the file open";
        if (c.since == Since::SavedHere) {
            // A second context on the same store: it changes the file within the process, and the
            // first context's list is not told.
            std::unique_ptr<platform::Context> other =
                platform::Context::create(fresh.store, platform::Context::ConcurrencyType::MainQueue);
            ASSERT_TRUE(other);
            const QList<QVInvoice *> theirs = QVContextDatabase::getInvoicesSortedByDueDateInArchive(false, other.get());
            ASSERT_EQ(theirs.size(), 300);
            for (QVInvoice *invoice : theirs)
                invoice->setTotal(Decimal(1000));
            ASSERT_TRUE(other->save());
        } else if (c.since == Since::WrittenElsewhereAndReadAgain) {
            ASSERT_NO_FATAL_FAILURE(writeElsewhere(fresh.store->path()));
            // After the reset the context reads the file anew and sees the other program's totals,
            // so the earlier reading no longer fits.
            fresh.context->reset();
        }
        // A new instance finds the reading as well, since it is looked up by context and not kept
        // in the instance that sums.
        const Decimal sum = QVConvertedTotals().sum(variants(fresh.invoices), variants(fresh.invoices), home);
        EXPECT_FALSE(QVConvertedTotals::storedTotalsUnderWay(fresh.context.get())) << "the reading was not taken";
        EXPECT_GT(faultsAmong(fresh.invoices), 250) << "summed without loading the invoices";
        Decimal expected;
        for (QVInvoice *invoice : fresh.invoices) {
            // Refreshed before it is asked, so that the expected total comes from what the context
            // reads now and not from values loaded earlier.
            fresh.context->refreshObject(invoice, false);
            const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(home->code());
            expected = expected.add(invoice->convertedTotal(home).value_or(Decimal()), &behavior);
        }
        EXPECT_EQ(sum.compare(expected), 0) << sum.toString().toStdString() << " " << expected.toString().toStdString();
        EXPECT_EQ(sum.compare(Decimal(300000)) == 0, c.newTotals) << sum.toString().toStdString();
    }
}

TEST_F(InvoiceGridTest, ShowingTotalsWithoutARateChangesNothingInTheDocument)
{
    QVCurrency *home = db->getDefaultCurrency();
    ASSERT_NE(home, nullptr);
    QVCurrency *other = db->createCurrency();
    // A currency that differs from home and for which no rate is stored, which is the point of the
    // test: looking for the rate must not create a record.
    other->setCode(home->code() == QStringLiteral("JPY") ? QStringLiteral("CHF") : QStringLiteral("JPY"));
    QVInvoice *foreign = make({QStringLiteral("F-1"), QStringLiteral("Far Away"), 1, false, -3, 40});
    foreign->client()->setCurrencyRelationship(other);
    QVInvoice *archived = make({QStringLiteral("F-2"), QStringLiteral("Far Away"), 1, true, -3, 60});
    // Replaces the client that came with the invoice, so that the archived one is in the foreign
    // currency too and both parts of the header meet the missing rate.
    archived->setClient(foreign->client());
    show({foreign}, {archived}, true);
    document->managedObjectContext()->processPendingChanges();
    forgetUndo();
    // Making the invoices marked the document as edited. The mark is cleared last, so that
    // anything found at the end comes from showing the totals.
    document->updateChangeCount(platform::Document::ChangeType::Cleared);
    const qsizetype records = db->fetchEntityCustom(QStringLiteral("CurrencyRate")).size();

    grid->reload();
    EXPECT_FALSE(grid->headerLine().isEmpty());
    grid->selectIndex(0);
    EXPECT_FALSE(grid->headerLine().isEmpty());
    // totalInCurrency falls back to the plain 40 when there is no rate, whereas convertedTotal
    // gives no value; neither may store anything.
    EXPECT_EQ(foreign->totalInCurrency(home).compare(Decimal::fromInt64(40)), 0) << "no rate: unconverted";
    // Settles pending changes and runs waiting events, so that a record, an undo step or an edited
    // mark made late would still be caught.
    document->managedObjectContext()->processPendingChanges();
    QCoreApplication::processEvents();

    EXPECT_EQ(db->fetchEntityCustom(QStringLiteral("CurrencyRate")).size(), records) << "no rate record made";
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(InvoiceGridTest, InvoicesDraggedFromAnotherWindowArriveAsTheSameInvoices)
{
    // Two invoices in another document's table, dragged out as the table
    // drags rows.
    QVDocument *other = newDocument(true);
    ASSERT_NE(other, nullptr);
    auto *table = new QVInvoiceTableView(QRectF(0, 0, 700, 300));
    other->mainWindow()->contentView()->addSubview(table);
    table->awakeFromNib();
    QList<QVInvoice *> sources;
    for (const char *number : {"2026-041", "2026-042"}) {
        QVInvoice *invoice = other->database()->createInvoice();
        invoice->setIdentification(QString::fromLatin1(number));
        invoice->setDate(platform::Date::fromSecondsSinceEpoch(1'780'000'000));
        // Two lines of 40 and 2 make a total of 42, and both the number of lines and the total are
        // checked after the drop.
        for (int price : {40, 2}) {
            QVMaterial *line = other->database()->createMaterial();
            line->setName(QStringLiteral("Line"));
            line->setQuantity(Decimal::fromInt64(1));
            line->setPrice(Decimal::fromInt64(price));
            line->setInvoice(invoice);
        }
        invoice->updateCachedValues();
        sources.append(invoice);
    }
    table->setItems(sources);
    table->setArchived({});
    table->reload();
    QByteArray carried;
    QStringList formats;
    // Takes the place of the real drag and copies the bytes out while the drag exists. It is
    // removed right after dragRows, before any ASSERT can end the test.
    platform::DraggingSession::setRunner([&](QDrag *drag, Qt::DropActions) {
        formats = drag->mimeData()->formats();
        carried = drag->mimeData()->data(platform::Pasteboard::mimeTypeForType(QVInvoiceDropImporter::invoiceDragType()));
        return Qt::CopyAction;
    });
    const bool started = table->table()->dragRows(
        {0, 1}, platform::Event::mouseEvent(platform::Event::LeftMouseDragged, QPointF(30, 30), 0,
                                            other->mainWindow()));
    platform::DraggingSession::setRunner({});
    ASSERT_TRUE(started);
    ASSERT_FALSE(carried.isEmpty()) << formats.join(' ').toStdString();

    // Only bytes cross to another running copy: the drop reads what arrives.
    show({}, {}, false);
    forgetUndo();
    Drag arriving;
    // Built from pointer and size, the array is a deep copy that shares nothing with the one taken
    // from the drag.
    arriving.with(QVInvoiceDropImporter::invoiceDragType(), QByteArray(carried.constData(), carried.size()));
    EXPECT_EQ(grid->draggingEntered(arriving.info()), platform::Pasteboard::DragOperationCopy);
    EXPECT_TRUE(grid->performDragOperation(arriving.info()));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Invoices"));
    QList<QVInvoice *> arrived;
    for (QVInvoice *invoice : db->getInvoices()) {
        // Both numbers begin this way, which sets the arrived invoices apart from others in the
        // document.
        if (invoice->identification().startsWith(QStringLiteral("2026-04")))
            arrived.append(invoice);
    }
    ASSERT_EQ(arrived.size(), 2);
    for (QVInvoice *invoice : arrived) {
        // The arrived invoices must be objects of the receiving document, not the sources
        // themselves, with the date, lines and total carried over.
        EXPECT_EQ(invoice->managedObjectContext(), document->managedObjectContext());
        EXPECT_EQ(invoice->date(), sources.first()->date());
        EXPECT_EQ(invoice->items().size(), 2);
        EXPECT_EQ(invoice->total().value_or(Decimal()).compare(Decimal::fromInt64(42)), 0);
    }
}

// Nothing is read for a search while the window is not on screen: its first
// frame goes first. Once the window shows, every invoice is made ready.
TEST_F(InvoiceGridTest, ASearchIsMadeReadyOnlyOnceTheWindowIsOnScreen)
{
    // Enough that the header sums what the cards in view leave unread from
    // the file, without reading it.
    for (int i = 0; i < 600; ++i)
        make({QStringLiteral("%1").arg(i), QStringLiteral("Client %1").arg(i)});
    const FreshRead fresh = readAfresh(QStringLiteral("ready"));
    const QList<QVInvoice *> &invoices = fresh.invoices;
    ASSERT_EQ(invoices.size(), 600);
    const auto faults = [&] { return faultsAmong(invoices); };
    // Runs the event loop until the condition holds or the time is up, at most ten milliseconds
    // per round. It does not say which of the two happened, so the caller checks afterwards.
    const auto spin = [](int milliseconds, const std::function<bool()> &until) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < milliseconds && !until())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    window->orderOut();
    // Off screen is when the window system says so: a window just hidden
    // is still exposed until its news arrives.
    spin(2000, [&] { return !window->isVisible() && !(window->windowHandle() && window->windowHandle()->isExposed()); });
    grid->setItems(variants(invoices));
    grid->setArchivedItems({});
    grid->reload();
    // The cards in view are read; the rest wait.
    const qsizetype waiting = faults();
    // If the cards in view had loaded all 600, there would be nothing left to wait for and the
    // checks below would be empty.
    ASSERT_GT(waiting, 0);
    // The condition stays false, so the loop runs for the full 300 milliseconds and gives a
    // premature reading its chance to happen.
    spin(300, [] { return false; });
    EXPECT_EQ(faults(), waiting) << "made ready before the window showed";

    window->orderFront();
    // Ends as soon as no invoice is left to load; five seconds is the limit and not the expected
    // time.
    spin(5000, [&] { return faults() == 0; });
    EXPECT_EQ(faults(), 0) << "made ready once the window showed";
    // The screen empties its grid before the invoices' context goes.
    grid->setItems({});
    // Must happen here and not in TearDown: fresh is destroyed when the test body ends, before
    // TearDown runs, and the cards would then refer to invoices of a context that is gone.
    grid->reload();
}
