#include "LocalQuoteServer.h"

#include "app/QVExchangeRates.h"
#include "platform/foundation/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::Decimal;

namespace {

Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

QStringList codes(int count)
{
    static const char *const all[] = {"USD", "EUR", "GBP", "CHF", "JPY", "CAD", "AUD", "SEK", "NOK", "DKK",
                                      "PLN", "CZK", "HUF", "NZD", "SGD", "HKD", "ZAR", "MXN", "BRL", "INR"};
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QString::fromLatin1(all[i]));
    return list;
}

TEST(QVExchangeRatesTest, SymbolsOfEveryOrderedPairInRequestsOf190)
{
    const struct {
        int currencies;
        QList<int> symbolsPerRequest;
    } rows[] = {
        {1, {}},
        {2, {2}},
        {14, {182}},
        {15, {190, 20}},
        {20, {190, 190}},
    };
    for (const auto &row : rows) {
        const QStringList batches = QVExchangeRates::symbolBatches(codes(row.currencies));
        QList<int> sizes;
        for (const QString &batch : batches)
            sizes.append(int(batch.count(QLatin1Char('+'))));
        EXPECT_EQ(sizes, row.symbolsPerRequest) << row.currencies << " currencies";
    }
    EXPECT_EQ(QVExchangeRates::symbolBatches({QStringLiteral("USD"), QStringLiteral("EUR")}),
              QStringList{QStringLiteral("USDEUR=X+EURUSD=X+")});
    // The same code twice makes no pair.
    EXPECT_TRUE(QVExchangeRates::symbolBatches({QStringLiteral("USD"), QStringLiteral("USD")}).isEmpty());
    EXPECT_EQ(QVExchangeRates::symbolBatches({QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("USD")}),
              QStringList{QStringLiteral("USDEUR=X+EURUSD=X+EURUSD=X+USDEUR=X+")});
}

TEST(QVExchangeRatesTest, TheRequestCarriesTheBatchBetweenPathAndFields)
{
    const QUrl url = QVExchangeRates::requestUrl(QUrl(QStringLiteral("https://quotes.example.org/")),
                                                 QStringLiteral("USDEUR=X+EURUSD=X+"));
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://quotes.example.org/d/quotes.csv?s=USDEUR=X+EURUSD=X+&f=sl1d1&e=.csv"));
    const QUrl below = QVExchangeRates::requestUrl(QUrl(QStringLiteral("https://example.org/finance")),
                                                   QStringLiteral("USDEUR=X+"));
    EXPECT_EQ(below.path(), QStringLiteral("/finance/d/quotes.csv"));
}

TEST(QVExchangeRatesTest, TheServiceIsASettingOfSafeAddressesOnly)
{
    QTemporaryDir dir;
    platform::UserDefaults::setStandardFolder(dir.path());
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    EXPECT_FALSE(QVExchangeRates::quoteServiceUrl().has_value()) << "none by default";
    const struct {
        const char *text;
        bool used;
    } rows[] = {
        {"https://quotes.example.org", true},
        {"https://quotes.example.org/base/", true},
        {"http://quotes.example.org", false},
        {"http://127.0.0.1:8080", true},
        {"http://[::1]:8080", true},
        {"http://localhost:8080", true},
        {"http://10.0.0.1", false},
        {"ftp://quotes.example.org", false},
        {"https://user:secret@quotes.example.org", false},
        {"https://quotes.example.org/?s=evil", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto &row : rows) {
        defaults.setObject(QString::fromLatin1(row.text), QVExchangeRates::QuoteServiceUrlKey);
        EXPECT_EQ(QVExchangeRates::quoteServiceUrl().has_value(), row.used) << row.text;
    }
    platform::UserDefaults::setStandardFolder(QString());
}

TEST(QVExchangeRatesTest, AnswersSplitAtTheLineEndThatGivesMostPieces)
{
    const struct {
        const char *answer;
        const char *separator;
    } rows[] = {
        {"a\r\nb\r\nc\r\n", "\r\n"}, // all three count alike: CR LF wins the tie
        {"a\nb\nc\n", "\n"},
        {"a\rb\rc", "\r"},
        {"a\r\nb\nc\nd", "\n"},
        {"a\r\nb\rc", "\r"},
        {"", "\r\n"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(QVExchangeRates::lineSeparator(QString::fromLatin1(row.answer)), QString::fromLatin1(row.separator))
            << row.answer;
}

TEST(QVExchangeRatesTest, OnlyLinesOfTwoCodesAndAPositiveRateAreRead)
{
    const struct {
        const char *line;
        bool read;
        const char *from;
        const char *to;
        const char *rate;
    } rows[] = {
        {"\"USDEUR=X\",0.7642,\"5/3/2024\"", true, "USD", "EUR", "0.7642"},
        {"\"EURJPY=X\",162.5,\"5/3/2024\"", true, "EUR", "JPY", "162.5"},
        {"\"EURUSD=X\", 1.0723 ,N/A", true, "EUR", "USD", "1.0723"},
        {"\"USDEUR=X\",0.7642,\"May 3\",\"2024\"", false, "", "", ""}, // four fields
        {"\"USDEUR=X\",0.7642", false, "", "", ""},                   // two
        {"\"X\",1.5,x", false, "", "", ""},                           // a short first field
        {"\"US=X\",1.5,x", false, "", "", ""},
        {"\"USDEURO=X\",1.5,x", false, "", "", ""},
        {"\"US1EUR=X\",1.5,x", false, "", "", ""},
        {"USDEUR=X,1.5,x", false, "", "", ""},                        // no quotes
        {"\"USDEUR=X\",N/A,N/A", false, "", "", ""},
        {"\"USDEUR=X\",-0.7642,x", false, "", "", ""},
        {"\"USDEUR=X\",0,x", false, "", "", ""},
        {"\"USDEUR=X\",0.76.42,x", false, "", "", ""},
        {"\"USDEUR=X\",,x", false, "", "", ""},
        {"Symbol,Rate,Date", false, "", "", ""},                      // a header
        {"\"XXXYYY=X\",2,x", true, "XXX", "YYY", "2"},                // unknown codes read; storing finds none
    };
    for (const auto &row : rows) {
        QStringList problems;
        const QList<QVExchangeRates::Rate> rates =
            QVExchangeRates::parseRatesFromCSV(QString::fromLatin1(row.line), &problems);
        ASSERT_EQ(rates.size(), row.read ? 1 : 0) << row.line;
        EXPECT_EQ(problems.size(), row.read ? 0 : 1) << row.line;
        if (!row.read)
            continue;
        EXPECT_EQ(rates[0].from, QString::fromLatin1(row.from));
        EXPECT_EQ(rates[0].to, QString::fromLatin1(row.to));
        EXPECT_EQ(rates[0].rate.toString(), dec(row.rate).toString()) << row.line;
    }
    // Exact decimals: no binary rounding on the way.
    const QList<QVExchangeRates::Rate> exact =
        QVExchangeRates::parseRatesFromCSV(QStringLiteral("\"USDEUR=X\",0.1234567890123456789,x\r\n"));
    ASSERT_EQ(exact.size(), 1);
    EXPECT_EQ(exact[0].rate.toString(), QStringLiteral("0.1234567890123456789"));
    // Several lines, empty ones between, CR LF endings.
    EXPECT_EQ(QVExchangeRates::parseRatesFromCSV(
                  QStringLiteral("\"USDEUR=X\",0.9,x\r\n\r\n\"EURUSD=X\",1.1,x\r\n"))
                  .size(),
              2);
}

TEST(QVExchangeRatesTest, DownloadsOnlySuccessfulAsciiAnswers)
{
    LocalQuoteServer server;
    ASSERT_TRUE(server.isListening());
    const QUrl url = QVExchangeRates::requestUrl(server.url(), QStringLiteral("USDEUR=X+EURUSD=X+"));

    server.answer(200, "\"USDEUR=X\",0.7642,\"5/3/2024\"\r\n");
    std::optional<QString> answer = QVExchangeRates::downloadCurrencyRatesFrom(url);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, QStringLiteral("\"USDEUR=X\",0.7642,\"5/3/2024\"\r\n"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0], QByteArray("/d/quotes.csv?s=USDEUR=X+EURUSD=X+&f=sl1d1&e=.csv"));

    server.answer(500, "\"USDEUR=X\",0.1,x\r\n");
    EXPECT_FALSE(QVExchangeRates::downloadCurrencyRatesFrom(url).has_value());
    server.answer(200, "\"USDEUR=X\",0.7642,\"5/3/2024 \xe2\x82\xac\"\r\n");
    EXPECT_FALSE(QVExchangeRates::downloadCurrencyRatesFrom(url).has_value()) << "not ASCII";

    // Nobody there.
    auto gone = std::make_unique<LocalQuoteServer>();
    const QUrl closed = gone->url();
    gone.reset();
    EXPECT_FALSE(QVExchangeRates::downloadCurrencyRatesFrom(
                     QVExchangeRates::requestUrl(closed, QStringLiteral("USDEUR=X+")))
                     .has_value());
    // Plain http away from this computer is never asked.
    EXPECT_FALSE(QVExchangeRates::downloadCurrencyRatesFrom(
                     QUrl(QStringLiteral("http://192.0.2.1/d/quotes.csv?s=USDEUR=X+&f=sl1d1&e=.csv")))
                     .has_value());
}

} // namespace
