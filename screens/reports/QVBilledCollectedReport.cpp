#include "screens/reports/QVBilledCollectedReport.h"

#include <QMap>

#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "model/QVRecurringInvoice.h"
#include "platform/store/Predicate.h"
#include "screens/reports/QVReportsBilledCollectedItemView.h"
#include "screens/reports/QVReportsBilledCollectedOverallTotalView.h"

using platform::Decimal;

QVariantList QVBilledCollectedReport::defaultColumns() const
{
    return columnRecords({
        {QStringLiteral("currency"), "Currency", 100, 100, 0, QStringLiteral("currency"), true, true, 15.0},
        {QStringLiteral("billed"), "Billed", 200, 200, 1, QStringLiteral("billed")},
        {QStringLiteral("collected"), "Collected", 200, 200, 1, QStringLiteral("collected"), false, true},
    });
}

QVariantList QVBilledCollectedReport::reportData()
{
    QVDatabase *db = database();
    if (!db)
        return {};
    QVCurrency *defaultCurrency = db->getDefaultCurrency();
    const QString defaultCode = defaultCurrency ? defaultCurrency->code() : QString();
    QMap<QString, QVariantMap> byCode;
    const auto add = [&byCode](const QString &code, const char *key, const Decimal &amount) {
        const QVDecimalNumberBehavior rounding = QVDecimalNumberBehavior::behaviorWithCurrencyCode(code);
        auto at = byCode.find(code);
        if (at == byCode.end())
            at = byCode.insert(code, QVariantMap{{QStringLiteral("currency"), code},
                                                 {QStringLiteral("billed"), QVariant::fromValue(Decimal())},
                                                 {QStringLiteral("collected"), QVariant::fromValue(Decimal())}});
        const QString k = QString::fromLatin1(key);
        const Decimal sum = at->value(k).value<Decimal>().add(amount.rounded(rounding), &rounding);
        at->insert(k, QVariant::fromValue(sum));
    };
    QVariantList arguments;
    QString format = periodPredicateFormat(QStringLiteral("date"), &arguments);
    const QString sent = QStringLiteral("(status == %@ OR status == %@)");
    format = format.isEmpty() ? sent : format + QStringLiteral(" AND ") + sent;
    arguments << QVariant::fromValue(qint64(QVInvoiceStatusSent)) << QVariant::fromValue(qint64(QVInvoiceStatusPaid));
    for (platform::ManagedObject *object :
         db->fetchEntityCustom(QStringLiteral("Invoice"), platform::Predicate::predicateWithFormat(format, arguments))) {
        auto *invoice = dynamic_cast<QVInvoice *>(object);
        // Only invoices were billed: a recurring invoice is what they are made from.
        if (invoice && !dynamic_cast<QVRecurringInvoice *>(object)) {
            QVCurrency *currency = invoice->currency();
            add(currency ? currency->code() : defaultCode, "billed", invoice->total().value_or(Decimal()));
        }
    }
    for (platform::ManagedObject *object : fetchInPeriod(QStringLiteral("Payment"), QStringLiteral("date"), {})) {
        if (auto *payment = dynamic_cast<QVPayment *>(object)) {
            // As recorded, in the payment's own currency; a code that names
            // no currency of the document counts in the default currency.
            QVCurrency *currency = payment->currency();
            add(currency ? currency->code() : defaultCode, "collected", payment->amount().value_or(Decimal()));
        }
    }
    QVariantList data;
    for (const QVariantMap &entry : std::as_const(byCode))
        data.append(entry);
    platform::SortDescriptor::sortValues(data, sortOrder({platform::SortDescriptor(QStringLiteral("currency"))}));
    return data;
}

void QVBilledCollectedReport::reload()
{
    removeAllRows();
    const QVariantList data = reportData();
    QVDatabase *db = database();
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
    if (identifier == QLatin1String("currency"))
        return r.adjusted(20, 0, -20, 0);
    return r.adjusted(0, 0, -5, 0);
}
