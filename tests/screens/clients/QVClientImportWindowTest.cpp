// The address-book import: the people of the vCard folder not yet imported,
// by display name, the groups and the filter, and the clients an import
// makes, which leave the list until they are deleted.

#include "tests/app/QVDocumentTestFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include "app/QVGroupsController.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "platform/services/AddressBook.h"
#include "screens/clients/QVClientImportWindow.h"
#include "screens/clients/QVClientsController.h"
#include "tests/platform/services/VCardFixtures.h"

#include <QDir>
#include <QTemporaryDir>

using platform::AddressBook;
using platform::AddressBookPerson;

namespace {

// The crafted card's name, shell characters and all.
const QString kCrafted = QStringLiteral("$(reboot) `id` O'Brien\"; rm -rf ~");

// Each test starts with the import window open over a fresh document and a vCard folder of its own
// under the fixture's temporary directory. A test that needs other cards closes the window, hands
// it a local AddressBook and shows it again; it gives the fixture's book back at the end. The
// window gets a plain pointer, so whoever makes a book must keep it alive while the window shows
// it.
class ImportWindowTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        // Settings go to a folder inside the temporary directory, so a test neither reads nor
        // changes those of the user who runs it. The folder is process-wide, which is why TearDown
        // sets it back.
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("config")));
        folder = dir.filePath(QStringLiteral("contacts"));
        // A failed ASSERT leaves SetUp at that point. GoogleTest then skips the test body but
        // still runs TearDown, so the members keep their null initial values until they are
        // assigned here.
        ASSERT_TRUE(vcardfixtures::writeAll(folder));
        book = std::make_unique<AddressBook>(folder);
        document = newDocument();
        ASSERT_NE(document, nullptr);
        database = document->database();
        screen = document->clientsController();
        document->groupsController()->selectClients();
        settle();
        window = screen->clientImportWindow();
        ASSERT_NE(window, nullptr);
        // The book has to be in place before the window is shown, because the tests read the list
        // directly after showForWindow without a further update.
        window->setAddressBook(book.get());
        window->showForWindow(document->mainWindow());
    }
    void TearDown() override
    {
        // The pointer is null when SetUp stopped early. The window is closed before the base class
        // takes the document down and before the member book is destroyed with the fixture.
        if (window)
            window->closeWindow();
        QVDocumentFixture::TearDown();
        platform::UserDefaults::setStandardFolder(QString());
    }
    // Goes through the document's clients and returns the first whose stored address-book
    // identifier equals uid, or null. Tests assert on the result before using it, since a null
    // means that the card was not imported.
    QVClient *clientWithUid(const QString &uid) const
    {
        for (QVClient *client : database->getClients())
            if (client->abUID() == uid)
                return client;
        return nullptr;
    }

    QString folder;
    // Owned by the fixture and destroyed after TearDown, when the window that was given this
    // pointer has already been closed.
    std::unique_ptr<AddressBook> book;
    QVDocument *document = nullptr;
    QVDatabase *database = nullptr;
    QVClientsController *screen = nullptr;
    QVClientImportWindow *window = nullptr;
};

} // namespace

TEST_F(ImportWindowTest, ListsThePeopleNotYetImportedByDisplayName)
{
    EXPECT_EQ(window->selectedGroupRow(), 0) << "the address book itself";
    // The expected order is that of the display names, not of the files. The crafted name comes
    // first because it starts with a sign, and the company stands among the people under its
    // organisation's name.
    EXPECT_EQ(window->contactNames(),
              QStringList({kCrafted, QStringLiteral("Anna Berg"), QStringLiteral("Joánne Li"),
                           QStringLiteral("Northwind Traders"), QStringLiteral("Zoe Zed")}));
    // Nothing is selected when the window opens, so there is nothing to import yet; selecting a
    // single row is enough to enable the button.
    EXPECT_FALSE(window->isImportEnabled());
    window->selectContactRows({0});
    EXPECT_TRUE(window->isImportEnabled());
    // groups() leaves out the address book itself, which has row 0 in the group list. The rows are
    // therefore one ahead of this list: row 1 is "Clients 2026" and row 3 is "Work". "Work,Past"
    // is one group with a comma in its name, not two.
    QStringList groups;
    for (const platform::AddressBookGroup &group : window->groups())
        groups.append(group.name);
    EXPECT_EQ(groups, QStringList({QStringLiteral("Clients 2026"), QStringLiteral("Friends"), QStringLiteral("Work"),
                                   QStringLiteral("Work,Past")}));
    // Taken before another group is chosen, so the picture shows the whole address book with one
    // person selected. A picture that cannot be saved fails the test.
    EXPECT_TRUE(window->grab().toImage().save(testsupport::ScreenshotFolder::filePath(QStringLiteral("billwright-client-import.png"))));
    window->selectGroupRow(1);
    EXPECT_EQ(window->contactNames(), QStringList({QStringLiteral("Anna Berg"), QStringLiteral("Northwind Traders")}));
    window->selectGroupRow(3);
    EXPECT_EQ(window->contactNames(), QStringList({QStringLiteral("Joánne Li")}));
}

TEST_F(ImportWindowTest, TheFilterIsLiteralAndIgnoresCaseAndAccents)
{
    // The text is looked for anywhere in the name: "ann" finds "Joánne" as well as "Anna", because
    // "á" is compared as "a". A backslash and an asterisk find nobody, as no name holds them and
    // neither has a special meaning. The empty text brings everyone back.
    const struct {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"ann", {QStringLiteral("Anna Berg"), QStringLiteral("Joánne Li")}},
        {"JOANNE", {QStringLiteral("Joánne Li")}},
        {"'", {kCrafted}},
        {"$(", {kCrafted}},
        {"\\", {}},
        {"*", {}},
        {"north", {QStringLiteral("Northwind Traders")}},
        {"", {kCrafted, QStringLiteral("Anna Berg"), QStringLiteral("Joánne Li"), QStringLiteral("Northwind Traders"),
              QStringLiteral("Zoe Zed")}},
    };
    for (const auto &c : cases) {
        // Each text replaces the one before it, so the cases do not narrow each other and need no
        // reset between them.
        window->setFilterText(QString::fromUtf8(c.text));
        EXPECT_EQ(window->contactNames(), c.expected) << c.text;
    }
}

TEST_F(ImportWindowTest, NamesFollowTheCardAndTheOrdering)
{
    // The functions under test are static and take the person as an argument, so the cards in the
    // folder play no part here.
    AddressBookPerson anna;
    anna.firstName = QStringLiteral("Anna");
    anna.lastName = QStringLiteral("Berg");
    EXPECT_EQ(QVClientImportWindow::fullNameForPerson(anna, 0), QStringLiteral("Anna Berg"));
    EXPECT_EQ(QVClientImportWindow::fullNameForPerson(anna, AddressBook::LastNameFirstOrdering),
              QStringLiteral("Berg Anna"));
    // For a company the organisation is the display name. Once that is cleared the name falls back
    // to the person's, so "Berg AB" becomes "Anna Berg" instead of an empty row.
    AddressBookPerson company = anna;
    company.isCompany = true;
    company.organization = QStringLiteral("Berg AB");
    EXPECT_EQ(QVClientImportWindow::displayNameForPerson(company, 0), QStringLiteral("Berg AB"));
    company.organization.clear();
    EXPECT_EQ(QVClientImportWindow::displayNameForPerson(company, 0), QStringLiteral("Anna Berg"));
    // Not marked as a company, yet shown by its organisation because it has no personal name. A
    // person with neither gives an empty string.
    AddressBookPerson orgOnly;
    orgOnly.organization = QStringLiteral("Lone Org");
    EXPECT_EQ(QVClientImportWindow::displayNameForPerson(orgOnly, 0), QStringLiteral("Lone Org"));
    EXPECT_EQ(QVClientImportWindow::displayNameForPerson(AddressBookPerson(), 0), QString());

    // The values stand in the order street, city, postal code, country, state, which is not the
    // order of the result. Empty parts are dropped together with their separator, so no ", ,"
    // appears where the city is missing.
    AddressBookPerson address;
    address.addresses.append({QStringLiteral("Long Street 5"), QString(), QStringLiteral("4000"),
                              QStringLiteral("South Africa"), QString()});
    EXPECT_EQ(QVClientImportWindow::addressForPerson(address), QStringLiteral("Long Street 5, 4000, South Africa"));
    // With a state the result runs street, city, state, postal code, country. Without one the
    // postal code goes before the city, as in "111 22, Stockholm" in the import test below. A line
    // break within the street is kept.
    address.addresses[0] = {QStringLiteral("1 Main St\nApt 2"), QStringLiteral("Springfield"), QStringLiteral("62701"),
                            QStringLiteral("USA"), QStringLiteral("IL")};
    EXPECT_EQ(QVClientImportWindow::addressForPerson(address),
              QStringLiteral("1 Main St\nApt 2, Springfield, IL, 62701, USA"))
        << "the postal code after the state";
    address.addresses[0] = {QString(), QString(), QString(), QString(), QString()};
    EXPECT_EQ(QVClientImportWindow::addressForPerson(address), QString());
}

TEST_F(ImportWindowTest, ImportMakesClientsThatLeaveTheListUntilDeleted)
{
    const qsizetype before = count(document, QStringLiteral("Client"));
    // These are all five rows of the unfiltered list, so the count must grow by exactly five, and
    // the list must be empty when the window is shown again.
    window->selectContactRows({0, 1, 2, 3, 4});
    window->importClicked();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(count(document, QStringLiteral("Client")), before + 5);

    QVClient *anna = clientWithUid(QStringLiteral("anna-berg"));
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->fullNameValue(), QStringLiteral("Anna Berg"));
    // The comma and the semicolon belong to the company's name. A reader that split the value at
    // either of them would cut it short here.
    EXPECT_EQ(anna->companyValue(), QStringLiteral("Berg, Hansen & Co;Nord"));
    EXPECT_EQ(anna->emailValue(), QStringLiteral("anna@example.com")) << "the first of two";
    EXPECT_EQ(anna->phoneValue(), QStringLiteral("+46 70 123 4567"));
    EXPECT_EQ(anna->addressValue(), QStringLiteral("Storgatan 1, 2 tr, 111 22, Stockholm, Sweden"));
    EXPECT_FALSE(anna->photoValue().isNull());
    // The value is optional. Falling back to true makes an unset value fail too, so the import has
    // to store an explicit false for a person.
    EXPECT_FALSE(anna->isCompanyValue().value_or(true));

    QVClient *joanne = clientWithUid(QStringLiteral("joanne-li"));
    ASSERT_NE(joanne, nullptr);
    EXPECT_EQ(joanne->fullNameValue(), QStringLiteral("Joánne Li"));
    EXPECT_EQ(joanne->addressValue(), QStringLiteral("Long Street 5\r\nBack House, 4000, South Africa"));
    EXPECT_TRUE(joanne->emailValue().isEmpty());
    EXPECT_TRUE(joanne->photoValue().isNull());

    QVClient *northwind = clientWithUid(QStringLiteral("urn:uuid:northwind"));
    ASSERT_NE(northwind, nullptr);
    // Compared with a filled optional, so an unset value does not pass for true. The contact
    // person stays in the full name while the display name is the company's.
    EXPECT_EQ(northwind->isCompanyValue(), std::optional<bool>(true));
    EXPECT_EQ(northwind->companyValue(), QStringLiteral("Northwind Traders"));
    EXPECT_EQ(northwind->fullNameValue(), QStringLiteral("Per Olsen"));
    EXPECT_EQ(northwind->displayName(), QStringLiteral("Northwind Traders"));

    QVClient *crafted = clientWithUid(QStringLiteral("crafted"));
    ASSERT_NE(crafted, nullptr);
    EXPECT_EQ(crafted->addressValue(), QStringLiteral("'; DROP TABLE ZCLIENT; --, |cat /etc/passwd"))
        << "stored as text, nothing more";
    EXPECT_TRUE(crafted->photoValue().isNull());
    EXPECT_EQ(crafted->fullNameValue(), kCrafted);

    // The clients screen shows and selects them.
    EXPECT_EQ(screen->selectedClients().size(), 5);

    // Opened again, the imported people are gone; a deleted client's person is back.
    window->showForWindow(document->mainWindow());
    EXPECT_TRUE(window->contactNames().isEmpty());
    EXPECT_FALSE(window->isImportEnabled());
    // The list is not expected to follow the deletion by itself: updateContacts compares the cards
    // with the document's clients again. The pointer joanne must not be used after this line.
    database->deleteObject(joanne);
    window->updateContacts();
    EXPECT_EQ(window->contactNames(), QStringList({QStringLiteral("Joánne Li")}));
}

TEST_F(ImportWindowTest, AnEmptyAddressBookHasTheRootAloneAndNothingToImport)
{
    window->closeWindow();
    // The folder is never created, so this also covers a path that does not exist. The book lives
    // on the stack, hence the window is closed and given the fixture's book before the function
    // ends.
    AddressBook empty(dir.filePath(QStringLiteral("nothing-here")));
    window->setAddressBook(&empty);
    window->showForWindow(document->mainWindow());
    EXPECT_TRUE(window->groups().isEmpty());
    EXPECT_TRUE(window->contactNames().isEmpty());
    EXPECT_FALSE(window->isImportEnabled());
    window->closeWindow();
    window->setAddressBook(book.get());
}

namespace {

// Puts the given lines between the start and the end of a card. Every line passed in must bring
// its own line ending, or END:VCARD would be glued to the last property.
QByteArray exportedCard(const QByteArray &lines)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n";
}

// Opening with WriteOnly alone truncates, so writing to an existing path replaces the file; the
// test below relies on that for its second export. A short write counts as a failure.
bool writeExport(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// Exported files mostly carry no UID: a card the document has a client of is
// not offered again, whether it comes back in a new export with other cards
// before it or in a second download of the same file.
TEST_F(ImportWindowTest, ACardWithoutUidIsImportedOnceWhateverFileItComesIn)
{
    window->closeWindow();
    const QString exports = dir.filePath(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(exports));
    // None of the four cards has a UID. They also take their names from different places: Ada and
    // Alan from the structured N, Grace from FN. Alan's organisation does not make him a company,
    // so he is listed by his own name.
    const QByteArray ada = exportedCard("N:Lovelace;Ada;;;\r\nEMAIL:ada@example.com\r\n");
    const QByteArray alan = exportedCard("N:Turing;Alan;;;\r\nORG:NPL\r\n");
    const QByteArray grace = exportedCard("FN:Grace Hopper\r\nTEL:+1 555 0100\r\n");
    const QByteArray edsger = exportedCard("N:Dijkstra;Edsger;;;\r\n");
    const QString file = QDir(exports).filePath(QStringLiteral("contacts.vcf"));
    ASSERT_TRUE(writeExport(file, ada + alan + grace));
    AddressBook exported(exports);
    window->setAddressBook(&exported);
    const qsizetype before = count(document, QStringLiteral("Client"));

    window->showForWindow(document->mainWindow());
    EXPECT_EQ(window->contactNames(),
              QStringList({QStringLiteral("Ada Lovelace"), QStringLiteral("Alan Turing"), QStringLiteral("Grace Hopper")}));
    window->selectContactRows({0, 1, 2});
    window->importClicked();
    EXPECT_EQ(count(document, QStringLiteral("Client")), before + 3);

    // The same file now starts with a new card, which moves the other three down by one place.
    // They must still be recognised, so a card's identity cannot rest on its position in the file.
    ASSERT_TRUE(writeExport(file, edsger + ada + alan + grace));
    window->showForWindow(document->mainWindow());
    EXPECT_EQ(window->contactNames(), QStringList{QStringLiteral("Edsger Dijkstra")});
    window->selectContactRows({0});
    window->importClicked();
    EXPECT_EQ(count(document, QStringLiteral("Client")), before + 4);

    // The second file repeats the four cards in another order under another name, while the first
    // is still in the folder. With all four imported, neither the file name nor the order may make
    // a card look new.
    ASSERT_TRUE(writeExport(QDir(exports).filePath(QStringLiteral("contacts (1).vcf")), grace + edsger + ada + alan));
    window->showForWindow(document->mainWindow());
    EXPECT_TRUE(window->contactNames().isEmpty());
    window->closeWindow();
    window->setAddressBook(book.get());
}

// Files as exports leave them: cards without their end, two exports joined
// on one line, UTF-16 with a byte order mark; a file too large and one with
// no card are named with the reason, and a list whose every card is a
// client already says so.
TEST_F(ImportWindowTest, OddFilesAreReadAndWhatIsLeftOutIsSaid)
{
    window->closeWindow();
    QTemporaryDir odd;
    // Leaves the card open on purpose: each file below adds END:VCARD, or does not, according to
    // what it tests.
    const auto card = [](const char *name, const char *email) {
        return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:") + name + "\r\nEMAIL:" + email + "\r\n";
    };
    const QByteArray end = "END:VCARD\r\n";
    QByteArray utf16("\xFF\xFE", 2);
    // Writes every UTF-16 unit with its low byte first, as the FF FE mark announces. "Ø" is U+00D8
    // and becomes the bytes D8 00.
    for (const QChar c : QString::fromUtf8(card("Ørsted;Emma;;;", "emma@example.com") + end))
        utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    // Only Bo's card has its end. Anna's is closed by the next BEGIN and Cy's by the end of the
    // file, and all three must be listed.
    ASSERT_TRUE(writeExport(odd.filePath(QStringLiteral("a-unended.vcf")),
                            card("Abel;Anna;;;", "anna@example.com") + card("Berg;Bo;;;", "bo@example.com") + end
                                + card("Carr;Cy;;;", "cy@example.com")));
    ASSERT_TRUE(writeExport(odd.filePath(QStringLiteral("b-joined.vcf")),
                            card("Dahl;Di;;;", "di@example.com") + "END:VCARD" + card("Falk;Fay;;;", "fay@example.com")
                                + end));
    ASSERT_TRUE(writeExport(odd.filePath(QStringLiteral("c-utf16.vcf")), utf16));
    // The padding alone is as large as the limit, so the card in front pushes the file over it.
    // Gus must not be listed although his card is whole: the file is skipped, not read up to the
    // limit.
    ASSERT_TRUE(writeExport(odd.filePath(QStringLiteral("d-big.vcf")),
                            card("Gale;Gus;;;", "gus@example.com") + end + QByteArray(AddressBook::MaxFileSize, ' ')));
    ASSERT_TRUE(writeExport(odd.filePath(QStringLiteral("e-notes.vcf")), "Call Gus back on Monday.\r\n"));
    AddressBook oddBook(odd.path());
    window->setAddressBook(&oddBook);
    window->showForWindow(document->mainWindow());
    EXPECT_EQ(window->contactNames(),
              QStringList({QStringLiteral("Anna Abel"), QStringLiteral("Bo Berg"), QStringLiteral("Cy Carr"),
                           QStringLiteral("Di Dahl"), QStringLiteral("Emma Ørsted"), QStringLiteral("Fay Falk")}));
    EXPECT_TRUE(window->emptyListText().isEmpty());
    EXPECT_EQ(window->omissionsText(),
              QStringLiteral("The file “d-big.vcf” was not read: it is larger than 8 MB. "
                             "The file “e-notes.vcf” holds no cards that could be read."));

    window->selectContactRows({0, 1, 2, 3, 4, 5});
    window->importClicked();
    window->showForWindow(document->mainWindow());
    EXPECT_TRUE(window->contactNames().isEmpty());
    EXPECT_EQ(window->emptyListText(), QStringLiteral("Every card here is already a client of this document."));
    window->closeWindow();

    // Chosen alone, a file says what became of it.
    struct Alone {
        // The text in said is compared as a beginning, since the message for the file without
        // cards goes on with the file's name after the opening quotation mark.
        const char *file;
        QStringList names;
        QString said;
    };
    const QList<Alone> alone = {
        {"c-utf16.vcf", {}, QStringLiteral("Every card here is already a client of this document.")},
        {"d-big.vcf", {}, QStringLiteral("The file “d-big.vcf” was not read: it is larger than 8 MB.")},
        {"e-notes.vcf", {}, QStringLiteral("No cards could be read from the file “")},
    };
    for (const Alone &file : alone) {
        SCOPED_TRACE(file.file);
        // The address book is given a file here instead of a folder. Emma was imported through the
        // folder and must be recognised when her file is opened alone.
        AddressBook one(odd.filePath(QString::fromLatin1(file.file)));
        window->setAddressBook(&one);
        window->showForWindow(document->mainWindow());
        EXPECT_EQ(window->contactNames(), file.names);
        EXPECT_TRUE(window->emptyListText().startsWith(file.said)) << window->emptyListText().toStdString();
        EXPECT_TRUE(window->omissionsText().isEmpty()) << "said once, over the list";
        window->closeWindow();
    }
    window->setAddressBook(book.get());
}

// Cards as other programs write them become clients with every part they
// say: the formatted name where the structured one is missing, the e-mail
// of a card that names no one, the first organisation, every address line.
TEST_F(ImportWindowTest, ClientsOfExportedCardsHaveTheirNamesAndWholeAddresses)
{
    struct Case {
        const char *name;
        QByteArray card;
        QString listed;
        QString fullName;
        QString company;
        QString address;
    };
    // An address without a state puts the postal code before the city, as with Cape Town. The
    // first card folds its address: a line break followed by a space is taken out, which joins
    // "Drive" to ";Raleigh". Text in the extended part comes before the street, on a line of its
    // own, or makes up the whole address.
    const QList<Case> cases = {
        {"FN alone (RFC 2426)",
         "FN:Frank Dawson\r\nORG:Lotus Development Corporation\r\n"
         "ADR;TYPE=WORK,POSTAL,PARCEL:;;6544 Battleford Drive\r\n ;Raleigh;NC;27613-3502;U.S.A.\r\n",
         "Frank Dawson", "Frank Dawson", "Lotus Development Corporation",
         "6544 Battleford Drive, Raleigh, NC, 27613-3502, U.S.A."},
        {"nothing but an e-mail", "EMAIL;TYPE=INTERNET:someone@example.com\r\n", "someone@example.com",
         "someone@example.com", "", ""},
        {"the street in the extended part",
         "N:Doe;Jane;;;\r\nADR;TYPE=WORK:;222 Broadway;Suite 100;New York;NY;98765;USA\r\n", "Jane Doe", "Jane Doe",
         "", "222 Broadway\nSuite 100, New York, NY, 98765, USA"},
        {"the whole address in the extended part",
         "N:Berg;Per;;;\r\nADR;TYPE=HOME:;Storgatan 1\\, 111 22 Stockholm;;;;;\r\n", "Per Berg", "Per Berg", "",
         "Storgatan 1, 111 22 Stockholm"},
        {"two organisations", "N:Olsen;Kari;;;\r\nORG:First AS\r\nORG:Second AS\r\n", "Kari Olsen", "Kari Olsen",
         "First AS", ""},
        {"lines ending in CR CR LF",
         "N:Li;Wei;;;\r\r\nADR;TYPE=HOME:;;Long Street 5;Cape Town;;8001;South Africa\r\r\n", "Wei Li", "Wei Li", "",
         "Long Street 5, 8001, Cape Town, South Africa"},
    };
    window->closeWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(writeExport(folder.filePath(QStringLiteral("card.vcf")), exportedCard(c.card)));
        AddressBook one(folder.path());
        window->setAddressBook(&one);
        window->showForWindow(document->mainWindow());
        // Stops the test if the card is not listed, because row 0 is selected next. Clients of
        // earlier cases stay in the document, so the cards must differ from one another.
        ASSERT_EQ(window->contactNames(), QStringList{c.listed});
        window->selectContactRows({0});
        window->importClicked();
        // The cards carry no UID, so the identifier to look for is the one the book gave the
        // person.
        QVClient *client = clientWithUid(one.people().value(0).uid);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->displayName(), c.listed);
        EXPECT_EQ(client->fullNameValue(), c.fullName);
        EXPECT_EQ(client->companyValue(), c.company);
        EXPECT_EQ(client->addressValue(), c.address);
    }
    window->setAddressBook(book.get());
}
