// Cards as phones, web mail, desktop mail programs and office suites export
// them (vCard 2.1, 3.0 and 4.0): their line endings, base64, character sets,
// names, repeated properties and addresses.

#include "platform/services/AddressBook.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using platform::AddressBook;
using platform::AddressBookPerson;

namespace {

// A 32 KB picture's bytes; the reader hands them on as they are.
QByteArray exportsPhotoBytes(qsizetype size = 32 * 1024)
{
    // The fixed seed yields the same bytes on every run, so a failure can be repeated. One number
    // is drawn per byte, so a shorter picture equals the beginning of a longer one.
    QRandomGenerator random(73);
    QByteArray bytes(size, Qt::Uninitialized);
    // Each byte is written here, which is why the array may start out uninitialised.
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Base64 folded as 3.0 writers do: lines of 75 characters, the next ones
// starting with a blank.
QByteArray exportsFolded(const QByteArray &base64, const QByteArray &lineEnd)
{
    QByteArray out;
    // The step is 74 because the leading blank takes one of the 75 places. 74 is no multiple of 4,
    // so folds cut through base64 quanta and a reader has to join the lines before decoding them.
    // The 32 KB picture has 43692 characters, which makes 591 lines, the last one of 32. No line
    // end follows that one; the caller adds it.
    for (qsizetype i = 0; i < base64.size(); i += 74) {
        if (i > 0)
            out += lineEnd + ' ';
        out += base64.mid(i, 74);
    }
    return out;
}

// Reads data that has to hold exactly one card. The count is checked with EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value. For an empty list value(0)
// gives a default person, so the caller's comparisons fail in the ordinary way instead of an index
// running out of range.
AddressBookPerson exportsOnlyCard(const QByteArray &data)
{
    const QList<AddressBookPerson> people = AddressBook::peopleFromVCardData(data);
    EXPECT_EQ(people.size(), 1);
    return people.value(0);
}

// Wraps property lines into a whole card. Each line has to bring its own line break, the last one
// too, or END:VCARD would be glued to that line's value. The version matters to the result: commas
// in an address, for instance, are read differently in 2.1 and 3.0.
AddressBookPerson exportsCard(const QByteArray &lines, const char *version = "3.0")
{
    return exportsOnlyCard(QByteArray("BEGIN:VCARD\r\nVERSION:") + version + "\r\n" + lines + "END:VCARD\r\n");
}

} // namespace

TEST(AddressBookExportsTest, EveryLineEndingReadsTheSame)
{
    const QByteArray photo = exportsPhotoBytes();
    // The one ending is used for all breaks of the card, those inside the folded picture included.
    // CR CR LF has to count as a single break: taken as two, it would put an empty line between
    // the picture and its continuation.
    for (const QByteArray &end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r\r\n"), QByteArray("\r")}) {
        SCOPED_TRACE(end.toHex().toStdString());
        const QByteArray data = "BEGIN:VCARD" + end + "VERSION:3.0" + end + "N:Berg;Anna;;;" + end
            + "ADR;TYPE=HOME:;;Storgatan 1;Stockholm;;111 22;Sweden" + end
            + "PHOTO;ENCODING=b;TYPE=JPEG:" + exportsFolded(photo.toBase64(), end) + end
            + "EMAIL:anna@example.com" + end + "END:VCARD" + end;
        const AddressBookPerson person = exportsOnlyCard(data);
        EXPECT_EQ(person.lastName, QStringLiteral("Berg"));
        EXPECT_EQ(person.addresses.value(0).country, QStringLiteral("Sweden"));
        // The sizes are compared first because they make a short message. The bytes are compared
        // inside EXPECT_TRUE, since EXPECT_EQ would print both pictures on a failure.
        EXPECT_EQ(person.imageData.size(), photo.size());
        EXPECT_TRUE(person.imageData == photo);
        // The e-mail stands after the picture, so it is found only if the folded value ends where
        // it should.
        EXPECT_EQ(person.emails, QStringList{QStringLiteral("anna@example.com")});
    }
}

TEST(AddressBookExportsTest, Base64IsReadAsLenientlyAsCommonReadersDo)
{
    const QByteArray photo = exportsPhotoBytes(1000); // 1000 = 3 * 333 + 1: ends in "=="
    // 334 quanta of 4 characters, 1336 in all, the last quantum padded.
    const QByteArray base64 = photo.toBase64();
    // 301 = 3 * 100 + 1, so this piece encodes to 404 characters ending in "==". The other 699
    // bytes need no padding. Joined, the two have their padding in the middle, and a decoder that
    // stops there would return 301 bytes instead of 1000.
    const QByteArray firstPiece = photo.left(301); // padded in the middle
    // The lines are whole properties with their line breaks, so a case can also add what follows
    // the picture. An empty expected value means that the card has no picture.
    struct Case {
        const char *name;
        QByteArray photoLines;
        QByteArray expected;
    };
    // Stray characters go in at 400, a multiple of 4, so they fall between two quanta and have to
    // be skipped without shifting those after them. 999 bytes encode to 1332 characters without
    // padding; the extra Q holds 6 bits, too few for a byte, and is dropped. The unindented value
    // is cut at 76 and 152, and its lines belong to the picture until the empty line. Text that is
    // no base64 gives no bytes at all, not the few its letters might decode to.
    const QList<Case> cases = {
        {"as written", "PHOTO;ENCODING=b:" + base64 + "\r\n", photo},
        {"a stray = at the end", "PHOTO;ENCODING=b:" + base64 + "=\r\n", photo},
        {"a stray = between quanta", "PHOTO;ENCODING=b:" + base64.left(400) + "=" + base64.mid(400) + "\r\n", photo},
        {"one character too many", "PHOTO;ENCODING=b:" + base64 + "A\r\n", photo},
        {"one character too many, unpadded", "PHOTO;ENCODING=b:" + photo.left(999).toBase64() + "Q\r\n",
         photo.left(999)},
        {"a stray character of another kind", "PHOTO;ENCODING=b:" + base64.left(400) + "." + base64.mid(400) + "\r\n",
         photo},
        {"pieces encoded one after another",
         "PHOTO;ENCODING=b:" + firstPiece.toBase64() + photo.mid(301).toBase64() + "\r\n", photo},
        {"a 2.1 value whose lines are not indented, ended by an empty line",
         "PHOTO;ENCODING=BASE64;TYPE=JPEG:" + base64.left(76) + "\r\n" + base64.mid(76, 76) + "\r\n"
             + base64.mid(152) + "\r\n\r\nEMAIL:x@example.com\r\n",
         photo},
        {"a vCard 4 data address", "PHOTO:data:image/jpeg;base64," + base64 + "=\r\n", photo},
        {"text that is no base64", "PHOTO;ENCODING=b:not: base64, surely!\r\n", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases are read as 2.1, even those with the 3.0 encoding name or a vCard 4 data
        // address: the form of the picture is recognised whatever version the card states.
        const AddressBookPerson person = exportsCard("N:Doe;Jane;;;\r\n" + c.photoLines, "2.1");
        EXPECT_EQ(person.imageData.size(), c.expected.size());
        EXPECT_TRUE(person.imageData == c.expected);
        // A picture that cannot be decoded costs the card nothing but the picture.
        EXPECT_EQ(person.lastName, QStringLiteral("Doe"));
    }
}

TEST(AddressBookExportsTest, TheCharacterSetIsHonoured)
{
    // The data is a whole card and not just its lines, because one case puts a byte order mark in
    // front of BEGIN.
    struct Case {
        const char *name;
        QByteArray data;
        QString lastName;
        QString firstName;
    };
    // Adds the line break after the name itself, so the cases give the bare line.
    const auto card = [](const QByteArray &nameLine) {
        return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + nameLine + "\r\nEND:VCARD\r\n";
    };
    // A C++ hex escape takes in every hex digit that follows, so the character after one must not
    // be 0-9 or a-f; in M\xfcller the l ends it. The byte FC alone is not valid UTF-8, so the
    // unnamed and the wrongly named cases fall back to a single-byte set. C3 BC is valid, so under
    // an unknown set it is read as ü and not as two Latin-1 characters. 80 and 91 are control
    // characters in Latin-1, and A3 would be £ there, which shows that the named set is really
    // used.
    const QList<Case> cases = {
        {"quoted-printable Windows-1252", card("N;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen"),
         QStringLiteral("Müller"), QStringLiteral("Jürgen")},
        {"raw ISO-8859-1, named", card("N;CHARSET=ISO-8859-1:M\xfcller;J\xfcrgen"), QStringLiteral("Müller"),
         QStringLiteral("Jürgen")},
        {"raw ISO-8859-1, unnamed", card("N:M\xfcller;J\xfcrgen"), QStringLiteral("Müller"), QStringLiteral("Jürgen")},
        {"Windows-1252 beyond Latin-1", card("N;CHARSET=windows-1252:Caf\xe9 \x80;Zo\x91"), QStringLiteral("Café €"),
         QStringLiteral("Zo‘")},
        {"ISO-8859-2", card("N;CHARSET=ISO-8859-2;ENCODING=QUOTED-PRINTABLE:=A3ukasz;Micha=B3"),
         QStringLiteral("Łukasz"), QStringLiteral("Michał")},
        {"Shift_JIS", card("N;CHARSET=SHIFT_JIS:\x8e\x52\x93\x63;\x91\xbe\x98\x59"), QStringLiteral("山田"),
         QStringLiteral("太郎")},
        {"UTF-8, named", card("N;CHARSET=UTF-8:M\xc3\xbcller;J\xc3\xbcrgen"), QStringLiteral("Müller"),
         QStringLiteral("Jürgen")},
        {"UTF-8, unnamed", card("N:M\xc3\xbcller;J\xc3\xbcrgen"), QStringLiteral("Müller"), QStringLiteral("Jürgen")},
        {"named UTF-8 but Latin-1", card("N;CHARSET=UTF-8:M\xfcller;J\xfcrgen"), QStringLiteral("Müller"),
         QStringLiteral("Jürgen")},
        {"a set no one knows", card("N;CHARSET=X-NONE:M\xc3\xbcller;J\xc3\xbcrgen"), QStringLiteral("Müller"),
         QStringLiteral("Jürgen")},
        {"a byte order mark", "\xef\xbb\xbf" + card("N:M\xc3\xbcller;J\xc3\xbcrgen"), QStringLiteral("Müller"),
         QStringLiteral("Jürgen")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AddressBookPerson person = exportsOnlyCard(c.data);
        EXPECT_EQ(person.lastName, c.lastName);
        EXPECT_EQ(person.firstName, c.firstName);
    }
}

TEST(AddressBookExportsTest, ACardWithoutStructuredNameIsKnownByItsFormattedName)
{
    // The three expected texts are checked for each case, so an empty one states that the field
    // has to stay empty.
    struct Case {
        const char *name;
        QByteArray lines;
        QString firstName;
        QString lastName;
        QString organization;
    };
    // A formatted name is not split: it goes whole into the first name and the last name stays
    // empty. It is used only if the structured name has nothing but blanks in its parts. If it
    // equals the organisation, the card is a company's and both names stay empty. The organisation
    // itself is the first part of ORG, so "Acme Inc.;Sales" gives "Acme Inc.". A card with only an
    // e-mail still counts as a person.
    const QList<Case> cases = {
        // RFC 2426's own examples.
        {"FN alone", "FN:Frank Dawson\r\nORG:Lotus Development Corporation\r\n", "Frank Dawson", "",
         "Lotus Development Corporation"},
        {"N empty", "N:;;;;\r\nFN:Tim Howes\r\nORG:Netscape Communications Corp.\r\n", "Tim Howes", "",
         "Netscape Communications Corp."},
        {"N blank", "N: ; ;;;\r\nFN:Tim Howes\r\n", "Tim Howes", "", ""},
        {"N wins over FN", "N:Howes;Tim;;;\r\nFN:Timothy A. Howes\r\n", "Tim", "Howes", ""},
        {"a company's FN is its organisation", "N:;;;;\r\nFN:Acme Inc.\r\nORG:Acme Inc.;Sales\r\n", "", "",
         "Acme Inc."},
        {"nothing but an e-mail", "EMAIL:someone@example.com\r\n", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AddressBookPerson person = exportsCard(c.lines);
        EXPECT_EQ(person.firstName, c.firstName);
        EXPECT_EQ(person.lastName, c.lastName);
        EXPECT_EQ(person.organization, c.organization);
    }
}

// Every property takes its first value, or the one the card prefers.
TEST(AddressBookExportsTest, RepeatedPropertiesTakeThePreferredOrElseTheFirst)
{
    // The last member picks the field to compare. It is a plain function pointer, to which the
    // lambdas below convert only as long as they capture nothing.
    struct Case {
        const char *name;
        QByteArray lines;
        const char *version;
        QString expected; // what the card's first value then is
        QString (*first)(const AddressBookPerson &);
    };
    const auto organization = [](const AddressBookPerson &p) { return p.organization; };
    const auto email = [](const AddressBookPerson &p) { return p.emails.value(0); };
    const auto phone = [](const AddressBookPerson &p) { return p.phones.value(0); };
    const auto street = [](const AddressBookPerson &p) { return p.addresses.value(0).street; };
    // These cards have no N, so the formatted name that was chosen arrives in the first name.
    const auto firstName = [](const AddressBookPerson &p) { return p.firstName; };
    // The pictures here encode the words "first" and "second", so their bytes can be compared as
    // text like the other fields.
    const auto photo = [](const AddressBookPerson &p) { return QString::fromLatin1(p.imageData); };
    // The lowest PREF number wins: of 50, 2 and 9 it is the second e-mail, neither the first nor
    // the last. A preference may be written as a type, in a list of types, as a bare word or as a
    // number, in either case, and a number counts in a 3.0 card too. The "item2." before a
    // property's name does not hide it.
    const QList<Case> cases = {
        {"two organisations", "ORG:First AB\r\nORG:Second AB\r\n", "3.0", "First AB", organization},
        {"a preferred organisation", "ORG:First AB\r\nORG;PREF=1:Second AB\r\n", "4.0", "Second AB", organization},
        {"two e-mails", "EMAIL:a@example.com\r\nEMAIL:b@example.com\r\n", "3.0", "a@example.com", email},
        {"TYPE=pref", "EMAIL;TYPE=INTERNET:a@example.com\r\nEMAIL;TYPE=INTERNET,PREF:b@example.com\r\n", "3.0",
         "b@example.com", email},
        {"type=pref on its own", "EMAIL:a@example.com\r\nitem2.EMAIL;type=INTERNET;type=pref:b@example.com\r\n",
         "3.0", "b@example.com", email},
        {"PREF ranks", "EMAIL;PREF=50:a@example.com\r\nEMAIL;PREF=2:b@example.com\r\nEMAIL;PREF=9:c@example.com\r\n",
         "4.0", "b@example.com", email},
        {"a bare 2.1 PREF", "TEL;WORK:+1 555 0100\r\nTEL;CELL;PREF:+1 555 0199\r\n", "2.1", "+1 555 0199", phone},
        {"two phones", "TEL:+1 555 0100\r\nTEL:+1 555 0199\r\n", "3.0", "+1 555 0100", phone},
        {"a preferred address", "ADR;TYPE=HOME:;;Home 1;;;;\r\nADR;TYPE=WORK,pref:;;Work 2;;;;\r\n", "3.0", "Work 2",
         street},
        {"two addresses", "ADR:;;Home 1;;;;\r\nADR:;;Work 2;;;;\r\n", "3.0", "Home 1", street},
        {"two formatted names", "FN:First Name\r\nFN;PREF=1:Preferred Name\r\n", "4.0", "Preferred Name", firstName},
        {"two photos", "PHOTO;ENCODING=b:Zmlyc3Q=\r\nPHOTO;ENCODING=b:c2Vjb25k\r\n", "3.0", "first", photo},
        {"a preferred photo", "PHOTO;ENCODING=b:Zmlyc3Q=\r\nPHOTO;ENCODING=b;PREF=1:c2Vjb25k\r\n", "3.0", "second",
         photo},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.first(exportsCard(c.lines, c.version)), c.expected);
    }
}

TEST(AddressBookExportsTest, EveryPartOfTheAddressIsRead)
{
    // The version comes last and has a default, so only the cases that depend on another one need
    // to give it.
    struct Case {
        const char *name;
        // The seven parts in their order: post office box, extended part, street, city, region,
        // postal code, country.
        QByteArray adr;
        QString street;
        QString city;
        QString region;
        QString postalCode;
        QString country;
        const char *version = "3.0";
    };
    // The street is built from the first three parts in that order, one line for each that is not
    // empty: box 7 and Main Road 1 give two lines. From 3.0 on, values separated by a comma become
    // lines in the street but are joined by ", " in the city, and an empty value after a last
    // comma is dropped. An escaped comma stays in the text, as does any comma in 2.1. Two
    // backslashes in the source put one into the card, so "\\n" is the card's own escaped line
    // break.
    const QList<Case> cases = {
        {"street only", ";;123 Main Street;Any Town;CA;91921-1234;U.S.A.", "123 Main Street", "Any Town", "CA",
         "91921-1234", "U.S.A."},
        {"street in the extended part", ";222 Broadway;Suite 100;New York;NY;98765;USA", "222 Broadway\nSuite 100",
         "New York", "NY", "98765", "USA"},
        {"suite, then street", ";Suite 100;222 Broadway;New York;NY;98765;USA", "Suite 100\n222 Broadway", "New York",
         "NY", "98765", "USA"},
        {"the whole address in the extended part", ";Storgatan 1\\n111 22 Stockholm\\nSweden;;;;;",
         "Storgatan 1\n111 22 Stockholm\nSweden", "", "", "", ""},
        {"a post office box", "P.O. Box 7;;Main Road 1;Springfield;;12345;", "P.O. Box 7\nMain Road 1", "Springfield",
         "", "12345", ""},
        {"blanks around the parts (RFC 2426)", ";;501 E. Middlefield Rd.;Mountain View;\r\n CA; 94043;U.S.A.",
         "501 E. Middlefield Rd.", "Mountain View", "CA", "94043", "U.S.A."},
        // From 3.0 on an unescaped comma separates the values of a part.
        {"a phone's export, the street ended by a comma", ";;Silicon Alley 5,;New York;NY;10013;USA",
         "Silicon Alley 5", "New York", "NY", "10013", "USA"},
        {"a street of two values", ";;Main Street 1,Building B;Springfield;;12345;Canada,", "Main Street 1\nBuilding B",
         "Springfield", "", "12345", "Canada"},
        {"an escaped comma is the street's", ";;Main Street 1\\, Building B;Springfield;;12345;",
         "Main Street 1, Building B", "Springfield", "", "12345", ""},
        {"a vCard 4 city of two values", ";;Rue 1;Paris,Cedex;;75001;France", "Rue 1", "Paris, Cedex", "", "75001",
         "France", "4.0"},
        {"2.1 escapes no commas", ";;Smith, Jones & Co;Leeds;;LS1 4AP;UK", "Smith, Jones & Co", "Leeds", "",
         "LS1 4AP", "UK", "2.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AddressBookPerson person =
            exportsCard("N:Doe;Jane;;;\r\nADR;TYPE=WORK:" + c.adr + "\r\n", c.version);
        // Has to stop the case, because first() must not be called on an empty list.
        ASSERT_EQ(person.addresses.size(), 1);
        const platform::AddressBookAddress &address = person.addresses.first();
        EXPECT_EQ(address.street, c.street);
        EXPECT_EQ(address.city, c.city);
        EXPECT_EQ(address.region, c.region);
        EXPECT_EQ(address.postalCode, c.postalCode);
        EXPECT_EQ(address.country, c.country);
    }
}

TEST(AddressBookExportsTest, ACardEndsAtItsEndAtTheNextBeginOrAtTheEndOfTheFile)
{
    // The three cards lack their END line, so each case can end them in its own way or not at all.
    const QByteArray anna = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Anna;;;\r\nEMAIL:anna@example.com\r\n";
    const QByteArray bo = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ek;Bo;;;\r\nEMAIL:bo@example.com\r\n";
    const QByteArray cai = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lund;Cai;;;\r\nEMAIL:cai@example.com\r\n";
    const QByteArray end = "END:VCARD\r\n";
    struct Case {
        const char *name;
        QByteArray data;
        QStringList emails;
    };
    // An END directly followed by BEGIN on the same line has to do both, close one card and open
    // the next, even with a byte order mark between them. A BEGIN followed at once by another
    // holds nothing and makes no person.
    const QList<Case> cases = {
        {"every card ended", anna + end + bo + end + cai + end,
         {"anna@example.com", "bo@example.com", "cai@example.com"}},
        {"the last card without its end", anna + end + bo + end + cai,
         {"anna@example.com", "bo@example.com", "cai@example.com"}},
        {"the last card without a line break", anna + end + bo + end + cai + "END:VCARD",
         {"anna@example.com", "bo@example.com", "cai@example.com"}},
        {"a card followed by another's begin", anna + bo + end + cai + end,
         {"anna@example.com", "bo@example.com", "cai@example.com"}},
        {"two files joined on one line", anna + "END:VCARD" + bo + end + cai + end,
         {"anna@example.com", "bo@example.com", "cai@example.com"}},
        {"two files joined, the second with a byte order mark", anna + "END:VCARD\xEF\xBB\xBF" + bo + end,
         {"anna@example.com", "bo@example.com"}},
        {"lines before the first card and an empty begin", "PRODID:x\r\nBEGIN:VCARD\r\n" + anna + end,
         {"anna@example.com"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList emails;
        // A person without an e-mail adds an empty string, so a card that should not be there
        // shows up as an extra entry.
        for (const AddressBookPerson &person : AddressBook::peopleFromVCardData(c.data))
            emails.append(person.emails.value(0));
        EXPECT_EQ(emails, c.emails);
    }
}

TEST(AddressBookExportsTest, AUtf16FileWithAByteOrderMarkIsRead)
{
    // The character set a 2.1 card names was that of the program that
    // wrote it, not of the file it was saved in.
    const QString text = QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:Åberg;Søren;;;\r\n"
                                        "EMAIL:soren@example.com\r\nEND:VCARD\r\n"
                                        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Žižek;Ana;;;\r\nEND:VCARD\r\n");
    QByteArray little("\xFF\xFE", 2);
    QByteArray big("\xFE\xFF", 2);
    // Writes each UTF-16 unit in both byte orders: Ž, U+017D, becomes 7D 01 in the little-endian
    // file and 01 7D in the big-endian one.
    for (const QChar c : text) {
        little.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        big.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    for (const QByteArray &data : {little, big}) {
        SCOPED_TRACE(data.left(2).toHex().toStdString());
        const QList<AddressBookPerson> people = AddressBook::peopleFromVCardData(data);
        // Both cards are indexed below, so a wrong count has to end the test here.
        ASSERT_EQ(people.size(), 2);
        EXPECT_EQ(people[0].lastName, QStringLiteral("Åberg"));
        EXPECT_EQ(people[0].firstName, QStringLiteral("Søren"));
        EXPECT_EQ(people[0].emails, QStringList{QStringLiteral("soren@example.com")});
        // Latin-1 has no Ž, so this name survives only if the text is never forced through the set
        // the first card names.
        EXPECT_EQ(people[1].lastName, QStringLiteral("Žižek"));
    }
}

// Written through text-mode writes twice, a 2.1 card ends its lines in CR CR
// LF; its picture's lines are not indented and end at an empty line, and
// what follows the picture is still the card's.
TEST(AddressBookExportsTest, CrCrLfEndingsAroundAnUnindentedPictureKeepWhatFollows)
{
    // 600 is a multiple of 3, so the 800 characters end without padding and only the empty line
    // tells where the picture stops.
    const QByteArray photo = exportsPhotoBytes(600);
    const QByteArray base64 = photo.toBase64();
    QByteArray lines;
    // Ten lines of 76 characters and one of 40, none indented. If CR CR LF were read as two
    // breaks, an empty line would seem to follow the first of them and cut the picture off there.
    for (qsizetype i = 0; i < base64.size(); i += 76)
        lines += base64.mid(i, 76) + "\r\r\n";
    // The value starts on the line after its property's name, and that break must not be taken for
    // the empty line that ends it.
    const QByteArray data = "BEGIN:VCARD\r\r\nVERSION:2.1\r\r\nN:Doe;Jane;;;\r\r\n"
                            "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\r\n"
        + lines + "\r\r\nEMAIL;INTERNET:jane@example.com\r\r\nTEL;CELL:+1 555 0100\r\r\nEND:VCARD\r\r\n";
    const AddressBookPerson person = exportsOnlyCard(data);
    EXPECT_EQ(person.lastName, QStringLiteral("Doe"));
    EXPECT_EQ(person.imageData.size(), photo.size());
    EXPECT_TRUE(person.imageData == photo);
    EXPECT_EQ(person.emails, QStringList{QStringLiteral("jane@example.com")});
    EXPECT_EQ(person.phones, QStringList{QStringLiteral("+1 555 0100")});
}
