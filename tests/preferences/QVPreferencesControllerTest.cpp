/*
 * Drives the shared preferences controller through its window, panes and sheets, and checks what
 * reaches the bound document, the user defaults and the notification centre. A typical test makes
 * a document, binds it with setPrefDoc, shows the window, picks a pane, and then either calls the
 * controller's handlers directly or sends mouse and key events to the native window. The order
 * matters: binding alone does not refill the fields, so a reload, a show or a pane choice has to
 * follow. The controller, the user defaults, the alert responder and the calendar store outlive a
 * single test, so what a test changes there has to be put back. Work done in the background, such
 * as downloads and invoice totals, is awaited by running the event loop in bounded loops before
 * anything is compared.
 */
#include "preferences/QVPreferencesController.h"
#include "tests/support/ScreenshotFolder.h"

#include "tests/app/LocalQuoteServer.h"
#include "tests/app/QVDocumentTestFixture.h"

#include <QDir>
#include <QLocale>
#include <QMimeData>
#include <QImage>
#include <QFile>
#include <QScreen>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QWindow>
#include <functional>

#include "app/QVExchangeRates.h"
#include "app/QVGlobalPreferences.h"
#include "platform/foundation/UserDefaults.h"
#include "controls/QVStandartTimeField.h"
#include "kit/FHCheckboxButton.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "model/QVRecurringInvoice.h"
#include "platform/services/CalendarStore.h"
#include "controls/DWPhotoImage.h"
#include "platform/services/AddressBook.h"
#include "model/QVTax.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/SecureTextField.h"
#include "platform/ui/TabView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/RefusalNote.h"
#include "platform/ui/ViewTableView.h"
#include "platform/ui/Window.h"
#include "preferences/YRPrefsPanel.h"
#include "app/QVGroupsController.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVTableView.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPayment.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoiceTableViewCell.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QElapsedTimer>
#include <QThreadPool>

using platform::Decimal;

namespace {

// Takes the number as text so that values such as 0.08, which no binary double holds exactly,
// compare equal to what the model stores.
Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

// Keeps the shared controller and the names of the posted notifications at hand for each test. The
// controller is not made anew per test, so set-up and tear-down both hide its window, and a test
// that counts notifications clears the list right before the step it watches.
class PreferencesWindowTest : public QVDocumentFixture {
protected:
    // The document's currency of the code, made with the title when it has none.
    static QVCurrency *currencyOf(QVDatabase *db, const char *code, const char *title)
    {
        // Looks the code up first because a new document may already hold the currency. Creating
        // it blindly could leave two currencies with one code, and later lookups by code could
        // then find the wrong one.
        QVCurrency *currency = db->getCurrencyWithCode(QString::fromLatin1(code));
        if (!currency) {
            currency = db->createCurrency();
            currency->setCode(QString::fromLatin1(code));
            currency->setTitle(QString::fromLatin1(title));
        }
        return currency;
    }

    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the observer and the alert
        // responder of this class live strictly inside its lifetime.
        QVDocumentFixture::SetUp();
        prefs = QVPreferencesController::sharedInstance();
        prefs->hide();
        platform::NotificationCenter &centre = platform::NotificationCenter::defaultCenter();
        // All three names are registered with the fixture as observer, so the single
        // removeObserver call in TearDown takes them off together. A name added here needs no
        // further clean-up.
        for (const char *name : {"TaxesChangedNotification", "TaxesEnableDisableNotification",
                                 "CurrenciesChangedNotification"})
            centre.addObserver(this, QString::fromLatin1(name), nullptr,
                               [this](const platform::Notification &n) { posted.append(n.name); });
    }
    void TearDown() override
    {
        // The callbacks capture the fixture and the centre is shared by the process. Left
        // registered, they would append to a destroyed list when a later test posts.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        prefs->hide();
        // Tests install responders that capture their own local variables. Those are gone by the
        // time TearDown runs, so the responder has to be emptied before anything can raise another
        // alert.
        platform::Alert::setResponderForTesting({});
        QVDocumentFixture::TearDown();
    }
    // A document bound to the window, showing the pane.
    QVDocument *bound(const QString &pane)
    {
        // The document is bound before the pane is chosen because an unbound window enables the
        // sync pane alone. With the two swapped, the request for a data pane could not be met.
        QVDocument *document = newDocument();
        prefs->setPrefDoc(document);
        prefs->show();
        prefs->selectTabWithIdentifier(pane);
        return document;
    }
    // Types into a field as the user does: the text changes, then editing ends.
    void type(platform::TextField *field, const QString &text)
    {
        // The two notifications are sent by hand after the text is set, the way an edit ends when
        // the user leaves the field. The tests read the document right after this returns, so they
        // rely on the controller saving within these calls and not later.
        field->setStringValue(text);
        prefs->controlTextDidChange(field);
        prefs->controlTextDidEndEditing(field);
    }
    void save(const QString &name)
    {
        // Writes a picture for people to look at. The result of the save is not checked, so a
        // picture that cannot be written does not fail the test.
        const QString path = testsupport::ScreenshotFolder::filePath(name);
        prefs->window()->grab().save(path);
    }
    QVPreferencesController *prefs = nullptr;
    QStringList posted;
};

// Walks the window through its binding states in one run: no document, a first one, a second one
// while a sheet is open, and none again. Each stage starts from what the previous one left, so the
// stages cannot be reordered.
TEST_F(PreferencesWindowTest, BindingDecidesWhichPanesCanBeChosen)
{
    // No document: only the sync pane, whatever was shown before.
    prefs->show();
    // With no document bound the controller picks the sync pane itself; nothing here selects it.
    EXPECT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::CloudPane);
    for (int i = 0; i < prefs->panel()->numberOfItems(); ++i)
        EXPECT_EQ(prefs->panel()->isItemEnabled(i),
                  prefs->panel()->itemIdentifier(i) == QVPreferencesController::CloudPane);
    // The same 150 that the sync pane has when a document is bound, so the unbound window gets no
    // size of its own.
    EXPECT_EQ(prefs->window()->frame().height(), 150);
    EXPECT_EQ(prefs->window()->title(), platform::localized(QStringLiteral("Sync")));
    save(QStringLiteral("billwright-preferences-unbound.png"));

    // Bound: every pane, filled from the document.
    QVDocument *first = newDocument();
    // Set before binding, so the text found in the field later can only have come from filling the
    // pane.
    first->preferences()->setNextInvoiceNumber(QStringLiteral("INV-0042"));
    prefs->setPrefDoc(first);
    prefs->reload();
    for (int i = 0; i < prefs->panel()->numberOfItems(); ++i)
        EXPECT_TRUE(prefs->panel()->isItemEnabled(i));
    prefs->selectTabWithIdentifier(QVPreferencesController::GeneralPane);
    EXPECT_EQ(prefs->generalInvoiceStartNumberField()->stringValue(), QStringLiteral("INV-0042"));
    EXPECT_EQ(prefs->window()->title(), platform::localized(QStringLiteral("General")));

    // Another document becomes key while a sheet is open: the sheet ends
    // without its answer, its password fields emptied, the pane refilled.
    prefs->selectTabWithIdentifier(QVPreferencesController::SecurityPane);
    // The first document has no password, which is why this opens the sheet for setting one. With
    // a password stored, the same call opens the sheet for changing it.
    prefs->securitySetChangePassword();
    // An ASSERT, because the rest of this stage shows something only if a sheet was really open
    // when the binding changed.
    ASSERT_TRUE(prefs->securitySetPasswordWindow()->isVisibleWindow());
    prefs->securitySetPasswordWindowPassword1()->setStringValue(QStringLiteral("secret"));
    QVDocument *second = newDocument();
    second->preferences()->setNextInvoiceNumber(QStringLiteral("B-7"));
    prefs->setPrefDoc(second);
    // The hard reload is what ends an open sheet. The typed "secret" must end up in neither place:
    // the field is emptied and the first document stays without a password.
    prefs->hardReload();
    EXPECT_FALSE(prefs->securitySetPasswordWindow()->isVisibleWindow());
    EXPECT_TRUE(prefs->securitySetPasswordWindowPassword1()->stringValue().isEmpty());
    EXPECT_FALSE(first->preferences()->hasLockPassword());
    prefs->selectTabWithIdentifier(QVPreferencesController::GeneralPane);
    EXPECT_EQ(prefs->generalInvoiceStartNumberField()->stringValue(), QStringLiteral("B-7"));

    // Closing the bound document's window, the last one open, leaves the
    // window on the sync pane (another document's window that became key
    // would bind its document).
    closeWindow(first);
    closeWindow(second);
    EXPECT_EQ(prefs->prefDoc(), nullptr);
    EXPECT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::CloudPane);

    // An identifier that no pane has changes nothing.
    prefs->selectTabWithIdentifier(QStringLiteral("preferencesNothing.png"));
    EXPECT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::CloudPane);
}

TEST_F(PreferencesWindowTest, ABoundDocumentOpensOnGeneralFirstThenOnThePaneLastUsed)
{
    platform::UserDefaults &userDefaults = platform::UserDefaults::standardUserDefaults();
    // The stored pane name outlives a test, so it is removed at the start, where a leftover would
    // decide the first pane, and again at the end for whatever runs next.
    userDefaults.removeObjectForKey(QVPreferencesController::LastPaneKey);
    ASSERT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::CloudPane);

    // The sync pane stood in while no document was bound: the first
    // document opens on General.
    QVDocument *first = newDocument();
    // With no stored name the pane falls back to General. The sync pane showing at this moment
    // must not count as a choice, since nobody picked it.
    prefs->setPrefDoc(first);
    prefs->show();
    EXPECT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::GeneralPane);
    EXPECT_EQ(prefs->window()->title(), platform::localized(QStringLiteral("General")));

    // The pane the user goes to is the one the next document opens on,
    // also after the window was closed, and it is kept for the next launch.
    prefs->selectTabWithIdentifier(QVPreferencesController::CurrenciesPane);
    closeWindow(first);
    // Closing the document brings the sync pane back without storing it. The checks below prove
    // this: the stored name is still the currencies pane, and the second document opens on it.
    ASSERT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::CloudPane);
    prefs->window()->performClose();
    QVDocument *second = newDocument();
    prefs->setPrefDoc(second);
    prefs->show();
    EXPECT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::CurrenciesPane);
    // The height is checked as well as the identifier, so a pane restored by name but left at the
    // sync pane's 150 would be noticed.
    EXPECT_EQ(prefs->window()->frame().height(), 360);
    EXPECT_EQ(userDefaults.stringForKey(QVPreferencesController::LastPaneKey), QVPreferencesController::CurrenciesPane);

    // A pane the user chose while a document is bound stays, the sync pane too.
    prefs->selectTabWithIdentifier(QVPreferencesController::CloudPane);
    prefs->show();
    EXPECT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::CloudPane);
    userDefaults.removeObjectForKey(QVPreferencesController::LastPaneKey);
}

// Checks the first placement against the free area of the screen and then the remembered one. The
// window is moved to a point no default would give, closed, and shown again for the same document.
TEST_F(PreferencesWindowTest, TheWindowOpensOnTheScreenWithItsTitleBarThenWhereItWasLeft)
{
    QVDocument *document = newDocument();
    prefs->setPrefDoc(document);
    prefs->show();
    QScreen *screen = prefs->window()->screen();
    ASSERT_NE(screen, nullptr);
    const QRectF area = screen->availableGeometry();
    const QRectF frame = prefs->window()->frame();
    EXPECT_GE(frame.top(), area.top() + 20) << "room for the desktop's title bar";
    EXPECT_GE(frame.left(), area.left());
    // One point of slack on the right edge; the left edge gets none.
    EXPECT_LE(frame.right(), area.right() + 1);

    // The offset of 40 keeps the window clear of the 20 points required above, so the new place
    // already satisfies the placement rule and need not be corrected when the window is shown
    // again.
    prefs->window()->setFrameOrigin(QPointF(area.left() + 30, area.top() + 40));
    prefs->window()->performClose();
    settle();
    prefs->setPrefDoc(document);
    prefs->show();
    EXPECT_EQ(prefs->window()->frame().topLeft(), QPointF(area.left() + 30, area.top() + 40));
}

// The pane decides the height while the width stays 560. The top edge is the fixed point, so the
// window grows and shrinks at its bottom and its title bar does not jump under the pointer.
TEST_F(PreferencesWindowTest, EachPaneSizesTheWindowWithItsTopEdgeKept)
{
    bound(QVPreferencesController::GeneralPane);
    struct Case {
        QString pane;
        double height;
    };
    // Heights for an unlocked document with no extra custom lines; My Info needs more once it has
    // more than two. The first entry is the pane already showing, so it also covers choosing the
    // current pane again.
    const Case cases[] = {
        {QVPreferencesController::GeneralPane, 250},    {QVPreferencesController::TaxesPane, 400},
        {QVPreferencesController::MyInfoPane, 448},     {QVPreferencesController::CurrenciesPane, 360},
        {QVPreferencesController::SecurityPane, 203},   {QVPreferencesController::CloudPane, 150},
    };
    for (const Case &c : cases) {
        // Read afresh before each choice, so a drift in any single step shows up at the pane that
        // caused it.
        const double top = prefs->window()->frame().top();
        prefs->selectTabWithIdentifier(c.pane);
        EXPECT_EQ(prefs->window()->frame().height(), c.height) << c.pane.toStdString();
        EXPECT_EQ(prefs->window()->frame().width(), 560);
        EXPECT_EQ(prefs->window()->frame().top(), top);
    }
    // A label without a pane gets a fallback size instead of an empty one.
    EXPECT_EQ(prefs->panel()->sizeForLabel(QStringLiteral("Nothing")), QSizeF(250, 180));
}

TEST_F(PreferencesWindowTest, MyInfoGrowsThirtyPointsALineBeyondTwo)
{
    QVDocument *document = newDocument();
    QVPreferences *settings = document->preferences();
    // Stored before the document is bound, so the pane has to build its lines from the document
    // and not from typing.
    for (int i = 1; i <= 4; ++i)
        settings->addCustomWithColumn(QStringLiteral("L%1").arg(i), QStringLiteral("V%1").arg(i));
    prefs->setPrefDoc(document);
    prefs->show();
    prefs->selectTabWithIdentifier(QVPreferencesController::MyInfoPane);
    // Four stored lines and the empty one to type into.
    ASSERT_EQ(prefs->infoCustomFields().size(), 5);
    // Five lines are three more than the two that fit: 448 + 3 * 30 = 538.
    EXPECT_EQ(prefs->window()->frame().height(), 538);
    save(QStringLiteral("billwright-preferences-myinfo.png"));
}

// Follows the custom lines from typing to storage and back, including the characters that are
// dropped, the limit on the number of lines and the window height. A label and its value share an
// index in two parallel lists, which grow as labels are typed.
TEST_F(PreferencesWindowTest, CustomLinesRoundTrip)
{
    QVDocument *document = bound(QVPreferencesController::MyInfoPane);
    ASSERT_EQ(prefs->infoCustomFields().size(), 1);
    // Typing a label offers the next line.
    type(prefs->infoCustomFields().at(0), QStringLiteral("Bank|Account,"));
    ASSERT_EQ(prefs->infoCustomFields().size(), 2);
    type(prefs->infoCustomValues().at(0), QStringLiteral("DE00, 1234|5"));
    type(prefs->infoCustomValues().at(1), QStringLiteral("dropped with its empty label"));
    const QList<QVariantMap> stored = document->preferences()->infoCustomValues();
    // The second line had a value but no label, so it is not stored and the list holds one entry.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).value(QStringLiteral("column")).toString(), QStringLiteral("BankAccount"));
    EXPECT_EQ(stored.at(0).value(QStringLiteral("value")).toString(), QStringLiteral("DE00 12345"));

    // Never more than ten lines.
    for (int i = 1; i < 12 && i < prefs->infoCustomFields().size(); ++i)
        type(prefs->infoCustomFields().at(i), QStringLiteral("Label %1").arg(i));
    EXPECT_EQ(prefs->infoCustomFields().size(), QVPreferencesController::MaximumCustomLines);
    EXPECT_EQ(document->preferences()->infoCustomValues().size(), 10);
    // Filled again: the ten stored lines and no empty one.
    prefs->selectTabWithIdentifier(QVPreferencesController::GeneralPane);
    prefs->selectTabWithIdentifier(QVPreferencesController::MyInfoPane);
    EXPECT_EQ(prefs->infoCustomFields().size(), 10);
    // Ten lines are eight beyond the two that fit, so 240 is added to 448. An extra empty line
    // would make it 270.
    EXPECT_EQ(prefs->window()->frame().height(), 448 + 30 * 8);

    // The eleven fields are saved at every keystroke, outside the undo stack.
    type(prefs->infoFields().at(0), QStringLiteral("Ada"));
    type(prefs->infoFields().at(10), QStringLiteral("TAX-1"));
    EXPECT_EQ(document->preferences()->infoFirstName(), QStringLiteral("Ada"));
    EXPECT_EQ(document->preferences()->infoTaxID(), QStringLiteral("TAX-1"));
    // These edits bypass undo on purpose of the pane's contract: after several saved fields there
    // is still nothing to undo.
    EXPECT_FALSE(document->managedObjectContext()->undoManager()->canUndo());
}

TEST_F(PreferencesWindowTest, GeneralSavesAtEveryKeystrokeAndTheIdleTimeForEveryDocument)
{
    QVDocument *document = bound(QVPreferencesController::GeneralPane);
    type(prefs->generalInvoiceStartNumberField(), QStringLiteral("X-1"));
    EXPECT_EQ(document->preferences()->nextInvoiceNumber(), QStringLiteral("X-1"));
    // Emptying the field has to be stored too. If empty input were skipped, the old number "X-1"
    // would remain in the document.
    type(prefs->generalInvoiceStartNumberField(), QString());
    EXPECT_TRUE(document->preferences()->nextInvoiceNumber().isEmpty());

    prefs->generalShowReportsButton()->performClick();
    // Compared with the button and not with a fixed value, since the click toggles whatever the
    // document started with. A setting that was never stored counts as off.
    EXPECT_EQ(document->preferences()->showReports().value_or(false), prefs->generalShowReportsButton()->state() != 0);

    // The idle time belongs to the shared global preferences and not to the document, so the old
    // value is kept and written back after the check.
    const qint64 before = QVGlobalPreferences::sharedInstance()->idleTime();
    type(prefs->idleTimeField(), QStringLiteral("0:10"));
    // "0:10" reads as hours and minutes: ten minutes are 600 seconds.
    EXPECT_EQ(QVGlobalPreferences::sharedInstance()->idleTime(), 600);
    QVGlobalPreferences::sharedInstance()->setIdleTime(before);
    save(QStringLiteral("billwright-preferences-general.png"));
}

// Covers the two static conversions between the stored fraction and the percent text. They need
// neither window nor document, so this is a plain test, and the locale is passed in so that the
// result does not depend on the machine.
TEST(QVPreferencesTaxPercent, FormatAndParseInTwoLocales)
{
    struct Case {
        const char *value;
        const char *english;
        const char *german;
    };
    // Rates are stored as fractions, so 0.2 shows as 20.00%. Zero is the exception and shows
    // without decimals. 0.12345 is 12.345 percent and shows as 12.35%, so a half is rounded up
    // here and not to the even digit, which would give 12.34%.
    const Case shown[] = {
        {"0.2", "20.00%", "20,00%"}, {"0", "0%", "0%"}, {"-0.05", "-5.00%", "-5,00%"}, {"0.12345", "12.35%", "12,35%"},
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const Case &c : shown) {
        EXPECT_EQ(QVPreferencesController::taxPercentText(dec(c.value), english), QString::fromUtf8(c.english));
        EXPECT_EQ(QVPreferencesController::taxPercentText(dec(c.value), german), QString::fromUtf8(c.german));
    }
    struct Typed {
        const char *text;
        const QLocale *locale;
        const char *value;
    };
    // The percent sign and a blank before it are optional. In the German locale the point groups
    // thousands, so "1.000,5" is 1000.5 percent, stored as 10.005. Text that is no number gives 0
    // and not an error.
    const Typed typed[] = {
        {"20", &english, "0.2"},   {"20%", &english, "0.2"},    {"7.5 %", &english, "0.075"},
        {"7,5", &german, "0.075"}, {"1.000,5", &german, "10.005"}, {"letters", &english, "0"},
        {"-5", &english, "-0.05"},
    };
    for (const Typed &t : typed)
        EXPECT_EQ(QVPreferencesController::taxValueFromText(QString::fromUtf8(t.text), *t.locale), dec(t.value))
            << t.text;
}

// Takes one tax through its whole life by calling the controller's add, edit and remove handlers,
// and checks the selection, the buttons, the notifications and the undo stack along the way.
TEST_F(PreferencesWindowTest, TaxesAreAddedRenamedReratedAndRemoved)
{
    QVDocument *document = bound(QVPreferencesController::TaxesPane);
    // With taxes off nothing but the switch can be used.
    document->preferences()->setTaxesEnabled(false);
    // Pending changes are processed before the stack is cleared, so that this set-up cannot
    // register itself afterwards. That makes the last check of the test speak for the pane's own
    // edits.
    document->managedObjectContext()->processPendingChanges();
    document->managedObjectContext()->undoManager()->removeAllActions();
    prefs->reload();
    EXPECT_FALSE(prefs->taxesAddButton()->isEnabled());
    EXPECT_FALSE(prefs->taxesCombinedButton()->isEnabled());
    // The document has no invoices, so the switch goes through without the question it asks when
    // issued totals would change.
    prefs->taxesEnabledButton()->performClick();
    EXPECT_TRUE(document->preferences()->taxesEnabled().value_or(false));
    EXPECT_TRUE(prefs->taxesAddButton()->isEnabled());
    // Removing needs a selected row, so turning taxes on enables the add button but not this one.
    EXPECT_FALSE(prefs->taxesRemoveButton()->isEnabled());
    EXPECT_TRUE(posted.contains(QStringLiteral("TaxesEnableDisableNotification")));

    posted.clear();
    // The number of taxes in a new document is not assumed. It doubles as the index of the row
    // added next.
    const int before = int(prefs->taxes().size());
    prefs->taxesAdd();
    ASSERT_EQ(prefs->taxes().size(), before + 1);
    EXPECT_EQ(prefs->taxes().constLast()->name(), platform::localized(QStringLiteral("Tax")));
    EXPECT_EQ(prefs->taxesTable()->selectedRow(), before);
    EXPECT_TRUE(prefs->taxesRemoveButton()->isEnabled());
    // Edits go through the table's data source, named by column identifier and row. The text "20%"
    // is parsed to 0.2, and reading the cell back formats it as "20.00%".
    prefs->taxesSetObjectValue(QStringLiteral("VAT"), QStringLiteral("name"), before);
    prefs->taxesSetObjectValue(QStringLiteral("20%"), QStringLiteral("percent"), before);
    EXPECT_EQ(prefs->taxes().constLast()->name(), QStringLiteral("VAT"));
    EXPECT_EQ(prefs->taxes().constLast()->value(), std::optional<Decimal>(dec("0.2")));
    EXPECT_EQ(prefs->taxesObjectValue(QStringLiteral("percent"), before), QStringLiteral("20.00%"));
    // One for the added tax, one for its name and one for its rate. An edit that posted twice, or
    // not at all, would change the count.
    EXPECT_EQ(posted.count(QStringLiteral("TaxesChangedNotification")), 3);
    save(QStringLiteral("billwright-preferences-taxes.png"));

    // Removing the last of several selects the new last row.
    prefs->taxesAdd();
    const int count = int(prefs->taxes().size());
    prefs->taxesRemove();
    EXPECT_EQ(prefs->taxes().size(), count - 1);
    // After removal there are count - 1 rows, so the last one has index count - 2.
    EXPECT_EQ(prefs->taxesTable()->selectedRow(), count - 2);
    EXPECT_FALSE(document->managedObjectContext()->undoManager()->canUndo());
}

// Runs the set, change and remove sheets in sequence. Each table of steps starts from the password
// that the one before it left behind, so the order of the tables and of their rows matters.
TEST_F(PreferencesWindowTest, PasswordSheetsStoreOnlyAHash)
{
    QVDocument *document = bound(QVPreferencesController::SecurityPane);
    QVPreferences *settings = document->preferences();
    EXPECT_EQ(prefs->securitySetPasswordButton()->title(), platform::localized(QStringLiteral("Set Password...")));
    EXPECT_FALSE(prefs->securityRemovePasswordButton()->isEnabled());

    struct Step {
        const char *p1;
        const char *p2;
        bool stored;
    };
    // Set: both fields must be filled and equal; blanks are a password.
    const Step setSteps[] = {{"", "", false}, {"a", "", false}, {"a", "b", false}, {"  ", "  ", true}};
    for (const Step &s : setSteps) {
        prefs->securitySetChangePassword();
        prefs->securitySetPasswordWindowPassword1()->setStringValue(QString::fromLatin1(s.p1));
        prefs->securitySetPasswordWindowPassword2()->setStringValue(QString::fromLatin1(s.p2));
        // The counter is never reset by the tests, so each step compares it with its own starting
        // value. A refusal beeps exactly once and an accepted password does not beep.
        const int beeps = prefs->beeps();
        prefs->securitySetPasswordOK();
        EXPECT_EQ(settings->hasLockPassword(), s.stored) << s.p1 << "/" << s.p2;
        EXPECT_EQ(prefs->beeps() - beeps, s.stored ? 0 : 1);
        // A refused sheet stays open for another try, so it has to be cancelled before the next
        // step opens it again.
        if (!s.stored)
            prefs->securitySetPasswordCancel();
    }
    EXPECT_TRUE(prefs->securitySetPasswordWindowPassword1()->stringValue().isEmpty());
    // Setting a password does not lock the document that is in use. The lock shows when a saved
    // document is opened again.
    EXPECT_FALSE(document->isLockedWithPassword());
    EXPECT_EQ(prefs->securitySetPasswordButton()->title(), platform::localized(QStringLiteral("Change Password...")));
    EXPECT_TRUE(prefs->securityRemovePasswordButton()->isEnabled());
    // Only the hash is stored.
    EXPECT_NE(settings->valueForKey(QStringLiteral("password")).toString(), QStringLiteral("  "));

    // Change: the current password must match exactly, case included.
    struct Change {
        const char *current;
        const char *p1;
        const char *p2;
        bool changed;
    };
    // The current password is two blanks at this point. The rows fail in turn on a missing
    // password, an unfilled new one, a single blank instead of two, and new passwords that differ
    // in case. Only the last row satisfies every condition.
    const Change changes[] = {
        {"", "x", "x", false}, {"  ", "", "x", false}, {" ", "Secret", "Secret", false},
        {"  ", "Secret", "secret", false}, {"  ", "Secret", "Secret", true},
    };
    for (const Change &c : changes) {
        prefs->securitySetChangePassword();
        ASSERT_TRUE(prefs->securityChangePasswordWindow()->isVisibleWindow());
        prefs->securityChangePasswordWindowOldPassword()->setStringValue(QString::fromLatin1(c.current));
        prefs->securityChangePasswordWindowPassword1()->setStringValue(QString::fromLatin1(c.p1));
        prefs->securityChangePasswordWindowPassword2()->setStringValue(QString::fromLatin1(c.p2));
        prefs->securityChangePasswordOK();
        // The sheet closing is the sign of success. The cancel that follows clears the way for the
        // next row after a refusal; after the accepted row the sheet is already gone.
        EXPECT_EQ(!prefs->securityChangePasswordWindow()->isVisibleWindow(), c.changed) << c.current << c.p1;
        prefs->securityChangePasswordCancel();
    }
    EXPECT_TRUE(settings->testLockPassword(QStringLiteral("Secret")));

    // Remove: a wrong or differently cased password only beeps.
    for (const char *typed : {"", "secret", "Secret"}) {
        prefs->securityRemovePassword();
        prefs->securityRemovePasswordWindowPassword()->setStringValue(QString::fromLatin1(typed));
        prefs->securityRemovePasswordOK();
        prefs->securityRemovePasswordCancel();
    }
    EXPECT_FALSE(settings->hasLockPassword());
    EXPECT_EQ(prefs->securitySetPasswordButton()->title(), platform::localized(QStringLiteral("Set Password...")));
    EXPECT_FALSE(prefs->securityRemovePasswordButton()->isEnabled());
    save(QStringLiteral("billwright-preferences-security.png"));
}

// Showing a pane fills its fields, and leaving it may save them. Neither may mark the document as
// edited when nothing was typed, or closing it would ask to save changes the user never made.
TEST_F(PreferencesWindowTest, LookingThroughThePanesAndClosingLeavesTheDocumentUnedited)
{
    QVDocument *made = newDocument();
    QVPreferences *settings = made->preferences();
    settings->setInfoFirstName(QStringLiteral("Ada"));
    settings->setInfoIsCompany(true);
    settings->addCustomWithColumn(QStringLiteral("Bank"), QStringLiteral("DE00 1234"));
    // Saved, closed and opened again so that the values come from the file and no set-up change is
    // still pending in the document under test.
    const QString path = saveAs(made, QStringLiteral("shown.qvdb"));
    closeWindow(made);
    QVDocument *document = open(path);
    ASSERT_NE(document, nullptr);
    settle();
    // Events are run first and the mark is cleared afterwards. The other way round, late work from
    // opening could set the mark again and be blamed on a pane.
    document->updateChangeCount(platform::Document::ChangeType::Cleared);
    ASSERT_FALSE(document->isDocumentEdited());

    prefs->setPrefDoc(document);
    prefs->show();
    // My Info appears twice, so a pane is also left and entered again after it was filled once.
    // The edited mark is read after each step to name the pane that broke the rule.
    for (const QString &pane : {QVPreferencesController::GeneralPane, QVPreferencesController::TaxesPane,
                                QVPreferencesController::CalendarPane, QVPreferencesController::MyInfoPane,
                                QVPreferencesController::CurrenciesPane, QVPreferencesController::SecurityPane,
                                QVPreferencesController::MyInfoPane}) {
        prefs->selectTabWithIdentifier(pane);
        EXPECT_FALSE(document->isDocumentEdited()) << qPrintable(pane);
    }
    // A field left as it was saves nothing either.
    type(prefs->infoFields().at(0), QStringLiteral("Ada"));
    // Closing the window is one more moment at which the controller may save, so it has to leave
    // the document alone too.
    prefs->windowShouldClose(prefs->window());
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->managedObjectContext()->hasChanges());

    // A change still saves.
    prefs->setPrefDoc(document);
    prefs->show();
    prefs->selectTabWithIdentifier(QVPreferencesController::MyInfoPane);
    type(prefs->infoFields().at(0), QStringLiteral("Ada B."));
    EXPECT_EQ(document->preferences()->infoFirstName(), QStringLiteral("Ada B."));
    EXPECT_TRUE(document->managedObjectContext()->hasChanges());
}

// A locked document may be bound, but its data must neither show nor change until the password is
// given. The test tries the panes, then the writing handlers directly, then a wrong password, and
// last the right one.
TEST_F(PreferencesWindowTest, ALockedDocumentKeepsItsDataPanesClosedAndTakesNothing)
{
    // What another document's pane shows stays in the fields meanwhile.
    QVDocument *other = bound(QVPreferencesController::MyInfoPane);
    type(prefs->infoFields().at(0), QStringLiteral("Mallory"));
    ASSERT_EQ(other->preferences()->infoFirstName(), QStringLiteral("Mallory"));

    // A document with a password, saved and opened again: it opens locked.
    QVDocument *made = newDocument();
    made->preferences()->setInfoFirstName(QStringLiteral("Alice"));
    made->database()->createTax()->setName(QStringLiteral("VAT"));
    ASSERT_TRUE(made->preferences()->setLockPassword(QStringLiteral("Open Sesame")));
    const QString path = saveAs(made, QStringLiteral("locked.qvdb"));
    closeWindow(made);
    QVDocument *locked = open(path);
    ASSERT_NE(locked, nullptr);
    ASSERT_TRUE(locked->isLockedWithPassword());
    // Opening brings the document's services up to date, which counts as a
    // change; from here on nothing may.
    settle();
    locked->updateChangeCount(platform::Document::ChangeType::Cleared);
    ASSERT_FALSE(locked->isDocumentEdited());

    prefs->setPrefDoc(locked);
    prefs->show();
    // The locked document is bound, yet openDoc gives null for it. That is how the controller
    // tells a document it may read from one that is merely bound.
    EXPECT_EQ(prefs->openDoc(), nullptr);
    EXPECT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::SecurityPane);
    const auto passwordOnly = [](const QString &pane) {
        return pane == QVPreferencesController::SecurityPane || pane == QVPreferencesController::CloudPane;
    };
    for (int i = 0; i < prefs->panel()->numberOfItems(); ++i)
        EXPECT_EQ(prefs->panel()->isItemEnabled(i), passwordOnly(prefs->panel()->itemIdentifier(i)))
            << qPrintable(prefs->panel()->itemIdentifier(i));
    // Each data pane is asked for by name as well, since a disabled toolbar item does not by
    // itself stop a call to select it.
    for (const QString &pane : {QVPreferencesController::GeneralPane, QVPreferencesController::TaxesPane,
                                QVPreferencesController::CalendarPane, QVPreferencesController::MyInfoPane,
                                QVPreferencesController::CurrenciesPane}) {
        prefs->selectTabWithIdentifier(pane);
        EXPECT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::SecurityPane) << qPrintable(pane);
    }
    // The lists behind the tables are empty, although the document was given a tax before it was
    // saved.
    EXPECT_TRUE(prefs->taxes().isEmpty());
    EXPECT_TRUE(prefs->currencies().isEmpty());
    EXPECT_EQ(prefs->securitySetPasswordButton()->title(), platform::localized(QStringLiteral("Change Password...")));

    // Nothing the data panes write reaches the locked document.
    const std::pair<const char *, std::function<void()>> writers[] = {
        {"My Info", [this] { prefs->myInfoSave(); }},
        {"logo", [this] { prefs->myInfoImageSave(); }},
        {"General", [this] { prefs->saveGeneralShowPreferences(); }},
        {"taxes switch", [this] { prefs->taxesEnableDisable(); }},
        {"new tax", [this] { prefs->taxesAdd(); }},
        {"new currency", [this] { prefs->currenciesAdd(); }},
        {"default currency", [this] { prefs->currenciesDefaultChanged(); }},
        {"calendar", [this] { prefs->checkIfICalPreferencesHasChanged(); }},
        {"closing the window", [this] { prefs->windowShouldClose(prefs->window()); }},
    };
    for (const auto &[name, write] : writers) {
        // Bound again before each handler, so one that drops the binding, as closing the window
        // might, cannot let the next pass merely for want of a document.
        prefs->setPrefDoc(locked);
        write();
        EXPECT_FALSE(locked->isDocumentEdited()) << name;
        EXPECT_FALSE(locked->managedObjectContext()->hasChanges()) << name;
        // Adding a currency normally starts with a sheet, so a sheet left open would mean the
        // handler had got past the lock even though nothing was written yet.
        EXPECT_FALSE(prefs->currenciesNewWindow()->isVisibleWindow()) << name;
    }
    EXPECT_EQ(locked->preferences()->infoFirstName(), QStringLiteral("Alice"));

    // The password sheets ask for the current password; a wrong one changes
    // nothing, the document's changed mark included.
    prefs->setPrefDoc(locked);
    prefs->reload();
    // The stored form is compared before and after, which also catches a password rewritten with
    // the same meaning.
    const QVariant stored = locked->preferences()->valueForKey(QStringLiteral("password"));
    prefs->securitySetChangePassword();
    ASSERT_TRUE(prefs->securityChangePasswordWindow()->isVisibleWindow());
    // Differs from "Open Sesame" in case alone, and the new password is filled in correctly twice,
    // so the current password is the one reason to refuse.
    prefs->securityChangePasswordWindowOldPassword()->setStringValue(QStringLiteral("open sesame"));
    prefs->securityChangePasswordWindowPassword1()->setStringValue(QStringLiteral("mine"));
    prefs->securityChangePasswordWindowPassword2()->setStringValue(QStringLiteral("mine"));
    const int beeps = prefs->beeps();
    prefs->securityChangePasswordOK();
    EXPECT_EQ(prefs->beeps(), beeps + 1);
    prefs->securityChangePasswordCancel();
    EXPECT_EQ(locked->preferences()->valueForKey(QStringLiteral("password")), stored);
    EXPECT_FALSE(locked->isDocumentEdited());

    // Who knows it may remove it: the document is no longer locked, and its
    // panes open on its own data.
    prefs->securityRemovePassword();
    prefs->securityRemovePasswordWindowPassword()->setStringValue(QStringLiteral("Open Sesame"));
    // Removing the password ends the lock at once, without the document being opened again. The
    // panes are enabled and filled from its own data, so the name shown is "Alice" and not the
    // text left over from the other document.
    prefs->securityRemovePasswordOK();
    EXPECT_FALSE(locked->isLockedWithPassword());
    for (int i = 0; i < prefs->panel()->numberOfItems(); ++i)
        EXPECT_TRUE(prefs->panel()->isItemEnabled(i)) << qPrintable(prefs->panel()->itemIdentifier(i));
    prefs->selectTabWithIdentifier(QVPreferencesController::MyInfoPane);
    EXPECT_EQ(prefs->infoFields().at(0)->stringValue(), QStringLiteral("Alice"));
}

// Checks the static helper that proposes the rate for the opposite direction. It rounds to
// significant digits and not to decimals: 1 / 7 gives 0.1429, and 1 / 25000 gives 0.00004, which
// four fixed decimals would turn into zero.
TEST(QVPreferencesReverseRate, KeepsFourSignificantDigitsAndIsNeverZero)
{
    struct Case {
        const char *value;
        const char *reverse;
    };
    const Case cases[] = {
        {"0.8", "1.25"}, {"3", "0.3333"}, {"25000", "0.00004"}, {"20", "0.05"}, {"7", "0.1429"},
        {"1", "1"},      {"0.0001", "10000"},
    };
    for (const Case &c : cases) {
        const std::optional<Decimal> reverse = QVPreferencesController::reverseRate(dec(c.value));
        ASSERT_TRUE(reverse) << c.value;
        EXPECT_EQ(*reverse, dec(c.reverse)) << c.value << " -> " << reverse->toString().toStdString();
    }
    // The text form pads with zeros: 1.25 shows four decimals, and 0.00004 shows more of them so
    // that four digits remain after the leading zeros.
    EXPECT_EQ(QVPreferencesController::reverseRateText(dec("1.25")), QStringLiteral("1.2500"));
    EXPECT_EQ(QVPreferencesController::reverseRateText(dec("0.3333")), QStringLiteral("0.3333"));
    EXPECT_EQ(QVPreferencesController::reverseRateText(dec("0.00004")), QStringLiteral("0.00004000"));
    // Zero has no reverse and a negative rate is no rate, so both give an empty optional. A caller
    // has to test the result before using it.
    EXPECT_FALSE(QVPreferencesController::reverseRate(Decimal()));
    EXPECT_FALSE(QVPreferencesController::reverseRate(dec("-2")));
}

// Takes a rate through the typing sheet and the reverse question, then adds a currency, then
// changes the default. The default currency is the base of the table, so it is not a row itself,
// and every rate shown is relative to it.
TEST_F(PreferencesWindowTest, CurrenciesTypedRatesAndTheirReverse)
{
    QVDocument *document = bound(QVPreferencesController::CurrenciesPane);
    QVDatabase *db = document->database();
    QVCurrency *usd = currencyOf(db, "USD", "US Dollar");
    // Sets the flag on each currency so that exactly one is the default, whatever the new document
    // came with.
    for (QVCurrency *currency : db->getCurrencies())
        currency->setIsDefault(currency == usd);
    QVCurrency *eur = currencyOf(db, "EUR", "Euro");
    prefs->reload();
    // The default currency is never a row.
    EXPECT_FALSE(prefs->currencies().contains(usd));
    const int row = int(prefs->currencies().indexOf(eur));
    ASSERT_GE(row, 0);

    // Selecting is part of the sequence: the sheet for typing a rate works on the selected row,
    // and the remove button depends on it too.
    prefs->currenciesTable()->selectRowIndexes({row}, false);
    EXPECT_TRUE(prefs->currenciesRemoveButton()->isEnabled());
    prefs->currenciesManualEdit();
    ASSERT_TRUE(prefs->currenciesManualWindow()->isVisibleWindow());
    // Zero is refused with a beep and the sheet stays up, so the next value goes into the same
    // sheet without opening it again.
    prefs->currenciesManualField()->setStringValue(QStringLiteral("0"));
    const int beeps = prefs->beeps();
    prefs->currenciesManualOk();
    EXPECT_EQ(prefs->beeps(), beeps + 1);
    prefs->currenciesManualField()->setStringValue(QStringLiteral("0.8"));
    prefs->currenciesManualOk();
    // Each direction has its own rate object, and a number is stored in both: what the USD to EUR
    // object holds as inFromOneTo, the EUR to USD object holds as oneFromInTo. Both have to be
    // written together or the two directions disagree.
    QVCurrencyRate *usdEur = db->getCurrencyRateFromCurrency(usd, eur);
    QVCurrencyRate *eurUsd = db->getCurrencyRateFromCurrency(eur, usd);
    EXPECT_EQ(usdEur->inFromOneTo(), std::optional<Decimal>(dec("0.8")));
    EXPECT_EQ(eurUsd->oneFromInTo(), std::optional<Decimal>(dec("0.8")));
    // Storing a rate leads straight to the question about its opposite. One EUR was given as 0.8
    // USD, so the question proposes 1 / 0.8, one USD as 1.2500 EUR.
    ASSERT_TRUE(prefs->currenciesUpdateWindow()->isVisibleWindow());
    EXPECT_TRUE(prefs->currenciesUpdateLabel()->stringValue().contains(QStringLiteral("USD -> EUR (1 USD = ")))
        << prefs->currenciesUpdateLabel()->stringValue().toStdString();
    EXPECT_TRUE(prefs->currenciesUpdateLabel()->stringValue().contains(QStringLiteral("1.2500 EUR")))
        << prefs->currenciesUpdateLabel()->stringValue().toStdString();
    prefs->currenciesUpdateOk();
    // Agreeing fills the other pair of fields with 1.25, again in both objects, while the typed
    // 0.8 stays where it was.
    EXPECT_EQ(eurUsd->inFromOneTo(), std::optional<Decimal>(dec("1.25")));
    EXPECT_EQ(usdEur->oneFromInTo(), std::optional<Decimal>(dec("1.25")));
    // Zeros are stripped before comparing, so "0.8" and "0.8000" both become ".8" and the check
    // does not depend on how many decimals the column shows.
    EXPECT_EQ(prefs->currenciesObjectValue(QStringLiteral("one"), row).remove(QLatin1Char('0')),
              QStringLiteral(".8"));
    save(QStringLiteral("billwright-preferences-currencies.png"));

    // A code in use is refused with an alert; a new one is appended and selected.
    int alerts = 0;
    // Counts the alerts and presses the first button. It refers to a local variable, which is why
    // the fixture removes the responder after the test.
    platform::Alert::setResponderForTesting([&alerts](const platform::Alert &) {
        ++alerts;
        return int(platform::Alert::FirstButtonReturn);
    });
    prefs->currenciesAdd();
    prefs->currenciesNewTitle()->setStringValue(QStringLiteral("Euro again"));
    prefs->currenciesNewCode()->setStringValue(QStringLiteral("EUR"));
    prefs->currenciesAddOk();
    EXPECT_EQ(alerts, 1);
    // A refusal leaves the sheet open with its fields, so the user can correct the code. The tries
    // below reuse that same sheet.
    EXPECT_TRUE(prefs->currenciesNewWindow()->isVisibleWindow());
    // So is a code that is not three capital letters.
    for (const char *code : {"EUREUR", "eur", "E1R", "GB"}) {
        SCOPED_TRACE(code);
        const qsizetype count = prefs->currencies().size();
        const int before = alerts;
        prefs->currenciesNewTitle()->setStringValue(QStringLiteral("Odd"));
        prefs->currenciesNewCode()->setStringValue(QString::fromLatin1(code));
        prefs->currenciesAddOk();
        EXPECT_EQ(alerts, before + 1);
        EXPECT_TRUE(prefs->currenciesNewWindow()->isVisibleWindow());
        EXPECT_EQ(prefs->currencies().size(), count);
    }
    prefs->currenciesNewTitle()->setStringValue(QStringLiteral("Swiss"));
    // Reporting the change lets the controller look the title up and fill in the code. "Swiss"
    // yields CHF, which replaces the refused "GB" still standing in the field.
    prefs->controlTextDidChange(prefs->currenciesNewTitle());
    EXPECT_EQ(prefs->currenciesNewCode()->stringValue(), QStringLiteral("CHF"));
    posted.clear();
    prefs->currenciesAddOk();
    EXPECT_FALSE(prefs->currenciesNewWindow()->isVisibleWindow());
    EXPECT_EQ(prefs->currencies().constLast()->code(), QStringLiteral("CHF"));
    EXPECT_EQ(prefs->currenciesTable()->selectedRow(), int(prefs->currencies().size()) - 1);
    // The whole list is compared, so a second notification or one of another kind would fail as
    // well.
    EXPECT_EQ(posted, QStringList{QStringLiteral("CurrenciesChangedNotification")});

    // Choosing another default: it leaves the table, the old one returns.
    const int chf = prefs->currenciesDefaultCurrency()->indexOfItem(
        [&] {
            // Searches the pop-up by title because its order is not assumed. Either the full name
            // with its code or the title as typed is accepted.
            for (platform::MenuItem *item : prefs->currenciesDefaultCurrency()->itemArray())
                if (item->title() == QStringLiteral("Swiss Franc (CHF)") || item->title() == QStringLiteral("Swiss"))
                    return item;
            return static_cast<platform::MenuItem *>(nullptr);
        }());
    ASSERT_GE(chf, 0);
    prefs->currenciesDefaultCurrency()->selectItemAtIndex(chf);
    // Selecting the item in code is followed by a call to the handler, as picking it in the menu
    // would be.
    prefs->currenciesDefaultChanged();
    EXPECT_EQ(db->getDefaultCurrency()->code(), QStringLiteral("CHF"));
    // The new default is also marked for automatic download, and the former default comes back as
    // a row because it is now quoted against the new one.
    EXPECT_TRUE(db->getDefaultCurrency()->automaticallyDownload().value_or(false));
    EXPECT_TRUE(prefs->currencies().contains(usd));
}

// Points the rate download at a local server whose answers the test decides, then checks a failed
// answer, a partly unusable one and a stopped download. The three parts share one pair of rates,
// so each expects the value the part before it left.
TEST_F(PreferencesWindowTest, DownloadedRatesAreCheckedAndStopDropsTheRest)
{
    LocalQuoteServer server;
    ASSERT_TRUE(server.isListening());
    platform::UserDefaults::standardUserDefaults().setObject(server.url().toString(), QVExchangeRates::QuoteServiceUrlKey);
    QVDocument *document = bound(QVPreferencesController::CurrenciesPane);
    QVDatabase *db = document->database();
    const auto currency = [db](const char *code) {
        QVCurrency *found = db->getCurrencyWithCode(QString::fromLatin1(code));
        if (!found) {
            found = db->createCurrency();
            found->setCode(QString::fromLatin1(code));
            found->setTitle(QString::fromLatin1(code));
        }
        return found;
    };
    QVCurrency *usd = currency("USD");
    QVCurrency *eur = currency("EUR");
    // A two-letter code that must not be asked for. It stays in the document to show that the
    // download skips it.
    currency("GB");
    // The other currencies are deleted so that the request can be compared as a whole. Two usable
    // codes give two pairs, one for each direction.
    for (QVCurrency *c : db->getCurrencies())
        if (c->code() != QStringLiteral("USD") && c->code() != QStringLiteral("EUR") && c->code() != QStringLiteral("GB"))
            db->deleteObject(c);
    // Only codes of three letters are asked for.
    EXPECT_EQ(QVPreferencesController::downloadableCodes(db->getCurrencies()).size(), 2);

    // Runs events until both the download and its sheet are gone. At 400 passes of up to 20 ms of
    // events and 5 ms of sleep it gives up after roughly ten seconds, so a hanging download fails
    // the checks instead of blocking the run.
    const auto runUntilDone = [this] {
        for (int i = 0; i < 400 && (prefs->isDownloading() || prefs->currencyDownloadWindow()->isVisibleWindow()); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    };
    QVCurrencyRate *eurUsd = db->getCurrencyRateFromCurrency(eur, usd);
    QVCurrencyRate *usdEur = db->getCurrencyRateFromCurrency(usd, eur);
    // A known starting rate, different from every rate the server sends, so an unwanted write can
    // be told apart from no write.
    eurUsd->setOneFromInTo(dec("0.5"));
    document->managedObjectContext()->processPendingChanges();
    document->managedObjectContext()->undoManager()->removeAllActions();

    // A failing answer changes nothing.
    server.answer(500, "\"EURUSD=X\",0.75,\"x\"\r\n");
    prefs->currenciesStartDownloading();
    runUntilDone();
    EXPECT_EQ(eurUsd->oneFromInTo(), std::optional<Decimal>(dec("0.5")));
    ASSERT_EQ(server.requests().size(), 1);
    // Either order of the two pairs is accepted, since the order of the currencies in the document
    // is not fixed. Everything else in the request has to match exactly.
    const QByteArray request = server.requests().at(0);
    EXPECT_TRUE(request == "/d/quotes.csv?s=USDEUR=X+EURUSD=X+&f=sl1d1&e=.csv"
                || request == "/d/quotes.csv?s=EURUSD=X+USDEUR=X+&f=sl1d1&e=.csv")
        << request.toStdString();

    // "N/A", a negative rate and a pair that was not asked for are left out.
    server.answer(200, "\"EURUSD=X\",0.75,\"x\"\n\"USDEUR=X\",N/A,\"x\"\n\"USDEUR=X\",-2,\"x\"\n"
                       "\"EURGBP=X\",0.9,\"x\"\n");
    prefs->currenciesStartDownloading();
    runUntilDone();
    EXPECT_EQ(eurUsd->oneFromInTo(), std::optional<Decimal>(dec("0.75")));
    // A downloaded rate is mirrored into the opposite object, just as a typed one is.
    EXPECT_EQ(usdEur->inFromOneTo(), std::optional<Decimal>(dec("0.75")));
    EXPECT_NE(usdEur->oneFromInTo(), std::optional<Decimal>(dec("-2")));
    EXPECT_FALSE(prefs->currencyDownloadWindow()->isVisibleWindow());
    EXPECT_FALSE(document->managedObjectContext()->undoManager()->canUndo());

    // Stop before the answer comes: the answer is dropped.
    server.answer(200, "\"EURUSD=X\",0.8,\"x\"\n");
    prefs->currenciesStartDownloading();
    // No events are run between the start and the stop, so the answer cannot have been handled yet
    // when the sheet is examined.
    ASSERT_TRUE(prefs->currencyDownloadWindow()->isVisibleWindow());
    // Two currencies make two pairs to fetch, none of them in yet.
    EXPECT_EQ(prefs->currencyDownloadProgress()->maxValue(), 2);
    EXPECT_EQ(prefs->currencyDownloadProgress()->fraction(), 0);
    save(QStringLiteral("billwright-preferences-download.png"));
    prefs->currencyDownloadWindow()->grab().save(testsupport::ScreenshotFolder::filePath(QStringLiteral("billwright-download-sheet.png")));
    prefs->currenciesStopDownloading();
    EXPECT_FALSE(prefs->currencyDownloadWindow()->isVisibleWindow());
    // Keeps the event loop going for at least a quarter of a second after the stop. Comparing at
    // once would pass even if the late answer were still applied.
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_EQ(eurUsd->oneFromInTo(), std::optional<Decimal>(dec("0.75")));
    // The service address lies in the shared user defaults and would otherwise send later
    // downloads to a server that no longer runs.
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(QVExchangeRates::QuoteServiceUrlKey);
}

// The calendar pane's check, row by row: S the stored switch, P the check
// box, U the stored calendar, V the pop-up's calendar.
TEST_F(PreferencesWindowTest, CalendarChoicesFollowTheDecisionTable)
{
    platform::CalendarStore &store = platform::CalendarStore::defaultCalendarStore();
    // The store is shared by the process, so it is pointed at a folder of this test and set back
    // at the end. The calendars are made before the pane is shown so that they are in its pop-up.
    store.setFolder(dir.filePath(QStringLiteral("calendars")));
    QString error;
    const std::optional<platform::CalendarStoreCalendar> a = store.createCalendar(QStringLiteral("Work"), &error);
    const std::optional<platform::CalendarStoreCalendar> b = store.createCalendar(QStringLiteral("Home"), &error);
    ASSERT_TRUE(a && b) << error.toStdString();
    platform::Alert::setResponderForTesting([](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });

    QVDocument *document = bound(QVPreferencesController::CalendarPane);
    QVPreferences *settings = document->preferences();
    // Serves as the probe: its event UID tells whether the check created calendar events, and it
    // stays empty in every row that does not.
    QVRecurringInvoice *recurring = document->database()->createRecurringInvoice();
    recurring->setDate(platform::now());
    document->managedObjectContext()->processPendingChanges();
    EXPECT_EQ(prefs->window()->frame().height(), 160);

    // What the check should do: store the choice silently, store it and create events, ask whether
    // to remove the events, or ask whether to keep duplicates.
    enum Outcome { Store, Create, AskRemove, AskDuplicates };
    struct Row {
        bool s;
        bool p;
        const char *u;
        const char *v;
        Outcome outcome;
    };
    // Turning sync on with a new calendar creates events. Moving from A to B with sync on asks
    // about duplicates. Losing A, by switching off or by choosing none, asks about removal, but
    // only if sync was on: the row with stored off, box on, calendar A and none chosen stores
    // silently.
    const Row rows[] = {
        {true, false, "A", "", AskRemove},  {true, false, "", "", Store},         {false, true, "A", "B", Create},
        {false, true, "A", "", Store},      {true, true, "", "A", Create},        {true, true, "A", "", AskRemove},
        {true, true, "A", "B", AskDuplicates}, {true, true, "", "", Store},       {true, true, "A", "A", Store},
        {false, false, "A", "B", Store},
    };
    // Maps the letters of the table to the real UIDs and any other text to an empty one, which
    // stands for no calendar.
    const auto uid = [&](const char *name) {
        return QByteArray(name) == "A" ? a->uid : QByteArray(name) == "B" ? b->uid : QString();
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(++index);
        // A row that creates events leaves a UID behind, so it is cleared first. Otherwise the
        // next row would look as if it had created one too.
        recurring->setEventUID(QString());
        settings->setICalSyncEnabled(row.s);
        settings->setICalUID(uid(row.u));
        // Reload fills the pane from the stored values, and the box and the pop-up are then set to
        // the choice under test. After a reload following them, the pane would show the stored
        // state again and the check would see no difference.
        prefs->reload();
        // The state is set without a click, so no handler runs until the check is called
        // explicitly with both controls in place.
        prefs->iCalSyncEnabledButton()->setState(row.p ? platform::Button::OnState : platform::Button::OffState);
        prefs->selectCalendarWithUID(QByteArray(row.v).isEmpty() ? std::nullopt : std::optional<QString>(uid(row.v)));
        prefs->checkIfICalPreferencesHasChanged();

        EXPECT_EQ(settings->iCalSyncEnabled().value_or(false), row.p) << "the switch is written first";
        EXPECT_EQ(prefs->iCalRemoveEventsWindow()->isVisibleWindow(), row.outcome == AskRemove);
        EXPECT_EQ(prefs->iCalKeepDuplicatesWindow()->isVisibleWindow(), row.outcome == AskDuplicates);
        if (row.outcome == Store || row.outcome == Create)
            EXPECT_EQ(settings->iCalUID(), uid(row.v));
        else
            EXPECT_EQ(settings->iCalUID(), uid(row.u)) << "the old calendar stays until the answer";
        EXPECT_EQ(!recurring->eventUID().isEmpty(), row.outcome == Create);
        // A question ended without an answer changes nothing at all.
        if (row.outcome == AskRemove || row.outcome == AskDuplicates) {
            // Ends the sheet without an answer. The switch had already been written, so it has to
            // be put back: a row with stored on and box off reads off during the question and on
            // again afterwards.
            prefs->hardReload();
            EXPECT_EQ(settings->iCalSyncEnabled().value_or(false), row.s);
            EXPECT_EQ(settings->iCalUID(), uid(row.u));
        }
    }

    // The answers: moving the events from one calendar to the other.
    settings->setICalSyncEnabled(true);
    settings->setICalUID(a->uid);
    recurring->createICalEvent();
    const QString first = recurring->eventUID();
    ASSERT_FALSE(first.isEmpty());
    prefs->reload();
    prefs->selectCalendarWithUID(b->uid);
    prefs->saveCalendarUID();
    ASSERT_TRUE(prefs->iCalKeepDuplicatesWindow()->isVisibleWindow());
    // Declining duplicates moves the event: it is gone from the first calendar and a new one,
    // under the UID now stored in the invoice, is in the second.
    prefs->iCalKeepDuplicatesNO();
    EXPECT_EQ(settings->iCalUID(), b->uid);
    EXPECT_FALSE(store.eventWithUID(a->uid, first));
    ASSERT_FALSE(recurring->eventUID().isEmpty());
    EXPECT_TRUE(store.eventWithUID(b->uid, recurring->eventUID()));

    // Switching sync off and keeping the events: they stay, unlinked.
    const QString kept = recurring->eventUID();
    // A real click, so the button toggles and its handler asks on its own. The event's UID is
    // saved beforehand because the answer clears it from the invoice.
    prefs->iCalSyncEnabledButton()->performClick();
    ASSERT_TRUE(prefs->iCalRemoveEventsWindow()->isVisibleWindow());
    prefs->iCalRemoveEventsNO();
    EXPECT_FALSE(settings->iCalSyncEnabled().value_or(true));
    // The invoice forgets the event while the calendar keeps it, so a later change to the invoice
    // has no event to follow.
    EXPECT_TRUE(recurring->eventUID().isEmpty());
    EXPECT_TRUE(store.eventWithUID(b->uid, kept));

    // The pop-up: "None", the writable calendars by title, "Create New...".
    QStringList titles;
    for (platform::MenuItem *item : prefs->iCalCalendarButton()->itemArray())
        titles.append(item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    // "Home" comes before "Work" although it was created second, so the list is sorted by title.
    // The separators are part of the expected order.
    EXPECT_EQ(titles, (QStringList{platform::localized(QStringLiteral("None")), QStringLiteral("-"), QStringLiteral("Home"),
                                   QStringLiteral("Work"), QStringLiteral("-"),
                                   platform::localized(QStringLiteral("Create New..."))}));
    save(QStringLiteral("billwright-preferences-calendar.png"));
    store.setFolder(platform::CalendarStore::defaultFolder());
}

// A calendar the pane cannot show (another machine's, or one gone) shows
// as "None": leaving the pane, and then the window, leaves the document's
// choice as it was, and asks nothing.
TEST_F(PreferencesWindowTest, LeavingTheCalendarPaneKeepsAChoiceItCannotShow)
{
    platform::CalendarStore &store = platform::CalendarStore::defaultCalendarStore();
    store.setFolder(dir.filePath(QStringLiteral("calendars")));
    // Restores the shared store's folder on any way out, including an ASSERT that returns early
    // from the test.
    const auto back = qScopeGuard([&store] { store.setFolder(platform::CalendarStore::defaultFolder()); });
    QString error;
    // One real calendar exists, so showing "None" is due to the unknown UID and not to an empty
    // store.
    ASSERT_TRUE(store.createCalendar(QStringLiteral("Work"), &error)) << error.toStdString();
    QStringList asked;
    platform::Alert::setResponderForTesting([&asked](const platform::Alert &alert) {
        // Records the questions and answers them, so an unexpected alert fails the last check with
        // its text and does not wait for a user.
        asked.append(alert.messageText());
        return int(platform::Alert::FirstButtonReturn);
    });
    QVDocument *document = bound(QVPreferencesController::GeneralPane);
    QVPreferences *settings = document->preferences();
    // A UID that no calendar in the folder has. The pop-up has nothing to select for it, which
    // must not be read as the user having chosen none.
    const QString elsewhere = QStringLiteral("a calendar of another machine");
    settings->setICalSyncEnabled(true);
    settings->setICalUID(elsewhere);
    document->managedObjectContext()->processPendingChanges();

    prefs->selectTabWithIdentifier(QVPreferencesController::CalendarPane);
    ASSERT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::CalendarPane);
    // Leaving the pane is the first moment the choice is checked, and closing the window below is
    // the second. Each is followed by a look at the UID and at any attached sheet.
    prefs->selectTabWithIdentifier(QVPreferencesController::GeneralPane);
    EXPECT_EQ(settings->iCalUID(), elsewhere) << "leaving the pane";
    EXPECT_EQ(prefs->window()->attachedSheet(), nullptr) << "leaving the pane asked about the calendar";
    prefs->selectTabWithIdentifier(QVPreferencesController::CalendarPane);
    prefs->windowShouldClose(prefs->window());
    EXPECT_EQ(settings->iCalUID(), elsewhere) << "closing the window";
    EXPECT_EQ(prefs->window()->attachedSheet(), nullptr) << "closing the window asked about the calendar";
    EXPECT_TRUE(settings->iCalSyncEnabled().value_or(false));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

// The My Info fields hold the document they were filled from: bound to
// another document before they are filled again, what is typed in them is
// written into neither document's place in the other.
TEST_F(PreferencesWindowTest, MyInfoTypedForOneDocumentIsNeverWrittenIntoAnother)
{
    // The controller has one set of fields for whichever document is bound. This test makes the
    // binding and the contents of the fields disagree and expects the save to notice.
    QVDocument *first = bound(QVPreferencesController::MyInfoPane);
    first->preferences()->setInfoFirstName(QStringLiteral("Ada"));
    prefs->reload();
    ASSERT_EQ(prefs->infoFields().at(0)->stringValue(), QStringLiteral("Ada"));

    QVDocument *second = newDocument();
    second->preferences()->setInfoFirstName(QStringLiteral("Alice"));
    second->managedObjectContext()->processPendingChanges();
    // Bound without a reload, so the fields still hold the first document's text while the second
    // is the bound one.
    prefs->setPrefDoc(second);
    type(prefs->infoFields().at(0), QStringLiteral("Mallory"));
    EXPECT_EQ(second->preferences()->infoFirstName(), QStringLiteral("Alice")) << "typed over the first document's fields";
    // Closing may save what is in the fields, so the mismatch has to be noticed there too and not
    // only while typing.
    prefs->windowShouldClose(prefs->window());
    EXPECT_EQ(second->preferences()->infoFirstName(), QStringLiteral("Alice")) << "the window closed";
    prefs->setPrefDoc(second);
    // Showing the pane again fills it from the second document. From here on fields and binding
    // agree, and the refused text is gone.
    prefs->show();
    prefs->selectTabWithIdentifier(QVPreferencesController::MyInfoPane);
    EXPECT_EQ(prefs->infoFields().at(0)->stringValue(), QStringLiteral("Alice"));
    EXPECT_EQ(second->preferences()->infoFirstName(), QStringLiteral("Alice")) << "its own pane shown";
}

// Removing the password: each wrong try (empty, another case, a part, a blank
// more) only beeps and leaves the sheet up and the lock as it was; the right
// one removes the lock, outside the undo stack.
TEST_F(PreferencesWindowTest, AWrongPasswordNeverRemovesTheLock)
{
    QVDocument *document = bound(QVPreferencesController::SecurityPane);
    QVPreferences *settings = document->preferences();
    // The password is stored through the model, then the undo stack is cleared, so that the final
    // undo check concerns only the removal made through the sheet.
    ASSERT_TRUE(settings->setLockPassword(QStringLiteral("Secret")));
    document->managedObjectContext()->processPendingChanges();
    document->managedObjectContext()->undoManager()->removeAllActions();
    prefs->selectTabWithIdentifier(QVPreferencesController::SecurityPane);
    prefs->securityRemovePassword();
    ASSERT_TRUE(prefs->securityRemovePasswordWindow()->isVisibleWindow());
    // All four tries go into the same open sheet. The trailing blank and the missing letter rule
    // out trimming the input and comparing only a prefix.
    for (const char *typed : {"", "secret", "Secre", "Secret "}) {
        SCOPED_TRACE(typed);
        prefs->securityRemovePasswordWindowPassword()->setStringValue(QString::fromLatin1(typed));
        const int beeps = prefs->beeps();
        prefs->securityRemovePasswordOK();
        EXPECT_EQ(prefs->beeps(), beeps + 1);
        EXPECT_TRUE(prefs->securityRemovePasswordWindow()->isVisibleWindow());
        EXPECT_TRUE(settings->hasLockPassword());
        // Besides a password still being stored, it has to be the same one: a failed try must not
        // overwrite it.
        EXPECT_TRUE(settings->testLockPassword(QStringLiteral("Secret")));
        EXPECT_TRUE(prefs->securityRemovePasswordButton()->isEnabled());
    }
    prefs->securityRemovePasswordWindowPassword()->setStringValue(QStringLiteral("Secret"));
    const int beeps = prefs->beeps();
    prefs->securityRemovePasswordOK();
    EXPECT_EQ(prefs->beeps(), beeps);
    // The right password is accepted after four failures in the same sheet, so wrong tries do not
    // use up or spoil the sheet.
    EXPECT_FALSE(prefs->securityRemovePasswordWindow()->isVisibleWindow());
    EXPECT_FALSE(settings->hasLockPassword());
    EXPECT_FALSE(prefs->securityRemovePasswordButton()->isEnabled());
    EXPECT_FALSE(document->managedObjectContext()->undoManager()->canUndo());
}

// My Info: a picture dropped on the photo well is stored as the logo fitted
// into 2000 by 2000; the Address Book button fills the pane from the user's
// own card (company ID, tax ID and custom lines stay) or, without a card,
// says it found none and changes nothing.
TEST_F(PreferencesWindowTest, MyInfoFitsTheLogoAndFillsFromTheUsersOwnCard)
{
    // The user's own card is found through the user defaults, so these are moved into the folder
    // of the test. The machine's own setting can then neither supply a card nor be changed.
    platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("standard-defaults")));
    QVDocument *document = bound(QVPreferencesController::MyInfoPane);
    QVPreferences *settings = document->preferences();

    // Twice as wide as high and larger than the limit in width alone. Fitted into 2000 by 2000 it
    // is scaled by two thirds to 2000 by 1000, so a stretched or cropped picture would show in the
    // size.
    QImage wide(3000, 1500, QImage::Format_ARGB32);
    wide.fill(Qt::darkGreen);
    const QString picture = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(picture));
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(picture)});
    // The drop carries a file address and not pixels, so the well has to load the picture itself
    // before it is fitted and stored.
    ASSERT_TRUE(prefs->infoPhoto()->performDragOperation(&dropped));
    EXPECT_EQ(settings->infoPhotoValue().toQImage().size(), QSize(2000, 1000));

    // Typed before the first try so that both outcomes can be checked: without a card both values
    // stay, and with one the name is replaced while the tax ID remains.
    type(prefs->infoFields().at(0), QStringLiteral("Typed"));
    type(prefs->infoFields().at(10), QStringLiteral("TAX-1"));
    prefs->myInfoUpdateFromAddressBook();
    EXPECT_TRUE(prefs->infoCantFindCardWindow()->isVisibleWindow()) << "no card of the user's own";
    EXPECT_EQ(settings->infoFirstName(), QStringLiteral("Typed"));
    prefs->myInfoCloseCantFindCardWindow();

    const QString card = dir.filePath(QStringLiteral("me.vcf"));
    QFile file(card);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jane\nORG:Doe Design\nEMAIL:jane@example.org\n"
               "TEL:+49 30 1234\nADR:;;Main St 1;Berlin;;10115;Germany\nEND:VCARD\n");
    // Closed before use so that the buffered text is really in the file when the address book
    // reads it.
    file.close();
    // Names the file as the user's own card. The same call that found none a moment ago now has
    // one to read.
    platform::UserDefaults::standardUserDefaults().setObject(card, platform::AddressBook::MeCardKey);
    prefs->myInfoUpdateFromAddressBook();
    EXPECT_FALSE(prefs->infoCantFindCardWindow()->isVisibleWindow());
    // The pane shows what was filled in: first and last name, phone, e-mail,
    // street, postal code, city, country, company; the tax ID stays.
    QStringList shown;
    for (platform::TextField *field : prefs->infoFields())
        shown.append(field->stringValue());
    // The order is that of the fields and not of the card, where the city comes before the postal
    // code. The tenth entry is the company ID, which was never filled and is left empty.
    EXPECT_EQ(shown, (QStringList{"Jane", "Doe", "+49 30 1234", "jane@example.org", "Main St 1", "10115", "Berlin",
                                  "Germany", "Doe Design", "", "TAX-1"}));
    EXPECT_EQ(settings->infoEmail(), QStringLiteral("jane@example.org"));
    EXPECT_EQ(settings->infoTaxID(), QStringLiteral("TAX-1"));
    EXPECT_FALSE(settings->infoPhotoValue().isValid()) << "a card without a picture clears the logo";
    EXPECT_FALSE(document->managedObjectContext()->undoManager()->canUndo());
    platform::UserDefaults::setStandardFolder(QString());
}

// Input handed to the window system's window of a view, as a user's is.
QWindow *windowOf(QWidget *view)
{
    QWidget *top = view->window();
    // A widget that was never shown may have no native window yet. Asking for its id makes Qt
    // create one, so the handle returned below exists.
    if (!top->windowHandle())
        top->winId();
    return top->windowHandle();
}

// Runs several short passes because handling one event can post further ones, such as a layout
// followed by a repaint, which a single pass might leave waiting.
void letEventsRun()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Takes a point in the widget's own coordinates and converts it to the window's, since the event
// is sent to the window, which then works out the widget under the pointer. `buttons` is what is
// held after the event: the left button for a press, none for a release.
void mouseInto(QWidget *view, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    const QPointF at = view->mapTo(view->window(), local);
    QMouseEvent event(type, at, at, view->window()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(windowOf(view), &event);
}

// A press and release at the point of the view; with `twice` a second one
// that the window system reports as a double click.
void clickInto(QWidget *view, QPoint local, bool twice = false)
{
    // A press is always paired with a release. Without it the widget would keep its hold on the
    // mouse and the next click would go astray.
    mouseInto(view, QEvent::MouseButtonPress, local, Qt::LeftButton);
    mouseInto(view, QEvent::MouseButtonRelease, local, Qt::NoButton);
    if (twice) {
        mouseInto(view, QEvent::MouseButtonPress, local, Qt::LeftButton);
        mouseInto(view, QEvent::MouseButtonDblClick, local, Qt::LeftButton);
        mouseInto(view, QEvent::MouseButtonRelease, local, Qt::NoButton);
    }
    letEventsRun();
}

// The view serves only to find the window. The window passes the key to whatever has the keyboard
// focus, which is how a test can send a key after editing ended and show that the former field no
// longer receives it.
void keyInto(QWidget *view, Qt::Key key, const QString &text = QString())
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(windowOf(view), &event);
    }
    letEventsRun();
}

// The text a cell of the table shows now.
std::string shownCell(platform::ViewTableView *table, const QString &column, int row)
{
    auto *field = qobject_cast<platform::TextField *>(
        table->viewAtColumn(table->columnWithIdentifier(column), row, false));
    return field ? field->stringValue().toStdString() : "<no cell>";
}

// A rate typed into the sheet that a double click on its row opens shows in
// its column as the sheet closes, and the reverse rate the question then
// stores shows in the other column as soon as the question is agreed to.
TEST_F(PreferencesWindowTest, ATypedRateAndItsReverseShowInTheTableAtOnce)
{
    QVDocument *document = bound(QVPreferencesController::CurrenciesPane);
    QVDatabase *db = document->database();
    QVCurrency *usd = currencyOf(db, "USD", "US Dollar");
    for (QVCurrency *currency : db->getCurrencies())
        currency->setIsDefault(currency == usd);
    QVCurrency *eur = currencyOf(db, "EUR", "Euro");
    // All four fields are filled consistently, so both columns have an old value that must visibly
    // change. The "in" column starts at 0.92, which the ASSERT below confirms.
    db->getCurrencyRateFromCurrency(usd, eur)->setInFromOneTo(dec("1.087"));
    db->getCurrencyRateFromCurrency(usd, eur)->setOneFromInTo(dec("0.92"));
    db->getCurrencyRateFromCurrency(eur, usd)->setOneFromInTo(dec("1.087"));
    db->getCurrencyRateFromCurrency(eur, usd)->setInFromOneTo(dec("0.92"));
    prefs->reload();
    // The table has to lay out its rows first, or the cell views and the row rectangle used for
    // the click may not exist yet.
    letEventsRun();
    const int row = int(prefs->currencies().indexOf(eur));
    ASSERT_GE(row, 0);
    platform::ViewTableView *table = prefs->currenciesTable();
    ASSERT_EQ(shownCell(table, QStringLiteral("in"), row), "0.92");

    const QPoint at = table->rectOfRow(row).center().toPoint();
    // The first click selects the row, and the second call then gives the double click that opens
    // the sheet for it.
    clickInto(table, at);
    clickInto(table, at, true);
    ASSERT_TRUE(prefs->currenciesManualWindow()->isVisibleWindow());
    platform::TextField *field = prefs->currenciesManualField();
    // Typing replaces the old rate instead of adding to it: the cell shows "2" afterwards. Return
    // then acts as the sheet's OK.
    keyInto(field, Qt::Key_2, QStringLiteral("2"));
    keyInto(field, Qt::Key_Return);
    ASSERT_TRUE(prefs->currenciesUpdateWindow()->isVisibleWindow());
    // Checked while the question is still open, since the typed rate must not wait for the answer
    // about its reverse.
    EXPECT_EQ(shownCell(table, QStringLiteral("one"), row), "2");
    keyInto(prefs->currenciesUpdateLabel(), Qt::Key_Return);
    EXPECT_FALSE(prefs->currenciesUpdateWindow()->isVisibleWindow());
    // The reverse of 2 is 0.5. It is checked in the model and in the cell, because either could be
    // updated without the other.
    EXPECT_EQ(db->getCurrencyRateFromCurrency(usd, eur)->oneFromInTo(), std::optional<Decimal>(dec("0.5")));
    EXPECT_EQ(shownCell(table, QStringLiteral("in"), row), "0.5");
}

// A title picked from the add sheet's Choose menu, by a click on its item or
// by the arrow keys and Return, fills in the title and its code in place of
// what the fields held.
TEST_F(PreferencesWindowTest, ATitlePickedFromTheChooseMenuFillsInTitleAndCode)
{
    bound(QVPreferencesController::CurrenciesPane);
    letEventsRun();
    const QString yen = QStringLiteral("Japanese Yen (JPY)");
    // Both ways of picking an item run against a fresh sheet and must end the same. The cancel at
    // the end of the loop closes the sheet for the next round.
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "arrow keys and Return" : "a click on the item");
        prefs->currenciesAdd();
        platform::Window *sheet = prefs->currenciesNewWindow();
        ASSERT_TRUE(sheet->isVisibleWindow());
        // Text already in both fields proves that the pick replaces it. A handler that filled only
        // empty fields would leave "TBF" standing.
        prefs->currenciesNewTitle()->setStringValue(QStringLiteral("Typed before"));
        prefs->currenciesNewCode()->setStringValue(QStringLiteral("TBF"));
        auto *list = sheet->contentView()->findChild<platform::PopUpButton *>(QStringLiteral("currenciesNewTitleList"));
        ASSERT_NE(list, nullptr);
        clickInto(list, list->rect().center());
        QMenu *menu = list->menu()->qMenu();
        ASSERT_TRUE(menu && menu->isVisible()) << "a click on Choose opens its menu";
        if (byKeys) {
            // Moves down until the item is active and gives up after as many keys as there are
            // items, so a missing title fails the ASSERT instead of looping.
            for (int i = 0; i < list->numberOfItems() && !(menu->activeAction() && menu->activeAction()->text() == yen); ++i)
                keyInto(menu, Qt::Key_Down);
            ASSERT_TRUE(menu->activeAction() && menu->activeAction()->text() == yen);
            keyInto(menu, Qt::Key_Return);
        } else {
            QAction *row = nullptr;
            for (QAction *action : menu->actions())
                if (action->text() == yen)
                    row = action;
            ASSERT_NE(row, nullptr);
            // The item must lie inside the visible menu, because a click computed for an item
            // scrolled out of view would land outside and pick nothing.
            ASSERT_TRUE(menu->rect().contains(menu->actionGeometry(row))) << "the item shows";
            const QPoint at = menu->actionGeometry(row).center();
            // The pointer is moved onto the item before the press, as a real one would be, so the
            // menu has marked it by the time the click arrives.
            mouseInto(menu, QEvent::MouseMove, at, Qt::NoButton);
            clickInto(menu, at);
        }
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(prefs->currenciesNewTitle()->stringValue().toStdString(), yen.toStdString());
        EXPECT_EQ(prefs->currenciesNewCode()->stringValue().toStdString(), "JPY");
        prefs->currenciesAddCancel();
    }
}

// The taxes pane of a document with taxes on and the given taxes.
QList<QVTax *> taxesShown(QVPreferencesController *prefs, QVDocument *document,
                          std::initializer_list<std::pair<const char *, const char *>> taxes)
{
    document->preferences()->setTaxesEnabled(true);
    QList<QVTax *> made;
    for (const auto &[name, rate] : taxes) {
        QVTax *tax = document->database()->createTax();
        tax->setName(QString::fromUtf8(name));
        tax->setValue(dec(rate));
        made.append(tax);
    }
    prefs->reload();
    letEventsRun();
    return made;
}

// A double click into a cell of the selected row, as a user edits it.
platform::TextField *editCell(platform::ViewTableView *table, const QString &column, int row)
{
    const int index = table->columnWithIdentifier(column);
    const QPoint at = table->frameOfCellAtColumn(index, row).center().toPoint();
    clickInto(table, at);
    clickInto(table, at, true);
    return qobject_cast<platform::TextField *>(table->viewAtColumn(index, row, false));
}

// Converts through its parameter to the common base class, so that a field or a table can be
// compared with the window's first responder as pointers of one type.
platform::Responder *asResponder(platform::Responder *responder)
{
    return responder;
}

// Return in a cell of the taxes table stores what was typed and gives the
// keyboard back to the table, in the name and in the rate alike: the next
// key no longer types into the cell.
TEST_F(PreferencesWindowTest, ReturnStoresATaxCellAndEndsItsEditing)
{
    QVDocument *document = bound(QVPreferencesController::TaxesPane);
    QVTax *tax = taxesShown(prefs, document, {{"VAT", "0.19"}}).constFirst();
    platform::ViewTableView *table = prefs->taxesTable();
    const int row = int(prefs->taxes().indexOf(tax));
    ASSERT_GE(row, 0);
    struct Case {
        const char *column;
        Qt::Key key;
        const char *typed;
        const char *shown;
    };
    // The second column shows formatting at work: "7" is typed, and the cell reads "7.00%" once
    // Return has stored it. In both columns the typed text replaces the old one.
    const Case cases[] = {{"name", Qt::Key_G, "G", "G"}, {"percent", Qt::Key_7, "7", "7.00%"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const QString column = QString::fromLatin1(c.column);
        platform::TextField *field = editCell(table, column, row);
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(prefs->window()->firstResponder(), asResponder(field)) << "a double click edits the cell";
        keyInto(field, c.key, QString::fromLatin1(c.typed));
        keyInto(field, Qt::Key_Return);
        EXPECT_FALSE(field->isEditing());
        // The keyboard goes to the table and not to nowhere, so the arrow keys work on the rows
        // again, and the row stays selected.
        EXPECT_EQ(prefs->window()->firstResponder(), asResponder(table));
        EXPECT_EQ(table->selectedRow(), row);
        // A further digit after Return must leave the cell as it is. If editing had not ended, the
        // cell would read "G9" or a changed rate.
        keyInto(field, Qt::Key_9, QStringLiteral("9"));
        EXPECT_EQ(shownCell(table, column, row), c.shown);
    }
    EXPECT_EQ(tax->name(), QStringLiteral("G"));
    EXPECT_EQ(tax->value(), std::optional<Decimal>(dec("0.07")));
}

// A rate that cannot be a rate (below -100 %) is refused in words under the
// cell, and the tax keeps its rate. A rate above 100 % is real (excise and
// registration taxes) but may be a slip of the keys: it is asked about once,
// kept when the user keeps it, and the tax keeps its rate when not.
TEST_F(PreferencesWindowTest, ATaxRateOutOfRangeIsRefusedInWordsAndOneAbove100IsAskedAbout)
{
    QVDocument *document = bound(QVPreferencesController::TaxesPane);
    QVTax *tax = taxesShown(prefs, document, {{"VAT", "0.19"}}).constFirst();
    platform::ViewTableView *table = prefs->taxesTable();
    const int row = int(prefs->taxes().indexOf(tax));
    ASSERT_GE(row, 0);
    // What the scripted user does when asked. None also states that no question is expected, so
    // the number of alerts can be checked from the same value.
    enum class Answer { None, Keep, Change };
    struct Case {
        const char *typed;
        Answer answer;      // None: not asked
        const char *stored; // nullptr: the rate before stays
    };
    // The rows run on one tax, so the rate before a row is what the row above left. 100 and -100
    // are accepted without a question, which places both limits inside the range; -150 is refused
    // outright, and 12345 is asked about and then given up.
    const Case cases[] = {{"-150", Answer::None, nullptr}, {"12345", Answer::Change, nullptr},
                          {"150", Answer::Keep, "1.5"},    {"100", Answer::None, "1"},
                          {"-100", Answer::None, "-1"},    {"-5", Answer::None, "-0.05"}};
    QStringList asked;
    Answer answer = Answer::None;
    // Refers to the local answer and list, so the loop can change the answer for each row without
    // installing the responder again. Any answer but Keep presses the second button.
    platform::Alert::setResponderForTesting([&](const platform::Alert &alert) {
        asked << alert.messageText();
        return int(answer == Answer::Keep ? platform::Alert::FirstButtonReturn : platform::Alert::SecondButtonReturn);
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        asked.clear();
        answer = c.answer;
        // Both the stored rate and the shown text are remembered, since a refused rate has to
        // disappear from the cell as well as stay out of the model.
        const std::optional<Decimal> before = tax->value();
        const std::string shownBefore = shownCell(table, QStringLiteral("percent"), row);
        platform::TextField *field = editCell(table, QStringLiteral("percent"), row);
        ASSERT_NE(field, nullptr);
        for (const QChar typed : QString::fromLatin1(c.typed))
            keyInto(field, typed == QLatin1Char('-') ? Qt::Key_Minus : Qt::Key(Qt::Key_0 + typed.digitValue()),
                    QString(typed));
        keyInto(field, Qt::Key_Return);
        EXPECT_EQ(asked.size(), c.answer == Answer::None ? 0 : 1) << asked.join(QLatin1Char('|')).toStdString();
        if (!asked.isEmpty()) {
            // The question has to name the number typed, so that the user can recognise a slip of
            // the keys.
            EXPECT_TRUE(asked.constFirst().contains(QString::fromLatin1(c.typed))) << asked.constFirst().toStdString();
        }
        if (c.stored) {
            EXPECT_EQ(tax->value(), std::optional<Decimal>(dec(c.stored)));
            continue;
        }
        EXPECT_EQ(tax->value(), before);
        EXPECT_EQ(shownCell(table, QStringLiteral("percent"), row), shownBefore);
        // A rate the user gave up after the question needs no note; the words under the cell are
        // expected only for one refused without asking.
        if (c.answer != Answer::None)
            continue;
        platform::RefusalNote *note = platform::RefusalNote::shown();
        ASSERT_NE(note, nullptr) << "the refusal was a beep alone";
        EXPECT_TRUE(note->text().contains(QString::fromLatin1(c.typed))) << note->text().toStdString();
        EXPECT_TRUE(note->text().contains(QStringLiteral("-100%"))) << note->text().toStdString();
        // The note is shared and found through a static call. Left up, it could be mistaken for
        // the note of a later refusal.
        platform::RefusalNote::dismiss();
    }
    // The rate kept stays kept: showing and leaving it again asks nothing.
    asked.clear();
    answer = Answer::Change;
    platform::TextField *field = editCell(table, QStringLiteral("percent"), row);
    ASSERT_NE(field, nullptr);
    keyInto(field, Qt::Key_Return);
    EXPECT_TRUE(asked.isEmpty());
    platform::Alert::setResponderForTesting({});
}

// Where the first dark pixel of a cell lies across, -1 for a blank cell.
int inkStart(const QImage &image, const QRect &cell)
{
    for (int x = cell.left(); x <= cell.right(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 110)
                return x;
    return -1;
}

// The rates of a column start at one edge: the rows the pane was filled
// with, a row added with + and rated, and a row whose rate was typed again.
TEST_F(PreferencesWindowTest, EveryRateOfTheTaxesTableDrawsAtTheSameEdge)
{
    QVDocument *document = bound(QVPreferencesController::TaxesPane);
    // Two rows come from filling the pane, a third is added by the button, and one of the two is
    // edited again. These are three different ways for a cell view to come about or be reused.
    taxesShown(prefs, document, {{"Sales Tax", "0.08"}, {"VAT", "0.19"}});
    platform::ViewTableView *table = prefs->taxesTable();
    const QString percent = QStringLiteral("percent");

    clickInto(prefs->taxesAddButton(), prefs->taxesAddButton()->rect().center());
    const int added = int(prefs->taxes().size()) - 1;
    // Also confirms that the document brought no taxes of its own, on which the fixed row numbers
    // below depend.
    ASSERT_EQ(added, 2);
    platform::TextField *field = editCell(table, percent, added);
    ASSERT_NE(field, nullptr);
    keyInto(field, Qt::Key_5, QStringLiteral("5"));
    keyInto(field, Qt::Key_Return);
    field = editCell(table, percent, 1);
    ASSERT_NE(field, nullptr);
    keyInto(field, Qt::Key_2, QStringLiteral("2"));
    keyInto(field, Qt::Key_Return);
    // The texts are checked before the picture is examined, so a rate that was not stored fails
    // here and not as an odd pixel position.
    ASSERT_EQ(shownCell(table, percent, added), "5.00%");
    ASSERT_EQ(shownCell(table, percent, 1), "2.00%");
    ASSERT_EQ(shownCell(table, percent, 0), "8.00%");

    const QImage image = table->grab().toImage();
    const int column = table->columnWithIdentifier(percent);
    const QRect first = table->frameOfCellAtColumn(column, 0).toRect();
    const int edge = inkStart(image, first);
    ASSERT_GE(edge, first.left());
    // The first row must start near its left edge, and the others are then compared with it.
    // Without this, a column in which every rate sat equally wrong would pass.
    EXPECT_LT(edge - first.left(), 12) << "the pane's rows keep their rates at the left";
    // Two pixels of play allow for digits whose shapes begin at slightly different places.
    for (int row = 1; row <= added; ++row)
        EXPECT_NEAR(inkStart(image, table->frameOfCellAtColumn(column, row).toRect()), edge, 2) << "row " << row;
}


// ---- Switching taxes with invoices -----------------------------------------------------------

// Lets the recomputed totals arrive: the worker's pass, the results it sends
// and the screens they reload.
void settleTotals(QVDocument *document)
{
    QElapsedTimer waited;
    waited.start();
    do {
        document->managedObjectContext()->processPendingChanges();
        QCoreApplication::processEvents();
        // The document may have no queue, in which case there is nothing to wait for and the
        // passes of the event loop suffice.
        if (QThreadPool *queue = document->cacheOperationsQueue())
            queue->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    } while (document->isUpdatingCache() && waited.elapsed() < 10000);
    letEventsRun();
}

// An invoice of one line of `price`, taxed at `tax`, with the status and
// what was paid for it.
QVInvoice *taxedInvoice(QVDocument *document, const char *number, qint64 status, const char *price, const char *tax,
                        const char *paid = nullptr)
{
    QVDatabase *db = document->database();
    QVInvoice *invoice = db->createInvoice();
    invoice->setIdentification(QString::fromLatin1(number));
    invoice->setStatus(status);
    QVMaterial *line = db->createMaterial();
    line->setName(QStringLiteral("Work"));
    line->setQuantity(Decimal::one());
    line->setPrice(dec(price));
    line->setTax(dec(tax));
    line->setInvoice(invoice);
    if (paid) {
        QVPayment *payment = db->createPayment();
        payment->setAmount(dec(paid));
        payment->setRate(Decimal::one());
        payment->setInvoiceRelationship(invoice);
    }
    // Comes after the line and the payment are attached, because the totals are cached values and
    // would otherwise be worked out for an empty invoice.
    invoice->updateCachedValues();
    return invoice;
}

// A click on the "Enable taxes" box, as the user gives it.
void clickTaxesSwitch(QVPreferencesController *prefs)
{
    FHCheckboxButton *box = prefs->taxesEnabledButton();
    clickInto(box, QPoint(8, box->height() / 2));
}

// Formats the expected amount with the invoice's own currency through the program's formatter, so
// the comparison does not depend on the symbol or separators of the machine's locale.
QString shownTotal(QVInvoice *invoice, const char *amount)
{
    QVCurrency *currency = invoice->currency();
    return ZVFormatting::currencyFormatter(dec(amount), currency ? currency->code() : QString());
}

// The invoices table shows the totals of the taxes as switched at once,
// both ways, as the cards do: also in a document kept in a file, whose
// totals are worked out in the background after the screen reloaded.
TEST_F(PreferencesWindowTest, TheInvoicesTableShowsTheTotalsOfTheTaxesSwitched)
{
    QVDocument *document = bound(QVPreferencesController::TaxesPane);
    document->preferences()->setTaxesEnabled(true);
    taxedInvoice(document, "INV-1", QVInvoiceStatusDraft, "330", "0.08");
    // Saving puts the document into a file, the case in which the totals are worked out in the
    // background. Objects fetched before the save are not used after it.
    saveAs(document, QStringLiteral("taxes-switch.qvdb"));
    settleTotals(document);
    // Saved, the document holds its objects anew.
    const QList<QVInvoice *> saved = document->database()->getInvoices();
    ASSERT_EQ(saved.size(), 1);
    QVInvoice *invoice = saved.first();
    QVInvoicesController *invoices = document->invoicesController();
    // The invoices screen has to be the current one and in table form, or no cell view exists to
    // read the total from.
    document->groupsController()->setCurrentController(invoices);
    invoices->switchToTableView();
    settleTotals(document);
    prefs->reload();
    letEventsRun();
    ZVTableView *table = invoices->tableView()->table();
    ASSERT_NE(table, nullptr);
    // Looks the cell up on each call and keeps no pointer, because switching taxes reloads the
    // table and may replace its views.
    const auto shownInTable = [table]() -> QString {
        auto *cell = qobject_cast<QVInvoiceTableViewCell *>(
            table->viewAtColumn(table->columnWithIdentifier(QStringLiteral("Total")), 0, false));
        return cell ? cell->objectValue().string() : QStringLiteral("<no cell>");
    };
    // Establishes the starting text, so the first step shows a real change from 356.40 to 330.
    ASSERT_EQ(shownInTable().toStdString(), shownTotal(invoice, "356.40").toStdString());
    const struct {
        bool on;
        const char *total;
    } steps[] = {{false, "330"}, {true, "356.40"}, {false, "330"}};
    for (const auto &step : steps) {
        clickTaxesSwitch(prefs);
        settleTotals(document);
        ASSERT_EQ(document->preferences()->taxesEnabled().value_or(false), step.on);
        // The model and the cell are compared separately: a right total with an old cell means
        // that the table was not refreshed.
        EXPECT_EQ(invoice->total().value_or(Decimal()), dec(step.total)) << "taxes on " << step.on;
        EXPECT_EQ(shownInTable().toStdString(), shownTotal(invoice, step.total).toStdString()) << "taxes on " << step.on;
    }
}

namespace {
// Answers every alert with the button titled `answer`, noting each question.
struct PreferencesTaxesQuestionAnswerer {
    QStringList asked;
    QString answer;
    PreferencesTaxesQuestionAnswerer()
    {
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            asked.append(alert.messageText());
            // The position among the button titles is added to the code of the first button. An
            // unknown title is reported as a failure and then answered with the first button, so
            // the test runs on instead of returning an undefined code.
            const qsizetype button = alert.buttonTitles().indexOf(answer);
            EXPECT_GE(button, 0) << answer.toStdString();
            return int(platform::Alert::FirstButtonReturn + std::max<qsizetype>(0, button));
        });
    }
    // The installed callback holds the address of this object. A copy would look alike, but the
    // questions would still go to the original, so copying is ruled out.
    PreferencesTaxesQuestionAnswerer(const PreferencesTaxesQuestionAnswerer &) = delete;
    PreferencesTaxesQuestionAnswerer &operator=(const PreferencesTaxesQuestionAnswerer &) = delete;
};
} // namespace

// Switching taxes says first how many sent or paid invoices would show
// another total, those alone counted; Cancel leaves the box, the setting
// and every total as they were, and going on recomputes them.
TEST_F(PreferencesWindowTest, SwitchingTaxesAsksBeforeItChangesIssuedInvoices)
{
    QVDocument *document = bound(QVPreferencesController::TaxesPane);
    document->preferences()->setTaxesEnabled(true);
    taxedInvoice(document, "draft", QVInvoiceStatusDraft, "100", "0.08");
    QVInvoice *sent = taxedInvoice(document, "sent", QVInvoiceStatusSent, "200", "0.08");
    // 285 with 8 percent is 307.80, exactly what was paid. The payment stays fixed while the total
    // moves, which is how the overpaid amount checked later comes about.
    QVInvoice *paid = taxedInvoice(document, "paid", QVInvoiceStatusPaid, "285", "0.08", "307.80");
    QVInvoice *untaxed = taxedInvoice(document, "untaxed", QVInvoiceStatusPaid, "50", "0", "50");
    // A second tax alone changes the total too.
    QVInvoice *second = taxedInvoice(document, "second", QVInvoiceStatusSent, "100", "0");
    // The tax of the invoice as a whole, in addition to those of its lines: 100 becomes 110
    // although its line is taxed at 0. The cached total has to be updated by hand after setting
    // it.
    second->setTaxes(dec("0.1"));
    second->updateCachedValues();
    prefs->reload();
    letEventsRun();

    PreferencesTaxesQuestionAnswerer alerts;
    QStringList &asked = alerts.asked;
    QString &answer = alerts.answer;
    // Each row gives the answer and the state expected afterwards, with a cancelled click before
    // each one that goes through. The three counted are "sent", "paid" and "second"; the draft is
    // not issued, and the total of the untaxed one stays at 50 either way.
    const struct {
        const char *answer;
        bool on;
        const char *question;
        const char *sent;
        const char *paid;
        const char *second;
    } steps[] = {
        {"Cancel", true, "Turning taxes off changes the totals of 3 sent or paid invoices.", "216", "307.80", "110"},
        {"Turn Taxes Off", false, "Turning taxes off changes the totals of 3 sent or paid invoices.", "200", "285",
         "100"},
        {"Cancel", false, "Turning taxes on changes the totals of 3 sent or paid invoices.", "200", "285", "100"},
        {"Turn Taxes On", true, "Turning taxes on changes the totals of 3 sent or paid invoices.", "216", "307.80",
         "110"},
    };
    for (const auto &step : steps) {
        answer = QString::fromLatin1(step.answer);
        asked.clear();
        posted.clear();
        clickTaxesSwitch(prefs);
        settleTotals(document);
        EXPECT_EQ(asked, QStringList{QString::fromLatin1(step.question)}) << step.answer;
        // The click itself has already changed the box by the time the question appears, so after
        // Cancel the box has to be set back to agree with the setting.
        EXPECT_EQ(prefs->taxesEnabledButton()->state() != 0, step.on) << step.answer;
        EXPECT_EQ(document->preferences()->taxesEnabled().value_or(false), step.on) << step.answer;
        // Cancel must also keep the notification from going out, since its receivers would reload
        // for a change that never happened.
        EXPECT_EQ(posted.contains(QStringLiteral("TaxesEnableDisableNotification")), answer != QStringLiteral("Cancel"))
            << step.answer;
        EXPECT_EQ(sent->total().value_or(Decimal()), dec(step.sent)) << step.answer;
        EXPECT_EQ(paid->total().value_or(Decimal()), dec(step.paid)) << step.answer;
        EXPECT_EQ(second->total().value_or(Decimal()), dec(step.second)) << step.answer;
        EXPECT_EQ(untaxed->total().value_or(Decimal()), dec("50")) << step.answer;
    }
    EXPECT_EQ(paid->overpaid(), Decimal()) << "paid in full again";

    // One invoice to change is told as one; none changing asks nothing.
    sent->setStatus(QVInvoiceStatusDraft);
    second->setStatus(QVInvoiceStatusDraft);
    answer = QStringLiteral("Turn Taxes Off");
    asked.clear();
    clickTaxesSwitch(prefs);
    settleTotals(document);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Turning taxes off changes the total of 1 sent or paid invoice.")});
    EXPECT_EQ(prefs->taxesEnabledButton()->state(), 0);
    // With taxes off the total is 285 against 307.80 paid, so 22.80 is too much.
    EXPECT_EQ(paid->overpaid(), dec("22.80"));
    // The last affected invoice becomes a draft. "untaxed" is still a paid invoice but its total
    // does not change, so the click goes through without a question.
    paid->setStatus(QVInvoiceStatusDraft);
    asked.clear();
    clickTaxesSwitch(prefs);
    settleTotals(document);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(document->preferences()->taxesEnabled().value_or(false));
}

// Taking the second tax on the amount with taxes or without asks the same
// question first, counting the sent or paid invoices whose total changes:
// those with item taxes and a second tax. Cancel leaves the box, the setting
// and every total as they were.
TEST_F(PreferencesWindowTest, CombiningTaxesAsksBeforeItChangesIssuedInvoices)
{
    QVDocument *document = bound(QVPreferencesController::TaxesPane);
    document->preferences()->setTaxesEnabled(true);
    // Both settings are fixed here, since the expected totals hold only for taxes on and the
    // second tax taken on the amount without them.
    document->preferences()->setTaxesCombined(false);
    // Adds a second tax of 10 percent to an invoice and brings its cached total up to date,
    // returning the invoice so that the calls below can be nested.
    const auto withSecondTax = [](QVInvoice *invoice) {
        invoice->setTaxes(dec("0.1"));
        invoice->updateCachedValues();
        return invoice;
    };
    QVInvoice *draft = withSecondTax(taxedInvoice(document, "draft", QVInvoiceStatusDraft, "100", "0.08"));
    // 100 with 8 and 10 percent is 100 + 8 + 10 = 118 when each tax is taken on the bare amount,
    // and 108 * 1.1 = 118.80 when the second is taken on the amount with taxes. For 200 the totals
    // are 236 and 237.60.
    QVInvoice *sent = withSecondTax(taxedInvoice(document, "sent", QVInvoiceStatusSent, "100", "0.08"));
    QVInvoice *paid = withSecondTax(taxedInvoice(document, "paid", QVInvoiceStatusPaid, "200", "0.08", "236"));
    // Without item taxes, or without a second tax, the total stays.
    QVInvoice *secondOnly = withSecondTax(taxedInvoice(document, "second only", QVInvoiceStatusSent, "100", "0"));
    QVInvoice *itemOnly = taxedInvoice(document, "item only", QVInvoiceStatusPaid, "100", "0.08", "108");
    prefs->reload();
    letEventsRun();
    ASSERT_TRUE(prefs->taxesCombinedButton()->isEnabled());

    PreferencesTaxesQuestionAnswerer alerts;
    QStringList &asked = alerts.asked;
    QString &answer = alerts.answer;
    // Again a cancelled click before each one that goes through, in both directions. The draft's
    // total is recomputed along with the others but is not counted, so the question speaks of two
    // invoices while three totals change.
    const struct {
        const char *answer;
        bool combined;
        const char *question;
        const char *draft;
        const char *sent;
        const char *paid;
    } steps[] = {
        {"Cancel", false,
         "Computing the second tax on the amount with taxes changes the totals of 2 sent or paid invoices.", "118",
         "118", "236"},
        {"Change Totals", true,
         "Computing the second tax on the amount with taxes changes the totals of 2 sent or paid invoices.",
         "118.80", "118.80", "237.60"},
        {"Cancel", true,
         "Computing the second tax on the amount without taxes changes the totals of 2 sent or paid invoices.",
         "118.80", "118.80", "237.60"},
        {"Change Totals", false,
         "Computing the second tax on the amount without taxes changes the totals of 2 sent or paid invoices.", "118",
         "118", "236"},
    };
    for (const auto &step : steps) {
        answer = QString::fromLatin1(step.answer);
        asked.clear();
        // The box has just been used by the step before, so this click starts from that step's
        // final state. The rows cannot be run on their own or in another order.
        clickInto(prefs->taxesCombinedButton(), QPoint(8, prefs->taxesCombinedButton()->height() / 2));
        settleTotals(document);
        EXPECT_EQ(asked.join(QLatin1Char('|')).toStdString(), std::string(step.question)) << step.answer;
        EXPECT_EQ(prefs->taxesCombinedButton()->state() != 0, step.combined) << step.answer;
        EXPECT_EQ(document->preferences()->taxesCombined().value_or(false), step.combined) << step.answer;
        EXPECT_EQ(draft->total().value_or(Decimal()), dec(step.draft)) << step.answer;
        EXPECT_EQ(sent->total().value_or(Decimal()), dec(step.sent)) << step.answer;
        EXPECT_EQ(paid->total().value_or(Decimal()), dec(step.paid)) << step.answer;
        // These two stay the same in every row: 100 + 10 with no item tax to build on, and 100 + 8
        // with no second tax to apply.
        EXPECT_EQ(secondOnly->total().value_or(Decimal()), dec("110")) << step.answer;
        EXPECT_EQ(itemOnly->total().value_or(Decimal()), dec("108")) << step.answer;
    }

    // One invoice to change is told as one; none changing asks nothing.
    sent->setStatus(QVInvoiceStatusDraft);
    answer = QStringLiteral("Change Totals");
    asked.clear();
    clickInto(prefs->taxesCombinedButton(), QPoint(8, prefs->taxesCombinedButton()->height() / 2));
    settleTotals(document);
    EXPECT_EQ(asked.join(QLatin1Char('|')).toStdString(),
              "Computing the second tax on the amount with taxes changes the total of 1 sent or paid invoice.");
    EXPECT_TRUE(document->preferences()->taxesCombined().value_or(false));
    EXPECT_EQ(paid->total().value_or(Decimal()), dec("237.60"));
    // With no issued invoice affected, the click applies at once and asks nothing. The setting
    // returns to off and the totals are still recomputed, back to 118 for "sent".
    paid->setStatus(QVInvoiceStatusDraft);
    asked.clear();
    clickInto(prefs->taxesCombinedButton(), QPoint(8, prefs->taxesCombinedButton()->height() / 2));
    settleTotals(document);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(document->preferences()->taxesCombined().value_or(false));
    EXPECT_EQ(sent->total().value_or(Decimal()), dec("118"));
}

} // namespace
