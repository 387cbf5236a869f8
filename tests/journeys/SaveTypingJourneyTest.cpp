// Whatever way the document is saved, what the user is typing at that
// moment is saved with it: a new client's name in the client bubble, the
// phone of a client of a document with nothing else to save, a project's
// name, the SKU of a new invoice line, a tax rate in the preferences. Each
// kind of editor is met by each way of saving (Save, the autosave of a
// timer, Save As, closing the window, quitting, and a save that follows the
// file to where another program moved it), and the value is read back from
// the file alone: a copy of it without its log, read by SQLite itself.
//
// The timer's autosave is the one that comes under the user's hands: it
// writes everything else, leaves the field being typed in alone, and the
// document shows edited until the typing has ended and is in the file too.

#include "tests/journeys/MenuJourneyFixture.h"
#include "app/QVStatusBarSearchButton.h"
#include "tests/journeys/FileAlone.h"
#include "tests/journeys/FileTotals.h"

#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVTextField.h"
#include "kit/ZVButton.h"
#include "kit/ZVTextField.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVProject.h"
#include "model/QVTax.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/RefusalNote.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewTableView.h"
#include "preferences/QVPreferencesController.h"
#include "preferences/YRPrefsPanel.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientCurrencyPopUp.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"
#include "controls/QVTaxField.h"
#include "screens/invoices/QVInvoiceInfoTotalView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVInventoryViewItem.h"
#include "screens/projects/QVProjectInfoTopView.h"
#include "screens/projects/QVProjectViewItem.h"
#include "screens/projects/QVProjectView.h"
#include "screens/projects/QVProjectsController.h"
#include "templates/FHInvoiceTemplateView.h"
#include "platform/ui/Application.h"
#include "templates/FHStockTemplates.h"
#include "templates/QVTemplateEditorController.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <QUrl>

#include <cstdio>
#include <set>
#include <string>
#include <sqlite3.h>
#include <tuple>

namespace {

enum class TypingEditor { ClientBubble, ExistingClientPhone, ProjectName, NewLineSku, PreferencesTaxRate };
enum class TypingSave { SaveKey, TimerAutosave, SaveAs, CloseWindow, Quit, FollowedMove };

using TypingCase = std::tuple<TypingEditor, TypingSave>;

// Another program's commit, through a connection of its own.
struct SaveTypingJourneyOther {
    static bool commit(const QString &path, const char *sql)
    {
        sqlite3 *db = nullptr;
        bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_busy_timeout(db, 10000);
            ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        sqlite3_close(db);
        return ok;
    }
};

class SaveTypingJourney : public MenuJourneyFixture, public ::testing::WithParamInterface<TypingCase> {
protected:
    void SetUp() override
    {
        if (!setUpAnsweringAlerts())
            return;
        platform::SavePanel::setResponderForTesting([this](const platform::SavePanel &) {
            return QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("Typed Copy.qvdb")))};
        });
    }

    void TearDown() override
    {
        putPreferencesAway();
        platform::Alert::setResponderForTesting({});
        platform::SavePanel::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
    }

    // The values the file alone holds for the editor's kind.
    QStringList typedInFileAlone(const QString &path)
    {
        const QString copy = dir.filePath(QStringLiteral("alone-%1.sqlite").arg(++copies));
        switch (std::get<0>(GetParam())) {
        case TypingEditor::ClientBubble:
            return rowsOfFileAlone(path, copy, "SELECT fullName FROM Client");
        case TypingEditor::ExistingClientPhone:
            return rowsOfFileAlone(path, copy, "SELECT phone FROM Client");
        case TypingEditor::ProjectName:
            return rowsOfFileAlone(path, copy, "SELECT name FROM Project");
        case TypingEditor::NewLineSku:
            return rowsOfFileAlone(path, copy, "SELECT sku FROM Item");
        case TypingEditor::PreferencesTaxRate:
            return rowsOfFileAlone(path, copy, "SELECT name || '=' || value FROM Tax");
        }
        return {};
    }

    // The rate of the sample's VAT, edited in the preferences' Taxes pane as
    // the user edits it: the pane chosen, the cell clicked twice.
    void editVatRate()
    {
        ASSERT_NO_FATAL_FAILURE(openPreferencesPane(QVPreferencesController::TaxesPane));
        QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
        int vat = -1;
        for (int row = 0; row < prefs->taxes().size(); ++row)
            if (prefs->taxes().at(row)->name() == QStringLiteral("VAT"))
                vat = row;
        ASSERT_GE(vat, 0) << "the sample has a VAT";
        platform::ViewTableView *table = prefs->taxesTable();
        const QPoint rate = table->widgetPointFromView(table->frameOfCellAtColumn(1, vat).center()).toPoint();
        // A click selects the row, a second one edits the cell.
        click(table, rate);
        click(table, rate);
        field = dynamic_cast<platform::TextField *>(table->viewAtColumn(1, vat, false));
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(prefs->window()->firstResponder(), field);
        editorWindow = prefs->window();
    }

    // Sets the editor up and types into it through its window; what the
    // file is to hold once it is saved.
    void startTyping()
    {
        switch (std::get<0>(GetParam())) {
        case TypingEditor::ClientBubble: {
            ASSERT_NO_FATAL_FAILURE(openNewClientBubble(bubble));
            editorWindow = bubble;
            field = bubble->nameField()->field();
            // Typed and not ended (Return would press Done): the name is in
            // the field, not yet in the client.
            type(QStringLiteral("Typed Name"));
            expected = QStringLiteral("Typed Name");
            break;
        }
        case TypingEditor::ExistingClientPhone: {
            // A document with nothing left to save: only what is typed makes
            // a change, once it goes into the client.
            platform::StoreError error;
            ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
            ASSERT_FALSE(document->hasUnautosavedChanges());
            document->groupsController()->selectClients();
            wait(50);
            QVClientView *list = document->clientsController()->clientView();
            ASSERT_TRUE(list && list->lastItem());
            QVClientViewItem *row = viewsOf<QVClientViewItem>(list).value(0);
            ASSERT_NE(row, nullptr);
            doubleClick(row, QPoint(row->width() / 2, row->height() / 2));
            bubble = document->clientsController()->clientAddWindow();
            ASSERT_TRUE(bubble && waitFor([&] { return bubble->isVisible() && QApplication::activeWindow() == bubble; }));
            ASSERT_NE(bubble->client(), nullptr);
            editorWindow = bubble;
            field = bubble->phoneField()->field();
            click(field);
            key(Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("555-0199"));
            expected = QStringLiteral("555-0199");
            break;
        }
        case TypingEditor::ProjectName: {
            document->groupsController()->selectProjects();
            settle();
            QVStatusBarButton *add = document->statusBarController()->addButton();
            ASSERT_TRUE(add && add->isVisible());
            click(add);
            QVProjectsController *projects = document->projectsController();
            ASSERT_NE(projects->topView(), nullptr);
            field = projects->topView()->projectNameField()->field();
            ASSERT_EQ(window->firstResponder(), field);
            editorWindow = window;
            type(QStringLiteral("Project Typed"));
            expected = QStringLiteral("Project Typed");
            break;
        }
        case TypingEditor::NewLineSku: {
            QVInvoice *invoice = invoiceWithLines();
            ASSERT_NE(invoice, nullptr);
            document->groupsController()->selectInvoices();
            settle();
            document->invoicesController()->switchToInvoiceInfoView(invoice);
            settle();
            QVStatusBarButton *add = document->statusBarController()->addButton();
            ASSERT_TRUE(add && add->isVisible());
            click(add);
            editorWindow = window;
            field = dynamic_cast<platform::TextField *>(window->firstResponder());
            ASSERT_NE(field, nullptr) << "the new line's first cell takes the keyboard";
            type(QStringLiteral("SKU-TYPED"));
            expected = QStringLiteral("SKU-TYPED");
            break;
        }
        case TypingEditor::PreferencesTaxRate: {
            ASSERT_NO_FATAL_FAILURE(editVatRate());
            key(Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("17"));
            expected = QStringLiteral("VAT=0.17");
            break;
        }
        }
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isEditing());
        typedText = field->stringValue();
        ASSERT_FALSE(typedText.isEmpty());
        ASSERT_FALSE(typedInFileAlone(document->filePath()).contains(expected)) << "nothing is in the file before a save";
    }

    // Ends the typing as the user does: Done in the bubble, Return in a field.
    void finishTyping()
    {
        if (bubble) {
            click(bubble->doneButton());
            return;
        }
        QTest::keyClick(handleOf(editorWindow), Qt::Key_Return);
        settle();
    }

    // A key of the application's menu, pressed in the editor's window
    // (which Close Document takes away).
    void menuKey(Qt::Key k, Qt::KeyboardModifiers modifiers) { keyThatMayClose(editorWindow, k, modifiers); }

    QPointer<QVClientAddWindow> bubble;
    QPointer<platform::Window> editorWindow;
    QPointer<platform::TextField> field;
    QString expected;
    QString typedText;
    int copies = 0;
};

TEST_P(SaveTypingJourney, WhatIsBeingTypedIsInTheFileAloneAfterTheSave)
{
    ASSERT_NO_FATAL_FAILURE(startTyping());
    const QString path = document->filePath();
    switch (std::get<1>(GetParam())) {
    case TypingSave::SaveKey: {
        QLineEdit *editor = field->currentEditor();
        ASSERT_NE(editor, nullptr);
        const int cursor = editor->cursorPosition();
        const QString selected = editor->selectedText();
        menuKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(typedInFileAlone(path).contains(expected)) << typedInFileAlone(path).join(u',').toStdString();
        EXPECT_FALSE(document->isDocumentEdited());
        // The typing goes on where it was.
        ASSERT_TRUE(editorWindow && editorWindow->isVisible());
        ASSERT_TRUE(field);
        EXPECT_EQ(editorWindow->firstResponder(), field.data());
        EXPECT_TRUE(field->isEditing());
        // As typed, or as the field writes what it took (a rate as a
        // percentage); the caret stays where it was in what was typed.
        EXPECT_TRUE(field->stringValue().startsWith(typedText)) << field->stringValue().toStdString();
        if (QLineEdit *after = field->currentEditor(); after && field->stringValue() == typedText) {
            EXPECT_EQ(after->cursorPosition(), cursor);
            EXPECT_EQ(after->selectedText(), selected);
        }
        // Saved again, nothing new: no change is made up.
        menuKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(document->isDocumentEdited());
        break;
    }
    case TypingSave::TimerAutosave: {
        // Another edit, for the timer to save.
        QVInvoice *invoice = document->database()->getInvoices().value(0);
        ASSERT_NE(invoice, nullptr);
        const QString number = invoice->identification() + QStringLiteral("-T");
        document->setAutosaveDelay(50);
        invoice->setIdentification(number);
        document->managedObjectContext()->processPendingChanges();
        ASSERT_TRUE(document->isAutosaveScheduled());
        const auto numbers = [&] {
            return rowsOfFileAlone(path, dir.filePath(QStringLiteral("numbers-%1.sqlite").arg(++copies)),
                                   "SELECT identification FROM Invoice");
        };
        ASSERT_TRUE(waitFor([&] { return numbers().contains(number); })) << "the timer saved the other edit";
        wait(200);
        if (std::get<0>(GetParam()) == TypingEditor::ClientBubble) {
            // The client the bubble made is nothing without its name: the
            // autosave takes the name with it, never a nameless client.
            EXPECT_EQ(typedInFileAlone(path).filter(QStringLiteral("Typed Name")).size(), 1)
                << typedInFileAlone(path).join(u',').toStdString();
            EXPECT_FALSE(typedInFileAlone(path).contains(QString())) << "no nameless client";
            EXPECT_FALSE(typedInFileAlone(path).contains(QStringLiteral("<null>"))) << "no nameless client";
            ASSERT_TRUE(field);
            EXPECT_TRUE(field->isEditing());
            EXPECT_EQ(field->stringValue(), typedText);
            EXPECT_EQ(editorWindow->firstResponder(), field.data());
            break;
        }
        // The field is left to the user, and the window says the file
        // lacks what it shows.
        EXPECT_FALSE(typedInFileAlone(path).contains(expected));
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(window->isWindowModified());
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->isEditing());
        EXPECT_EQ(field->stringValue(), typedText);
        EXPECT_EQ(editorWindow->firstResponder(), field.data());
        // Once the typing ends, a later autosave takes it in.
        finishTyping();
        EXPECT_TRUE(waitFor([&] { return typedInFileAlone(path).contains(expected); }))
            << typedInFileAlone(path).join(u',').toStdString();
        EXPECT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }));
        EXPECT_FALSE(window->isWindowModified());
        break;
    }
    case TypingSave::SaveAs: {
        // The real panel, answered as a user does: its name typed into it
        // and Return, each key through its window. The keyboard goes from
        // the editor's window to the panel and has to come back.
        platform::SavePanel::setResponderForTesting({});
        // What the bubble's currency list stands for, before Save As.
        QList<QPointer<platform::MenuItem>> oldCurrencies;
        QString currencyCode;
        if (bubble) {
            QVClientCurrencyPopUp *currencies = bubble->currencyButton();
            for (int i = 0; i < currencies->menu()->numberOfItems(); ++i)
                oldCurrencies.append(currencies->menu()->itemAtIndex(i));
            ASSERT_FALSE(oldCurrencies.isEmpty());
            ASSERT_NE(currencies->selectedCurrency(), nullptr);
            currencyCode = currencies->selectedCurrency()->code();
        }
        bool answered = false;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&answered] {
            auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (answered || !panel || !panel->isVisible() || !panel->windowHandle())
                return;
            answered = true;
            QWindow *panelWindow = panel->windowHandle();
            for (const char c : std::string("Typed Copy"))
                QTest::keyClick(panelWindow, c);
            QTest::keyClick(panelWindow, Qt::Key_Return);
        });
        answer.start();
        menuKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        answer.stop();
        EXPECT_TRUE(answered) << "the save panel was not shown";
        settle();
        // The keyboard is back in the window it was typed in, not left to
        // whichever window the panel's going hands it to.
        ASSERT_TRUE(editorWindow);
        ASSERT_EQ(QApplication::activeWindow(), static_cast<QWidget *>(editorWindow.data()))
            << "the keyboard did not come back from the save panel";
        const QString copy = dir.filePath(QStringLiteral("Typed Copy.qvdb"));
        EXPECT_EQ(document->filePath(), copy);
        EXPECT_TRUE(typedInFileAlone(copy).contains(expected)) << typedInFileAlone(copy).join(u',').toStdString();
        EXPECT_FALSE(document->isDocumentEdited());
        if (bubble) {
            // The bubble stays up on its client, found again in the copy,
            // and the typing goes on where it was.
            settle();
            EXPECT_TRUE(bubble->isVisible());
            ASSERT_TRUE(field);
            EXPECT_TRUE(field->isEditing());
            EXPECT_EQ(field->stringValue(), typedText);
            EXPECT_EQ(bubble->firstResponder(), field.data());
            EXPECT_TRUE(bubble->client() && bubble->clientViewItem());
            // Its currencies are still listed: the document's objects went
            // on over the copy, the currencies among them.
            for (const QPointer<platform::MenuItem> &item : std::as_const(oldCurrencies))
                EXPECT_TRUE(item) << "an item of the currencies went with Save As";
            ASSERT_NE(bubble->currencyButton()->selectedCurrency(), nullptr);
            EXPECT_EQ(bubble->currencyButton()->selectedCurrency()->code(), currencyCode);
            type(QStringLiteral("Z"));
            menuKey(Qt::Key_S, Qt::ControlModifier);
            EXPECT_TRUE(typedInFileAlone(copy).contains(expected + u'Z')) << typedInFileAlone(copy).join(u',').toStdString();
        }
        break;
    }
    case TypingSave::CloseWindow: {
        QPointer<QVDocument> closing(document);
        menuKey(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitFor([&] { return !closing || closing->isClosed(); }));
        document = nullptr;
        EXPECT_TRUE(typedInFileAlone(path).contains(expected)) << typedInFileAlone(path).join(u',').toStdString();
        break;
    }
    case TypingSave::Quit: {
        EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(typedInFileAlone(path).contains(expected)) << typedInFileAlone(path).join(u',').toStdString();
        delegate->applicationWillTerminate();
        settle();
        document = nullptr;
        EXPECT_TRUE(typedInFileAlone(path).contains(expected));
        break;
    }
    case TypingSave::FollowedMove: {
        const QString moved = dir.filePath(QStringLiteral("moved/Sample.qvdb"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("moved"))));
        ASSERT_EQ(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()), 0);
        menuKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(document->filePath(), moved);
        EXPECT_TRUE(typedInFileAlone(moved).contains(expected)) << typedInFileAlone(moved).join(u',').toStdString();
        EXPECT_FALSE(document->isDocumentEdited());
        break;
    }
    }
}

// The document closed while its client bubble is open with a name typed (as
// the quit closes every document once it is decided): the bubble finishes,
// the name is in the file, and nothing of the bubble stays behind to meet
// the input of the windows still up.
class CloseUnderTypingJourney : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        MenuJourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        installApplicationMenu();
    }
};

TEST_F(CloseUnderTypingJourney, ADocumentClosedUnderItsClientBubbleFinishesItAndKeepsTheName)
{
    QPointer<QVClientAddWindow> bubble;
    ASSERT_NO_FATAL_FAILURE(openNewClientBubble(bubble));
    type(QStringLiteral("Closing Name"));
    const QString path = document->filePath();
    controller->closeAllDocuments();
    settle();
    document = nullptr;
    EXPECT_FALSE(bubble && bubble->isVisible());
    EXPECT_FALSE(bubble && bubble->isMonitoring());
    EXPECT_TRUE(rowsOfFileAlone(path, dir.filePath(QStringLiteral("alone.sqlite")), "SELECT fullName FROM Client")
                    .contains(QStringLiteral("Closing Name")));
    // Keys and clicks go on to another window.
    QWidget other;
    other.resize(200, 100);
    showAndActivate(&other);
    QTest::keyClick(handleOf(&other), Qt::Key_A);
    QTest::mouseClick(handleOf(&other), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    settle();
}

// Close (Ctrl+W) in the client bubble closes the bubble, the pop-up the
// keyboard is in, before the window under it: it finishes as Done does,
// with what was typed, so that the new row and the next save have the
// client with its name, never a client half done; the window stays open.
TEST_F(CloseUnderTypingJourney, CloseOnTheClientBubbleFinishesItWithWhatWasTyped)
{
    QPointer<QVClientAddWindow> bubble;
    ASSERT_NO_FATAL_FAILURE(openNewClientBubble(bubble));
    type(QStringLiteral("Ann"));
    QPointer<QWidget> main = window;
    keyThatMayClose(bubble, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return !bubble || !bubble->isVisible(); })) << "Close left the bubble up";
    ASSERT_TRUE(main && main->isVisible()) << "Close went past the bubble to the window";
    keyThatMayClose(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(rowsOfFileAlone(document->filePath(), dir.filePath(QStringLiteral("alone.sqlite")),
                                "SELECT fullName FROM Client")
                    .contains(QStringLiteral("Ann")));
}

// A tax rate above 100 % is asked about as its typing ends, not in the
// middle of it: a save under the typing asks nothing and keeps the typing
// as it is; Return then asks once, and the rate kept goes into the file.
TEST_F(SaveTypingJourney, ARateAbove100IsAskedAboutOnceAtTheEndOfItsTypingNotBySaves)
{
    ASSERT_NO_FATAL_FAILURE(editVatRate());
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("150"));
    asked.clear();
    for (int save = 0; save < 2; ++save) {
        menuKey(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(asked.isEmpty()) << "a save asked: " << asked.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->isEditing()) << "the save ended the typing";
        EXPECT_EQ(field->stringValue(), QStringLiteral("150"));
    }
    finishTyping();
    ASSERT_EQ(asked.size(), 1) << asked.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(asked.constFirst().contains(QStringLiteral("150"))) << asked.constFirst().toStdString();
    menuKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(asked.size(), 1) << "asked again: " << asked.join(QLatin1Char('|')).toStdString();
    const QString copy = dir.filePath(QStringLiteral("rate-kept.sqlite"));
    EXPECT_TRUE(rowsOfFileAlone(document->filePath(), copy, "SELECT name || '=' || value FROM Tax")
                    .contains(QStringLiteral("VAT=1.5")));
}

// Ctrl+S under a rate above 100 % still being typed, which it leaves for
// the question at the end of the typing, says so under the field rather
// than pass over it without a word while another program's rate stays in
// the file; the typing goes on, and nothing is asked.
TEST_F(SaveTypingJourney, ASaveUnderARateAbove100StillTypedSaysWhyItIsNotSaved)
{
    const QString path = document->filePath();
    const quint64 followed = document->followedInPlace();
    ASSERT_TRUE(SaveTypingJourneyOther::commit(path, "UPDATE Tax SET value = '0.2', z_opt = z_opt + 1 WHERE name = 'VAT'"));
    ASSERT_TRUE(waitFor([&] { return document->followedInPlace() > followed; }, 10000)) << "the commit was not followed";
    ASSERT_NO_FATAL_FAILURE(editVatRate());
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("150"));
    asked.clear();
    platform::RefusalNote::dismiss();
    menuKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(asked.isEmpty()) << "a save asked: " << asked.join(QLatin1Char('|')).toStdString();
    platform::RefusalNote *note = platform::RefusalNote::shown();
    ASSERT_NE(note, nullptr) << "the save said nothing of the rate it left out";
    EXPECT_TRUE(note->text().contains(QStringLiteral("150"))) << note->text().toStdString();
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isEditing()) << "the save ended the typing";
    EXPECT_EQ(field->stringValue(), QStringLiteral("150"));
    EXPECT_TRUE(document->isDocumentEdited());
    const QString copy = dir.filePath(QStringLiteral("rate-untold.sqlite"));
    EXPECT_TRUE(rowsOfFileAlone(path, copy, "SELECT name || '=' || value FROM Tax").contains(QStringLiteral("VAT=0.2")));
    platform::RefusalNote::dismiss();
}

// Every field a tax rate is typed in: the preferences' rate, an invoice
// line's, the invoice's second tax, a project line's and a catalogue
// entry's. A rate above 100 % (an excise, a registration tax) is asked
// about once as its typing ends and, kept, reaches the file; what cannot be
// a rate there (below -100 %, or below 0 % for a line's own tax, which an
// invoice would not charge) is refused with a note under the field, and the
// file keeps the rate before.
TEST_F(SaveTypingJourney, EveryRateFieldTakesARateAbove100OnceAskedAndRefusesWhatIsNoRateWithANote)
{
    QVDatabase *database = document->database();
    struct Place {
        const char *name;
        // Opens the place; the field, found afresh (a refill may make it again).
        std::function<void()> open;
        std::function<platform::TextField *()> field;
        QByteArray select;
        const char *refused;
    };
    const auto keyOf = [](const platform::ManagedObject *object) {
        return QByteArray::number(object->objectID().key());
    };
    const auto innerOf = [](QVTaxField *tax) -> platform::TextField * { return tax ? tax->field() : nullptr; };
    QVInvoice *invoice = invoiceWithLines();
    ASSERT_NE(invoice, nullptr);
    QVItem *line = invoice->items().value(0);
    QVProject *project = nullptr;
    QVItem *projectLine = nullptr;
    for (QVProject *candidate : database->getProjects())
        for (QVItem *item : candidate->items())
            if (!projectLine && dynamic_cast<QVMaterial *>(item) && !item->invoice()) {
                project = candidate;
                projectLine = item;
            }
    ASSERT_NE(projectLine, nullptr) << "the sample has a project with a material not invoiced";
    QVInventory *entry = database->getInventories().value(0);
    ASSERT_NE(entry, nullptr) << "the sample has a catalogue entry";
    const auto showInvoice = [&] {
        document->groupsController()->selectInvoices();
        document->invoicesController()->switchToInvoiceInfoView(invoice);
        settle();
    };
    const Place places[] = {
        {"the preferences' rate", [&] { editVatRate(); }, [&] { return field.data(); },
         "SELECT value FROM Tax WHERE name = 'VAT'", "-150"},
        {"an invoice line's tax", showInvoice,
         [&]() -> platform::TextField * {
             for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window))
                 if (row->item() == line)
                     return innerOf(row->tax());
             return nullptr;
         },
         "SELECT tax FROM Item WHERE z_pk = " + keyOf(line), "-5"},
        {"the invoice's second tax", showInvoice,
         [&]() -> platform::TextField * {
             QVInvoiceView *page = document->invoicesController()->infoView();
             return page && page->totalView() ? innerOf(page->totalView()->tax2()) : nullptr;
         },
         "SELECT taxes FROM Invoice WHERE z_pk = " + keyOf(invoice), "-150"},
        {"a project line's tax",
         [&] {
             document->groupsController()->selectProjects();
             settle();
             document->projectsController()->switchToProjectInfoView(project);
             settle();
         },
         [&]() -> platform::TextField * {
             for (QVProjectViewItem *row : viewsOf<QVProjectViewItem>(window))
                 if (row->item() == projectLine)
                     return innerOf(row->tax());
             return nullptr;
         },
         "SELECT tax FROM Item WHERE z_pk = " + keyOf(projectLine), "-5"},
        {"a catalogue entry's tax",
         [&] {
             document->groupsController()->selectInventory();
             settle();
         },
         [&]() -> platform::TextField * {
             for (QVInventoryViewItem *row : viewsOf<QVInventoryViewItem>(window))
                 if (row->rowObject() == entry)
                     return innerOf(row->tax());
             return nullptr;
         },
         "SELECT customTax FROM Inventory WHERE z_pk = " + keyOf(entry), "-5"},
    };
    const QString path = document->filePath();
    for (const Place &place : places) {
        SCOPED_TRACE(place.name);
        // Clicked into, the whole rate replaced by what is typed, Return.
        const auto typeRate = [&](const QString &typed) {
            place.open();
            QPointer<platform::TextField> at = place.field();
            ASSERT_NE(at, nullptr) << "no field";
            if (!at->isEditing())
                click(at);
            at = place.field();
            ASSERT_TRUE(at && at->isEditing()) << "a click does not open the field";
            key(Qt::Key_A, Qt::ControlModifier);
            type(typed);
            QTest::keyClick(handleOf(at), Qt::Key_Return);
            settle();
        };
        const auto saved = [&] {
            showAndActivate(window);
            key(Qt::Key_S, Qt::ControlModifier);
            waitFor([&] { return !document->isDocumentEdited(); });
            return rowsOfFileAlone(path, dir.filePath(QStringLiteral("rate-%1.sqlite").arg(++copies)),
                                   place.select.constData());
        };
        asked.clear();
        ASSERT_NO_FATAL_FAILURE(typeRate(QStringLiteral("150")));
        EXPECT_EQ(asked.size(), 1) << "asked: " << asked.join(u'|').toStdString();
        EXPECT_TRUE(!asked.isEmpty() && asked.constFirst().contains(QStringLiteral("150")))
            << asked.join(u'|').toStdString();
        EXPECT_EQ(saved(), QStringList{QStringLiteral("1.5")}) << "the rate kept is not in the file";
        EXPECT_EQ(asked.size(), 1) << "asked again: " << asked.join(u'|').toStdString();
        putPreferencesAway();

        asked.clear();
        platform::RefusalNote::dismiss();
        ASSERT_NO_FATAL_FAILURE(typeRate(QString::fromLatin1(place.refused)));
        platform::RefusalNote *note = platform::RefusalNote::shown();
        EXPECT_TRUE(note && note->text().contains(QStringLiteral("out of range")))
            << "no note under the field: " << (note ? note->text().toStdString() : std::string("none"));
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
        platform::RefusalNote::dismiss();
        EXPECT_EQ(saved(), QStringList{QStringLiteral("1.5")}) << "a refused rate reached the file";
        putPreferencesAway();
    }
}

std::string typingCaseName(const ::testing::TestParamInfo<TypingCase> &info)
{
    static const char *const editors[] = {"ClientBubble", "ExistingClientPhone", "ProjectName", "NewLineSku",
                                          "PreferencesTaxRate"};
    static const char *const saves[] = {"SaveKey", "TimerAutosave", "SaveAs", "CloseWindow", "Quit", "FollowedMove"};
    return std::string(editors[int(std::get<0>(info.param))]) + "_" + saves[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EveryEditorEverySave, SaveTypingJourney,
                         ::testing::Combine(::testing::Values(TypingEditor::ClientBubble, TypingEditor::ExistingClientPhone,
                                                              TypingEditor::ProjectName, TypingEditor::NewLineSku,
                                                              TypingEditor::PreferencesTaxRate),
                                            ::testing::Values(TypingSave::SaveKey, TypingSave::TimerAutosave,
                                                              TypingSave::SaveAs, TypingSave::CloseWindow,
                                                              TypingSave::Quit, TypingSave::FollowedMove)),
                         typingCaseName);

// --- every editor, every save ------------------------------------------------
//
// The editors are not listed here: each place of the application (a screen
// with an object open, the client bubble, every pane of the preferences, the
// template editor's page) is opened as a user opens it, and every view there
// that takes the keyboard and then holds a text editor is met, by Tab from
// the window or by a double click on the place's page or list. Each is typed
// in and saved each way, and the file alone is compared, table by table,
// with what the same typing gives once its editing has ended: a save takes
// exactly what the end of the editing takes. On screen the text and the
// caret stay as typed, and the typing goes on from there.

enum class EditorSave { SaveKey, SaveAs, CloseWindow, Quit, AutosaveAtQuit, FollowedMove };
enum class EditorPlace { NewClientBubble, ExistingClientBubble, InvoiceInfo, ProjectInfo, Preferences, TemplatePage };

// Every row of every table of a copy of the file alone, as text.
QStringList wholeFileAlone(const QString &path, const QString &copy)
{
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {QStringLiteral("<no copy of %1>").arg(path)};
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<unreadable>")};
    }
    // How many times a row was written and when, where the window stood,
    // the invoices' totals, worked out again whenever the file does not say
    // they are current (and set against the lines on their own, see
    // expectTotalsOfTheLines), a template page's picture, drawn from it, and
    // the paper of a template without a size of its own, which the file
    // keeps with whatever write comes first (the end of an editing that
    // changes nothing the user typed writes only when a row was touched):
    // no content of the user's.
    static const std::set<std::string> notContent = {"z_opt",         "updateDate", "windowFrame",
                                                     "subTotal",      "itemTaxes",  "totalDiscount",
                                                     "totalTax2",     "total",      "totalTaxes",
                                                     "previewImageData", "size"};
    const auto rows = [db](const QString &query) {
        QStringList found;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            found.append(QStringLiteral("<%1>").arg(QString::fromUtf8(sqlite3_errmsg(db))));
            return found;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const char *name = sqlite3_column_name(statement, c);
                QString value;
                if (sqlite3_column_type(statement, c) == SQLITE_BLOB)
                    value = QString::fromLatin1(
                        QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, c)),
                                   sqlite3_column_bytes(statement, c))
                            .toHex());
                else if (const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c)))
                    value = QString::fromUtf8(text);
                else
                    value = QStringLiteral("<null>");
                if (!notContent.count(name))
                    columns.append(QString::fromUtf8(name) + u'=' + value);
            }
            found.append(columns.join(u'|'));
        }
        sqlite3_finalize(statement);
        return found;
    };
    QStringList all;
    // The test's own sample: its table names are known plain words. The
    // log of other programs' changes holds the marks of our own saves, one
    // a save, whichever way out made it, and the file notes where it ended:
    // no content either.
    for (const QString &table :
         rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"))) {
        const QString name = table.section(u'=', 1);
        if (name == QLatin1String("zchange"))
            continue;
        QStringList tableRows = rows(QStringLiteral("SELECT * FROM \"%1\"").arg(QString(name).replace(u'"', QStringLiteral("\"\""))));
        tableRows.sort();
        for (const QString &row : std::as_const(tableRows))
            if (!row.startsWith(QStringLiteral("key=document.totalsCurrent|")) && !row.startsWith(QStringLiteral("key=valuesLogEnd|")))
                all.append(name + u':' + row);
    }
    sqlite3_close(db);
    return all;
}

// The rows in one dump and not the other, for a failure's message.
std::string differences(const QStringList &a, const QStringList &b)
{
    const std::set<QString> left(a.begin(), a.end()), right(b.begin(), b.end());
    // A row changed shows its changed columns only.
    const auto key = [](const QString &row) { return row.section(u'|', 0, 0); };
    std::map<QString, QString> removed, added;
    for (const QString &row : left)
        if (!right.count(row))
            removed[key(row)] = row;
    for (const QString &row : right)
        if (!left.count(row))
            added[key(row)] = row;
    QStringList said;
    for (const auto &[k, row] : removed) {
        const auto other = added.find(k);
        if (other == added.end()) {
            said.append(QStringLiteral("- ") + row.left(300));
            continue;
        }
        const QStringList was = row.split(u'|'), is = other->second.split(u'|');
        for (qsizetype c = 0; c < was.size() && c < is.size(); ++c)
            if (was.at(c) != is.at(c))
                said.append(k + QStringLiteral(": ") + was.at(c).left(200) + QStringLiteral(" -> ") + is.at(c).left(200));
        added.erase(other);
    }
    for (const auto &[k, row] : added)
        said.append(QStringLiteral("+ ") + row.left(300));
    return said.mid(0, 12).join(u'\n').toStdString();
}

// An editor as a user reaches it once its place is open: so many Tabs from
// the window itself, or a double click on the n-th view of the place's page.
struct EditorReach {
    int pane = -1;
    int tabs = -1;
    // Where the double click goes, in the window, once the page is
    // scrolled to its n-th view.
    QPoint clicked = QPoint(-1, -1);
    int scrolledTo = -1;
    std::string name;
    std::string kind;
    // What tells the editor met by Tabs from the others of its kind in a
    // fresh copy: where it stands in its window as it is met (its text may
    // differ: a setting typed into earlier stays the application's).
    QRect place;
};

QRect placeInWindow(const QWidget *editor)
{
    return QRect(editor->mapTo(editor->window(), QPoint()), editor->size());
}

// The text editor of the application's that has the keyboard, if any.
QWidget *textEditorWithKeyboard()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !focus->isVisible())
        return nullptr;
    // The keyboard is the first responder's: a Qt focus left behind in a
    // field that has ended its editing is not.
    auto *in = dynamic_cast<platform::Window *>(focus->window());
    auto *first = in ? dynamic_cast<platform::View *>(in->firstResponder()) : nullptr;
    if (!first || !(first == focus || first->isAncestorOf(focus) || focus->isAncestorOf(first)))
        return nullptr;
    // The widget with the focus, or the editor it hands its keys to.
    QList<QWidget *> candidates{focus};
    candidates.append(focus->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    for (QWidget *candidate : std::as_const(candidates)) {
        if (!candidate->isVisible())
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(candidate); line && !line->isReadOnly())
            return line;
        if (auto *text = qobject_cast<QTextEdit *>(candidate); text && !text->isReadOnly())
            return text;
        if (auto *plain = qobject_cast<QPlainTextEdit *>(candidate); plain && !plain->isReadOnly())
            return plain;
    }
    return nullptr;
}

QString textOf(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *text = qobject_cast<QTextEdit *>(editor))
        return text->toPlainText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        return plain->toPlainText();
    return {};
}

// The caret and the selection, as one text.
QString caretOf(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return QStringLiteral("%1/%2/%3").arg(line->cursorPosition()).arg(line->selectionStart()).arg(line->selectedText());
    if (auto *text = qobject_cast<QTextEdit *>(editor))
        return QStringLiteral("%1/%2").arg(text->textCursor().position()).arg(text->textCursor().anchor());
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        return QStringLiteral("%1/%2").arg(plain->textCursor().position()).arg(plain->textCursor().anchor());
    return {};
}

std::string kindOf(QWidget *editor)
{
    for (QWidget *w = editor; w; w = w->parentWidget())
        if (dynamic_cast<platform::View *>(w))
            return w->metaObject()->className();
    return editor ? editor->metaObject()->className() : "none";
}

class EveryEditorJourney : public MenuJourneyFixture, public ::testing::WithParamInterface<EditorPlace> {
protected:
    void SetUp() override
    {
        if (!setUpAnsweringAlerts())
            return;
        platform::SavePanel::setResponderForTesting([this](const platform::SavePanel &) {
            return QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("Saved As %1.qvdb").arg(++copies)))};
        });
    }

    void TearDown() override
    {
        putPreferencesAway();
        platform::Alert::setResponderForTesting({});
        platform::SavePanel::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
    }

    QStringList wholeFile(const QString &path)
    {
        return wholeFileAlone(path, dir.filePath(QStringLiteral("whole-%1.sqlite").arg(++copies)));
    }

    // A new copy of the sample, open in its shown, active window.
    void freshDocument()
    {
        putPreferencesAway();
        controller->closeAllDocuments();
        settle();
        const QString copy = dir.filePath(QStringLiteral("Fresh %1.qvdb").arg(++copies));
        ASSERT_TRUE(QFile::copy(FHStockTemplates::storePath(FHStockTemplates::SampleStoreName), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        document = open(copy);
        ASSERT_NE(document, nullptr);
        window = document->mainWindow();
        showAndActivate(window);
        // The stored totals the document works out on its threads as it
        // opens reach the pages once done, and a page reloaded then has its
        // keyboard stops made anew: the walk waits for that, however busy
        // the machine, so that every reach meets the page discovery met.
        ASSERT_TRUE(waitFor([this] { return !document->isUpdatingCache(); }, 15000)) << "the totals are worked out";
        settle();
    }

    // Keys go to the window only once it is the active one: the window
    // system may hand the activation over later on a busy machine, and the
    // keyboard of a window not yet active is nobody's.
    static void waitUntilActive(platform::Window *in)
    {
        EXPECT_TRUE(waitFor([in] { return QApplication::activeWindow() == in; }, 10000)) << "the window is active";
    }

    // Opens the place as a user does; the window its editors are in, and the
    // page whose views a double click edits.
    void openPlace(int pane, platform::Window **in, platform::View **page)
    {
        *page = nullptr;
        *in = window;
        switch (GetParam()) {
        case EditorPlace::NewClientBubble: {
            QPointer<QVClientAddWindow> bubble;
            ASSERT_NO_FATAL_FAILURE(openNewClientBubble(bubble));
            *in = bubble;
            return;
        }
        case EditorPlace::ExistingClientBubble: {
            document->groupsController()->selectClients();
            wait(50);
            QVClientView *list = document->clientsController()->clientView();
            ASSERT_TRUE(list && list->lastItem());
            QVClientViewItem *row = viewsOf<QVClientViewItem>(list).value(0);
            ASSERT_NE(row, nullptr);
            doubleClick(row);
            QVClientAddWindow *bubble = document->clientsController()->clientAddWindow();
            ASSERT_TRUE(bubble && waitFor([&] { return bubble->isVisible() && QApplication::activeWindow() == bubble; }));
            *in = bubble;
            return;
        }
        case EditorPlace::InvoiceInfo: {
            QVInvoice *invoice = invoiceWithLines();
            ASSERT_NE(invoice, nullptr);
            document->groupsController()->selectInvoices();
            settle();
            document->invoicesController()->switchToInvoiceInfoView(invoice);
            settle();
            *page = document->invoicesController()->infoView();
            return;
        }
        case EditorPlace::ProjectInfo: {
            document->groupsController()->selectProjects();
            settle();
            QVProject *project = nullptr;
            for (QVProject *candidate : document->database()->getProjects())
                if (!project || candidate->items().size() > project->items().size())
                    project = candidate;
            ASSERT_NE(project, nullptr);
            document->projectsController()->switchToProjectInfoView(project);
            settle();
            *page = document->projectsController()->infoView();
            return;
        }
        case EditorPlace::Preferences: {
            ASSERT_NO_FATAL_FAILURE(openPreferencesPaneAt(pane));
            QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
            *in = prefs->window();
            *page = prefs->window()->contentView();
            return;
        }
        case EditorPlace::TemplatePage: {
            document->groupsController()->selectInvoices();
            document->invoicesController()->switchToTemplateEditor();
            settle();
            QVTemplateEditorController *editor = document->templateEditorController();
            ASSERT_NE(editor, nullptr);
            *page = editor->templateView();
            return;
        }
        }
    }

    int paneCount()
    {
        if (GetParam() != EditorPlace::Preferences)
            return 1;
        QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
        return prefs->panel()->numberOfItems();
    }

    // The views of the page a double click may edit: those that take the
    // keyboard, and the page's own parts (a template's elements); nothing
    // that is pressed (a button, an add row), which acts instead.
    static QList<platform::View *> pageViews(platform::View *page)
    {
        QList<platform::View *> views;
        if (!page)
            return views;
        for (platform::View *view : page->findChildren<platform::View *>())
            if (view->isVisible() && !view->canBePressed() && (view->acceptsFirstResponder() || view->superview() == page))
                views.append(view);
        return views;
    }

    // Reaches the editor from its place just opened; the text editor that
    // then has the keyboard.
    QWidget *reach(const EditorReach &editor, platform::Window *in, platform::View *page)
    {
        waitUntilActive(in);
        in->makeFirstResponder(nullptr);
        settle();
        if (editor.tabs >= 0) {
            // At the pace the walk that found it went, Tab by Tab until the
            // editor met then has the keyboard: a page may have a stop more
            // or less by the time the keys come (a part still fading in or
            // out on a busy machine), and the journey is about what the
            // editor's typing saves, not how many stops lead to it.
            for (int i = 0; i < 60; ++i) {
                QTest::keyClick(handleOf(in), Qt::Key_Tab);
                settle();
                QWidget *met = textEditorWithKeyboard();
                if (met && kindOf(met) == editor.kind && placeInWindow(met) == editor.place)
                    return met;
            }
            return nullptr;
        } else {
            const QList<platform::View *> views = pageViews(page);
            if (editor.scrolledTo < views.size())
                views.at(editor.scrolledTo)->scrollRectToVisible(views.at(editor.scrolledTo)->bounds());
            settle();
            QTest::mouseDClick(handleOf(in), Qt::LeftButton, Qt::NoModifier, editor.clicked);
            settle();
        }
        return textEditorWithKeyboard();
    }

    // Every editor of the place (of the pane), as reached afresh.
    QList<EditorReach> discover(int pane)
    {
        QList<EditorReach> found;
        platform::Window *in = nullptr;
        platform::View *page = nullptr;
        openPlace(pane, &in, &page);
        if (HasFatalFailure() || !in)
            return found;
        waitUntilActive(in);
        QList<QWidget *> met;
        const auto note = [&](QWidget *editor, int tabs, QPoint clicked, int scrolledTo) {
            if (!editor || met.contains(editor))
                return;
            // The search looks through the document and never writes into
            // it: its typing is no edit for a save to keep.
            for (QWidget *up = editor; up; up = up->parentWidget())
                if (qobject_cast<QVStatusBarSearchButton *>(up))
                    return;
            met.append(editor);
            EditorReach reach;
            reach.pane = pane;
            reach.tabs = tabs;
            reach.clicked = clicked;
            reach.scrolledTo = scrolledTo;
            reach.kind = kindOf(editor);
            reach.place = placeInWindow(editor);
            reach.name = reach.kind
                         + (tabs >= 0 ? " after " + std::to_string(tabs) + " tabs"
                                      : " double-clicked at " + std::to_string(clicked.x()) + ","
                                            + std::to_string(clicked.y()))
                         + (pane >= 0 ? " of pane " + std::to_string(pane) : std::string());
            found.append(reach);
        };
        in->makeFirstResponder(nullptr);
        settle();
        QList<platform::Responder *> stops;
        for (int tabs = 1; tabs <= 60; ++tabs) {
            QTest::keyClick(handleOf(in), Qt::Key_Tab);
            settle();
            platform::Responder *stop = in->firstResponder();
            if (stops.contains(stop))
                break;
            stops.append(stop);
            note(textEditorWithKeyboard(), tabs, QPoint(-1, -1), -1);
        }
        const QList<platform::View *> views = pageViews(page);
        for (int i = 0; i < views.size() && i < 80; ++i) {
            in->makeFirstResponder(nullptr);
            settle();
            const QList<platform::View *> now = pageViews(page);
            if (i >= now.size() || QApplication::activeWindow() != in)
                break;
            // Scrolled to first, as a user brings it up.
            now.at(i)->scrollRectToVisible(now.at(i)->bounds());
            settle();
            if (now.at(i)->visibleRegion().isEmpty())
                continue;
            const QPoint at = inWindow(now.at(i), now.at(i)->visibleRegion().boundingRect().center());
            QTest::mouseDClick(handleOf(in), Qt::LeftButton, Qt::NoModifier, at);
            settle();
            QWidget *editor = textEditorWithKeyboard();
            if (editor)
                QTest::keyClick(handleOf(editor), Qt::Key_Escape);
            settle();
            // Only what the same gesture reaches again: the point of a view
            // that moved meanwhile (a pane that was still taking its size)
            // reaches nothing next time.
            EditorReach again;
            again.clicked = at;
            again.scrolledTo = i;
            if (editor) {
                openPlace(pane, &in, &page);
                if (HasFatalFailure())
                    return found;
                if (reach(again, in, page) == editor)
                    note(editor, -1, at, i);
            }
            if (QWidget *reached = textEditorWithKeyboard())
                QTest::keyClick(handleOf(reached), Qt::Key_Escape);
            settle();
        }
        return found;
    }

    // Types over the whole text, then on: a number or a text, as the editor
    // takes it (an amount, a name).
    static void typeInto(bool first)
    {
        if (first)
            key(Qt::Key_A, Qt::ControlModifier);
        type(first ? QStringLiteral("4") : QStringLiteral("7"));
    }

    // One editor met, typed in, saved one way; what the file alone then
    // holds (the copy's when the document went to one).
    struct Typed {
        QPointer<QWidget> editor;
        QString path;
    };

    Typed startTyping(const EditorReach &reach)
    {
        Typed typed;
        platform::Window *in = nullptr;
        platform::View *page = nullptr;
        openPlace(reach.pane, &in, &page);
        if (HasFatalFailure())
            return typed;
        typed.path = document->filePath();
        typed.editor = this->reach(reach, in, page);
        EXPECT_TRUE(typed.editor.data() != nullptr) << reach.name << " is met again";
        if (!typed.editor)
            return typed;
        const QString before = textOf(typed.editor);
        typeInto(true);
        EXPECT_TRUE(typed.editor && textOf(typed.editor) != before) << reach.name << " takes typing";
        return typed;
    }

    // Where the editing ends as the user ends it, elsewhere in the window.
    void endTyping(QWidget *editor)
    {
        if (!editor)
            return;
        if (auto *in = dynamic_cast<platform::Window *>(editor->window()))
            in->makeFirstResponder(nullptr);
        settle();
    }

    void saveKey(QWidget *in) { keyThatMayClose(in, Qt::Key_S, Qt::ControlModifier); }

    // The invoices' stored totals of the file alone, by invoice.
    QStringList storedTotals(const QString &path)
    {
        return rowsOfFileAlone(path, dir.filePath(QStringLiteral("totals-%1.sqlite").arg(++copies)),
                               "SELECT z_pk || ':' || IFNULL(subTotal, '') || '/' || IFNULL(total, '') FROM Invoice "
                               "ORDER BY z_pk");
    }

    // Whether the totals of the file alone are those its own lines make.
    void expectTotalsOfTheLines(const QString &path, const std::string &name)
    {
        const QStringList misfits =
            totalsTheLinesDoNotMake(path, dir.filePath(QStringLiteral("recomputed-%1.sqlite").arg(++copies)));
        EXPECT_TRUE(misfits.isEmpty()) << name << " wrote totals its lines do not make\n"
                                       << misfits.join(u'\n').toStdString();
    }

    // Ctrl+S under the typing, twice, against what the ended editing makes
    // the file hold. Returns that file; says whether the typing changed an
    // invoice's totals.
    QStringList savedUnderTheTyping(const EditorReach &reach, bool *changesTotals)
    {
        const QStringList untouched = wholeFile(document->filePath());
        const QStringList untouchedTotals = storedTotals(document->filePath());
        Typed typed = startTyping(reach);
        if (!typed.editor)
            return {};
        const std::string name = reach.name;
        // The title says at once that the file lacks what is typed.
        EXPECT_TRUE(document->isDocumentEdited()) << name;
        EXPECT_TRUE(window->isWindowModified()) << name;
        // The autosave of a pause leaves the typing as it is; a title that
        // then says saved must be right.
        QString text = textOf(typed.editor);
        QString caret = caretOf(typed.editor);
        document->setAutosaveDelay(20);
        wait(150);
        document->setAutosaveDelay(60 * 60 * 1000);
        const bool editedAfterPause = document->isDocumentEdited();
        const QStringList afterPause = wholeFile(typed.path);
        EXPECT_TRUE(typed.editor && textOf(typed.editor) == text) << name;
        EXPECT_TRUE(typed.editor && caretOf(typed.editor) == caret) << name;
        // Saved: the text and the caret are as typed, the typing goes on.
        saveKey(typed.editor);
        const QStringList first = wholeFile(typed.path);
        expectTotalsOfTheLines(typed.path, name + " at the first save");
        // Edited still only while the editor holds what it cannot read yet
        // (a date half typed), which then is not in the file.
        EXPECT_TRUE(!document->isDocumentEdited() || first == untouched) << name << "\n" << differences(untouched, first);
        EXPECT_TRUE(typed.editor && textEditorWithKeyboard() == typed.editor) << name << " keeps the keyboard";
        if (!typed.editor)
            return {};
        EXPECT_EQ(textOf(typed.editor), text) << name;
        EXPECT_EQ(caretOf(typed.editor), caret) << name;
        typeInto(false);
        text = textOf(typed.editor);
        caret = caretOf(typed.editor);
        EXPECT_TRUE(document->isDocumentEdited()) << name;
        saveKey(typed.editor);
        const QStringList second = wholeFile(typed.path);
        EXPECT_TRUE(!document->isDocumentEdited() || second == untouched) << name << "\n" << differences(untouched, second);
        if (!typed.editor)
            return {};
        EXPECT_EQ(textOf(typed.editor), text) << name;
        EXPECT_EQ(caretOf(typed.editor), caret) << name;
        // The save took what the end of the editing takes.
        endTyping(typed.editor);
        saveKey(window);
        const QStringList ended = wholeFile(typed.path);
        EXPECT_TRUE(second == ended) << name << " took what the end of the editing takes\n" << differences(second, ended);
        EXPECT_TRUE(first != untouched || ended == untouched) << name << " reached the file at the first save";
        EXPECT_TRUE(editedAfterPause || afterPause == first) << name << " said saved while the file lacked the typing\n"
                                                            << differences(afterPause, first);
        expectTotalsOfTheLines(typed.path, name + " once the editing ended");
        *changesTotals = storedTotals(typed.path) != untouchedTotals;
        return ended;
    }

    // The same typing on a new copy, saved another way: the file then holds
    // what the save under the typing and the end of the editing made.
    void savedAnotherWay(const EditorReach &reach, EditorSave way, const QStringList &expected)
    {
        Typed typed = startTyping(reach);
        if (!typed.editor)
            return;
        typeInto(false);
        const std::string name = reach.name + " / way " + std::to_string(int(way));
        QString path = typed.path;
        switch (way) {
        case EditorSave::SaveKey:
            return;
        case EditorSave::SaveAs:
            keyThatMayClose(typed.editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            path = document->filePath();
            EXPECT_NE(path, typed.path) << name;
            break;
        case EditorSave::CloseWindow: {
            QPointer<QVDocument> closing(document);
            keyThatMayClose(typed.editor ? typed.editor.data() : window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_TRUE(waitFor([&] { return !closing || closing->isClosed(); })) << name;
            document = nullptr;
            break;
        }
        case EditorSave::Quit:
            EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow) << name;
            break;
        case EditorSave::AutosaveAtQuit:
            controller->saveAllDocuments();
            settle();
            break;
        case EditorSave::FollowedMove: {
            const QString moved = dir.filePath(QStringLiteral("moved %1/Sample.qvdb").arg(++copies));
            EXPECT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
            EXPECT_EQ(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()), 0);
            saveKey(typed.editor ? typed.editor.data() : window);
            path = moved;
            EXPECT_EQ(document ? document->filePath() : QString(), moved) << name;
            break;
        }
        }
        const QStringList held = wholeFile(path);
        EXPECT_TRUE(held == expected) << name << " holds what Save does\n" << differences(held, expected);
        expectTotalsOfTheLines(path, name);
    }

    int copies = 0;
};

TEST_P(EveryEditorJourney, WhatIsTypedIsWhatEverySaveKeeps)
{
    std::set<std::string> kindsSavedEveryWay;
    int met = 0;
    for (int pane = 0; pane < paneCount(); ++pane) {
        ASSERT_NO_FATAL_FAILURE(freshDocument());
        const QList<EditorReach> editors = discover(GetParam() == EditorPlace::Preferences ? pane : -1);
        ASSERT_FALSE(HasFatalFailure());
        for (const EditorReach &editor : editors) {
            ++met;
            ASSERT_NO_FATAL_FAILURE(freshDocument());
            bool changesTotals = false;
            const QStringList expected = savedUnderTheTyping(editor, &changesTotals);
            // An editor whose typing changes what the invoice works out (a
            // line's rate or units, the discount) is a kind of its own.
            if (expected.isEmpty()
                || !kindsSavedEveryWay.insert(editor.kind + (changesTotals ? " changing totals" : "")).second)
                continue;
            // Every other way, once for each kind of editor of the place.
            for (EditorSave way : {EditorSave::SaveAs, EditorSave::CloseWindow, EditorSave::Quit, EditorSave::AutosaveAtQuit,
                                   EditorSave::FollowedMove}) {
                ASSERT_NO_FATAL_FAILURE(freshDocument());
                savedAnotherWay(editor, way, expected);
            }
        }
    }
    EXPECT_GT(met, 0) << "the place has editors";
}

std::string editorPlaceName(const ::testing::TestParamInfo<EditorPlace> &info)
{
    static const char *const places[] = {"NewClientBubble", "ExistingClientBubble", "InvoiceInfo",
                                         "ProjectInfo",     "Preferences",          "TemplatePage"};
    return places[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, EveryEditorJourney,
                         ::testing::Values(EditorPlace::NewClientBubble, EditorPlace::ExistingClientBubble,
                                           EditorPlace::InvoiceInfo, EditorPlace::ProjectInfo,
                                           EditorPlace::Preferences, EditorPlace::TemplatePage),
                         editorPlaceName);

} // namespace
