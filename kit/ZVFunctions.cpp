/*
 * Static helpers for temporary files, escaped text, keyboard focus and money amounts; no call
 * depends on an earlier one. The currency functions get their formatter from currencyStyle, which
 * also supplies the digit count for rounding and ceiling. Both ceilings work on text: they cut the
 * digits beyond the currency's, read the rest back and add one unit if anything was lost.
 */
#include "kit/ZVFunctions.h"

#include "kit/ZVConvert.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QWidget>

using platform::Decimal;
using platform::NumberFormatter;

namespace {

void removeItem(const QString &path)
{
    if (path.isEmpty())
        return;
    // isDir() follows links, so a link to a folder must be told apart: it is removed as a file,
    // and the folder it points to keeps its contents.
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

NumberFormatter currencyStyle(const QString &currencyCode)
{
    // A null code leaves the formatter's own currency in place, which is how
    // numberFromDefaultCurrency asks for the default. An empty code that is not null is still set.
    NumberFormatter formatter;
    if (!currencyCode.isNull())
        formatter.setCurrencyCode(currencyCode);
    formatter.setNumberStyle(NumberFormatter::Style::Currency);
    return formatter;
}

// One unit of the last fraction digit, made by division as amounts are.
Decimal unitOfDigits(int digits)
{
    // For 2 digits the unit goes 1, 0.1, 0.01; for 0 digits it stays 1, so that a currency without
    // fractions is ceiled to whole numbers.
    Decimal unit = Decimal::one();
    for (int i = 0; i < digits; ++i)
        unit = unit.divide(Decimal(10));
    return unit;
}

// Both ceilings look at the amount's text; the sign is put aside so that a
// negative amount is ceiled away from zero like its magnitude (the lenient
// reading of the text drops a minus sign).
template <typename Ceil>
Decimal ceilMagnitude(const Decimal &number, Ceil ceil)
{
    // At two digits -1.234 is ceiled as 1.234 to 1.24 and returned as -1.24.
    if (number.isNegative())
        return ceil(number.negated()).negated();
    return ceil(number);
}

} // namespace

QString ZVFunctions::generateUniqueID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString ZVFunctions::generateTemporaryFilePath()
{
    // The copies made here (of the stock stores, of a document on its way
    // to a newer model) hold the user's data or stand in for it: in the
    // shared temporary folder another user could read them, or plant a file
    // or link under the name first.
    return platform::PrivateTemp::filePath(generateUniqueID());
}

QUrl ZVFunctions::generateTemporaryFileURL() { return QUrl::fromLocalFile(generateTemporaryFilePath()); }

void ZVFunctions::deleteFilesAtPaths(const QStringList &paths)
{
    for (const QString &path : paths)
        removeItem(path);
}

void ZVFunctions::deleteFilesAtURLs(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        // Other URLs have no local path and are skipped, and so is the empty URL that
        // generateTemporaryFileURL gives when it gets no path.
        if (url.isLocalFile())
            removeItem(url.toLocalFile());
    }
}

void ZVFunctions::moveToTrashFilesAtPaths(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (!path.isEmpty())
            QFile::moveToTrash(path);
    }
}

bool ZVFunctions::isEmptyString(const QVariant &object)
{
    if (!object.isValid() || object.isNull())
        return true;
    // The type must match exactly. A number 0 or an empty list is not measured and counts as not
    // empty.
    if (object.metaType() == QMetaType::fromType<QString>())
        return object.toString().isEmpty();
    if (object.metaType() == QMetaType::fromType<QByteArray>())
        return object.toByteArray().isEmpty();
    return false;
}

bool ZVFunctions::isEmptyString(const QString &string) { return string.isEmpty(); }

QString ZVFunctions::formattedPredicateString(const QString &string)
{
    // Backslashes first, so that those added for the quotes stay single.
    QString result = string;
    // The text a"b becomes a\"b. With the quotes done first, the backslash just added would itself
    // be doubled and the quote would end the literal.
    result.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    result.replace(QLatin1Char('"'), QLatin1String("\\\""));
    result.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return result;
}

bool ZVFunctions::viewContainsFirstResponder(const QWidget *view)
{
    if (!view)
        return false;
    const QWidget *window = view->window();
    // The walk goes up from the focused widget, so a focused child at any depth finds the view. A
    // window that is not active still reports the widget that would get the focus.
    for (const QWidget *w = window ? window->focusWidget() : nullptr; w; w = w->parentWidget()) {
        if (w == view)
            return true;
    }
    return false;
}

std::optional<Decimal> ZVFunctions::decimalFromString(const QString &string)
{
    return NumberFormatter(NumberFormatter::Style::Decimal).numberFromString(string);
}

QString ZVFunctions::decimalFormatter(const Decimal &number)
{
    return NumberFormatter(NumberFormatter::Style::Decimal).stringFromNumber(number);
}

QString ZVFunctions::decimalFormatter(const Decimal &number, unsigned toPrecision)
{
    NumberFormatter formatter;
    // The cap comes before the cast, since a large unsigned value would not fit an int. Equal
    // minimum and maximum then fix the count, so 1.5 at two digits shows 50 after the separator.
    const int digits = static_cast<int>(std::min(toPrecision, 100u));
    formatter.setMinimumFractionDigits(digits);
    formatter.setMaximumFractionDigits(digits);
    formatter.setMinimumIntegerDigits(1);
    return formatter.stringFromNumber(number);
}

QString ZVFunctions::decimalFormatter(const Decimal &number, const QString &toPrecisionByCurrency)
{
    return decimalFormatter(number, static_cast<unsigned>(currencyDigits(toPrecisionByCurrency)));
}

QString ZVFunctions::currencyFormatter(const Decimal &number)
{
    QString text = currencyStyle(QString(QLatin1String(""))).stringFromNumber(number);
    // Where the symbol would follow the number, its no-break space is left over.
    if (text.endsWith(QChar(0x00A0)))
        text.chop(1);
    return text;
}

QString ZVFunctions::currencyFormatter(const Decimal &number, const QString &currencyCode)
{
    return currencyStyle(currencyCode).stringFromNumber(number);
}

std::optional<Decimal> ZVFunctions::numberFromDefaultCurrency(const QString &string)
{
    return currencyStyle(QString()).numberFromString(string);
}

std::optional<Decimal> ZVFunctions::numberFromCurrency(const QString &string, const QString &currencyCode)
{
    return currencyStyle(currencyCode).numberFromString(string);
}

int ZVFunctions::currencyDigits(const QString &currencyCode)
{
    return currencyStyle(currencyCode).maximumFractionDigits();
}

Decimal ZVFunctions::decimalNumberRoundedByCurrency(const Decimal &number, const QString &currencyCode)
{
    // With two digits 0.125 becomes 0.12 and 0.135 becomes 0.14.
    const platform::SimpleDecimalBehavior bankers(Decimal::RoundingMode::Bankers,
                                                  static_cast<int16_t>(currencyDigits(currencyCode)));
    return number.rounded(bankers);
}

Decimal ZVFunctions::decimalNumberCeiledByCurrency(const Decimal &number, const QString &currencyCode)
{
    // For 1.234 and two digits the separator is at 1 and the excess is 1; 1.23 is read back,
    // differs from the amount and becomes 1.24. An amount such as 1.2301 shows as 1.23 in the
    // decimal style and is returned as it is.
    return ceilMagnitude(number, [&currencyCode](const Decimal &amount) {
        const NumberFormatter currency = currencyStyle(currencyCode);
        const int digits = currency.maximumFractionDigits();
        const QString separator = currency.decimalSeparator();
        const QString text = decimalFormatter(amount);
        const qsizetype at = separator.isEmpty() ? -1 : text.lastIndexOf(separator);
        if (at < 0)
            return amount;
        const qsizetype excess = text.size() - (at + separator.size()) - digits;
        if (excess < 1)
            return amount;
        const Decimal read = ZVConvert::decimalNumberFromString(text.left(text.size() - excess));
        if (read.subtract(amount).isZero())
            return amount;
        return read.add(unitOfDigits(digits));
    });
}

Decimal ZVFunctions::oldDecimalNumber(const Decimal &number, const QString &ceiledByCurrency)
{
    // Here the amount's own text is used, not the locale's, so 1.2301 at two digits has an excess
    // of 2 and becomes 1.24, where decimalNumberCeiledByCurrency leaves it alone.
    return ceilMagnitude(number, [&ceiledByCurrency](const Decimal &amount) {
        const int digits = currencyDigits(ceiledByCurrency);
        QString text = amount.toString();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        const qsizetype at = text.lastIndexOf(QLatin1Char('.'));
        if (at < 0)
            return amount;
        const qsizetype excess = text.size() - (at + 1) - digits;
        if (excess < 1)
            return amount;
        const Decimal read = Decimal::fromString(text.left(text.size() - excess));
        if (read.subtract(amount).isZero())
            return amount;
        return read.add(unitOfDigits(digits));
    });
}
