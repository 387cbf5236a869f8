// The Edit menu and the keys on the screens' lists, and Tab through a row,
// driven through the window system as a user does.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVMainMenu.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/QVTableRowAdd.h"
#include "kit/ZVTableView.h"
#include "kit/ZVButton.h"
#include "kit/ZVTextField.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/ui/Menu.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVInventoryTypeSelection.h"
#include "screens/projects/QVInventoryView.h"
#include "screens/projects/QVInventoryViewItem.h"
#include "screens/projects/QVProjectGridViewItem.h"
#include "screens/projects/QVProjectsController.h"

#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace {

// Drives the Edit menu, its keys, a row's context menu and Tab through the window system, and
// checks the outcome in the menus, the clipboard and the store. The fixture installs the real main
// menu around each test. Its static select functions each bring up one screen of a given document
// and click one thing there, so the parameter tables can hold them as plain function pointers and
// use them on either of two open documents. They can fail fatally, so a caller has to check before
// going on.
class EditMenuJourney : public JourneyFixture {
protected:
    void SetUp() override
    {
        // The clipboard outlives a single test, and a copy left by an earlier one would enable
        // Paste where a test expects it disabled.
        QGuiApplication::clipboard()->clear();
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The application's own main menu, which the window's menu bar shows.
        mainMenu = QVMainMenu::build(QVApplication::sharedApplication(), nullptr);
        // The application gets a bare pointer while the fixture keeps ownership, so the menu has
        // to live as long as it is installed.
        platform::Application::shared()->setMainMenu(mainMenu.get());
        settle();
    }
    void TearDown() override
    {
        JourneyFixture::TearDown();
        // Detaches the menu while it still exists: the fixture's member frees it only after
        // TearDown, and the application must not be left pointing at it.
        platform::Application::shared()->setMainMenu(nullptr);
    }

    // The titles of the enabled items of a shown menu, which it then closes.
    static QStringList enabledTitles(QMenu *menu)
    {
        QStringList titles;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled())
                titles.append(action->text());
        }
        // Closing the menu is part of the job: an open pop-up would take the keys the test sends
        // next.
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        settle();
        return titles;
    }

    static void chooseItem(QMenu *menu, const QString &title)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == title) {
                // The item's rectangle is in the menu's own coordinates, so the click goes to the
                // menu's window and not to the document's.
                QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
                settle();
                return;
            }
        }
        // This failure does not end the test; the caller runs on with the menu still open.
        ADD_FAILURE() << "no item " << title.toStdString();
    }

    QVDocument *openSecondDocument()
    {
        const QString second = dir.filePath(QStringLiteral("Second.qvdb"));
        QFile::copy(dir.filePath(QStringLiteral("Sample.qvdb")), second);
        // QFile::copy carries the permissions over, so a read-only sample would give a copy that
        // could not be written to.
        QFile::setPermissions(second, QFile::ReadOwner | QFile::WriteOwner);
        return open(second);
    }

    std::unique_ptr<platform::Menu> mainMenu;

public:
    // How a user selects one thing on a screen.
    static void selectInvoiceCard(QVDocument *document)
    {
        document->groupsController()->selectInvoices();
        settle();
        const QList<QVInvoiceGridViewItem *> cards =
            viewsOf<QVInvoiceGridViewItem>(document->mainWindow());
        // A failed ASSERT returns from this function only, not from the test that called it.
        ASSERT_FALSE(cards.isEmpty());
        // On the card's paper, away from its button.
        click(cards.first(), QPoint(20, 20));
    }

    static void selectInvoiceTableRow(QVDocument *document)
    {
        document->groupsController()->selectInvoices();
        document->invoicesController()->switchToTableView();
        settle();
        ZVTableView *table = document->invoicesController()->tableView()->table();
        // The click below needs a row 0 to aim at.
        ASSERT_GT(table->numberOfRows(), 0);
        click(table, table->rectOfRow(0).center().toPoint());
    }

    static void selectInvoiceLine(QVDocument *document)
    {
        document->groupsController()->selectInvoices();
        // The invoice comes from the store and not from a card, so this works whichever invoice
        // view was showing before.
        const platform::ObjectList invoices =
            document->managedObjectContext()->executeFetchRequest(platform::FetchRequest(QStringLiteral("Invoice")));
        ASSERT_FALSE(invoices.isEmpty());
        document->invoicesController()->switchToInvoiceInfoView(dynamic_cast<QVInvoice *>(invoices.first()));
        settle();
        QVInvoiceView *lines = document->invoicesController()->infoView();
        // The drag grip at a line's left end, on the first line the page's
        // status ribbon does not cover.
        for (int row = 0; row < lines->numberOfRows(); ++row) {
            const QPoint grip(8, int(lines->rectOfRow(row).center().y()));
            // Asks the window which widget is really on top at the grip. If it is neither the list
            // nor something inside it, the line is covered there and the next one is tried.
            // Clicking without asking would send the click to a line the user could not reach.
            QWidget *under = document->mainWindow()->childAt(lines->mapTo(lines->window(), grip));
            if (under && (under == lines || lines->isAncestorOf(under))) {
                click(lines, grip);
                return;
            }
        }
        // Reached when there are no lines or when each grip is covered.
        FAIL() << "no line to click";
    }

    static void selectClientRow(QVDocument *document)
    {
        document->groupsController()->selectClients();
        settle();
        QVClientView *clients = document->clientsController()->clientView();
        ASSERT_GT(clients->numberOfRows(), 0);
        // The row's left margin, clear of its photo, links and texts.
        click(clients, QPoint(4, int(clients->rectOfRow(0).center().y())));
    }

    static void selectProjectCard(QVDocument *document)
    {
        document->groupsController()->selectProjects();
        settle();
        QVProjectsController *projects = document->projectsController();
        // The card is looked for in the grid, so a project left open in its own view would make
        // the search below meaningless.
        ASSERT_TRUE(projects->isInProjectsGridView());
        const QList<QVProjectGridViewItem *> cards = viewsOf<QVProjectGridViewItem>(document->mainWindow());
        ASSERT_FALSE(cards.isEmpty());
        // On the folder, away from its texts.
        click(cards.first(), QPoint(20, 60));
        // Confirms that the click selected the project, and just one, before a test copies it.
        ASSERT_EQ(projects->selectedProjects().size(), 1);
    }

    static void selectInventoryRow(QVDocument *document)
    {
        document->groupsController()->selectInventory();
        settle();
        QVInventoryView *inventory = document->inventoryController()->inventoryView();
        ASSERT_GT(inventory->numberOfRows(), 0);
        // The drag grip at the row's left end.
        click(inventory, QPoint(15, int(inventory->rectOfRow(0).center().y())));
    }
};

// The name labels the test and its messages; the function makes the selection in whichever
// document it is given.
struct EditMenuCase {
    const char *name;
    void (*select)(QVDocument *);
};

class EditMenuOnScreens : public EditMenuJourney, public ::testing::WithParamInterface<EditMenuCase> {};

TEST_P(EditMenuOnScreens, SelectionEnablesTheEditCommands)
{
    GetParam().select(document);
    // A fatal failure inside the select function does not stop this body by itself; without this
    // check the menu would be examined with nothing selected.
    ASSERT_FALSE(HasFatalFailure());
    QMenu *edit = openMenuBarMenu(window, QStringLiteral("Edit"));
    ASSERT_NE(edit, nullptr);
    // Also closes the menu, so that the Ctrl+C below reaches the list.
    const QStringList enabled = enabledTitles(edit);
    for (const char *title : {"Cut", "Copy", "Delete", "Select All"})
        EXPECT_TRUE(enabled.contains(QString::fromLatin1(title))) << title << " of " << GetParam().name;
    // Nothing of the list's kind is on the clipboard until it is copied.
    EXPECT_FALSE(enabled.contains(QStringLiteral("Paste")));
    key(Qt::Key_C, Qt::ControlModifier);
    // The menu is opened afresh, since its items have to be judged by the clipboard as it is after
    // the copy.
    edit = openMenuBarMenu(window, QStringLiteral("Edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(enabledTitles(edit).contains(QStringLiteral("Paste"))) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Screens, EditMenuOnScreens,
                         ::testing::Values(EditMenuCase{"InvoiceCard", &EditMenuJourney::selectInvoiceCard},
                                           EditMenuCase{"InvoiceTableRow", &EditMenuJourney::selectInvoiceTableRow},
                                           EditMenuCase{"InvoiceLine", &EditMenuJourney::selectInvoiceLine},
                                           EditMenuCase{"ClientRow", &EditMenuJourney::selectClientRow},
                                           EditMenuCase{"ProjectCard", &EditMenuJourney::selectProjectCard},
                                           EditMenuCase{"InventoryRow", &EditMenuJourney::selectInventoryRow}),
                         [](const ::testing::TestParamInfo<EditMenuCase> &info) { return info.param.name; });

// Ctrl+C on a card or a row, Ctrl+V in the same screen of another open
// document: the copy is there. Every list takes the keys the one way the
// Edit menu's commands go (QVEditCommands) to its screen.
struct CrossDocumentCase {
    // The entity is the name under which the store counts the objects, kept apart from the test's
    // label even where the two read the same.
    const char *name;
    const char *entity;
    void (*select)(QVDocument *);
};

class CopyIntoSecondDocument : public EditMenuJourney, public ::testing::WithParamInterface<CrossDocumentCase> {};

TEST_P(CopyIntoSecondDocument, CtrlCThenCtrlVAddsTheCopy)
{
    const QString entity = QString::fromLatin1(GetParam().entity);
    GetParam().select(document);
    ASSERT_FALSE(HasFatalFailure());
    key(Qt::Key_C, Qt::ControlModifier);

    QVDocument *second = openSecondDocument();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, document);
    // The second window has to be the active one before it gets the selection and the paste.
    showAndActivate(second->mainWindow());
    // Counted before the paste, and used for both documents below, which works because both start
    // from the same sample. With 5 invoices in each, the second must end with 6 and the first stay
    // at 5.
    const qsizetype before = count(second, entity);
    // Brings up the matching screen in the second document, so that the paste goes to a list of
    // the same kind.
    GetParam().select(second);
    ASSERT_FALSE(HasFatalFailure());
    key(Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(count(second, entity), before + 1);
    EXPECT_EQ(count(document, entity), before);
}

INSTANTIATE_TEST_SUITE_P(Screens, CopyIntoSecondDocument,
                         ::testing::Values(CrossDocumentCase{"Invoice", "Invoice", &EditMenuJourney::selectInvoiceCard},
                                           CrossDocumentCase{"Client", "Client", &EditMenuJourney::selectClientRow},
                                           CrossDocumentCase{"Project", "Project", &EditMenuJourney::selectProjectCard}),
                         [](const ::testing::TestParamInfo<CrossDocumentCase> &info) { return info.param.name; });

TEST_F(EditMenuJourney, ContextMenuCopiesTheClickedRow)
{
    document->groupsController()->selectInventory();
    settle();
    QVInventoryView *inventory = document->inventoryController()->inventoryView();
    ASSERT_GT(inventory->numberOfRows(), 0);
    // No left click comes first, so Copy has to act on the row under the mouse without an earlier
    // selection.
    rightClick(inventory, QPoint(15, int(inventory->rectOfRow(0).center().y())));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    chooseItem(menu, QStringLiteral("Copy"));
    // Looks for the inventory's own type on the clipboard; plain text alone would not pass.
    EXPECT_TRUE(platform::Pasteboard(QGuiApplication::clipboard()->mimeData()).hasType(QVInventoryController::copyType()));
}

TEST_F(EditMenuJourney, TabThroughANewInventoryRowFollowsTheColumns)
{
    document->groupsController()->selectInventory();
    settle();
    QVInventoryView *inventory = document->inventoryController()->inventoryView();
    const qsizetype before = count(document, QStringLiteral("Inventory"));
    // Clicking the row for a new entry puts the focus in its first field, which the cast below
    // relies on.
    click(inventory->lastItem());
    // SKU, Description, Type, TAX and its selector, Rate, as the columns stand.
    auto *sku = dynamic_cast<ZVTextField *>(window->firstResponder());
    ASSERT_NE(sku, nullptr);
    type(QStringLiteral("K-1"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Kit"));
    key(Qt::Key_Tab);
    EXPECT_NE(dynamic_cast<QVInventoryTypeSelection *>(window->firstResponder()), nullptr);
    // One letter picks the type from the keyboard; the entry must come out below as not a
    // material.
    type(QStringLiteral("h"));
    key(Qt::Key_Tab);
    // Typed as a percentage: 5 here is expected in the store as 0.05.
    type(QStringLiteral("5"));
    key(Qt::Key_Tab);
    // The tax takes two stops, its field and then its selector, so a second Tab is needed to reach
    // the rate.
    EXPECT_NE(dynamic_cast<ZVButton *>(window->firstResponder()), nullptr) << "the tax's selector is a stop";
    key(Qt::Key_Tab);
    auto *rate = dynamic_cast<ZVTextField *>(window->firstResponder());
    ASSERT_NE(rate, nullptr);
    type(QStringLiteral("12"));
    key(Qt::Key_Tab);
    // On past the row's last field to the rest of the window, not round to
    // its SKU; Shift-Tab comes back.
    EXPECT_NE(window->firstResponder(), sku);
    // Both checks are needed: the focus must neither wrap round to the first field nor stay in the
    // last.
    EXPECT_NE(window->firstResponder(), rate);
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with Shift held.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->firstResponder(), rate);
    EXPECT_EQ(sku->text(), QStringLiteral("K-1"));

    // Exactly one more: leaving field after field must fill the same entry, not add another at
    // each stop.
    ASSERT_EQ(count(document, QStringLiteral("Inventory")), before + 1);
    QVInventory *entry = nullptr;
    // The entry is found by its SKU, so the order in which the store returns objects does not
    // matter.
    for (platform::ManagedObject *object :
         document->managedObjectContext()->executeFetchRequest(platform::FetchRequest(QStringLiteral("Inventory")))) {
        if (auto *inventory = dynamic_cast<QVInventory *>(object); inventory && inventory->sku() == QStringLiteral("K-1"))
            entry = inventory;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name(), QStringLiteral("Kit"));
    // Compared as an optional, so a type that was never set fails too and is not taken for false.
    EXPECT_EQ(entry->isMaterial(), std::optional<bool>(false));
    EXPECT_EQ(entry->customTax(), std::optional<platform::Decimal>(platform::Decimal::fromString(QStringLiteral("0.05"))));
    EXPECT_EQ(entry->price(), std::optional<platform::Decimal>(platform::Decimal(12)));
}

} // namespace
