/*
 * Gives an item its stored attributes, the amounts and currency derived from them, and ways to
 * copy it into an inventory entry or a new timer or material. Getters and setters go by key
 * through QVValueAccess, while valueForKey answers the derived values under keys of their own.
 * Changes come back through didChangeValueForKey, which stamps the update date, queues the invoice
 * for its cached totals and takes over the invoice's project. The total, the quantity and two of
 * the copy methods have only neutral answers here: zero or null.
 */
#include "model/QVItem.h"

#include "model/QVAmounts.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "model/QVValueAccess.h"

#include "kit/ZVFunctions.h"
#include "platform/foundation/Clock.h"
#include "platform/store/StoreValues.h"

using platform::Decimal;

namespace {
// The accessors and the change handlers share these constants, so the key a setter writes is the
// very one didChangeValueForKey compares with.
const QString kName = QStringLiteral("name");
const QString kSku = QStringLiteral("sku");
const QString kPrice = QStringLiteral("price");
const QString kDiscount = QStringLiteral("discount");
const QString kTax = QStringLiteral("tax");
const QString kTaxName = QStringLiteral("taxName");
const QString kAdded = QStringLiteral("added");
const QString kUpdateDate = QStringLiteral("updateDate");
const QString kSortIndex = QStringLiteral("sortIndex");
const QString kInvoiceSortIndex = QStringLiteral("invoiceSortIndex");
const QString kInvoice = QStringLiteral("invoice");
const QString kProject = QStringLiteral("project");
} // namespace

QVItem::QVItem() = default;

QString QVItem::name() const { return QVValueAccess::string(this, kName); }
void QVItem::setName(const QString &name) { QVValueAccess::setString(this, kName, name); }
QString QVItem::sku() const { return QVValueAccess::string(this, kSku); }
void QVItem::setSku(const QString &sku) { QVValueAccess::setString(this, kSku, sku); }
std::optional<Decimal> QVItem::price() const { return QVValueAccess::decimal(this, kPrice); }
void QVItem::setPrice(const std::optional<Decimal> &price) { QVValueAccess::setDecimal(this, kPrice, price); }
std::optional<Decimal> QVItem::discount() const { return QVValueAccess::decimal(this, kDiscount); }
void QVItem::setDiscount(const std::optional<Decimal> &discount) { QVValueAccess::setDecimal(this, kDiscount, discount); }
bool QVItem::holdsNegativeTax() const
{
    // Reads the stored value rather than tax(), which calls this method and would recurse without
    // end. A missing rate or NaN does not count as negative, so tax() hands both on as stored.
    const std::optional<Decimal> stored = QVValueAccess::decimal(this, kTax);
    return stored && !stored->isNaN() && stored->isNegative();
}

std::optional<Decimal> QVItem::tax() const
{
    // A line's tax counts only above zero, and no field takes a negative
    // rate; one that a file or an import brings reads as no tax, so that
    // the line, the rows of taxes and the total say the same everywhere.
    if (holdsNegativeTax())
        return Decimal::zero();
    // Still empty where no rate is stored, which compareTaxes tells apart from a rate of zero.
    return QVValueAccess::decimal(this, kTax);
}
void QVItem::setTax(const std::optional<Decimal> &tax) { QVValueAccess::setDecimal(this, kTax, tax); }
QString QVItem::taxName() const
{
    // The name of a negative rate (a withholding's) names no tax of the line.
    if (holdsNegativeTax())
        return QString();
    return QVValueAccess::string(this, kTaxName);
}
void QVItem::setTaxName(const QString &taxName) { QVValueAccess::setString(this, kTaxName, taxName); }
std::optional<platform::Date> QVItem::added() const { return QVValueAccess::date(this, kAdded); }
void QVItem::setAdded(const std::optional<platform::Date> &added) { QVValueAccess::setDate(this, kAdded, added); }
std::optional<platform::Date> QVItem::updateDate() const { return QVValueAccess::date(this, kUpdateDate); }
void QVItem::setUpdateDate(const std::optional<platform::Date> &updateDate)
{
    QVValueAccess::setDate(this, kUpdateDate, updateDate);
}
std::optional<qint64> QVItem::sortIndex() const { return QVValueAccess::integer(this, kSortIndex); }
void QVItem::setSortIndex(const std::optional<qint64> &sortIndex) { QVValueAccess::setInteger(this, kSortIndex, sortIndex); }
std::optional<qint64> QVItem::invoiceSortIndex() const { return QVValueAccess::integer(this, kInvoiceSortIndex); }
void QVItem::setInvoiceSortIndex(const std::optional<qint64> &invoiceSortIndex)
{
    QVValueAccess::setInteger(this, kInvoiceSortIndex, invoiceSortIndex);
}

// Null both when the line is on no invoice and when the related object is of another type.
QVInvoice *QVItem::invoice() const { return dynamic_cast<QVInvoice *>(relatedObject(kInvoice)); }
void QVItem::setInvoice(QVInvoice *invoice) { setRelatedObject(invoice, kInvoice); }
QVProject *QVItem::project() const { return dynamic_cast<QVProject *>(relatedObject(kProject)); }
void QVItem::setProject(QVProject *project) { setRelatedObject(project, kProject); }

Decimal QVItem::discountInCash() const
{
    // A line without a price has nothing to discount.
    return QVAmounts::discountInCash(price().value_or(Decimal()), discount());
}

Decimal QVItem::priceWithDiscount() const
{
    // A missing price starts from the same Decimal() as in discountInCash, so both sides of the
    // subtraction agree. With a price of 80 and 8 off in cash, this gives 72.
    return price().value_or(Decimal()).subtract(discountInCash());
}

Decimal QVItem::total() const
{
    return Decimal();
}

QVariant QVItem::totalQuantity() const
{
    return QVariant(0);
}

// Tells only same (0) from different (-1). It is no ordering, since two differing lines each give
// -1 against the other, so it cannot serve to sort.
int QVItem::compareTaxes(const QVItem *other) const
{
    if (!other)
        return -1;
    const std::optional<Decimal> mine = tax();
    const std::optional<Decimal> theirs = other->tax();
    // Both must have a rate or both lack one; only then are the values compared, so neither
    // optional is read while empty. No rate against a rate of 0 is a difference, but a stored -5
    // against 0 is none, as tax() reads both as zero.
    if (mine.has_value() != theirs.has_value() || (mine && *mine != *theirs))
        return -1;
    const QString myName = taxName();
    const QString theirName = other->taxName();
    const bool myEmpty = ZVFunctions::isEmptyString(myName);
    const bool theirEmpty = ZVFunctions::isEmptyString(theirName);
    if (myEmpty && theirEmpty)
        return 0;
    // Equal rates are not enough: 19 with a name differs from 19 without one.
    if (!myEmpty && !theirEmpty && myName == theirName)
        return 0;
    return -1;
}

QVCurrency *QVItem::currency() const
{
    QVInvoice *onInvoice = invoice();
    // An invoice without a context is passed over, and the project gets its turn. One with a
    // context shuts the project out, even if its client has no currency; the default then applies.
    if (onInvoice && onInvoice->managedObjectContext()) {
        // An invoiced line follows its invoice's client; the project does not count.
        QVClient *client = onInvoice->client();
        if (client && client->managedObjectContext()) {
            if (QVCurrency *currency = client->currencyRelationship())
                return currency;
        }
    } else if (QVProject *ofProject = project(); ofProject && ofProject->managedObjectContext()) {
        // Returned as it comes: a null from the project does not fall back to the default
        // currency.
        return ofProject->currency();
    }
    // A deleted line has no document to ask.
    if (!managedObjectContext())
        return nullptr;
    return QVContextDatabase::getDefaultCurrencyInContext(managedObjectContext());
}

// The entry is made in the line's own context and gets neither its invoice nor its project. Null
// when the line has no context or no entry could be made.
QVInventory *QVItem::copyAsInventory()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return nullptr;
    QVInventory *entry = QVContextDatabase::createInventoryInContext(context);
    if (!entry)
        return nullptr;
    entry->setName(name());
    entry->setPrice(price());
    entry->setDiscount(discount());
    entry->setSku(sku());
    // The entry keeps the rate only; the named tax is not carried over.
    entry->setCustomTax(tax());
    // Whatever is not a timer counts as material, a plain item too.
    entry->setIsMaterial(dynamic_cast<const QVTimer *>(this) == nullptr);
    return entry;
}

QVTimer *QVItem::copyAsTimer()
{
    return nullptr;
}

namespace {

// Shared end of both copy methods: fills a freshly made line from the source, which stays as it
// is, and passes a failed creation on as null.
template <typename T>
T *placeCopy(T *copy, QVItem *source)
{
    if (!copy)
        return nullptr;
    copy->copyAttributesFromObject(source);
    copy->setInvoice(source->invoice());
    // Has to follow setInvoice, since a change of invoice makes didChangeValueForKey put in the
    // invoice's project. For a source of project B on an invoice of project A, the copy first gets
    // A, and this line sets it back to B.
    copy->setProject(source->project());
    return copy;
}

} // namespace

QVTimer *QVItem::copyIntoNewTimer()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return nullptr;
    return placeCopy(QVContextDatabase::createTimerInContext(context), this);
}

QVMaterial *QVItem::copyIntoNewMaterial()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return nullptr;
    return placeCopy(QVContextDatabase::createMaterialInContext(context), this);
}

QVMaterial *QVItem::copyAsMaterial()
{
    // Callers have to expect null here; copyIntoNewMaterial is the one that makes a copy of this
    // line.
    return nullptr;
}

QVariant QVItem::valueForKey(const QString &key) const
{
    // Derived values are computed anew at each request; any key not named here goes to QVObject.
    if (key == QLatin1String("total"))
        return QVariant::fromValue(total());
    if (key == QLatin1String("priceWithDiscount"))
        return QVariant::fromValue(priceWithDiscount());
    if (key == QLatin1String("discountInCash"))
        return QVariant::fromValue(discountInCash());
    if (key == QLatin1String("totalQuantity"))
        return totalQuantity();
    if (key == QLatin1String("currency"))
        return platform::StoreValues::fromObject(currency());
    return QVObject::valueForKey(key);
}

void QVItem::awakeFromInsert()
{
    QVObject::awakeFromInsert();
    setAdded(platform::Clock::now());
}

void QVItem::awakeFromSnapshotEvents(unsigned events)
{
    QVObject::awakeFromSnapshotEvents(events);
    // Quietly: restoring a snapshot is no edit of the line.
    if (!added())
        setPrimitiveValueForKey(QVariant::fromValue(platform::Clock::now()), kAdded);
}

void QVItem::didChangeValueForKey(const QString &key)
{
    QVObject::didChangeValueForKey(key);
    // Every cached total of the invoice depends on the line's price, tax and discount.
    if ((key == kPrice || key == kTax || key == kDiscount) && invoice())
        queueInvoiceForCacheUpdate();
    // Setting the update date below reports a change of its own and comes back here; without this
    // return it would go on forever.
    if (key == kUpdateDate)
        return;
    setUpdateDate(platform::Clock::now());
    if (key == kInvoice) {
        QVInvoice *onInvoice = invoice();
        // Only an invoice that has a project passes it on. A line taken off its invoice, or put on
        // one without a project, keeps the project it had.
        if (QVProject *invoiceProject = onInvoice ? onInvoice->project() : nullptr)
            setProject(invoiceProject);
    }
}

void QVItem::didChangeValueForKeyWithSetMutation(const QString &key, SetMutation mutation,
                                                 const platform::ObjectList &objects)
{
    QVObject::didChangeValueForKeyWithSetMutation(key, mutation, objects);
    // The same guard as in didChangeValueForKey: the stamp must not answer a change of the stamp
    // itself.
    if (key != kUpdateDate)
        setUpdateDate(platform::Clock::now());
}

void QVItem::queueInvoiceForCacheUpdate()
{
    // The context handed over is the line's, not the invoice's; a line on no invoice queues
    // nothing.
    if (QVInvoice *onInvoice = invoice())
        onInvoice->queueForCacheUpdate(managedObjectContext());
}
