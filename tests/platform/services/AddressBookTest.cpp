/*
 * Tests how vCard text becomes people and how settings choose the file or folder it is read from.
 * The parsing tests pass byte arrays straight to AddressBook::peopleFromVCardData() and compare
 * the people it returns, with no file involved. The tests of me() and of the shared book write
 * cards into a temporary folder, name them through UserDefaults and then ask the book. Those
 * settings live in the same temporary folder, so the fixture has to redirect UserDefaults before a
 * test body sets a key.
 */
#include "platform/services/AddressBook.h"

#include "platform/foundation/UserDefaults.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::AddressBook;
using platform::AddressBookPerson;

namespace {

// Encodes a small red image in memory. The tests call this once to build a card and again for the
// expected value, so the encoder must give the same bytes for the same pixels.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

class AddressBookTest : public ::testing::Test {
protected:
    // Each test gets its own fixture object and so its own dir. With the settings kept below it, a
    // key set by one test is not found by the next.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("config")));
    }
    // gtest runs this before the fixture is destroyed, so UserDefaults stops pointing into dir
    // before QTemporaryDir deletes it.
    void TearDown() override { platform::UserDefaults::setStandardFolder(QString()); }

    // The folder part of the name must already exist, because QFile creates no directories. The
    // file is closed when this returns, so a caller can have it read at once.
    QString write(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning QString cannot do.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(AddressBookTest, ReadsTheFieldsOfAVCard3Card)
{
    // The street's literal is split after \x9f because the following e is a hex digit and would be
    // taken into the escape. The photo's base64 text is folded after ten characters, so it decodes
    // to the image only if unfolding comes first.
    const QByteArray card = "BEGIN:VCARD\r\n"
                            "VERSION:3.0\r\n"
                            "UID:abc-1\r\n"
                            "N:M\xc3\xbcller;Anna;;;\r\n"
                            "FN:Anna M\xc3\xbcller\r\n"
                            "ORG:Acme\\, Inc.;Sales\r\n"
                            "X-ABShowAs:COMPANY\r\n"
                            "item1.EMAIL;type=INTERNET;type=pref:anna@example.com\r\n"
                            "EMAIL:second@example.com\r\n"
                            "TEL;type=WORK:+49 30 1234\r\n"
                            "ADR;type=WORK:;;Hauptstra\xc3\x9f""e 1\\nHof;Berlin;;10115;Germany\r\n"
                            "PHOTO;ENCODING=b;TYPE=PNG:" + pngBytes().toBase64().insert(10, "\r\n ") + "\r\n"
                            "END:VCARD\r\n";
    const QList<AddressBookPerson> people = AddressBook::peopleFromVCardData(card);
    ASSERT_EQ(people.size(), 1);
    const AddressBookPerson &p = people.first();
    EXPECT_EQ(p.uid, QStringLiteral("abc-1"));
    EXPECT_EQ(p.firstName, QStringLiteral("Anna"));
    EXPECT_EQ(p.lastName, QStringLiteral("Müller"));
    // The escaped comma belongs to the name, while the bare semicolon ends it: "Acme\, Inc.;Sales"
    // gives "Acme, Inc." and the department is dropped.
    EXPECT_EQ(p.organization, QStringLiteral("Acme, Inc."));
    EXPECT_TRUE(p.isCompany);
    EXPECT_EQ(p.emails, QStringList({QStringLiteral("anna@example.com"), QStringLiteral("second@example.com")}));
    EXPECT_EQ(p.phones, QStringList({QStringLiteral("+49 30 1234")}));
    ASSERT_EQ(p.addresses.size(), 1);
    // The first two address parts are empty, so the street is the third. Its \n is an escape
    // within the text and becomes a real line break.
    EXPECT_EQ(p.addresses[0].street, QStringLiteral("Hauptstraße 1\nHof"));
    EXPECT_EQ(p.addresses[0].city, QStringLiteral("Berlin"));
    EXPECT_EQ(p.addresses[0].postalCode, QStringLiteral("10115"));
    EXPECT_EQ(p.addresses[0].country, QStringLiteral("Germany"));
    EXPECT_EQ(p.imageData, pngBytes());
    EXPECT_FALSE(QImage::fromData(p.imageData).isNull());
}

TEST_F(AddressBookTest, ReadsVCard4AndQuotedPrintableCardsAndSkipsGroups)
{
    // Three cards in one input: an organisation with an inline photo, a group that must not count
    // as a person, and a 2.1 card whose name is broken after "Kai=". Two people are therefore
    // expected, and people[1] is the third card.
    const QByteArray data = "BEGIN:VCARD\nVERSION:4.0\nKIND:org\nN:;Bob;;;\nTEL;VALUE=uri:tel:+1-555\n"
                            "PHOTO:data:image/png;base64," + pngBytes().toBase64() + "\n"
                            "END:VCARD\n"
                            "BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Friends\nEND:VCARD\n"
                            "BEGIN:VCARD\nVERSION:2.1\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:J=C3=BCrgen;Kai=\n"
                            "n;;;\nPHOTO;VALUE=uri:http://example.com/p.png\nEND:VCARD\n";
    const QList<AddressBookPerson> people = AddressBook::peopleFromVCardData(data);
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].firstName, QStringLiteral("Bob"));
    EXPECT_TRUE(people[0].isCompany);
    // The value is a URI, and its tel: scheme is taken off the number.
    EXPECT_EQ(people[0].phones, QStringList({QStringLiteral("+1-555")}));
    EXPECT_EQ(people[0].imageData, pngBytes());
    EXPECT_EQ(people[1].lastName, QStringLiteral("Jürgen"));
    EXPECT_EQ(people[1].firstName, QStringLiteral("Kain"));
    EXPECT_TRUE(people[1].imageData.isEmpty()); // links are never fetched
    EXPECT_FALSE(people[1].isCompany);
}

TEST_F(AddressBookTest, HostileInputGivesNothingOrWhatReads)
{
    // The second input has an explicit length because its first byte is NUL, where the constructor
    // without a length would stop.
    const QList<QByteArray> inputs = {
        QByteArray(),
        QByteArray("\0\0\0\xff\xfe", 5),
        "BEGIN:VCARD\nN;\"unterminated:x\n",
        "no colon at all\n:\n;;;\nBEGIN\n",
        "BEGIN:VCARD\nPHOTO;ENCODING=b:!!!not base64!!!\nADR:\nN\nEND:VCARD\n",
        "END:VCARD\nEND:VCARD\n",
        QByteArray(100000, ';'),
    };
    for (const QByteArray &input : inputs) {
        // How many people come back is left open, since a damaged card may still yield a person.
        // What must hold is that undecodable photo text does not become image data.
        const QList<AddressBookPerson> people = AddressBook::peopleFromVCardData(input);
        for (const AddressBookPerson &p : people)
            EXPECT_TRUE(p.imageData.isEmpty());
    }
    // One byte above the limit is enough to have the whole input refused.
    EXPECT_TRUE(AddressBook::peopleFromVCardData(QByteArray(AddressBook::MaxFileSize + 1, 'x')).isEmpty());
}

TEST_F(AddressBookTest, MeIsTheFirstCardOfTheFileTheSettingsName)
{
    // The same book object serves the whole test, so a changed MeCardKey has to take effect
    // without building a new one.
    AddressBook book(dir.filePath(QStringLiteral("contacts")));
    EXPECT_FALSE(book.me()); // none named: a normal state

    platform::UserDefaults::standardUserDefaults().setObject(QStringLiteral("missing.vcf"), AddressBook::MeCardKey);
    EXPECT_FALSE(book.me());

    // The book was made for a folder that does not exist yet, and write() needs it to be there.
    QDir().mkpath(book.folder());
    write(QStringLiteral("contacts/me.vcf"),
          "BEGIN:VCARD\nN:Doe;Jane\nEND:VCARD\nBEGIN:VCARD\nN:Other;Per\nEND:VCARD\n");
    platform::UserDefaults::standardUserDefaults().setObject(QStringLiteral("me.vcf"), AddressBook::MeCardKey);
    ASSERT_TRUE(book.me());
    EXPECT_EQ(book.me()->firstName, QStringLiteral("Jane"));

    // This file lies outside book.folder(), so it is found only if an absolute path is used as it
    // stands and not looked up below the folder.
    const QString absolute = write(QStringLiteral("abs.vcf"), "BEGIN:VCARD\nN:Abs;Al\nEND:VCARD\n");
    platform::UserDefaults::standardUserDefaults().setObject(absolute, AddressBook::MeCardKey);
    ASSERT_TRUE(book.me());
    EXPECT_EQ(book.me()->lastName, QStringLiteral("Abs"));
}

TEST_F(AddressBookTest, FoldedLinesAndSoftLineBreaksAreJoined)
{
    struct Case {
        const char *name;
        QByteArray lines; // between BEGIN and END
        int cards;
        QString lastName;
        QString firstName;
    };
    // The lines of a case follow VERSION:2.1 directly. In the last case the leading blank
    // therefore stands right after that line, and the N behind it is not read as a property. Where
    // a soft break takes in the END line, the card still counts although nothing closes it.
    const QList<Case> cases = {
        {"a space continues a line", "N:Doe;\r\n Jane\r\n", 1, "Doe", "Jane"},
        {"so does a tab", "N:Doe;\n\tJane\n", 1, "Doe", "Jane"},
        {"only the first blank goes", "N:Doe;\n  Jane\n", 1, "Doe", " Jane"},
        {"a fold inside a word", "N:D\n oe;Ja\n ne\n", 1, "Doe", "Jane"},
        {"a fold inside the name", "N\n :Doe;Jane\n", 1, "Doe", "Jane"},
        {"a quoted-printable soft break", "N;ENCODING=QUOTED-PRINTABLE:D=\noe;Jane\n", 1, "Doe", "Jane"},
        {"the encoding named in lower case", "N;encoding=quoted-printable:D=\noe;Jane\n", 1, "Doe", "Jane"},
        {"a 2.1 bare parameter", "N;QUOTED-PRINTABLE:D=\r\noe;Jane\r\n", 1, "Doe", "Jane"},
        {"after a soft break a blank is kept", "N;ENCODING=QUOTED-PRINTABLE:Do=\n e;Jane\n", 1, "Do e", "Jane"},
        {"soft breaks one after another", "N;ENCODING=QUOTED-PRINTABLE:D=\no=\ne=\n;Jane\n", 1, "Doe", "Jane"},
        {"the encoding's name folded in two", "N;ENCODING=QUOTED-\n PRINTABLE:D=\noe;Jane\n", 1, "Doe", "Jane"},
        {"half the encoding's name makes no soft break", "N;ENCODING=QUOTED-PRINT=\nABLE;X=Y:D=\noe;Jane\n", 1, "",
         ""},
        {"a soft break before the colon", "N;ENCODING=QUOTED-PRINTABLE=\n;X=Y:D=\noe;Jane\n", 1, "Doe", "Jane"},
        {"an equals sign ends a line that is not quoted-printable", "N:Doe=\nFN:Jane Doe\n", 1, "Doe=", ""},
        {"the encoding's name in the value does not count", "N:QUOTED-PRINTABLE;A=\nFN:x\n", 1, "QUOTED-PRINTABLE",
         "A="},
        {"an empty line ends a line", "N:Doe;\n\n Jane\n", 1, "Doe", ""},
        {"a soft break swallows the END line: the card ends with the text", "N;ENCODING=QUOTED-PRINTABLE:Doe=\n", 1,
         "DoeEND:VCARD", ""},
        {"a blank first line continues nothing", " N:Doe;Jane\n", 1, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<AddressBookPerson> people =
            AddressBook::peopleFromVCardData("BEGIN:VCARD\nVERSION:2.1\n" + c.lines + "END:VCARD\n");
        // Fatal, because people[0] is read below and must exist.
        ASSERT_EQ(people.size(), c.cards);
        if (c.cards == 0)
            continue;
        EXPECT_EQ(people[0].lastName, c.lastName);
        EXPECT_EQ(people[0].firstName, c.firstName);
    }
}

// Unfolding looks at each byte a bounded number of times: a line continued
// hundreds of thousands of times reads at once (it took minutes when every
// piece made the whole line be searched again).
TEST_F(AddressBookTest, ALineFoldedVeryOftenReadsInOnePass)
{
    constexpr int kPieces = 300'000;
    // Soft breaks before the colon: the part searched for the encoding grows with every piece.
    QByteArray growingHead = "BEGIN:VCARD\nN;ENCODING=QUOTED-PRINTABLE;X=";
    growingHead += QByteArray("a=\n").repeated(kPieces);
    growingHead += ":Doe;Jane\nEND:VCARD\n";
    // A long name part, then soft breaks in the value: the long part is searched after every piece.
    QByteArray longHead = "BEGIN:VCARD\nN;X=";
    longHead += QByteArray(kPieces, 'b');
    longHead += ";ENCODING=QUOTED-PRINTABLE:Doe;Jane=\n";
    longHead += QByteArray("a=\n").repeated(kPieces);
    // The last piece also ends in a soft break. This extra line break gives it an empty line to
    // join, so END:VCARD stays a line of its own and out of the first name.
    longHead += "\nEND:VCARD\n";
    // Input over the limit gives no people at all, which would look like a parsing failure. This
    // is the longer of the two texts, about 1.2 million bytes against 0.9 million, so the check
    // covers both.
    ASSERT_LT(longHead.size(), AddressBook::MaxFileSize);

    QList<AddressBookPerson> people = AddressBook::peopleFromVCardData(growingHead);
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people[0].lastName, QStringLiteral("Doe"));
    EXPECT_EQ(people[0].firstName, QStringLiteral("Jane"));

    people = AddressBook::peopleFromVCardData(longHead);
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people[0].lastName, QStringLiteral("Doe"));
    // Each of the 300,000 pieces leaves one a behind once its equals sign and line break are gone.
    EXPECT_EQ(people[0].firstName, QStringLiteral("Jane") + QString(kPieces, u'a'));
}

TEST_F(AddressBookTest, TheUsersBookIsReadFromTheChosenFileOrFolder)
{
    // Nothing chosen: the default folder.
    EXPECT_EQ(AddressBook::sharedAddressBook().folder(), AddressBook::defaultFolder());

    // One file of any name: its cards, and the files beside it are not read.
    const QString chosen = write(QStringLiteral("exported.txt"),
                                 "BEGIN:VCARD\nUID:a\nN:One;Ann\nEND:VCARD\nBEGIN:VCARD\nUID:b\nN:Two;Bo\nEND:VCARD\n");
    write(QStringLiteral("beside.vcf"), "BEGIN:VCARD\nUID:c\nN:Beside;Cy\nEND:VCARD\n");
    platform::UserDefaults::standardUserDefaults().setObject(chosen, AddressBook::LocationKey);
    AddressBook &book = AddressBook::sharedAddressBook();
    EXPECT_EQ(book.folder(), chosen);
    // With a file chosen, folder() returns that file's path, and files() holds it alone whatever
    // its extension.
    EXPECT_EQ(book.files(), QStringList{chosen});
    QStringList names;
    for (const AddressBookPerson &person : book.people())
        names.append(person.lastName);
    EXPECT_EQ(names, QStringList({QStringLiteral("One"), QStringLiteral("Two")}));
    // The own card named beside the chosen file.
    platform::UserDefaults::standardUserDefaults().setObject(QStringLiteral("beside.vcf"), AddressBook::MeCardKey);
    // A relative name is looked up in the directory that holds the chosen file, so the own card
    // may come from a file that is not part of people().
    ASSERT_TRUE(book.me());
    EXPECT_EQ(book.me()->lastName, QStringLiteral("Beside"));

    // A folder: its vCard files.
    platform::UserDefaults::standardUserDefaults().setObject(dir.path(), AddressBook::LocationKey);
    // exported.txt lies in the same folder but is left out here: its extension counts when a
    // folder is searched, not when the file itself is chosen.
    EXPECT_EQ(AddressBook::sharedAddressBook().files(), QStringList{dir.filePath(QStringLiteral("beside.vcf"))});
    // The key would otherwise go on naming a folder that is deleted with the fixture.
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(AddressBook::LocationKey);
}
