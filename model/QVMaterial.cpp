/*
 * Stores a material's quantity as an attribute and derives the line total from it and the
 * discounted price. A change of quantity also queues the invoice, so that its cached totals
 * follow.
 */
#include "model/QVMaterial.h"

#include "model/QVAmounts.h"
#include "model/QVTimer.h"
#include "model/QVValueAccess.h"

using platform::Decimal;

namespace {
const QString kQuantity = QStringLiteral("quantity");
} // namespace

QVMaterial::QVMaterial() = default;

std::optional<Decimal> QVMaterial::quantity() const
{
    return QVValueAccess::decimal(this, kQuantity);
}

void QVMaterial::setQuantity(const std::optional<Decimal> &quantity)
{
    QVValueAccess::setDecimal(this, kQuantity, quantity);
}

Decimal QVMaterial::total() const
{
    // The same arithmetic as the invoice totals' reading of stored lines.
    return QVAmounts::materialTotal(quantity(), priceWithDiscount());
}

QVariant QVMaterial::totalQuantity() const
{
    // Hands out the stored variant itself, without the conversion to Decimal that quantity()
    // makes.
    return QVValueAccess::stored(this, kQuantity);
}

QStringList QVMaterial::relationshipsToCopy() const
{
    return QStringList();
}

QStringList QVMaterial::relationshipsToLink() const
{
    // Both are carried as references, so a copy joins the same invoice and project instead of
    // duplicating them.
    return {QStringLiteral("invoice"), QStringLiteral("project")};
}

QVTimer *QVMaterial::copyAsTimer() { return copyIntoNewTimer(); }

QVMaterial *QVMaterial::copyAsMaterial() { return copyIntoNewMaterial(); }

void QVMaterial::didChangeValueForKey(const QString &key)
{
    QVItem::didChangeValueForKey(key);
    // A material on no invoice has no cached totals to refresh.
    if (key == kQuantity && invoice())
        queueInvoiceForCacheUpdate();
}
