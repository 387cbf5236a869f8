// The document takes its file again under the open window: after it followed
// the file to where it was moved, after Keep My Version over another
// program's copy, and after Save Where It Was once the file was gone. What
// the user was in the middle of (a client just added, the client bubble still
// open, a project's or an invoice's name being typed, a new line's SKU) is in
// the file the save wrote, the screen goes on with it, and no view, list or
// window holds an object of the context that went.

#include "tests/journeys/MenuJourneyFixture.h"
#include "tests/journeys/FileAlone.h"
#include "SqliteShell.h"

#include "app/QVGroupsController.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVClientsPopUp.h"
#include "controls/QVCalendarPopUpPicker.h"
#include "controls/QVCalendarPopUpWindow.h"
#include "controls/QVDatePicker.h"
#include "controls/QVPopUpButton.h"
#include "controls/QVPopUpWindow.h"
#include "model/QVPayment.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "platform/services/AddressBook.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewTableView.h"
#include "preferences/QVPreferencesController.h"
#include "preferences/YRPrefsPanel.h"
#include "screens/clients/QVClientImportWindow.h"
#include "screens/projects/QVNewTimerWindow.h"
#include "screens/projects/QVStatusMenuController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVTextField.h"
#include "kit/ZVButton.h"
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
#include "platform/ui/StoreWorkPanel.h"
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

#include <QCryptographicHash>
#include <QProcess>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

enum class FileSwap { FollowedMove, KeepMyVersion, SaveWhereItWas };

class FileSwapJourneyBase : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        if (!setUpAnsweringAlerts())
            return;
        // No save panel is expected; one that came would wait for an answer.
        platform::SavePanel::setResponderForTesting([this](const platform::SavePanel &) {
            ++panels;
            return QList<QUrl>();
        });
    }

    void TearDown() override
    {
        // The windows every document shares must not stay bound to this one.
        if (QVPreferencesController *prefs = QVPreferencesController::existingInstance()) {
            prefs->hide();
            prefs->setPrefDoc(nullptr);
            prefs->window()->orderOut();
        }
        if (QVCalendarPopUpWindow *calendar = QVDatePicker::calendarPopUp())
            calendar->closeWindow();
        if (QVClientsController *clients = document ? document->clientsController() : nullptr)
            if (QVClientImportWindow *import = clients->clientImportWindow())
                import->closeWindow();
        platform::UserDefaults::setStandardFolder(QString());
        platform::Alert::setResponderForTesting({});
        platform::SavePanel::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
    }

    // Does to the file what the swap needs: where the file is then, and the
    // question the save asks about it (none for a followed move).
    void changeFileForSwap(FileSwap swap, QString *expectedPath, QString *question)
    {
        const QString path = document->filePath();
        *expectedPath = path;
        question->clear();
        switch (swap) {
        case FileSwap::FollowedMove:
            *expectedPath = moveFile();
            break;
        case FileSwap::KeepMyVersion: {
            const QString theirs = dir.filePath(QStringLiteral("theirs.qvdb"));
            ASSERT_TRUE(QFile::copy(FHStockTemplates::storePath(FHStockTemplates::SampleStoreName), theirs));
            QFile::setPermissions(theirs, QFile::ReadOwner | QFile::WriteOwner);
            ASSERT_EQ(std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()), 0);
            *question = QStringLiteral("The document “Sample” was replaced by another program.");
            break;
        }
        case FileSwap::SaveWhereItWas:
            // As when it went to another disk: the name leads nowhere.
            ASSERT_TRUE(QFile::remove(path));
            *question = QStringLiteral("The document “Sample” can no longer be found.");
            break;
        }
        asked.clear();
    }

    // Does to the file what the swap needs, then presses Ctrl+S in the
    // document's window: the save takes the file again.
    void swapFileAndSave(FileSwap swap)
    {
        QString expectedPath;
        QString question;
        ASSERT_NO_FATAL_FAILURE(changeFileForSwap(swap, &expectedPath, &question));
        QTest::keyClick(handleOf(window), Qt::Key_S, Qt::ControlModifier);
        settle();
        EXPECT_EQ(asked, question.isEmpty() ? QStringList() : QStringList{question});
        EXPECT_EQ(panels, 0);
        EXPECT_EQ(document->filePath(), expectedPath);
        EXPECT_FALSE(document->isFileGoneOrReplaced());
        EXPECT_FALSE(document->isDocumentEdited());
    }

    // The same swap made by the autosave, as when a window that keeps the
    // others waiting (a panel, a modal window) is open: an edit not saved
    // yet gives it something to write.
    void swapFileByAutosave(FileSwap swap)
    {
        QVInvoice *invoice = document->database()->getInvoices().value(0);
        ASSERT_NE(invoice, nullptr);
        invoice->setIdentification(invoice->identification() + QStringLiteral("-A"));
        QString expectedPath;
        QString question;
        ASSERT_NO_FATAL_FAILURE(changeFileForSwap(swap, &expectedPath, &question));
        ASSERT_NO_FATAL_FAILURE(autosave(true));
        EXPECT_EQ(asked, question.isEmpty() ? QStringList() : QStringList{question});
        EXPECT_EQ(panels, 0);
        EXPECT_EQ(document->filePath(), expectedPath);
        EXPECT_FALSE(document->isFileGoneOrReplaced());
    }

    // An autosave of the document, finished without an error, and what
    // it queued delivered.
    void autosave(bool implicitlyCancellable)
    {
        bool finished = false;
        platform::StoreError failure;
        document->autosaveWithImplicitCancellability(implicitlyCancellable, [&](const platform::StoreError &error) {
            finished = true;
            failure = error;
        });
        ASSERT_TRUE(waitFor([&] { return finished; }));
        EXPECT_TRUE(failure.message().isEmpty()) << failure.message().toStdString();
        settle();
    }

    // Ctrl+S in the document's window, the others closed.
    void saveInWindow()
    {
        showAndActivate(window);
        key(Qt::Key_S, Qt::ControlModifier);
        settle();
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

    // One value of the object of the entity whose `key` is `value`, as
    // another reader of the document's file finds it.
    QVariant valueInFile(const QString &entity, const QString &key, const QString &value, const QString &wanted) const
    {
        platform::PersistentStore::Options options;
        options.createIfMissing = false;
        options.readOnly = true;
        std::shared_ptr<platform::PersistentStore> store =
            platform::PersistentStore::open(document->filePath(), document->managedObjectModel(), options, nullptr);
        if (!store)
            return QStringLiteral("<unreadable>");
        std::unique_ptr<platform::Context> context =
            platform::Context::create(store, platform::Context::ConcurrencyType::Confinement);
        for (platform::ManagedObject *object : context->executeFetchRequest(platform::FetchRequest(entity)))
            if (object->valueForKey(key).toString() == value)
                return object->valueForKey(wanted);
        return QStringLiteral("<none>");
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

    // The invoices screen shown after the clients screen; the first invoice
    // with something left to pay, if any.
    QVInvoice *invoicesShownAfterTheClients()
    {
        visitClients();
        document->groupsController()->selectInvoices();
        settle();
        for (QVInvoice *invoice : document->database()->getInvoices())
            if (invoice->left() > platform::Decimal())
                return invoice;
        return nullptr;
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
    QVInvoicesController *invoices = document->invoicesController();
    QVInvoice *unpaid = invoicesShownAfterTheClients();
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
    ASSERT_NO_FATAL_FAILURE(autosave(false));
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

// The calendar opened from the invoice's date closes as the file is taken
// again (the date in the field is the invoice's already: nothing is left to
// commit); opened again, a day picked in it dates the invoice as it is now.
TEST_P(FileSwapJourney, TheOpenCalendarClosesAndThenDatesTheInvoiceFoundAgain)
{
    visitClients();
    QVInvoice *invoice = document->database()->getInvoices().value(0);
    ASSERT_NE(invoice, nullptr);
    const QString number = invoice->identification();
    document->groupsController()->selectInvoices();
    settle();
    QVInvoicesController *invoices = document->invoicesController();
    invoices->switchToInvoiceInfoView(invoice);
    invoices->expandInfoTopView();
    settle();
    ASSERT_NE(invoices->topView(), nullptr);
    QVBlueDatePicker *date = invoices->topView()->dateField();
    ASSERT_NE(date, nullptr);
    click(date);
    QVCalendarPopUpWindow *calendar = QVDatePicker::calendarPopUp();
    ASSERT_TRUE(waitFor([&] { return calendar && calendar->isVisible(); }));
    swapFileAndSave();
    wait(100);

    EXPECT_FALSE(calendar->isVisible()) << "the calendar hangs under a field of the old objects";
    expectNothingOfTheOldContext();
    QVInvoice *open = invoices->openInvoice();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->identification(), number);

    // A day of the month after, picked in the calendar opened again.
    showAndActivate(window);
    date = invoices->topView()->dateField();
    ASSERT_NE(date, nullptr);
    if (!calendar->isVisible())
        click(date);
    ASSERT_TRUE(waitFor([&] { return calendar->isVisible(); }));
    QVCalendarPopUpPicker *picker = calendar->picker();
    const auto at = [](platform::View *view, const QRectF &rect) { return view->widgetPointFromView(rect.center()).toPoint(); };
    click(picker, at(picker, picker->nextMonthRect()));
    // The third week of the grid is always of the month shown.
    const platform::Date day = picker->dateInCell(2, 3);
    click(picker, at(picker, picker->cellRect(2, 3)));
    EXPECT_FALSE(calendar->isVisible());
    ASSERT_TRUE(open->date().has_value());
    EXPECT_EQ(open->date()->toDateTime().date(), day.toDateTime().date());
    saveInWindow();
    EXPECT_EQ(valueInFile(QStringLiteral("Invoice"), QStringLiteral("identification"), number, QStringLiteral("date")).toString(),
              open->valueForKey(QStringLiteral("date")).toString());
}

// The calendar opened from the date of the Add Payment panel, which stays
// open across the swap, closes with it too: it hangs under no field of the
// old objects. Opened again, the day picked in it dates the payment that
// Done makes on the invoice found again.
TEST_P(FileSwapJourney, TheCalendarOfThePaymentPanelClosesAndThenDatesThePayment)
{
    QVInvoicesController *invoices = document->invoicesController();
    QVInvoice *unpaid = invoicesShownAfterTheClients();
    ASSERT_NE(unpaid, nullptr);
    const QString number = unpaid->identification();
    const qsizetype payments = unpaid->payments().size();
    invoices->switchToInvoiceInfoView(unpaid);
    settle();
    invoices->actionAddPayment(nullptr);
    settle();
    QVInvoiceAddPaymentWindow *panel = invoices->addPaymentWindowIfMade();
    ASSERT_TRUE(panel && panel->isVisible());
    QVCalendarPopUpWindow *calendar = QVDatePicker::calendarPopUp();
    // The calendar button at the field's end.
    click(panel->datePicker()->button());
    ASSERT_TRUE(waitFor([&] { return calendar && calendar->isVisible(); }));
    swapFileByAutosave(GetParam());

    EXPECT_FALSE(calendar->isVisible()) << "the calendar stays open across the swap";
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(ofTheContext(panel->invoice()));
    expectNothingOfTheOldContext();

    if (!calendar->isVisible())
        click(panel->datePicker()->button());
    ASSERT_TRUE(waitFor([&] { return calendar->isVisible(); }));
    QVCalendarPopUpPicker *picker = calendar->picker();
    const auto at = [](platform::View *view, const QRectF &rect) { return view->widgetPointFromView(rect.center()).toPoint(); };
    click(picker, at(picker, picker->previousMonthRect()));
    const platform::Date day = picker->dateInCell(2, 3);
    click(picker, at(picker, picker->cellRect(2, 3)));
    EXPECT_FALSE(calendar->isVisible());
    click(panel->doneButton());
    EXPECT_FALSE(panel->isVisible());
    QVInvoice *paid = invoices->openInvoice();
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid->identification(), number);
    ASSERT_EQ(paid->payments().size(), payments + 1);
    QVPayment *made = nullptr;
    for (QVPayment *payment : paid->payments())
        if (payment->date() && payment->date()->toDateTime().date() == day.toDateTime().date())
            made = payment;
    EXPECT_NE(made, nullptr) << "the payment has the day picked";
    saveInWindow();
}

// A tax rate being typed in the preferences when an autosave takes the file
// again is in the file, and the table goes on with the taxes as they are now.
TEST_P(FileSwapJourney, ATaxRateBeingTypedInThePreferencesIsSavedAndTheTableGoesOn)
{
    QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
    prefs->setPrefDoc(document);
    prefs->show();
    showAndActivate(prefs->window());
    YRPrefsPanel *panel = prefs->panel();
    const auto showPane = [&](const QString &identifier) {
        for (int i = 0; i < panel->numberOfItems(); ++i)
            if (panel->itemIdentifier(i) == identifier)
                click(panel, panel->widgetPointFromView(panel->itemRect(i).center()).toPoint());
        return prefs->currentTabIdentifier() == identifier;
    };
    const auto currenciesShown = [&] {
        QVariantList shown;
        for (QVCurrency *currency : prefs->currencies())
            shown.append(platform::StoreValues::fromObject(currency));
        return shown;
    };
    // The currencies were shown before: their list stays filled meanwhile.
    ASSERT_TRUE(showPane(QVPreferencesController::CurrenciesPane));
    ASSERT_FALSE(prefs->currencies().isEmpty());
    ASSERT_TRUE(showPane(QVPreferencesController::TaxesPane));
    ASSERT_TRUE(document->preferences()->taxesEnabled().value_or(false)) << "the sample charges taxes";
    const auto rowNamed = [&](const QString &name) {
        for (int row = 0; row < prefs->taxes().size(); ++row)
            if (prefs->taxes().at(row)->name() == name)
                return row;
        return -1;
    };
    const int vat = rowNamed(QStringLiteral("VAT"));
    ASSERT_GE(vat, 0) << "the sample has a VAT";
    platform::ViewTableView *table = prefs->taxesTable();
    const QPoint rate = table->widgetPointFromView(table->frameOfCellAtColumn(1, vat).center()).toPoint();
    // A click selects the row, a second one edits the cell.
    click(table, rate);
    click(table, rate);
    auto *field = dynamic_cast<platform::TextField *>(table->viewAtColumn(1, vat, false));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(prefs->window()->firstResponder(), field);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("17"));
    swapFileByAutosave(GetParam());

    const platform::Decimal typed = platform::Decimal::fromString(QStringLiteral("0.17"));
    QVTax *found = nullptr;
    for (QVTax *tax : document->database()->getTaxesSortedByName())
        if (tax->name() == QStringLiteral("VAT"))
            found = tax;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value(), typed) << "the typed rate went into the tax before the write";
    EXPECT_EQ(valueInFile(QStringLiteral("Tax"), QStringLiteral("name"), QStringLiteral("VAT"), QStringLiteral("value")).toString(),
              found->valueForKey(QStringLiteral("value")).toString());
    // The table shows the taxes of the context as it is now, and edits them.
    QVariantList rows;
    for (QVTax *tax : prefs->taxes())
        rows.append(platform::StoreValues::fromObject(tax));
    EXPECT_EQ(rows.size(), document->database()->getTaxesSortedByName().size());
    ASSERT_TRUE(allOfTheContext(rows));
    EXPECT_TRUE(allOfTheContext(currenciesShown())) << "the currencies pane holds currencies of the old objects";
    const int again = rowNamed(QStringLiteral("VAT"));
    ASSERT_GE(again, 0);
    EXPECT_EQ(prefs->taxesObjectValue(QStringLiteral("percent"), again), QVPreferencesController::taxPercentText(typed, QLocale()));
    showAndActivate(prefs->window());
    const QPoint name = table->widgetPointFromView(table->frameOfCellAtColumn(0, again).center()).toPoint();
    click(table, name);
    click(table, name);
    ASSERT_NE(prefs->window()->firstResponder(), nullptr);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("VAT2"));
    key(Qt::Key_Return);
    EXPECT_EQ(found->name(), QStringLiteral("VAT2"));
    ASSERT_TRUE(showPane(QVPreferencesController::CurrenciesPane));
    EXPECT_EQ(prefs->currencies().size(), document->database()->getCurrencies().size() - 1) << "all but the default one";
    EXPECT_TRUE(allOfTheContext(currenciesShown()));
}

// The new-timer panel, which keeps the others waiting, is open with a
// description typed and a project picked when an autosave takes the file
// again: both stay, the project is the document's as it is now, and Return
// makes the timer there.
TEST_P(FileSwapJourney, TheNewTimerPanelKeepsItsDescriptionAndProjectAndMakesTheTimer)
{
    QVNewTimerWindow *creator = QVNewTimerWindow::sharedInstance();
    ASSERT_GE(creator->projectsInDocuments().size(), 2) << "the sample has projects to choose from";
    const QString description = QStringLiteral("Swap timer");
    QString picked;
    bool swapped = false;
    int step = 0;
    int tries = 0;
    // Inside the panel's own wait: what the user does while it is up.
    const auto swapAndCreate = [&] {
        QVPopUpWindow *panel = creator->popUpWindow();
        QVProject *before = creator->selectedProject();
        ASSERT_NE(before, nullptr);
        picked = before->name();
        swapFileByAutosave(GetParam());
        swapped = true;
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(creator->nameField()->field()->stringValue(), description);
        QVProject *after = creator->selectedProject();
        ASSERT_TRUE(ofTheContext(after)) << "the panel offers a project of the old objects";
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->name(), picked);
        QVariantList offered = creator->projectNameField()->items();
        EXPECT_TRUE(allOfTheContext(offered));
        QTest::keyClick(handleOf(panel), Qt::Key_Return);
    };
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QVPopUpWindow *panel = creator->popUpWindow();
        if (!panel->isVisible())
            return;
        if (++tries > 300) {
            // The test must not wait for ever.
            poll.stop();
            ADD_FAILURE() << "stuck at step " << step;
            creator->closeWindow();
            return;
        }
        QWindow *handle = handleOf(panel);
        if (step == 0) {
            step = 1;
            for (const QChar c : description)
                QTest::keyClick(handle, c.toLatin1());
            // Another project than the one offered first, from its menu.
            QVPopUpButton *projects = creator->projectNameField();
            QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, inWindow(projects));
            return;
        }
        if (step == 1) {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            step = 2;
            const bool last = creator->projectNameField()->indexOfSelectedItem() + 1
                              >= creator->projectNameField()->numberOfItems();
            QTest::keyClick(menu->windowHandle(), last ? Qt::Key_Up : Qt::Key_Down);
            QTest::keyClick(menu->windowHandle(), Qt::Key_Return);
            return;
        }
        if (step == 2 && !QApplication::activePopupWidget()) {
            step = 3;
            poll.stop();
            swapAndCreate();
            if (creator->popUpWindow()->isVisible())
                creator->closeWindow();
        }
    });
    poll.start();
    creator->show();
    poll.stop();
    ASSERT_TRUE(swapped);
    ASSERT_FALSE(creator->popUpWindow()->isVisible());

    QVTimer *timer = QVStatusMenuController::sharedInstance()->mainTimer();
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(ofTheContext(timer));
    EXPECT_EQ(timer->name(), description);
    ASSERT_NE(timer->project(), nullptr);
    EXPECT_EQ(timer->project()->name(), picked);
    saveInWindow();
    EXPECT_EQ(valuesInFile(QStringLiteral("Timer"), QStringLiteral("name")).count(description), 1);
}

// The import window, which keeps the others waiting, is open with a filter
// typed and a card chosen when an autosave takes the file again: the choice
// stays, and Import makes the client in the document as it is now.
TEST_P(FileSwapJourney, TheImportWindowKeepsTheChosenCardAndImportsItIntoTheFileTakenAgain)
{
    platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("swap-config")));
    const QString cards = dir.filePath(QStringLiteral("swap contacts.vcf"));
    {
        QFile file(cards);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:swap-1\r\nN:Okafor;Ada;;;\r\nFN:Ada Okafor\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:swap-2\r\nN:Lind;Per;;;\r\nFN:Per Lind\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:swap-3\r\nN:Moreau;Claire;;;\r\nFN:Claire Moreau\r\nEND:VCARD\r\n");
    }
    platform::UserDefaults::standardUserDefaults().setObject(cards, platform::AddressBook::LocationKey);
    document->groupsController()->selectClients();
    settle();
    QVClientImportWindow *import = document->clientsController()->clientImportWindow();
    ASSERT_NE(import, nullptr);
    import->showForWindow(window);
    settle();
    ASSERT_TRUE(import->isVisible());
    auto *filter = import->findChild<QLineEdit *>();
    auto *list = import->findChild<QListWidget *>();
    ASSERT_TRUE(filter && list);
    click(filter);
    type(QStringLiteral("a"));
    const QStringList listed = {QStringLiteral("Ada Okafor"), QStringLiteral("Claire Moreau")};
    ASSERT_EQ(import->contactNames(), listed);
    click(list->viewport(), list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(import->isImportEnabled());
    swapFileByAutosave(GetParam());

    ASSERT_TRUE(import->isVisible());
    EXPECT_EQ(filter->text(), QStringLiteral("a"));
    EXPECT_EQ(import->contactNames(), listed);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->row(list->selectedItems().constFirst()), 1);
    expectNothingOfTheOldContext();
    QPushButton *importButton = buttonTitled(import, QStringLiteral("Import"));
    ASSERT_NE(importButton, nullptr);
    click(importButton);
    EXPECT_FALSE(import->isVisible());
    QVClient *made = nullptr;
    for (QVClient *client : document->database()->getClients())
        if (client->abUID() == QStringLiteral("swap-2") || client->abUID() == QStringLiteral("swap-3"))
            made = made ? nullptr : client;
    ASSERT_NE(made, nullptr) << "one client, of the card chosen";
    EXPECT_EQ(made->abUID(), QStringLiteral("swap-3"));
    EXPECT_TRUE(ofTheContext(made));
    expectNothingOfTheOldContext();
    saveInWindow();
    EXPECT_EQ(valuesInFile(QStringLiteral("Client"), QStringLiteral("abUID")).count(QStringLiteral("swap-3")), 1);
    EXPECT_EQ(valuesInFile(QStringLiteral("Client"), QStringLiteral("fullName")).count(QStringLiteral("Claire Moreau")), 1);
}

// Another program's own file moved over the document's (made by the sqlite3
// shell, put in place by `mv`): SQLite finds the log beside a file by the
// path's name, so whatever the window wrote through the file it had open
// would land in the other file for its next reader. Nothing of the window's
// goes there: the user is told at once, gesture or none, and the window's
// version, saved before or not, counts as unsaved until the user keeps it
// over the other file (Keep My Version), takes the other file (Revert) or
// writes it to a new file and leaves the other file alone (Save As).
// Read from the file at the path alone, as a copy of it holds it.
enum class Answer { KeepMyVersion, Revert, SaveAs };

class FileReplacedJourneyBase : public FileSwapJourneyBase {
protected:
    void SetUp() override
    {
        FileSwapJourneyBase::SetUp();
        if (HasFatalFailure())
            return;
        openedAt = document->filePath();
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            asked.append(alert.messageText());
            editedWhenAsked.append(document && document->isDocumentEdited());
            const bool replaced = alert.messageText() == Replaced;
            if (replaced && asked.size() == 1) {
                logAtQuestion = logBeside();
                fileAtQuestion = invoicesInFileAlone();
                if (atQuestion)
                    atQuestion();
            }
            if (replaced && answer == Answer::Revert)
                return int(platform::Alert::SecondButtonReturn);
            if (replaced && answer == Answer::SaveAs)
                return int(platform::Alert::ThirdButtonReturn);
            return int(platform::Alert::FirstButtonReturn);
        });
        if (answer == Answer::SaveAs)
            platform::SavePanel::setResponderForTesting([this](const platform::SavePanel &) {
                ++panels;
                return QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("Mine.qvdb")))};
            });
    }

    void TearDown() override
    {
        platform::StoreWorkPanel::setWorkGateForTesting({});
        FileSwapJourneyBase::TearDown();
    }

    // The other program's file, beside the document: the sample with a
    // client of its own, written and closed by plain SQLite.
    QString theirFile()
    {
        const QString theirs = dir.filePath(QStringLiteral("theirs.qvdb"));
        EXPECT_TRUE(QFile::copy(FHStockTemplates::storePath(FHStockTemplates::SampleStoreName), theirs));
        QFile::setPermissions(theirs, QFile::ReadOwner | QFile::WriteOwner);
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(theirs).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name = "
                               "'Client'), 1, 'Swapped In')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        return theirs;
    }

    static bool moveOver(const QString &from, const QString &to)
    {
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    }

    // What the file at the path (the document's unless given) holds, read
    // from a copy of it alone.
    static constexpr const char *Invoices =
        "SELECT identification FROM Invoice WHERE z_ent = (SELECT id FROM zentity WHERE name = 'Invoice') "
        "ORDER BY identification";
    static constexpr const char *Clients = "SELECT fullName FROM Client ORDER BY fullName";
    QStringList clientsInFileAlone() { return inFileAlone(Clients); }
    QStringList invoicesInFileAlone() { return inFileAlone(Invoices); }
    QStringList inFileAlone(const char *query, const QString &path = QString())
    {
        return rowsOfFileAlone(path.isEmpty() ? document->filePath() : path,
                               dir.filePath(QStringLiteral("alone-%1.qvdb").arg(++copies)), query);
    }

    // The log beside the path, which the other file's next reader (another
    // process, as the sqlite3 shell) takes for its own and folds into it.
    QString logBeside() const
    {
        QFile log(document->filePath() + QStringLiteral("-wal"));
        return log.open(QIODevice::ReadOnly)
            ? QString::fromLatin1(QCryptographicHash::hash(log.readAll(), QCryptographicHash::Sha256).toHex().left(16))
            : QStringLiteral("<none>");
    }

    // The Add button of the invoices screen: a new invoice, whose totals
    // the window saves at once.
    QString addInvoice()
    {
        document->groupsController()->selectInvoices();
        settle();
        const qsizetype before = document->database()->getInvoices().size();
        clickAddButton();
        // A revert the user chose at once takes it away again.
        EXPECT_TRUE(waitFor([&] {
            return document->database()->getInvoices().size() == before + 1 || (answer == Answer::Revert && !asked.isEmpty());
        })) << "Add made no invoice";
        if (document->database()->getInvoices().size() != before + 1)
            return QString();
        QStringList numbers;
        for (QVInvoice *invoice : document->database()->getInvoices())
            numbers.append(invoice->identification());
        numbers.sort();
        return numbers.value(numbers.size() - 1);
    }

    // After the question: the file at the path holds the window's version
    // (Keep My Version) or the other program's (Revert), whole, and the
    // window shows it, clean. Save As leaves the other program's file at the
    // path as it was and the window goes on, clean, on a new file holding
    // its version.
    void expectTheAnswersFile(const QStringList &ours, const QStringList &theirs, const QStringList &theirClients,
                              const QStringList &ourClients)
    {
        ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }, 10000))
            << "the window still shows changes not in the file after the answer";
        if (answer == Answer::SaveAs) {
            ASSERT_EQ(panels, 1) << "Save As offered no save panel";
            ASSERT_EQ(document->filePath(), dir.filePath(QStringLiteral("Mine.qvdb"))) << "the window is not on the new file";
            EXPECT_EQ(inFileAlone(Invoices, openedAt), theirs) << "Save As changed the other program's file";
            EXPECT_EQ(inFileAlone(Clients, openedAt), theirClients) << "Save As changed the other program's file";
        }
        const bool kept = answer != Answer::Revert;
        EXPECT_EQ(invoicesInFileAlone(), kept ? ours : theirs);
        EXPECT_EQ(clientsInFileAlone(), kept ? ourClients : theirClients);
        EXPECT_EQ(valuesInFile(QStringLiteral("Client"), QStringLiteral("fullName")).count(QStringLiteral("Swapped In")),
                  kept ? 0 : 1)
            << "the file does not read as a whole";
        QStringList shown;
        for (QVInvoice *invoice : document->database()->getInvoices())
            shown.append(invoice->identification());
        shown.sort();
        EXPECT_EQ(shown, kept ? ours : theirs) << "the window does not show the file's invoices";
    }

    // Another program in a process of its own, the sqlite3 shell, running
    // `sql` on the file at the path: what it prints, its complaints after.
    QStringList otherProgram(const QString &sql)
    {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"),
                    {QStringLiteral("-bail"), QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), openedAt, sql});
        if (!shell.waitForFinished(20000)) {
            shell.kill();
            shell.waitForFinished(5000);
            return {QStringLiteral("<the sqlite3 shell did not end>")};
        }
        QStringList said = QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        const QString complaint = QString::fromUtf8(shell.readAllStandardError()).trimmed();
        if (!complaint.isEmpty())
            said.append(QStringLiteral("<%1>").arg(complaint));
        return said;
    }
    static QString addClientSql(const QString &name)
    {
        return QStringLiteral("INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name = "
                              "'Client'), 1, '%1');")
            .arg(name);
    }

    // How many mappings of this process reach the index beside the path
    // (the shared memory of the log), which is the other file's once it
    // stands there.
    int mappingsOfIndex() const
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray index = QFile::encodeName(openedAt + QStringLiteral("-shm"));
        int count = 0;
        for (const QByteArray &line : maps.readAll().split('\n'))
            count += line.endsWith(index) || line.endsWith(index + " (deleted)") ? 1 : 0;
        return count;
    }
    // The size of the log beside the path; 0 when there is none.
    qint64 logSizeBeside() const { return QFileInfo(openedAt + QStringLiteral("-wal")).size(); }
    // A name of the file `inode` that this process holds open: the
    // document's own file once another file took its path.
    static QString heldFile(ino_t inode)
    {
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        for (const QString &each : descriptors.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            struct stat info = {};
            const QString link = descriptors.filePath(each);
            if (::stat(QFile::encodeName(link).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_ino == inode)
                return link;
        }
        return QString();
    }

    static inline const QString Replaced = QStringLiteral("The document “Sample” was replaced by another program.");
    std::function<void()> atQuestion;
    Answer answer = Answer::KeepMyVersion;
    // The path the other program puts its file at.
    QString openedAt;
    QList<bool> editedWhenAsked;
    QString logAtQuestion;
    QStringList fileAtQuestion;
    int copies = 0;
};

class FileReplacedJourney : public FileReplacedJourneyBase, public ::testing::WithParamInterface<Answer> {
protected:
    void SetUp() override
    {
        answer = GetParam();
        FileReplacedJourneyBase::SetUp();
    }
};

using FileReplacedOnceJourney = FileReplacedJourneyBase;

// Add clicked just after the move (before the watch has looked): the
// invoice and its totals go into no file behind the user's back, the user
// is told, and the other program's readers never find it in their file.
TEST_P(FileReplacedJourney, AnInvoiceAddedAfterTheMoveGoesOnlyWhereTheUserSays)
{
    const QString theirs = theirFile();
    const QStringList theirInvoices = inFileAlone(Invoices, theirs);
    const QStringList theirClients = inFileAlone(Clients, theirs);
    const QStringList ourClients = clientsInFileAlone();
    ASSERT_TRUE(theirClients.contains(QStringLiteral("Swapped In")));
    document->setWatchInterval(0);
    document->groupsController()->selectInvoices();
    settle();
    const QString logBefore = logBeside();
    ASSERT_TRUE(moveOver(theirs, document->filePath()));
    const QString added = addInvoice();
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }, 10000)) << "nobody told of the file moved over the document";
    // Written while the user was asked: until the answer, nothing.
    EXPECT_EQ(logAtQuestion, logBefore) << "the window wrote into the log beside the path, which the other file takes";
    EXPECT_EQ(fileAtQuestion, theirInvoices) << "the file put in the document's place changed";
    EXPECT_EQ(asked.value(0), Replaced);
    EXPECT_EQ(editedWhenAsked.value(0), true) << "the window's version did not count as unsaved";
    QStringList ours = theirInvoices;
    if (answer != Answer::Revert) {
        ASSERT_FALSE(added.isEmpty()) << "Add made no invoice";
        ours.append(added);
        ours.sort();
    }
    ASSERT_NO_FATAL_FAILURE(expectTheAnswersFile(ours, theirInvoices, theirClients, ourClients));
    EXPECT_EQ(asked.size(), 1) << asked.join(u'|').toStdString();
}

// A window the user only looks at: an invoice added and saved (the title
// clean), then an hour-old copy moved over the file. Without a gesture the
// user is told within moments, the saved invoice counts as unsaved again
// (closing and quitting ask), and Keep My Version puts it back in the file.
TEST_P(FileReplacedJourney, AnIdleWindowTellsOfTheMoveAndKeepsTheSavedInvoice)
{
    const QString old = theirFile();
    const QStringList oldInvoices = inFileAlone(Invoices, old);
    const QStringList oldClients = inFileAlone(Clients, old);
    const QStringList ourClients = clientsInFileAlone();
    const QString added = addInvoice();
    saveInWindow();
    const QStringList saved = invoicesInFileAlone();
    ASSERT_TRUE(saved.contains(added)) << "the save did not reach the file";
    ASSERT_TRUE(asked.isEmpty());
    document->setWatchInterval(platform::Document::WatchMilliseconds);
    ASSERT_TRUE(moveOver(old, document->filePath()));
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }, 5000)) << "the idle window did not notice the move";
    EXPECT_EQ(asked.value(0), Replaced);
    EXPECT_EQ(editedWhenAsked.value(0), true) << "the saved invoice, in no file now, did not count as unsaved";
    ASSERT_NO_FATAL_FAILURE(expectTheAnswersFile(saved, oldInvoices, oldClients, ourClients));
    EXPECT_EQ(asked.size(), 1) << asked.join(u'|').toStdString();
}

// The other program goes on with the file it moved in, in a process of its
// own, and keeps its commit in the log beside the path while the window
// asks. Whatever the user answers, nothing of the window's folds that log
// into another file, cuts it short or takes it away: after Revert the window
// shows the other program's commit, and its own next save and that commit
// are both in the file, whole; Keep My Version puts the window's version
// at the path.
TEST_P(FileReplacedJourney, AnotherProgramWritingTheFileItMovedInKeepsItsCommits)
{
    const QString theirs = theirFile();
    const QStringList theirInvoices = inFileAlone(Invoices, theirs);
    const QStringList theirClients = inFileAlone(Clients, theirs);
    const QStringList ourClients = clientsInFileAlone();
    const QStringList ourInvoices = invoicesInFileAlone();
    document->setWatchInterval(0);
    ASSERT_TRUE(moveOver(theirs, document->filePath()));
    SqliteShell shell(document->filePath());
    ASSERT_TRUE(shell.started()) << "the sqlite3 shell does not start";
    ASSERT_EQ(shell.ask("PRAGMA wal_autocheckpoint=0;"
                  "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name = 'Client'), 1, "
                  "'Theirs After');"),
              QByteArray("0"));
    document->setWatchInterval(platform::Document::WatchMilliseconds);
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }, 5000)) << "the idle window did not notice the move";
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }, 10000))
        << "the window still shows changes not in the file after the answer";
    // What the user was asked; Add waits for its invoice from now on.
    const QStringList question = std::exchange(asked, {});
    const bool kept = answer != Answer::Revert;
    QStringList expectedClients = kept ? ourClients : theirClients;
    if (!kept) {
        expectedClients.append(QStringLiteral("Theirs After"));
        expectedClients.sort();
    }
    QStringList shown;
    for (QVClient *client : document->database()->getClients())
        shown.append(client->fullNameValue());
    shown.sort();
    EXPECT_EQ(shown, expectedClients) << "the window does not show the clients of the version the user chose";
    QStringList expectedInvoices = kept ? ourInvoices : theirInvoices;
    if (answer != Answer::KeepMyVersion) {
        EXPECT_EQ(shell.ask("SELECT count(*) FROM Client WHERE fullName IN ('Swapped In', 'Theirs After');"), QByteArray("2"))
            << "the other program lost its commit from its own view";
    }
    ASSERT_TRUE(shell.finish()) << "the sqlite3 shell does not end";
    // The window saves on in its file after the other program ended.
    expectedInvoices.append(addInvoice());
    expectedInvoices.sort();
    saveInWindow();
    EXPECT_TRUE(waitFor([&] { return inFileAlone(Invoices) == expectedInvoices; }, 10000))
        << "the file alone holds: " << inFileAlone(Invoices).join(u',').toStdString();
    EXPECT_EQ(inFileAlone("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(clientsInFileAlone(), expectedClients);
    EXPECT_EQ(question, QStringList{Replaced});
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
}

// A window the user only looks at, its last save still in the log beside
// the path, and another file moved over it. The window's own watch notices
// the move, and before it asks, the log is the other file's alone: the
// document's pages are in the document's own file (the one the window still
// holds open), the log beside the path holds none of them, and nothing of
// the window's maps its index. Another program meanwhile reads the file at
// the path as itself, whole, and commits to it; whatever the user answers,
// each file read alone afterwards is whole and holds what it should.
TEST_P(FileReplacedJourney, BeforeTheQuestionTheOtherFileIsItselfAndOursHoldsOurPages)
{
    const QString theirs = theirFile();
    const QStringList theirInvoices = inFileAlone(Invoices, theirs);
    QStringList theirClients = inFileAlone(Clients, theirs);
    const QStringList ourClients = clientsInFileAlone();
    const QString added = addInvoice();
    saveInWindow();
    // The save's pages are still in the log (folded into the file too, and
    // kept there for the next save), as the watch will find them.
    ASSERT_GT(logSizeBeside(), 0) << "the save left nothing in the log, which this journey needs";
    struct stat own = {};
    ASSERT_EQ(::stat(QFile::encodeName(openedAt).constData(), &own), 0);
    int mapped = -1;
    qint64 logSize = -1;
    QStringList theirsAtQuestion;
    QStringList oursAtQuestion;
    QStringList ourCheckAtQuestion;
    atQuestion = [&] {
        mapped = mappingsOfIndex();
        logSize = logSizeBeside();
        theirsAtQuestion = otherProgram(QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM Client WHERE "
                                                       "fullName = 'Swapped In'; ")
                                        + addClientSql(QStringLiteral("Theirs At Question"))
                                        + QStringLiteral(" SELECT count(*) FROM Client WHERE fullName = 'Theirs At "
                                                         "Question';"));
        const QString held = heldFile(own.st_ino);
        oursAtQuestion = held.isEmpty() ? QStringList{QStringLiteral("<the document's file is not held>")}
                                        : inFileAlone(Invoices, held);
        ourCheckAtQuestion = held.isEmpty() ? QStringList() : inFileAlone("PRAGMA integrity_check", held);
    };
    document->setWatchInterval(platform::Document::WatchMilliseconds);
    ASSERT_TRUE(moveOver(theirs, openedAt));
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }, 5000)) << "the idle window did not notice the move";
    EXPECT_EQ(asked.value(0), Replaced);
    EXPECT_EQ(mapped, 0) << "the window still maps the index of the log beside the other file as it asks";
    EXPECT_EQ(logSize, 0) << "the window's pages are still in the log beside the other file as it asks";
    EXPECT_EQ(theirsAtQuestion, (QStringList{QStringLiteral("ok"), QStringLiteral("1"), QStringLiteral("1")}))
        << "another program does not read and write the file it moved in as itself";
    EXPECT_TRUE(oursAtQuestion.contains(added))
        << "the document's own file alone lacks its save: " << oursAtQuestion.join(u',').toStdString();
    EXPECT_EQ(ourCheckAtQuestion, QStringList{QStringLiteral("ok")}) << "the document's own file alone is not whole";
    theirClients.append(QStringLiteral("Theirs At Question"));
    theirClients.sort();
    QStringList ours = theirInvoices;
    ours.append(added);
    ours.sort();
    ASSERT_NO_FATAL_FAILURE(expectTheAnswersFile(ours, theirInvoices, theirClients, ourClients));
    EXPECT_EQ(inFileAlone("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    if (answer == Answer::SaveAs) {
        EXPECT_EQ(inFileAlone("PRAGMA integrity_check", openedAt), QStringList{QStringLiteral("ok")});
    }
    EXPECT_EQ(asked.size(), 1) << asked.join(u'|').toStdString();
}

// Keep My Version while another program has the file it moved in open and
// goes on writing it: the window's version goes into that very file, so
// the program's next commit lands on top of it in the file at the path
// (never in a file renamed away under it), the window follows it, and
// when that program ends, the log it leaves is the file's own.
TEST_F(FileReplacedOnceJourney, KeepMyVersionUnderAProgramWritingOnKeepsItsNextCommit)
{
    const QString theirs = theirFile();
    const QString added = addInvoice();
    saveInWindow();
    document->setWatchInterval(0);
    ASSERT_TRUE(moveOver(theirs, openedAt));
    SqliteShell shell(openedAt);
    ASSERT_TRUE(shell.started()) << "the sqlite3 shell does not start";
    ASSERT_EQ(shell.ask("SELECT count(*) FROM Client WHERE fullName = 'Swapped In';"), QByteArray("1"));
    document->setWatchInterval(platform::Document::WatchMilliseconds);
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }, 5000)) << "the idle window did not notice the move";
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }, 10000))
        << "the window still shows changes not in the file after the answer";
    EXPECT_EQ(shell.ask(".timeout 5000\n" + addClientSql(QStringLiteral("Written On")).toUtf8()
                        + "SELECT count(*) FROM Invoice WHERE identification = '" + added.toUtf8() + "';"),
              QByteArray("1"))
        << "the program writing on does not find the window's version in the file it has open";
    ASSERT_TRUE(shell.finish()) << "the sqlite3 shell does not end";
    const auto shown = [&] {
        QStringList names;
        for (QVClient *client : document->database()->getClients())
            names.append(client->fullNameValue());
        return names;
    };
    EXPECT_TRUE(waitFor([&] { return shown().contains(QStringLiteral("Written On")); }, 10000))
        << "the window does not follow the commit made on top of its version";
    EXPECT_EQ(otherProgram(QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM Client WHERE fullName = "
                                          "'Written On'; SELECT count(*) FROM Invoice WHERE identification = '%1';")
                               .arg(added)),
              (QStringList{QStringLiteral("ok"), QStringLiteral("1"), QStringLiteral("1")}))
        << "the file at the path, read with its log, lacks a commit or does not read as a whole";
    EXPECT_EQ(inFileAlone("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(asked, QStringList{Replaced});
}

// Revert after another file was moved over the window's, then another
// program commits to that file, a process each time: the window follows
// each commit, as it follows any other program's. The store the window had
// no longer reaches the index beside the path by the time the revert opens
// the file there: a mapping of it left behind (the process's locks on the
// index being one set, shared with the revert's store) was cut short under
// the window by the other program's next opening.
TEST_F(FileReplacedOnceJourney, AfterRevertAnotherProgramsCommitsAreFollowed)
{
    answer = Answer::Revert;
    const QString theirs = theirFile();
    const QStringList theirClients = inFileAlone(Clients, theirs);
    addInvoice();
    saveInWindow();
    static std::atomic<int> mappedAsRevertReads;
    mappedAsRevertReads = -2;
    platform::StoreWorkPanel::setWorkGateForTesting([this] {
        int unset = -2;
        mappedAsRevertReads.compare_exchange_strong(unset, mappingsOfIndex());
    });
    document->setWatchInterval(platform::Document::WatchMilliseconds);
    ASSERT_TRUE(moveOver(theirs, openedAt));
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }, 5000)) << "the idle window did not notice the move";
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }, 10000)) << "the revert did not end";
    ASSERT_EQ(mappedAsRevertReads.load(), 0)
        << "the window's store still mapped the index beside the path as the revert opened the file there";
    QStringList expected = theirClients;
    for (int each = 1; each <= 5; ++each) {
        const QString name = QStringLiteral("Other Writer %1").arg(each);
        EXPECT_EQ(otherProgram(addClientSql(name)), QStringList()) << "another program's commit failed";
        expected.append(name);
    }
    expected.sort();
    const auto shown = [&] {
        QStringList names;
        for (QVClient *client : document->database()->getClients())
            names.append(client->fullNameValue());
        names.sort();
        return names;
    };
    EXPECT_TRUE(waitFor([&] { return shown() == expected; }, 10000))
        << "the window shows the clients " << shown().join(u',').toStdString();
    // Their commits may still be in the log the window's store shares with
    // them: the file is read with it, as another program reads it, and
    // alone, which is whole all the same.
    EXPECT_EQ(otherProgram(QStringLiteral("PRAGMA integrity_check;")), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(otherProgram(QString::fromLatin1(Clients) + QLatin1Char(';')), expected);
    EXPECT_EQ(inFileAlone("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(asked, QStringList{Replaced});
}

// A list under a field is up (the clients a typed letter finds) as the
// watch notices another file moved over the document's: the list goes
// before the question is asked, rather than staying drawn over it.
TEST_F(FileReplacedOnceJourney, AListUnderAFieldGoesBeforeTheQuestion)
{
    const QString theirs = theirFile();
    document->groupsController()->selectInvoices();
    settle();
    clickAddButton();
    QVInvoicesController *invoices = document->invoicesController();
    ASSERT_TRUE(invoices->isInInvoicesInfoView());
    click(invoices->topView()->clientField()->field());
    type(QStringLiteral("S"));
    ASSERT_TRUE(waitFor([] { return QVClientsPopUp::sharedInstance()->isVisible(); }))
        << "the list of clients did not open";
    QStringList upAtQuestion{QStringLiteral("<not asked>")};
    atQuestion = [&] {
        upAtQuestion.clear();
        if (QVClientsPopUp::sharedInstance()->isVisible())
            upAtQuestion.append(QStringLiteral("QVClientsPopUp"));
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<platform::Window *>(top);
                shown && shown->isVisible() && shown->kind() == platform::Window::Kind::PopUp)
                upAtQuestion.append(QString::fromLatin1(shown->metaObject()->className()));
    };
    document->setWatchInterval(platform::Document::WatchMilliseconds);
    ASSERT_TRUE(moveOver(theirs, openedAt));
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }, 5000)) << "the window did not notice the move";
    EXPECT_EQ(asked.value(0), Replaced);
    EXPECT_TRUE(upAtQuestion.isEmpty()) << "still up over the question: " << upAtQuestion.join(u' ').toStdString();
}

// Save As while the file is moved over: the move comes as the copy is
// made, and the window's watch runs meanwhile. Save As ends on the copy,
// which holds the window's version, and says nothing of a document closed.
TEST_F(FileReplacedOnceJourney, SaveAsDuringTheMoveWritesTheWindowsVersion)
{
    const QString theirs = theirFile();
    const QString added = addInvoice();
    const QString copy = dir.filePath(QStringLiteral("Copy.qvdb"));
    platform::SavePanel::setResponderForTesting([&copy](const platform::SavePanel &) {
        return QList<QUrl>{QUrl::fromLocalFile(copy)};
    });
    // The copy's work waits, once the file is moved, until the window's
    // watch has had its turn.
    static std::mutex lock;
    static std::condition_variable turned;
    static bool watched;
    static std::atomic<bool> moved;
    static QByteArray from;
    static QByteArray to;
    watched = false;
    moved = false;
    from = QFile::encodeName(theirs);
    to = QFile::encodeName(document->filePath());
    platform::StoreWorkPanel::setWorkGateForTesting([] {
        if (moved.exchange(true))
            return;
        std::rename(from.constData(), to.constData());
        std::unique_lock held(lock);
        turned.wait_for(held, std::chrono::seconds(10), [] { return watched; });
    });
    document->setWatchInterval(1);
    QTimer afterTheMove;
    afterTheMove.setInterval(5);
    QObject::connect(&afterTheMove, &QTimer::timeout, [&] {
        if (!moved.load())
            return;
        afterTheMove.stop();
        // A timer started after the move fires after the watch's, of a
        // shorter pause, has fired since.
        QTimer::singleShot(20, [] {
            std::lock_guard held(lock);
            watched = true;
            turned.notify_all();
        });
    });
    afterTheMove.start();
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    const bool atCopy = waitFor(
        [&] {
            return document->filePath() == copy
                   || std::any_of(asked.cbegin(), asked.cend(),
                                  [](const QString &said) { return said.contains(QStringLiteral("could not be saved")); });
        },
        15000)
        && document->filePath() == copy;
    afterTheMove.stop();
    {
        std::lock_guard held(lock);
        watched = true;
        turned.notify_all();
    }
    document->setWatchInterval(0);
    ASSERT_TRUE(moved.load()) << "the copy's work never ran";
    ASSERT_TRUE(atCopy) << "Save As did not end on the copy; asked: " << asked.join(u'|').toStdString();
    settle();
    const QStringList inCopy = inFileAlone(Invoices, copy);
    EXPECT_TRUE(inCopy.contains(added)) << inCopy.join(u',').toStdString();
    EXPECT_EQ(inFileAlone(Clients, copy).count(QStringLiteral("Swapped In")), 0) << "the copy holds the other program's file";
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
    EXPECT_FALSE(document->isDocumentEdited());
}

// Quitting at once after the move, before anything told of it: the saved
// invoice is in no file at the path, so the quit asks (its Save As offered,
// the panel given up) and does not go on.
TEST_F(FileReplacedOnceJourney, QuittingRightAfterTheMoveAsksAboutTheSavedInvoice)
{
    const QString old = theirFile();
    addInvoice();
    saveInWindow();
    ASSERT_TRUE(asked.isEmpty());
    document->setWatchInterval(0);
    ASSERT_TRUE(moveOver(old, document->filePath()));
    EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateCancel)
        << "the quit went on with the saved invoice in no file";
    EXPECT_EQ(asked.value(0), Replaced) << asked.join(u'|').toStdString();
    EXPECT_EQ(panels, 1) << "Save As was not offered";
}

INSTANTIATE_TEST_SUITE_P(Answers, FileReplacedJourney,
                         ::testing::Values(Answer::KeepMyVersion, Answer::Revert, Answer::SaveAs),
                         [](const ::testing::TestParamInfo<Answer> &info) {
                             return std::string(info.param == Answer::KeepMyVersion ? "KeepMyVersion"
                                                : info.param == Answer::Revert       ? "Revert"
                                                                                     : "SaveAs");
                         });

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
