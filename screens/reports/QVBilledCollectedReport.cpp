/*
 * Builds a table of billed and collected amounts per currency code, closed by one overall row in
 * the default currency. reload() takes its rows from reportData(), which fills one Sums from
 * invoices and another from payments. Each is first read from stored values and, if storedBilled()
 * or storedCollected() returns false, summed again from objects. The two are then merged by code.
 * Both ways have to keep the same filter, rounding and fallback code, or the figures would depend
 * on whether there are unsaved changes.
 */
#include "screens/reports/QVBilledCollectedReport.h"

#include <QMap>

#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "model/QVRecurringInvoice.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Model.h"
#include "platform/store/Predicate.h"
#include "screens/reports/QVReportsBilledCollectedItemView.h"
#include "screens/reports/QVReportsBilledCollectedOverallTotalView.h"

using platform::Decimal;

QVariantList QVBilledCollectedReport::defaultColumns() const
{
    // The identifiers are the same strings as the keys of the maps reportData() returns.
    return columnRecords({
        {QStringLiteral("currency"), "Currency", 100, 100, 0, QStringLiteral("currency"), true, true, 15.0},
        {QStringLiteral("billed"), "Billed", 200, 200, 1, QStringLiteral("billed")},
        {QStringLiteral("collected"), "Collected", 200, 200, 1, QStringLiteral("collected"), false, true},
    });
}

namespace {

// The sums of one currency code, each amount rounded in it before it is added.
struct CodeSums {
    QVDecimalNumberBehavior rounding;
    Decimal billed;
    Decimal collected;
};

// Whether the object a stored row stands for is loaded: its values then count.
template <class Kind>
Kind *loadedObject(const platform::Context::StoredRow &row)
{
    // A fault has no values in memory yet, so it gives null just as a missing object does, and the
    // caller uses the row's stored columns instead.
    auto *object = dynamic_cast<Kind *>(row.registeredObject());
    return object && !object->isFault() ? object : nullptr;
}

} // namespace

// Gathers amounts by currency code. The first amount of a code creates its entry with both sums at
// zero and its rounding, which later amounts of that code reuse.
class QVBilledCollectedReport::Sums {
public:
    void add(const QString &code, bool billed, const Decimal &amount)
    {
        auto at = m_byCode.find(code);
        if (at == m_byCode.end())
            at = m_byCode.insert(code, CodeSums{QVDecimalNumberBehavior::behaviorWithCurrencyCode(code), {}, {}});
        Decimal &sum = billed ? at->billed : at->collected;
        // Rounding each amount first changes the result: with two decimals, 1.004 added twice
        // gives 1.00 + 1.00 = 2.00, where rounding only the sum of 2.008 would give 2.01.
        sum = sum.add(amount.rounded(at->rounding), &at->rounding);
    }
    const QMap<QString, CodeSums> &byCode() const { return m_byCode; }

private:
    QMap<QString, CodeSums> m_byCode;
};

QVariantList QVBilledCollectedReport::reportData()
{
    QVDatabase *db = database();
    if (!db)
        return {};
    QVCurrency *defaultCurrency = db->getDefaultCurrency();
    const QString defaultCode = defaultCurrency ? defaultCurrency->code() : QString();
    QVariantList arguments;
    const QString period = periodPredicateFormat(QStringLiteral("date"), &arguments);
    // The parentheses hold the two statuses together once the period is joined in front with AND;
    // without them one status could match outside the period.
    const QString sent = QStringLiteral("(status == %@ OR status == %@)");
    const QString format = period.isEmpty() ? sent : period + QStringLiteral(" AND ") + sent;
    // A copy, because the payments below need the period's arguments alone. The statuses are
    // appended last since their placeholders follow the period's in the format.
    QVariantList sentArguments = arguments;
    sentArguments << QVariant::fromValue(qint64(QVInvoiceStatusSent)) << QVariant::fromValue(qint64(QVInvoiceStatusPaid));

    // Billed: read as the store holds it while this document has changed no
    // invoice, else from the objects.
    Sums billed;
    if (!storedBilled(format, sentArguments, defaultCode, billed)) {
        // A reading that fails midway may already have added some rows, so the sums start again
        // from empty lest those invoices count twice.
        billed = Sums();
        for (platform::ManagedObject *object :
             db->fetchEntityCustom(QStringLiteral("Invoice"), platform::Predicate::predicateWithFormat(format, sentArguments))) {
            auto *invoice = dynamic_cast<QVInvoice *>(object);
            // Only invoices were billed: a recurring invoice is what they are made from.
            if (invoice && !dynamic_cast<QVRecurringInvoice *>(object)) {
                QVCurrency *currency = invoice->currency();
                billed.add(currency ? currency->code() : defaultCode, true, invoice->total().value_or(Decimal()));
            }
        }
    }
    // Collected: as recorded, in the payment's own currency; a code that
    // names no currency of the document counts in the default currency.
    Sums collected;
    if (!storedCollected(period, arguments, defaultCode, collected)) {
        // Emptied for the same reason: the payments of one currency may have been added before the
        // request for the next one failed.
        collected = Sums();
        for (platform::ManagedObject *object : fetchInPeriod(QStringLiteral("Payment"), QStringLiteral("date"), {})) {
            if (auto *payment = dynamic_cast<QVPayment *>(object)) {
                QVCurrency *currency = payment->currency();
                collected.add(currency ? currency->code() : defaultCode, false, payment->amount().value_or(Decimal()));
            }
        }
    }
    QMap<QString, QVariantMap> byCode;
    // Finds or creates the row of a code with both amounts at zero, so a currency with 100 billed
    // and no payments shows 100 and 0 rather than a missing value.
    const auto entry = [&byCode](const QString &code) -> QVariantMap & {
        auto at = byCode.find(code);
        if (at == byCode.end())
            at = byCode.insert(code, QVariantMap{{QStringLiteral("currency"), code},
                                                 {QStringLiteral("billed"), QVariant::fromValue(Decimal())},
                                                 {QStringLiteral("collected"), QVariant::fromValue(Decimal())}});
        return *at;
    };
    for (auto at = billed.byCode().cbegin(); at != billed.byCode().cend(); ++at)
        entry(at.key()).insert(QStringLiteral("billed"), QVariant::fromValue(at->billed));
    for (auto at = collected.byCode().cbegin(); at != collected.byCode().cend(); ++at)
        entry(at.key()).insert(QStringLiteral("collected"), QVariant::fromValue(at->collected));
    QVariantList data;
    for (const QVariantMap &row : std::as_const(byCode))
        data.append(row);
    platform::SortDescriptor::sortValues(data, sortOrder({platform::SortDescriptor(QStringLiteral("currency"))}));
    return data;
}

bool QVBilledCollectedReport::storedBilled(const QString &format, const QVariantList &arguments,
                                           const QString &defaultCode, Sums &sums) const
{
    QVDatabase *db = database();
    platform::Context *context = db ? db->context() : nullptr;
    const platform::EntityDescription *entity = context ? context->model().entityNamed(QStringLiteral("Invoice")) : nullptr;
    const platform::EntityDescription *recurring =
        context ? context->model().entityNamed(QStringLiteral("RecurringInvoice")) : nullptr;
    // Unsaved changes live only in the objects, so the stored values would be out of date.
    if (!entity || !recurring || context->hasChangesForEntity(entity))
        return false;
    // An invoice's currency follows from its client alone.
    QHash<qint64, QString> codes;
    // Worked out once per client before the reading, so that each row needs only a lookup by its
    // client's key.
    for (QVClient *client : db->getClients()) {
        QVCurrency *currency = QVInvoice::currencyOfClient(client, context);
        codes.insert(client->objectID().key(), currency ? currency->code() : defaultCode);
    }
    const QVCurrency *noClient = QVInvoice::currencyOfClient(nullptr, context);
    const QString noClientCode = noClient ? noClient->code() : defaultCode;
    platform::FetchRequest request(QStringLiteral("Invoice"));
    request.setEntity(entity);
    request.setPredicate(platform::Predicate::predicateWithFormat(format, arguments));
    // The callback has no way to end the reading, so once this is false it ignores the remaining
    // rows.
    bool readable = true;
    const bool read = context->readStoredValues(
        request, {QStringLiteral("client"), QStringLiteral("total")}, [&](const platform::Context::StoredRow &row) {
            // Leaves out recurring invoices, as the object path does with its cast.
            if (!readable || row.entity()->isKindOfEntity(recurring))
                return;
            if (const QVInvoice *invoice = loadedObject<QVInvoice>(row)) {
                QVCurrency *currency = invoice->currency();
                sums.add(currency ? currency->code() : defaultCode, true, invoice->total().value_or(Decimal()));
                return;
            }
            QString code = noClientCode;
            // Column numbers follow the key list of the request: 0 is the client, 1 the total. A
            // row without a client keeps the code set above.
            if (const std::optional<qint64> client = row.integer(0)) {
                const auto known = codes.constFind(*client);
                // A client that is not among the document's is left to the objects.
                if (known == codes.cend()) {
                    readable = false;
                    return;
                }
                code = known.value();
            }
            sums.add(code, true, row.decimal(1).value_or(Decimal()));
        });
    return read && readable;
}

// Sends one request per known currency code and a last one for everything else. The conditions
// don't overlap, so each payment counts once: with EUR and USD known there are three requests, and
// a GBP payment falls into the last, under the default code.
bool QVBilledCollectedReport::storedCollected(const QString &period, const QVariantList &arguments,
                                              const QString &defaultCode, Sums &sums) const
{
    QVDatabase *db = database();
    platform::Context *context = db ? db->context() : nullptr;
    const platform::EntityDescription *entity = context ? context->model().entityNamed(QStringLiteral("Payment")) : nullptr;
    if (!entity || context->hasChangesForEntity(entity))
        return false;
    // The payments of each currency of the document, then the others: a
    // stored code is only compared, never read.
    QStringList known;
    QVariantList knownValues;
    for (QVCurrency *currency : db->getCurrencies()) {
        // A code listed twice would have its payments read and added twice, and a null code is
        // covered by the last request.
        if (!currency->code().isNull() && !known.contains(currency->code())) {
            known.append(currency->code());
            knownValues.append(currency->code());
        }
    }
    const auto readCode = [&](const QString &condition, const QVariantList &values, const QString &code) {
        platform::FetchRequest request(QStringLiteral("Payment"));
        request.setEntity(entity);
        // The period's arguments go first because its text precedes the condition in the format.
        QVariantList all = arguments;
        all += values;
        request.setPredicate(platform::Predicate::predicateWithFormat(
            period.isEmpty() ? condition : period + QStringLiteral(" AND ") + condition, all));
        return context->readStoredValues(request, {QStringLiteral("amount")}, [&](const platform::Context::StoredRow &row) {
            if (const QVPayment *payment = loadedObject<QVPayment>(row)) {
                QVCurrency *currency = payment->currency();
                sums.add(currency ? currency->code() : defaultCode, false, payment->amount().value_or(Decimal()));
                return;
            }
            sums.add(code, false, row.decimal(0).value_or(Decimal()));
        });
    };
    for (const QString &code : std::as_const(known)) {
        if (!readCode(QStringLiteral("currencyCode == %@"), {code}, code))
            return false;
    }
    // The list is wrapped in a QVariant so that it fills the single placeholder after IN instead
    // of being taken as the whole argument list. Nil is tested separately so that payments without
    // a code are included.
    return readCode(QStringLiteral("(currencyCode == nil OR NOT (currencyCode IN %@))"), {QVariant(knownValues)}, defaultCode);
}

void QVBilledCollectedReport::reload()
{
    removeAllRows();
    const QVariantList data = reportData();
    QVDatabase *db = database();
    // With no data there is no overall row either; the old rows are already gone, so only the
    // frames need updating.
    if (data.isEmpty() || !db) {
        updateViewFrames();
        return;
    }
    for (const QVariant &value : data) {
        auto *row = new QVReportsBilledCollectedItemView();
        row->setInfo(value.toMap());
        addRow(row);
    }
    QVCurrency *defaultCurrency = db->getDefaultCurrency();
    const QString defaultCode = defaultCurrency ? defaultCurrency->code() : QString();
    // Each row keeps its own currency's rounding, while the overall sums are rounded in the
    // default currency after each addition.
    const QVDecimalNumberBehavior rounding = QVDecimalNumberBehavior::behaviorWithCurrencyCode(defaultCode);
    Decimal billed;
    Decimal collected;
    QStringList leftOut;
    for (const QVariant &value : data) {
        const QVariantMap entry = value.toMap();
        const QString code = entry.value(QStringLiteral("currency")).toString();
        QVCurrency *currency = db->getCurrencyWithCode(code);
        const std::optional<Decimal> billedHere =
            convertedAmount(entry.value(QStringLiteral("billed")).value<Decimal>(), currency, defaultCurrency);
        const std::optional<Decimal> collectedHere =
            convertedAmount(entry.value(QStringLiteral("collected")).value<Decimal>(), currency, defaultCurrency);
        // Without a rate a currency's sums stay out of the overall row.
        if (!billedHere || !collectedHere) {
            if (!leftOut.contains(code))
                leftOut.append(code);
            // Both amounts are skipped even if only one failed to convert, so the two overall
            // figures cover the same currencies.
            continue;
        }
        billed = billed.add(*billedHere, &rounding);
        collected = collected.add(*collectedHere, &rounding);
    }
    auto *total = new QVReportsBilledCollectedOverallTotalView();
    total->setAmounts({billed, collected}, defaultCode);
    total->setCurrencyCode(defaultCode);
    total->setLeftOutCodes(leftOut);
    addRow(total);
    updateViewFrames();
}

QRectF QVBilledCollectedReport::adjustedColumnRect(const QString &identifier, const QRectF &r) const
{
    // Moves both edges inward for the currency, so a width of 100 leaves 60; the amount columns
    // only pull in their right edge, from 200 to 195.
    if (identifier == QLatin1String("currency"))
        return r.adjusted(20, 0, -20, 0);
    return r.adjusted(0, 0, -5, 0);
}
