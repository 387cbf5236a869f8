/*
 * Spells the numbers as text, so no binary floating-point literal is involved in making them.
 */
#include "model/QVDecimalConstants.h"

using platform::Decimal;

Decimal QVDecimalConstants::hour() { return Decimal::fromString(QStringLiteral("3600")); }

Decimal QVDecimalConstants::hundred() { return Decimal::fromString(QStringLiteral("100")); }

Decimal QVDecimalConstants::two() { return Decimal::fromString(QStringLiteral("2")); }
