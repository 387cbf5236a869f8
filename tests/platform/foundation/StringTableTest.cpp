/*
 * Checks the parsing of .strings tables, the lookup with its language fallback, and the English
 * table that ships with the program. Parser tests hand bytes straight to StringTable::parse, while
 * fixture tests write tables into a temporary resource folder and go through platform::localized.
 * Loaded tables stay in a cache that outlives a single test, so it has to be cleared after the
 * folder or its files change and before the next lookup. The last tests search the source tree for
 * literal keys and compare them with the shipped table.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/foundation/StringTable.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <thread>

using platform::StringTable;

namespace {

// Gives UTF-8, which compares with plain literals and shows up readable in failure messages.
std::string text(const QString &s)
{
    return s.toStdString();
}

// A resource folder of our own with English, German and Swiss German tables.
class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = qgetenv("BILLWRIGHT_RESOURCES");
        qputenv("BILLWRIGHT_RESOURCES", m_folder.path().toUtf8());
        // Each step of the fallback has an entry that only it can supply: de_CH has just "Sent",
        // "Draft" in German comes from de, and "Only English" exists in en alone.
        write(QStringLiteral("en/Localizable.strings"), "\"Draft\" = \"Draft\";\n\"Only English\" = \"English only\";\n");
        write(QStringLiteral("de/Localizable.strings"), "\"Draft\" = \"Entwurf\";\n\"Sent\" = \"Gesendet\";\n");
        write(QStringLiteral("de_CH/Localizable.strings"), "\"Sent\" = \"Versandt\";\n");
        write(QStringLiteral("de/LocalizableImages.strings"), "\"flag.png\" = \"flag_de.png\";\n");
        // Comes after the files are written, so that tables loaded from another folder by an
        // earlier test aren't used again.
        StringTable::clearCache();
    }
    void TearDown() override
    {
        qputenv("BILLWRIGHT_RESOURCES", m_previous);
        // Cleared once the variable is back, or later tests would get these tables instead of the
        // shipped ones.
        StringTable::clearCache();
    }

    // The path is relative to the strings folder. The QFile closes at the end of the function,
    // which flushes the content before a lookup reads it.
    void write(const QString &relative, const QByteArray &content)
    {
        const QString path = m_folder.path() + QStringLiteral("/strings/") + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
};

} // namespace

TEST(StringTableParse, ReadsTheClassicFormat)
{
    // Starts with a UTF-8 byte order mark, which must not spoil the first entry. The comment
    // contains a complete quoted pair that must not be taken for one. \U00e9 is an escape of the
    // table format with four hexadecimal digits, and a key without a value stands for itself.
    const QHash<QString, QString> entries = StringTable::parse(
        "\xEF\xBB\xBF/* A comment with \"quotes\" = \"not an entry\"; */\n"
        "\"plain\" = \"value\";\n"
        "// a line comment\n"
        "\"escaped\" = \"say \\\"hi\\\"\\n\\\\ \\t\\U00e9\";\n"
        "  \"spaced\"   =\n   \"over lines\"  ;\n"
        "\"umlaut\" = \"M\xC3\xA4rz\";\n"
        "\"no semicolon\" = \"kept\"\n"
        "\"self\";\n");
    // Counts plain, escaped, spaced, umlaut, no semicolon and self; a seventh entry would mean
    // that a comment was parsed.
    EXPECT_EQ(entries.size(), 6);
    EXPECT_EQ(text(entries.value(QStringLiteral("plain"))), "value");
    EXPECT_EQ(text(entries.value(QStringLiteral("escaped"))), "say \"hi\"\n\\ \t\u00e9");
    EXPECT_EQ(text(entries.value(QStringLiteral("spaced"))), "over lines");
    EXPECT_EQ(text(entries.value(QStringLiteral("umlaut"))), "M\u00e4rz");
    EXPECT_EQ(text(entries.value(QStringLiteral("no semicolon"))), "kept");
    EXPECT_EQ(text(entries.value(QStringLiteral("self"))), "self");
}

TEST(StringTableParse, SkipsBrokenEntriesAndKeepsTheRest)
{
    // The parser has to find its way back after an error: "a" follows a line of garbage, and "d"
    // follows two entries that lack a quoted value or the equals sign.
    const QHash<QString, QString> entries = StringTable::parse("garbage here;\n"
                                                               "\"a\" = \"1\";\n"
                                                               "\"b\" = unquoted;\n"
                                                               "\"c\" \"2\";\n"
                                                               "\"d\" = \"3\";\n"
                                                               "\"unterminated = \"x;\n");
    EXPECT_EQ(text(entries.value(QStringLiteral("a"))), "1");
    EXPECT_EQ(text(entries.value(QStringLiteral("d"))), "3");
    EXPECT_FALSE(entries.contains(QStringLiteral("b")));
    EXPECT_TRUE(StringTable::parse(QByteArray()).isEmpty());
    // A quote or a comment opener as the last thing in the data: the parser has to stop at the end
    // rather than search on for the closing mark.
    EXPECT_TRUE(StringTable::parse(QByteArray("\"", 1)).isEmpty());
    EXPECT_TRUE(StringTable::parse(QByteArray("/*", 2)).isEmpty());
}

TEST(StringTableParse, ReadsUtf16Tables)
{
    const QString source = QStringLiteral("\"Sent\" = \"Gesendet\";");
    // FF FE marks little-endian UTF-16. utf16() returns units in the host's byte order, so the
    // data matches its mark on little-endian machines. Each unit takes two bytes, hence the size
    // times two.
    QByteArray data("\xFF\xFE", 2);
    data.append(reinterpret_cast<const char *>(source.utf16()), source.size() * 2);
    EXPECT_EQ(text(StringTable::parse(data).value(QStringLiteral("Sent"))), "Gesendet");
}

TEST_F(StringTableTest, TheUsersLanguageThenEnglishThenTheKey)
{
    // No locale is set yet, so these lines expect the test process to run in a language other than
    // German.
    EXPECT_EQ(text(platform::localized(QStringLiteral("Draft"))), "Draft");
    EXPECT_EQ(text(platform::localized(QStringLiteral("Only English"))), "English only");
    EXPECT_EQ(text(platform::localized(QStringLiteral("Missing"))), "Missing");
    {
        // Lives in its own block so that the German locale is given up before the Swiss one is set
        // below.
        testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
        EXPECT_EQ(text(platform::localized(QStringLiteral("Draft"))), "Entwurf");
        EXPECT_EQ(text(platform::localized(QStringLiteral("Sent"))), "Gesendet");
        EXPECT_EQ(text(platform::localized(QStringLiteral("Only English"))), "English only");
        EXPECT_EQ(text(platform::localized(QStringLiteral("Missing"))), "Missing");
        EXPECT_EQ(text(platform::localized(QStringLiteral("flag.png"), QStringLiteral("LocalizableImages"))), "flag_de.png");
        // A missing table falls back to the key and not to Localizable, where German "Draft" would
        // give "Entwurf".
        EXPECT_EQ(text(platform::localized(QStringLiteral("Draft"), QStringLiteral("NoSuchTable"))), "Draft");
    }
    testsupport::LocaleGuard guard(QStringLiteral("de_CH"));
    // The regional table comes first: "Versandt" replaces the "Gesendet" of de. It has no "Draft",
    // so that one still comes from de.
    EXPECT_EQ(text(platform::localized(QStringLiteral("Sent"))), "Versandt");
    EXPECT_EQ(text(platform::localized(QStringLiteral("Draft"))), "Entwurf");
}

TEST_F(StringTableTest, TableNamesCannotLeaveTheStringsFolder)
{
    // Lies in strings/ itself, one level above the language folders, exactly where "../secret"
    // leads from strings/en. "leaked" would show that the name was followed; "Draft" is the key
    // coming back.
    write(QStringLiteral("secret.strings"), "\"Draft\" = \"leaked\";\n");
    EXPECT_EQ(text(platform::localized(QStringLiteral("Draft"), QStringLiteral("../secret"))), "Draft");
}

TEST_F(StringTableTest, ConcurrentLookups)
{
    // Set before the threads start and released after they are joined, so the locale stays the
    // same during all lookups.
    testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
    // Threads only count mismatches here; the result is checked once, after all of them have
    // finished.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 500; ++i) {
                if (platform::localized(QStringLiteral("Draft")) != QStringLiteral("Entwurf"))
                    ++wrong;
                // Each thread clears the cache at i = 0, 100, 200, 300 and 400, which makes tables
                // disappear and reload while the other threads are reading them.
                if (i % 100 == 0)
                    StringTable::clearCache();
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(StringTableShipped, EnglishTableHasThePeriodNames)
{
    // Uses TEST without the fixture, so the tables come from the usual resource folders.
    StringTable::clearCache();
    const QHash<QString, QString> english = StringTable::entries(QStringLiteral("en"), QStringLiteral("Localizable"));
    // In these entries the English text equals the key. value() returns an empty string for a
    // missing key, so a lost entry fails as well.
    for (const char *key : {"Last Year", "Next Year", "Today", "days", "overdue", "seconds"})
        EXPECT_EQ(text(english.value(QString::fromLatin1(key))), key);
}

namespace {

// A key made for the table rather than for a reader ("import_accunknown
// Untitled", "invoiceTitle"): shown as it is, it tells the user nothing.
bool looksLikeAKey(const QString &text)
{
    // Matches an underscore between two letters or digits anywhere, or a text that is one
    // camel-case word as a whole. "invoiceTitle" fits the second form; "days" has no capital and
    // "Untitled" starts with one, so both pass as phrases.
    static const QRegularExpression keyLike(QStringLiteral("[A-Za-z0-9]_[A-Za-z0-9]|^[a-z]+[A-Z][A-Za-z]*$"));
    return keyLike.match(text).hasMatch();
}

// Every text the code looks up by a literal key: localized(QStringLiteral("…")).
QMap<QString, QString> literalKeysInCode()
{
    // The group takes an escaped character as a unit, so \" doesn't end the key. The pattern stops
    // at the parenthesis that closes QStringLiteral, so calls that also name a table are collected
    // too. The raw string needs its own delimiter because the pattern contains )" itself.
    static const QRegularExpression lookup(
        QStringLiteral(R"re(localized\(\s*QStringLiteral\(\s*"((?:[^"\\]|\\.)*)"\s*\))re"));
    const QDir root(testsupport::sourceResourcesFolder() + QStringLiteral("/.."));
    QMap<QString, QString> keys; // key -> the file that uses it
    // A folder that doesn't exist yields no files and no error, so a new source folder has to be
    // added here before its keys are checked.
    for (const char *folder : {"app", "platform", "kit", "model", "templates", "controls", "screens", "preferences", "lib"}) {
        QDirIterator files(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString source = QString::fromUtf8(file.readAll());
            for (const QRegularExpressionMatch &match : lookup.globalMatch(source)) {
                QString key = match.captured(1);
                key.replace(QStringLiteral("\\\""), QStringLiteral("\"")).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
                // insert() replaces an earlier value, so a key used in several files is reported
                // with the last one visited.
                keys.insert(key, root.relativeFilePath(file.fileName()));
            }
        }
    }
    return keys;
}

} // namespace

TEST(StringTableShipped, NoKeyTheCodeLooksUpIsShownAsItIs)
{
    StringTable::clearCache();
    const QHash<QString, QString> english = StringTable::entries(QStringLiteral("en"), QStringLiteral("Localizable"));
    const QMap<QString, QString> keys = literalKeysInCode();
    // Without this, a wrong source path would leave the map empty and the loop below would pass
    // without checking anything.
    ASSERT_GT(keys.size(), 20) << "the sources were not found";
    ASSERT_TRUE(keys.contains(QStringLiteral("Untitled")));
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        // A phrase reads well even when it falls back to itself, so it may be absent from the
        // table.
        if (!looksLikeAKey(it.key()))
            continue;
        // A key that is no phrase needs its text in the table...
        EXPECT_TRUE(english.contains(it.key())) << text(it.key()) << " (" << text(it.value()) << ")";
        // ...and the English text is what the user sees.
        EXPECT_FALSE(looksLikeAKey(platform::localized(it.key()))) << text(it.key()) << " (" << text(it.value()) << ")";
    }
    // Covers the whole table, including entries whose keys are put together at run time and so
    // never turn up in the search.
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        EXPECT_FALSE(looksLikeAKey(it.value())) << "the table's text for " << text(it.key());
}

TEST(StringTableShipped, KeysMadeForTheTableAreToldFromPhrases)
{
    // The first row contains a space and still counts as a key, since the underscore form may
    // match in the middle of a text. "Tax 2" has a digit but no underscore, so it remains a
    // phrase.
    const struct {
        const char *text;
        bool key;
    } rows[] = {
        {"import_accunknown Untitled", true}, {"preferences_invoice_companyname", true}, {"invoiceTitle", true},
        {"Untitled", false}, {"days", false}, {"Unit Price w. Discount", false}, {"Tax 2", false},
        {"Do you want to save the changes made to the document “%1”?", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(looksLikeAKey(QString::fromUtf8(row.text)), row.key) << row.text;
}
