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

#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVTextField.h"
#include "kit/ZVButton.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVTax.h"
#include "platform/ui/Alert.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewTableView.h"
#include "preferences/QVPreferencesController.h"
#include "preferences/YRPrefsPanel.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectInfoTopView.h"
#include "screens/projects/QVProjectsController.h"

#include <QDir>
#include <QLineEdit>
#include <QUrl>

#include <cstdio>
#include <sqlite3.h>
#include <tuple>

namespace {

enum class TypingEditor { ClientBubble, ExistingClientPhone, ProjectName, NewLineSku, PreferencesTaxRate };
enum class TypingSave { SaveKey, TimerAutosave, SaveAs, CloseWindow, Quit, FollowedMove };

using TypingCase = std::tuple<TypingEditor, TypingSave>;

// The rows one query gives from a copy of the file alone, as text.
QStringList rowsOfFileAlone(const QString &path, const QString &copy, const char *query)
{
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {QStringLiteral("<no copy of %1>").arg(path)};
    sqlite3 *db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<unreadable>")};
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            rows.append(text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
    } else {
        rows.append(QStringLiteral("<%1>").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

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
        if (QVPreferencesController *prefs = QVPreferencesController::existingInstance()) {
            prefs->hide();
            prefs->setPrefDoc(nullptr);
            prefs->window()->orderOut();
        }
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
            QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
            prefs->setPrefDoc(document);
            prefs->show();
            showAndActivate(prefs->window());
            YRPrefsPanel *panel = prefs->panel();
            for (int i = 0; i < panel->numberOfItems(); ++i)
                if (panel->itemIdentifier(i) == QVPreferencesController::TaxesPane)
                    click(panel, panel->widgetPointFromView(panel->itemRect(i).center()).toPoint());
            ASSERT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::TaxesPane);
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
        menuKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        const QString copy = dir.filePath(QStringLiteral("Typed Copy.qvdb"));
        EXPECT_EQ(document->filePath(), copy);
        EXPECT_TRUE(typedInFileAlone(copy).contains(expected)) << typedInFileAlone(copy).join(u',').toStdString();
        EXPECT_FALSE(document->isDocumentEdited());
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

} // namespace
