// The document takes its file again under the open window: after it followed
// the file to where it was moved, after Keep My Version over another
// program's copy, and after Save Where It Was once the file was gone. What
// the user was in the middle of (a client just added, the client bubble still
// open, a project's or an invoice's name being typed, a new line's SKU) is in
// the file the save wrote, the screen goes on with it, and no view, list or
// window holds an object of the context that went.

#include "tests/journeys/MenuJourneyFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVItem.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVProject.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Alert.h"
#include "platform/ui/SavePanel.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVAmountField.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "controls/QVCurrencyPopUp.h"
#include "controls/QVPopUpWindowButton.h"
#include "model/QVCurrency.h"
#include "screens/invoices/QVInvoiceInfoTopView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectInfoTopView.h"
#include "screens/projects/QVProjectsController.h"
#include "templates/FHStockTemplates.h"

#include <QDir>
#include <QSet>

#include <cstdio>

namespace {

enum class FileSwap { FollowedMove, KeepMyVersion, SaveWhereItWas };

class FileSwapJourneyBase : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        MenuJourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        installApplicationMenu();
        if (HasFatalFailure())
            return;
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            asked.append(alert.messageText());
            return int(platform::Alert::FirstButtonReturn);
        });
        // No save panel is expected; one that came would wait for an answer.
        platform::SavePanel::setResponderForTesting([this](const platform::SavePanel &) {
            ++panels;
            return QList<QUrl>();
        });
    }

    void TearDown() override
    {
        platform::Alert::setResponderForTesting({});
        platform::SavePanel::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
    }

    // Does to the file what the swap needs, then presses Ctrl+S in the
    // document's window: the save takes the file again.
    void swapFileAndSave(FileSwap swap)
    {
        const QString path = document->filePath();
        QString expectedPath = path;
        QString question;
        switch (swap) {
        case FileSwap::FollowedMove:
            expectedPath = moveFile();
            break;
        case FileSwap::KeepMyVersion: {
            const QString theirs = dir.filePath(QStringLiteral("theirs.qvdb"));
            ASSERT_TRUE(QFile::copy(FHStockTemplates::storePath(FHStockTemplates::SampleStoreName), theirs));
            QFile::setPermissions(theirs, QFile::ReadOwner | QFile::WriteOwner);
            ASSERT_EQ(std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()), 0);
            question = QStringLiteral("The document “Sample” was replaced by another program.");
            break;
        }
        case FileSwap::SaveWhereItWas:
            // As when it went to another disk: the name leads nowhere.
            ASSERT_TRUE(QFile::remove(path));
            question = QStringLiteral("The document “Sample” can no longer be found.");
            break;
        }
        asked.clear();
        QTest::keyClick(handleOf(window), Qt::Key_S, Qt::ControlModifier);
        settle();
        EXPECT_EQ(asked, question.isEmpty() ? QStringList() : QStringList{question});
        EXPECT_EQ(panels, 0);
        EXPECT_EQ(document->filePath(), expectedPath);
        EXPECT_FALSE(document->isFileGoneOrReplaced());
        EXPECT_FALSE(document->isDocumentEdited());
    }

    // Moves the file within its disk, as a file manager does; where to.
    QString moveFile()
    {
        const QString to = dir.filePath(QStringLiteral("other/Sample.qvdb"));
        EXPECT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("other"))));
        EXPECT_EQ(std::rename(QFile::encodeName(document->filePath()).constData(), QFile::encodeName(to).constData()), 0);
        return to;
    }

    // The values of one key of every object of the entity, as another
    // reader of the document's file finds them.
    QStringList valuesInFile(const QString &entity, const QString &key) const
    {
        platform::PersistentStore::Options options;
        options.createIfMissing = false;
        options.readOnly = true;
        std::shared_ptr<platform::PersistentStore> store =
            platform::PersistentStore::open(document->filePath(), document->managedObjectModel(), options, nullptr);
        if (!store)
            return {QStringLiteral("<unreadable>")};
        std::unique_ptr<platform::Context> context =
            platform::Context::create(store, platform::Context::ConcurrencyType::Confinement);
        QStringList values;
        for (platform::ManagedObject *object : context->executeFetchRequest(platform::FetchRequest(entity)))
            values.append(object->valueForKey(key).toString());
        return values;
    }

    // Whether every object the values hold is one of the document's context
    // now (asked without touching them: an object of the old one is gone).
    bool allOfTheContext(const QVariantList &values) const
    {
        const platform::ObjectList registered = document->managedObjectContext()->registeredObjects();
        const QSet<platform::ManagedObject *> current(registered.begin(), registered.end());
        for (const QVariant &value : values)
            if (platform::ManagedObject *object = platform::StoreValues::toObject(value); object && !current.contains(object))
                return false;
        return true;
    }
    bool ofTheContext(platform::ManagedObject *object) const
    {
        return allOfTheContext({platform::StoreValues::fromObject(object)});
    }

    // The lists and windows of every screen built hold only objects of the
    // context now.
    void expectNothingOfTheOldContext()
    {
        if (QVClientsController *clients = document->loadedScreen(QVDocument::Screen::Clients)
                                               ? document->clientsController()
                                               : nullptr) {
            EXPECT_TRUE(allOfTheContext(clients->clientView()->items()));
            EXPECT_TRUE(allOfTheContext(clients->clientView()->displayItems()));
            if (QVClientAddWindow *bubble = qobject_cast<QVClientAddWindow *>(clients->clientAddWindowController())) {
                EXPECT_TRUE(ofTheContext(bubble->client()));
            }
            EXPECT_TRUE(ofTheContext(clients->projectsClient()));
            EXPECT_TRUE(ofTheContext(clients->invoicesClient()));
        }
        if (document->loadedScreen(QVDocument::Screen::Invoices)) {
            QVInvoicesController *invoices = document->invoicesController();
            EXPECT_TRUE(ofTheContext(invoices->openInvoice()));
            if (QVInvoiceAddPaymentWindow *payment = invoices->addPaymentWindowIfMade()) {
                EXPECT_TRUE(ofTheContext(payment->invoice()));
            }
            if (QVInvoiceView *lines = invoices->infoView()) {
                EXPECT_TRUE(allOfTheContext(lines->items()));
                EXPECT_TRUE(allOfTheContext(lines->displayItems()));
                EXPECT_TRUE(ofTheContext(lines->invoice()));
            }
        }
        if (document->loadedScreen(QVDocument::Screen::Projects)) {
            QVProjectsController *projects = document->projectsController();
            EXPECT_TRUE(ofTheContext(projects->project()));
            EXPECT_TRUE(ofTheContext(projects->infoProject()));
        }
    }

    // The clients screen shown once before: its list holds the clients
    // while another screen is on show.
    void visitClients()
    {
        document->groupsController()->selectClients();
        settle();
        ASSERT_FALSE(document->clientsController()->clientView()->items().isEmpty());
    }

    void clickAddButton()
    {
        QVStatusBarButton *add = document->statusBarController()->addButton();
        ASSERT_TRUE(add && add->isVisible());
        click(add);
    }

    QVClientAddWindow *openNewClientBubble()
    {
        document->groupsController()->selectClients();
        wait(50);
        QVClientView *list = document->clientsController()->clientView();
        if (!list || !list->lastItem())
            return nullptr;
        click(list->lastItem());
        QVClientAddWindow *bubble = document->clientsController()->clientAddWindow();
        if (!bubble || !waitFor([&] { return bubble->isVisible() && QApplication::activeWindow() == bubble; }))
            return nullptr;
        return bubble;
    }

    QVClient *shownClientNamed(const QString &name) const
    {
        for (const QVariant &value : document->clientsController()->clientView()->displayItems())
            if (auto *client = dynamic_cast<QVClient *>(platform::StoreValues::toObject(value));
                client && client->fullNameValue() == name)
                return client;
        return nullptr;
    }

    QStringList asked;
    int panels = 0;
};

class FileSwapJourney : public FileSwapJourneyBase, public ::testing::WithParamInterface<FileSwap> {
protected:
    void swapFileAndSave() { FileSwapJourneyBase::swapFileAndSave(GetParam()); }
};

using FileSwapAutosaveJourney = FileSwapJourneyBase;

TEST_P(FileSwapJourney, AClientAddedJustBeforeIsSavedAndListed)
{
    QVClientAddWindow *bubble = openNewClientBubble();
    ASSERT_NE(bubble, nullptr);
    type(QStringLiteral("Client Just Added"));
    click(bubble->doneButton());
    ASSERT_FALSE(bubble->isVisible());
    // At once, while the new row is still being settled.
    swapFileAndSave();
    wait(600);

    EXPECT_EQ(valuesInFile(QStringLiteral("Client"), QStringLiteral("fullName")).count(QStringLiteral("Client Just Added")), 1);
    expectNothingOfTheOldContext();
    QVClient *shown = shownClientNamed(QStringLiteral("Client Just Added"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->managedObjectContext(), document->managedObjectContext());
}

TEST_P(FileSwapJourney, TheOpenClientBubbleHasItsTypingSavedAndHoldsNothingOld)
{
    QVClientAddWindow *bubble = openNewClientBubble();
    ASSERT_NE(bubble, nullptr);
    type(QStringLiteral("Client Being Typed"));
    swapFileAndSave();
    wait(100);

    // What was typed is in the file the save wrote.
    EXPECT_EQ(valuesInFile(QStringLiteral("Client"), QStringLiteral("fullName")).count(QStringLiteral("Client Being Typed")), 1);
    expectNothingOfTheOldContext();
    if (bubble->isVisible())
        click(bubble->doneButton());
    EXPECT_FALSE(bubble->isVisible());
    expectNothingOfTheOldContext();
    ASSERT_NE(shownClientNamed(QStringLiteral("Client Being Typed")), nullptr);

    // Saved again as usual: still one such client.
    showAndActivate(window);
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(valuesInFile(QStringLiteral("Client"), QStringLiteral("fullName")).count(QStringLiteral("Client Being Typed")), 1);
}

TEST_P(FileSwapJourney, ANewClientRowWithNothingTypedLeavesNoClient)
{
    const qsizetype saved = valuesInFile(QStringLiteral("Client"), QStringLiteral("fullName")).size();
    QVClientAddWindow *bubble = openNewClientBubble();
    ASSERT_NE(bubble, nullptr);
    QVClientView *list = document->clientsController()->clientView();
    ASSERT_NE(list->newlyAddedRowIndex(), QVTableView::NotFound);
    swapFileAndSave();
    wait(100);

    EXPECT_EQ(valuesInFile(QStringLiteral("Client"), QStringLiteral("fullName")).size(), saved);
    expectNothingOfTheOldContext();
    EXPECT_FALSE(bubble->isVisible() && bubble->hasClient() && !bubble->isEditingNewClient());
    EXPECT_EQ(document->managedObjectContext()->countForFetchRequest(platform::FetchRequest(QStringLiteral("Client"))),
              saved);
    // The list goes on: another new row opens the bubble again.
    showAndActivate(window);
    if (!bubble->isVisible()) {
        click(list->lastItem());
        EXPECT_TRUE(waitFor([&] { return bubble->isVisible(); }));
    }
    type(QStringLiteral("Client After"));
    click(bubble->doneButton());
    EXPECT_NE(shownClientNamed(QStringLiteral("Client After")), nullptr);
}

TEST_P(FileSwapJourney, AProjectNameBeingTypedIsSavedAndStaysOnShow)
{
    visitClients();
    document->groupsController()->selectProjects();
    settle();
    clickAddButton();
    QVProjectsController *projects = document->projectsController();
    ASSERT_NE(projects->infoProject(), nullptr);
    ZVTextField *name = projects->topView()->projectNameField()->field();
    ASSERT_EQ(window->firstResponder(), name);
    type(QStringLiteral("Project Being Typed"));
    swapFileAndSave();
    wait(100);

    EXPECT_EQ(valuesInFile(QStringLiteral("Project"), QStringLiteral("name")).count(QStringLiteral("Project Being Typed")), 1);
    expectNothingOfTheOldContext();
    QVProject *shown = projects->infoProject();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name(), QStringLiteral("Project Being Typed"));
    EXPECT_EQ(projects->topView()->project(), shown);
}

TEST_P(FileSwapJourney, AnInvoiceNumberBeingTypedIsSavedAndStaysOnShow)
{
    visitClients();
    document->groupsController()->selectInvoices();
    settle();
    clickAddButton();
    QVInvoicesController *invoices = document->invoicesController();
    ASSERT_TRUE(invoices->isInInvoicesInfoView());
    ZVTextField *number = invoices->topView()->idField()->field();
    ASSERT_EQ(window->firstResponder(), number);
    type(QStringLiteral("INV-TYPED"));
    swapFileAndSave();
    wait(100);

    EXPECT_EQ(valuesInFile(QStringLiteral("Invoice"), QStringLiteral("identification")).count(QStringLiteral("INV-TYPED")), 1);
    expectNothingOfTheOldContext();
    ASSERT_TRUE(invoices->isInInvoicesInfoView());
    ASSERT_NE(invoices->openInvoice(), nullptr);
    EXPECT_EQ(invoices->openInvoice()->identification(), QStringLiteral("INV-TYPED"));
}

TEST_P(FileSwapJourney, ANewLineBeingTypedIsSavedAndStaysOnShow)
{
    visitClients();
    QVInvoice *invoice = invoiceWithLines();
    ASSERT_NE(invoice, nullptr);
    const QString number = invoice->identification();
    document->groupsController()->selectInvoices();
    settle();
    QVInvoicesController *invoices = document->invoicesController();
    invoices->switchToInvoiceInfoView(invoice);
    settle();
    const qsizetype lines = invoice->items().size();
    clickAddButton();
    QVInvoiceView *list = invoices->infoView();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->newlyAddedRowIndex(), QVTableView::NotFound);
    type(QStringLiteral("SKU-TYPED"));
    swapFileAndSave();
    wait(100);

    EXPECT_EQ(valuesInFile(QStringLiteral("Item"), QStringLiteral("sku")).count(QStringLiteral("SKU-TYPED")), 1);
    expectNothingOfTheOldContext();
    QVInvoice *open = invoices->openInvoice();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->identification(), number);
    EXPECT_EQ(open->items().size(), lines + 1);
    QStringList skus;
    for (const QVariant &value : list->displayItems())
        if (auto *line = dynamic_cast<QVItem *>(platform::StoreValues::toObject(value)))
            skus.append(line->sku());
    EXPECT_TRUE(skus.contains(QStringLiteral("SKU-TYPED"))) << skus.join(u',').toStdString();
}

// The Add Payment panel stays open when an autosave follows the file to
// where it was moved: what was typed in it stays, and Done pays the invoice
// of the document as it is now.
TEST_F(FileSwapAutosaveJourney, TheOpenPaymentPanelGoesOnWithTheInvoiceFoundAgain)
{
    visitClients();
    QVInvoicesController *invoices = document->invoicesController();
    document->groupsController()->selectInvoices();
    settle();
    QVInvoice *unpaid = nullptr;
    for (QVInvoice *invoice : document->database()->getInvoices())
        if (!unpaid && invoice->left() > platform::Decimal())
            unpaid = invoice;
    ASSERT_NE(unpaid, nullptr);
    // An edit not saved yet, for the autosave to write.
    const QString number = unpaid->identification() + QStringLiteral("-P");
    unpaid->setIdentification(number);
    const qsizetype payments = valuesInFile(QStringLiteral("Payment"), QStringLiteral("currencyCode")).size();
    invoices->switchToInvoiceInfoView(unpaid);
    settle();
    invoices->actionAddPayment(nullptr);
    settle();
    QVInvoiceAddPaymentWindow *panel = invoices->addPaymentWindowIfMade();
    ASSERT_TRUE(panel && panel->isVisible());
    ZVTextField *amount = panel->amountField()->field()->field();
    amount->setText(QStringLiteral("7"));
    const QString currency = panel->amountField()->button()->selectedCurrency()->code();

    const QString moved = moveFile();
    bool finished = false;
    platform::StoreError failure;
    document->autosaveWithImplicitCancellability(false, [&](const platform::StoreError &error) {
        finished = true;
        failure = error;
    });
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_TRUE(failure.message().isEmpty()) << failure.message().toStdString();
    settle();
    EXPECT_EQ(document->filePath(), moved);

    ASSERT_TRUE(panel->isVisible());
    expectNothingOfTheOldContext();
    ASSERT_NE(panel->invoice(), nullptr);
    EXPECT_EQ(panel->invoice()->identification(), number);
    EXPECT_EQ(amount->text(), QStringLiteral("7"));
    ASSERT_NE(panel->amountField()->button()->selectedCurrency(), nullptr);
    EXPECT_EQ(panel->amountField()->button()->selectedCurrency()->code(), currency);
    click(panel->doneButton());
    EXPECT_FALSE(panel->isVisible());
    platform::StoreError error;
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    EXPECT_EQ(valuesInFile(QStringLiteral("Payment"), QStringLiteral("currencyCode")).size(), payments + 1);
}

INSTANTIATE_TEST_SUITE_P(Swaps, FileSwapJourney,
                         ::testing::Values(FileSwap::FollowedMove, FileSwap::KeepMyVersion, FileSwap::SaveWhereItWas),
                         [](const ::testing::TestParamInfo<FileSwap> &info) {
                             switch (info.param) {
                             case FileSwap::FollowedMove:
                                 return std::string("FollowedMove");
                             case FileSwap::KeepMyVersion:
                                 return std::string("KeepMyVersion");
                             case FileSwap::SaveWhereItWas:
                                 return std::string("SaveWhereItWas");
                             }
                             return std::string();
                         });

} // namespace
