#include "screens/reports/QVInvoicesReport.h"

#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVRecurringInvoice.h"
#include "platform/store/Context.h"
#include "screens/reports/QVReportsInvoiceItemView.h"
#include "screens/reports/QVReportsInvoiceOverallTotalView.h"

QVariantList QVInvoicesReport::defaultColumns() const
{
    return columnRecords({
        {QStringLiteral("id"), "Invoice ID", 100, 60, 0, QStringLiteral("identification"), true, true, 10.0,
         platform::SortDescriptor::Comparison::LocalizedStandard},
        {QStringLiteral("client"), "Client", 150, 150, 0, QStringLiteral("client.displayName")},
        {QStringLiteral("date"), "Date", 80, 80, 0, QStringLiteral("date")},
        {QStringLiteral("discount"), "Discount", 120, 120, 1, QStringLiteral("totalDiscount")},
        {QStringLiteral("tax"), "Tax", 120, 120, 1, QStringLiteral("totalTaxes")},
        {QStringLiteral("amount"), "Amount", 130, 130, 1, QStringLiteral("total"), false, true},
    });
}

std::vector<QVReport::Entry> QVInvoicesReport::entries()
{
    m_clientTexts.clear();
    std::vector<Entry> result;
    const QList<platform::SortDescriptor> defaults = {platform::SortDescriptor(QStringLiteral("date")),
                                                      platform::SortDescriptor(QStringLiteral("identification"))};
    // An invoice's currency follows from its client alone.
    QHash<const QVClient *, QVCurrency *> currencies;
    for (platform::ManagedObject *object : fetchInPeriod(QStringLiteral("Invoice"), QStringLiteral("date"), defaults)) {
        auto *invoice = dynamic_cast<QVInvoice *>(object);
        // A recurring invoice is what invoices are made from, not one billed.
        if (!invoice || dynamic_cast<QVRecurringInvoice *>(object))
            continue;
        const QVClient *client = invoice->client();
        auto currency = currencies.constFind(client);
        if (currency == currencies.cend())
            currency = currencies.insert(client, invoice->currency());
        result.push_back(Entry{QVariant::fromValue(object),
                               currency.value(),
                               {invoice->totalDiscount().value_or(platform::Decimal()),
                                invoice->totalTaxes().value_or(platform::Decimal()),
                                invoice->total().value_or(platform::Decimal())}});
    }
    return result;
}

QVReportsItemView *QVInvoicesReport::makeRow(const Entry &entry)
{
    auto *row = new QVReportsInvoiceItemView();
    row->setInvoice(dynamic_cast<QVInvoice *>(entry.object.value<platform::ManagedObject *>()));
    return row;
}

QVReportsTotalView *QVInvoicesReport::makeTotalRow(bool overall)
{
    if (overall)
        return new QVReportsInvoiceOverallTotalView();
    return new QVReportsInvoiceTotalView();
}

QRectF QVInvoicesReport::adjustedColumnRect(const QString &identifier, const QRectF &r) const
{
    if (identifier == QLatin1String("id"))
        return r.adjusted(15, 0, -5, 0);
    if (identifier == QLatin1String("client"))
        return r;
    if (identifier == QLatin1String("date"))
        return r.adjusted(5, 0, -5, 0);
    return r.adjusted(4, 0, -4, 0);
}

QHash<QString, QString> QVInvoicesReport::wrappingTexts(const Entry &entry) const
{
    auto *invoice = dynamic_cast<QVInvoice *>(entry.object.value<platform::ManagedObject *>());
    QVClient *client = invoice ? invoice->client() : nullptr;
    QVDatabase *db = database();
    const quint64 serial = db && db->context() ? db->context()->changeSerial() : 0;
    if (serial != m_clientTextsSerial) {
        m_clientTexts.clear();
        m_clientTextsSerial = serial;
    }
    auto known = m_clientTexts.constFind(client);
    if (known == m_clientTexts.cend())
        known = m_clientTexts.insert(client, {{QStringLiteral("client"), client ? client->displayName() : QString()}});
    return known.value();
}

bool QVInvoicesReport::fillRow(QVReportsItemView *row, const Entry &entry)
{
    auto *view = qobject_cast<QVReportsInvoiceItemView *>(row);
    if (!view)
        return false;
    view->setInvoice(dynamic_cast<QVInvoice *>(entry.object.value<platform::ManagedObject *>()));
    return true;
}
