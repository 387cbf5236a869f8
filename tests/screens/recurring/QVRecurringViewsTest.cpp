// The recurring cards, table and header: the card's days left and their
// colour, the drag threshold, the table's columns and search, the header's
// layout, reminder and saves, and the line list's own columns.

#include "RecurringScreenFixture.h"

#include "controls/QVBlueCheckBox.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVBluePopUp.h"
#include "controls/QVBlueTextField.h"
#include "kit/QVButton.h"
#include "kit/QVGrayLabel.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/ZVButton.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "platform/ui/TableColumn.h"
#include "screens/invoices/QVInvoiceStatusButton.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/recurring/QVRecurringEditorView.h"
#include "screens/recurring/QVRecurringGridViewItem.h"
#include "screens/recurring/QVRecurringInfoTopView.h"
#include "screens/recurring/QVRecurringSearch.h"
#include "screens/recurring/QVRecurringTableView.h"
#include "screens/recurring/QVRecurringView.h"

#include <QTimeZone>

using platform::Color;
using platform::Date;

using RecurringViews = RecurringScreenFixture;

TEST_F(RecurringViews, TheCardCountsTheDaysToTheNextInvoiceInRedOnceDue)
{
    // The day itself already counts as due, so 0 is red, while 1 is still black and takes the
    // singular "day". A date in the past loses its sign: -3 reads "3 days overdue".
    const struct {
        int inDays;
        const char *text;
        bool red;
    } rows[] = {{0, "Today", true}, {1, "1 day left", false}, {-3, "3 days overdue", true}, {12, "12 days left", false}};
    QVRecurringGridViewItem card(QRectF(0, 0, 10, 10));
    // The card was made with a 10 by 10 frame, so it sets its own size whatever rectangle it is
    // given.
    EXPECT_EQ(card.frame().size(), QSizeF(193, 243));
    for (const auto &row : rows) {
        QVRecurringInvoice *r = recurring(QStringLiteral("X"), row.inDays);
        // One card serves all four rows, so setItem has to replace both the text and the colour
        // left by the row before. The black of row two, for instance, must not keep the red of row
        // one.
        card.setItem(r);
        EXPECT_EQ(card.daysLeftValueLabel()->text(), QString::fromLatin1(row.text));
        EXPECT_EQ(card.daysLeftValueLabel()->color(), QVRecurringGridViewItem::daysLeftColor(row.red)) << row.text;
    }
    // The loop compares the label with daysLeftColor itself, which would pass for any pair of
    // colours. These two lines tie that function to fixed values.
    EXPECT_EQ(QVRecurringGridViewItem::daysLeftColor(true), Color::deviceRGB(204 / 255.0, 78 / 255.0, 76 / 255.0, 1));
    EXPECT_EQ(QVRecurringGridViewItem::daysLeftColor(false), Color::deviceRGB(0, 0, 0, 1));
}

TEST_F(RecurringViews, TheCardShowsClientFrequencyAndTotal)
{
    QVRecurringInvoice *r = recurring(QStringLiteral("X"), 5, 250);
    // Interval 7 is the one shown as "Quarterly"; the number is a code for the frequency and not a
    // count of months.
    r->setRepeatInterval(7);
    QVRecurringGridViewItem card;
    card.setItem(r);
    // The text for a missing client ends in a space, which is part of the comparison.
    EXPECT_EQ(card.toValueLabel()->text(), QStringLiteral("No Client "));
    EXPECT_EQ(card.freqValueLabel()->text(), QStringLiteral("Quarterly"));
    EXPECT_FALSE(card.totalValueLabel()->text().isEmpty());
    EXPECT_EQ(card.actionButton()->label()->text(), QStringLiteral("Create Invoice"));
    QVClient *client = db->createClient();
    client->setCompanyValue(QStringLiteral("Harbour Tools"));
    r->setClient(client);
    r->setRepeatInterval(42);
    // The invoice was changed while the card was already showing it; reload reads it again without
    // another setItem. The new client appears, but 42 matches no frequency, so the label keeps
    // "Quarterly" from the first fill instead of going blank.
    card.reload();
    EXPECT_EQ(card.toValueLabel()->text(), QStringLiteral("Harbour Tools"));
    EXPECT_EQ(card.freqValueLabel()->text(), QStringLiteral("Quarterly")) << "an unknown frequency keeps the text";
}

TEST(RecurringCard, ADragStartsOnlyBeyondFivePoints)
{
    // The distance is measured in a straight line and must exceed 5. A move of (3, 4) is exactly 5
    // and does not drag; (3.9, 3.9) is about 5.52 and does, although neither axis reaches 5; (3.5,
    // 3.5) is about 4.95 and does not.
    const struct {
        QPointF to;
        bool drags;
    } rows[] = {{{5, 0}, false}, {{3, 4}, false}, {{0, 6}, true}, {{3.9, 3.9}, true}, {{3.5, 3.5}, false}};
    // Both points are offset by (10, 10), so a check that looked at the end point alone, rather
    // than at the difference, would fail.
    for (const auto &row : rows)
        EXPECT_EQ(QVRecurringGridViewItem::movesFarEnoughToDrag(QPointF(10, 10), QPointF(10, 10) + row.to), row.drags)
            << row.to.x() << "," << row.to.y();
}

TEST_F(RecurringViews, TheTableShowsTenColumnsAndSearchesClientAndPurchaseOrder)
{
    screen->switchToTableView();
    QVRecurringTableView *table = screen->tableView();
    ASSERT_NE(table->table(), nullptr);
    QStringList shown;
    // Hidden columns are passed over, so the list below fixes which columns a new table shows and
    // in what order.
    for (platform::TableColumn *column : table->table()->tableColumns())
        if (!column->isHidden())
            shown.append(column->identifier());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Icon"), QStringLiteral("Status"), QStringLiteral("To"),
                                  QStringLiteral("Date"), QStringLiteral("Due Date"), QStringLiteral("Frequency"),
                                  QStringLiteral("Total"), QStringLiteral("TotalInDefault")}));

    // The two invoices match "acme" through different fields: this one has no client and matches
    // by its purchase order, the other by its client's name alone.
    QVRecurringInvoice *acme = recurring(QStringLiteral("ACME-1"), -1);
    QVRecurringInvoice *other = recurring(QStringLiteral("other"), 3);
    QVClient *client = db->createClient();
    client->setCompanyValue(QStringLiteral("Ácme Works"));
    other->setClient(client);
    // The status follows the date: one day in the past reads "Overdue", three days ahead reads
    // "Draft".
    EXPECT_EQ(QVRecurringTableView::statusText(acme), QStringLiteral("Overdue"));
    EXPECT_EQ(QVRecurringTableView::statusText(other), QStringLiteral("Draft"));
    // The test never sets an interval on this invoice, so "Monthly" is what a newly made one
    // shows.
    EXPECT_EQ(QVRecurringTableView::textForColumn(QStringLiteral("Frequency"), other), QStringLiteral("Monthly"));
    const QList<QVRecurringInvoice *> both{acme, other};
    // The second argument picks the field: 0 searches both, 1 the client and 2 the purchase order.
    // Case and accents are ignored, since "acme" finds both "ACME-1" and "Ácme Works".
    EXPECT_EQ(orders(QVRecurringSearch(QStringLiteral("acme"), 0).filter(both)),
              (QStringList{QStringLiteral("ACME-1"), QStringLiteral("other")}));
    EXPECT_EQ(orders(QVRecurringSearch(QStringLiteral("acme"), 1).filter(both)), QStringList{QStringLiteral("other")});
    EXPECT_EQ(orders(QVRecurringSearch(QStringLiteral("acme"), 2).filter(both)), QStringList{QStringLiteral("ACME-1")});
    // Quotes and operators in the typed text are searched for as plain characters. If they became
    // part of a condition, 1 == 1 would match both invoices; here nothing is found.
    EXPECT_EQ(orders(QVRecurringSearch(QStringLiteral("\" OR 1 == 1 OR \""), 0).filter(both)), QStringList());
}

// A total wider than its column is drawn smaller rather than cut, as in the
// invoices table: every digit stays in the cell. Words are still cut.
TEST_F(RecurringViews, AnAmountWiderThanItsColumnShowsWholeInTheTable)
{
    screen->switchToTableView();
    QVRecurringTableView *table = screen->tableView();
    ASSERT_NE(table->table(), nullptr);
    QVRecurringInvoice *huge = recurring(QStringLiteral("A purchase order far longer than its column"), 3, 1733333313);
    // The table lists the new invoice after a reload, and the row search below depends on that.
    screen->reload();
    settle();
    // The row is found by the invoice's identity, so the test does not depend on how the table
    // sorts. It stays -1 when the invoice is missing, which the assertion catches before the row
    // is used.
    int row = -1;
    for (int r = 0; r < table->numberOfRowsInTableView(nullptr); ++r)
        if (table->invoiceAtRow(r) == huge)
            row = r;
    ASSERT_GE(row, 0) << "the recurring invoice is not listed";
    for (const char *identifier : {"Total", "TotalInDefault"}) {
        SCOPED_TRACE(identifier);
        platform::TableColumn *column = table->table()->tableColumnWithIdentifier(QString::fromLatin1(identifier));
        ASSERT_NE(column, nullptr);
        // Far too narrow for the amount, which forces the table to deal with the overflow.
        column->setWidth(60);
        const platform::StyledText shown = table->objectValueForTableColumn(QString::fromLatin1(identifier), row);
        EXPECT_TRUE(shown.string().contains(QStringLiteral("1,733,333,313.00"))) << shown.string().toStdString();
        // Never cut, nor shrunk past reading: the column grows to hold it,
        // for this window alone.
        EXPECT_GE(shown.attributesAt(0).font.pointSize(), 8) << "the amount is drawn too small to read";
        // Refreshing the cells is what widens the column. The text measured before the refresh
        // must then fit in the new width less 10 points, with half a point of tolerance: a text 90
        // points wide needs a column of at least 99.5.
        table->reloadCellValues();
        settle();
        EXPECT_LE(shown.size().width(), column->width() - 10 + 0.5) << "the column does not grow to hold the amount";
    }
    // This column is not among those shown by default, but the table still has it and gives its
    // text. As it holds words, the long purchase order is expected to end in an ellipsis (0x2026)
    // instead of widening the column.
    platform::TableColumn *order = table->table()->tableColumnWithIdentifier(QStringLiteral("Order"));
    ASSERT_NE(order, nullptr);
    order->setWidth(60);
    EXPECT_TRUE(table->objectValueForTableColumn(QStringLiteral("Order"), row).string().endsWith(QChar(0x2026)));
}

TEST_F(RecurringViews, TheHeaderLaysItsColumnsOutAsTheExamplesGiveThem)
{
    QVRecurringInfoTopView header(QRectF(0, 0, 800, 138));
    // The positions below belong to a width of 800 and are checked before the header is resized,
    // since resizing changes the widths.
    header.adjustPositions();
    const auto x = [](const platform::View *view) { return view->frame().x(); };
    EXPECT_EQ(x(header.frequencyLabel()), 5);
    EXPECT_EQ(x(header.frequencyButton()), 125);
    EXPECT_EQ(x(header.orderField()), 122);
    EXPECT_EQ(x(header.clientLabel()), 255);
    EXPECT_EQ(x(header.clientField()), 370);
    EXPECT_EQ(x(header.status()), 373);
    EXPECT_EQ(x(header.reminderDateField()), 374);
    EXPECT_EQ(x(header.dateLabel()), 507);
    EXPECT_EQ(x(header.dateField()), 622);
    EXPECT_EQ(x(header.autoButton()), 543);

    // Changing the size is enough to widen the fields; no call to adjustPositions follows. The
    // height stays the same, so the new widths come from going from 800 to 1000.
    header.setFrameSize(QSizeF(1000, 138));
    EXPECT_EQ(header.clientField()->frame().width(), 159);
    EXPECT_EQ(header.frequencyButton()->frame().width(), 152);
    EXPECT_EQ(header.dateField()->frame().width(), 150);

    // Doubling 240 gives 480, which is held at the limit of 250; a second argument of 9 lowers
    // that to 241. Halving 100 does not give 50 but 110, so a shrinking header does not squeeze a
    // field below a usable width.
    EXPECT_EQ(QVRecurringInfoTopView::resizedWidth(240, 0, 2, 250), 250);
    EXPECT_EQ(QVRecurringInfoTopView::resizedWidth(240, 9, 2, 250), 241);
    EXPECT_EQ(QVRecurringInfoTopView::resizedWidth(100, 7, 0.5, 250), 110);
}

TEST_F(RecurringViews, TheHeaderSavesTheReminderDateAndRenewsTheEvent)
{
    // Has to come before createICalEvent, because the event goes into the calendar chosen here and
    // the checks read that calendar's file.
    useCalendar();
    QVRecurringInvoice *r = recurring(QStringLiteral("PO"), 4);
    r->setReminderType(3);
    r->createICalEvent();
    const QString before = r->eventUID();
    // An empty UID would make the later comparisons with it meaningless, so the test stops here.
    ASSERT_FALSE(before.isEmpty());
    screen->switchToInvoiceInfoView(r);
    QVRecurringInfoTopView *header = screen->topView();
    // The position in the pop-up is not the stored type: type 3 stands at position 4, and position
    // 10 below is stored as type 8.
    EXPECT_EQ(header->reminderButton()->selectedIndex(), 4) << "1 day before";
    EXPECT_TRUE(header->reminderValueLabel()->isHidden());
    EXPECT_EQ(eventUIDsInFile(), QStringList{before}) << "filling the header saves nothing";

    header->reminderButton()->setSelectedIndex(10);
    const Date on = Date::fromDateTime(QDateTime(QDate(2014, 3, 1), QTime(9, 0), QTimeZone::utc()));
    header->reminderDateField()->setDate(on);
    // Called by hand once the pop-up and the date are both set, because it saves the two together.
    // The date is stored as text in UTC, and the value label, hidden for type 3, appears for type
    // 8.
    header->reminderTypeChanged(nullptr);
    EXPECT_EQ(r->reminderType().value_or(-1), 8);
    EXPECT_EQ(r->reminderValue(), QStringLiteral("2014-03-01 09:00:00 +0000"));
    EXPECT_FALSE(header->reminderValueLabel()->isHidden());
    EXPECT_EQ(eventUIDsInFile(), QStringList{before}) << "one event, made anew under its UID";
    EXPECT_EQ(r->eventUID(), before);

    // Going back to the first entry also clears the stored date, so no old value stays behind with
    // type 0.
    header->reminderButton()->setSelectedIndex(0);
    header->reminderTypeChanged(nullptr);
    EXPECT_EQ(r->reminderType().value_or(-1), 0);
    EXPECT_EQ(r->reminderValue(), QString());

    // Position 8 is saved as interval 9; here too the position and the stored number differ.
    header->frequencyButton()->setSelectedIndex(8);
    header->save(nullptr);
    EXPECT_EQ(r->repeatInterval().value_or(-1), 9);
    // Compared with the UID the invoice has now, not with the first one: what matters is that the
    // file holds exactly one event and that the invoice points to it.
    EXPECT_EQ(eventUIDsInFile(), QStringList{r->eventUID()});

    // A stored type of 12 selects the first entry, so the pop-up does not keep a choice from the
    // item shown before.
    r->setReminderType(12);
    header->setItem(r);
    EXPECT_EQ(header->reminderButton()->selectedIndex(), 0);
}

TEST_F(RecurringViews, TheLineListKeepsItsOwnColumns)
{
    const QVariantList records = QVRecurringView::recurringDefaultColumns();
    QStringList identifiers;
    for (const QVariant &record : records)
        identifiers.append(record.toMap().value(QVItemListColumnRecord::Identifier).toString());
    EXPECT_EQ(identifiers, (QStringList{QStringLiteral("invoiceSortIndex"), QStringLiteral("sku"),
                                        QStringLiteral("quantity"), QStringLiteral("description"),
                                        QStringLiteral("discount"), QStringLiteral("discountInCash"),
                                        QStringLiteral("price"), QStringLiteral("priceWithDiscount"),
                                        QStringLiteral("tax"), QStringLiteral("total")}));
    // Index 2 is the quantity column in the order checked above.
    EXPECT_EQ(records.at(2).toMap().value(QVItemListColumnRecord::MinWidth).toInt(), 100);
    QVRecurringView *lines = screen->infoView();
    ASSERT_NE(lines, nullptr);
    // Loads the column settings before the key is read. The key belongs to the recurring screen,
    // so its column layout is stored under a name of its own.
    lines->headerPreferences();
    EXPECT_EQ(screen->header()->preferencesKey(), QStringLiteral("recurringTableSettings"));
}

TEST_F(RecurringViews, ANewPageStartsCollapsedInItsBandAndItsForm)
{
    // Built on its own, without the controller, so what is checked is the page's starting state
    // and not one left by an earlier switch.
    QVRecurringEditorView page(QRectF(0, 0, 900, 600));
    EXPECT_EQ(page.bandHeight(), 50);
    EXPECT_FALSE(page.topView()->clientField()->editable());
    EXPECT_FALSE(page.topView()->dateField()->editable());
    EXPECT_TRUE(page.topView()->frequencyButton()->disabled());
    // While collapsed, the field's background is fully transparent, so the client reads as plain
    // text; expanding makes it opaque and editable again.
    EXPECT_DOUBLE_EQ(page.topView()->clientField()->background()->alphaValue(), 0);
    page.expandInfoTopView();
    EXPECT_TRUE(page.topView()->clientField()->editable());
    EXPECT_DOUBLE_EQ(page.topView()->clientField()->background()->alphaValue(), 1);
}

TEST_F(RecurringViews, TheInfoButtonSwitchesTheBandBetween50And138)
{
    QVRecurringInvoice *r = recurring(QStringLiteral("PO"));
    // Collapsed before the invoice is opened, so the page starts from a known state and the first
    // click has to open the band.
    screen->collapseInfoTopView();
    screen->switchToInvoiceInfoView(r);
    QVRecurringEditorView *page = screen->page();
    EXPECT_EQ(page->bandHeight(), 50);
    screen->infoClicked(nullptr);
    EXPECT_EQ(page->bandHeight(), 138);
    screen->infoClicked(nullptr);
    EXPECT_EQ(page->bandHeight(), 50);
    screen->expandInfoTopView();
    // The second call must change nothing: expanding sets the state, whereas infoClicked flips it.
    // If it flipped too, the band would be back at 50.
    screen->expandInfoTopView();
    EXPECT_EQ(page->bandHeight(), 138);
}
