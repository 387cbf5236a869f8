/*
 * Stores the rates between two currencies in both directions, by key through QVValueAccess, along
 * with the two currencies as related objects. The directions are separate values: a setter passes
 * on just its own key, so whoever changes one rate has to keep the other in step.
 */
#include "model/QVCurrencyRate.h"

#include "model/QVCurrency.h"
#include "model/QVValueAccess.h"

using platform::Decimal;

namespace {
const QString kOneFromInTo = QStringLiteral("oneFromInTo");
const QString kInFromOneTo = QStringLiteral("inFromOneTo");
const QString kCurrFrom = QStringLiteral("currFrom");
const QString kCurrTo = QStringLiteral("currTo");
} // namespace

QVCurrencyRate::QVCurrencyRate() = default;

std::optional<Decimal> QVCurrencyRate::oneFromInTo() const { return QVValueAccess::decimal(this, kOneFromInTo); }
void QVCurrencyRate::setOneFromInTo(const std::optional<Decimal> &rate) { QVValueAccess::setDecimal(this, kOneFromInTo, rate); }
std::optional<Decimal> QVCurrencyRate::inFromOneTo() const { return QVValueAccess::decimal(this, kInFromOneTo); }
void QVCurrencyRate::setInFromOneTo(const std::optional<Decimal> &rate) { QVValueAccess::setDecimal(this, kInFromOneTo, rate); }
// The cast gives null when no currency is set, so callers must test the result, as with currTo().
QVCurrency *QVCurrencyRate::currFrom() const { return dynamic_cast<QVCurrency *>(relatedObject(kCurrFrom)); }
void QVCurrencyRate::setCurrFrom(QVCurrency *currency) { setRelatedObject(currency, kCurrFrom); }
QVCurrency *QVCurrencyRate::currTo() const { return dynamic_cast<QVCurrency *>(relatedObject(kCurrTo)); }
void QVCurrencyRate::setCurrTo(QVCurrency *currency) { setRelatedObject(currency, kCurrTo); }
