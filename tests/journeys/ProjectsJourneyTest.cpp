// Projects, timers, the catalogue and the client import as a user meets
// them: the timer item's menu where the desktop has no tray, a new catalogue
// entry's tax, the invoiced-items band of a project's list, the projects
// table at its full width, and the address-book import from a file the user
// chooses; every gesture through the window system.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/QVTableRowAdd.h"
#include "kit/ZVTableView.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVDatabase.h"
#include "model/QVInventory.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuBarView.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/TableColumn.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "controls/QVBlackPopUpMenuItem.h"
#include "screens/clients/QVClientImportWindow.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/clients/QVClientsController.h"
#include "screens/projects/QVInAppStatusItemHost.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVInventoryView.h"
#include "screens/projects/QVInventoryViewItem.h"
#include "screens/projects/QVNewTimerWindow.h"
#include "screens/projects/QVProjectInfoViewArchiveLine.h"
#include "screens/projects/QVProjectInfoViewContainer.h"
#include "screens/projects/QVProjectViewItem.h"
#include "screens/projects/QVProjectTableView.h"
#include "screens/projects/QVProjectView.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/projects/QVSMItemView.h"
#include "screens/projects/QVSMTimerView.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/projects/QVStatusMenuView.h"
#include "screens/projects/QVTimersPool.h"
#include "screens/projects/QVTrayStatusItemHost.h"
#include "controls/QVPopUpWindow.h"
#include "kit/QVImageToggleButton.h"
#include "kit/ZVImage.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidgetAction>
#include <tuple>
#include <utility>

using platform::Decimal;

namespace {

// ---- The timer item without a tray ----------------------------------------------------------

class TimerMenuJourney : public JourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        menu = QVStatusMenuController::sharedInstance();
        QPointer<QVDocument> shown = document;
        menu->setContextsProvider([shown] {
            QList<platform::Context *> contexts;
            if (shown)
                contexts.append(shown->managedObjectContext());
            return contexts;
        });
        // The desktop of the tests has no tray: the item is the
        // application's own.
        menu->hideStatusMenu(nullptr);
        QVStatusMenuController::setHostFactory(
            [](QVStatusMenuController *controller) { return std::make_unique<QVInAppStatusItemHost>(controller); });
        menu->showStatusMenu(document);
        host = dynamic_cast<QVInAppStatusItemHost *>(menu->statusItem());
        settle();
    }
    void TearDown() override
    {
        QVTimersPool::sharedInstance()->stopTimers();
        if (QMenu *shownMenu = host ? host->statusMenu()->qMenu() : nullptr)
            shownMenu->hide();
        menu->hideStatusMenu(nullptr);
        menu->setMainTimer(nullptr);
        menu->setContextsProvider({});
        QVStatusMenuController::setHostFactory(QVStatusMenuController::defaultHostFactory());
        settle();
        JourneyFixture::TearDown();
    }

    // Clicks the item beside its play control, as the user opens the menu.
    QMenu *openMenu()
    {
        QVStatusMenuView *item = host->statusMenuView();
        click(item, QPoint(int(item->width()) - 12, int(item->height()) / 2));
        QMenu *shown = host->statusMenu()->qMenu();
        waitFor([shown] { return shown->isVisible(); }, 1000);
        return shown;
    }
    QVSMTimerView *timerRow() const
    {
        platform::Menu *rows = host->statusMenu();
        for (int i = 0; i < rows->numberOfItems(); ++i)
            if (auto *row = qobject_cast<QVSMTimerView *>(rows->itemAtIndex(i)->view()))
                return row;
        return nullptr;
    }

    QVStatusMenuController *menu = nullptr;
    QVInAppStatusItemHost *host = nullptr;
};

TEST_F(TimerMenuJourney, AClickOnTheItemOpensItsMenuUnderItAndTheRowsAct)
{
    ASSERT_NE(host, nullptr);
    // The window within the screen, as the menu under the item needs.
    window->setFrame(QRectF(40, 40, 700, 480));
    settle();
    QVStatusMenuView *item = host->statusMenuView();
    // At the right end of the menu bar of the window the user works in:
    // nothing floats over the windows' title bars.
    ASSERT_TRUE(item->isVisible());
    EXPECT_FALSE(host->window()->isVisible());
    auto *bar = window->findChild<platform::MenuBarView *>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(item->superview(), bar);
    EXPECT_NEAR(item->mapTo(bar, QPoint(item->width(), 0)).x(), bar->width(), 10);

    QMenu *shown = openMenu();
    ASSERT_TRUE(shown->isVisible()) << "the menu window is shown";
    EXPECT_TRUE(item->highlighted());
    // Under the item, from its left edge unless the screen's edge is nearer.
    const QPoint below = item->mapToGlobal(QPoint(0, item->height()));
    EXPECT_NEAR(shown->geometry().top(), below.y(), 4);
    EXPECT_LE(shown->geometry().left(), below.x() + 4);
    EXPECT_GE(shown->geometry().right(), below.x() + item->width() - 4);
    EXPECT_GT(shown->geometry().height(), 0);
    auto *newTimer = qobject_cast<QVSMItemView *>(host->statusMenu()->itemAtIndex(0)->view());
    ASSERT_NE(newTimer, nullptr);
    EXPECT_EQ(newTimer->text(), QStringLiteral("New Timer"));
    EXPECT_TRUE(newTimer->isVisible());

    // A recent timer's control starts it; it becomes the item's timer, whose
    // own control stops it again.
    QVSMTimerView *row = timerRow();
    ASSERT_NE(row, nullptr) << "the sample has timers without invoice";
    QVTimer *timer = row->timer();
    click(row, row->controlFrame().center().toPoint());
    EXPECT_TRUE(QVTimersPool::sharedInstance()->timerIsActive(timer));
    EXPECT_EQ(menu->mainTimer(), timer);
    if (shown->isVisible())
        key(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([shown] { return !shown->isVisible(); }, 1000));
    EXPECT_TRUE(waitFor([item] { return !item->highlighted(); }, 1000));
    EXPECT_EQ(item->timer(), timer);
    click(item->control());
    EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(timer));

    // "New Timer" closes the menu and opens the new-timer window, which
    // runs by itself: what is typed there names the new timer.
    shown = openMenu();
    ASSERT_TRUE(shown->isVisible()) << "the menu opens again";
    newTimer = qobject_cast<QVSMItemView *>(host->statusMenu()->itemAtIndex(0)->view());
    ASSERT_NE(newTimer, nullptr);
    QVNewTimerWindow *creator = QVNewTimerWindow::sharedInstance();
    bool typed = false;
    bool sawWindow = false;
    // The keys go in the moment the window shows, before the window system
    // has made it active (the user types on at once, or the machine is
    // busy): the window takes every one of them.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QVPopUpWindow *panel = creator->popUpWindow();
        if (!panel->isVisible())
            return;
        if (!typed) {
            typed = true;
            sawWindow = true;
            QWindow *handle = handleOf(panel);
            for (const char c : QByteArrayLiteral("Journey timer"))
                QTest::keyClick(handle, c);
            QTest::keyClick(handle, Qt::Key_Return);
            return;
        }
        // Still open: the test must not wait for ever.
        creator->closeWindow();
    });
    poll.start();
    click(newTimer);
    waitFor([&] { return typed && !creator->popUpWindow()->isVisible(); }, 3000);
    poll.stop();
    EXPECT_TRUE(sawWindow) << "the new-timer window opened";
    EXPECT_FALSE(shown->isVisible());
    QVTimer *made = menu->mainTimer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), QStringLiteral("Journey timer"));
    EXPECT_NE(made, timer);
}

// A timer of a project chosen in the menu, by a click on its row or by
// Return on it, shows in its project however the sidebar was left: a folded
// Projects group unfolds to show the project's row.
TEST_F(TimerMenuJourney, ATimerChosenInTheMenuUnfoldsAFoldedProjectsGroup)
{
    ASSERT_NE(host, nullptr);
    window->setFrame(QRectF(40, 40, 700, 480));
    settle();
    QVGroupsOutlineView *outline = document->groupsController()->groups();
    ASSERT_NE(outline, nullptr);
    const QVGroupsController::Item projects = QVGroupsController::Item::group(QVGroupsController::ProjectsGroup);
    ASSERT_GE(outline->rowForItem(projects), 0);
    // A project's timer among the menu's rows: run and stopped once, so that
    // it is among the recent ones.
    QVTimer *timer = nullptr;
    for (QVProject *project : QVContextDatabase::getProjectsInContext(document->managedObjectContext()))
        for (QVTimer *candidate : project->activeProjectTimers())
            if (!timer)
                timer = candidate;
    ASSERT_NE(timer, nullptr) << "the sample has a project with a timer";
    QVTimersPool::sharedInstance()->addTimer(timer);
    QVTimersPool::sharedInstance()->removeTimer(timer);
    settle();

    enum class Way { Click, Return };
    for (const Way way : {Way::Click, Way::Return}) {
        SCOPED_TRACE(way == Way::Click ? "a click on the row" : "Return on the row");
        // The group folded as the user may have left it.
        outline->collapseItem(projects);
        settle();
        ASSERT_FALSE(outline->isItemExpanded(projects));
        ASSERT_LT(outline->rowForItem(QVGroupsController::Item::forProject(timer->project())), 0);
        QMenu *shown = openMenu();
        ASSERT_TRUE(shown->isVisible());
        QVSMTimerView *row = nullptr;
        QAction *rowAction = nullptr;
        for (QAction *action : shown->actions())
            if (auto *widgetAction = qobject_cast<QWidgetAction *>(action))
                if (auto *candidate = qobject_cast<QVSMTimerView *>(widgetAction->defaultWidget());
                    candidate && candidate->timer() == timer) {
                    row = candidate;
                    rowAction = action;
                }
        ASSERT_NE(row, nullptr) << "the timer is in the menu";
        if (way == Way::Click) {
            // Beside the row's control, which runs the timer instead.
            click(row, QPoint(int(row->width()) / 2, int(row->height()) / 2));
        } else {
            for (int down = 0; down < 32 && shown->activeAction() != rowAction; ++down)
                QTest::keyClick(handleOf(shown), Qt::Key_Down);
            ASSERT_EQ(shown->activeAction(), rowAction);
            QTest::keyClick(handleOf(shown), Qt::Key_Return);
            settle();
        }
        EXPECT_TRUE(waitFor([shown] { return !shown->isVisible(); }, 1000));
        EXPECT_TRUE(outline->isItemExpanded(projects));
        EXPECT_GE(outline->rowForItem(QVGroupsController::Item::forProject(timer->project())), 0);
        EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(timer));
    }
}

TEST_F(TimerMenuJourney, ALockedDocumentsTimersAreNeitherShownNorRun)
{
    ASSERT_NE(host, nullptr);
    reopenLocked(QStringLiteral("Open Sesame"));
    if (HasFatalFailure())
        return;
    QPointer<QVDocument> shown = document;
    menu->setContextsProvider([shown] {
        QList<platform::Context *> contexts;
        if (shown)
            contexts.append(shown->managedObjectContext());
        return contexts;
    });
    // The item as the reopened document's window shows it.
    menu->hideStatusMenu(nullptr);
    menu->showStatusMenu(document);
    host = dynamic_cast<QVInAppStatusItemHost *>(menu->statusItem());
    ASSERT_NE(host, nullptr);
    const QList<QVTimer *> timers =
        QVContextDatabase::getAllUninvoicedTimersByUpdateDateWithLimit(5, document->managedObjectContext());
    ASSERT_FALSE(timers.isEmpty()) << "the sample has timers without invoice";
    QVTimer *timer = timers.constFirst();
    // The item keeps the timer last run, here one of the locked document.
    menu->setMainTimer(timer);
    settle();

    QVStatusMenuView *item = host->statusMenuView();
    EXPECT_EQ(item->timer(), nullptr) << "the item shows no timer of a locked document";
    click(item->control());
    EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(timer)) << "its play control runs nothing";
    EXPECT_FALSE(document->isDocumentEdited());

    QMenu *opened = openMenu();
    for (const QVStatusMenuController::Row &row : menu->rows()) {
        EXPECT_EQ(row.timer, nullptr) << "no timer of the locked document is listed";
        EXPECT_EQ(row.project, nullptr) << "no project of the locked document is listed";
    }
    EXPECT_EQ(timerRow(), nullptr);
    if (opened->isVisible())
        key(Qt::Key_Escape);
    EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(timer));
}

// The desktop's tray reaches the main timer without the menu (a middle
// click on the icon starts or stops it): there, too, a timer of a locked
// document stays as it is, and one of an open document runs.
TEST_F(TimerMenuJourney, TheTraysMiddleClickRunsNoTimerOfALockedDocument)
{
    // The item of the fixture goes as the tray's comes.
    host = nullptr;
    QVStatusMenuController::setHostFactory(
        [](QVStatusMenuController *controller) { return std::make_unique<QVTrayStatusItemHost>(controller); });
    QVTimersPool *pool = QVTimersPool::sharedInstance();
    const auto trayWithMainTimer = [&]() -> std::pair<QVTrayStatusItemHost *, QVTimer *> {
        QPointer<QVDocument> shown = document;
        menu->setContextsProvider([shown] {
            QList<platform::Context *> contexts;
            if (shown)
                contexts.append(shown->managedObjectContext());
            return contexts;
        });
        menu->hideStatusMenu(nullptr);
        menu->showStatusMenu(document);
        const QList<QVTimer *> timers =
            QVContextDatabase::getAllUninvoicedTimersByUpdateDateWithLimit(5, document->managedObjectContext());
        QVTimer *timer = timers.isEmpty() ? nullptr : timers.constFirst();
        menu->setMainTimer(timer);
        settle();
        return {dynamic_cast<QVTrayStatusItemHost *>(menu->statusItem()), timer};
    };
    const auto middleClick = [](QVTrayStatusItemHost *tray) {
        emit tray->trayIcon()->activated(QSystemTrayIcon::MiddleClick);
        QCoreApplication::processEvents();
    };

    auto [tray, timer] = trayWithMainTimer();
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(timer, nullptr) << "the sample has timers without invoice";
    middleClick(tray);
    EXPECT_TRUE(pool->timerIsActive(timer)) << "a middle click starts the main timer";
    middleClick(tray);
    EXPECT_FALSE(pool->timerIsActive(timer)) << "and another stops it";

    reopenLocked(QStringLiteral("Open Sesame"));
    if (HasFatalFailure())
        return;
    std::tie(tray, timer) = trayWithMainTimer();
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(menu->shownMainTimer(), nullptr) << "the tray shows no timer of a locked document";
    middleClick(tray);
    EXPECT_FALSE(pool->timerIsActive(timer)) << "a middle click runs no timer of a locked document";
    EXPECT_FALSE(document->isDocumentEdited());
}

// ---- A new catalogue entry's tax ------------------------------------------------------------

class CatalogueJourney : public JourneyFixture {};

// A negative first tax (a second tax's withholding) is no line's tax: the
// entry then gets none, as a line's tax field would refuse it.
TEST_F(CatalogueJourney, ANewEntryTakesTheDocumentsFirstTax)
{
    QVDatabase *database = document->database();
    const QList<QVTax *> taxes = database->getTaxes();
    ASSERT_FALSE(taxes.isEmpty());
    document->groupsController()->selectInventory();
    wait(50);
    QVInventoryView *list = document->inventoryController()->inventoryView();
    ASSERT_TRUE(list && list->lastItem() && list->lastItem()->isVisible());

    for (const bool withholding : {false, true}) {
        SCOPED_TRACE(withholding ? "a negative first tax" : "a first tax charged");
        if (withholding)
            taxes.constFirst()->setValue(Decimal::fromParts(-5, -2));
        const QString name = withholding ? QStringLiteral("Indexing") : QStringLiteral("Proof reading");
        const qsizetype before = database->getInventories().size();
        ASSERT_TRUE(list->lastItem() && list->lastItem()->isVisible());
        click(list->lastItem());
        type(name);
        key(Qt::Key_Return);

        const QList<QVInventory *> all = database->getInventories();
        ASSERT_EQ(all.size(), before + 1);
        QVInventory *added = nullptr;
        for (QVInventory *entry : all)
            if (entry->name() == name || entry->sku() == name)
                added = entry;
        ASSERT_NE(added, nullptr);
        QVTax *expected = withholding ? nullptr : taxes.constFirst();
        EXPECT_EQ(added->tax(), expected);
        EXPECT_EQ(added->taxValue().value_or(Decimal::zero()),
                  expected ? expected->value().value_or(Decimal(-1)) : Decimal::zero());
        // The row shows it.
        QVInventoryViewItem *shown = nullptr;
        for (QVInventoryViewItem *row : viewsOf<QVInventoryViewItem>(list))
            if (row->entry() == added)
                shown = row;
        ASSERT_NE(shown, nullptr);
        QVTaxField *tax = shown->findChild<QVTaxField *>();
        ASSERT_NE(tax, nullptr);
        EXPECT_EQ(tax->selectedTax(), expected);
    }
}

// ---- The invoiced-items band of a project --------------------------------------------------

class ProjectListJourney : public JourneyFixture {
protected:
    // A project of the sample with items on an invoice, opened by a double
    // click on its row of the projects table.
    QVProjectView *openInvoicedProject()
    {
        QVProjectsController *projects = document->projectsController();
        document->groupsController()->selectProjects();
        projects->switchToTableView();
        wait(50);
        QVProjectTableView *table = projects->tableView();
        if (!table)
            return nullptr;
        for (int row = 0; row < table->table()->numberOfRows(); ++row) {
            QVProject *candidate = table->projectAtRow(row);
            bool invoiced = false;
            for (QVItem *item : candidate ? candidate->items() : QList<QVItem *>())
                invoiced = invoiced || item->invoice();
            if (!invoiced)
                continue;
            const QRectF rect = table->table()->rectOfRow(row);
            doubleClick(table->table(), QPoint(int(rect.x()) + 150, int(rect.center().y())));
            wait(50);
            project = candidate;
            return projects->infoView();
        }
        return nullptr;
    }
    QVProject *project = nullptr;
};

TEST_F(ProjectListJourney, TheInvoicedItemsBandStaysDrawnWhenTheListReloads)
{
    QVProjectView *list = openInvoicedProject();
    ASSERT_TRUE(list && list->isVisible()) << "the sample has a project with invoiced items";
    QPointer<QVProjectInfoViewArchiveLine> band = list->archiveLine();
    ASSERT_TRUE(band && band->isVisible());
    const QString label = band->labelText();
    EXPECT_TRUE(label.startsWith(QStringLiteral("Hide invoiced items ("))) << label.toStdString();

    // Two items typed into the add row: the list reloads under the band.
    for (const char *name : {"Colour check", "Press visit"}) {
        click(list->lastItem());
        type(QString::fromLatin1(name));
        key(Qt::Key_Return);
        list->reload();
        settle();
    }
    ASSERT_TRUE(band) << "the band was deleted with a reload";
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(list->archiveLine(), band.data());
    EXPECT_EQ(band->labelText(), label);
    // Drawn: the band's picture has the label's dark pixels.
    const QImage picture = band->grab().toImage();
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < std::min(200, picture.width()); ++x)
            dark += qGray(picture.pixel(x, y)) < 160 ? 1 : 0;
    EXPECT_GT(dark, 20) << "the band is drawn blank";
}

// ---- An invoice made from a project -------------------------------------------------------------

TEST_F(ProjectListJourney, FromAllTakesTheNextNumberAndOpensTheInvoiceWithItsTotal)
{
    QVProjectsController *projects = document->projectsController();
    document->groupsController()->selectProjects();
    projects->switchToTableView();
    wait(50);
    QVProjectTableView *table = projects->tableView();
    ASSERT_NE(table, nullptr);
    int found = -1;
    for (int row = 0; row < table->table()->numberOfRows() && found < 0; ++row) {
        QVProject *candidate = table->projectAtRow(row);
        for (QVItem *item : candidate ? candidate->items() : QList<QVItem *>())
            if (!item->invoice())
                found = row;
    }
    ASSERT_GE(found, 0) << "the sample has a project with items to invoice";
    const QRectF rect = table->table()->rectOfRow(found);
    doubleClick(table->table(), QPoint(int(rect.x()) + 150, int(rect.center().y())));
    wait(50);

    QVDatabase *db = document->database();
    QVPreferences *preferences = db->getPreferences();
    const QString counter = preferences->nextInvoiceNumber();
    const QList<QVInvoice *> before = db->getInvoices();
    click(document->statusBarController()->invoiceButton());
    QVBlackPopUpMenuItem *fromAll = projects->fromAllMenuItem();
    ASSERT_TRUE(fromAll && fromAll->isVisible());
    click(fromAll);
    wait(50);

    QVInvoice *made = nullptr;
    for (QVInvoice *invoice : db->getInvoices())
        if (!before.contains(invoice) && !dynamic_cast<QVRecurringInvoice *>(invoice))
            made = invoice;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->identification(), counter);
    // The counter moved on: the next invoice gets a number of its own.
    EXPECT_NE(preferences->nextInvoiceNumber(), counter);
    QVInvoice *next = db->createInvoice();
    EXPECT_NE(next->identification(), counter);
    db->deleteObject(next);

    QVInvoicesController *invoices = document->invoicesController();
    EXPECT_TRUE(invoices->isInInvoicesInfoView()) << "the new invoice opens in the editor";
    EXPECT_EQ(invoices->openInvoice(), made);
    // Its stored total, which the lists' sums read, is its total.
    EXPECT_FALSE(made->total().value_or(Decimal()).isZero());
    EXPECT_EQ(made->total().value_or(Decimal()), made->cacheTotal());
}

// ---- The projects table at its full width ---------------------------------------------------

class ProjectsTableJourney : public JourneyFixture {};

TEST_F(ProjectsTableJourney, ColumnsWiderThanTheWindowScrollSideways)
{
    QVProjectsController *projects = document->projectsController();
    document->groupsController()->selectProjects();
    projects->switchToTableView();
    window->setContentSize(QSizeF(700, 500));
    wait(100);
    QVProjectTableView *tableView = projects->tableView();
    ASSERT_TRUE(tableView && tableView->isVisible());
    ZVTableView *table = tableView->table();
    platform::ScrollView *scroll = tableView->scrollView();
    const int notes = table->columnWithIdentifier(QStringLiteral("Notes"));
    ASSERT_GE(notes, 0);
    platform::TableColumn *column = table->tableColumnAt(notes);
    ASSERT_FALSE(column->isHidden());
    const QRectF notesRect = table->rectOfColumn(notes);
    const double shownWidth = scroll->contentView()->bounds().width();
    ASSERT_GT(notesRect.right(), shownWidth) << "the columns are wider than the window";

    platform::Scroller *scroller = scroll->horizontalScroller();
    ASSERT_NE(scroller, nullptr);
    // Still there once the first second has passed: a scroller that fades
    // away leaves a user without a sideways wheel no way to the last columns.
    wait(1500);
    ASSERT_TRUE(scroller->isVisible()) << "no horizontal scroller";
    EXPECT_GT(scroller->alphaValue(), 0.9);
    // Dragging the knob to the far end shows the end of the Notes column.
    const QRectF knob = scroller->rectForPart(platform::Scroller::Knob);
    const QPoint from = knob.center().toPoint();
    QWindow *handle = handleOf(scroller);
    const QPoint start = inWindow(scroller, from);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(handle, start + QPoint(step * int(scroller->width()) / 10, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, start + QPoint(int(scroller->width()), 0));
    settle();
    const QRectF visible = scroll->contentView()->bounds();
    EXPECT_NEAR(visible.right(), notesRect.right(), 1.0);
}

// ---- The overdue stamp over a project's first lines ---------------------------------------------

TEST_F(ProjectListJourney, TheTimerUnderTheOverdueStampStartsWithAClick)
{
    QVProject *late = nullptr;
    QVTimer *timer = nullptr;
    for (QVProject *candidate : document->database()->getProjects()) {
        for (QVItem *item : candidate->items())
            if (auto *each = dynamic_cast<QVTimer *>(item); each && !each->invoice() && !late) {
                late = candidate;
                timer = each;
            }
    }
    ASSERT_NE(timer, nullptr) << "the sample has a project with a timer line";
    document->database()->disableUndoRegistration();
    late->setDueDate(platform::now().addingSeconds(-3 * 86400));
    document->database()->enableUndoRegistration();
    ASSERT_TRUE(late->overdue());
    QVProjectsController *projects = document->projectsController();
    document->groupsController()->selectProjects();
    projects->setProject(late);
    projects->switchToProjectInfoView(late);
    settle();

    QVProjectViewItem *row = nullptr;
    for (QVProjectViewItem *each : viewsOf<QVProjectViewItem>(projects->infoView()))
        if (each->item() == timer)
            row = each;
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->control() && row->control()->isVisible());
    const QPoint play = row->control()->mapToGlobal(row->control()->rect().center());
    ZVImage *stamp = projects->infoViewContainer() ? projects->infoViewContainer()->overdueSubview() : nullptr;
    ASSERT_TRUE(stamp && stamp->isVisible()) << "the project shows its overdue stamp";
    ASSERT_TRUE(QRect(stamp->mapToGlobal(QPoint()), stamp->size()).contains(play))
        << "the stamp is drawn over the first line's timer control";

    click(row->control());
    EXPECT_TRUE(QVTimersPool::sharedInstance()->timerIsActive(timer)) << "the click under the stamp started the timer";
    click(row->control());
    EXPECT_FALSE(QVTimersPool::sharedInstance()->timerIsActive(timer));
}

// ---- Clients from a vCard file the user chooses ----------------------------------------------

class ClientImportJourney : public JourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("journey-config")));
        // Where the user's book is looked for first: an empty folder.
        empty = dir.filePath(QStringLiteral("no-cards"));
        ASSERT_TRUE(QDir().mkpath(empty));
        platform::UserDefaults::standardUserDefaults().setObject(empty, platform::AddressBook::LocationKey);
    }
    void TearDown() override
    {
        platform::SavePanel::setResponderForTesting({});
        if (QVClientsController *clients = document ? document->clientsController() : nullptr)
            if (QVClientImportWindow *import = clients->clientImportWindow())
                import->closeWindow();
        JourneyFixture::TearDown();
        platform::UserDefaults::setStandardFolder(QString());
    }
    QString writeCards() const
    {
        const QString path = dir.filePath(QStringLiteral("exported contacts.vcf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:journey-1\r\nN:Okafor;Ada;;;\r\nFN:Ada Okafor\r\n"
                   "EMAIL:ada@example.org\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:journey-2\r\nN:Lind;Per;;;\r\nFN:Per Lind\r\n"
                   "ORG:Lind Bakery\r\nTEL:+46 8 123 45\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:journey-3\r\nN:Moreau;Claire;;;\r\nFN:Claire Moreau\r\n"
                   "ADR:;;3 Rue Haute;Lyon;;69001;France\r\nEND:VCARD\r\n");
        return path;
    }
    QVClient *clientWithUid(const QString &uid) const
    {
        for (QVClient *client : document->database()->getClients())
            if (client->abUID() == uid)
                return client;
        return nullptr;
    }
    QString empty;
};

TEST_F(ClientImportJourney, TheWindowSaysWhatItLooksForAndImportsFromAChosenFile)
{
    document->preferences()->setNewClientAsCompany(true);
    document->groupsController()->selectClients();
    QVClientsController *clients = document->clientsController();
    QVClientImportWindow *import = clients->clientImportWindow();
    ASSERT_NE(import, nullptr);
    import->showForWindow(window);
    settle();
    ASSERT_TRUE(import->isVisible());

    // Nothing there: the window says so in words, and where it looked.
    EXPECT_TRUE(import->contactNames().isEmpty());
    const QString nothing = import->nothingFoundText();
    EXPECT_TRUE(nothing.contains(QStringLiteral("no-cards"))) << nothing.toStdString();
    EXPECT_TRUE(nothing.contains(QStringLiteral(".vcf"))) << nothing.toStdString();
    QLabel *said = nullptr;
    for (QLabel *label : import->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == nothing)
            said = label;
    EXPECT_NE(said, nullptr) << "the window shows it";

    // "Choose…" takes the file the user picks.
    const QString cards = writeCards();
    ASSERT_FALSE(cards.isEmpty());
    QString askedIn;
    platform::SavePanel::setResponderForTesting([&](const platform::SavePanel &panel) {
        askedIn = panel.directoryUrl().toLocalFile();
        return QList<QUrl>{QUrl::fromLocalFile(cards)};
    });
    QPushButton *choose = buttonTitled(import, QStringLiteral("Choose…"));
    ASSERT_NE(choose, nullptr);
    click(choose);
    EXPECT_EQ(askedIn, empty);
    EXPECT_EQ(import->contactNames(),
              QStringList({QStringLiteral("Ada Okafor"), QStringLiteral("Claire Moreau"), QStringLiteral("Per Lind")}));
    EXPECT_TRUE(import->nothingFoundText().isEmpty());
    EXPECT_FALSE(said && said->isVisible());
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey(platform::AddressBook::LocationKey), cards)
        << "the choice is kept";

    // All three, by clicks in the list, then Import.
    QListWidget *people = import->findChild<QListWidget *>();
    ASSERT_NE(people, nullptr);
    click(people->viewport(), people->visualItemRect(people->item(0)).center());
    click(people->viewport(), people->visualItemRect(people->item(2)).center(), Qt::ShiftModifier);
    ASSERT_TRUE(import->isImportEnabled());
    QPushButton *importButton = buttonTitled(import, QStringLiteral("Import"));
    ASSERT_NE(importButton, nullptr);
    click(importButton);
    EXPECT_FALSE(import->isVisible());

    QVClient *ada = clientWithUid(QStringLiteral("journey-1"));
    QVClient *per = clientWithUid(QStringLiteral("journey-2"));
    QVClient *claire = clientWithUid(QStringLiteral("journey-3"));
    ASSERT_TRUE(ada && per && claire);
    EXPECT_EQ(per->companyValue(), QStringLiteral("Lind Bakery"));
    EXPECT_TRUE(per->isCompanyValue().value_or(false)) << "a card with an organisation is a company";
    EXPECT_FALSE(ada->isCompanyValue().value_or(false));
    EXPECT_FALSE(claire->isCompanyValue().value_or(false));
    EXPECT_EQ(ada->emailValue(), QStringLiteral("ada@example.org"));

    // The next time the window reads the chosen file again.
    import->showForWindow(window);
    settle();
    EXPECT_TRUE(import->contactNames().isEmpty()) << "imported cards are not offered again";
    EXPECT_TRUE(import->nothingFoundText().isEmpty());
    EXPECT_TRUE(import->locationText().contains(QStringLiteral("exported contacts.vcf"))) << import->locationText().toStdString();
}

} // namespace
