/*
 * Checks a tax rate control that joins a text field with a menu of the document's taxes. The
 * fixture builds a real store with two taxes and a window whose document gives access to it, and
 * only then adds the control, which finds its taxes through that window. A tax can be set by code,
 * chosen in the menu or dropped by typing another rate, and the tests compare the selected tax,
 * the shown text, the checked item and the logged events after each. Later changes to the taxes
 * reach the menu by a reload or by a notification from the same document.
 */
#include <QAction>
#include <gtest/gtest.h>

#include <QMenu>

#include "TestSupport.h"
#include "controls/QVTaxField.h"
#include "platform/ui/Alert.h"
#include "kit/ZVButton.h"
#include "model/QVDatabase.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/model/ModelTestFixture.h"

using controlstest::WindowFixture;
using modeltest::dec;
using platform::MenuItem;

namespace {

// A document as the tax field finds it: the document of its window, with the
// data access of a real store.
class TaxDocument : public platform::Responder, public modeltest::FakeDocument {
public:
    QVDatabase *database() override { return db; }
    // Set by the fixture and only borrowed: it points to the fixture's own database member.
    QVDatabase *db = nullptr;
};

struct TaxFixture : modeltest::ModelTest {
    QVDatabase db;
    TaxDocument taxDocument;
    // Held by pointer so that the window can be built after the store and destroyed before it.
    std::unique_ptr<WindowFixture> ui;
    QVTaxField *tax = nullptr;
    ZVTextField *other = nullptr;
    QVTax *vat = nullptr;
    QVTax *reduced = nullptr;

    void SetUp() override
    {
        // The base class goes first because the document and context used on the next lines come
        // from it.
        ModelTest::SetUp();
        db.setDocument(&document);
        db.setContext(context.get());
        taxDocument.db = &db;
        // Rates are stored as fractions, so 0.2 is shown as 20%. The second tax has no name on
        // purpose: its menu title is then the rate alone, without a dash.
        vat = addTax("VAT", "0.2");
        reduced = addTax("", "0.07");
        ui = std::make_unique<WindowFixture>();
        // The document has to be in place before the control joins the window, since the first
        // test reads the menu without asking for a reload.
        ui->window->setDocumentResponder(&taxDocument);
        tax = new QVTaxField(QRectF(20, 100, 80, 20));
        other = new ZVTextField(QRectF(20, 40, 80, 22));
        ui->root->addSubview(tax);
        ui->root->addSubview(other);
    }
    void TearDown() override
    {
        // A responder set by a test may hold references to that test's local variables, so it must
        // not outlive the test.
        platform::Alert::setResponderForTesting({});
        // The window and its controls go while the database still has its context; only then is
        // the context taken away and the store torn down.
        ui.reset();
        db.setContext(nullptr);
        ModelTest::TearDown();
    }

    // Adding a tax does not touch a menu already built. Tests that add one later must call
    // updateTaxes() or post the notification.
    QVTax *addTax(const char *name, const char *value)
    {
        QVTax *t = db.createTax();
        t->setName(QString::fromUtf8(name));
        t->setValue(dec(value));
        return t;
    }
    QStringList titles() const
    {
        QStringList all;
        for (MenuItem *item : tax->menu()->items())
            all.append(item->isSeparatorItem() ? QStringLiteral("---") : item->title());
        return all;
    }
    // Collects every checked item rather than the first, so two check marks at once would make a
    // comparison fail.
    QStringList checked() const
    {
        QStringList all;
        for (MenuItem *item : tax->menu()->items()) {
            if (item->state() == MenuItem::OnState)
                all.append(item->title());
        }
        return all;
    }
    MenuItem *itemTitled(const QString &title) const { return tax->menu()->itemWithTitle(title); }
    // Types the text over the field's whole text, then leaves the field.
    void typeAndLeave(const QString &text)
    {
        ASSERT_TRUE(ui->window->makeFirstResponder(tax->field()));
        tax->field()->currentEditor()->selectAll();
        // Typing an empty text would leave the old one in place, so the selection is deleted with
        // Backspace instead.
        if (text.isEmpty())
            ui->press(Qt::Key_Backspace);
        else
            ui->type(text);
        // Moving the focus away ends the edit, and that is when the typed rate is read. A failed
        // ASSERT in this helper leaves only the helper, not the calling test.
        ASSERT_TRUE(ui->window->makeFirstResponder(other));
    }
};

// The German format puts a no-break space between number and percent sign, so an ordinary space
// would not compare equal.
const QString nbsp(QChar(0x00A0));

} // namespace

TEST_F(TaxFixture, TheMenuOffersNoneAndTheDocumentsTaxes)
{
    EXPECT_EQ(titles(), (QStringList{"None", "---", "VAT - 20%", "7%"}));
    EXPECT_EQ(checked(), QStringList{"None"});
    // An item without an object stands for no tax, which is how the control tells None from a real
    // choice.
    EXPECT_FALSE(itemTitled("None")->representedObject().isValid());
    for (MenuItem *item : tax->menu()->items()) {
        if (item->isSeparatorItem())
            continue;
        EXPECT_EQ(item->action(), QByteArray("taxChanged:"));
        EXPECT_EQ(item->target(), tax);
        EXPECT_TRUE(item->keyEquivalent().isEmpty());
    }
}

TEST_F(TaxFixture, AFieldWithoutDocumentOrTaxesOffersNoneAlone)
{
    QVTaxField loose(QRectF(0, 0, 80, 20));
    loose.reloadMenu();
    // One item, not two: the separator comes only when at least one tax follows it.
    EXPECT_EQ(loose.menu()->numberOfItems(), 1);
    EXPECT_EQ(loose.menu()->itemAtIndex(0)->title(), QStringLiteral("None"));

    db.deleteObject(vat);
    db.deleteObject(reduced);
    tax->reloadMenu();
    EXPECT_EQ(titles(), QStringList{"None"});
}

TEST_F(TaxFixture, SelectingATaxChecksItsItemAndShowsItsRate)
{
    tax->setSelectedTax(vat);
    EXPECT_EQ(checked(), QStringList{"VAT - 20%"});
    EXPECT_EQ(tax->field()->text(), QStringLiteral("20%"));
    // Resets the check mark alone. The selected tax and the text stay, so menu and selection
    // differ until the next selection.
    tax->resetTax();
    EXPECT_EQ(checked(), QStringList{"None"});
    EXPECT_EQ(tax->selectedTax(), vat);
    EXPECT_EQ(tax->field()->text(), QStringLiteral("20%"));
    tax->setSelectedTax(nullptr);
    EXPECT_EQ(checked(), QStringList{"None"});
    EXPECT_EQ(tax->field()->text(), QStringLiteral("20%")) << "no tax changes no text";

    tax->field()->setText(QStringLiteral("3"));
    tax->setSelectedTax(reduced);
    // The text is overwritten again after the selection, so the 7% below can only come from
    // switching the automatic update on.
    tax->field()->setText(QStringLiteral("3"));
    tax->setAutoUpdateValue(true);
    EXPECT_EQ(tax->field()->text(), QStringLiteral("7%"));
}

TEST_F(TaxFixture, MenuChoicesTellOnlyChanges)
{
    ui->listen("tax", tax->taxChangedActions());
    tax->setSelectedTax(vat);
    tax->taxChanged(itemTitled("VAT - 20%"));
    EXPECT_TRUE(ui->log.isEmpty()) << "the same tax again";
    tax->taxChanged(itemTitled("7%"));
    EXPECT_EQ(ui->log, QStringList{"tax"});
    EXPECT_EQ(tax->selectedTax(), reduced);
    EXPECT_EQ(tax->field()->text(), QStringLiteral("7%"));
    EXPECT_EQ(checked(), QStringList{"7%"});
    // Choosing None in the menu writes 0%, unlike setSelectedTax(nullptr), which leaves the text
    // as it was.
    tax->taxChanged(itemTitled("None"));
    EXPECT_EQ(ui->log, (QStringList{"tax", "tax"}));
    EXPECT_EQ(tax->selectedTax(), nullptr);
    EXPECT_EQ(tax->field()->text(), QStringLiteral("0%"));
    EXPECT_EQ(checked(), QStringList{"None"});

    // Through the menu itself, as a click on an item sends it.
    ASSERT_TRUE(tax->menu()->performActionForItem(itemTitled("VAT - 20%")));
    EXPECT_EQ(tax->selectedTax(), vat);
    EXPECT_EQ(ui->log.size(), 3);
}

TEST_F(TaxFixture, TheButtonOpensTheMenuAndChoicesWaitForItToClose)
{
    ui->listen("active", tax->field()->becomeActiveActions());
    const QPointF button = WindowFixture::inWindow(tax->button(), QPointF(10, 10));
    tax->field()->setEditable(false);
    uitest::click(ui->window, button);
    EXPECT_FALSE(tax->isMenuOpened());
    EXPECT_TRUE(ui->log.isEmpty());

    tax->field()->setEditable(true);
    uitest::click(ui->window, button);
    EXPECT_TRUE(tax->isMenuOpened());
    EXPECT_EQ(ui->window->firstResponder(), tax->field());
    // A single click logs two events: one as the inner field takes the focus, one sent by the
    // button's handling with the tax control as sender.
    EXPECT_EQ(ui->log, (QStringList{"active", "active"}));
    EXPECT_EQ(ui->listeners.front()->senders.back(), tax);
    EXPECT_TRUE(tax->menu()->qMenu()->isVisible());
    tax->taxChanged(itemTitled("VAT - 20%"));
    EXPECT_EQ(tax->selectedTax(), nullptr) << "ignored while the menu is open";
    // The menu has to close before a choice counts; the same call that was ignored above is
    // accepted afterwards.
    tax->menu()->cancelTracking();
    EXPECT_FALSE(tax->isMenuOpened());
    tax->taxChanged(itemTitled("VAT - 20%"));
    EXPECT_EQ(tax->selectedTax(), vat);
}

// A line's field offers no negative tax (its totals would charge none): the
// item shows disabled in the menu the button opens, and choosing it changes
// nothing. The second tax's field, which allows negative rates, takes it.
TEST_F(TaxFixture, ANegativeTaxIsOfferedOnlyWhereNegativeRatesAreAllowed)
{
    QVTax *withholding = addTax("GST", "-0.05");
    for (const bool allows : {false, true}) {
        SCOPED_TRACE(allows ? "negative rates allowed" : "negative rates refused");
        tax->setAllowsNegativeRates(allows);
        // Each pass starts from the same tax, so a refused choice shows as VAT still being
        // selected.
        tax->setSelectedTax(vat);
        tax->updateTaxes();
        uitest::click(ui->window, WindowFixture::inWindow(tax->button(), QPointF(10, 10)));
        ASSERT_TRUE(tax->isMenuOpened());
        MenuItem *negative = itemTitled(QVTaxField::titleForTax(withholding));
        ASSERT_NE(negative, nullptr);
        ASSERT_NE(negative->qAction(), nullptr);
        // The enabled state is read from the Qt action while the menu is open, as that is what the
        // user sees.
        EXPECT_EQ(negative->qAction()->isEnabled(), allows);
        EXPECT_TRUE(itemTitled("VAT - 20%")->qAction()->isEnabled());
        tax->menu()->cancelTracking();
        // Comes after closing, because choices are ignored while the menu is open. Triggering the
        // item by code also shows that a refused tax stays unselected even when its action is
        // requested directly.
        tax->menu()->performActionForItem(negative);
        EXPECT_EQ(tax->selectedTax(), allows ? withholding : vat);
    }
}

// The typed rate is read in the user's locale as an exact decimal and kept
// or dropped against the selected tax's rate.
TEST_F(TaxFixture, TypedRatesKeepOrDropTheTaxInTwoLocales)
{
    // Shown as 1.15 percent. That number has no exact binary form, so this tax tells an exact
    // decimal comparison from a floating-point one.
    QVTax *fine = addTax("Fine", "0.0115");
    struct Case {
        const char *locale;
        QVTax *selected;
        const char *typed;
        bool kept;
        QString shown;
    };
    // A typed 20.00 is 0.2 and equals VAT, so the tax stays and the text is left as typed. A typed
    // 15 is 0.15, so the tax is dropped, one event is sent and the text becomes 15%. Empty text
    // keeps the tax too. In the rows without a tax the selection is null either way, and the event
    // is what shows that the new rate was noticed.
    const Case cases[] = {
        {"en_US", vat, "20", true, "20"},
        {"en_US", vat, "20.00", true, "20.00"},
        {"en_US", vat, "20%", true, "20%"},
        {"en_US", vat, "", true, ""},
        {"en_US", vat, "15", false, "15%"},
        {"en_US", vat, "15.5", false, "15.5%"},
        // Grouped, a thousand percent: asked about, and the user would
        // rather change it, so the tax stays, shown as it was.
        {"en_US", vat, "1,000", true, "20%"},
        {"en_US", fine, "1.15", true, "1.15"},
        {"en_US", fine, "1.16", false, "1.16%"},
        {"en_US", nullptr, "15", false, "15%"},
        {"de_DE", vat, "20", true, "20"},
        {"de_DE", vat, "20,0", true, "20,0"},
        {"de_DE", vat, "15", false, "15" + nbsp + "%"},
        {"de_DE", vat, "15,5", false, "15,5" + nbsp + "%"},
        {"de_DE", vat, "1.000", true, "20" + nbsp + "%"},
        {"de_DE", fine, "1,15", true, "1,15"},
        {"de_DE", nullptr, "7,25", false, "7,25" + nbsp + "%"},
    };
    ui->listen("tax", tax->taxChangedActions());
    QStringList asked;
    platform::Alert::setResponderForTesting([&asked](const platform::Alert &alert) {
        asked << alert.messageText();
        // Answers each alert with the second button, which here means going back to change the
        // rate.
        return int(platform::Alert::SecondButtonReturn);
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        // Must come before the selection, which already formats the rate for the locale. The guard
        // lasts for one pass of the loop.
        testsupport::LocaleGuard locale(QString::fromLatin1(c.locale));
        tax->setSelectedTax(c.selected);
        // Cleared after the selection, so that only events caused by typing are counted.
        ui->log.clear();
        typeAndLeave(QString::fromUtf8(c.typed));
        EXPECT_EQ(tax->selectedTax(), c.kept ? c.selected : nullptr);
        EXPECT_EQ(ui->log.size(), c.kept ? 0 : 1);
        EXPECT_EQ(tax->field()->text(), c.shown);
    }
    EXPECT_EQ(asked.size(), 2) << "a thousand percent is asked about, in each locale, and nothing else is";
    platform::Alert::setResponderForTesting({});
}

TEST_F(TaxFixture, TheMenuFollowsTheDocumentsTaxes)
{
    tax->setSelectedTax(reduced);
    addTax("Luxury", "0.25");
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // Only its address matters: it serves as a sender that is not the window's document.
    int stranger = 0;
    center.postNotificationName(QVTaxField::TaxesChangedNotification, &stranger);
    EXPECT_EQ(titles().size(), 4) << "another document's change is not ours";
    // Senders are told apart by address. The class has two bases, and a pointer to the second one
    // may hold another address, so the cast starts from the whole object.
    center.postNotificationName(QVTaxField::TaxesChangedNotification, static_cast<const void *>(&taxDocument));
    EXPECT_EQ(titles(), (QStringList{"None", "---", "VAT - 20%", "7%", "Luxury - 25%"}));
    EXPECT_EQ(checked(), QStringList{"7%"});
    EXPECT_EQ(tax->selectedTax(), reduced);

    // Gone with its field: posting reaches nobody.
    delete tax;
    // The fixture's pointer is cleared so that nothing uses the deleted control. The last post has
    // no check of its own: it passes if no call reaches the deleted object.
    tax = nullptr;
    center.postNotificationName(QVTaxField::TaxesChangedNotification, static_cast<const void *>(&taxDocument));
}

TEST_F(TaxFixture, TheRateFieldTakesPercentagesOnly)
{
    struct Case {
        const char *name;
        std::function<void(TaxFixture &)> edit;
        const char *expected;
    };
    // Typing drops single characters, so "1e2" becomes "12" and "7 %" becomes "7%". The same kind
    // of space in dropped text refuses the whole drop, leaving the field empty.
    const Case cases[] = {
        {"typed", [](TaxFixture &f) { f.ui->type("-12,5%"); }, "-12,5%"},
        {"a typed letter", [](TaxFixture &f) { f.ui->type("1e2"); }, "12"},
        {"a typed space", [](TaxFixture &f) { f.ui->type("7 %"); }, "7%"},
        {"pasted 19.6%", [](TaxFixture &f) { f.ui->paste("19.6%"); }, "19.6%"},
        {"pasted VAT", [](TaxFixture &f) { f.ui->paste("VAT"); }, ""},
        {"dropped 8", [](TaxFixture &f) { WindowFixture::drop(f.tax->field(), "8"); }, "8"},
        {"dropped 8 %", [](TaxFixture &f) { WindowFixture::drop(f.tax->field(), "8 %"); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui->window->makeFirstResponder(nullptr);
        tax->field()->setText(QString());
        ASSERT_TRUE(ui->window->makeFirstResponder(tax->field()));
        c.edit(*this);
        EXPECT_EQ(tax->field()->text(), QString::fromLatin1(c.expected));
    }
}
