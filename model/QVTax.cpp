/*
 * Keeps a tax's name and rate as stored attributes of its entity. Both go through QVValueAccess
 * under fixed keys, so the object holds no copy that could go stale.
 */
#include "model/QVTax.h"

#include "model/QVValueAccess.h"

namespace {
const QString kName = QStringLiteral("name");
const QString kValue = QStringLiteral("value");
} // namespace

QVTax::QVTax() = default;

QString QVTax::name() const { return QVValueAccess::string(this, kName); }
void QVTax::setName(const QString &name) { QVValueAccess::setString(this, kName, name); }
std::optional<platform::Decimal> QVTax::value() const { return QVValueAccess::decimal(this, kValue); }
void QVTax::setValue(const std::optional<platform::Decimal> &value) { QVValueAccess::setDecimal(this, kValue, value); }
