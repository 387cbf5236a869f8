// The blue choice button: its index rules, separators, represented objects,
// picks and looks.
#include <QPointer>
#include <gtest/gtest.h>

#include "controls/QVBluePopUp.h"
#include "kit/ZVAction.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

using platform::MenuItem;

namespace {

// Counts how often an action list runs. The lambda captures this, so a Listener has to stay at its
// address and live for as long as the list may still run its action.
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

QVariantList texts(std::initializer_list<const char *> all)
{
    QVariantList list;
    for (const char *t : all)
        list.append(QString::fromUtf8(t));
    return list;
}

// Gives the titles of the items in the on state, in menu order. It reads the menu rather than
// selectedIndex(), so a test can catch the two disagreeing.
QStringList marked(QVBluePopUp &popUp)
{
    QStringList all;
    for (MenuItem *item : popUp.menu()->items()) {
        if (item->state() == MenuItem::OnState)
            all.append(item->title());
    }
    return all;
}

TEST(QVBluePopUpTest, IndexRules)
{
    struct Case {
        qint64 given;
        qint64 selected;
        const char *title;
    };
    // With three items the valid indexes are 0 to 2, so 3 is the first one too high and ends as
    // -1, just as -5 does. Index 1 is the separator: it is accepted and stored, but the label
    // stays empty.
    const Case cases[] = {
        {-5, -1, ""}, {-1, -1, ""}, {0, 0, "Draft"}, {1, 1, ""}, {2, 2, "Paid"}, {3, -1, ""}, {100, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        // A new button for each row keeps a selection left by one row from hiding what the next
        // index does.
        QVBluePopUp popUp(QRectF(0, 0, 120, 22));
        popUp.setItems(texts({"Draft", "-", "Paid"}));
        popUp.setSelectedIndex(c.given);
        EXPECT_EQ(popUp.selectedIndex(), c.selected);
        EXPECT_EQ(popUp.label()->text(), QString::fromUtf8(c.title));
        // Index 1 counts as a selection here too, so one item is expected in the on state even
        // when the separator is chosen.
        EXPECT_EQ(marked(popUp).size(), c.selected >= 0 ? 1 : 0);
    }
}

TEST(QVBluePopUpTest, ANewPopUpShowsTheFirstItemWithNothingMarked)
{
    QVBluePopUp popUp(QRectF(0, 0, 120, 22));
    auto *given = new MenuItem(QStringLiteral("Sent"), QByteArray());
    given->setTag(7);
    popUp.setItems(QVariantList{QStringLiteral("Draft"), QStringLiteral("-"), QVariant::fromValue<QObject *>(given),
                                QVariant(42)});
    // Deleting the given item before the checks shows that the menu has an item of its own with
    // the same title and tag. If it used the given one, index 2 would lead to freed memory.
    delete given;
    EXPECT_EQ(popUp.selectedIndex(), 0);
    EXPECT_EQ(popUp.label()->text(), QStringLiteral("Draft"));
    // Index 0 comes without a mark here, while setSelectedIndex(0) leaves one item marked.
    EXPECT_TRUE(marked(popUp).isEmpty());
    ASSERT_EQ(popUp.menu()->numberOfItems(), 3) << "anything but texts and menu items makes no item";
    EXPECT_TRUE(popUp.menu()->itemAtIndex(1)->isSeparatorItem());
    EXPECT_EQ(popUp.menu()->itemAtIndex(2)->title(), QStringLiteral("Sent"));
    EXPECT_EQ(popUp.menu()->itemAtIndex(2)->tag(), 7);
}

TEST(QVBluePopUpTest, PickingTellsOnceAndRepresentedObjectsFollowTheIndex)
{
    QVBluePopUp popUp(QRectF(0, 0, 120, 22));
    popUp.setItems(texts({"Draft", "-", "Paid"}));
    // The array runs parallel to the items, separators included. The empty value in the middle
    // holds the place of "-", so that "p" falls on index 2, where "Paid" is.
    popUp.setRepresentedObjects(QVariantList{QStringLiteral("d"), QVariant(), QStringLiteral("p")});
    Listener heard(popUp.valueChangedActions());
    popUp.itemChanged(popUp.menu()->itemAtIndex(2));
    EXPECT_EQ(popUp.selectedIndex(), 2);
    EXPECT_EQ(heard.told, 1);
    EXPECT_EQ(marked(popUp), QStringList({"Paid"}));
    EXPECT_EQ(popUp.selectedRepresentedObject(), QVariant(QStringLiteral("p")));

    // The selected index is still 2 while the array now has one entry, so the lookup has to check
    // the length before it reads.
    popUp.setRepresentedObjects(QVariantList{QStringLiteral("d")});
    EXPECT_FALSE(popUp.selectedRepresentedObject().isValid()) << "too short an array stands for nothing";
    popUp.setSelectedIndex(-1);
    EXPECT_FALSE(popUp.selectedRepresentedObject().isValid());
}

TEST(QVBluePopUpTest, AHandlerMayDeleteThePopUp)
{
    auto *popUp = new QVBluePopUp(QRectF(0, 0, 120, 22));
    popUp->setItems(texts({"Draft", "Paid"}));
    // The target is the button itself, so it is destroyed while its own itemChanged() is still
    // running. That method therefore must not touch the button once the actions have run.
    popUp->valueChangedActions()->addAction(std::make_shared<ZVAction>(
        popUp, ZVAction::Selector{"gone", [](QObject *target, QObject *) {
                                      delete target;
                                      return true;
                                  }}));
    // A QPointer turns null when its object is destroyed, which lets the test ask about the button
    // without reading freed memory.
    QPointer<QVBluePopUp> alive(popUp);
    popUp->itemChanged(popUp->menu()->itemAtIndex(1));
    EXPECT_TRUE(alive.isNull());
}

TEST(QVBluePopUpTest, DisablingDropsTheShadowAndEnablingBringsItBack)
{
    QVBluePopUp popUp(QRectF(0, 0, 120, 22));
    const platform::Color shadow = popUp.label()->shadowColor();
    ASSERT_TRUE(bool(shadow));
    popUp.setDisabled(true);
    EXPECT_FALSE(bool(popUp.label()->shadowColor()));
    // Disabling twice is deliberate. A button that stored its shadow on each call would store the
    // missing one over the real one here, and enabling could not bring it back.
    popUp.setDisabled(true);
    popUp.setDisabled(false);
    EXPECT_EQ(popUp.label()->shadowColor(), shadow);
}

TEST(QVBluePopUpTest, ThePressedLookWhileTheMenuIsOpen)
{
    QVBluePopUp popUp(QRectF(0, 0, 120, 22));
    popUp.setItems(texts({"Draft", "Paid"}));
    const QImage normal = popUp.background()->image().toQImage();
    popUp.buttonDown(nullptr);
    EXPECT_TRUE(popUp.isMenuOpened());
    EXPECT_NE(popUp.background()->image().toQImage(), normal);
    popUp.menu()->cancelTracking();
    popUp.menuClosed();
    EXPECT_FALSE(popUp.isMenuOpened());
    EXPECT_EQ(popUp.background()->image().toQImage(), normal);
}

} // namespace
