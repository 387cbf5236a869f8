// The main tasks done with the keyboard alone, keys typed into the window
// system's windows (QTest's key clicks on the QWindow) from the document
// window as it opens: Tab to the sidebar, the arrows to a screen, Tab to the
// add button, Space, typing, Tab through the fields and buttons, Return for
// the default button. Wherever the keyboard goes, a ring shows it.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "controls/QVBlackPopUpMenu.h"
#include "controls/QVBlackPopUpMenuItem.h"
#include "controls/QVBlackPopUpWindow.h"
#include "controls/QVBluePopUp.h"
#include "controls/QVQuantityField.h"
#include "controls/QVTextField.h"
#include "kit/QVTableRowAdd.h"
#include "kit/ZVButton.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "model/QVTimer.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TextField.h"
#include "preferences/QVPreferencesController.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/reports/QVReportsController.h"
#include "screens/reports/QVReportsTopView.h"

#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>

namespace {

// Drives the document window, the client window and the preferences by keys, then checks what
// reached the model and where the keyboard stands. The fixture's helpers build on one another:
// press and typeInto send keys to whatever holds the keyboard and settle, tabUntil repeats Tab
// until a responder fits, tabTo narrows that to one view, and showScreenByKeys combines them to
// choose a screen. Most tests follow one path: sidebar to screen, Tab to a control, Space to open
// it, type, then read the database. Since keys have no target of their own, a test must establish
// the first responder before it types.
class KeyboardJourney : public JourneyFixture {
protected:
    void press(platform::Window *in, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes to the window's handle, so focus decides who receives it; sent straight to
        // a widget, it would arrive even with the keyboard elsewhere. Settling afterwards lets
        // callers read the first responder at once.
        QTest::keyClick(handleOf(in), k, modifiers);
        settle();
    }

    void typeInto(platform::Window *in, const QString &text)
    {
        // Each UTF-16 unit is narrowed to one char, so text must stay within plain ASCII, as the
        // tests' strings do. The window settles once after the whole text, not between letters.
        for (const QChar c : text)
            QTest::keyClick(handleOf(in), char(c.unicode()));
        settle();
    }

    // Tab until the first responder is what is looked for, at most `limit`
    // times; whether it came.
    bool tabUntil(platform::Window *in, const std::function<bool(platform::Responder *)> &reached, int limit = 150)
    {
        // Collects the class that held the keyboard after each Tab, so that a failure can show the
        // path taken.
        QStringList went;
        for (int i = 0; i < limit; ++i) {
            // Looked at before Tab is pressed: a view that already has the keyboard costs no key
            // and is not tabbed past.
            if (reached(in->firstResponder()))
                return true;
            press(in, Qt::Key_Tab);
            QObject *now = in->firstResponder() ? in->firstResponder()->responderObject() : nullptr;
            went << (now ? QString::fromLatin1(now->metaObject()->className()) : QStringLiteral("?"));
        }
        // The loop looks only before each Tab, so the last Tab needs this extra look. With a limit
        // of 3, the loop looks before Tabs 1, 2 and 3, and this line sees where the third one
        // landed.
        if (reached(in->firstResponder()))
            return true;
        // Records the failure without leaving the function; the false answer lets the caller's
        // ASSERT end the test.
        ADD_FAILURE() << "Tab went through " << went.join(QStringLiteral(", ")).toStdString();
        return false;
    }

    // Compares by identity, so another view of the same class does not count. T must convert to a
    // Responder pointer, and a null target would match a window where nothing has the keyboard.
    template <class T>
    bool tabTo(platform::Window *in, T *target, int limit = 150)
    {
        return tabUntil(in, [target](platform::Responder *r) { return r == target; }, limit);
    }

    // The ring shows round the view that has the keyboard.
    static void expectRingRound(platform::Window *in, QWidget *view)
    {
        settle();
        const QRectF ring = in->focusRingRect();
        // ASSERT returns from this helper only: the failure is recorded, but the calling test goes
        // on.
        ASSERT_FALSE(ring.isEmpty()) << "no ring shows where the keyboard is";
        // Brings the view's rectangle into the window's coordinates, which the ring is compared
        // in; the view must therefore lie inside that window.
        const QRect place(view->mapTo(in, QPoint(0, 0)), view->size());
        // Overlap is enough, so the ring may be larger than the view or stand a little off its
        // edges.
        EXPECT_TRUE(ring.intersects(QRectF(place))) << "the ring is elsewhere";
    }

    // The sidebar, then the arrows until the screen shows.
    bool showScreenByKeys(QVController *screen)
    {
        QVGroupsController *groups = document->groupsController();
        // The cast's pointer serves as the bool: non-null means that the sidebar has the keyboard.
        if (!tabUntil(window, [](platform::Responder *r) { return dynamic_cast<QVGroupsOutlineView *>(r); }))
            return false;
        expectRingRound(window, dynamic_cast<QWidget *>(window->firstResponder()));
        // The starting row is not known, so the search goes down first and then up. Up gets twice
        // the presses: 16 to undo the way down and 16 more for rows above the start. Either loop
        // ends as soon as the screen shows.
        for (int i = 0; i < 16 && groups->currentController() != screen; ++i)
            press(window, Qt::Key_Down);
        for (int i = 0; i < 32 && groups->currentController() != screen; ++i)
            press(window, Qt::Key_Up);
        settle();
        return groups->currentController() == screen;
    }

    QVClient *clientNamed(const QString &name) const
    {
        // Needs the exact display name; the first match wins, and null means there is none.
        for (QVClient *client : document->database()->getClients())
            if (client->displayName() == name)
                return client;
        return nullptr;
    }
};

// How the client window is opened and finished: the status bar's Add, its
// menu's "Add Client" by the arrows and Return, then Return in the name; or
// the list's "Click to add new client" by Space, then Tab to Done and Space.
enum class ClientWay { AddMenuAndReturn, AddRowAndDone };

// Runs one test body once for each ClientWay; the body branches on GetParam().
class KeyboardClientJourney : public KeyboardJourney, public ::testing::WithParamInterface<ClientWay> {};

} // namespace

TEST_P(KeyboardClientJourney, AClientIsAddedWithKeysAlone)
{
    QVClientsController *clients = document->clientsController();
    ASSERT_TRUE(showScreenByKeys(clients)) << "the arrows in the sidebar open the clients screen";
    // Counted before anything is added, so the later check catches a client stored twice, which a
    // search by name would miss.
    const qsizetype before = document->database()->getClients().size();
    const bool byMenu = GetParam() == ClientWay::AddMenuAndReturn;

    if (byMenu) {
        QVStatusBarButton *add = document->statusBarController()->addButton();
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(tabTo(window, add)) << "Tab reaches the add button";
        expectRingRound(window, add);
        press(window, Qt::Key_Space);
        QVBlackPopUpMenu *menu = clients->addMenu();
        // The menu may show a moment after the key, so its rows are looked up only once it is
        // visible.
        ASSERT_TRUE(waitFor([&] { return menu->popUp()->isVisible(); })) << "Space opens the add menu";
        QVBlackPopUpMenuItem *addClient = nullptr;
        for (QVBlackPopUpMenuItem *row : viewsOf<QVBlackPopUpMenuItem>(menu->popUp()))
            if (row->title() == QStringLiteral("Add Client"))
                addClient = row;
        ASSERT_NE(addClient, nullptr);
        // Presses Down until the wanted row is lit instead of counting rows, so its position may
        // change within four presses. The keys go to the document window, not to the menu's own,
        // and so does the Return that chooses.
        for (int i = 0; i < 4 && !addClient->isMouseOver(); ++i)
            press(window, Qt::Key_Down);
        ASSERT_TRUE(addClient->isMouseOver()) << "the arrows highlight the menu's rows";
        press(window, Qt::Key_Return);
    } else {
        QVTableRowAdd *addRow = clients->clientView()->lastItem();
        ASSERT_NE(addRow, nullptr);
        ASSERT_TRUE(tabTo(window, addRow)) << "Tab reaches \"Click to add new client\"";
        expectRingRound(window, addRow);
        press(window, Qt::Key_Space);
    }

    QVClientAddWindow *card = clients->clientAddWindow();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitFor([&] { return card->isVisible(); })) << "the keys open the client window";
    // Checked before typing, because typeInto sends its letters to whichever view has the
    // keyboard.
    ASSERT_EQ(card->firstResponder(), card->nameField()->field()) << "typing goes into the name";
    // The names differ from their first letter on: the search by typing further down uses five
    // letters, "Keyed" or "Tabbe".
    const QString name = byMenu ? QStringLiteral("Keyed Client") : QStringLiteral("Tabbed Client");
    typeInto(card, name);

    if (byMenu) {
        press(card, Qt::Key_Return);
    } else {
        ASSERT_TRUE(tabTo(card, card->doneButton(), 20)) << "Tab reaches Done";
        expectRingRound(card, card->doneButton());
        press(card, Qt::Key_Space);
    }
    ASSERT_TRUE(waitFor([&] { return !card->isVisible(); })) << "the client window finished";
    QVClient *added = clientNamed(name);
    ASSERT_NE(added, nullptr) << "the client is in the document";
    EXPECT_EQ(document->database()->getClients().size(), before + 1);

    // Back in the list, the arrows move the selection, the keyboard finds
    // the client by its name and Return opens it again; Escape closes it.
    QVClientView *list = clients->clientView();
    ASSERT_TRUE(tabTo(window, list)) << "Tab reaches the list";
    expectRingRound(window, list);
    // The net move is upwards: one row when there is a row below to step onto first, more when
    // Down has nowhere to go. The selection thus leaves the row it began on, as long as there is
    // one above.
    press(window, Qt::Key_Down);
    press(window, Qt::Key_Up);
    press(window, Qt::Key_Up);
    // Also guards first() on the next line, which needs a list that is not empty.
    ASSERT_EQ(clients->selectedClients().size(), 1);
    EXPECT_NE(clients->selectedClients().first(), added) << "the arrows moved the selection";
    typeInto(window, name.left(5));
    // Comparing whole lists demands that the added client is selected and no other with it.
    EXPECT_EQ(clients->selectedClients(), QList<QVClient *>{added}) << "typing selects by name";
    press(window, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return card->isVisible(); })) << "Return opens the selected client";
    // The same window object serves for adding and for reopening, so being visible does not tell
    // which client it shows.
    EXPECT_EQ(card->client(), added);
    press(card, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !card->isVisible(); })) << "Escape closes it";
}

INSTANTIATE_TEST_SUITE_P(Ways, KeyboardClientJourney,
                         ::testing::Values(ClientWay::AddMenuAndReturn, ClientWay::AddRowAndDone),
                         [](const ::testing::TestParamInfo<ClientWay> &info) {
                             // Names each run after its way in place of an index; the names must
                             // be unique and free of spaces.
                             return std::string(info.param == ClientWay::AddMenuAndReturn ? "AddMenuAndReturn"
                                                                                           : "AddRowAndDone");
                         });

TEST_F(KeyboardJourney, AnInvoiceWithTwoLinesIsMadeWithKeysAlone)
{
    QVInvoicesController *invoices = document->invoicesController();
    ASSERT_TRUE(showScreenByKeys(invoices)) << "the arrows in the sidebar open the invoices screen";
    // Kept as a list of pointers, not a count, so that the editor's invoice can be shown to be new
    // and not one reopened.
    const QList<QVInvoice *> before = document->database()->getInvoices();

    QVStatusBarButton *add = document->statusBarController()->addButton();
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(tabTo(window, add)) << "Tab reaches the add button";
    press(window, Qt::Key_Space);
    QVInvoiceView *editor = invoices->infoView();
    // The order matters: each test guards the next, and invoice() is asked only of an editor that
    // exists and is visible.
    ASSERT_TRUE(waitFor([&] { return editor && editor->isVisible() && editor->invoice(); }))
        << "Space on the add button opens a new invoice";
    QVInvoice *invoice = editor->invoice();
    ASSERT_FALSE(before.contains(invoice));

    // What is typed into one line and expected back. hours picks the selector's mode and with it
    // the item's class: QVTimer when true, QVMaterial when false.
    struct Line {
        QString sku;
        QString quantity;
        bool hours;
        QString description;
        QString price;
    };
    const QList<Line> lines = {{QStringLiteral("KB-1"), QStringLiteral("3"), true, QStringLiteral("Keyed work"),
                                QStringLiteral("40")},
                               {QStringLiteral("KB-2"), QStringLiteral("2"), false, QStringLiteral("Keyed part"),
                                QStringLiteral("15")}};
    for (const Line &line : lines) {
        SCOPED_TRACE(line.sku.toStdString());
        // Asked for again on each pass, because the line made before has changed the list.
        QVTableRowAdd *addRow = editor->lastItem();
        ASSERT_NE(addRow, nullptr);
        ASSERT_TRUE(tabTo(window, addRow)) << "Tab reaches \"Click to add new item\"";
        expectRingRound(window, addRow);
        press(window, Qt::Key_Space);
        // The new line is found through the keyboard: the responder is taken as its SKU field,
        // then the row owning that field is sought. This proves that Space put the keyboard in the
        // new line.
        auto *sku = dynamic_cast<ZVTextField *>(window->firstResponder());
        ASSERT_NE(sku, nullptr) << "Space starts a line with the keyboard in its SKU";
        QVInvoiceViewItem *row = nullptr;
        for (QVInvoiceViewItem *candidate : viewsOf<QVInvoiceViewItem>(editor))
            if (candidate->sku()->field() == sku)
                row = candidate;
        ASSERT_NE(row, nullptr);
        typeInto(window, line.sku);

        press(window, Qt::Key_Tab);
        // One Tab exactly, with no search, so a stop slipped in between SKU and quantity fails
        // here.
        ASSERT_EQ(window->firstResponder(), row->quantity()->field()) << "Tab goes on to the quantity";
        typeInto(window, line.quantity);
        press(window, Qt::Key_Tab);
        ZVButton *units = row->quantity()->button();
        ASSERT_EQ(window->firstResponder(), units) << "Tab reaches the Units/Hours selector";
        expectRingRound(window, units);
        // Space opens the selector's menu; the arrows and Return choose.
        press(window, Qt::Key_Space);
        QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Space opens the selector";
        const bool wasHours = !row->quantity()->quantitySelected();
        // It opens on the current mode, where the arrows go on from.
        ASSERT_NE(menu->activeAction(), nullptr) << "the selector opens with nothing highlighted";
        EXPECT_EQ(menu->activeAction()->text(), wasHours ? QStringLiteral("Hours") : QStringLiteral("Units"));
        // Acts only when the mode must change. For "KB-1", which wants hours, a selector on Units
        // gets Down and Return, while one already on Hours is left by Escape. From here the keys
        // go to the menu itself, the active popup.
        if (line.hours != wasHours) {
            QTest::keyClick(menu, line.hours ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
        settle();
        ASSERT_EQ(row->quantity()->quantitySelected(), !line.hours);
        ASSERT_EQ(window->firstResponder(), units) << "the keyboard stays on the selector";

        // The small limits here and at the rate keep the fields close together: a Tab that went
        // round the whole window would not pass.
        ASSERT_TRUE(tabTo(window, row->name()->field(), 3)) << "Tab goes on to the description";
        typeInto(window, line.description);
        ASSERT_TRUE(tabTo(window, row->price()->field(), 4)) << "Tab reaches the rate";
        typeInto(window, line.price);
        // Takes the keyboard out of the rate, so its edit ends before the next line is begun or
        // the items are read.
        press(window, Qt::Key_Tab);
    }

    const QList<QVItem *> items = invoice->items();
    ASSERT_EQ(items.size(), 2) << "two lines, made with keys alone";
    for (const Line &line : lines) {
        QVItem *found = nullptr;
        // Matched by SKU, so the order in which the invoice holds its items does not matter.
        for (QVItem *item : items)
            if (item->sku() == line.sku)
                found = item;
        ASSERT_NE(found, nullptr) << line.sku.toStdString();
        EXPECT_EQ(found->name(), line.description);
        // A price never set counts as zero and so fails against 40 or 15. Comparing decimals keeps
        // the way a number is written out of it.
        EXPECT_EQ(found->price().value_or(platform::Decimal::zero()), platform::Decimal::fromString(line.price));
        if (line.hours)
            EXPECT_NE(dynamic_cast<QVTimer *>(found), nullptr) << "a line in hours counts time";
        else
            EXPECT_NE(dynamic_cast<QVMaterial *>(found), nullptr) << "a line in units counts a quantity";
    }
}

// My Info filled as a newcomer does: a click in First Name, then each value
// typed and Tab. Tab goes down the column of fields, so each value lands in
// its own field, whatever stands in the column beside it (the picture, the
// address book's button, the company check box).
TEST_F(KeyboardJourney, MyInfoTypedWithTabLandsFieldByField)
{
    // Held weakly, as the clean-up below may run after the controller has gone.
    QPointer<QVPreferencesController> prefs = QVPreferencesController::sharedInstance();
    prefs->setPrefDoc(document);
    prefs->show();
    // A scope guard, not an owner: the deleter puts the window away and frees nothing. It runs on
    // every way out, a failed ASSERT included, so the shared controller lets go of the document
    // before the fixture is torn down.
    const std::unique_ptr<void, std::function<void(void *)>> closed(prefs.data(), [prefs](void *) {
        if (!prefs)
            return;
        prefs->hide();
        prefs->setPrefDoc(nullptr);
        prefs->window()->orderOut();
        settle();
    });
    platform::Window *in = prefs->window();
    ASSERT_TRUE(waitFor([in] { return in->isVisible(); }));
    showAndActivate(in);
    // The pane has to be showing before its fields can be clicked.
    prefs->selectTabWithIdentifier(QVPreferencesController::MyInfoPane);
    settle();
    const QList<platform::TextField *> &fields = prefs->infoFields();
    // One field for each of the eleven values typed below; it also makes at(0) valid.
    ASSERT_GE(fields.size(), 11);
    click(fields.at(0));
    ASSERT_EQ(in->firstResponder(), fields.at(0)) << "the click puts the keyboard in First Name";
    // Selects what First Name already holds, so that the first value replaces it instead of
    // joining it.
    press(in, Qt::Key_A, Qt::ControlModifier);

    // In the order they are read, down the form.
    const QStringList typed{QStringLiteral("Ada"),        QStringLiteral("Byron"),    QStringLiteral("555 0100"),
                            QStringLiteral("ada@example.com"), QStringLiteral("1 Main Street"), QStringLiteral("10001"),
                            QStringLiteral("New York"),   QStringLiteral("USA"),      QStringLiteral("Analytical Engines"),
                            QStringLiteral("AE-1"),       QStringLiteral("TX-2")};
    for (const QString &text : typed) {
        typeInto(in, text);
        // Pressed after the last value too, so that "TX-2" is left like the others before the
        // preferences are read.
        press(in, Qt::Key_Tab);
    }
    QVPreferences *stored = document->preferences();
    ASSERT_NE(stored, nullptr);
    // Listed in the order typed, so one comparison covers all the fields. If Tab skipped Last
    // Name, "Byron" would land in the phone and the values after it would shift as well.
    const QStringList landed{stored->infoFirstName(),         stored->infoLastName(),     stored->infoPhone(),
                             stored->infoEmail(),             stored->infoAddressStreet(),
                             stored->infoAddressPostalCode(), stored->infoAddressCity(),
                             stored->infoAddressCountry(),    stored->infoCompany(),      stored->infoCompanyID(),
                             stored->infoTaxID()};
    EXPECT_EQ(landed, typed);
    // Space ticks a check box that has the keyboard, and "555 0100" is one of the values holding a
    // space; a stray stop on the box would show here.
    EXPECT_FALSE(stored->infoIsCompany().value_or(false)) << "no typed space ticks the company box";
}

// A report's period list by keys: Space on it opens it on the current
// period, and the arrows go on from there: one Down is the period after it.
TEST_F(KeyboardJourney, AReportsPeriodListOpensOnTheCurrentPeriod)
{
    QVReportsController *reports = document->reportsController();
    ASSERT_TRUE(showScreenByKeys(reports)) << "the arrows in the sidebar open the reports";
    QVBluePopUp *period = reports->topView()->timePeriod();
    ASSERT_NE(period, nullptr);
    // The second pass starts where the first ended: from index 2, three Downs give 5 and one more
    // gives 6. A list that opened on a fixed row could not satisfy both. At least four periods
    // must follow the one current at the start.
    for (const int step : {3, 1}) {
        SCOPED_TRACE(step);
        const qint64 before = period->selectedIndex();
        // A list with nothing selected would give a negative index, which could not be used to
        // look up the title below.
        ASSERT_GE(before, 0);
        ASSERT_TRUE(tabTo(window, period)) << "Tab reaches the period list";
        press(window, Qt::Key_Space);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Space opens the period list";
        // Read before the choice is made, since the selection has moved on by the time the last
        // message needs it.
        const QString current = period->menu()->itemAtIndex(int(before))->title();
        ASSERT_NE(menu->activeAction(), nullptr) << "the list opens with nothing highlighted";
        EXPECT_EQ(menu->activeAction()->text(), current);
        for (int i = 0; i < step; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        settle();
        EXPECT_EQ(period->selectedIndex(), before + step) << "the arrows count from " << current.toStdString();
    }
}
