#include "screens/reports/QVInvoicesReport.h"

#include <map>
#include <memory>

#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVInvoice.h"
#include "model/QVRecurringInvoice.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Model.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoreValues.h"
#include "screens/reports/QVReportsInvoiceItemView.h"
#include "screens/reports/QVReportsInvoiceOverallTotalView.h"

namespace {

// More than a window's rows in sight and the screenful kept on either side.
constexpr size_t InvoiceRowsBatch = 200;

} // namespace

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
    m_readSums.clear();
    const QList<platform::SortDescriptor> defaults = {platform::SortDescriptor(QStringLiteral("date")),
                                                      platform::SortDescriptor(QStringLiteral("identification"))};
    // In the store's order the rows need no object at all: only the rows in
    // sight load theirs.
    if (sortOrder(defaults).isEmpty()) {
        if (std::optional<std::vector<Entry>> stored = storedEntries())
            return std::move(*stored);
    }
    std::vector<Entry> result;
    // An invoice's currency follows from its client alone.
    QHash<const QVClient *, QVCurrency *> currencies;
    const QList<platform::ManagedObject *> objects = fetchInPeriod(QStringLiteral("Invoice"), QStringLiteral("date"), defaults);
    result.reserve(size_t(objects.size()));
    for (platform::ManagedObject *object : objects) {
        auto *invoice = dynamic_cast<QVInvoice *>(object);
        // A recurring invoice is what invoices are made from, not one billed.
        if (!invoice || dynamic_cast<QVRecurringInvoice *>(object))
            continue;
        QVClient *client = invoice->client();
        auto currency = currencies.constFind(client);
        if (currency == currencies.cend())
            currency = currencies.insert(client, invoice->currency());
        result.push_back(Entry{QVariant::fromValue(object),
                               currency.value(),
                               {invoice->totalDiscount().value_or(platform::Decimal()),
                                invoice->totalTaxes().value_or(platform::Decimal()),
                                invoice->total().value_or(platform::Decimal())},
                               client});
    }
    return result;
}

std::optional<std::vector<QVReport::Entry>> QVInvoicesReport::storedEntries()
{
    QVDatabase *db = database();
    platform::Context *context = db ? db->context() : nullptr;
    const platform::EntityDescription *entity =
        context ? context->model().entityNamed(QStringLiteral("Invoice")) : nullptr;
    const platform::EntityDescription *recurring =
        context ? context->model().entityNamed(QStringLiteral("RecurringInvoice")) : nullptr;
    // Unsaved invoices are not in the store as the objects have them.
    if (!entity || !recurring || context->hasChangesForEntity(entity))
        return std::nullopt;
    QVariantList arguments;
    const QString format = periodPredicateFormat(QStringLiteral("date"), &arguments);
    platform::FetchRequest request(QStringLiteral("Invoice"));
    request.setEntity(entity);
    if (!format.isEmpty())
        request.setPredicate(platform::Predicate::predicateWithFormat(format, arguments));

    // Every client's currency first, so that the sums are added up while
    // the invoices are read: an invoice's currency follows from its client
    // alone. Currencies of the same code share their sums, as they share
    // their group.
    struct Sums {
        QVDecimalNumberBehavior rounding;
        std::vector<platform::Decimal> sums = std::vector<platform::Decimal>(3);
    };
    // (A map: its values stay where they are while it grows.)
    std::map<QString, Sums> sums;
    struct Client {
        const QVClient *client = nullptr;
        QVCurrency *currency = nullptr;
        Sums *sums = nullptr;
    };
    const auto clientOf = [&](const QVClient *client) {
        QVCurrency *currency = QVInvoice::currencyOfClient(client, context);
        const QString code = currency ? currency->code() : QString();
        auto at = sums.find(code);
        if (at == sums.end())
            at = sums.emplace(code, Sums{QVDecimalNumberBehavior::behaviorWithCurrencyCode(code)}).first;
        return Client{client, currency, &at->second};
    };
    const Client noClient = clientOf(nullptr);
    QHash<qint64, Client> clients;
    QHash<const QVClient *, Client> byObject;
    for (QVClient *client : db->getClients()) {
        const Client known = clientOf(client);
        clients.insert(client->objectID().key(), known);
        byObject.insert(client, known);
    }

    // One reading of the invoices in the order of their keys, as the fetch
    // of the objects has them. An invoice this context has loaded counts as
    // it has it. What a row needs goes to blocks that never move, and the
    // entries are made once their number is known: a list grown row by row
    // would move every entry again at each growth.
    struct Row {
        platform::ManagedObject *object;
        const QVClient *client;
        QVCurrency *currency;
    };
    constexpr size_t BlockSize = 4096;
    std::vector<std::unique_ptr<Row[]>> blocks;
    size_t count = 0;
    bool readable = true;
    static const QStringList keys = {QStringLiteral("client"), QStringLiteral("totalDiscount"),
                                     QStringLiteral("totalTaxes"), QStringLiteral("total")};
    const bool read = context->readStoredValues(request, keys, [&](const platform::Context::StoredRow &row) {
        // A recurring invoice is what invoices are made from, not one billed.
        if (!readable || row.entity()->isKindOfEntity(recurring))
            return;
        // The window's lists know every invoice; one they do not (saved by
        // another context) is left to the fetch of the objects.
        auto *invoice = dynamic_cast<QVInvoice *>(row.registeredObject());
        Client client = noClient;
        platform::Decimal amounts[3];
        if (invoice && !invoice->isFault()) {
            if (const QVClient *owner = invoice->client())
                client = byObject.value(owner);
            amounts[0] = invoice->totalDiscount().value_or(platform::Decimal());
            amounts[1] = invoice->totalTaxes().value_or(platform::Decimal());
            amounts[2] = invoice->total().value_or(platform::Decimal());
        } else {
            if (const std::optional<qint64> owner = row.integer(0))
                client = clients.value(*owner);
            for (int i = 0; i < 3; ++i)
                amounts[i] = row.decimal(i + 1).value_or(platform::Decimal());
        }
        // So is an invoice of a client that is not among the document's.
        if (!invoice || !client.sums) {
            readable = false;
            return;
        }
        for (int i = 0; i < 3; ++i)
            client.sums->sums[size_t(i)] = client.sums->sums[size_t(i)].add(amounts[i], &client.sums->rounding);
        if (count == blocks.size() * BlockSize)
            blocks.push_back(std::make_unique_for_overwrite<Row[]>(BlockSize));
        blocks.back()[count++ % BlockSize] = Row{invoice, client.client, client.currency};
    });
    if (!read || !readable)
        return std::nullopt;
    std::vector<Entry> result;
    result.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Row &row = blocks[i / BlockSize][i % BlockSize];
        result.push_back(Entry{QVariant::fromValue(row.object), row.currency, {}, row.client});
    }
    for (const auto &[code, read] : sums)
        m_readSums.insert(code, read.sums);
    return result;
}

std::optional<std::vector<platform::Decimal>> QVInvoicesReport::readSums(const QString &code) const
{
    const auto read = m_readSums.constFind(code);
    if (read == m_readSums.cend())
        return std::nullopt;
    return read.value();
}

void QVInvoicesReport::prepareRows(std::span<const Entry> entries)
{
    const auto invoiceOf = [](const Entry &entry) { return entry.object.value<platform::ManagedObject *>(); };
    platform::ManagedObject *first = entries.empty() ? nullptr : invoiceOf(entries.front());
    platform::Context *context = first ? first->managedObjectContext() : nullptr;
    if (!context || !first->isFault())
        return;
    // The invoices of the rows about to be shown in one reading rather than
    // one each, or a batch each that other lists made in their order.
    platform::ObjectList faults;
    for (const Entry &entry : entries.first(std::min<size_t>(entries.size(), InvoiceRowsBatch))) {
        platform::ManagedObject *invoice = invoiceOf(entry);
        if (invoice && invoice->isFault())
            faults.append(invoice);
    }
    context->loadFaults(faults);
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
    // The entry's own client, not the invoice's: a row's invoice stays a
    // fault until the row is made.
    const auto *client = dynamic_cast<const QVClient *>(entry.owner);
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
