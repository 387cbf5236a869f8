#include "screens/reports/QVClientsSummaryReport.h"

#include <QHash>
#include <cmath>
#include <deque>

#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVInvoice.h"
#include "model/QVProject.h"
#include "platform/foundation/Clock.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Model.h"
#include "platform/store/ObjectID.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/Predicate.h"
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
    // Every invoice's figures once, however many rows count it; and the
    // projects' lines not invoiced yet. Where each client's invoices have
    // their figures in m_amounts, by row.
    std::vector<std::vector<qsizetype>> positions;
    if (!storedFigures(clients, from, to, positions)) {
        positions.clear();
        objectFigures(clients, from, to, positions);
    }
    QList<QVProject *> projects;
    for (QVClient *client : clients)
        projects += client->projectsRelationships();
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
        // Whether every figure is in whole units of the currency's scale:
        // then no step's rounding changes anything, and these sums stand
        // for the invoices' own in any order (see overallSums).
        const int lowest = -int(rounding.scale());
        bool whole = true;
        for (const qsizetype at : positions[size_t(c)]) {
            const QVInvoice::Amounts &figures = m_amounts[size_t(at)];
            invoiced = invoiced.add(figures.total, &rounding);
            paid = paid.add(figures.paid, &rounding);
            unpaid = unpaid.add(figures.unpaid, &rounding);
            overdue = overdue.add(figures.overdue, &rounding);
            whole = whole && figures.total.exponent() >= lowest && figures.paid.exponent() >= lowest
                && figures.unpaid.exponent() >= lowest && figures.overdue.exponent() >= lowest;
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
        m_counted.push_back(Counted{client, code, std::move(positions[size_t(c)]), uninvoiced,
                                    {invoiced, paid, unpaid, overdue}, client->balanceCurrencyCode(), whole});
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

void QVClientsSummaryReport::objectFigures(const QList<QVClient *> &clients, const platform::Date &from,
                                           const platform::Date &to, std::vector<std::vector<qsizetype>> &positions)
{
    QVDatabase *db = database();
    platform::Context *context = db ? db->context() : nullptr;
    // The figures walk every client's invoices and projects and the
    // projects' invoices: each relationship is read for all of them at once
    // rather than one object at a time. Payments and lines are read as
    // stored values (see QVInvoice::amountsOfInvoices).
    if (context) {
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
    QList<QVInvoice *> invoices;
    QHash<QVInvoice *, qsizetype> amountAt;
    for (QVClient *client : clients) {
        const QList<QVInvoice *> counted = client->invoicesFromDate(from, to);
        positions.emplace_back();
        positions.back().reserve(size_t(counted.size()));
        for (QVInvoice *invoice : counted) {
            const qsizetype known = amountAt.size();
            qsizetype &at = amountAt[invoice];
            if (amountAt.size() != known) {
                at = invoices.size();
                invoices.append(invoice);
            }
            positions.back().push_back(at);
        }
    }
    m_amounts = QVInvoice::amountsOfInvoices(invoices);
}

bool QVClientsSummaryReport::storedFigures(const QList<QVClient *> &clients, const platform::Date &from,
                                           const platform::Date &to, std::vector<std::vector<qsizetype>> &positions)
{
    QVDatabase *db = database();
    platform::Context *context = db ? db->context() : nullptr;
    const platform::Model *model = context ? &context->model() : nullptr;
    const platform::EntityDescription *invoiceEntity = model ? model->entityNamed(QStringLiteral("Invoice")) : nullptr;
    const platform::EntityDescription *recurring = model ? model->entityNamed(QStringLiteral("RecurringInvoice")) : nullptr;
    const platform::EntityDescription *projectEntity = model ? model->entityNamed(QStringLiteral("Project")) : nullptr;
    // The store holds the invoices and projects as this document sees them
    // while it has changed none.
    if (!invoiceEntity || !recurring || !projectEntity || context->hasChangesForEntity(invoiceEntity)
        || context->hasChangesForEntity(projectEntity))
        return false;

    // The clients, and each one's projects in the order of its relationship.
    QHash<qint64, qsizetype> clientAt;
    for (qsizetype c = 0; c < clients.size(); ++c)
        clientAt.insert(clients[c]->objectID().key(), c);
    context->prefetchToManyRelationship(platform::ObjectList(clients.cbegin(), clients.cend()), QStringLiteral("projects"));
    std::vector<std::vector<qint64>> projectsOf(size_t(clients.size()));
    for (qsizetype c = 0; c < clients.size(); ++c) {
        for (QVProject *project : clients[c]->projectsRelationships())
            projectsOf[size_t(c)].push_back(project->objectID().key());
    }

    // Every invoice of the period, recurring ones too (a project counts
    // those of other clients), in key order: the order in which the
    // relationships list them. Only the period's invoices are read, and no
    // object is made for them.
    struct Row {
        const platform::EntityDescription *entity = nullptr;
        qint64 key = 0;
        qsizetype client = -1;
        QVInvoice *loaded = nullptr;
        std::optional<Decimal> total;
        std::optional<qint64> status;
        std::optional<double> due;
    };
    std::vector<Row> rows;
    QHash<qint64, std::vector<size_t>> ofProject;
    std::vector<std::vector<size_t>> own(size_t(clients.size()));
    bool readable = true;
    platform::FetchRequest request(QStringLiteral("Invoice"));
    request.setEntity(invoiceEntity);
    // As QVClient::invoicesFromDate: both bounds count.
    request.setPredicate(platform::Predicate::predicateWithFormat(
        QStringLiteral("date >= %@ AND date <= %@"), {QVariant::fromValue(from), QVariant::fromValue(to)}));
    static const QStringList keys = {QStringLiteral("client"), QStringLiteral("project"), QStringLiteral("total"),
                                     QStringLiteral("status"), QStringLiteral("dueDate")};
    const bool read = context->readStoredValues(request, keys, [&](const platform::Context::StoredRow &row) {
        if (!readable)
            return;
        Row found;
        found.entity = row.entity();
        found.key = row.key();
        std::optional<qint64> client = row.integer(0);
        std::optional<qint64> project = row.integer(1);
        // A loaded invoice counts as it has itself.
        if (auto *invoice = dynamic_cast<QVInvoice *>(row.registeredObject()); invoice && !invoice->isFault()) {
            found.loaded = invoice;
            const QVClient *owner = invoice->client();
            const QVProject *of = invoice->project();
            client = owner ? std::optional(owner->objectID().key()) : std::nullopt;
            project = of ? std::optional(of->objectID().key()) : std::nullopt;
        } else {
            found.total = row.decimal(2);
            found.status = row.integer(3);
            // Whole seconds do to tell a due date far from now, the only one
            // read so (see below); a paid invoice is never late.
            if (found.status != std::optional<qint64>(QVInvoiceStatusPaid))
                if (const std::optional<qint64> due = row.integer(4))
                    found.due = double(*due);
        }
        if (client) {
            const auto at = clientAt.constFind(*client);
            // An invoice of a client that is not among the document's is
            // left to the objects.
            if (at == clientAt.cend()) {
                readable = false;
                return;
            }
            found.client = at.value();
        }
        const size_t index = rows.size();
        if (found.client >= 0 && !found.entity->isKindOfEntity(recurring))
            own[size_t(found.client)].push_back(index);
        if (project)
            ofProject[*project].push_back(index);
        rows.push_back(found);
    });
    if (!read || !readable)
        return false;

    // What each client counts, as QVClient::allInvoices lists it: its
    // projects' invoices that are not its own, then its own ordinary ones.
    std::vector<size_t> counted;
    std::vector<qsizetype> amountAt(rows.size(), -1);
    for (qsizetype c = 0; c < clients.size(); ++c) {
        positions.emplace_back();
        const auto count = [&](size_t index) {
            qsizetype &at = amountAt[index];
            if (at < 0) {
                at = qsizetype(counted.size());
                counted.push_back(index);
            }
            positions.back().push_back(at);
        };
        for (const qint64 project : projectsOf[size_t(c)]) {
            for (const size_t index : ofProject.value(project)) {
                if (rows[index].client != c)
                    count(index);
            }
        }
        for (const size_t index : own[size_t(c)])
            count(index);
    }

    // Each invoice's figures in its own currency, its client's.
    QHash<qsizetype, const QVDecimalNumberBehavior *> byClient;
    std::deque<QVDecimalNumberBehavior> behaviors;
    const auto roundingOf = [&](qsizetype client) {
        auto known = byClient.constFind(client);
        if (known == byClient.cend()) {
            QVCurrency *currency = QVInvoice::currencyOfClient(client >= 0 ? clients[client] : nullptr, context);
            behaviors.push_back(QVDecimalNumberBehavior::behaviorWithCurrencyCode(currency ? currency->code() : QString()));
            known = byClient.insert(client, &behaviors.back());
        }
        return known.value();
    };
    QHash<qint64, const QVDecimalNumberBehavior *> roundings;
    roundings.reserve(qsizetype(counted.size()));
    for (const size_t index : counted)
        roundings.insert(rows[index].key, roundingOf(rows[index].client));
    const std::optional<QHash<qint64, Decimal>> payments = QVInvoice::storedPaymentSums(context, roundings);
    if (!payments)
        return false;
    const QString store = context->persistentStore() ? context->persistentStore()->identifier() : QString();
    const double now = platform::Clock::now().secondsSinceEpoch();
    constexpr double Margin = 4 * 86400.0 + 60;
    m_amounts.clear();
    m_amounts.reserve(counted.size());
    for (const size_t index : counted) {
        const Row &row = rows[index];
        const QVDecimalNumberBehavior &behavior = *roundings.value(row.key);
        const Decimal paid = payments->value(row.key);
        QVInvoice *invoice = row.loaded;
        // A recurring invoice is late by its own rule, and one due about
        // now by the calendar's days: both are asked themselves.
        const bool dueAboutNow = row.due && *row.due > now - Margin && *row.due < now + 60;
        if (!invoice && (row.entity->isKindOfEntity(recurring) || dueAboutNow))
            invoice = dynamic_cast<QVInvoice *>(context->objectWithID(platform::ObjectID(row.entity, row.key, store)));
        if (invoice)
            m_amounts.push_back(invoice->amountsWithPayments(paid, behavior));
        else
            m_amounts.push_back(QVInvoice::amountsOfValues(
                row.total, row.status,
                row.due ? std::optional(platform::Date::fromSecondsSinceEpoch(*row.due)) : std::nullopt, paid, behavior));
    }
    return true;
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
            // A row whose invoices no row before it counted, in whole units
            // of this group's currency, adds its own sums: the same figures
            // as invoice by invoice, each once rather than again.
            bool fresh = counted.whole && !counted.at.empty() && counted.roundingCode == code;
            for (const qsizetype at : counted.at)
                fresh = fresh && size_t(at) < seen.size() && !seen[size_t(at)];
            if (fresh) {
                for (const qsizetype at : counted.at)
                    seen[size_t(at)] = true;
                sums.sums[0] = sums.sums[0].add(counted.sums[0], &rounding);
                sums.sums[2] = sums.sums[2].add(counted.sums[1], &rounding);
                sums.sums[3] = sums.sums[3].add(counted.sums[2], &rounding);
                sums.sums[4] = sums.sums[4].add(counted.sums[3], &rounding);
                continue;
            }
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
