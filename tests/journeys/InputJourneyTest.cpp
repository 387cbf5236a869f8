// Clicks, double clicks and typing as a user gives them: each gesture goes to
// the window system's window, through Qt's double-click and focus handling.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVCalendarPopUpPicker.h"
#include "controls/QVCalendarPopUpWindow.h"
#include "controls/QVDatePicker.h"
#include "kit/QVTableRowAdd.h"
#include "kit/ZVTableView.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVTax.h"
#include "kit/FHCheckboxButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewTableView.h"
#include "preferences/QVPreferencesController.h"
#include "preferences/YRPrefsPanel.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoiceInfoTopView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectGridViewItem.h"
#include "screens/projects/QVProjectTableView.h"
#include "screens/projects/QVProjectView.h"
#include "screens/projects/QVProjectsController.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <memory>

using platform::Decimal;

namespace {

// A point of a view given in the view's own coordinates, as Qt places it.
QPoint qtPoint(platform::View *view, const QPointF &point)
{
    return view->widgetPointFromView(point).toPoint();
}

// What a message box asked, and whether its button was clicked.
struct AlertAnswer {
    QString asked;
    bool clicked = false;
};

// Clicks the button of the title in the next message box, as the user
// does, once the box has come up (its own event loop runs the wait); gives
// up after five seconds, closing a box that has no such button.
std::shared_ptr<AlertAnswer> answerNextAlert(const QString &button)
{
    auto answer = std::make_shared<AlertAnswer>();
    auto *poll = new QTimer(QCoreApplication::instance());
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, tries, button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QAbstractButton *found = nullptr;
        if (box && box->isVisible()) {
            for (QAbstractButton *candidate : box->buttons())
                if (candidate->text() == button)
                    found = candidate;
        }
        if (!found && ++*tries < 250)
            return;
        poll->stop();
        poll->deleteLater();
        if (!found) {
            // A box without the button must not hold the test up.
            if (box)
                box->reject();
            return;
        }
        answer->asked = box->text();
        answer->clicked = true;
        QTest::mouseClick(found->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          found->mapTo(found->window(), found->rect().center()));
    });
    poll->start(20);
    return answer;
}

} // namespace

class InputJourney : public JourneyFixture {
protected:
    // The row of the currencies table showing the first currency that is not
    // the default one; the number of rows when there is none.
    static int otherCurrencyRow(QVPreferencesController *prefs, const QVCurrency *defaultOne)
    {
        const auto &all = prefs->currencies();
        return int(std::find_if(all.begin(), all.end(), [&](QVCurrency *c) { return c != defaultOne; }) - all.begin());
    }

    void TearDown() override
    {
        // The preferences window is shared by every test: a later one must
        // not find it still on the screen (the Window menu would list it).
        putPreferencesAway();
        JourneyFixture::TearDown();
    }

    QVProjectsController *showProjects(bool table)
    {
        QVDatabase *database = document->database();
        database->disableUndoRegistration();
        document->preferences()->setTableViewInProjects(table);
        database->enableUndoRegistration();
        QVGroupsController *groups = document->groupsController();
        groups->reloadGroups();
        groups->selectProjects();
        settle();
        return document->projectsController();
    }

    // A pop-up that shows goes without the keyboard under a window manager;
    // the offscreen platform activates it all the same, so the document
    // window is given back its keys.
    void activateDocumentWindow()
    {
        if (QApplication::activeWindow() != window)
            showAndActivate(window);
    }

    QVPreferencesController *showPreferences()
    {
        m_prefs = QVPreferencesController::sharedInstance();
        m_prefs->setPrefDoc(document);
        m_prefs->show();
        showAndActivate(m_prefs->window());
        return m_prefs;
    }

    // Clicks the preferences' toolbar item of a pane.
    void clickPane(const QString &identifier)
    {
        YRPrefsPanel *panel = m_prefs->panel();
        for (int i = 0; i < panel->numberOfItems(); ++i) {
            if (panel->itemIdentifier(i) == identifier) {
                click(panel, qtPoint(panel, panel->itemRect(i).center()));
                return;
            }
        }
        ADD_FAILURE() << "no pane " << identifier.toStdString();
    }

    QPointer<QVPreferencesController> m_prefs;
};

// A double click on a project, in the grid (false) or the table (true).
class InputJourneyProjects : public InputJourney, public ::testing::WithParamInterface<bool> {};

TEST_P(InputJourneyProjects, ADoubleClickOpensAProjectAndTwoSlowClicksDoNot)
{
    // A project with items no invoice took yet: the ones its list shows.
    const auto hasOpenItems = [](QVProject *project) {
        const QList<QVItem *> items = project ? project->items() : QList<QVItem *>();
        return std::any_of(items.begin(), items.end(), [](QVItem *item) { return !item->invoice(); });
    };
    QVProjectsController *projects = showProjects(GetParam());
    QWidget *target = nullptr;
    QPoint at(-1, -1);
    QVProject *project = nullptr;
    if (GetParam()) {
        platform::ViewTableView *rows = projects->tableView()->table();
        ASSERT_TRUE(waitFor([&] { return rows->numberOfRows() > 0; }));
        for (int row = 0; row < rows->numberOfRows() && !project; ++row) {
            if (hasOpenItems(projects->tableView()->projectAtRow(row))) {
                project = projects->tableView()->projectAtRow(row);
                target = rows;
                at = qtPoint(rows, rows->rectOfRow(row).center());
            }
        }
    } else {
        for (QVProjectGridViewItem *tile : viewsOf<QVProjectGridViewItem>(window)) {
            if (!project && hasOpenItems(tile->project())) {
                project = tile->project();
                target = tile;
            }
        }
    }
    ASSERT_NE(project, nullptr) << "the sample has a project with items";

    click(target, at);
    click(target, at);
    EXPECT_FALSE(projects->isInProjectInfoView()) << "two clicks apart are no double click";

    doubleClick(target, at);
    ASSERT_TRUE(waitFor([&] { return projects->isInProjectInfoView(); }));
    EXPECT_EQ(projects->infoProject(), project);
    ASSERT_NE(projects->infoView(), nullptr);
    EXPECT_GT(projects->infoView()->itemsCount(), 0) << "its items are listed";
}

INSTANTIATE_TEST_SUITE_P(GridAndTable, InputJourneyProjects, ::testing::Bool());

TEST_F(InputJourney, ADoubleClickOnAnInvoiceCardOpensTheInvoice)
{
    document->groupsController()->selectInvoices();
    settle();
    QVInvoicesController *invoices = document->invoicesController();
    QVInvoiceGridViewItem *card = firstView<QVInvoiceGridViewItem>();
    ASSERT_NE(card, nullptr);
    QVInvoice *invoice = card->item();
    // Above the card's button.
    const QPoint onCard(card->width() / 2, card->height() / 3);
    click(card, onCard);
    click(card, onCard);
    EXPECT_FALSE(invoices->isInInvoicesInfoView()) << "two clicks apart are no double click";
    doubleClick(card, onCard);
    ASSERT_TRUE(waitFor([&] { return invoices->isInInvoicesInfoView(); }));
    ASSERT_NE(invoices->infoView(), nullptr);
    EXPECT_EQ(invoices->infoView()->invoice(), invoice);
}

TEST_F(InputJourney, ADoubleClickOnAClientOpensItsCard)
{
    document->groupsController()->selectClients();
    settle();
    QVClientViewItem *row = firstView<QVClientViewItem>();
    ASSERT_NE(row, nullptr);
    click(row);
    click(row);
    QVClientAddWindow *card = document->clientsController()->clientAddWindow();
    EXPECT_FALSE(card && card->isVisible());
    doubleClick(row);
    card = document->clientsController()->clientAddWindow();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(waitFor([&] { return card->isVisible(); }));
    card->hide();
}

TEST_F(InputJourney, AnSkuTypedIntoTheAddRowOfAProjectEndsWithReturn)
{
    QVProjectsController *projects = showProjects(false);
    QVProjectGridViewItem *tile = firstView<QVProjectGridViewItem>();
    ASSERT_NE(tile, nullptr);
    QVProject *project = tile->project();
    projects->setProject(project);
    projects->switchToProjectInfoView(project);
    settle();
    ASSERT_TRUE(projects->isInProjectInfoView());
    const qsizetype before = project->items().size();

    QVTableRowAdd *add = firstView<QVTableRowAdd>(projects->infoView());
    ASSERT_NE(add, nullptr);
    click(add);
    auto *field = dynamic_cast<platform::TextField *>(window->firstResponder());
    ASSERT_NE(field, nullptr) << "the new row's SKU field takes the keys";
    activateDocumentWindow();
    type(QStringLiteral("JOURNEY-1"));
    key(Qt::Key_Return);
    EXPECT_EQ(project->items().size(), before + 1);
    QStringList skus;
    for (QVItem *item : project->items())
        skus.append(item->sku());
    EXPECT_TRUE(skus.contains(QStringLiteral("JOURNEY-1"))) << skus.join(' ').toStdString();
}

// A project renamed in the sidebar, through the context menu's Rename
// (false) or a double click on its name (true).
class InputJourneySidebar : public InputJourney, public ::testing::WithParamInterface<bool> {};

TEST_P(InputJourneySidebar, ANameTypedIntoTheSidebarEndsWithReturn)
{
    showProjects(false);
    QVGroupsController *groups = document->groupsController();
    QVGroupsOutlineView *sidebar = groups->groups();
    sidebar->expandItem(QVGroupsController::Item::group(QVGroupsController::ProjectsGroup));
    settle();
    int row = 0;
    while (row < sidebar->numberOfRows() && !sidebar->itemAtRow(row).isProject())
        ++row;
    ASSERT_LT(row, sidebar->numberOfRows()) << "the sidebar lists a project";
    QVProject *project = sidebar->itemAtRow(row).project;
    if (GetParam()) {
        doubleClick(sidebar, qtPoint(sidebar, sidebar->rectOfRow(row).center()));
    } else {
        groups->selectProject(project);
        settle();
        groups->actionRename(nullptr);
        settle();
    }
    ASSERT_NE(dynamic_cast<platform::TextField *>(window->firstResponder()), nullptr);
    type(QStringLiteral("Renamed by hand"));
    key(Qt::Key_Return);
    EXPECT_EQ(project->name(), QStringLiteral("Renamed by hand"));
}

INSTANTIATE_TEST_SUITE_P(MenuAndDoubleClick, InputJourneySidebar, ::testing::Bool());

TEST_F(InputJourney, KeysTypedAfterSwitchingPanesNeverReachTheHiddenPane)
{
    QVPreferencesController *prefs = showPreferences();
    clickPane(QVPreferencesController::MyInfoPane);
    ASSERT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::MyInfoPane);
    platform::TextField *phone = prefs->infoFields().at(2);
    click(phone);
    type(QStringLiteral(" ext 7"));
    const QString typed = phone->stringValue();
    ASSERT_TRUE(typed.endsWith(QStringLiteral(" ext 7"))) << typed.toStdString();
    clickPane(QVPreferencesController::CurrenciesPane);
    ASSERT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::CurrenciesPane);
    type(QStringLiteral("12"));
    EXPECT_EQ(phone->stringValue(), typed);
    EXPECT_NE(prefs->window()->firstResponder(), phone);
}

TEST_F(InputJourney, ADoubleClickOnACurrencyLetsAnExchangeRateBeTyped)
{
    QVPreferencesController *prefs = showPreferences();
    clickPane(QVPreferencesController::CurrenciesPane);
    QVDatabase *database = document->database();
    QVCurrency *defaultOne = database->getDefaultCurrency();
    ASSERT_NE(defaultOne, nullptr);
    const int row = otherCurrencyRow(prefs, defaultOne);
    ASSERT_LT(row, prefs->currencies().size()) << "the sample has a second currency";
    QVCurrency *currency = prefs->currencies().at(row);
    platform::ViewTableView *table = prefs->currenciesTable();

    doubleClick(table, qtPoint(table, table->rectOfRow(row).center()));
    platform::Window *sheet = prefs->currenciesManualWindow();
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
    // The sheet opens with the rate's field ready for typing.
    type(QStringLiteral("1.25"));
    platform::Button *ok = nullptr;
    for (platform::Button *button : viewsOf<platform::Button>(sheet))
        if (button->title() == QStringLiteral("OK"))
            ok = button;
    ASSERT_NE(ok, nullptr);
    click(ok);
    QVCurrencyRate *rate = database->getCurrencyRateFromCurrency(defaultOne, currency);
    ASSERT_NE(rate, nullptr);
    ASSERT_TRUE(rate->inFromOneTo().has_value());
    EXPECT_EQ(rate->inFromOneTo()->toString(), QStringLiteral("1.25"));

    // The question about the other way is turned down; the sheet opened
    // again shows the rate chosen whole, so what is typed replaces it
    // rather than running on into another number ("1.251.5" reads 1251.5).
    platform::Window *question = prefs->currenciesUpdateWindow();
    ASSERT_TRUE(waitFor([&] { return question->isVisible(); }));
    for (platform::Button *button : viewsOf<platform::Button>(question))
        if (button->title() == QStringLiteral("Cancel"))
            click(button);
    ASSERT_TRUE(waitFor([&] { return !question->isVisible(); }));
    doubleClick(table, qtPoint(table, table->rectOfRow(row).center()));
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
    type(QStringLiteral("1.5"));
    click(ok);
    ASSERT_TRUE(rate->inFromOneTo().has_value());
    EXPECT_EQ(rate->inFromOneTo()->toString(), QStringLiteral("1.5"));
}

TEST_F(InputJourney, ATypedExchangeRateReachesTheInvoicesHeaderAtOnce)
{
    document->groupsController()->selectInvoices();
    QVInvoicesController *invoices = document->invoicesController();
    invoices->switchToGridView();
    settle();
    QVInvoiceGridView *grid = invoices->gridView();
    ASSERT_TRUE(grid && grid->title());
    const QString before = grid->title()->text();
    ASSERT_EQ(before, grid->headerLine());

    QVPreferencesController *prefs = showPreferences();
    clickPane(QVPreferencesController::CurrenciesPane);
    QVDatabase *database = document->database();
    QVCurrency *defaultOne = database->getDefaultCurrency();
    int row = -1;
    for (int i = 0; i < prefs->currencies().size() && row < 0; ++i) {
        QVCurrency *currency = prefs->currencies().at(i);
        // A currency some invoice of the sample is billed in.
        for (QVInvoice *invoice : database->getInvoicesInArchive(false))
            if (currency != defaultOne && invoice->currency() == currency)
                row = i;
    }
    ASSERT_GE(row, 0) << "the sample bills in a second currency";
    platform::ViewTableView *table = prefs->currenciesTable();
    doubleClick(table, qtPoint(table, table->rectOfRow(row).center()));
    platform::Window *sheet = prefs->currenciesManualWindow();
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
    type(QStringLiteral("7"));
    for (platform::Button *button : viewsOf<platform::Button>(sheet))
        if (button->title() == QStringLiteral("OK"))
            click(button);
    platform::Window *question = prefs->currenciesUpdateWindow();
    ASSERT_TRUE(waitFor([&] { return question->isVisible(); }));
    for (platform::Button *button : viewsOf<platform::Button>(question))
        if (button->title() == QStringLiteral("Cancel"))
            click(button);
    settle();

    const QString after = grid->title()->text();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, grid->headerLine());
}

TEST_F(InputJourney, ACodeTypedAfterTheTitleFilledItInReplacesIt)
{
    QVPreferencesController *prefs = showPreferences();
    clickPane(QVPreferencesController::CurrenciesPane);
    prefs->currenciesAdd();
    platform::Window *sheet = prefs->currenciesNewWindow();
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
    click(prefs->currenciesNewTitle());
    type(QStringLiteral("Swiss"));
    ASSERT_EQ(prefs->currenciesNewCode()->stringValue(), QStringLiteral("CHF"));
    // A click at the end of the filled-in code, then the code typed.
    platform::TextField *code = prefs->currenciesNewCode();
    click(code, QPoint(code->width() - 4, code->height() / 2));
    type(QStringLiteral("CHF"));
    EXPECT_EQ(code->stringValue(), QStringLiteral("CHF"));
    prefs->currenciesAddCancel();
}

TEST_F(InputJourney, TurningTaxesOffReworksEveryInvoicesTotalsAtOnce)
{
    QVDatabase *database = document->database();
    ASSERT_TRUE(document->preferences()->taxesEnabled().value_or(false)) << "the sample charges taxes";
    const auto taxed = [&] {
        for (QVInvoice *invoice : database->getInvoices())
            if (!invoice->itemTaxes().value_or(Decimal::zero()).isZero())
                return true;
        return false;
    };
    ASSERT_TRUE(taxed()) << "the sample has an invoice with a line tax";
    QVPreferencesController *prefs = showPreferences();
    clickPane(QVPreferencesController::TaxesPane);
    // The invoices already sent or paid change only when the user says so:
    // Cancel leaves taxes on, the button that goes on turns them off.
    for (const char *title : {"Cancel", "Turn Taxes Off"}) {
        const QString button = QString::fromLatin1(title);
        const std::shared_ptr<AlertAnswer> answer = answerNextAlert(button);
        click(prefs->taxesEnabledButton());
        ASSERT_TRUE(answer->clicked) << "asked before " << button.toStdString();
        EXPECT_TRUE(answer->asked.startsWith(QStringLiteral("Turning taxes off changes the total")))
            << answer->asked.toStdString();
        EXPECT_EQ(document->preferences()->taxesEnabled().value_or(true), button == QStringLiteral("Cancel"));
    }
    ASSERT_FALSE(document->preferences()->taxesEnabled().value_or(true));

    // Each invoice's stored steps are those of the settings now, and its
    // total is made of them.
    const auto current = [&] {
        for (QVInvoice *invoice : database->getInvoices()) {
            if (invoice->itemTaxes().value_or(Decimal::zero()) != invoice->cacheItemTaxes()
                || invoice->totalTax2().value_or(Decimal::zero()) != invoice->cacheTotalTax2()
                || invoice->total().value_or(Decimal::zero()) != invoice->cacheTotal())
                return false;
        }
        return true;
    };
    EXPECT_TRUE(waitFor(current, 5000));
    EXPECT_FALSE(taxed());
    const std::shared_ptr<AlertAnswer> answer = answerNextAlert(QStringLiteral("Turn Taxes On"));
    click(prefs->taxesEnabledButton());
    EXPECT_TRUE(answer->clicked);
    EXPECT_TRUE(waitFor(current, 5000));
    EXPECT_TRUE(taxed());
}

// The rate sheet reads as the rate it stores, on one line: "1 EUR =", the
// field, "USD"; Swap turns it round to "1 USD =", the field, "EUR", and what
// is typed then is the worth of one dollar in euros.
TEST_F(InputJourney, TheRateSheetReadsAsTheRateItStores)
{
    QVPreferencesController *prefs = showPreferences();
    clickPane(QVPreferencesController::CurrenciesPane);
    QVDatabase *database = document->database();
    QVCurrency *defaultOne = database->getDefaultCurrency();
    ASSERT_NE(defaultOne, nullptr);
    const int row = otherCurrencyRow(prefs, defaultOne);
    ASSERT_LT(row, prefs->currencies().size()) << "the sample has a second currency";
    QVCurrency *currency = prefs->currencies().at(row);
    platform::ViewTableView *table = prefs->currenciesTable();
    doubleClick(table, qtPoint(table, table->rectOfRow(row).center()));
    platform::Window *sheet = prefs->currenciesManualWindow();
    ASSERT_TRUE(waitFor([&] { return sheet->isVisible(); }));
    platform::TextField *field = prefs->currenciesManualField();
    platform::TextField *code = prefs->currenciesManualLabel();

    // The text before the field on its line, and the one after it.
    const auto line = [&] {
        const QRect box = field->geometry();
        QString before;
        QString after;
        for (platform::TextField *text : viewsOf<platform::TextField>(sheet)) {
            const QRect at = text->geometry();
            if (text == field || at.center().y() < box.top() || at.center().y() > box.bottom())
                continue;
            if (at.right() <= box.left())
                before = text->stringValue();
            else if (at.left() >= box.right())
                after = text->stringValue();
        }
        return before + QStringLiteral(" _ ") + after;
    };
    const QString one = QStringLiteral("1 %1 = _ %2");
    EXPECT_EQ(line(), one.arg(currency->code(), defaultOne->code()));
    EXPECT_EQ(code->stringValue(), defaultOne->code());
    // Nothing else beside the field offers another reading.
    for (platform::Button *button : viewsOf<platform::Button>(sheet))
        EXPECT_FALSE(button->title().startsWith(QStringLiteral("1 "))) << button->title().toStdString();

    platform::Button *swap = nullptr;
    platform::Button *ok = nullptr;
    for (platform::Button *button : viewsOf<platform::Button>(sheet)) {
        if (button->title() == QStringLiteral("Swap"))
            swap = button;
        if (button->title() == QStringLiteral("OK"))
            ok = button;
    }
    ASSERT_NE(swap, nullptr);
    ASSERT_NE(ok, nullptr);
    click(swap);
    EXPECT_EQ(line(), one.arg(defaultOne->code(), currency->code()));
    click(field);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("0.5"));
    click(ok);
    QVCurrencyRate *rate = database->getCurrencyRateFromCurrency(defaultOne, currency);
    ASSERT_NE(rate, nullptr);
    ASSERT_TRUE(rate->oneFromInTo().has_value());
    EXPECT_EQ(rate->oneFromInTo()->toString(), QStringLiteral("0.5")) << "one dollar is worth half a euro";
    platform::Window *question = prefs->currenciesUpdateWindow();
    ASSERT_TRUE(waitFor([&] { return question->isVisible(); }));
    for (platform::Button *button : viewsOf<platform::Button>(question))
        if (button->title() == QStringLiteral("Cancel"))
            click(button);
}

// In the table of taxes a click selects the row (drawn selected), without
// editing its name, and the minus button removes the row selected: not the
// tax added just before. A second click into the selected row edits.
TEST_F(InputJourney, AClickSelectsATaxAndMinusRemovesThatOne)
{
    QVPreferencesController *prefs = showPreferences();
    clickPane(QVPreferencesController::TaxesPane);
    ASSERT_TRUE(document->preferences()->taxesEnabled().value_or(false)) << "the sample charges taxes";
    platform::ViewTableView *table = prefs->taxesTable();
    const auto rowNamed = [&](const QString &name) {
        for (int row = 0; row < prefs->taxes().size(); ++row)
            if (prefs->taxes().at(row)->name() == name)
                return row;
        return -1;
    };
    ASSERT_GE(rowNamed(QStringLiteral("VAT")), 0) << "the sample has a VAT";

    click(prefs->taxesAddButton());
    type(QStringLiteral("GST"));
    key(Qt::Key_Return);
    ASSERT_GE(rowNamed(QStringLiteral("GST")), 0);
    const int count = int(prefs->taxes().size());

    const int vat = rowNamed(QStringLiteral("VAT"));
    const QRectF name = table->frameOfCellAtColumn(0, vat);
    click(table, qtPoint(table, name.center()));
    EXPECT_EQ(table->selectedRow(), vat);
    EXPECT_EQ(table->numberOfSelectedRows(), 1);
    auto *vatField = dynamic_cast<platform::TextField *>(table->viewAtColumn(0, vat, false));
    ASSERT_NE(vatField, nullptr);
    EXPECT_NE(prefs->window()->firstResponder(), vatField) << "one click selects, it does not edit";
    EXPECT_EQ(prefs->taxes().at(vat)->name(), QStringLiteral("VAT"));
    // The selected row is drawn otherwise than the others, beside its name.
    const QImage drawn = table->grab().toImage();
    const int other = vat == 0 ? 1 : 0;
    const int x = int(name.right()) - 8;
    EXPECT_NE(drawn.pixel(qtPoint(table, QPointF(x, table->rectOfRow(vat).center().y()))),
              drawn.pixel(qtPoint(table, QPointF(x, table->rectOfRow(other).center().y()))));

    // A second click into the selected row edits its name; minus then
    // removes that tax, and the name in edit lands on no other.
    click(table, qtPoint(table, name.center()));
    EXPECT_EQ(prefs->window()->firstResponder(), vatField);

    click(prefs->taxesRemoveButton());
    EXPECT_EQ(prefs->taxes().size(), count - 1);
    EXPECT_LT(rowNamed(QStringLiteral("VAT")), 0) << "the clicked tax goes";
    EXPECT_GE(rowNamed(QStringLiteral("GST")), 0) << "the one added before stays";
}

TEST_F(InputJourney, TenQuickClicksOnTheCalendarsArrowMoveTenMonths)
{
    document->groupsController()->selectInvoices();
    QVInvoicesController *invoices = document->invoicesController();
    const QList<QVInvoice *> all = document->database()->getInvoices();
    ASSERT_FALSE(all.isEmpty());
    invoices->switchToInvoiceInfoView(all.first());
    // The date is a field to click only in the header's expanded form.
    invoices->expandInfoTopView();
    settle();
    QVBlueDatePicker *date = invoices->topView() ? invoices->topView()->dateField() : nullptr;
    ASSERT_NE(date, nullptr);
    click(date);
    QVCalendarPopUpWindow *calendar = QVDatePicker::calendarPopUp();
    ASSERT_TRUE(waitFor([&] { return calendar && calendar->isVisible(); }));
    QVCalendarPopUpPicker *picker = calendar->picker();
    const int start = picker->shownYear() * 12 + picker->shownMonth();
    // Ten presses as Qt gives them: five times a press and a double click.
    for (int i = 0; i < 5; ++i)
        doubleClick(picker, qtPoint(picker, picker->nextMonthRect().center()));
    EXPECT_EQ(picker->shownYear() * 12 + picker->shownMonth(), start + 10);
    calendar->closeWindow();
}
