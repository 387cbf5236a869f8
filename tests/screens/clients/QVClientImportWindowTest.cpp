// The address-book import: the people of the vCard folder not yet imported,
// by display name, the groups and the filter, and the clients an import
// makes, which leave the list until they are deleted.

#include "tests/app/QVDocumentTestFixture.h"

#include "app/QVGroupsController.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "platform/services/AddressBook.h"
#include "screens/clients/QVClientImportWindow.h"
#include "screens/clients/QVClientsController.h"
#include "tests/platform/services/VCardFixtures.h"

#include <QDir>

using platform::AddressBook;
using platform::AddressBookPerson;

namespace {

// The crafted card's name, shell characters and all.
const QString kCrafted = QStringLiteral("$(reboot) `id` O'Brien\"; rm -rf ~");

class ImportWindowTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("config")));
        folder = dir.filePath(QStringLiteral("contacts"));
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
        window->setAddressBook(book.get());
        window->showForWindow(document->mainWindow());
    }
    void TearDown() override
    {
        if (window)
            window->closeWindow();
        QVDocumentFixture::TearDown();
        platform::UserDefaults::setStandardFolder(QString());
    }
    QVClient *clientWithUid(const QString &uid) const
    {
        for (QVClient *client : database->getClients())
            if (client->abUID() == uid)
                return client;
        return nullptr;
    }

    QString folder;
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
    EXPECT_EQ(window->contactNames(),
              QStringList({kCrafted, QStringLiteral("Anna Berg"), QStringLiteral("Joánne Li"),
                           QStringLiteral("Northwind Traders"), QStringLiteral("Zoe Zed")}));
    EXPECT_FALSE(window->isImportEnabled());
    window->selectContactRows({0});
    EXPECT_TRUE(window->isImportEnabled());
    QStringList groups;
    for (const platform::AddressBookGroup &group : window->groups())
        groups.append(group.name);
    EXPECT_EQ(groups, QStringList({QStringLiteral("Clients 2026"), QStringLiteral("Friends"), QStringLiteral("Work"),
                                   QStringLiteral("Work,Past")}));
    const QString shots = qEnvironmentVariableIsEmpty("BILLWRIGHT_SCREENSHOTS")
                              ? QDir::tempPath()
                              : qEnvironmentVariable("BILLWRIGHT_SCREENSHOTS");
    EXPECT_TRUE(window->grab().toImage().save(QDir(shots).filePath(QStringLiteral("billwright-client-import.png"))));
    window->selectGroupRow(1);
    EXPECT_EQ(window->contactNames(), QStringList({QStringLiteral("Anna Berg"), QStringLiteral("Northwind Traders")}));
    window->selectGroupRow(3);
    EXPECT_EQ(window->contactNames(), QStringList({QStringLiteral("Joánne Li")}));
}

TEST_F(ImportWindowTest, TheFilterIsLiteralAndIgnoresCaseAndAccents)
{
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
        window->setFilterText(QString::fromUtf8(c.text));
        EXPECT_EQ(window->contactNames(), c.expected) << c.text;
    }
}

TEST_F(ImportWindowTest, NamesFollowTheCardAndTheOrdering)
{
    AddressBookPerson anna;
    anna.firstName = QStringLiteral("Anna");
    anna.lastName = QStringLiteral("Berg");
    EXPECT_EQ(QVClientImportWindow::fullNameForPerson(anna, 0), QStringLiteral("Anna Berg"));
    EXPECT_EQ(QVClientImportWindow::fullNameForPerson(anna, AddressBook::LastNameFirstOrdering),
              QStringLiteral("Berg Anna"));
    AddressBookPerson company = anna;
    company.isCompany = true;
    company.organization = QStringLiteral("Berg AB");
    EXPECT_EQ(QVClientImportWindow::displayNameForPerson(company, 0), QStringLiteral("Berg AB"));
    company.organization.clear();
    EXPECT_EQ(QVClientImportWindow::displayNameForPerson(company, 0), QStringLiteral("Anna Berg"));
    AddressBookPerson orgOnly;
    orgOnly.organization = QStringLiteral("Lone Org");
    EXPECT_EQ(QVClientImportWindow::displayNameForPerson(orgOnly, 0), QStringLiteral("Lone Org"));
    EXPECT_EQ(QVClientImportWindow::displayNameForPerson(AddressBookPerson(), 0), QString());

    AddressBookPerson address;
    address.addresses.append({QStringLiteral("Long Street 5"), QString(), QStringLiteral("4000"),
                              QStringLiteral("South Africa")});
    EXPECT_EQ(QVClientImportWindow::addressForPerson(address), QStringLiteral("Long Street 5, 4000, South Africa"));
    address.addresses[0] = {QString(), QString(), QString(), QString()};
    EXPECT_EQ(QVClientImportWindow::addressForPerson(address), QString());
}

TEST_F(ImportWindowTest, ImportMakesClientsThatLeaveTheListUntilDeleted)
{
    const qsizetype before = count(document, QStringLiteral("Client"));
    window->selectContactRows({0, 1, 2, 3, 4});
    window->importClicked();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(count(document, QStringLiteral("Client")), before + 5);

    QVClient *anna = clientWithUid(QStringLiteral("anna-berg"));
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->fullNameValue(), QStringLiteral("Anna Berg"));
    EXPECT_EQ(anna->companyValue(), QStringLiteral("Berg, Hansen & Co;Nord"));
    EXPECT_EQ(anna->emailValue(), QStringLiteral("anna@example.com")) << "the first of two";
    EXPECT_EQ(anna->phoneValue(), QStringLiteral("+46 70 123 4567"));
    EXPECT_EQ(anna->addressValue(), QStringLiteral("Storgatan 1, 2 tr, 111 22, Stockholm, Sweden"));
    EXPECT_FALSE(anna->photoValue().isNull());
    EXPECT_FALSE(anna->isCompanyValue().value_or(true));

    QVClient *joanne = clientWithUid(QStringLiteral("joanne-li"));
    ASSERT_NE(joanne, nullptr);
    EXPECT_EQ(joanne->fullNameValue(), QStringLiteral("Joánne Li"));
    EXPECT_EQ(joanne->addressValue(), QStringLiteral("Long Street 5\r\nBack House, 4000, South Africa"));
    EXPECT_TRUE(joanne->emailValue().isEmpty());
    EXPECT_TRUE(joanne->photoValue().isNull());

    QVClient *northwind = clientWithUid(QStringLiteral("urn:uuid:northwind"));
    ASSERT_NE(northwind, nullptr);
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
    database->deleteObject(joanne);
    window->updateContacts();
    EXPECT_EQ(window->contactNames(), QStringList({QStringLiteral("Joánne Li")}));
}

TEST_F(ImportWindowTest, AnEmptyAddressBookHasTheRootAloneAndNothingToImport)
{
    window->closeWindow();
    AddressBook empty(dir.filePath(QStringLiteral("nothing-here")));
    window->setAddressBook(&empty);
    window->showForWindow(document->mainWindow());
    EXPECT_TRUE(window->groups().isEmpty());
    EXPECT_TRUE(window->contactNames().isEmpty());
    EXPECT_FALSE(window->isImportEnabled());
    window->closeWindow();
    window->setAddressBook(book.get());
}
