/*
 * Turns a list of currency codes into exchange rates kept in the database, by way of a CSV quote
 * service whose address comes from the user defaults. The steps hand plain values on: batches of
 * symbols become request URLs, the downloaded text becomes parsed rates, and only the last step
 * touches the database. No function here calls the next step, so the caller keeps the order.
 */
#include "app/QVExchangeRates.h"

#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/HttpClient.h"

const QString QVExchangeRates::QuoteServiceUrlKey = QStringLiteral("QuoteServiceURL");
const QString QVExchangeRates::CurrenciesChangedNotification = QStringLiteral("CurrenciesChangedNotification");

namespace {

// Accepts ASCII letters of either case and changes none, so a lower-case code is later looked up
// as it stands.
bool isCode(QStringView text)
{
    if (text.size() != 3)
        return false;
    for (QChar c : text) {
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    }
    return true;
}

bool isAscii(const QByteArray &data)
{
    for (char c : data) {
        // Where char is signed, a byte above 0x7f is negative and would pass without the cast.
        if (static_cast<unsigned char>(c) > 0x7f)
            return false;
    }
    return true;
}

} // namespace

std::optional<QUrl> QVExchangeRates::quoteServiceUrl()
{
    const QString text = platform::UserDefaults::standardUserDefaults().stringForKey(QuoteServiceUrlKey).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    // A query would be lost, since requestUrl sets its own, and a fragment would stay on every
    // request.
    if (!platform::HttpClient::isAllowedUrl(url) || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url;
}

QString QVExchangeRates::symbol(const QString &from, const QString &to)
{
    // The trailing "+" is the separator, so symbols can simply be joined: "USDEUR=X+EURUSD=X+".
    return QStringLiteral("%1%2=X+").arg(from, to);
}

QStringList QVExchangeRates::symbolBatches(const QStringList &codes)
{
    QStringList batches;
    QString batch;
    qsizetype count = 0;
    auto append = [&](const QString &from, const QString &to) {
        batch += symbol(from, to);
        ++count;
        if (count % SymbolsPerRequest == 0) {
            batches.append(batch);
            batch.clear();
        }
    };
    // Each unordered pair is met once and asked for in both directions, so three different codes
    // give six symbols. A code listed twice is not paired with itself, but its pairs with others
    // repeat.
    for (qsizetype i = 0; i < codes.size(); ++i) {
        for (qsizetype j = i + 1; j < codes.size(); ++j) {
            if (codes[i] == codes[j])
                continue;
            append(codes[i], codes[j]);
            append(codes[j], codes[i]);
        }
    }
    // The remainder that did not fill a batch; after an exact multiple there is none, and fewer
    // than two codes give an empty list.
    if (!batch.isEmpty())
        batches.append(batch);
    return batches;
}

QUrl QVExchangeRates::requestUrl(const QUrl &service, const QString &batch)
{
    QUrl url = service;
    QString path = url.path();
    // A service path of "/rates/" and one of "/rates" both end as "/rates/d/quotes.csv".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/d/quotes.csv"));
    // The symbols' "+" and "=" travel as they are: codes are letters only.
    url.setQuery(QStringLiteral("s=") + batch + QStringLiteral("&f=sl1d1&e=.csv"), QUrl::StrictMode);
    return url;
}

std::optional<QString> QVExchangeRates::downloadCurrencyRatesFrom(const QUrl &url,
                                                                  const std::shared_ptr<std::atomic<bool>> &cancelled)
{
    std::function<bool()> stop;
    // The lambda holds its own share of the flag, keeping it alive while the request can still
    // ask; without a flag, stop remains empty.
    if (cancelled)
        stop = [cancelled] { return cancelled->load(); };
    const platform::HttpResponse response = platform::HttpClient::get(url, RequestTimeout, stop);
    // Refusing bytes beyond ASCII makes the Latin-1 conversion below exact.
    if (!response.isSuccess() || response.body.isEmpty() || !isAscii(response.body))
        return std::nullopt;
    return QString::fromLatin1(response.body);
}

QString QVExchangeRates::lineSeparator(const QString &answer)
{
    const qsizetype crlf = answer.count(QStringLiteral("\r\n")) + 1;
    const qsizetype cr = answer.count(QLatin1Char('\r')) + 1;
    const qsizetype lf = answer.count(QLatin1Char('\n')) + 1;
    // Each CRLF also counts as one CR and one LF, so the tie must go to CRLF: "a\r\nb" gives 2, 2,
    // 2. With "a\nb" the counts are 1, 1, 2 and LF wins.
    if (crlf >= cr && crlf >= lf)
        return QStringLiteral("\r\n");
    if (cr >= crlf && cr >= lf)
        return QStringLiteral("\r");
    return QStringLiteral("\n");
}

// A bad line is skipped and noted in problems, if given, while the others still count; the result
// may be empty.
QList<QVExchangeRates::Rate> QVExchangeRates::parseRatesFromCSV(const QString &answer, QStringList *problems)
{
    QList<Rate> rates;
    auto skip = [problems](qsizetype line, const QString &why) {
        if (problems)
            problems->append(QStringLiteral("line %1: %2").arg(line + 1).arg(why));
    };
    const QStringList lines = answer.split(lineSeparator(answer));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        // A final line break leaves an empty last piece, which is no problem to report.
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() != 3) {
            skip(n, QStringLiteral("not three fields"));
            continue;
        }
        // The quoted symbol: "USDEUR=X".
        const QString &quoted = fields[0];
        if (quoted.size() <= 4) {
            skip(n, QStringLiteral("no symbol"));
            continue;
        }
        // Drops the opening quote and the three closing characters: ten characters in "USDEUR=X"
        // with its quotes leave the six of USDEUR.
        const QString name = quoted.mid(1, quoted.size() - 4);
        if (!quoted.startsWith(QLatin1Char('"')) || !quoted.endsWith(QLatin1String("=X\"")) || name.size() != 6
            || !isCode(QStringView(name).left(3)) || !isCode(QStringView(name).mid(3))) {
            skip(n, QStringLiteral("the symbol is not two three-letter codes"));
            continue;
        }
        bool ok = false;
        const platform::Decimal rate = platform::Decimal::fromString(fields[1].trimmed(), &ok);
        if (!ok || rate.isNaN() || !(rate > platform::Decimal::zero())) {
            skip(n, QStringLiteral("the rate is not a positive number"));
            continue;
        }
        rates.append(Rate{name.left(3), name.mid(3), rate});
    }
    return rates;
}

int QVExchangeRates::storeRates(QVDatabase *database, const QList<Rate> &rates)
{
    if (!database || !database->context())
        return 0;
    int written = 0;
    for (const Rate &rate : rates) {
        QVCurrency *from = database->getCurrencyWithCode(rate.from);
        QVCurrency *to = database->getCurrencyWithCode(rate.to);
        if (!from || !to || from == to)
            continue;
        QVCurrencyRate *forward = database->getCurrencyRateFromCurrency(from, to);
        QVCurrencyRate *backward = database->getCurrencyRateFromCurrency(to, from);
        // One quote fills both directions' records: USD to EUR at 0.9 is what one USD gives in the
        // forward record, and the same 0.9 is the price of one EUR in the backward one. The
        // reverse quote fills the other half of each.
        if (forward)
            forward->setOneFromInTo(rate.rate);
        if (backward)
            backward->setInFromOneTo(rate.rate);
        // Counts quotes that reached at least one record, not records changed.
        if (forward || backward)
            ++written;
    }
    return written;
}
