#include "screens/reports/QVClientsSummaryReport.h"

#include <QHash>
#include <cmath>

#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVInvoice.h"
#include "model/QVProject.h"
#include "platform/store/Context.h"
#include "screens/reports/QVReportsClientsSummaryItemView.h"
#include "screens/reports/QVReportsClientsSummaryOverallTotalView.h"

using platform::Decimal;

QVariantList QVClientsSummaryReport::defaultColumns() const
{
    return columnRecords({
        {QStringLiteral("client"), "Client", 120, 120, 0, QStringLiteral("client.displayName"), true, true, 10.0},
        {QStringLiteral("invoiced"), "Invoiced", 110, 110, 1, QStringLiteral("invoiced")},
        {QStringLiteral("uninvoiced"), "Uninvoiced", 110, 110, 1, QStringLiteral("uninvoiced")},
        {QStringLiteral("paid"), "Paid", 110, 110, 1, QStringLiteral("paid")},
        {QStringLiteral("unpaid"), "Unpaid", 110, 110, 1, QStringLiteral("unpaid")},
        {QStringLiteral("overdue"), "Overdue", 110, 110, 1, QStringLiteral("overdue")},
    });
}

QVariantList QVClientsSummaryReport::reportData()
{
    m_counted.clear();
    m_amounts.clear();
    QVDatabase *db = database();
    if (!db)
        return {};
    QVCurrency *defaultCurrency = db->getDefaultCurrency();
    // The client's figures take both bounds: the last instant before the
    // period's end stands for the end itself.
    const platform::Date from = fromDate().value_or(platform::Date::fromSecondsSinceEpoch(-1e12));
    const platform::Date to = toDate() ? platform::Date::fromSecondsSinceEpoch(
                                             std::nextafter(toDate()->secondsSinceEpoch(), -HUGE_VAL))
                                       : platform::Date::fromSecondsSinceEpoch(1e12);
    const QList<QVClient *> clients = db->getClients();
    prefetchFigures(clients);
    // Every invoice's figures once, however many rows count it, read for
    // all invoices at once; and the projects' lines not invoiced yet.
    std::vector<QList<QVInvoice *>> counted;
    std::vector<std::vector<qsizetype>> positions;
    QList<QVInvoice *> invoices;
    QList<QVProject *> projects;
    // Where each invoice's figures go, however many rows count it.
    QHash<QVInvoice *, qsizetype> amountAt;
    for (QVClient *client : clients) {
        counted.push_back(client->invoicesFromDate(from, to));
        positions.emplace_back();
        positions.back().reserve(size_t(counted.back().size()));
        for (QVInvoice *invoice : counted.back()) {
            const qsizetype known = amountAt.size();
            qsizetype &at = amountAt[invoice];
            if (amountAt.size() != known) {
                at = invoices.size();
                invoices.append(invoice);
            }
            positions.back().push_back(at);
        }
        projects += client->projectsRelationships();
    }
    m_amounts = QVInvoice::amountsOfInvoices(invoices);
    const QHash<const QVProject *, QList<Decimal>> notInvoiced = QVProject::notInvoicedTotalsOfProjects(projects);
    QVariantList data;
    for (qsizetype c = 0; c < clients.size(); ++c) {
        QVClient *client = clients[c];
        QVCurrency *currency = client->currencyRelationship();
        if (!currency)
            currency = defaultCurrency;
        const QString code = currency ? currency->code() : QString();
        // As the client's own figures of the period: invoice by invoice,
        // each step rounded in the client's currency.
        const QVDecimalNumberBehavior rounding = QVDecimalNumberBehavior::behaviorWithCurrencyCode(client->balanceCurrencyCode());
        Decimal invoiced;
        Decimal paid;
        Decimal unpaid;
        Decimal overdue;
        for (const qsizetype at : positions[size_t(c)]) {
            const QVInvoice::Amounts &figures = m_amounts[size_t(at)];
            invoiced = invoiced.add(figures.total, &rounding);
            paid = paid.add(figures.paid, &rounding);
            unpaid = unpaid.add(figures.unpaid, &rounding);
            overdue = overdue.add(figures.overdue, &rounding);
        }
        const Decimal uninvoiced = client->uninvoicedFromDate(from, to, notInvoiced);
        data.append(QVariantMap{
            {QStringLiteral("client"), QVariant::fromValue(static_cast<platform::ManagedObject *>(client))},
            {QStringLiteral("currency"), QVariant::fromValue(static_cast<platform::ManagedObject *>(currency))},
            {QStringLiteral("currencyCode"), code},
            {QStringLiteral("invoiced"), QVariant::fromValue(invoiced)},
            {QStringLiteral("uninvoiced"), QVariant::fromValue(uninvoiced)},
            {QStringLiteral("paid"), QVariant::fromValue(paid)},
            {QStringLiteral("unpaid"), QVariant::fromValue(unpaid)},
            {QStringLiteral("overdue"), QVariant::fromValue(overdue)},
        });
        m_counted.push_back(Counted{client, code, counted[size_t(c)], std::move(positions[size_t(c)]), uninvoiced});
    }
    platform::SortDescriptor::sortValues(data, sortOrder({}));
    // The counted invoices follow the rows' order.
    QHash<QVClient *, Counted> byClient;
    for (Counted &counted : m_counted)
        byClient.insert(counted.client, std::move(counted));
    m_counted.clear();
    for (const QVariant &value : std::as_const(data)) {
        auto *client = dynamic_cast<QVClient *>(value.toMap().value(QStringLiteral("client")).value<platform::ManagedObject *>());
        m_counted.push_back(byClient.value(client));
    }
    return data;
}

void QVClientsSummaryReport::prefetchFigures(const QList<QVClient *> &clients) const
{
    QVDatabase *db = database();
    platform::Context *context = db ? db->context() : nullptr;
    if (!context)
        return;
    // The figures walk every client's invoices and projects and the
    // projects' invoices: each relationship is read for all of them at once
    // rather than one object at a time. Payments and lines are read as
    // stored values (see QVInvoice::amountsOfInvoices).
    const platform::ObjectList clientObjects(clients.cbegin(), clients.cend());
    context->prefetchToManyRelationship(clientObjects, QStringLiteral("invoices"));
    context->prefetchToManyRelationship(clientObjects, QStringLiteral("projects"));
    platform::ObjectList projects;
    for (QVClient *client : clients) {
        for (QVProject *project : client->projectsRelationships())
            projects.append(project);
    }
    context->prefetchToManyRelationship(projects, QStringLiteral("invoices"));
}

std::vector<QVReport::Entry> QVClientsSummaryReport::entries()
{
    std::vector<Entry> result;
    for (const QVariant &value : reportData()) {
        const QVariantMap info = value.toMap();
        auto *currency = dynamic_cast<QVCurrency *>(info.value(QStringLiteral("currency")).value<platform::ManagedObject *>());
        std::vector<Decimal> amounts;
        for (const QString &key : QVReportsClientsSummaryItemView::amountKeys())
            amounts.push_back(info.value(key).value<Decimal>());
        result.push_back(Entry{value, currency, amounts});
    }
    return result;
}

QVReportsItemView *QVClientsSummaryReport::makeRow(const Entry &entry)
{
    auto *row = new QVReportsClientsSummaryItemView();
    row->setInfo(entry.object.toMap());
    return row;
}

QVReportsTotalView *QVClientsSummaryReport::makeTotalRow(bool overall)
{
    if (overall)
        return new QVReportsClientsSummaryOverallTotalView();
    return new QVReportsClientsSummaryTotalView();
}

std::vector<Decimal> QVClientsSummaryReport::overallSums(const std::vector<Group> &groups, QVCurrency *defaultCurrency)
{
    // Each group again, counting every invoice only where it is met first
    // (groups in their order, clients in the order of the report).
    std::vector<Group> distinct;
    // By place in m_amounts, where every counted invoice has its figures.
    std::vector<bool> seen(m_amounts.size(), false);
    for (const Group &group : groups) {
        const QString code = group.currency ? group.currency->code() : QString();
        const QVDecimalNumberBehavior rounding = QVDecimalNumberBehavior::behaviorWithCurrencyCode(code);
        Group sums{group.currency, std::vector<Decimal>(5)};
        for (const Counted &counted : m_counted) {
            if (counted.currencyCode != code)
                continue;
            sums.sums[1] = sums.sums[1].add(counted.uninvoiced, &rounding);
            for (const qsizetype at : counted.at) {
                if (size_t(at) >= seen.size() || seen[size_t(at)])
                    continue;
                seen[size_t(at)] = true;
                // The figures the rows were made of, read once.
                const QVInvoice::Amounts &figures = m_amounts[size_t(at)];
                sums.sums[0] = sums.sums[0].add(figures.total, &rounding);
                sums.sums[2] = sums.sums[2].add(figures.paid, &rounding);
                sums.sums[3] = sums.sums[3].add(figures.unpaid, &rounding);
                sums.sums[4] = sums.sums[4].add(figures.overdue, &rounding);
            }
        }
        distinct.push_back(sums);
    }
    return QVReport::overallSums(distinct, defaultCurrency);
}

QRectF QVClientsSummaryReport::adjustedColumnRect(const QString &identifier, const QRectF &r) const
{
    if (identifier == QLatin1String("client"))
        return r.adjusted(15, 0, -3, 0);
    return r.adjusted(4, 0, -4, 0);
}

bool QVClientsSummaryReport::fillRow(QVReportsItemView *row, const Entry &entry)
{
    auto *view = qobject_cast<QVReportsClientsSummaryItemView *>(row);
    if (!view)
        return false;
    view->setInfo(entry.object.toMap());
    return true;
}
