/*
 * Keeps the price, discount and tax of a catalogue entry and turns the entry into new lines.
 * Price, discount and tax may each be absent, and the calculations keep an absent price distinct
 * from a zero one where the result allows it. createItem() copies the values into a material or a
 * timer, so later edits of the entry do not reach lines already made. The calculated amounts can
 * also be read by key, next to the stored attributes.
 */
#include "model/QVInventory.h"

#include "model/QVAmounts.h"
#include "model/QVContextDatabase.h"
#include "model/QVMaterial.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "model/QVValueAccess.h"

using platform::Decimal;

namespace {
const QString kName = QStringLiteral("name");
const QString kSku = QStringLiteral("sku");
const QString kPrice = QStringLiteral("price");
const QString kDiscount = QStringLiteral("discount");
const QString kCustomTax = QStringLiteral("customTax");
const QString kIsMaterial = QStringLiteral("isMaterial");
const QString kSortIndex = QStringLiteral("sortIndex");
const QString kTax = QStringLiteral("tax");
} // namespace

QVInventory::QVInventory() = default;

QString QVInventory::name() const { return QVValueAccess::string(this, kName); }
void QVInventory::setName(const QString &name) { QVValueAccess::setString(this, kName, name); }
QString QVInventory::sku() const { return QVValueAccess::string(this, kSku); }
void QVInventory::setSku(const QString &sku) { QVValueAccess::setString(this, kSku, sku); }
std::optional<Decimal> QVInventory::price() const { return QVValueAccess::decimal(this, kPrice); }
void QVInventory::setPrice(const std::optional<Decimal> &price) { QVValueAccess::setDecimal(this, kPrice, price); }
std::optional<Decimal> QVInventory::discount() const { return QVValueAccess::decimal(this, kDiscount); }
void QVInventory::setDiscount(const std::optional<Decimal> &discount) { QVValueAccess::setDecimal(this, kDiscount, discount); }
std::optional<Decimal> QVInventory::customTax() const { return QVValueAccess::decimal(this, kCustomTax); }
void QVInventory::setCustomTax(const std::optional<Decimal> &customTax)
{
    QVValueAccess::setDecimal(this, kCustomTax, customTax);
}
std::optional<bool> QVInventory::isMaterial() const { return QVValueAccess::boolean(this, kIsMaterial); }
void QVInventory::setIsMaterial(const std::optional<bool> &isMaterial)
{
    QVValueAccess::setBoolean(this, kIsMaterial, isMaterial);
}
std::optional<qint64> QVInventory::sortIndex() const { return QVValueAccess::integer(this, kSortIndex); }
void QVInventory::setSortIndex(const std::optional<qint64> &sortIndex)
{
    QVValueAccess::setInteger(this, kSortIndex, sortIndex);
}
QVTax *QVInventory::tax() const { return dynamic_cast<QVTax *>(relatedObject(kTax)); }
void QVInventory::setTax(QVTax *tax) { setRelatedObject(tax, kTax); }

// A price of 200 with a discount of 0.1 gives 20. An absent price gives 0 here, but an absent
// result in priceWithDiscount().
Decimal QVInventory::discountInCash() const
{
    const std::optional<Decimal> unit = price();
    if (!unit)
        return Decimal();
    return QVAmounts::discountInCash(*unit, discount());
}

std::optional<Decimal> QVInventory::priceWithDiscount() const
{
    const std::optional<Decimal> unit = price();
    if (!unit)
        return std::nullopt;
    // With a price of 200 and a discount of 0.1 this is 200 - 20 = 180; without a discount, 0 is
    // taken off and the price is unchanged.
    return unit->subtract(discountInCash());
}

QStringList QVInventory::relationshipsToLink() const
{
    return {kTax};
}

std::optional<Decimal> QVInventory::taxValue() const
{
    // A linked tax wins even when the entry has a rate of its own; createItem() follows the same
    // order, so change both together.
    if (const QVTax *linked = tax())
        return linked->value();
    return customTax();
}

QVItem *QVInventory::createItem()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return nullptr;
    QVItem *item = nullptr;
    // An absent flag counts as false and makes a timer.
    if (isMaterial().value_or(false)) {
        QVMaterial *material = QVContextDatabase::createMaterialInContext(context);
        // A material starts at quantity 1 and a timer at 0 seconds, so a new material line already
        // has an amount to charge while a timer has yet to run.
        if (material)
            material->setQuantity(Decimal(1));
        item = material;
    } else {
        QVTimer *timer = QVContextDatabase::createTimerInContext(context);
        if (timer)
            timer->setSecondsIntegerValue(0);
        item = timer;
    }
    if (!item)
        return nullptr;
    item->setName(name());
    item->setPrice(price());
    item->setDiscount(discount());
    item->setSku(sku());
    const QVTax *linked = tax();
    // The line receives the rate and name as plain values, not a link to the tax. With a linked
    // tax of 0.2 and an own rate of 0.05, the line gets 0.2 and the linked tax's name.
    item->setTax(linked ? linked->value() : customTax());
    item->setTaxName(linked ? linked->name() : QStringLiteral(""));
    return item;
}

QVariant QVInventory::valueForKey(const QString &key) const
{
    // Calculated values have no stored attribute, so they are answered before the base class looks
    // the key up. The cash discount always has a value; the other two can be absent and therefore
    // go through fromDecimal().
    if (key == QLatin1String("discountInCash"))
        return QVariant::fromValue(discountInCash());
    if (key == QLatin1String("priceWithDiscount"))
        return QVValueAccess::fromDecimal(priceWithDiscount());
    if (key == QLatin1String("taxValue"))
        return QVValueAccess::fromDecimal(taxValue());
    return QVObject::valueForKey(key);
}
