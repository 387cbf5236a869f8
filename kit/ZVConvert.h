#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Decimal.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

class FilterImage;

// Conversions between texts, numbers, dates, data, property lists and
// archives, and the lenient reading of typed amounts. A namespace of class
// operations: nothing here keeps state between calls, and each call that needs
// a formatter makes its own in the user's current locale.
//
// Absent values: a null QString, a null QByteArray, an invalid QVariant or an
// empty std::optional. The empty text is a non-null QString of length 0.
class ZVConvert {
public:
    ZVConvert() = delete;

    using DateStyle = platform::DateFormatter::Style;

    // ---- Dates ----------------------------------------------------------

    // A date from a stored or typed value: a date (platform::Date, or a valid
    // QDateTime) as it is; a text read with the four stored patterns, its first
    // 19 characters, or the fixed description; absent for anything else.
    static std::optional<platform::Date> dateFromObject(const QVariant &object);
    // The fixed description ("yyyy-MM-dd HH:mm:ss +hhmm") of the date read by
    // dateFromObject; a null text when no date is read.
    static QString dateDescriptionFromObject(const QVariant &object);
    // That date in the given styles; the empty text when no date is read.
    static QString dateDescriptionFromObject(const QVariant &object, DateStyle dateStyle, DateStyle timeStyle);
    static QString dateDescriptionFromObject(const QVariant &object, DateStyle dateStyle);

    // The fixed description of the date; the empty text for absent.
    static QString stringFromDate(std::optional<platform::Date> date);
    // The date in the styles of the user's locale; the empty text for absent.
    static QString stringFromDate(std::optional<platform::Date> date, DateStyle dateStyle, DateStyle timeStyle);
    static QString stringFromDateDateStyle(std::optional<platform::Date> date, DateStyle dateStyle);
    static QString stringFromDateTimeStyle(std::optional<platform::Date> date, DateStyle timeStyle);

    // ---- Numbers as text ------------------------------------------------
    // All of these write '.' as decimal separator and no grouping, whatever
    // the locale.

    // The number cut to a 32-bit integer (fraction dropped towards zero);
    // the empty text for an absent or non-numeric value.
    static QString stringFromNumber(const QVariant &number);
    static QString stringFromInt(qint64 value);
    static QString stringFromFloat(float value);                  // six fraction digits
    static QString stringFromFloat(float value, int precision);   // exactly `precision` digits
    static QString stringFromDouble(double value);                // two fraction digits
    static QString stringFromDouble(double value, int precision);
    // With `addDots`, a point every three integer digits: 1234567.891 with
    // precision 2 gives "1.234.567.89".
    static QString stringFromDouble(double value, int precision, bool addDots);

    // The platform's leading-part readings: white space skipped, the longest
    // leading part that reads as a number, 0 when there is none or the text
    // is absent. intFromString saturates at the 32-bit limits.
    static double doubleFromString(const QString &text);
    static int intFromString(const QString &text);
    static platform::Decimal decimalNumberFromInt(int value);

    // ---- Data, hexadecimal and text encodings -----------------------------

    // The platform's string-encoding numbers.
    enum StringEncoding : std::uint32_t {
        ASCIIStringEncoding = 1,
        JapaneseEUCStringEncoding = 3,
        UTF8StringEncoding = 4,
        ISOLatin1StringEncoding = 5,
        ShiftJISStringEncoding = 8,
        ISOLatin2StringEncoding = 9,
        UnicodeStringEncoding = 10, // UTF-16 with a byte-order mark
        WindowsCP1251StringEncoding = 11,
        WindowsCP1252StringEncoding = 12,
        WindowsCP1253StringEncoding = 13,
        WindowsCP1254StringEncoding = 14,
        WindowsCP1250StringEncoding = 15,
        ISO2022JPStringEncoding = 21,
        MacOSRomanStringEncoding = 30,
        UTF16BigEndianStringEncoding = 0x90000100,
        UTF16LittleEndianStringEncoding = 0x94000100,
        UTF32StringEncoding = 0x8c000100,
        UTF32BigEndianStringEncoding = 0x98000100,
        UTF32LittleEndianStringEncoding = 0x9c000100,
    };

    // The bytes decoded as text; a null text when they are not valid in the
    // encoding (or the encoding is unknown).
    static QString stringFromData(const QByteArray &data, std::uint32_t encoding);
    // The text encoded; a null QByteArray when it cannot be.
    static QByteArray dataFromString(const QString &text, std::uint32_t encoding);

    // Upper-case hexadecimal, two digits per byte; the empty text for none.
    static QString hexStringFromData(const QByteArray &data);
    // The empty text for an absent text or one that cannot be encoded.
    static QString hexStringFromString(const QString &text, std::uint32_t encoding);
    // Bytes from the pairs of the text's UTF-8 bytes (each through strToChar);
    // an odd last character is ignored.
    static QByteArray dataFromHexString(const QString &text);
    // The empty text for an absent text; a null text when the bytes are not
    // valid in the encoding.
    static QString stringFromHexString(const QString &text, std::uint32_t encoding);

    // ---- Property lists and archives --------------------------------------

    // XML property-list data; null for absent or unwritable values.
    static QByteArray dataFromPropertyList(const QVariant &propertyList);
    // The property list read back; invalid for absent or unreadable data.
    static QVariant propertyListFromData(const QByteArray &data);

    // Our archive format (platform::Archive): dictionaries, lists, texts,
    // numbers, decimals, dates, data, object URIs and the registered typed
    // values. Unarchiving builds only those plain values, never objects named
    // by the data, and answers invalid for anything it does not accept.
    static QByteArray archiveObjectToData(const QVariant &object);
    static QVariant unarchiveObjectFromData(const QByteArray &data);
    // The number of elements of the list in the archive; 0 when it holds no
    // list or does not decode.
    static int noOfItemsInEncodedArrayData(const QByteArray &data);

    // ---- Lenient amount parsing ------------------------------------------

    // The characters ',', '.', '-' and every Unicode decimal digit.
    class CharacterSet {
    public:
        explicit CharacterSet(bool (*test)(char32_t)) : m_test(test) {}
        bool contains(char32_t c) const { return m_test(c); }

    private:
        bool (*m_test)(char32_t);
    };
    static CharacterSet fullDecimalNumberCharacterSet();

    // An amount typed by the user, read leniently: the last separator-like
    // character with digits after it is the decimal separator, earlier ones
    // count as grouping; zero for an absent text or when nothing readable
    // remains. Never NaN.
    static platform::Decimal decimalNumberFromString(const QString &text);
    // The text reduced to the characters of fullDecimalNumberCharacterSet,
    // in their order.
    static QString decimalStringFromString(const QString &text);

    // ---- Styled text ------------------------------------------------------

    // HTML data of the whole text; styled text read from HTML data.
    static QByteArray htmlFromAttributedString(const platform::StyledText &text);
    static platform::StyledText attributedStringFromHTML(const QByteArray &data);
    // The system's rich-text-with-attachments format has no counterpart here:
    // styled text travels as our archive of it. Absent in, absent out.
    static platform::StyledText attributedStringFromRTFD(const QByteArray &data);
    static QByteArray rtfdFromAttributedString(const platform::StyledText &text);

    // Styled text with the font and colour over its whole length, each only
    // when given; absent for an absent text.
    static platform::StyledText attributedStringFromString(const QString &text, const platform::Font &font,
                                                           const platform::Color &color);
    // The same with a paragraph alignment, always present.
    static platform::StyledText attributedStringFromString(const QString &text, const platform::Font &font,
                                                           const platform::Color &color,
                                                           platform::TextAlignment alignment);
    // The text first shortened at its end with "…" to the width, measured with
    // the font and colour (or the attributes), then styled with them. Named
    // apart from the alignment form so that a number never reads as a width.
    static platform::StyledText attributedStringFromStringMaxWidth(const QString &text, const platform::Font &font,
                                                                   const platform::Color &color, float maxWidth);
    static platform::StyledText attributedStringFromString(const QString &text,
                                                           const platform::TextAttributes &attributes,
                                                           float maxWidth);

    // ---- Images -----------------------------------------------------------

    // An image from PNG data or any other format we read; absent when absent
    // or unreadable.
    static platform::Image imageFromPNGRepresentation(const QByteArray &data);
    // PNG data of the image; absent for an absent image.
    static QByteArray pngRepresentationFromImage(const platform::Image &image);
    // A picture of the image filters' extent size holding its pixels; absent
    // for a missing picture (and for one without end or content).
    static platform::Image imageFromCIImage(const FilterImage &image);
    // The image's pixels as a picture for the image filters, its bottom-left
    // corner at the origin; missing for an absent image.
    static FilterImage ciimageFromImage(const platform::Image &image);
};

// The byte of a two-digit hexadecimal text read as strtol reads it in base
// 16 (leading white space and a sign accepted, reading stops at the first
// non-digit, 0 when nothing reads); the low 8 bits of the value.
unsigned char strToChar(char high, char low);
