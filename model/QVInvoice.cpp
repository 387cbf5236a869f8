/*
 * Backs an invoice record: it reads and writes stored values by key, derives payment states such
 * as unpaid and overdue, and recomputes the cached totals from the lines. Line totals and taxes
 * are summed first, then discount, second tax, total and total taxes follow in that order, rounded
 * for the currency of the client or, failing that, the context's default. Payments and lines can
 * each be read as objects or, in bulk, as stored rows; unsaved changes or loaded relationships
 * send the work back to the objects. Changing the lines, discount, taxes or calculation type
 * queues the invoice with its document service instead of recomputing on the spot.
 */
#include "model/QVInvoice.h"

#include "model/QVAccount.h"
#include "model/QVAmounts.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVDocumentService.h"
#include "model/QVHistory.h"
#include "model/QVItem.h"
#include "model/QVItemListHeaderService.h"
#include "model/QVModelServices.h"
#include "model/QVPayment.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "model/QVTypedObjects.h"
#include "model/QVValueAccess.h"

#include "kit/ZVDate.h"
#include "kit/ZVFunctions.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/PrivateTemp.h"
#include "platform/foundation/StringTable.h"
#include "platform/services/MailHandoff.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Model.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <deque>

using platform::Decimal;

namespace {
const QString kIdentification = QStringLiteral("identification");
const QString kDate = QStringLiteral("date");
const QString kDueDate = QStringLiteral("dueDate");
const QString kStatus = QStringLiteral("status");
const QString kArchived = QStringLiteral("archived");
const QString kCalculationType = QStringLiteral("calculationType");
const QString kDiscount = QStringLiteral("discount");
const QString kTaxes = QStringLiteral("taxes");
const QString kTaxName = QStringLiteral("taxName");
const QString kNotes = QStringLiteral("notes");
const QString kPurchaseOrder = QStringLiteral("purchaseOrder");
const QString kEventUID = QStringLiteral("eventUID");
const QString kStyle = QStringLiteral("style");
const QString kSubTotal = QStringLiteral("subTotal");
const QString kItemTaxes = QStringLiteral("itemTaxes");
const QString kTotalDiscount = QStringLiteral("totalDiscount");
const QString kTotalTax2 = QStringLiteral("totalTax2");
const QString kTotal = QStringLiteral("total");
const QString kTotalTaxes = QStringLiteral("totalTaxes");
const QString kClient = QStringLiteral("client");
const QString kProject = QStringLiteral("project");
const QString kAccount = QStringLiteral("account");
const QString kTemplate = QStringLiteral("template");
const QString kItems = QStringLiteral("items");
const QString kPayments = QStringLiteral("payments");
const QString kHistory = QStringLiteral("history");

// Amounts are compared as numbers the way the lists compare them.
bool greaterThan(const Decimal &a, const Decimal &b)
{
    // Both sides go through double, so amounts that differ only beyond a double's precision, some
    // 15 to 17 significant digits, count as equal here.
    return a.toDouble() > b.toDouble();
}

// Turns a negative remainder into zero: -20 becomes 0, while 12.5 comes back unchanged.
Decimal notBelowZero(const Decimal &value)
{
    return value.toDouble() < 0 ? Decimal() : value;
}

// A payment in the invoice's currency: the rate turns it into it; a payment
// without one was made in it.
Decimal paymentInCurrency(const std::optional<Decimal> &amount, const std::optional<Decimal> &rate,
                          const QVDecimalNumberBehavior &behavior)
{
    // An absent amount counts as zero. The product is rounded here, before any caller adds it to a
    // sum: 100 paid at a rate of 0.9 counts as 90.
    return amount.value_or(Decimal()).multiply(rate.value_or(Decimal(1)), &behavior);
}

// The line entities a reading of stored lines tells apart.
struct LineKinds {
    explicit LineKinds(platform::Context *context)
    {
        const platform::Model &model = context->model();
        item = model.entityNamed(QStringLiteral("Item"));
        timer = model.entityNamed(QStringLiteral("Timer"));
        material = model.entityNamed(QStringLiteral("Material"));
    }
    // Has to hold before the pointers are compared with a row's entity; with a name missing from
    // the model, stored rows cannot be told apart and callers read objects instead.
    bool valid() const { return item && timer && material; }
    const platform::EntityDescription *item = nullptr;
    const platform::EntityDescription *timer = nullptr;
    const platform::EntityDescription *material = nullptr;
};

// The rounding of an invoice's currency, which follows from its client
// alone: looked up once a client and made once a currency code.
struct RoundingByClient {
    // codeOf runs only the first time a client is seen; later calls for that client get the same
    // rounding. Invoices without a client share the null key, which holds because their currency
    // is then the context's default. One instance must therefore serve a single context.
    template <class CodeOf>
    const QVDecimalNumberBehavior *of(QVClient *owner, CodeOf codeOf)
    {
        auto known = byClient.constFind(owner);
        if (known == byClient.constEnd()) {
            const QString code = codeOf();
            // Clients with the same currency code share one behavior, so a long list of clients
            // makes only as many behaviors as it has currencies.
            auto kind = byCode.constFind(code);
            if (kind == byCode.constEnd())
                kind = byCode.insert(code, &kinds.emplace_back(QVDecimalNumberBehavior::behaviorWithCurrencyCode(code)));
            known = byClient.insert(owner, kind.value());
        }
        return known.value();
    }
    // A deque keeps its elements in place when it grows at the end. Both hashes, and the callers,
    // hold pointers into it, which a vector would leave dangling on growth. The struct must
    // outlive each pointer it hands out.
    std::deque<QVDecimalNumberBehavior> kinds;
    QHash<QString, const QVDecimalNumberBehavior *> byCode;
    QHash<QVClient *, const QVDecimalNumberBehavior *> byClient;
};

// The stored values a line's amounts follow from, its invoice first.
const QStringList &lineKeys()
{
    // storedLine() and the row readers pick these values by position: 0 invoice, 1 price, 2
    // discount, 3 tax, 4 quantity, 5 seconds. A change of order here has to be made there too.
    static const QStringList keys = {QStringLiteral("invoice"), QStringLiteral("price"), QStringLiteral("discount"),
                                     QStringLiteral("tax"), QStringLiteral("quantity"), QStringLiteral("seconds")};
    return keys;
}

// The total and tax rate of a line read with lineKeys, as the line object
// has them; none for a kind of line this reading does not know, or for a
// loaded line (whose values in memory count): those are read as objects.
struct StoredLine {
    Decimal total;
    std::optional<Decimal> tax;
};
// An empty result does not mean a line worth nothing. It tells the caller that its sum from rows
// is incomplete, so the invoice's lines have to be read as objects.
std::optional<StoredLine> storedLine(const platform::Context::StoredRow &row, const LineKinds &kinds)
{
    const bool isTimer = row.entity() == kinds.timer;
    if (!isTimer && row.entity() != kinds.material)
        return std::nullopt;
    // A registered object that is still a fault holds no values in memory, so the row may stand
    // for it.
    if (platform::ManagedObject *object = row.registeredObject(); object && !object->isFault())
        return std::nullopt;
    // The discount is taken off the unit price first; only then does the time in seconds (timers)
    // or the quantity (materials) multiply it.
    const Decimal unit = QVAmounts::priceWithDiscount(row.decimal(1), row.decimal(2));
    const Decimal total = isTimer ? QVAmounts::timerTotal(row.integer(5), unit) : QVAmounts::materialTotal(row.decimal(4), unit);
    return StoredLine{total, row.decimal(3)};
}

} // namespace

QVInvoice::QVInvoice() = default;

QString QVInvoice::identification() const { return QVValueAccess::string(this, kIdentification); }
void QVInvoice::setIdentification(const QString &identification)
{
    QVValueAccess::setString(this, kIdentification, identification);
}
std::optional<platform::Date> QVInvoice::date() const { return QVValueAccess::date(this, kDate); }
void QVInvoice::setDate(const std::optional<platform::Date> &date) { QVValueAccess::setDate(this, kDate, date); }
std::optional<platform::Date> QVInvoice::dueDate() const { return QVValueAccess::date(this, kDueDate); }
void QVInvoice::setDueDate(const std::optional<platform::Date> &dueDate) { QVValueAccess::setDate(this, kDueDate, dueDate); }
std::optional<qint64> QVInvoice::status() const { return QVValueAccess::integer(this, kStatus); }
void QVInvoice::setStatus(const std::optional<qint64> &status) { QVValueAccess::setInteger(this, kStatus, status); }
std::optional<bool> QVInvoice::archived() const { return QVValueAccess::boolean(this, kArchived); }
void QVInvoice::setArchived(const std::optional<bool> &archived) { QVValueAccess::setBoolean(this, kArchived, archived); }
std::optional<qint64> QVInvoice::calculationType() const { return QVValueAccess::integer(this, kCalculationType); }
void QVInvoice::setCalculationType(const std::optional<qint64> &calculationType)
{
    QVValueAccess::setInteger(this, kCalculationType, calculationType);
}
std::optional<Decimal> QVInvoice::discount() const { return QVValueAccess::decimal(this, kDiscount); }
// Unlike the other setters, this one stores an absent value as zero, so a cleared discount reads
// back as 0 and takes nothing off.
void QVInvoice::setDiscount(const std::optional<Decimal> &discount)
{
    // The base's write: this class's own key-value write comes back here.
    QVObject::setValueForKey(QVValueAccess::fromDecimal(discount.value_or(Decimal())), kDiscount);
}
std::optional<Decimal> QVInvoice::taxes() const { return QVValueAccess::decimal(this, kTaxes); }
void QVInvoice::setTaxes(const std::optional<Decimal> &taxes) { QVValueAccess::setDecimal(this, kTaxes, taxes); }
QString QVInvoice::taxName() const { return QVValueAccess::string(this, kTaxName); }
void QVInvoice::setTaxName(const QString &taxName) { QVValueAccess::setString(this, kTaxName, taxName); }
QString QVInvoice::notes() const { return QVValueAccess::string(this, kNotes); }
void QVInvoice::setNotes(const QString &notes) { QVValueAccess::setString(this, kNotes, notes); }
QString QVInvoice::purchaseOrder() const { return QVValueAccess::string(this, kPurchaseOrder); }
void QVInvoice::setPurchaseOrder(const QString &purchaseOrder)
{
    QVValueAccess::setString(this, kPurchaseOrder, purchaseOrder);
}
QString QVInvoice::eventUID() const { return QVValueAccess::string(this, kEventUID); }
void QVInvoice::setEventUID(const QString &eventUID) { QVValueAccess::setString(this, kEventUID, eventUID); }
std::optional<qint64> QVInvoice::style() const { return QVValueAccess::integer(this, kStyle); }
void QVInvoice::setStyle(const std::optional<qint64> &style) { QVValueAccess::setInteger(this, kStyle, style); }

// The six amounts from here to totalTaxes are results, not input: storeCachedValues() writes them,
// and the payment states below read the total as it was last stored.
std::optional<Decimal> QVInvoice::subTotal() const { return QVValueAccess::decimal(this, kSubTotal); }
void QVInvoice::setSubTotal(const std::optional<Decimal> &value) { QVValueAccess::setDecimal(this, kSubTotal, value); }
std::optional<Decimal> QVInvoice::itemTaxes() const { return QVValueAccess::decimal(this, kItemTaxes); }
void QVInvoice::setItemTaxes(const std::optional<Decimal> &value) { QVValueAccess::setDecimal(this, kItemTaxes, value); }
std::optional<Decimal> QVInvoice::totalDiscount() const { return QVValueAccess::decimal(this, kTotalDiscount); }
void QVInvoice::setTotalDiscount(const std::optional<Decimal> &value)
{
    QVValueAccess::setDecimal(this, kTotalDiscount, value);
}
std::optional<Decimal> QVInvoice::totalTax2() const { return QVValueAccess::decimal(this, kTotalTax2); }
void QVInvoice::setTotalTax2(const std::optional<Decimal> &value) { QVValueAccess::setDecimal(this, kTotalTax2, value); }
std::optional<Decimal> QVInvoice::total() const { return QVValueAccess::decimal(this, kTotal); }
void QVInvoice::setTotal(const std::optional<Decimal> &value) { QVValueAccess::setDecimal(this, kTotal, value); }
std::optional<Decimal> QVInvoice::totalTaxes() const { return QVValueAccess::decimal(this, kTotalTaxes); }
void QVInvoice::setTotalTaxes(const std::optional<Decimal> &value) { QVValueAccess::setDecimal(this, kTotalTaxes, value); }

// The cast gives null when nothing is related and also when the related object is of another
// class, so callers have to test the result.
QVClient *QVInvoice::client() const { return dynamic_cast<QVClient *>(relatedObject(kClient)); }
void QVInvoice::setClient(QVClient *client) { setRelatedObject(client, kClient); }
QVProject *QVInvoice::project() const { return dynamic_cast<QVProject *>(relatedObject(kProject)); }
void QVInvoice::setProject(QVProject *project) { setRelatedObject(project, kProject); }
QVAccount *QVInvoice::account() const { return dynamic_cast<QVAccount *>(relatedObject(kAccount)); }
void QVInvoice::setAccount(QVAccount *account) { setRelatedObject(account, kAccount); }
platform::ManagedObject *QVInvoice::invoiceTemplate() const { return relatedObject(kTemplate); }
void QVInvoice::setInvoiceTemplate(platform::ManagedObject *invoiceTemplate)
{
    setRelatedObject(invoiceTemplate, kTemplate);
}
QList<QVItem *> QVInvoice::items() const { return QVTypedObjects::related<QVItem>(this, kItems); }
QList<QVPayment *> QVInvoice::payments() const { return QVTypedObjects::related<QVPayment>(this, kPayments); }
QList<QVHistory *> QVInvoice::history() const { return QVTypedObjects::related<QVHistory>(this, kHistory); }

// ---- Status -------------------------------------------------------------------

qint64 QVInvoice::statusValue() const
{
    // An absent status, or a number outside the range from Draft to Paid, is read as Draft. Code
    // that asks only for Paid can compare the raw status, since Paid lies inside the range either
    // way.
    const qint64 stored = status().value_or(0);
    return stored >= QVInvoiceStatusDraft && stored <= QVInvoiceStatusPaid ? stored : QVInvoiceStatusDraft;
}

// A number outside the range is ignored without notice and the old status stays.
void QVInvoice::setStatusValue(qint64 value)
{
    if (value >= QVInvoiceStatusDraft && value <= QVInvoiceStatusPaid)
        setStatus(value);
}

// Sending a paid invoice once more must not reopen it, so Paid stays Paid and every other status
// becomes Sent.
void QVInvoice::setStatusAfterSending()
{
    if (statusValue() != QVInvoiceStatusPaid)
        setStatusValue(QVInvoiceStatusSent);
}

// Being overdue is worked out, not stored, so it has no status number. It takes 0 here, which
// places overdue invoices ahead of every status above 0 in an ascending list. The others keep
// their stored value, which may be null.
QVariant QVInvoice::sortStatus() const
{
    if (isOverdue())
        return QVariant::fromValue(qint64(0));
    return QVValueAccess::stored(this, kStatus);
}

// ---- Computed states and amounts ---------------------------------------------

QString QVInvoice::currencyCode() const
{
    // Without a currency the code is a null string, and that string is what the rounding is then
    // asked for.
    const QVCurrency *invoiceCurrency = currency();
    return invoiceCurrency ? invoiceCurrency->code() : QString();
}

Decimal QVInvoice::computePaid(const QVDecimalNumberBehavior &behavior) const
{
    return paidWithPayments(paymentsSum(behavior));
}

// Each payment is converted and rounded first, and each partial sum is rounded again. The bulk
// readers add with the same helper in the same order, so that both ways end on the same figure.
Decimal QVInvoice::paymentsSum(const QVDecimalNumberBehavior &behavior) const
{
    Decimal sum;
    for (const QVPayment *payment : payments())
        sum = sum.add(paymentInCurrency(payment->amount(), payment->rate(), behavior), &behavior);
    return sum;
}

// Status Paid counts the full total as paid even if the payments fall short: total 100 with
// payments of 60 gives 100. Payments of 120 give 120, so an overpayment still shows.
Decimal QVInvoice::paidWithPayments(const Decimal &sum) const
{
    const Decimal invoiceTotal = total().value_or(Decimal());
    if (status().value_or(0) == QVInvoiceStatusPaid && greaterThan(invoiceTotal, sum))
        return invoiceTotal;
    return sum;
}

Decimal QVInvoice::paid() const
{
    // Outside a context the answer is zero whatever the status says. Callers for which Paid
    // matters test the status themselves.
    if (!managedObjectContext())
        return Decimal();
    return computePaid(QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()));
}

// May be negative: a total of 100 with 120 paid gives -20. left() and unpaid() cut that off at
// zero, and overpaid() shows it as 20.
Decimal QVInvoice::balance() const
{
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode());
    return total().value_or(Decimal()).subtract(paid(), &behavior);
}

Decimal QVInvoice::left() const
{
    // The status is tested before the balance because paid() is zero outside a context, where a
    // settled invoice would otherwise show its whole total as open.
    if (status().value_or(0) == QVInvoiceStatusPaid)
        return Decimal();
    return notBelowZero(balance());
}

// Comes to the same amount as left(): the open remainder, zero for status Paid and zero when more
// was paid than asked.
Decimal QVInvoice::unpaid() const
{
    if (status().value_or(0) == QVInvoiceStatusPaid)
        return Decimal();
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode());
    return notBelowZero(total().value_or(Decimal()).subtract(paid(), &behavior));
}

Decimal QVInvoice::overdue() const
{
    // An invoice is late with its whole open amount or not at all. isOverdue() and paid() each add
    // up the payments, so use amounts() when several of these figures are needed together.
    if (status().value_or(0) == QVInvoiceStatusPaid || !isOverdue())
        return Decimal();
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode());
    return notBelowZero(total().value_or(Decimal()).subtract(paid(), &behavior));
}

Decimal QVInvoice::overpaid() const
{
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode());
    return notBelowZero(paid().subtract(total().value_or(Decimal()), &behavior));
}

bool QVInvoice::isPaid() const
{
    // An invoice with a total of zero and no payments counts as paid, since 0 >= 0. For the same
    // reason it is not overdue by isOverdueWithValues().
    if (paid().toDouble() >= total().value_or(Decimal()).toDouble())
        return true;
    return status().value_or(0) == QVInvoiceStatusPaid;
}

bool QVInvoice::isOverdue() const
{
    return isOverdueWithPaid(paid(), total().value_or(Decimal()), status().value_or(0));
}

bool QVInvoice::isOverdueWithPaid(const Decimal &paid, const Decimal &invoiceTotal, qint64 invoiceStatus) const
{
    return isOverdueWithValues(paid, invoiceTotal, invoiceStatus, dueDate());
}

// Takes plain values and no invoice, so that amountsOfValues() can judge lateness from stored
// values alone. The tests run from cheap to costly, and the calendar comes last.
bool QVInvoice::isOverdueWithValues(const Decimal &paid, const Decimal &invoiceTotal, qint64 invoiceStatus,
                                    const std::optional<platform::Date> &dueDate)
{
    // As isPaid().
    if (paid.toDouble() >= invoiceTotal.toDouble() || invoiceStatus == QVInvoiceStatusPaid)
        return false;
    const platform::Date now = platform::Clock::now();
    // An invoice without a due date gets the present moment, so the difference below is zero and
    // it is not overdue.
    const platform::Date due = dueDate.value_or(now);
    if (due.secondsSince(now) >= 0)
        return false;
    // Overdue from the calendar day after the due date, not from the due hour.
    // No calendar day lasts more than 48 hours (a zone that repeats a day
    // makes the longest), so a due date four days past lies on an earlier
    // day than today: only the last few days need the calendar, which costs
    // far more than this test, asked of every invoice a list or report shows.
    constexpr double FourDays = 4 * 86400.0;
    // With a date that is not finite the difference means nothing, so such dates skip the shortcut
    // and go to the calendar.
    if (std::isfinite(due.secondsSinceEpoch()) && std::isfinite(now.secondsSinceEpoch())
        && now.secondsSince(due) >= FourDays)
        return true;
    // Due on 10 March at 09:00, an invoice is not late at 18:00 that day, but it is at 08:00 on 11
    // March, although only 23 hours have passed.
    return ZVDate::daysFrom(due, now) != 0;
}

// The payments must already be summed in the invoice's currency with this same behavior; they are
// not read again here.
QVInvoice::Amounts QVInvoice::amountsWithPayments(const Decimal &payments, const QVDecimalNumberBehavior &behavior) const
{
    if (!dynamic_cast<const QVRecurringInvoice *>(this))
        return amountsOfValues(total(), status(), dueDate(), payments, behavior);
    // A recurring invoice is late by its own rule.
    Amounts amounts = amountsOfValues(total(), status(), std::nullopt, payments, behavior);
    // The absent due date passed above keeps amountsOfValues() from calling the invoice late, so
    // overdue is still zero here and isOverdue() alone decides whether the open amount goes into
    // it.
    if (status().value_or(0) != QVInvoiceStatusPaid && isOverdue())
        amounts.overdue = amounts.unpaid;
    return amounts;
}

// Total 100, payments 60 and a due date a week ago give paid 60, unpaid 40 and overdue 40. With
// status Paid the same values give paid 100 and leave the other two at zero.
QVInvoice::Amounts QVInvoice::amountsOfValues(const std::optional<Decimal> &total, const std::optional<qint64> &status,
                                              const std::optional<platform::Date> &dueDate, const Decimal &payments,
                                              const QVDecimalNumberBehavior &behavior)
{
    // As paid(), unpaid() and overdue(), with the payments adding up to
    // `payments`, the stored values read once.
    Amounts amounts;
    amounts.total = total.value_or(Decimal());
    const qint64 invoiceStatus = status.value_or(0);
    const bool isPaidStatus = invoiceStatus == QVInvoiceStatusPaid;
    amounts.paid = isPaidStatus && greaterThan(amounts.total, payments) ? amounts.total : payments;
    // For status Paid, unpaid and overdue stay at their initial zero, as in unpaid() and
    // overdue().
    if (isPaidStatus)
        return amounts;
    const Decimal &paid = amounts.paid;
    const Decimal owed = notBelowZero(amounts.total.subtract(paid, &behavior));
    amounts.unpaid = owed;
    if (isOverdueWithValues(paid, amounts.total, invoiceStatus, dueDate))
        amounts.overdue = owed;
    return amounts;
}

// Adds up payments from stored rows for many invoices at once. The map passed in names the wanted
// invoices by key, each with a rounding that must not be null. An invoice without payments has no
// entry in the result, so a missing key means zero; an empty optional means the sums have to come
// from the objects.
std::optional<QHash<qint64, Decimal>>
QVInvoice::storedPaymentSums(platform::Context *context, const QHash<qint64, const QVDecimalNumberBehavior *> &roundings)
{
    const platform::EntityDescription *payment = context ? context->model().entityNamed(QStringLiteral("Payment")) : nullptr;
    // One unsaved change to any payment rules out the whole reading, because the rows could then
    // differ from what the context shows.
    if (!payment || context->hasChangesForEntity(payment))
        return std::nullopt;
    // The payments of one invoice come in key order, the order of its
    // payments(), each added as paymentsSum() adds it.
    QHash<qint64, Decimal> sums;
    sums.reserve(roundings.size());
    platform::FetchRequest request(QStringLiteral("Payment"));
    request.setPredicate(platform::Predicate::predicateWithFormat(QStringLiteral("invoice != nil")));
    static const QStringList keys = {QStringLiteral("invoice"), QStringLiteral("amount"), QStringLiteral("rate")};
    // The row's values come in the order of the keys above: 0 invoice, 1 amount, 2 rate.
    const bool read = context->readStoredValues(request, keys, [&](const platform::Context::StoredRow &row) {
        const std::optional<qint64> owner = row.integer(0);
        const auto rounding = owner ? roundings.constFind(*owner) : roundings.constEnd();
        // The request covers the payments of every invoice, so rows of invoices that were not
        // asked for are passed over here.
        if (rounding == roundings.constEnd())
            return;
        std::optional<Decimal> amount = row.decimal(1);
        std::optional<Decimal> rate = row.decimal(2);
        // A loaded payment's values in memory count.
        if (auto *loaded = dynamic_cast<QVPayment *>(row.registeredObject()); loaded && !loaded->isFault()) {
            amount = loaded->amount();
            rate = loaded->rate();
        }
        const QVDecimalNumberBehavior &behavior = *rounding.value();
        // The first payment of an invoice creates its entry at zero.
        Decimal &sum = sums[*owner];
        sum = sum.add(paymentInCurrency(amount, rate, behavior), &behavior);
    });
    // A reading that broke off may have added only part of the rows, so the sums are thrown away
    // as a whole.
    if (!read)
        return std::nullopt;
    return sums;
}

QVInvoice::Amounts QVInvoice::amounts() const
{
    // Without a context the single methods answer. The values are given by position and have to
    // follow the field order of Amounts: total, paid, unpaid, overdue.
    if (!managedObjectContext())
        return Amounts{total().value_or(Decimal()), paid(), unpaid(), overdue()};
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode());
    // The payments are summed once here and serve all the figures.
    return amountsWithPayments(paymentsSum(behavior), behavior);
}

// The result has one entry per entry of the list, at the same index. A null invoice leaves its
// entry at zero amounts, and one without a context is answered by its own amounts().
std::vector<QVInvoice::Amounts> QVInvoice::amountsOfInvoices(const QList<QVInvoice *> &invoices)
{
    std::vector<Amounts> amounts(size_t(invoices.size()));
    // Keeps the contexts in the order they were first met, since iterating the hash would give no
    // fixed order.
    QList<platform::Context *> contexts;
    QHash<platform::Context *, std::vector<qsizetype>> byContext;
    for (qsizetype i = 0; i < invoices.size(); ++i) {
        QVInvoice *invoice = invoices[i];
        if (!invoice)
            continue;
        platform::Context *context = invoice->managedObjectContext();
        if (!context) {
            amounts[size_t(i)] = invoice->amounts();
            continue;
        }
        if (!byContext.contains(context))
            contexts.append(context);
        byContext[context].push_back(i);
    }
    for (platform::Context *context : contexts)
        amountsInContext(invoices, byContext.value(context), context, amounts);
    return amounts;
}

// Fills only the entries named by indexes. The working vectors span the full list, so one index i
// means the same invoice in all of them.
void QVInvoice::amountsInContext(const QList<QVInvoice *> &invoices, const std::vector<qsizetype> &indexes,
                                 platform::Context *context, std::vector<Amounts> &amounts)
{
    // Owns the behaviors that the vector below points to, so it has to live until the last amount
    // is worked out.
    RoundingByClient rounding;
    std::vector<const QVDecimalNumberBehavior *> behaviors(size_t(invoices.size()), nullptr);
    for (qsizetype i : indexes)
        behaviors[size_t(i)] = rounding.of(invoices[i]->client(), [&] { return invoices[i]->currencyCode(); });
    // The payments as the store has them are the payments as this context
    // sees them while it has changed none and has not loaded the invoice's
    // (a loaded payment's values in memory count).
    std::vector<Decimal> sums(size_t(invoices.size()));
    std::vector<bool> stored(size_t(invoices.size()), false);
    const platform::EntityDescription *payment = context->model().entityNamed(QStringLiteral("Payment"));
    if (payment && !context->hasChangesForEntity(payment)) {
        QHash<qint64, qsizetype> byKey;
        byKey.reserve(qsizetype(indexes.size()));
        for (qsizetype i : indexes) {
            QVInvoice *invoice = invoices[i];
            // A new invoice has no rows yet, and one with loaded payments must use those. If an
            // invoice is listed twice, its last index replaces the earlier one here; the earlier
            // entry is not marked as stored and adds up the payments itself.
            if (!invoice->isInserted() && invoice->hasFaultForRelationshipNamed(kPayments))
                byKey.insert(invoice->objectID().key(), i);
        }
        static const QStringList keys = {QStringLiteral("invoice"), QStringLiteral("amount"), QStringLiteral("rate")};
        auto collect = [&](const platform::Context::StoredRow &row, qsizetype i) {
            std::optional<Decimal> amount = row.decimal(1);
            std::optional<Decimal> rate = row.decimal(2);
            // A payment can be loaded although the invoice's relationship is not, so each row is
            // checked and values in memory go before the stored ones.
            if (auto *loaded = dynamic_cast<QVPayment *>(row.registeredObject()); loaded && !loaded->isFault()) {
                amount = loaded->amount();
                rate = loaded->rate();
            }
            const QVDecimalNumberBehavior &behavior = *behaviors[size_t(i)];
            sums[size_t(i)] = sums[size_t(i)].add(paymentInCurrency(amount, rate, behavior), &behavior);
        };
        bool ok = true;
        // Up to 256 invoices each read their own payments; from 257 on, one request reads the
        // payments of all invoices and the rows are matched by key.
        if (byKey.size() > 256) {
            // Many invoices: one pass over every payment.
            platform::FetchRequest request(QStringLiteral("Payment"));
            request.setPredicate(platform::Predicate::predicateWithFormat(QStringLiteral("invoice != nil")));
            ok = context->readStoredValues(request, keys, [&](const platform::Context::StoredRow &row) {
                const std::optional<qint64> owner = row.integer(0);
                const auto at = owner ? byKey.constFind(*owner) : byKey.constEnd();
                if (at != byKey.constEnd())
                    collect(row, at.value());
            });
        } else {
            // Stops at the first failed reading, since the result is then given up for every
            // invoice in the map.
            for (auto at = byKey.cbegin(); ok && at != byKey.cend(); ++at) {
                ok = context->readStoredValuesOfMembers(invoices[at.value()], kPayments, keys,
                                                        [&](const platform::Context::StoredRow &row) { collect(row, at.value()); });
            }
        }
        // The marks are set only after every reading has succeeded. After a failure none is set,
        // so half-filled sums are ignored and each invoice goes through paymentsSum().
        if (ok) {
            for (qsizetype i : std::as_const(byKey))
                stored[size_t(i)] = true;
        }
    }
    for (qsizetype i : indexes) {
        QVInvoice *invoice = invoices[i];
        const QVDecimalNumberBehavior &behavior = *behaviors[size_t(i)];
        const Decimal payments = stored[size_t(i)] ? sums[size_t(i)] : invoice->paymentsSum(behavior);
        amounts[size_t(i)] = invoice->amountsWithPayments(payments, behavior);
    }
}

QVCurrency *QVInvoice::currency() const
{
    return currencyOfClient(client(), managedObjectContext());
}

// The client's own currency wins; a missing client, or one without a currency, falls back to the
// context's default. Without a context there is no default to ask for and the result may be null.
QVCurrency *QVInvoice::currencyOfClient(const QVClient *client, platform::Context *context)
{
    if (client) {
        if (QVCurrency *clientCurrency = client->currencyRelationship())
            return clientCurrency;
    }
    if (!context)
        return nullptr;
    return QVContextDatabase::getDefaultCurrencyInContext(context);
}

// An empty result means that no conversion is possible: no context, no target or no usable rate.
// The stored total comes back as it is when the target is the invoice's own currency; otherwise it
// is multiplied by the rate and rounded for the target, so 100 at 0.9 gives 90.
std::optional<Decimal> QVInvoice::convertedTotal(QVCurrency *target) const
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return std::nullopt;
    const Decimal stored = total().value_or(Decimal());
    QVCurrency *own = currency();
    if (target == own)
        return stored;
    // Only a stored rate converts: a total is shown far too often for its
    // reading to add records, dirty the document or leave undo entries.
    const QVCurrencyRate *rate = QVContextDatabase::findCurrencyRateFromCurrency(own, target, context);
    // A record not filled in yet has no rate: nothing to convert with.
    const std::optional<Decimal> factor = rate ? rate->oneFromInTo() : std::nullopt;
    if (!factor || factor->isNaN() || !target)
        return std::nullopt;
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(target->code());
    return stored.multiply(*factor, &behavior);
}

// Without a usable rate this returns the unconverted number, so a total of 100 stays 100 in
// whatever currency was asked for. Use convertedTotal() where the two cases must be told apart.
Decimal QVInvoice::totalInCurrency(QVCurrency *target) const
{
    if (!managedObjectContext())
        return Decimal();
    return convertedTotal(target).value_or(total().value_or(Decimal()));
}

Decimal QVInvoice::totalInDefaultCurrency() const
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return Decimal();
    return totalInCurrency(QVContextDatabase::getDefaultCurrencyInContext(context));
}

// Groups the lines by tax rate and tax name and adds up the tax of each group, highest rate first.
// Two lines of 100 at 0.19 and one of 50 at 0.07, each rate with its own name, give 38 and 3.50.
// Lines without a rate form a group as well, with an amount of zero.
QList<QVariantMap> QVInvoice::differentTaxes() const
{
    QList<QVariantMap> groups;
    QVDocumentService *document = QVModelServices::documentByContext(managedObjectContext());
    const QVPreferences *settings = document ? document->preferences() : nullptr;
    if (!settings || !settings->taxesEnabled().value_or(false))
        return groups;
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode());
    const QString taxKey = QStringLiteral("tax");
    const QString nameKey = QStringLiteral("taxName");
    const QString amountKey = QStringLiteral("amount");
    for (const QVItem *item : items()) {
        const std::optional<Decimal> rate = item->tax();
        const Decimal rateValue = rate.value_or(Decimal());
        const QString name = item->taxName();
        // The tax is rounded line by line before it joins its group, as LineSums::add() does for
        // the item taxes.
        Decimal amount = item->total().multiply(rateValue, &behavior);
        QVariantMap *group = nullptr;
        for (QVariantMap &candidate : groups) {
            const Decimal candidateRate = QVValueAccess::toDecimal(candidate.value(taxKey)).value_or(Decimal());
            const QString candidateName = candidate.value(nameKey).toString();
            if (candidateRate == rateValue && candidateName == (name.isNull() ? QStringLiteral("") : name)) {
                group = &candidate;
                break;
            }
        }
        // The pointer is taken after the append, because growing the list may move the maps
        // already in it.
        if (!group) {
            groups.append(QVariantMap());
            group = &groups.last();
        }
        if (group->contains(amountKey))
            amount = amount.add(group->value(amountKey).value<Decimal>(), &behavior);
        group->insert(amountKey, QVariant::fromValue(amount));
        group->insert(taxKey, QVValueAccess::fromDecimal(rate));
        group->insert(nameKey, name.isNull() ? QVariant() : QVariant(name));
    }
    // A stable sort leaves groups with equal rates in the order in which the lines first brought
    // them up.
    std::stable_sort(groups.begin(), groups.end(), [&taxKey](const QVariantMap &a, const QVariantMap &b) {
        return QVValueAccess::toDecimal(a.value(taxKey)).value_or(Decimal())
            > QVValueAccess::toDecimal(b.value(taxKey)).value_or(Decimal());
    });
    return groups;
}

// ---- Items ---------------------------------------------------------------------

qsizetype QVInvoice::numberOfItems() const
{
    return relatedObjectCount(kItems);
}

QList<QVItem *> QVInvoice::itemsSortedBySortIndex() const
{
    platform::ObjectList objects = relatedObjects(kItems);
    platform::SortDescriptor::sortObjects(objects, {platform::SortDescriptor(QStringLiteral("sortIndex"), true)});
    QList<QVItem *> sorted;
    for (platform::ManagedObject *object : objects) {
        if (auto *item = dynamic_cast<QVItem *>(object))
            sorted.append(item);
    }
    return sorted;
}

// Orders the lines as the document's item list is sorted; recurring invoices have a list header of
// their own. Without a document, a header or sort descriptors the lines keep the order in which
// the relationship gives them.
QList<QVItem *> QVInvoice::sortedItemRelationships() const
{
    platform::ObjectList objects = relatedObjects(kItems);
    if (QVDocumentService *document = QVModelServices::documentByContext(managedObjectContext())) {
        QVItemListHeaderService *header = dynamic_cast<const QVRecurringInvoice *>(this)
            ? document->recurringItemListHeader()
            : document->invoicesItemListHeader();
        const QList<platform::SortDescriptor> descriptors = header ? header->sortDescriptors()
                                                                   : QList<platform::SortDescriptor>();
        if (!descriptors.isEmpty())
            platform::SortDescriptor::sortObjects(objects, descriptors);
    }
    QList<QVItem *> sorted;
    for (platform::ManagedObject *object : objects) {
        if (auto *item = dynamic_cast<QVItem *>(object))
            sorted.append(item);
    }
    return sorted;
}

// ---- Cached totals ------------------------------------------------------------

QVInvoice::TaxSettings QVInvoice::taxSettings() const
{
    TaxSettings settings;
    const QVPreferences *preferences = QVContextDatabase::getPreferencesInContext(managedObjectContext());
    if (preferences) {
        // A switch that is absent in the preferences counts as off.
        settings.enabled = preferences->taxesEnabled().value_or(false);
        settings.combined = preferences->taxesCombined().value_or(false);
    }
    return settings;
}

// The object way of reading lines, used where storedLineSums() or readStoredSums() gives no
// answer. A failed reading just makes the list shorter, so callers that store the result ask
// linesReadWhole() afterwards.
QList<QVInvoice::LineAmounts> QVInvoice::liveLines() const
{
    QList<LineAmounts> lines;
    platform::Context *context = managedObjectContext();
    if (!context)
        return lines;
    const platform::ObjectList members = relatedObjects(kItems);
    lines.reserve(members.size());
    for (platform::ManagedObject *member : members) {
        // A line that is gone from the store does not count.
        auto *item = dynamic_cast<QVItem *>(context->existingObjectWithID(member->objectID()));
        if (item)
            lines.append(LineAmounts{item->total(), item->tax()});
    }
    return lines;
}

// Callers run liveLines() first, so that the readings whose failure is asked about here have been
// attempted.
bool QVInvoice::linesReadWhole(platform::Context *context) const
{
    if (context->failedToRead(this))
        return false;
    for (const platform::ManagedObject *member : relatedObjects(kItems))
        if (context->failedToRead(member))
            return false;
    return true;
}

// Shared by the row and the object way of summing, which keeps their results alike. Rounding per
// line matters: with two digits, three lines of 1.30 at 0.19 give 0.25 each and 0.75 together,
// while the tax on their sum of 3.90 would be 0.74.
void QVInvoice::LineSums::add(const Decimal &total, const std::optional<Decimal> &tax,
                              const QVDecimalNumberBehavior &behavior, const TaxSettings &taxes)
{
    subTotal = subTotal.add(total, &behavior);
    // Only a positive rate counts (not an absent one, nor NaN).
    if (!taxes.enabled || !tax || tax->isNaN() || tax->isZero() || tax->isNegative())
        return;
    // Each line's tax is rounded before it is added.
    itemTaxes = itemTaxes.add(total.multiply(*tax, &behavior), &behavior);
}

QVInvoice::LineSums QVInvoice::sumLines(std::span<const LineAmounts> lines, const QVDecimalNumberBehavior &behavior,
                                        const TaxSettings &taxes)
{
    LineSums sums;
    for (const LineAmounts &line : lines)
        sums.add(line.total, line.tax, behavior, taxes);
    return sums;
}

// Takes the amounts as they were last stored, so a step worked out from this is only as current as
// the steps before it.
QVInvoice::Steps QVInvoice::storedSteps() const
{
    Steps steps;
    steps.calculationType = calculationType().value_or(0);
    steps.discount = discount();
    steps.secondTax = taxes().value_or(Decimal());
    steps.subTotal = subTotal().value_or(Decimal());
    steps.itemTaxes = itemTaxes().value_or(Decimal());
    steps.totalDiscount = totalDiscount().value_or(Decimal());
    steps.totalTax2 = totalTax2().value_or(Decimal());
    return steps;
}

Decimal QVInvoice::totalDiscountOf(const Steps &s, const QVDecimalNumberBehavior &behavior, const TaxSettings &taxes)
{
    const Decimal base = s.subTotal.add(s.itemTaxes, &behavior);
    if (s.calculationType == 0)
        return s.discount ? base.multiply(*s.discount, &behavior) : Decimal();
    const Decimal discountFraction = s.discount.value_or(Decimal());
    if (!taxes.enabled)
        return s.subTotal.multiply(discountFraction, &behavior);
    if (taxes.combined) {
        // The factor 1 + rate is itself rounded to the currency's digits.
        const Decimal factor = s.secondTax.add(Decimal(1), &behavior);
        // With two digits, a second tax of 0.077 makes the factor 1.08, so a base of 100 counts as
        // 108 before the discount fraction is applied.
        return base.multiply(factor, &behavior).multiply(discountFraction, &behavior);
    }
    return base.add(s.subTotal.multiply(s.secondTax, &behavior), &behavior).multiply(discountFraction, &behavior);
}

Decimal QVInvoice::totalTax2Of(const Steps &s, const QVDecimalNumberBehavior &behavior, const TaxSettings &taxes)
{
    if (!taxes.enabled)
        return Decimal();
    if (s.calculationType == 0) {
        // Combined means that the second tax is also charged on the item taxes; otherwise it sees
        // the line totals alone.
        const Decimal taxed = taxes.combined ? s.subTotal.add(s.itemTaxes, &behavior) : s.subTotal;
        return taxed.subtract(s.totalDiscount, &behavior).multiply(s.secondTax, &behavior);
    }
    if (taxes.combined)
        return s.subTotal.add(s.itemTaxes, &behavior).multiply(s.secondTax, &behavior);
    return s.subTotal.multiply(s.secondTax, &behavior);
}

// Both branches hold the same terms and differ in the order of the rounded steps. The combined
// example gives 119 - 11.90 + 10.71 = 117.81 for type 0 and 119 + 11.90 - 13.09 = 117.81 for the
// others.
Decimal QVInvoice::totalOf(const Steps &s, const QVDecimalNumberBehavior &behavior)
{
    const Decimal base = s.subTotal.add(s.itemTaxes, &behavior);
    if (s.calculationType == 0)
        return base.subtract(s.totalDiscount, &behavior).add(s.totalTax2, &behavior);
    return base.add(s.totalTax2, &behavior).subtract(s.totalDiscount, &behavior);
}

// Item taxes plus second tax; the discount is not taken off again, as type 0 has already lowered
// the second tax by it.
Decimal QVInvoice::totalTaxesOf(const Steps &s, const QVDecimalNumberBehavior &behavior)
{
    return s.itemTaxes.add(s.totalTax2, &behavior);
}

// Works the value out and returns it without storing it. Default tax settings are enough, because
// LineSums::add() adds to the subtotal before it looks at taxes.
Decimal QVInvoice::cacheSubTotal() const
{
    const QList<LineAmounts> lines = liveLines();
    return sumLines(lines, QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()), TaxSettings()).subTotal;
}

Decimal QVInvoice::cacheItemTaxes() const
{
    const QList<LineAmounts> lines = liveLines();
    return sumLines(lines, QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()), taxSettings()).itemTaxes;
}

// Starts from the stored subtotal and item taxes, not from the lines. If the lines have changed
// since, those two have to be stored first; updateCachedValues() does all steps in order.
Decimal QVInvoice::cacheTotalDiscount() const
{
    return totalDiscountOf(storedSteps(), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()), taxSettings());
}

Decimal QVInvoice::cacheTotalTax2() const
{
    return totalTax2Of(storedSteps(), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()), taxSettings());
}

Decimal QVInvoice::cacheTotal() const
{
    return totalOf(storedSteps(), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()));
}

Decimal QVInvoice::cacheTotalTaxes() const
{
    return totalTaxesOf(storedSteps(), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()));
}

// Tries the stored rows first and turns to the line objects when these cannot answer. Outside a
// context nothing is changed.
void QVInvoice::updateCachedValues()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return;
    // One currency and one reading of the settings serve all six steps.
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode());
    const TaxSettings taxes = taxSettings();
    // Lines that could not be read count as none: the totals the invoice had
    // stay rather than sums of what happened to read.
    if (const std::optional<LineSums> stored = storedLineSums(context, behavior, taxes)) {
        storeCachedValues(*stored, behavior, taxes);
        return;
    }
    const QList<LineAmounts> lines = liveLines();
    if (!linesReadWhole(context))
        return;
    storeCachedValues(sumLines(lines, behavior, taxes), behavior, taxes);
}

// Works out what the total would be with the given tax switches and leaves the invoice untouched.
// An empty result means that there is no context or that the lines could not be read in full.
std::optional<Decimal> QVInvoice::totalWithTaxes(bool enabled, bool combined) const
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return std::nullopt;
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode());
    TaxSettings taxes;
    taxes.enabled = enabled;
    taxes.combined = combined;
    std::optional<LineSums> sums = storedLineSums(context, behavior, taxes);
    if (!sums) {
        const QList<LineAmounts> lines = liveLines();
        if (!linesReadWhole(context))
            return std::nullopt;
        sums = sumLines(lines, behavior, taxes);
    }
    // The steps of storeCachedValues, each reading the one before.
    Steps steps;
    steps.calculationType = calculationType().value_or(0);
    steps.discount = discount();
    // The local tax settings hide the method of the same name, so the call needs this.
    steps.secondTax = this->taxes().value_or(Decimal());
    steps.subTotal = sums->subTotal;
    steps.itemTaxes = sums->itemTaxes;
    steps.totalDiscount = totalDiscountOf(steps, behavior, taxes);
    steps.totalTax2 = totalTax2Of(steps, behavior, taxes);
    return totalOf(steps, behavior);
}

std::optional<QVInvoice::LineSums> QVInvoice::storedLineSums(platform::Context *context,
                                                             const QVDecimalNumberBehavior &behavior,
                                                             const TaxSettings &taxes) const
{
    // The lines as the store has them are the lines as this context sees
    // them while it has not changed any and has not loaded them (see
    // readStoredSums); then the lines need not become objects.
    const LineKinds kinds(context);
    // Each test names a case where rows could differ from memory: a new invoice, lines already
    // loaded, or an unsaved change to any line in the context.
    if (!kinds.valid() || isInserted() || !hasFaultForRelationshipNamed(kItems) || context->hasChangesForEntity(kinds.item))
        return std::nullopt;
    LineSums sums;
    // Set by the first row that must be read as an object. The remaining rows are then skipped,
    // since the sum is dropped anyway.
    bool itself = false;
    const bool read = context->readStoredValuesOfMembers(this, kItems, lineKeys(), [&](const platform::Context::StoredRow &row) {
        if (itself)
            return;
        if (const std::optional<StoredLine> line = storedLine(row, kinds))
            sums.add(line->total, line->tax, behavior, taxes);
        else
            itself = true;
    });
    if (!read || itself)
        return std::nullopt;
    return sums;
}

// The order of the setters is fixed: the discount needs subtotal and item taxes, the second tax
// may need the discount, and the total needs both. None of the six keys written is among those for
// which didChangeValueForKey() queues the invoice, so storing totals does not ask for another
// update there.
void QVInvoice::storeCachedValues(const LineSums &sums, const QVDecimalNumberBehavior &behavior,
                                  const TaxSettings &taxes)
{
    // Each step goes on from the value the step before it left stored
    // (unchanged when it is the same number), read back once.
    Steps steps;
    steps.calculationType = calculationType().value_or(0);
    steps.discount = discount();
    steps.secondTax = this->taxes().value_or(Decimal());
    setSubTotal(sums.subTotal);
    steps.subTotal = subTotal().value_or(Decimal());
    setItemTaxes(sums.itemTaxes);
    steps.itemTaxes = itemTaxes().value_or(Decimal());
    setTotalDiscount(totalDiscountOf(steps, behavior, taxes));
    steps.totalDiscount = totalDiscount().value_or(Decimal());
    setTotalTax2(totalTax2Of(steps, behavior, taxes));
    steps.totalTax2 = totalTax2().value_or(Decimal());
    setTotal(totalOf(steps, behavior));
    setTotalTaxes(totalTaxesOf(steps, behavior));
}

// Null invoices and those without a context are skipped. The rest are handled context by context,
// since rows, changes and settings belong to one context.
void QVInvoice::updateCachedValuesOfInvoices(const QList<QVInvoice *> &invoices)
{
    QList<platform::Context *> contexts;
    QHash<platform::Context *, QList<QVInvoice *>> byContext;
    for (QVInvoice *invoice : invoices) {
        platform::Context *context = invoice ? invoice->managedObjectContext() : nullptr;
        if (!context)
            continue;
        if (!byContext.contains(context))
            contexts.append(context);
        byContext[context].append(invoice);
    }
    for (platform::Context *context : contexts)
        updateCachedValuesInContext(byContext.value(context), context);
}

void QVInvoice::updateCachedValuesInContext(const QList<QVInvoice *> &invoices, platform::Context *context)
{
    if (invoices.isEmpty())
        return;
    // The currency of an invoice follows from its client alone, and the tax
    // settings are the document's: each is looked up once, before the lines
    // are read, since their sums are rounded as they are read.
    const TaxSettings taxes = invoices.first()->taxSettings();
    RoundingByClient rounding;
    // The client each rounding was chosen for, kept to notice a change of client while the totals
    // are being stored.
    std::vector<QVClient *> clients(size_t(invoices.size()), nullptr);
    std::vector<const QVDecimalNumberBehavior *> behaviors(size_t(invoices.size()), nullptr);
    // Has to come before the loop below, which asks each client for its currency and would
    // otherwise load the clients one at a time.
    loadClients(invoices, context);
    for (qsizetype i = 0; i < invoices.size(); ++i) {
        clients[size_t(i)] = invoices[i]->client();
        behaviors[size_t(i)] = rounding.of(invoices[i]->client(), [&] { return invoices[i]->currencyCode(); });
    }
    std::vector<LineSums> sums;
    // All sums are read before the first total is stored, because storing makes unsaved changes
    // and runs hooks.
    const std::vector<bool> read = readStoredSums(invoices, context, behaviors, taxes, sums);
    for (qsizetype i = 0; i < invoices.size(); ++i) {
        QVInvoice *invoice = invoices[i];
        // A hook of an earlier invoice may have deleted it, or given it
        // another client.
        if (invoice->managedObjectContext() != context)
            continue;
        // The rounding and the sums belong to the former client's currency, so this invoice starts
        // again from its own values.
        if (invoice->client() != clients[size_t(i)]) {
            invoice->updateCachedValues();
            continue;
        }
        const QVDecimalNumberBehavior &behavior = *behaviors[size_t(i)];
        if (read[size_t(i)]) {
            invoice->storeCachedValues(sums[size_t(i)], behavior, taxes);
        } else {
            // When the lines cannot be read in full, the invoice keeps the totals it had, as in
            // updateCachedValues().
            const QList<LineAmounts> own = invoice->liveLines();
            if (invoice->linesReadWhole(context))
                invoice->storeCachedValues(sumLines(own, behavior, taxes), behavior, taxes);
        }
    }
}

// Loads the clients that are still faults with a single call. Several invoices often share a
// client, so each is listed once.
void QVInvoice::loadClients(const QList<QVInvoice *> &invoices, platform::Context *context)
{
    QSet<platform::ManagedObject *> seen;
    platform::ObjectList faults;
    for (QVInvoice *invoice : invoices) {
        QVClient *owner = invoice->client();
        if (owner && owner->isFault() && !seen.contains(owner)) {
            seen.insert(owner);
            faults.append(owner);
        }
    }
    context->loadFaults(faults);
}

// Returns one flag per invoice. Where it is false the sum at that index may be partial and must
// not be used; the caller then reads the lines as objects. The behaviors must be in the order of
// the invoices.
std::vector<bool> QVInvoice::readStoredSums(const QList<QVInvoice *> &invoices, platform::Context *context,
                                            std::span<const QVDecimalNumberBehavior *const> behaviors,
                                            const TaxSettings &taxes, std::vector<LineSums> &sums)
{
    std::vector<bool> read(size_t(invoices.size()), false);
    sums.assign(size_t(invoices.size()), LineSums());
    const LineKinds kinds(context);
    // Unsaved lines, or lines already loaded, are read as they are in memory.
    if (!kinds.valid() || context->hasChangesForEntity(kinds.item))
        return read;
    QHash<qint64, qsizetype> byKey;
    platform::ObjectList wanted;
    for (qsizetype i = 0; i < invoices.size(); ++i) {
        QVInvoice *invoice = invoices[i];
        if (invoice->isInserted() || !invoice->hasFaultForRelationshipNamed(kItems))
            continue;
        // An invoice listed twice keeps its last index, so the earlier one stays unread and is
        // summed from its objects.
        byKey.insert(invoice->objectID().key(), i);
        wanted.append(invoice);
    }
    if (wanted.isEmpty())
        return read;
    // Each invoice's rows come in key order, which is the order of its own
    // reading of its lines, so its sums grow as its lines come.
    // An invoice with a line that must be read as an object reads all its
    // lines itself.
    std::vector<bool> itself(size_t(invoices.size()), false);
    const QStringList &keys = lineKeys();
    // Serves both ways of reading below. Rows of invoices that are not wanted are dropped by the
    // key lookup, which the pass over every line depends on.
    auto collect = [&](const platform::Context::StoredRow &row) {
        const std::optional<qint64> owner = row.integer(0);
        const auto at = owner ? byKey.constFind(*owner) : byKey.constEnd();
        if (at == byKey.constEnd())
            return;
        const size_t i = size_t(at.value());
        if (itself[i])
            return;
        if (const std::optional<StoredLine> line = storedLine(row, kinds))
            sums[i].add(line->total, line->tax, *behaviors[i], taxes);
        else
            itself[i] = true;
    };
    // A large share of the invoices: one pass over every line; a few: their
    // lines by the index. Reading a line by the index costs some four lines
    // of the pass, so the pass wins from a quarter of the invoices on (every
    // invoice's totals after opening, whatever the document's size).
    constexpr qsizetype Chunk = 256;
    bool ok = true;
    bool onePass = false;
    if (wanted.size() > Chunk) {
        const qsizetype all = context->countForFetchRequest(platform::FetchRequest(QStringLiteral("Invoice")));
        // Of 4000 invoices, 1000 wanted ones take the single pass, since 1000 times 4 reaches
        // 4000; 999 are read in four chunks. A count of zero or less gives nothing to compare
        // with, so the pass is taken.
        onePass = all <= 0 || wanted.size() * 4 >= all;
    }
    if (onePass) {
        platform::FetchRequest request(QStringLiteral("Item"));
        request.setPredicate(platform::Predicate::predicateWithFormat(QStringLiteral("invoice != nil")));
        ok = context->readStoredValues(request, keys, collect);
    } else {
        for (qsizetype first = 0; ok && first < wanted.size(); first += Chunk) {
            // Always a chunk's length, so that every chunk runs one statement.
            QVariantList chunk;
            // The last chunk is filled up by repeating the last invoice: 300 wanted invoices make
            // a second chunk of 44 invoices and 212 repeats. A repeated value in IN does not
            // repeat rows, so no line is added twice.
            for (qsizetype i = first; i < first + Chunk; ++i)
                chunk.append(platform::StoreValues::fromObject(wanted[std::min(i, wanted.size() - 1)]));
            platform::FetchRequest request(QStringLiteral("Item"));
            request.setPredicate(platform::Predicate::predicateWithFormat(QStringLiteral("invoice IN %@"), {QVariant(chunk)}));
            // In the order of the index on the invoice, which is then the
            // order of the rows too: nothing to sort.
            request.setSortDescriptors({platform::SortDescriptor(QStringLiteral("invoice"), true)});
            ok = context->readStoredValues(request, keys, collect);
        }
    }
    // No flag has been set yet, so after a failure every invoice is reported as unread.
    if (!ok)
        return read;
    for (const auto &[key, i] : byKey.asKeyValueRange())
        read[size_t(i)] = !itself[size_t(i)];
    return read;
}

// Hands the invoice's ID to the document service and computes nothing here. While the document is
// locked or read-only the ID takes the main-thread route as it is, temporary or not.
void QVInvoice::queueForCacheUpdate(platform::Context *context)
{
    QVDocumentService *document = QVModelServices::documentByContext(context);
    if (document && document->isLockedOrInReadOnlyMode()) {
        document->onMainThreadUpdateInvoiceCacheWithObjectId(objectID());
        return;
    }
    platform::ObjectID id = objectID();
    // The normal queue gets permanent IDs only. If one cannot be obtained, the temporary ID goes
    // by the main-thread route instead.
    if (id.isTemporaryID()) {
        if (!context || !context->obtainPermanentIDsForObjects({this})) {
            if (document)
                document->onMainThreadUpdateInvoiceCacheWithObjectId(id);
            return;
        }
        // Obtaining a permanent ID replaces the object's ID, so the copy taken above has to be
        // read again.
        id = objectID();
    }
    if (document)
        document->invoiceForCacheUpdate(id);
}

// ---- Sending -------------------------------------------------------------

QString QVInvoice::generateTemporaryPdf()
{
    QVDocumentService *document = QVModelServices::documentByContext(managedObjectContext());
    if (!document)
        return QString();
    // Printing without a template changes the invoice: it takes on the document's first template
    // and keeps it afterwards.
    if (!invoiceTemplate()) {
        const QList<platform::ManagedObject *> templates = document->arrangedTemplates();
        if (!templates.isEmpty() && templates.constFirst())
            setInvoiceTemplate(templates.constFirst());
    }
    // Always the one name, in a new folder of its own inside the private one:
    // a mail program reads its attachment late, so an earlier invoice's file
    // must stay as it was when the next one is written.
    const QString path = platform::PrivateTemp::createFileInNewFolder(QStringLiteral("invoice.pdf"));
    if (path.isEmpty())
        return QString();
    // An empty file counts as a failure too. The file has to be removed before its folder, because
    // rmdir() deletes only empty folders.
    if (!document->printInvoiceToPdf(this, path) || QFileInfo(path).size() <= 0) {
        QFile::remove(path);
        QDir().rmdir(QFileInfo(path).absolutePath());
        return QString();
    }
    return path;
}

// True means that the message was handed over to the mail program, not that it was sent. The
// status is not touched here; setStatusAfterSending() does that when called.
bool QVInvoice::send()
{
    QString subject = platform::localized(QStringLiteral("Invoice"));
    // With the identification 17 the subject is the localized word for invoice followed by 17;
    // without one, the word stands alone.
    if (!ZVFunctions::isEmptyString(identification()))
        subject = QStringLiteral("%1 %2").arg(subject, identification());
    QString name;
    QString address;
    // A missing client does not stop the sending; the message then opens without a recipient.
    if (QVClient *c = client()) {
        name = c->displayName();
        address = c->emailValue();
    }
    // A recipient needs both a name and an address.
    if (ZVFunctions::isEmptyString(name) || ZVFunctions::isEmptyString(address)) {
        name.clear();
        address.clear();
    }
    const QString path = generateTemporaryPdf();
    // The tests run from left to right, so the mail program is not called unless the file exists.
    if (path.isEmpty() || !QFileInfo::exists(path)
        || !platform::MailHandoff::openMessage({subject, path, name, address})) {
        platform::Application::shared()->beep();
        return false;
    }
    return true;
}

// The result is null when there is no document, database or context to make the copy with. This
// invoice serves only as the source of the copy dictionary.
QVRecurringInvoice *QVInvoice::copyAsRecurring()
{
    // Made by the document's data access, like a paste, so that the new
    // recurring invoice goes through the same create operation and copy rules.
    QVDocumentService *document = QVModelServices::documentByContext(managedObjectContext());
    QVDatabase *database = document ? document->database() : nullptr;
    if (!database || !database->context())
        return nullptr;
    return database->createRecurringFromInvoiceCopyDictionary(database->copyDictionaryForObject(this));
}

void QVInvoice::createICalEvent() {}

void QVInvoice::deleteICalEvent() {}

// Payments and history are neither here nor in relationshipsToLink(), so a copy based on these two
// lists starts without them.
QStringList QVInvoice::relationshipsToCopy() const
{
    return {kItems};
}

QStringList QVInvoice::relationshipsToLink() const
{
    return {kAccount, kClient, kProject, kTemplate};
}

// A discount written by key takes the same way as setDiscount(), so a value that yields no number
// is stored as zero here too.
void QVInvoice::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == kDiscount) {
        setDiscount(QVValueAccess::toDecimal(value));
        return;
    }
    QVObject::setValueForKey(value, key);
}

QVariant QVInvoice::valueForKey(const QString &key) const
{
    // Stored keys first: the lists read them far more often than the computed ones.
    if (attributeForKey(key) || relationshipForKey(key))
        return QVObject::valueForKey(key);
    // From here on, computed values answer to a key as stored ones do, so lists can show and sort
    // by them. A stored key of the same name would win, since it has been answered above.
    if (key == QLatin1String("sortStatus"))
        return sortStatus();
    if (key == QLatin1String("isPaid"))
        return isPaid();
    if (key == QLatin1String("isOverdue"))
        return isOverdue();
    if (key == QLatin1String("paid"))
        return QVariant::fromValue(paid());
    if (key == QLatin1String("unpaid"))
        return QVariant::fromValue(unpaid());
    if (key == QLatin1String("overdue"))
        return QVariant::fromValue(overdue());
    if (key == QLatin1String("overpaid"))
        return QVariant::fromValue(overpaid());
    if (key == QLatin1String("left"))
        return QVariant::fromValue(left());
    if (key == QLatin1String("balance"))
        return QVariant::fromValue(balance());
    if (key == QLatin1String("currency"))
        return platform::StoreValues::fromObject(currency());
    if (key == QLatin1String("totalInDefaultCurrency"))
        return QVariant::fromValue(totalInDefaultCurrency());
    if (key == QLatin1String("numberOfItems"))
        return QVariant::fromValue(qint64(numberOfItems()));
    // Any other key is left to the base class to answer or refuse.
    return QVObject::valueForKey(key);
}

void QVInvoice::didChangeValueForKey(const QString &key)
{
    QVObject::didChangeValueForKey(key);
    // These are the values on the invoice itself that the discount and second tax steps start
    // from, so a change makes the cached totals out of date.
    if (key == kDiscount || key == kTaxes || key == kCalculationType) {
        queueForCacheUpdate(managedObjectContext());
    } else if (key == kProject) {
        // Items follow the invoice into its new project; clearing it leaves them.
        if (QVProject *newProject = project()) {
            for (QVItem *item : items())
                item->setProject(newProject);
        }
    }
}

// Adding or removing lines arrives as a change to a set, not as a plain value change, so it needs
// this second hook to queue the totals.
void QVInvoice::didChangeValueForKeyWithSetMutation(const QString &key, SetMutation mutation,
                                                    const platform::ObjectList &objects)
{
    QVObject::didChangeValueForKeyWithSetMutation(key, mutation, objects);
    if (key == kItems)
        queueForCacheUpdate(managedObjectContext());
}
