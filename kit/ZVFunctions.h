#pragma once

#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>

class QWidget;

// The kit's file, identifier, text, number and focus helpers. Every
// formatting and parsing operation builds its own formatter in the user's
// current locale.
class ZVFunctions {
public:
    ZVFunctions() = delete;

    // ---- Files, identifiers and texts -----------------------------------

    // A new UUID as 36 upper-case characters in groups of 8-4-4-4-12.
    static QString generateUniqueID();
    // A new unique name inside the application's private temporary folder
    // (see platform::PrivateTemp); nothing is created. A null text when that
    // folder cannot be made.
    static QString generateTemporaryFilePath();
    static QUrl generateTemporaryFileURL();
    // Removes each file or folder (with its contents) in order; failures are
    // skipped.
    static void deleteFilesAtPaths(const QStringList &paths);
    static void deleteFilesAtURLs(const QList<QUrl> &urls);
    // Moves each item to the desktop's trash; outcomes are ignored.
    static void moveToTrashFilesAtPaths(const QStringList &paths);
    // True for an absent or null value and for a text of length 0.
    static bool isEmptyString(const QVariant &object);
    static bool isEmptyString(const QString &string);
    // The text escaped for a quoted literal of a predicate.
    static QString formattedPredicateString(const QString &string);
    // True when the view, or a view inside it, holds its window's keyboard focus.
    static bool viewContainsFirstResponder(const QWidget *view);

    // ---- Formatting and parsing ------------------------------------------

    // Text to amount in the locale's decimal style; absent when it does not read.
    static std::optional<platform::Decimal> decimalFromString(const QString &string);
    // The locale's decimal style: grouping, 0 to 3 fraction digits, half to even.
    static QString decimalFormatter(const platform::Decimal &number);
    // No grouping, exactly `precision` fraction digits, at least one integer digit.
    static QString decimalFormatter(const platform::Decimal &number, unsigned toPrecision);
    // As above with the fraction digits of the currency.
    static QString decimalFormatter(const platform::Decimal &number, const QString &toPrecisionByCurrency);
    // Currency text without a currency symbol.
    static QString currencyFormatter(const platform::Decimal &number);
    static QString currencyFormatter(const platform::Decimal &number, const QString &currencyCode);
    static std::optional<platform::Decimal> numberFromDefaultCurrency(const QString &string);
    static std::optional<platform::Decimal> numberFromCurrency(const QString &string, const QString &currencyCode);

    // ---- Amounts ------------------------------------------------------------

    // The fraction digits a currency-style formatter shows for the code.
    static int currencyDigits(const QString &currencyCode);
    // Rounded to the currency's digits, an exact half to the even neighbour.
    static platform::Decimal decimalNumberRoundedByCurrency(const platform::Decimal &number, const QString &currencyCode);
    // Raised to the currency's next unit when the locale's decimal text of the
    // amount shows more fraction digits than the currency has.
    static platform::Decimal decimalNumberCeiledByCurrency(const platform::Decimal &number, const QString &currencyCode);
    // The same over every digit of the amount.
    static platform::Decimal oldDecimalNumber(const platform::Decimal &number, const QString &ceiledByCurrency);
};
