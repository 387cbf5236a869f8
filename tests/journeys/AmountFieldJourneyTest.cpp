// An amount typed into a field the user edits (an invoice line's rate) is
// shown whole once the typing ends, however long: the field draws it
// smaller rather than cut its digits, as the totals beside it do.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "kit/ZVTextField.h"
#include "platform/graphics/StyledText.h"
#include "controls/QVTextField.h"
#include "model/QVItem.h"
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
};

// The line's rate, typed huge as the user does (a double click, the whole
// text selected, the digits, Tab on), is shown whole once the typing ends:
// the value drawn fits the part of the field one sees.
TEST_F(AmountFieldJourney, AHugeRateTypedIntoAnInvoiceLineShowsWhole)
{
    QVInvoice *open = invoiceWithLines();
    ASSERT_NE(open, nullptr);
    document->groupsController()->selectInvoices();
    settle();
    document->invoicesController()->switchToInvoiceInfoView(open);
    settle();
    QVItem *line = open->items().value(0);
    QVInvoiceViewItem *row = rowOf(line);
    ASSERT_TRUE(row && row->price() && row->price()->field());
    doubleClick(row->price()->field());
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("1234567890.12"));
    key(Qt::Key_Tab);
    // The row may have been made again meanwhile.
    row = rowOf(line);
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

} // namespace
