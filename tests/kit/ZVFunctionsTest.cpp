/*
 * Pins down helpers for files, keyboard focus, currency amounts and number texts. The deletion and
 * trash tests work in temporary folders and check the disk afterwards, with an entry that cannot
 * be handled placed first to show that the rest still is. Amounts start as decimal text, so ties
 * such as 2.345 are exact. Number texts depend on the current locale: LocaleGuard switches it for
 * a scope, while EnglishTexts sets none and counts on an English one. ZVFunctions and ZVFormatting
 * get several of the same inputs and must give the same results.
 */
#include "kit/ZVFormatting.h"
#include "kit/ZVFunctions.h"
#include "platform/foundation/PrivateTemp.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using platform::Decimal;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// German texts put this no-break space before the currency or percent sign; a plain space in an
// expected text would not match it.
const QChar NBSP(0x00A0);

// Reading from text keeps the value exact and its trailing zeros too: the old ceiling test expects
// "2.100" and "2.10" back as different strings.
Decimal D(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }
QString L(const char *utf8) { return QString::fromUtf8(utf8); }

// ASSERT_TRUE returns from this function only, so a failure here is recorded but the calling test
// goes on. The file is closed when it leaves scope.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

TEST(ZVFunctionsFiles, UniqueIdentifiersAndTemporaryPaths)
{
    const QString a = ZVFunctions::generateUniqueID();
    const QString b = ZVFunctions::generateUniqueID();
    EXPECT_NE(a, b);
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();

    // In the application's private temporary folder (mode 0700), never
    // directly in the shared one, where another user could read the copy or
    // plant a link under its name.
    const QString path = ZVFunctions::generateTemporaryFilePath();
    const QString privateFolder = platform::PrivateTemp::folder();
    ASSERT_FALSE(privateFolder.isNull());
    EXPECT_EQ(QFileInfo(path).absolutePath(), privateFolder);
    EXPECT_NE(QFileInfo(path).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // 36 is the length of an identifier in the form above: 32 hex digits and 4 hyphens.
    EXPECT_EQ(QFileInfo(path).fileName().size(), 36);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_NE(ZVFunctions::generateTemporaryFilePath(), path);
    const QUrl url = ZVFunctions::generateTemporaryFileURL();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(QFileInfo(url.toLocalFile()).absolutePath(), privateFolder);
    EXPECT_FALSE(QFileInfo::exists(url.toLocalFile()));
}

TEST(ZVFunctionsFiles, DeletingGoesOnPastFailures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    const QString folder = dir.filePath(QStringLiteral("sub"));
    touch(file);
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/deeper")));
    touch(folder + QStringLiteral("/deeper/b.txt"));
    const QString other = dir.filePath(QStringLiteral("c.txt"));
    touch(other);

    // The missing path comes first: a failure must not keep the later ones from being deleted. The
    // folder holds a nested file, so its removal has to be recursive.
    ZVFunctions::deleteFilesAtPaths({dir.filePath(QStringLiteral("missing")), file, folder});
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(folder));
    ZVFunctions::deleteFilesAtURLs({QUrl(QStringLiteral("https://example.org/x")), QUrl::fromLocalFile(other)});
    EXPECT_FALSE(QFileInfo::exists(other));
    ZVFunctions::deleteFilesAtPaths({});
}

TEST(ZVFunctionsFiles, MovesToTheTrash)
{
    // A trash of our own: the desktop's data folder points into a temporary one.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing, which lets the end of the test restore either state.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Under the freedesktop.org trash rules, files go to Trash/files below this folder. After this
    // line the test uses no ASSERT of its own, so it does not return before the variable is
    // restored.
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    const QString file = dir.filePath(QStringLiteral("old invoice.pdf"));
    touch(file);
    ZVFunctions::moveToTrashFilesAtPaths({dir.filePath(QStringLiteral("missing")), file});
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Trash/files/old invoice.pdf"))));
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

TEST(ZVFunctionsFiles, EmptyStringsAndPredicateEscaping)
{
    // An invalid variant, a null pointer and a null string count as empty; a lone space does not,
    // so nothing is trimmed.
    EXPECT_TRUE(ZVFunctions::isEmptyString(QVariant()));
    EXPECT_TRUE(ZVFunctions::isEmptyString(QVariant::fromValue(nullptr)));
    EXPECT_TRUE(ZVFunctions::isEmptyString(QVariant(QString())));
    EXPECT_TRUE(ZVFunctions::isEmptyString(QString(QLatin1String(""))));
    EXPECT_FALSE(ZVFunctions::isEmptyString(QStringLiteral(" ")));
    EXPECT_FALSE(ZVFunctions::isEmptyString(QVariant(QStringLiteral(" "))));

    // Backslash and quote each gain a backslash, so two characters become four. Escaping quotes
    // first and backslashes second would double the backslash just added and give five.
    EXPECT_EQ(ZVFunctions::formattedPredicateString(QStringLiteral("\\'")), QStringLiteral("\\\\\\'"));
    EXPECT_EQ(ZVFunctions::formattedPredicateString(QStringLiteral("say \"hi\"")), QStringLiteral("say \\\"hi\\\""));
    EXPECT_EQ(ZVFunctions::formattedPredicateString(QStringLiteral("plain")), "plain");
}

TEST(ZVFunctionsFocus, ViewContainsFirstResponder)
{
    // The layout makes container and other children of the window, so they are deleted with it.
    // The window is shown and activated because Qt gives the keyboard focus only within an active
    // window.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *container = new QWidget;
    auto *field = new QLineEdit(container);
    auto *other = new QLineEdit;
    layout->addWidget(container);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    field->setFocus();
    // The focused widget counts as containing itself, and so do its ancestors, but not a widget
    // beside them.
    EXPECT_TRUE(ZVFunctions::viewContainsFirstResponder(field));
    EXPECT_TRUE(ZVFunctions::viewContainsFirstResponder(container));
    EXPECT_TRUE(ZVFunctions::viewContainsFirstResponder(&window));
    EXPECT_FALSE(ZVFunctions::viewContainsFirstResponder(other));
    other->setFocus();
    EXPECT_FALSE(ZVFunctions::viewContainsFirstResponder(container));
    EXPECT_FALSE(ZVFunctions::viewContainsFirstResponder(nullptr));
}

TEST(ZVFunctionsAmounts, RoundedByCurrencyIsBankers)
{
    // Ties go to the even digit: 2.345 gives 2.34 and 2.355 gives 2.36, while 2.3451 lies above
    // the tie and gives 2.35. The currency sets the decimals: none for JPY, two for EUR, three for
    // KWD.
    const struct {
        const char *value, *code, *rounded;
    } cases[] = {{"2.345", "EUR", "2.34"}, {"2.355", "EUR", "2.36"}, {"2.3451", "EUR", "2.35"},
                 {"2.5", "JPY", "2"},      {"3.5", "JPY", "4"},     {"1.23456", "KWD", "1.235"},
                 {"-2.345", "EUR", "-2.34"}};
    for (const auto &c : cases)
        EXPECT_EQ(ZVFunctions::decimalNumberRoundedByCurrency(D(c.value), QString::fromLatin1(c.code)).toString(),
                  c.rounded)
            << c.value << " " << c.code;
    EXPECT_TRUE(ZVFunctions::decimalNumberRoundedByCurrency(Decimal::notANumber(), QStringLiteral("EUR")).isNaN());
}

TEST(ZVFunctionsAmounts, CeiledByCurrency)
{
    // An amount with excess decimals moves to the next currency unit away from zero, so -2.001
    // becomes -2.01. A small fourth decimal alone does not count: 2.0004 comes back unchanged,
    // whereas 2.0015 becomes 2.01. For KWD, with three decimals, 1.2345 stays too.
    const struct {
        const char *value, *code, *ceiled;
    } cases[] = {{"2.001", "EUR", "2.01"},   {"2.10", "EUR", "2.10"},    {"2.0004", "EUR", "2.0004"},
                 {"2.0015", "EUR", "2.01"},  {"5.5", "JPY", "6"},        {"5", "JPY", "5"},
                 {"1.2345", "KWD", "1.2345"}, {"1234.567", "EUR", "1234.57"}, {"2.005", "EUR", "2.01"},
                 {"-2.001", "EUR", "-2.01"}};
    for (const auto &c : cases) {
        const Decimal result = ZVFunctions::decimalNumberCeiledByCurrency(D(c.value), QString::fromLatin1(c.code));
        EXPECT_EQ(result.toString(), c.ceiled) << c.value << " " << c.code;
    }
    // Same results where the comma is the decimal separator and the point groups digits;
    // toString() still writes a point.
    testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
    EXPECT_EQ(ZVFunctions::decimalNumberCeiledByCurrency(D("1234.567"), QStringLiteral("EUR")).toString(), "1234.57");
    EXPECT_EQ(ZVFunctions::decimalNumberCeiledByCurrency(D("2.0004"), QStringLiteral("EUR")).toString(), "2.0004");
}

TEST(ZVFunctionsAmounts, OldCeilingReadsEveryDigit)
{
    // Here the fourth decimal counts: 2.0004 gives 2.01. Zeros are no excess, so 2.100 comes back
    // with all three decimals.
    for (const char *locale : {"en_US", "de_DE"}) {
        testsupport::LocaleGuard guard(QString::fromLatin1(locale));
        EXPECT_EQ(ZVFunctions::oldDecimalNumber(D("2.0004"), QStringLiteral("EUR")).toString(), "2.01") << locale;
        EXPECT_EQ(ZVFunctions::oldDecimalNumber(D("2.10"), QStringLiteral("EUR")).toString(), "2.10") << locale;
        EXPECT_EQ(ZVFunctions::oldDecimalNumber(D("2.100"), QStringLiteral("EUR")).toString(), "2.100") << locale;
        EXPECT_EQ(ZVFunctions::oldDecimalNumber(D("5.5"), QStringLiteral("JPY")).toString(), "6") << locale;
        EXPECT_EQ(ZVFunctions::oldDecimalNumber(D("1.2345"), QStringLiteral("KWD")).toString(), "1.235") << locale;
    }
}

TEST(ZVFunctionsFormatting, EnglishTexts)
{
    // Without a digit count the text is grouped and rounded to three decimals; with a count or a
    // currency it is ungrouped and has exactly that many. Ties go to even: 0.125 gives 0.12, and
    // 1234.5 in JPY gives 1234.
    EXPECT_EQ(ZVFunctions::decimalFormatter(D("1234.5678")), "1,234.568");
    EXPECT_EQ(ZVFunctions::decimalFormatter(D("3"), 2u), "3.00");
    EXPECT_EQ(ZVFunctions::decimalFormatter(D("1234567"), 2u), "1234567.00");
    EXPECT_EQ(ZVFunctions::decimalFormatter(D("0.125"), 2u), "0.12");
    EXPECT_EQ(ZVFunctions::decimalFormatter(D("1234.5"), QStringLiteral("JPY")), "1234");
    EXPECT_EQ(ZVFunctions::decimalFormatter(D("1234.5"), QStringLiteral("KWD")), "1234.500");
    EXPECT_EQ(ZVFunctions::currencyFormatter(D("1234.5")), "1,234.50");
    EXPECT_EQ(ZVFunctions::currencyFormatter(D("1234.5"), QStringLiteral("EUR")), L("€1,234.50"));
    EXPECT_EQ(ZVFunctions::currencyFormatter(D("-3"), QStringLiteral("USD")), "-$3.00");
    EXPECT_EQ(ZVFunctions::decimalFromString(QStringLiteral("1,234.5")), D("1234.5"));
    EXPECT_EQ(ZVFunctions::decimalFromString(QStringLiteral("twelve")), std::nullopt);
    EXPECT_EQ(ZVFunctions::numberFromDefaultCurrency(QStringLiteral("$12.50")), D("12.5"));
    EXPECT_EQ(ZVFunctions::numberFromCurrency(L("€12.50"), QStringLiteral("EUR")), D("12.5"));
    // Text left over after the amount makes the whole reading fail instead of giving 12.5.
    EXPECT_EQ(ZVFunctions::numberFromCurrency(QStringLiteral("12.50 apples"), QStringLiteral("EUR")), std::nullopt);

    EXPECT_EQ(ZVFormatting::decimalFormatter(D("1234.5678")), "1,234.568");
    EXPECT_EQ(ZVFormatting::decimalFormatter(D("3"), 2u), "3.00");
    EXPECT_EQ(ZVFormatting::decimalFormatter(D("2.5"), QStringLiteral("EUR")), "2.50");
    EXPECT_EQ(ZVFormatting::currencyFormatter(D("1234.5"), QStringLiteral("EUR")), L("€1,234.50"));
    EXPECT_EQ(ZVFormatting::numberFromCurrency(L("€12.50"), QStringLiteral("EUR")), D("12.5"));
    EXPECT_EQ(ZVFormatting::numberFromDefaultCurrency(QStringLiteral("$12.50")), D("12.5"));
    EXPECT_EQ(ZVFormatting::decimalFromString(QStringLiteral("0.5")), D("0.5"));
    // The value is a fraction: it is multiplied by 100, rounded to two decimals and written
    // without trailing zeros, so 0.123456 gives 12.35% and 0.175 gives 17.5%.
    EXPECT_EQ(ZVFormatting::percentFormatter(D("0.05")), "5%");
    EXPECT_EQ(ZVFormatting::percentFormatter(D("0.123456")), "12.35%");
    EXPECT_EQ(ZVFormatting::percentFormatter(D("0.175")), "17.5%");
}

TEST(ZVFunctionsFormatting, GermanTexts)
{
    testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
    EXPECT_EQ(ZVFunctions::decimalFormatter(D("1234.5678")), "1.234,568");
    EXPECT_EQ(ZVFunctions::decimalFormatter(D("1234567"), 2u), "1234567,00");
    EXPECT_EQ(ZVFunctions::decimalFormatter(D("2.5"), QStringLiteral("EUR")), "2,50");
    // The symbol-less currency text loses the no-break space the symbol would follow.
    EXPECT_EQ(ZVFunctions::currencyFormatter(D("1234.5")), "1.234,50");
    EXPECT_EQ(ZVFunctions::currencyFormatter(D("1234.5"), QStringLiteral("EUR")), "1.234,50" + QString(NBSP) + L("€"));
    EXPECT_EQ(ZVFunctions::decimalFromString(QStringLiteral("1.234,5")), D("1234.5"));
    EXPECT_EQ(ZVFunctions::numberFromDefaultCurrency(L("12,50 €")), D("12.5"));
    EXPECT_EQ(ZVFormatting::percentFormatter(D("0.05")), "5" + QString(NBSP) + "%");
    EXPECT_EQ(ZVFormatting::decimalFormatter(D("3"), 2u), "3,00");
    EXPECT_EQ(ZVFormatting::currencyFormatter(D("1234.5"), QStringLiteral("USD")), "1.234,50" + QString(NBSP) + "$");
}

// A typed tax rate reads only where it can be a rate: below -100 % (a line:
// below 0 %) it is refused with words saying why, in the field's own percent
// style. Above 100 % it reads, and is asked about before a field takes it.
TEST(ZVFunctionsFormatting, TypedTaxRatesKeepToTheirRange)
{
    testsupport::LocaleGuard guard(QStringLiteral("en_US"));
    struct Case {
        bool lineTax;
        const char *typed;
        const char *read; // nullptr: refused
        const char *said; // the refusal, or the question about what reads
    };
    // A typed number is read as percent with or without the sign: 7.5% gives 0.075 and 19 gives
    // 0.19. The limits themselves are allowed, so -100 reads as -1, and 100 reads as 1 without a
    // question.
    const Case cases[] = {
        {false, "12345", "123.45", "“12345” is more than 100%. Keep it?"},
        {false, "150%", "1.5", "“150%” is more than 100%. Keep it?"},
        {false, "-150%", nullptr, "“-150%” is out of range: type a number of at least -100%."},
        {false, "100", "1", nullptr},
        {false, "-100", "-1", nullptr},
        {false, "7.5%", "0.075", nullptr},
        {true, "101", "1.01", "“101” is more than 100%. Keep it?"},
        {true, "-5", nullptr, "“-5” is out of range: type a number of at least 0%."},
        {true, "19", "0.19", nullptr},
        {true, "1.2.3", nullptr, "“1.2.3” is not a number."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto formatter =
            c.lineTax ? ZVFormatting::typedLineTaxRateFormatter() : ZVFormatting::typedTaxRateFormatter();
        const QString typed = QString::fromLatin1(c.typed);
        QVariant value;
        QString said;
        const bool read = formatter->getObjectValue(&value, typed, &said);
        EXPECT_EQ(read, c.read != nullptr);
        if (c.read) {
            EXPECT_EQ(value.value<platform::Decimal>(), D(c.read));
            // Up to here said could only hold a refusal; after a successful read it is replaced by
            // the question, so one column of the table serves both outcomes.
            said = formatter->questionForObjectValue(value, typed);
        }
        EXPECT_EQ(said, c.said ? QString::fromUtf8(c.said) : QString());
    }
}
