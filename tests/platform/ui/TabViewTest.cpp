/*
 * Checks how a TabView shares its rectangle among its items' views: the selected item's view is
 * shown and fills it, the others are hidden. The tests change the selection, the items or the
 * frame, then read the result back from the views themselves. Views that may be deleted along the
 * way are held in a QPointer, which turns null on deletion where a raw pointer would dangle.
 */
#include "platform/ui/TabView.h"

#include <QPointer>
#include <gtest/gtest.h>

using platform::TabView;
using platform::View;

namespace {

TEST(TabViewTest, ShowsOnlyTheSelectedItemsViewFillingTheTabView)
{
    TabView tabs(QRectF(0, 0, 300, 200));
    View *first = new View();
    View *second = new View();
    tabs.addTabViewItem(QStringLiteral("Invoices"), first);
    tabs.addTabViewItem(QStringLiteral("Clients"), second);
    tabs.addTabViewItem(QStringLiteral("Empty"));

    // The first item shows as soon as there is one.
    EXPECT_EQ(tabs.indexOfSelectedTabViewItem(), 0);
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(first->frame(), QRectF(0, 0, 300, 200));

    // Connected after the items are added, so the selection the first item got by itself is not
    // counted.
    int selections = 0;
    QObject::connect(&tabs, &TabView::didSelectTabViewItem, [&selections] { ++selections; });
    tabs.selectTabViewItemWithIdentifier(QStringLiteral("Clients"));
    EXPECT_EQ(tabs.selectedTabViewItem()->identifier().toString(), QStringLiteral("Clients"));
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(selections, 1);

    // Unknown identifiers and the selected item again change nothing.
    tabs.selectTabViewItemWithIdentifier(QStringLiteral("Nowhere"));
    tabs.selectTabViewItemWithIdentifier(QStringLiteral("Clients"));
    EXPECT_EQ(tabs.indexOfSelectedTabViewItem(), 1);
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(tabs.indexOfTabViewItemWithIdentifier(QStringLiteral("Nowhere")), -1);

    // The second item is selected by now, so its view is the one that must follow the new size.
    tabs.setFrame(QRectF(0, 0, 500, 400));
    EXPECT_EQ(second->frame(), QRectF(0, 0, 500, 400));
}

TEST(TabViewTest, ItemsOwnTheirViewsAndRemovalMovesTheSelection)
{
    TabView tabs(QRectF(0, 0, 100, 100));
    QPointer<View> placeholder = new View();
    tabs.addTabViewItem(QStringLiteral("A"), placeholder);
    tabs.addTabViewItem(QStringLiteral("B"), new View());
    tabs.addTabViewItem(QStringLiteral("C"), new View());

    View *screen = new View();
    // Item 0 is selected, so its new view must show at once, and the view it replaces is deleted.
    tabs.setViewOfItemAtIndex(0, screen);
    EXPECT_TRUE(placeholder.isNull());
    EXPECT_EQ(tabs.tabViewItemAtIndex(0)->view(), screen);
    EXPECT_FALSE(screen->isHidden());

    tabs.selectTabViewItemAtIndex(2);
    QPointer<View> removed = tabs.tabViewItemAtIndex(1)->view();
    // The selection follows the item, not the index: C was selected at 2 and stays selected at 1
    // once B is gone.
    tabs.removeTabViewItemAtIndex(1);
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(tabs.indexOfSelectedTabViewItem(), 1);
    EXPECT_EQ(tabs.selectedTabViewItem()->identifier().toString(), QStringLiteral("C"));

    // Here the selected item itself goes. Only A is left, so the selection falls back to 0 and its
    // view shows again.
    tabs.removeTabViewItemAtIndex(1);
    EXPECT_EQ(tabs.indexOfSelectedTabViewItem(), 0);
    EXPECT_FALSE(screen->isHidden());
    // An index past the end is ignored; the count stays 1.
    tabs.removeTabViewItemAtIndex(7);
    EXPECT_EQ(tabs.numberOfTabViewItems(), 1);
}

// One view two tab views give to an item (an editor two screens show)
// lives in the one that took it last; the other neither hides, lays out nor
// deletes it there, and takes it back when given it again.
TEST(TabViewTest, AViewTakenByAnotherTabViewIsLeftAloneUntilGivenBack)
{
    View window(QRectF(0, 0, 400, 300));
    // The widths differ, 200 and 150, so the shared view's frame tells which tab view laid it out.
    auto *left = new TabView(QRectF(0, 0, 200, 300));
    auto *right = new TabView(QRectF(200, 0, 150, 300));
    window.addSubview(left);
    window.addSubview(right);
    QPointer<View> shared = new View();
    for (TabView *tabs : {left, right}) {
        tabs->addTabViewItem(QStringLiteral("List"), new View());
        tabs->addTabViewItem(QStringLiteral("Editor"), new View());
        tabs->selectTabViewItemAtIndex(1);
    }
    left->setViewOfItemAtIndex(1, shared);
    right->setViewOfItemAtIndex(1, shared);
    ASSERT_EQ(shared->superview(), right);
    EXPECT_FALSE(shared->isHidden());

    // Either step would disturb the view if left still treated it as its own: the first by hiding
    // it, the second by making it 180 wide.
    left->selectTabViewItemAtIndex(0);
    left->setFrame(QRectF(0, 0, 180, 300));
    EXPECT_FALSE(shared->isHidden()) << "the other tab view shows it";
    EXPECT_EQ(shared->frame(), QRectF(0, 0, 150, 300));
    // Selecting the item again does not take the view back; only setting it on the item does.
    left->selectTabViewItemAtIndex(1);
    EXPECT_EQ(shared->frame(), QRectF(0, 0, 150, 300));

    // Taken back, the view gets left's present width, 180, though that was set while the view was
    // elsewhere.
    left->setViewOfItemAtIndex(1, shared);
    EXPECT_EQ(shared->superview(), left);
    EXPECT_FALSE(shared->isHidden());
    EXPECT_EQ(shared->frame(), QRectF(0, 0, 180, 300));

    // Replacing a view and removing an item each delete a view the tab view holds, so both are
    // tried on the item that once had the shared one.
    right->setViewOfItemAtIndex(1, new View());
    right->removeTabViewItemAtIndex(1);
    ASSERT_FALSE(shared.isNull()) << "the tab view holding it keeps it";
    EXPECT_EQ(shared->superview(), left);
}

} // namespace
