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
    tabs.setViewOfItemAtIndex(0, screen);
    EXPECT_TRUE(placeholder.isNull());
    EXPECT_EQ(tabs.tabViewItemAtIndex(0)->view(), screen);
    EXPECT_FALSE(screen->isHidden());

    tabs.selectTabViewItemAtIndex(2);
    QPointer<View> removed = tabs.tabViewItemAtIndex(1)->view();
    tabs.removeTabViewItemAtIndex(1);
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(tabs.indexOfSelectedTabViewItem(), 1);
    EXPECT_EQ(tabs.selectedTabViewItem()->identifier().toString(), QStringLiteral("C"));

    tabs.removeTabViewItemAtIndex(1);
    EXPECT_EQ(tabs.indexOfSelectedTabViewItem(), 0);
    EXPECT_FALSE(screen->isHidden());
    tabs.removeTabViewItemAtIndex(7);
    EXPECT_EQ(tabs.numberOfTabViewItems(), 1);
}

} // namespace
