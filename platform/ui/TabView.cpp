/*
 * Keeps an ordered list of items and one selected index, and shows the selected item's view at the
 * size of the tab view while the others it holds stay hidden. New and replaced views go through
 * adopt, which parents, sizes and hides them; each change of selection to another item goes
 * through selectTabViewItemAtIndex, which emits the signals. An item may point at a view that now
 * sits in another tab view, so hiding, resizing on selection and deleting go through heldView
 * first.
 */
#include "platform/ui/TabView.h"

namespace platform {

TabView::TabView(const QRectF &frame) : View(frame) {}

TabView::~TabView() = default;

TabView::Item *TabView::tabViewItemAtIndex(int index) const
{
    return index >= 0 && index < numberOfTabViewItems() ? m_items[size_t(index)].get() : nullptr;
}

int TabView::indexOfTabViewItemWithIdentifier(const QVariant &identifier) const
{
    // Two invalid variants compare equal, so without this an empty identifier would find the first
    // item made without one.
    if (!identifier.isValid())
        return -1;
    for (int i = 0; i < numberOfTabViewItems(); ++i)
        if (m_items[size_t(i)]->m_identifier == identifier)
            return i;
    return -1;
}

int TabView::indexOfTabViewItem(const Item *item) const
{
    for (int i = 0; i < numberOfTabViewItems(); ++i)
        if (m_items[size_t(i)].get() == item)
            return i;
    return -1;
}

TabView::Item *TabView::addTabViewItem(const QVariant &identifier, View *view)
{
    return insertTabViewItem(identifier, view, numberOfTabViewItems());
}

TabView::Item *TabView::insertTabViewItem(const QVariant &identifier, View *view, int index)
{
    // With 3 items, an index of 9 becomes 3 (append) and -2 becomes 0.
    index = qBound(0, index, numberOfTabViewItems());
    auto item = std::make_unique<Item>(identifier);
    item->m_tabView = this;
    Item *raw = item.get();
    m_items.insert(m_items.begin() + index, std::move(item));
    // Keeps the same item selected: with 1 selected, an insertion at 1 makes it 2. This has to
    // come before adopt, which compares indexes with m_selected.
    if (m_selected >= index)
        ++m_selected;
    if (view) {
        raw->m_view = view;
        adopt(view);
    }
    // The first item shows at once, as a tab view never shows nothing while
    // it has items.
    if (m_selected < 0)
        selectTabViewItemAtIndex(index);
    return raw;
}

void TabView::removeTabViewItemAtIndex(int index)
{
    Item *item = tabViewItemAtIndex(index);
    if (!item)
        return;
    const bool wasSelected = index == m_selected;
    // A view that another tab view has taken is not held here, so it outlives the item.
    if (View *view = heldView(item)) {
        view->removeFromSuperview();
        delete view;
    }
    m_items.erase(m_items.begin() + index);
    if (wasSelected) {
        // Cleared first, or selecting index 0 after removing a selected item 0 would return early
        // and leave the new first view hidden.
        m_selected = -1;
        if (!m_items.empty())
            selectTabViewItemAtIndex(0);
    } else if (m_selected > index) {
        --m_selected;
    }
}

void TabView::setViewOfItemAtIndex(int index, View *view)
{
    Item *item = tabViewItemAtIndex(index);
    if (!item)
        return;
    if (item->view() == view) {
        // The item's view taken into another tab view comes back.
        if (view && !heldView(item))
            adopt(view);
        // Going on would delete the very view that was passed in.
        return;
    }
    if (View *old = heldView(item)) {
        old->removeFromSuperview();
        delete old;
    }
    // Set before adopt, which finds the item by its view.
    item->m_view = view;
    if (view)
        adopt(view);
}

View *TabView::heldView(const Item *item) const
{
    View *view = item ? item->view() : nullptr;
    return view && view->superview() == this ? view : nullptr;
}

void TabView::adopt(View *view)
{
    const int index = [this, view] {
        for (int i = 0; i < numberOfTabViewItems(); ++i)
            if (m_items[size_t(i)]->view() == view)
                return i;
        return -1;
    }();
    if (view->superview() != this)
        addSubview(view);
    view->setAutoresizingMask(WidthSizable | HeightSizable);
    layoutItemView(view);
    // The first item's view is hidden here too, as m_selected is still -1; the selection that
    // follows in insertTabViewItem shows it.
    view->setHidden(index != m_selected);
}

void TabView::layoutItemView(View *view)
{
    view->setFrame(QRectF(QPointF(0, 0), frame().size()));
}

TabView::Item *TabView::selectedTabViewItem() const
{
    return tabViewItemAtIndex(m_selected);
}

void TabView::selectTabViewItemAtIndex(int index)
{
    if (!tabViewItemAtIndex(index) || index == m_selected)
        return;
    // Listeners run while the old item is still the selected one.
    emit willSelectTabViewItem(this, index);
    if (View *view = heldView(selectedTabViewItem()))
        view->setHidden(true);
    m_selected = index;
    if (View *view = heldView(m_items[size_t(index)].get())) {
        layoutItemView(view);
        view->setHidden(false);
    }
    emit didSelectTabViewItem(this, index);
}

void TabView::selectTabViewItemWithIdentifier(const QVariant &identifier)
{
    // An unknown identifier gives -1, which the selection ignores.
    selectTabViewItemAtIndex(indexOfTabViewItemWithIdentifier(identifier));
}

void TabView::setFrame(const QRectF &frame)
{
    View::setFrame(frame);
    // Hidden views are laid out when they show; the one on show follows now.
    if (View *view = heldView(selectedTabViewItem()))
        layoutItemView(view);
}

} // namespace platform
