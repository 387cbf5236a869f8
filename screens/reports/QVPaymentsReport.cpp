/*
 * Feeds the payments report to the QVReport base: which payments count, how they are shown and
 * where their cells sit. entries() wraps each payment of the period with its currency and amount,
 * and makeRow() and fillRow() take the payment back out of that same entry. The column identifiers
 * set in defaultColumns() are matched again by name in adjustedColumnRect() and dimsTotalLabel(),
 * so they have to change together.
 */
#include "screens/reports/QVPaymentsReport.h"

#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVPayment.h"
#include "screens/reports/QVReportsPaymentItemView.h"
#include "screens/reports/QVReportsPaymentsOverallTotalView.h"

QVariantList QVPaymentsReport::defaultColumns() const
{
    return columnRecords({
        {QStringLiteral("date"), "Date", 150, 150, 0, QStringLiteral("date"), true, true, 10.0},
        {QStringLiteral("invoice"), "Invoice", 150, 150, 0, QStringLiteral("invoiceRelationship.identification"), false,
         false, 10.0},
        {QStringLiteral("client"), "Client", 150, 150, 0, QStringLiteral("invoiceRelationship.client.displayName"),
         false, false, 10.0},
        {QStringLiteral("amount"), "Amount", 150, 150, 1, QStringLiteral("amount"), true, true},
    });
}

std::vector<QVReport::Entry> QVPaymentsReport::entries()
{
    std::vector<Entry> result;
    for (platform::ManagedObject *object :
         fetchInPeriod(QStringLiteral("Payment"), QStringLiteral("date"), {platform::SortDescriptor(QStringLiteral("date"))})) {
        // An object of another class is left out. A payment without an amount still gets its
        // entry, with a default Decimal as the sum.
        auto *payment = dynamic_cast<QVPayment *>(object);
        if (!payment)
            continue;
        // A code that names no currency of the document counts in the default
        // currency (the entry's currency stays empty).
        result.push_back(Entry{QVariant::fromValue(object), payment->currency(),
                               {payment->amount().value_or(platform::Decimal())}});
    }
    return result;
}

QVReportsItemView *QVPaymentsReport::makeRow(const Entry &entry)
{
    auto *row = new QVReportsPaymentItemView();
    // Set here only: fillRow() changes the payment but not this code, so a reused row keeps it.
    // Without a database or a default currency it is left unset.
    if (QVDatabase *db = database()) {
        if (QVCurrency *currency = db->getDefaultCurrency())
            row->setDefaultCurrencyCode(currency->code());
    }
    row->setPayment(dynamic_cast<QVPayment *>(entry.object.value<platform::ManagedObject *>()));
    return row;
}

QVReportsTotalView *QVPaymentsReport::makeTotalRow(bool overall)
{
    if (overall)
        return new QVReportsPaymentsOverallTotalView();
    return new QVReportsPaymentsTotalView();
}

QRectF QVPaymentsReport::adjustedColumnRect(const QString &identifier, const QRectF &r) const
{
    // Each inset narrows the header's rectangle. At a width of 150, date keeps 130, invoice and
    // client keep 120, and amount, which falls through to the last line, keeps 142.
    if (identifier == QLatin1String("date"))
        return r.adjusted(15, 0, -5, 0);
    if (identifier == QLatin1String("invoice") || identifier == QLatin1String("client"))
        return r.adjusted(15, 0, -15, 0);
    return r.adjusted(4, 0, -4, 0);
}

bool QVPaymentsReport::dimsTotalLabel(const QVReportsTotalView *total, const QString &dragged) const
{
    // The label stands under the date column in the currencies' totals.
    return !total->isOverall() && dragged == QLatin1String("date");
}

bool QVPaymentsReport::fillRow(QVReportsItemView *row, const Entry &entry)
{
    auto *view = qobject_cast<QVReportsPaymentItemView *>(row);
    // A row of another class is left untouched, and false tells the caller so.
    if (!view)
        return false;
    view->setPayment(dynamic_cast<QVPayment *>(entry.object.value<platform::ManagedObject *>()));
    return true;
}
