/*
 * Asks ICU for the long English name of a currency, falling back to the given code.
 */
#include "model/QVCurrencyNames.h"

#include <unicode/ucurr.h>

QString QVCurrencyNames::englishName(const QString &code)
{
    if (code.size() != 3)
        return code;
    const std::u16string iso = code.toStdU16String();
    // ICU reads up to a terminator, so the fourth unit must be zero.
    const UChar isoCode[4] = {UChar(iso[0]), UChar(iso[1]), UChar(iso[2]), 0};
    UErrorCode status = U_ZERO_ERROR;
    UBool isChoiceFormat = false;
    int32_t length = 0;
    const UChar *name = ucurr_getName(isoCode, "en_US", UCURR_LONG_NAME, &isChoiceFormat, &length, &status);
    if (U_FAILURE(status) || !name)
        return code;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(name), length);
}
