#pragma once

#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>

class QVDatabase;

// The exchange with the quote service, shared by the document's periodic
// update and the preferences window's download: which quote symbols are
// asked for, how they are split over requests, the request itself and how
// each answer line updates the rate records.
//
// The service's address is the user default "QuoteServiceURL" (none by
// default: then nothing is asked). Only https addresses are used, and http
// to the loopback address. Answers are outside input: a line that does not
// read as the quote of two three-letter codes with a positive rate is left
// out, and the rate it named keeps its value.
class QVExchangeRates {
public:
    QVExchangeRates() = delete;

    static const QString QuoteServiceUrlKey;            // "QuoteServiceURL"
    static const QString CurrenciesChangedNotification; // "CurrenciesChangedNotification"
    // Symbols per request.
    static constexpr int SymbolsPerRequest = 190;
    static constexpr int RequestTimeout = 10000; // milliseconds

    // The service's address from the settings, when one is set and may be
    // used.
    static std::optional<QUrl> quoteServiceUrl();

    // The symbol of one ordered pair: "USDEUR=X+" for the value of one USD
    // in EUR.
    static QString symbol(const QString &from, const QString &to);
    // The symbols of every ordered pair of different codes, (i, j) then
    // (j, i) for i < j, in requests of at most SymbolsPerRequest symbols.
    static QStringList symbolBatches(const QStringList &codes);
    // The service's address followed by "/d/quotes.csv?s=", the batch and
    // "&f=sl1d1&e=.csv".
    static QUrl requestUrl(const QUrl &service, const QString &batch);

    // One request: the answer's body as ASCII text, when a successful (2xx)
    // answer of ASCII text came in time; nothing otherwise. Blocks: never
    // on the main thread.
    static std::optional<QString> downloadCurrencyRatesFrom(
        const QUrl &url, const std::shared_ptr<std::atomic<bool>> &cancelled = nullptr);

    // One rate of an answer: one `from` is worth `rate` `to`.
    struct Rate {
        QString from;
        QString to;
        platform::Decimal rate;
    };
    // The rates of one answer, in order; `problems` gets one text for each
    // line that was left out, saying why.
    static QList<Rate> parseRatesFromCSV(const QString &answer, QStringList *problems = nullptr);
    // Writes each rate into the rate record of (from, to) as oneFromInTo and
    // into that of (to, from) as inFromOneTo; codes that no currency of the
    // document has write nothing. Answers the number of rates written. The
    // caller brackets it with the undo switch.
    static int storeRates(QVDatabase *database, const QList<Rate> &rates);
    // The line separator of an answer: "\r\n", "\r" or "\n", whichever
    // splits it into the most pieces ("\r\n" before "\r" before "\n" on a
    // tie).
    static QString lineSeparator(const QString &answer);
};
