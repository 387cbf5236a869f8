// The whole address book: every card of the folder's vCard files, the groups
// of group cards and categories, and the name ordering.

#include "platform/services/AddressBook.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/platform/services/VCardFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::AddressBook;
using platform::AddressBookGroup;
using platform::AddressBookPerson;

namespace {

// Gives each test its own temporary directory with a fresh set of the fixture files, so a test may
// add or replace files without touching what the others see.
class AddressBookGroupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The defaults are reached through static functions and outlive the fixture. They are
        // moved into the temporary directory before a test can write to them, and TearDown has to
        // undo this, or later tests would be left with a folder that is gone.
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("config")));
        folder = dir.filePath(QStringLiteral("contacts"));
        ASSERT_TRUE(vcardfixtures::writeAll(folder));
    }
    void TearDown() override { platform::UserDefaults::setStandardFolder(QString()); }

    // The pointer leads into the list passed in, so that list has to outlive it: keep the people
    // in a variable and do not pass a temporary if the result is to be dereferenced. An unknown
    // uid gives null.
    const AddressBookPerson *find(const QList<AddressBookPerson> &people, const QString &uid)
    {
        for (const AddressBookPerson &person : people)
            if (person.uid == uid)
                return &person;
        return nullptr;
    }

    // Removes the directory with all its files when the fixture is destroyed, which is after
    // TearDown.
    QTemporaryDir dir;
    QString folder;
};

} // namespace

TEST_F(AddressBookGroupsTest, ListsEveryCardOfTheVCardFilesOnce)
{
    AddressBook book(folder);
    const QList<AddressBookPerson> people = book.people();
    QStringList uids;
    for (const AddressBookPerson &person : people)
        uids.append(person.uid);
    // Files by name; the text file and the group card are no people.
    EXPECT_EQ(uids, QStringList({QStringLiteral("anna-berg"), QStringLiteral("urn:uuid:northwind"),
                                 QStringLiteral("zed-company"), QStringLiteral("crafted"),
                                 QStringLiteral("joanne-li")}));

    const AddressBookPerson *anna = find(people, QStringLiteral("anna-berg"));
    // Ends the test if the card is missing, as the lines below dereference the pointer.
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->organization, QStringLiteral("Berg, Hansen & Co;Nord"));
    EXPECT_EQ(anna->emails.size(), 2);
    EXPECT_EQ(anna->phones, QStringList({QStringLiteral("+46 70 123 4567")}));
    EXPECT_EQ(anna->addresses.value(0).street, QStringLiteral("Storgatan 1, 2 tr"));
    EXPECT_EQ(anna->categories, QStringList({QStringLiteral("Friends"), QStringLiteral("Work,Past")}));
    EXPECT_EQ(anna->imageData, vcardfixtures::pngPhoto());

    const AddressBookPerson *joanne = find(people, QStringLiteral("joanne-li"));
    ASSERT_NE(joanne, nullptr);
    EXPECT_EQ(joanne->firstName, QStringLiteral("Joánne"));
    // A line break within the street's own value stays CR LF as the card has it.
    EXPECT_EQ(joanne->addresses.value(0).street, QStringLiteral("Long Street 5\r\nBack House"));
    // An empty city keeps its place, so the postal code after it is not moved forward.
    EXPECT_TRUE(joanne->addresses.value(0).city.isEmpty());
    EXPECT_EQ(joanne->addresses.value(0).postalCode, QStringLiteral("4000"));

    const AddressBookPerson *crafted = find(people, QStringLiteral("crafted"));
    ASSERT_NE(crafted, nullptr);
    EXPECT_TRUE(crafted->imageData.isEmpty()) << "a linked picture is never fetched";
    // Quotes, shell and SQL signs are ordinary text to the reader: they come back character for
    // character, neither escaped nor removed.
    EXPECT_EQ(crafted->lastName, QStringLiteral("O'Brien\"; rm -rf ~"));
    EXPECT_EQ(crafted->firstName, QStringLiteral("$(reboot) `id`"));
    EXPECT_EQ(crafted->addresses.value(0).street, QStringLiteral("'; DROP TABLE ZCLIENT; --"));
    EXPECT_EQ(crafted->addresses.value(0).city, QStringLiteral("|cat /etc/passwd"));
}

TEST_F(AddressBookGroupsTest, GroupsComeFromGroupCardsAndCategories)
{
    AddressBook book(folder);
    const QList<AddressBookGroup> groups = book.groups();
    QStringList names;
    for (const AddressBookGroup &group : groups)
        names.append(group.name);
    EXPECT_EQ(names, QStringList({QStringLiteral("Clients 2026"), QStringLiteral("Friends"), QStringLiteral("Work"),
                                  QStringLiteral("Work,Past")}));
    // Northwind is listed twice, with the urn:uuid: prefix and without, so it can be looked up in
    // either form; people() gives this card's uid with the prefix.
    EXPECT_EQ(groups[0].memberUids, QStringList({QStringLiteral("anna-berg"), QStringLiteral("urn:uuid:northwind"),
                                                 QStringLiteral("northwind")}));
    // An escaped comma belongs to the category's name.
    EXPECT_EQ(groups[2].memberUids, QStringList({QStringLiteral("joanne-li")}));
    // Anna is in "Work,Past" and not in Work, which has only Joanne.
    EXPECT_EQ(groups[3].memberUids, QStringList({QStringLiteral("anna-berg")}));
}

TEST_F(AddressBookGroupsTest, AnEmptyOrMissingFolderHasNoPeopleAndNoGroups)
{
    // The first path lies in the temporary directory but is never created. The second is empty,
    // which QDir would take for the current directory; the book has to treat it as no folder at
    // all.
    for (const QString &path : {dir.filePath(QStringLiteral("missing")), QString()}) {
        AddressBook book(path);
        EXPECT_TRUE(book.people().isEmpty());
        EXPECT_TRUE(book.groups().isEmpty());
    }
}

// Exported files mostly carry no UID: such a card is known by what it says,
// whatever file it sits in and wherever in it.
TEST_F(AddressBookGroupsTest, CardsWithoutUidAreKnownByWhatTheySay)
{
    const auto card = [](const QByteArray &lines) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n"; };
    const QByteArray one = card("N:One;Card;;;\r\nEMAIL:one@example.com\r\n");
    const QByteArray two = card("N:Two;Card;;;\r\nORG:Two Ltd\r\n");
    const QByteArray three = card("FN:Card Three\r\n");
    const QByteArray added = card("N:Added;New;;;\r\n");
    // Opening for writing empties an existing file, so a second call with the same name replaces
    // it. The file is closed when the lambda returns, so the data is on disk before the folder is
    // read again. A failed ASSERT leaves only the lambda, not the test.
    const auto write = [this](const QString &name, const QByteArray &data) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    // Opens a new book on each call, so the result comes from the files as they are now. The key
    // is last name and first name run together, and the value is a list so that a card listed
    // twice shows as two entries.
    const auto uids = [this] {
        QHash<QString, QStringList> byName;
        for (const AddressBookPerson &person : AddressBook(folder).people())
            byName[person.lastName + person.firstName].append(person.uid);
        return byName;
    };
    write(QStringLiteral("plain.vcf"), one + two + three);
    const QHash<QString, QStringList> first = uids();
    // The third card has only a formatted name, which goes whole into the first name and makes the
    // key "Card Three".
    const QStringList names = {QStringLiteral("OneCard"), QStringLiteral("TwoCard"), QStringLiteral("Card Three")};
    for (const QString &name : names)
        ASSERT_EQ(first.value(name).size(), 1) << name.toStdString();
    EXPECT_NE(first.value(names[0]), first.value(names[1]));
    EXPECT_NE(first.value(names[1]), first.value(names[2]));

    // Exported again with a new card first, and downloaded a second time.
    write(QStringLiteral("plain.vcf"), added + one + two + three);
    // The same four cards in another order. Each uid has to stay what it was, and the lists must
    // still have one entry, so the copy in the second file is not listed again.
    write(QStringLiteral("plain (1).vcf"), three + two + one + added);
    const QHash<QString, QStringList> again = uids();
    for (const QString &name : names)
        EXPECT_EQ(again.value(name), first.value(name)) << name.toStdString();
    ASSERT_EQ(again.value(QStringLiteral("AddedNew")).size(), 1);
    // Gathers the uids of all cards read the first time, the fixture's included, to show that the
    // new card got none of them.
    QStringList before;
    for (const QStringList &each : first)
        before += each;
    EXPECT_FALSE(before.contains(again.value(QStringLiteral("AddedNew")).first()));

    // Case and spacing make no other card; another e-mail or organisation does.
    const auto uid = [](const QByteArray &data) { return AddressBook::peopleFromVCardData(data).value(0).uid; };
    // Differs from the first card only in capitals and in the blanks before "card".
    EXPECT_EQ(uid(card("N:ONE;  card;;;\r\nEMAIL:One@Example.com\r\n")), first.value(names[0]).first());
    EXPECT_NE(uid(card("N:One;Card;;;\r\nEMAIL:other@example.com\r\n")), first.value(names[0]).first());
    EXPECT_NE(uid(card("N:Two;Card;;;\r\nORG:Three Ltd\r\n")), first.value(names[1]).first());
    // Cards that say nothing of these are told apart by their phones.
    EXPECT_NE(uid(card("TEL:+1 555 0100\r\n")), uid(card("TEL:+1 555 0199\r\n")));
    // A UID is kept as the card gives it.
    EXPECT_EQ(uid(card("UID:given-1\r\nN:One;Card;;;\r\n")), QStringLiteral("given-1"));
}

TEST_F(AddressBookGroupsTest, LinksAndOversizedFilesAreNotRead)
{
    // Lies beside the contacts folder and not in it, so its card can be reached only through the
    // link.
    const QString outside = dir.filePath(QStringLiteral("outside.vcf"));
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nUID:outside\r\nN:Out;Side;;;\r\nEND:VCARD\r\n");
    file.close();
    ASSERT_TRUE(QFile::link(outside, QDir(folder).filePath(QStringLiteral("link.vcf"))));
    QFile big(QDir(folder).filePath(QStringLiteral("big.vcf")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("BEGIN:VCARD\r\nUID:big\r\nN:Big;File;;;\r\nEND:VCARD\r\n");
    // A complete card stands at the start and MaxFileSize blanks follow, so the file is over the
    // limit by the card's length. Reading only its beginning would still find the card, so the
    // file has to be left out whole.
    big.write(QByteArray(AddressBook::MaxFileSize, ' '));
    big.close();
    AddressBook book(folder);
    for (const AddressBookPerson &person : book.people()) {
        EXPECT_NE(person.uid, QStringLiteral("outside"));
        EXPECT_NE(person.uid, QStringLiteral("big"));
    }
}

TEST_F(AddressBookGroupsTest, WhatIsNotReadIsToldWithItsReason)
{
    // Returns whether all the data was taken, so that the ASSERT stands in the test itself and
    // stops it there.
    const auto write = [this](const char *name, const QByteArray &data) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    };
    ASSERT_TRUE(write("zz-big.vcf", "BEGIN:VCARD\r\nUID:big\r\nN:Big;File;;;\r\nEND:VCARD\r\n"
                                        + QByteArray(AddressBook::MaxFileSize, ' ')));
    ASSERT_TRUE(write("zz-empty.vcf", QByteArray()));
    ASSERT_TRUE(write("zz-group.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\n"
                                      "MEMBER:urn:uuid:nobody\r\nEND:VCARD\r\n"));
    // Big-endian UTF-16 made by hand: a zero byte goes before each character, which is right only
    // because the text is plain ASCII. Looping over a QByteArray leaves out the literal's closing
    // zero.
    QByteArray utf16("\xFE\xFF", 2);
    for (const char c : QByteArray("BEGIN:VCARD\r\nUID:wide\r\nN:Wide;File;;;\r\nEND:VCARD\r\n"))
        utf16.append('\0').append(c);
    ASSERT_TRUE(write("zz-wide.vcf", utf16));
    AddressBook book(folder);
    QList<platform::AddressBookOmission> omitted;
    const QList<AddressBookPerson> people = book.people(&omitted);
    EXPECT_EQ(find(people, QStringLiteral("big")), nullptr);
    EXPECT_NE(find(people, QStringLiteral("wide")), nullptr) << "UTF-16 with a byte order mark is read";
    QStringList said;
    // Joins file name and reason into one text, so a single comparison checks both as well as the
    // order.
    for (const platform::AddressBookOmission &omission : omitted)
        said.append(QStringLiteral("%1 %2").arg(QFileInfo(omission.path).fileName()).arg(int(omission.reason)));
    // Only these two are reported. The fixture's text file is not, as it is no vCard file, and
    // neither is the group file, though it adds no person.
    EXPECT_EQ(said, QStringList({QStringLiteral("zz-big.vcf %1").arg(int(platform::AddressBookOmission::TooLarge)),
                                 QStringLiteral("zz-empty.vcf %1").arg(int(platform::AddressBookOmission::NoCards))}))
        << "a file of group cards alone is read";
    // Asking for the omissions does not change which people are found.
    EXPECT_EQ(book.people().size(), people.size());
}

TEST_F(AddressBookGroupsTest, TheNameOrderingIsTheUserDefault)
{
    AddressBook book(folder);
    // Nothing is stored in this test's new defaults folder yet, and the ordering is then 0.
    EXPECT_EQ(book.defaultNameOrdering(), 0);
    platform::UserDefaults::standardUserDefaults().setInteger(AddressBook::LastNameFirstOrdering,
                                                             AddressBook::NameOrderingKey);
    // The same book gives the new value, so the ordering is looked up on each call and not kept
    // from the first.
    EXPECT_EQ(book.defaultNameOrdering(), AddressBook::LastNameFirstOrdering);
}
