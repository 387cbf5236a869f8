// The currency pop-ups: the menu of the document's currencies, the choice
// kept across changes of the currencies, and picks.
#include <gtest/gtest.h>

#include "controls/QVBlueCurrencyPopUp.h"
#include "controls/QVCurrencyPopUp.h"
#include "controls/QVWhiteCurrencyPopUp.h"
#include "kit/ZVAction.h"
#include "kit/ZVLabel.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Document.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/model/ModelTestFixture.h"

using controlstest::WindowFixture;
using platform::MenuItem;

namespace {

// Counts how often an action list tells. The action captures this, so a Listener must stay where
// it was built for as long as the list can still tell it.
struct Listener {
    explicit Listener(ZVActionList *list)
    {
        list->addAction(std::make_shared<ZVAction>(&receiver, ZVAction::Selector{"told", [this](QObject *, QObject *) {
                                                                                     ++told;
                                                                                     return true;
                                                                                 }}));
    }
    QObject receiver;
    int told = 0;
};

// A document as the pop-ups find it: the document of their window, with the
// data access of a real store, which may be showing an older version.
class CurrencyDocument : public platform::Document, public modeltest::FakeDocument {
public:
    CurrencyDocument() : platform::Document(nullptr) {}
    // Null until the fixture's SetUp() has put its database here.
    QVDatabase *database() override { return db; }
    bool isInViewingMode() const override { return browsing; }
    QVDatabase *db = nullptr;
    bool browsing = false;
};

// Two documents are in play: the database belongs to the model fixture's document, while the
// pop-ups reach that same database through currencyDocument, which the window hands them.
struct CurrencyFixture : modeltest::ModelTest {
    QVDatabase db;
    CurrencyDocument currencyDocument;
    std::unique_ptr<WindowFixture> ui;

    void SetUp() override
    {
        // Has to come first, as the context handed to the database below is taken from the base
        // fixture.
        ModelTest::SetUp();
        db.setDocument(&document);
        db.setContext(context.get());
        currencyDocument.db = &db;
        ui = std::make_unique<WindowFixture>();
        // This makes the document findable from the window, and must be done before a pop-up is
        // placed in it.
        ui->window->setDocumentResponder(&currencyDocument);
    }
    void TearDown() override
    {
        // The reverse of SetUp(): the window goes with its pop-ups while the database still has
        // its context, then the database lets go of the context before the base fixture tears
        // down.
        ui.reset();
        db.setContext(nullptr);
        ModelTest::TearDown();
    }
    // Tests that add or delete a currency after placing a pop-up call currenciesChanged()
    // afterwards, so that the menu is brought up to date.
    QVCurrency *add(const char *code)
    {
        QVCurrency *c = db.createCurrency();
        c->setCode(QString::fromUtf8(code));
        return c;
    }
    template <class PopUp>
    PopUp *place()
    {
        // The constructor gets only a rectangle, so the document comes within reach with
        // addSubview(). The tests therefore add their first currencies before calling this.
        auto *popUp = new PopUp(QRectF(20, 20, 70, 20));
        ui->root->addSubview(popUp);
        return popUp;
    }
    static QStringList titles(QVCurrencyPopUp *popUp)
    {
        // Separators are listed too, so a position in this list is also the index for
        // itemAtIndex().
        QStringList all;
        for (MenuItem *item : popUp->menu()->items())
            all.append(item->isSeparatorItem() ? QStringLiteral("---") : item->title());
        return all;
    }
    static QStringList marked(QVCurrencyPopUp *popUp)
    {
        // A list and not a single title, so that a missing mark or a second one shows up in the
        // comparison.
        QStringList all;
        for (MenuItem *item : popUp->menu()->items()) {
            if (item->state() == MenuItem::OnState)
                all.append(item->title());
        }
        return all;
    }
    void currenciesChanged()
    {
        // The sender is compared by address, and the document has several base classes that may
        // lie at different addresses. A dynamic_cast to void gives the start of the whole object,
        // the same from whichever base one begins.
        platform::NotificationCenter::defaultCenter().postNotificationName(
            QVCurrencyPopUp::CurrenciesChangedNotification,
            dynamic_cast<const void *>(static_cast<QVDocumentService *>(&currencyDocument)));
    }
};

using CurrencyPopUp = CurrencyFixture;

TEST_F(CurrencyPopUp, CodesSortedWithoutRegardToCaseAndTheFirstChosenInAWindow)
{
    add("USD");
    add("eur");
    add("CHF");
    auto *popUp = place<QVCurrencyPopUp>();
    // Plain character order would put the lower-case "eur" after "USD". The choice goes to the
    // first of the sorted codes, although USD was added first.
    EXPECT_EQ(titles(popUp), QStringList({"CHF", "eur", "USD"}));
    EXPECT_EQ(marked(popUp), QStringList({"CHF"}));
    EXPECT_EQ(popUp->label()->text(), QStringLiteral("CHF"));
    EXPECT_FALSE(popUp->image().isNull()) << "the button has its images";
}

TEST_F(CurrencyPopUp, ARemovedChoiceLeavesNothingChosenAndKeepsTheTitle)
{
    QVCurrency *chf = add("CHF");
    QVCurrency *eur = add("EUR");
    auto *popUp = place<QVCurrencyPopUp>();
    Listener heard(popUp->currencyChangedActions());
    popUp->setSelectedCurrency(eur);
    EXPECT_EQ(popUp->selectedCurrency(), eur);

    // From here on eur is a pointer to a deleted object, and the test does not use it again.
    db.deleteObject(eur);
    currenciesChanged();
    EXPECT_EQ(titles(popUp), QStringList({"CHF"}));
    EXPECT_EQ(popUp->selectedCurrency(), nullptr);
    EXPECT_TRUE(marked(popUp).isEmpty());
    EXPECT_EQ(popUp->label()->text(), QStringLiteral("EUR"));
    // Neither the choice made from code nor its loss is told; only the pick below is.
    EXPECT_EQ(heard.told, 0);

    // The user picks again from what is left.
    popUp->currencyChanged(popUp->menu()->itemAtIndex(0));
    EXPECT_EQ(popUp->selectedCurrency(), chf);
    EXPECT_EQ(popUp->label()->text(), QStringLiteral("CHF"));
    EXPECT_EQ(heard.told, 1);
}

TEST_F(CurrencyPopUp, PicksTellEvenTheSameCurrencyAndRememberTheOldOne)
{
    QVCurrency *chf = add("CHF");
    QVCurrency *eur = add("EUR");
    auto *popUp = place<QVCurrencyPopUp>();
    Listener heard(popUp->currencyChangedActions());
    // CHF is chosen from the start, so picking index 1 makes EUR current and CHF the old one.
    // Picking EUR again moves EUR into the old one as well, and tells a second time.
    popUp->currencyChanged(popUp->menu()->itemAtIndex(1));
    EXPECT_EQ(popUp->selectedCurrency(), eur);
    EXPECT_EQ(popUp->oldCurrency(), chf);
    popUp->currencyChanged(popUp->menu()->itemAtIndex(1));
    EXPECT_EQ(heard.told, 2);
    EXPECT_EQ(popUp->oldCurrency(), eur);

    // A currency not among the document's marks nothing and keeps the title.
    QVCurrency stray;
    // The currency belongs to no database, so no menu item stands for it. The title is still that
    // of the last pick.
    popUp->setSelectedCurrency(&stray);
    EXPECT_TRUE(marked(popUp).isEmpty());
    EXPECT_EQ(popUp->label()->text(), QStringLiteral("EUR"));
    popUp->selectCurrencyByCode(QStringLiteral("CHF"));
    EXPECT_EQ(popUp->selectedCurrency(), chf);
    EXPECT_EQ(heard.told, 2) << "choosing from code tells nobody";
}

TEST_F(CurrencyPopUp, NothingCanBePickedWhileAnOlderVersionShows)
{
    add("CHF");
    auto *popUp = place<QVCurrencyPopUp>();
    MenuItem *item = popUp->menu()->itemAtIndex(0);
    EXPECT_TRUE(popUp->validateMenuItem(item));
    // Nothing is posted after the change: the mode is asked for at each validation and not
    // remembered in the menu.
    currencyDocument.browsing = true;
    EXPECT_FALSE(popUp->validateMenuItem(item));
    auto *white = place<QVWhiteCurrencyPopUp>();
    EXPECT_TRUE(white->validateMenuItem(white->menu()->itemAtIndex(0))) << "the white pop-up does not ask";
}

TEST_F(CurrencyPopUp, TheBlueOneIsWhiteOnBlue)
{
    add("CHF");
    auto *popUp = place<QVBlueCurrencyPopUp>();
    // The colour is opaque white, and the shadow is black at 0.3 opacity.
    EXPECT_EQ(popUp->label()->color(), platform::Color::deviceRGB(1, 1, 1, 1));
    EXPECT_EQ(popUp->label()->shadowColor(), platform::Color::deviceRGB(0, 0, 0, 0.3));
    EXPECT_EQ(popUp->label()->text(), QStringLiteral("CHF"));
}

TEST_F(CurrencyPopUp, TheWhiteOneAddsNewKeepingTheOldChoiceAndFollowsCodes)
{
    add("CHF");
    QVCurrency *eur = add("EUR");
    auto *popUp = place<QVWhiteCurrencyPopUp>();
    // The two extra items follow the sorted codes, which puts the separator at index 2 and "Add
    // New..." at index 3.
    EXPECT_EQ(titles(popUp), QStringList({"CHF", "EUR", "---", "Add New..."}));
    popUp->currencyChanged(popUp->menu()->itemAtIndex(1));
    EXPECT_EQ(popUp->lastSelectedIndex(), 1);

    QVDocumentService *opened = nullptr;
    int opens = 0;
    // The handler is static and so shared by all white pop-ups. It captures locals of this test by
    // reference, which is why it is emptied again right after the call.
    QVWhiteCurrencyPopUp::setAddCurrencyHandler([&](QVDocumentService *document) {
        opened = document;
        ++opens;
    });
    Listener heard(popUp->currencyChangedActions());
    MenuItem *addNew = popUp->menu()->itemAtIndex(3);
    // The mark is set by hand as if the item had been picked. addNewCurrency() has to take it away
    // and leave it on EUR, the last real choice.
    addNew->setState(MenuItem::OnState);
    popUp->addNewCurrency(addNew);
    QVWhiteCurrencyPopUp::setAddCurrencyHandler({});
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(opened, static_cast<QVDocumentService *>(&currencyDocument));
    EXPECT_EQ(marked(popUp), QStringList({"EUR"}));
    EXPECT_EQ(heard.told, 0);

    // The currency replaced by another of the same code stays chosen.
    db.deleteObject(eur);
    // The same code in a new object: the white pop-up finds its choice again by code, where a
    // comparison of pointers would have lost it.
    QVCurrency *newEur = add("EUR");
    currenciesChanged();
    EXPECT_EQ(popUp->selectedCurrency(), newEur);
}

} // namespace
