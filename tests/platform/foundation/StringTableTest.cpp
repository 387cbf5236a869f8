#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/foundation/StringTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <thread>

using platform::StringTable;

namespace {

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
        write(QStringLiteral("en/Localizable.strings"), "\"Draft\" = \"Draft\";\n\"Only English\" = \"English only\";\n");
        write(QStringLiteral("de/Localizable.strings"), "\"Draft\" = \"Entwurf\";\n\"Sent\" = \"Gesendet\";\n");
        write(QStringLiteral("de_CH/Localizable.strings"), "\"Sent\" = \"Versandt\";\n");
        write(QStringLiteral("de/LocalizableImages.strings"), "\"flag.png\" = \"flag_de.png\";\n");
        StringTable::clearCache();
    }
    void TearDown() override
    {
        qputenv("BILLWRIGHT_RESOURCES", m_previous);
        StringTable::clearCache();
    }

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
    const QHash<QString, QString> entries = StringTable::parse(
        "\xEF\xBB\xBF/* A comment with \"quotes\" = \"not an entry\"; */\n"
        "\"plain\" = \"value\";\n"
        "// a line comment\n"
        "\"escaped\" = \"say \\\"hi\\\"\\n\\\\ \\t\\U00e9\";\n"
        "  \"spaced\"   =\n   \"over lines\"  ;\n"
        "\"umlaut\" = \"M\xC3\xA4rz\";\n"
        "\"no semicolon\" = \"kept\"\n"
        "\"self\";\n");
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
    EXPECT_TRUE(StringTable::parse(QByteArray("\"", 1)).isEmpty());
    EXPECT_TRUE(StringTable::parse(QByteArray("/*", 2)).isEmpty());
}

TEST(StringTableParse, ReadsUtf16Tables)
{
    const QString source = QStringLiteral("\"Sent\" = \"Gesendet\";");
    QByteArray data("\xFF\xFE", 2);
    data.append(reinterpret_cast<const char *>(source.utf16()), source.size() * 2);
    EXPECT_EQ(text(StringTable::parse(data).value(QStringLiteral("Sent"))), "Gesendet");
}

TEST_F(StringTableTest, TheUsersLanguageThenEnglishThenTheKey)
{
    EXPECT_EQ(text(platform::localized(QStringLiteral("Draft"))), "Draft");
    EXPECT_EQ(text(platform::localized(QStringLiteral("Only English"))), "English only");
    EXPECT_EQ(text(platform::localized(QStringLiteral("Missing"))), "Missing");
    {
        testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
        EXPECT_EQ(text(platform::localized(QStringLiteral("Draft"))), "Entwurf");
        EXPECT_EQ(text(platform::localized(QStringLiteral("Sent"))), "Gesendet");
        EXPECT_EQ(text(platform::localized(QStringLiteral("Only English"))), "English only");
        EXPECT_EQ(text(platform::localized(QStringLiteral("Missing"))), "Missing");
        EXPECT_EQ(text(platform::localized(QStringLiteral("flag.png"), QStringLiteral("LocalizableImages"))), "flag_de.png");
        EXPECT_EQ(text(platform::localized(QStringLiteral("Draft"), QStringLiteral("NoSuchTable"))), "Draft");
    }
    testsupport::LocaleGuard guard(QStringLiteral("de_CH"));
    EXPECT_EQ(text(platform::localized(QStringLiteral("Sent"))), "Versandt");
    EXPECT_EQ(text(platform::localized(QStringLiteral("Draft"))), "Entwurf");
}

TEST_F(StringTableTest, TableNamesCannotLeaveTheStringsFolder)
{
    write(QStringLiteral("secret.strings"), "\"Draft\" = \"leaked\";\n");
    EXPECT_EQ(text(platform::localized(QStringLiteral("Draft"), QStringLiteral("../secret"))), "Draft");
}

TEST_F(StringTableTest, ConcurrentLookups)
{
    testsupport::LocaleGuard guard(QStringLiteral("de_DE"));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 500; ++i) {
                if (platform::localized(QStringLiteral("Draft")) != QStringLiteral("Entwurf"))
                    ++wrong;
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
    StringTable::clearCache();
    const QHash<QString, QString> english = StringTable::entries(QStringLiteral("en"), QStringLiteral("Localizable"));
    for (const char *key : {"Last Year", "Next Year", "Today", "days", "overdue", "seconds"})
        EXPECT_EQ(text(english.value(QString::fromLatin1(key))), key);
}
