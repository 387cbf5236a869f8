// An amount typed into a field the user edits (an invoice line's rate) is
// shown whole once the typing ends, however long: the field draws it
// smaller rather than cut its digits, as the totals beside it do.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "kit/ZVTextField.h"
#include "platform/graphics/StyledText.h"
#include "controls/QVTextField.h"
#include "model/QVItem.h"
#include "kit/ZVLabel.h"
#include "model/QVInvoice.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"
#include "screens/invoices/QVInvoiceInfoTotalView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QRegion>
#include <QRegularExpression>

namespace {

class AmountFieldJourney : public JourneyFixture {
protected:
    // The row of the invoice shown that holds the line.
    QVInvoiceViewItem *rowOf(QVItem *line) const
    {
        for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window))
            if (row->item() == line)
                return row;
        return nullptr;
    }

    // Opens an invoice with lines and types the rate into its first line as
    // the user does (a double click, the whole text selected, the digits,
    // Tab on). The line; none when there is none to type into.
    QVItem *typeFirstLineRate(const QString &rate)
    {
        open = invoiceWithLines();
        if (!open)
            return nullptr;
        document->groupsController()->selectInvoices();
        settle();
        document->invoicesController()->switchToInvoiceInfoView(open);
        settle();
        QVItem *line = open->items().value(0);
        QVInvoiceViewItem *row = rowOf(line);
        if (!row || !row->price() || !row->price()->field())
            return nullptr;
        doubleClick(row->price()->field());
        key(Qt::Key_A, Qt::ControlModifier);
        type(rate);
        key(Qt::Key_Tab);
        return line;
    }

    QVInvoice *open = nullptr;
};

// Every amount label the user sees holds each digit of its amount: the text
// drawn is the whole text, in whatever size it takes. Says which are cut.
std::string cutLabels(const QList<QPair<const char *, ZVLabel *>> &labels)
{
    std::string cut;
    for (const auto &[name, label] : labels) {
        if (!label || label->isHidden() || label->text().isEmpty())
            continue;
        const QString shown = label->textShown().string();
        if (shown != label->text())
            cut += std::string(name) + " shows \"" + shown.toStdString() + "\" of \"" + label->text().toStdString()
                   + "\"\n";
    }
    return cut;
}

// The line's rate, typed huge as the user does (a double click, the whole
// text selected, the digits, Tab on), is shown whole once the typing ends:
// the value drawn fits the part of the field one sees.
TEST_F(AmountFieldJourney, AHugeRateTypedIntoAnInvoiceLineShowsWhole)
{
    QVItem *line = typeFirstLineRate(QStringLiteral("1234567890.12"));
    ASSERT_NE(line, nullptr) << "no invoice line to type into";
    // The row may have been made again meanwhile.
    QVInvoiceViewItem *row = rowOf(line);
    ASSERT_TRUE(row && row->price() && row->price()->field());
    ZVTextField *rate = row->price()->field();
    ASSERT_TRUE(rate->isVisible() && !rate->isEditing());
    const QString text = rate->stringValue();
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    ASSERT_EQ(digits, QStringLiteral("123456789012")) << "the rate shows " << text.toStdString();
    const platform::StyledText shown = rate->valueShown();
    EXPECT_EQ(shown.string(), text);
    // Where the text goes, clipped to what the window shows of the field.
    const QRectF room = rate->textRect().intersected(QRectF(rate->visibleRegion().boundingRect()));
    EXPECT_LE(shown.size().width(), room.width())
        << text.toStdString() << " is cut: " << shown.size().width() << " points wide in " << room.width();
}

// A line's rate typed huge as the user types it: the line's total,
// the totals under the lines and the invoice's card in the list show every
// digit, however small they must be drawn to fit.
TEST_F(AmountFieldJourney, AHugeLineShowsEveryDigitOfItsAmountsUnderTheLinesAndOnTheCard)
{
    QVItem *line = typeFirstLineRate(QStringLiteral("9999999999999999999.99"));
    ASSERT_NE(line, nullptr) << "no invoice line to type into";
    ASSERT_TRUE(waitFor([this] { return open->total().value_or(platform::Decimal()) > platform::Decimal(1000000000); }))
        << "the typed rate did not reach the invoice";
    settle();
    QVInvoiceViewItem *row = rowOf(line);
    auto *totals = firstView<QVInvoiceInfoTotalView>(window);
    ASSERT_TRUE(row && totals);
    QList<QPair<const char *, ZVLabel *>> labels = {{"the line's total", row->total()},
                                                    {"the subtotal", totals->subTotal()},
                                                    {"the total", totals->total()},
                                                    {"what is left", totals->left()},
                                                    {"the second tax", totals->tax2Total()}};
    for (qsizetype i = 1; i < totals->taxLabels().size(); i += 3)
        labels.append({"a tax", totals->taxLabels().at(i)});
    EXPECT_EQ(cutLabels(labels), std::string()) << "amounts are cut under the lines";

    document->groupsController()->selectInvoices();
    settle();
    document->invoicesController()->switchToGridView();
    settle();
    QVInvoiceGridViewItem *card = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QVInvoiceGridViewItem *candidate : viewsOf<QVInvoiceGridViewItem>(window))
            if (candidate->item() == open)
                card = candidate;
        return card != nullptr;
    })) << "the invoice has no card in the list";
    ASSERT_FALSE(card->totalValueLabel()->text().isEmpty());
    EXPECT_EQ(cutLabels({{"the card's total", card->totalValueLabel()}, {"the card's amount left", card->leftValueLabel()}}),
              std::string())
        << "amounts are cut on the card";
}

} // namespace
