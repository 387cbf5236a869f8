/*
 * Turns dates, numbers, bytes, styled text and images into one another, with a null, empty or zero
 * result in place of an error. Fractional numbers are written through one locale-independent
 * formatter, while the text readers scan by hand and stop at the first character that does not
 * fit. Byte and text conversions share a strict ICU converter that is opened for each call, run
 * once to measure and once to fill the result. Typed amounts are reduced to a plain ASCII number
 * before the decimal type parses them. Callers depend on the difference between a null result,
 * meaning failure or absence, and an empty one, so early returns must keep it.
 */
#include "kit/ZVConvert.h"

#include "kit/FilterImage.h"

#include "platform/foundation/Archive.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/PropertyList.h"

#include <QDateTime>
#include <QStringList>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

using platform::Date;
using platform::DateFormatter;
using platform::Decimal;

namespace {

// A non-null text of length 0: callers tell "empty" from "absent".
QString emptyText()
{
    // A default-constructed QString is null, so the text is built from an empty literal, which
    // gives isNull() false and isEmpty() true.
    return QString(QLatin1String(""));
}

} // namespace

// ==== Dates =================================================================

std::optional<Date> ZVConvert::dateFromObject(const QVariant &object)
{
    if (!object.isValid())
        return std::nullopt;
    if (object.metaType() == QMetaType::fromType<Date>())
        return object.value<Date>();
    if (object.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dateTime = object.toDateTime();
        // An invalid QDateTime counts as no date, so it never reaches the conversion.
        if (!dateTime.isValid())
            return std::nullopt;
        return Date::fromDateTime(dateTime);
    }
    // Only a real QString is parsed. Numbers and byte arrays are refused here, although QVariant
    // could turn them into text.
    if (object.metaType().id() != QMetaType::QString)
        return std::nullopt;

    const QString text = object.toString();
    // Stored texts carry an offset in one of these forms, or none at all.
    static const char *const patterns[] = {
        "yyyy-MM-dd HH:mm:ss ZZZZ",
        "yyyy-MM-dd HH:mm:ss ZZZ",
        "yyyy-MM-dd HH:mm:ss zzz",
        "yyyy-MM-dd HH:mm:ss",
    };
    // The first pattern that reads the text wins. The forms with an offset are tried before the
    // bare one, so an offset that can be read is used.
    for (const char *pattern : patterns) {
        if (auto date = DateFormatter(QString::fromLatin1(pattern)).date(text))
            return date;
    }
    // A date and time followed by something else, such as an offset in a
    // form the patterns do not know.
    if (text.size() > 19) {
        // 19 is the length of "yyyy-MM-dd HH:mm:ss". From "2024-03-05 10:20:30 foo" only
        // "2024-03-05 10:20:30" is read, and the tail plays no part in the date.
        if (auto date = DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm:ss")).date(text.left(19)))
            return date;
    }
    return DateFormatter::dateFromFixedDescription(text);
}

QString ZVConvert::dateDescriptionFromObject(const QVariant &object)
{
    // Absence is answered here with a null text, unlike the styled overloads, which go through
    // stringFromDate and answer with the empty text.
    const auto date = dateFromObject(object);
    if (!date)
        return QString();
    return DateFormatter::fixedDescription(*date);
}

QString ZVConvert::dateDescriptionFromObject(const QVariant &object, DateStyle dateStyle, DateStyle timeStyle)
{
    return stringFromDate(dateFromObject(object), dateStyle, timeStyle);
}

QString ZVConvert::dateDescriptionFromObject(const QVariant &object, DateStyle dateStyle)
{
    return dateDescriptionFromObject(object, dateStyle, DateStyle::None);
}

QString ZVConvert::stringFromDate(std::optional<Date> date)
{
    if (!date)
        return emptyText();
    return DateFormatter::fixedDescription(*date);
}

QString ZVConvert::stringFromDate(std::optional<Date> date, DateStyle dateStyle, DateStyle timeStyle)
{
    if (!date)
        return emptyText();
    const QString text = DateFormatter(dateStyle, timeStyle).string(*date);
    // The formatter's own null is turned into the empty text, so this function never returns a
    // null one.
    return text.isNull() ? emptyText() : text;
}

QString ZVConvert::stringFromDateDateStyle(std::optional<Date> date, DateStyle dateStyle)
{
    return stringFromDate(date, dateStyle, DateStyle::None);
}

QString ZVConvert::stringFromDateTimeStyle(std::optional<Date> date, DateStyle timeStyle)
{
    return stringFromDate(date, DateStyle::None, timeStyle);
}

// ==== Numbers as text ========================================================

namespace {

// Converting a double outside the range of the target integer is undefined in C++, so NaN and both
// ends are handled before the cast.
qint64 saturatedInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // The literal has no exact double and rounds up to 2^63, so the comparison must be >= to catch
    // 2^63 itself. The next lower double, 9223372036854774784, still fits.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value); // drops the fraction towards zero
}

// printf refuses a negative precision; it then writes as though none were given.
int usablePrecision(int precision)
{
    if (precision < 0)
        return 6;
    // The cap keeps the text within fixedText's buffer: a double has at most 309 integer digits,
    // so with sign, point and 340 fraction digits it needs 651 characters of the 1024. A larger
    // request is written with 340 digits.
    return std::min(precision, 340);
}

// "%.*f" as printf writes it in the C locale (ties of exactly representable
// values go to even, as there), whatever locale the process runs in.
QString fixedText(double value, int precision)
{
    char buffer[1024];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                      usablePrecision(precision));
    if (result.ec != std::errc())
        return QString::asprintf("%.*f", usablePrecision(precision), value);
    // to_chars writes no terminating NUL, so the length comes from the end pointer it returns.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

// Every numeric type is first widened to 64 bits, then cut to its low 32 bits and read as signed.
// 12.9 gives "12", 4294967297 gives "1" and 3000000000 gives "-1294967296". A text is not parsed,
// so a QString holding "12" gives the empty text.
QString ZVConvert::stringFromNumber(const QVariant &number)
{
    if (!number.isValid())
        return emptyText();
    qint64 wide = 0;
    const int type = number.metaType().id();
    // The id of a registered type is only known at run time and cannot be a case label, so Decimal
    // is tested before the switch.
    if (type == qMetaTypeId<Decimal>()) {
        wide = number.value<Decimal>().toInt64();
    } else {
        switch (type) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            wide = number.toLongLong();
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            wide = saturatedInt64(number.toDouble());
            break;
        default:
            return emptyText();
        }
    }
    // The 32-bit cut keeps the low bits, as a C cast does.
    return QString::number(static_cast<std::int32_t>(static_cast<std::uint32_t>(wide)));
}

QString ZVConvert::stringFromInt(qint64 value)
{
    return QString::number(value);
}

QString ZVConvert::stringFromFloat(float value)
{
    // Widening a float to double is exact, so the digits written are those of the float's own
    // value: 0.1f with ten digits gives "0.1000000015".
    return fixedText(double(value), 6);
}

QString ZVConvert::stringFromFloat(float value, int precision)
{
    return fixedText(double(value), precision);
}

QString ZVConvert::stringFromDouble(double value)
{
    // Exact ties go to the even digit: 0.125 gives "0.12" and 0.375 gives "0.38".
    return fixedText(value, 2);
}

QString ZVConvert::stringFromDouble(double value, int precision)
{
    return fixedText(value, precision);
}

QString ZVConvert::stringFromDouble(double value, int precision, bool addDots)
{
    QString text = stringFromDouble(value, precision);
    if (!addDots)
        return text;
    // The decimal point must be found before any grouping point goes in, since both are the same
    // character. With precision 0 there is none, and the end of the text serves as the boundary.
    qsizetype position = text.indexOf(QLatin1Char('.'));
    if (position < 0)
        position = text.size();
    // A sign is no digit: never put a point between it and the number.
    const qsizetype first = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype at = position - 3; at > first; at -= 3)
        text.insert(at, QLatin1Char('.'));
    return text;
}

namespace {

bool isAsciiDigit(QChar c)
{
    // Only ASCII digits pass, so the readers below can narrow a character to char or subtract '0'
    // without loss.
    return c.unicode() >= '0' && c.unicode() <= '9';
}

} // namespace

// Copies the longest leading number into an ASCII string and lets from_chars convert it, which
// does not depend on the locale. Since only digits, a sign, a point and an exponent are copied,
// words such as "inf" read as 0. "12.5kg" gives 12.5.
double ZVConvert::doubleFromString(const QString &text)
{
    if (text.isNull())
        return 0.0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i].isSpace())
        ++i;
    std::string number;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        number += char(text[i++].unicode());
    int digits = 0;
    int integerDigits = 0;     // significant digits before the point
    int leadingFractionZeros = 0;
    bool significant = false;
    while (i < n && isAsciiDigit(text[i])) {
        // Leading zeros are left out of the count, so "00123" has three integer digits. The count
        // serves only to tell overflow from underflow further down.
        if (text[i] != QLatin1Char('0'))
            significant = true;
        if (significant)
            ++integerDigits;
        number += char(text[i++].unicode());
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        number += '.';
        ++i;
        while (i < n && isAsciiDigit(text[i])) {
            // Zeros directly after the point count only while no other digit has come before:
            // "0.0004" has three of them.
            if (!significant && text[i] == QLatin1Char('0'))
                ++leadingFractionZeros;
            else
                significant = true;
            number += char(text[i++].unicode());
            ++digits;
        }
    }
    // A lone sign or point is not a number. The test comes before the exponent, so "e5" also reads
    // as 0.
    if (digits == 0)
        return 0.0;
    long exponent = 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        // A separate index looks ahead, and the exponent is added only once a digit is found.
        // "3em" therefore reads as 3 rather than failing.
        qsizetype j = i + 1;
        std::string exponentText = "e";
        if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
            exponentText += char(text[j++].unicode());
        if (j < n && isAsciiDigit(text[j])) {
            while (j < n && isAsciiDigit(text[j])) {
                exponentText += char(text[j].unicode());
                // The estimate stops growing at six digits so that a very long exponent cannot
                // overflow it. The text handed to from_chars keeps every digit.
                if (exponent < 100000)
                    exponent = exponent * 10 + (text[j].unicode() - '0');
                ++j;
            }
            if (exponentText[1] == '-')
                exponent = -exponent;
            number += exponentText;
        }
    }
    // from_chars accepts a leading minus but no leading plus, so a plus is stepped over.
    const char *begin = number.data();
    if (*begin == '+')
        ++begin;
    double value = 0.0;
    const auto result = std::from_chars(begin, number.data() + number.size(), value);
    // from_chars reports overflow and underflow with the same code and leaves value untouched, so
    // the direction is judged from the decimal position of the first significant digit. "1e400"
    // gives 1 + 400 = 401, hence infinity; "0.0001e-400" gives -3 - 400 = -403, hence zero.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small gives zero, as strtod does.
        const long magnitude = (integerDigits > 0 ? integerDigits : -leadingFractionZeros) + exponent;
        const bool negative = number[0] == '-';
        if (!significant || magnitude <= 0)
            return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (result.ec != std::errc())
        return 0.0;
    return value;
}

int ZVConvert::intFromString(const QString &text)
{
    if (text.isNull())
        return 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    // The running value is held at 2147483648, one past INT_MAX, so the 64-bit product cannot
    // overflow however many digits follow. That one extra step lets "-2147483648" reach INT_MIN,
    // while the same digits without the minus give INT_MAX.
    qint64 value = 0;
    for (; i < n && isAsciiDigit(text[i]); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > qint64(INT_MAX) + 1)
            value = qint64(INT_MAX) + 1; // saturated; further digits change nothing
    }
    if (negative)
        return value >= qint64(INT_MAX) + 1 ? INT_MIN : int(-value);
    return value > INT_MAX ? INT_MAX : int(value);
}

Decimal ZVConvert::decimalNumberFromInt(int value)
{
    return Decimal(value);
}

// ==== Data, hexadecimal and text encodings =================================

namespace {

const char *icuConverterName(std::uint32_t encoding)
{
    // An encoding number that is not listed gives no name, which makes strictConverter return null
    // and both conversions fail with a null result.
    switch (encoding) {
    case ZVConvert::ASCIIStringEncoding: return "US-ASCII";
    case ZVConvert::JapaneseEUCStringEncoding: return "EUC-JP";
    case ZVConvert::UTF8StringEncoding: return "UTF-8";
    case ZVConvert::ISOLatin1StringEncoding: return "ISO-8859-1";
    case ZVConvert::ShiftJISStringEncoding: return "Shift_JIS";
    case ZVConvert::ISOLatin2StringEncoding: return "ISO-8859-2";
    case ZVConvert::UnicodeStringEncoding: return "UTF-16";
    case ZVConvert::WindowsCP1251StringEncoding: return "windows-1251";
    case ZVConvert::WindowsCP1252StringEncoding: return "windows-1252";
    case ZVConvert::WindowsCP1253StringEncoding: return "windows-1253";
    case ZVConvert::WindowsCP1254StringEncoding: return "windows-1254";
    case ZVConvert::WindowsCP1250StringEncoding: return "windows-1250";
    case ZVConvert::ISO2022JPStringEncoding: return "ISO-2022-JP";
    case ZVConvert::MacOSRomanStringEncoding: return "macintosh";
    case ZVConvert::UTF16BigEndianStringEncoding: return "UTF-16BE";
    case ZVConvert::UTF16LittleEndianStringEncoding: return "UTF-16LE";
    case ZVConvert::UTF32StringEncoding: return "UTF-32";
    case ZVConvert::UTF32BigEndianStringEncoding: return "UTF-32BE";
    case ZVConvert::UTF32LittleEndianStringEncoding: return "UTF-32LE";
    default: return nullptr;
    }
}

// Lets the unique_ptr close the converter on every return path, including the failures after it
// has been opened.
struct ConverterCloser {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first byte or character it cannot convert,
// instead of substituting a replacement.
ConverterPtr strictConverter(std::uint32_t encoding)
{
    const char *name = icuConverterName(encoding);
    if (!name)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        return nullptr;
    // ICU calls do nothing once the status holds an error, so a single check after both calls
    // covers them.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

} // namespace

QString ZVConvert::stringFromData(const QByteArray &data, std::uint32_t encoding)
{
    ConverterPtr converter = strictConverter(encoding);
    // ICU takes lengths as 32-bit integers; the bound keeps the cast valid and leaves room for a
    // result longer than the input. Since the encoding is checked before emptiness, empty data in
    // an unknown encoding still gives a null text.
    if (!converter || data.size() > std::numeric_limits<int32_t>::max() / 4)
        return QString();
    if (data.isEmpty())
        return emptyText();
    UErrorCode status = U_ZERO_ERROR;
    // A call without a buffer only measures: it returns the length needed and reports a buffer
    // overflow. That one error is expected, while another failure means the bytes cannot be
    // decoded.
    const int32_t needed = ucnv_toUChars(converter.get(), nullptr, 0, data.constData(), int32_t(data.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return QString();
    // Input that is not empty can still decode to nothing, for example UTF-16 data holding only a
    // byte-order mark.
    if (needed == 0)
        return emptyText();
    QString text(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter.get());
    // The capacity counts one more than the text because ICU adds a terminating zero when there is
    // room; it lands on the terminator QString keeps after its characters.
    ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), needed + 1, data.constData(),
                  int32_t(data.size()), &status);
    if (U_FAILURE(status))
        return QString();
    return text;
}

QByteArray ZVConvert::dataFromString(const QString &text, std::uint32_t encoding)
{
    if (text.isNull())
        return QByteArray();
    ConverterPtr converter = strictConverter(encoding);
    // The bound is tighter than in stringFromData because one UTF-16 unit can become several
    // bytes.
    if (!converter || text.size() > std::numeric_limits<int32_t>::max() / 8)
        return QByteArray();
    if (text.isEmpty())
        return QByteArray("");
    UErrorCode status = U_ZERO_ERROR;
    const auto *source = reinterpret_cast<const UChar *>(text.constData());
    const int32_t needed = ucnv_fromUChars(converter.get(), nullptr, 0, source, int32_t(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return QByteArray();
    QByteArray bytes(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    // The real pass has to start from the converter's initial state. This matters for encodings
    // with shift states, such as ISO-2022-JP, and for the byte-order mark of UTF-16.
    ucnv_resetFromUnicode(converter.get());
    ucnv_fromUChars(converter.get(), bytes.data(), needed + 1, source, int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return QByteArray();
    return bytes;
}

QString ZVConvert::hexStringFromData(const QByteArray &data)
{
    if (data.isEmpty())
        return emptyText();
    return QString::fromLatin1(data.toHex().toUpper());
}

QString ZVConvert::hexStringFromString(const QString &text, std::uint32_t encoding)
{
    if (text.isNull())
        return emptyText();
    const QByteArray data = dataFromString(text, encoding);
    // Tests for null rather than empty, since null is how dataFromString reports text that cannot
    // be encoded.
    if (data.isNull())
        return emptyText();
    return hexStringFromData(data);
}

// Pairs are taken strictly by position, and separators are not skipped: "4A6" gives the single
// byte 4A, and "4A 6B" splits into "4A" and " 6", giving 4A and 06. The result is never null, even
// for a null text.
QByteArray ZVConvert::dataFromHexString(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const qsizetype count = bytes.size() / 2;
    QByteArray result(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        result[i] = char(strToChar(bytes[2 * i], bytes[2 * i + 1]));
    return result.isNull() ? QByteArray("") : result;
}

QString ZVConvert::stringFromHexString(const QString &text, std::uint32_t encoding)
{
    // Absence must be caught here, because dataFromHexString turns a null text into empty data and
    // the difference would be lost.
    if (text.isNull())
        return emptyText();
    return stringFromData(dataFromHexString(text), encoding);
}

unsigned char strToChar(char high, char low)
{
    // strtol needs a terminated text, hence the third character. The mask keeps a signed pair
    // within a byte: "-1" gives 255.
    const char pair[3] = {high, low, '\0'};
    return static_cast<unsigned char>(std::strtol(pair, nullptr, 16) & 0xff);
}

// ==== Property lists and archives ==========================================

QByteArray ZVConvert::dataFromPropertyList(const QVariant &propertyList)
{
    if (!propertyList.isValid())
        return QByteArray();
    return platform::PropertyList::write(propertyList);
}

QVariant ZVConvert::propertyListFromData(const QByteArray &data)
{
    if (data.isEmpty())
        return QVariant();
    return platform::PropertyList::read(data);
}

QByteArray ZVConvert::archiveObjectToData(const QVariant &object)
{
    if (!object.isValid())
        return QByteArray();
    return platform::Archive::encode(object);
}

QVariant ZVConvert::unarchiveObjectFromData(const QByteArray &data)
{
    if (data.isEmpty())
        return QVariant();
    return platform::Archive::decode(data);
}

int ZVConvert::noOfItemsInEncodedArrayData(const QByteArray &data)
{
    // The whole archive is decoded just to count its elements. Data that cannot be decoded gives
    // an invalid variant, which fails the type test below and counts as 0.
    const QVariant object = unarchiveObjectFromData(data);
    if (object.metaType().id() != QMetaType::QVariantList)
        return 0;
    const qsizetype count = object.toList().size();
    return count > INT_MAX ? INT_MAX : int(count);
}

// ==== Lenient amount parsing ================================================

namespace {

bool isFullDecimalNumberCharacter(char32_t c)
{
    return c == U',' || c == U'.' || c == U'-' || QChar::isDigit(c);
}

// The grouping separator of the user's locale, as a number formatter made
// with default settings reports it.
QString localeGroupingSeparator()
{
    return platform::NumberFormatter().groupingSeparator();
}

bool isAsciiDigitOrPoint(QChar c)
{
    return isAsciiDigit(c) || c == QLatin1Char('.');
}

// The longest leading part of `text` that reads as a plain decimal number
// ("-"? digits ("." digits)?); a minus sign between digits, which the typed
// text may keep, ends it.
QString readableLeadingPart(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == QLatin1Char('-'))
        ++i;
    int digits = 0;
    while (i < n && isAsciiDigit(text[i])) {
        ++i;
        ++digits;
    }
    qsizetype end = i;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isAsciiDigit(text[i])) {
            ++i;
            ++digits;
        }
        end = i;
    }
    // Without a single digit, as in "-" or ".", nothing is readable, and the null text tells the
    // caller to answer zero.
    if (digits == 0)
        return QString();
    return text.left(end);
}

} // namespace

ZVConvert::CharacterSet ZVConvert::fullDecimalNumberCharacterSet()
{
    return CharacterSet(&isFullDecimalNumberCharacter);
}

// Works in stages: grouping separators and blanks are removed, both ends are trimmed, the rest is
// rewritten from right to left as ASCII, and its leading number is parsed. With ',' as the
// locale's grouping separator, "$1,234.56" becomes "$1234.56", then "1234.56".
Decimal ZVConvert::decimalNumberFromString(const QString &text)
{
    if (text.isNull())
        return Decimal::zero();

    QString s = text;
    const QString grouping = localeGroupingSeparator();
    // The locale's own grouping separator goes first, so it cannot be taken for the decimal
    // separator in the scan below.
    if (!grouping.isEmpty())
        s.remove(grouping);
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));

    // Signs, currency symbols and percent signs at either end go.
    qsizetype begin = 0;
    qsizetype end = s.size();
    // The trim stops only at an ASCII digit or a point, so a leading minus is dropped with the
    // currency symbols: "-12.50" reads as 12.5.
    while (begin < end && !isAsciiDigitOrPoint(s[begin]))
        ++begin;
    while (end > begin && !isAsciiDigitOrPoint(s[end - 1]))
        --end;
    if (begin == end)
        return Decimal::zero();

    // From the right: digits and minus signs stay; the first other character
    // that has a digit to its right becomes the decimal separator, and every
    // other one is taken for grouping and dropped. Any decimal digit counts;
    // it is kept as its ASCII digit, with '.' standing in for the separator.
    QString reversed;
    reversed.reserve(end - begin);
    bool digitSeen = false;
    bool separatorTaken = false;
    qsizetype i = end;
    // Going from the right makes the last separator the decimal one. Where neither ',' nor '.' is
    // the locale's grouping separator, "1.234.567,89" keeps its comma as the point and loses both
    // points, giving 1234567.89.
    while (i > begin) {
        char32_t c = s[i - 1].unicode();
        qsizetype width = 1;
        // Walking backwards meets the low half of a surrogate pair first. The bound on i keeps the
        // look at the high half inside the trimmed range.
        if (s[i - 1].isLowSurrogate() && i - 1 > begin && s[i - 2].isHighSurrogate()) {
            c = QChar::surrogateToUcs4(s[i - 2], s[i - 1]);
            width = 2;
        }
        i -= width;
        if (QChar::isDigit(c)) {
            const int value = QChar::digitValue(c);
            reversed += QLatin1Char(char('0' + (value >= 0 && value <= 9 ? value : 0)));
            digitSeen = true;
        } else if (c == U'-') {
            // An inner minus is kept so that readableLeadingPart stops there: "100-200" reads as
            // 100 instead of running together as 100200.
            reversed += QLatin1Char('-');
        } else if (!separatorTaken && digitSeen) {
            reversed += QLatin1Char('.');
            separatorTaken = true;
        }
    }
    // Text made only of points gets through the trim but leaves nothing here, because a separator
    // needs a digit to its right.
    if (reversed.isEmpty())
        return Decimal::zero();
    std::reverse(reversed.begin(), reversed.end());

    const QString readable = readableLeadingPart(reversed);
    if (readable.isEmpty())
        return Decimal::zero();
    bool ok = false;
    const Decimal value = Decimal::fromString(readable, &ok);
    if (!ok || value.isNaN())
        return Decimal::zero();
    return value;
}

// Filters without interpreting: separators, signs and non-ASCII digits stay as typed, so "EUR
// 1,234.50-" gives "1,234.50-". A null text gives the empty text.
QString ZVConvert::decimalStringFromString(const QString &text)
{
    QString result = emptyText();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (isFullDecimalNumberCharacter(c))
            result += text.mid(i, width);
        // The loop itself advances by one, so only the second half of a surrogate pair is added
        // here.
        i += width - 1;
    }
    return result;
}

// ---- Styled text ------------------------------------------------------------

QByteArray ZVConvert::htmlFromAttributedString(const platform::StyledText &text)
{
    return text.toHtml();
}

platform::StyledText ZVConvert::attributedStringFromHTML(const QByteArray &data)
{
    return platform::StyledText::fromHtml(data);
}

platform::StyledText ZVConvert::attributedStringFromRTFD(const QByteArray &data)
{
    if (data.isEmpty())
        return platform::StyledText();
    const QVariant value = platform::Archive::decode(data);
    // An archive can hold other kinds of value, so one that decodes to something other than styled
    // text is treated as absent.
    if (value.metaType() != QMetaType::fromType<platform::StyledText>())
        return platform::StyledText();
    return value.value<platform::StyledText>();
}

QByteArray ZVConvert::rtfdFromAttributedString(const platform::StyledText &text)
{
    if (text.isNull())
        return QByteArray();
    return platform::Archive::encode(QVariant::fromValue(text));
}

platform::StyledText ZVConvert::attributedStringFromString(const QString &text, const platform::Font &font,
                                                           const platform::Color &color)
{
    platform::TextAttributes attributes;
    attributes.font = font;
    attributes.color = color;
    return platform::StyledText(text, attributes);
}

platform::StyledText ZVConvert::attributedStringFromString(const QString &text, const platform::Font &font,
                                                           const platform::Color &color,
                                                           platform::TextAlignment alignment)
{
    platform::TextAttributes attributes;
    attributes.font = font;
    attributes.color = color;
    attributes.alignment = alignment;
    return platform::StyledText(text, attributes);
}

platform::StyledText ZVConvert::attributedStringFromStringMaxWidth(const QString &text, const platform::Font &font,
                                                                   const platform::Color &color, float maxWidth)
{
    platform::TextAttributes attributes;
    attributes.font = font;
    attributes.color = color;
    return attributedStringFromString(text, attributes, maxWidth);
}

platform::StyledText ZVConvert::attributedStringFromString(const QString &text,
                                                           const platform::TextAttributes &attributes, float maxWidth)
{
    if (text.isNull())
        return platform::StyledText();
    // The same attributes measure the text and style it; using different ones would make the
    // shortened text miss the requested width.
    return platform::StyledText(platform::StyledText::truncatedString(text, attributes, double(maxWidth)), attributes);
}

// ---- Images -------------------------------------------------------------------

platform::Image ZVConvert::imageFromPNGRepresentation(const QByteArray &data)
{
    return platform::Image::fromData(data);
}

QByteArray ZVConvert::pngRepresentationFromImage(const platform::Image &image)
{
    if (image.isNull())
        return QByteArray();
    return image.pngData();
}

platform::Image ZVConvert::imageFromCIImage(const FilterImage &image)
{
    const QImage pixels = image.toQImage();
    if (pixels.isNull())
        return platform::Image();
    const platform::Image result = platform::Image::fromQImage(pixels);
    // The size comes from the filter picture's extent instead of being left to what the pixel
    // image implies.
    result.setSize(image.extent().size());
    return result;
}

FilterImage ZVConvert::ciimageFromImage(const platform::Image &image)
{
    // The pixels are taken as they are: the image is ours already, so there
    // is nothing to encode and read back.
    if (image.isNull())
        return FilterImage();
    return FilterImage::fromQImage(image.toQImage());
}
