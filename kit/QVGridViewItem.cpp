/*
 * Hosts a card and passes clicks to the grid as selection requests by grid index. A click does not
 * set m_selected here; the flag changes through setSelected, which also tells the card. The grid
 * and the index must therefore be set before a click can select the right item.
 */
#include "kit/QVGridViewItem.h"

#include "kit/QVGridView.h"
#include "kit/QVGridViewCard.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

QVGridViewItem::QVGridViewItem(const QRectF &frame)
    : View(frame)
{
}

QVGridViewItem::~QVGridViewItem() = default;

void QVGridViewItem::setGrid(QVGridView *grid)
{
    m_grid = grid;
}

void QVGridViewItem::setViewClass(ViewClass viewClass)
{
    if (viewClass == m_viewClass && m_item)
        return;
    m_viewClass = viewClass;
    if (m_item) {
        m_item->removeFromSuperview();
        // Deletion waits for the event loop, so a card replaced from within its own event handler
        // stays valid until that handler returns.
        m_item->deleteLater();
    }
    m_item = viewClass ? viewClass(QRectF(0, 0, 193, 243)) : nullptr;
    if (m_item) {
        addSubview(m_item);
        if (auto *card = dynamic_cast<QVGridViewCard *>(m_item.data()))
            card->setSelected(m_selected);
    }
}

void QVGridViewItem::setSelected(bool selected)
{
    m_selected = selected;
    if (auto *card = dynamic_cast<QVGridViewCard *>(m_item.data()))
        card->setSelected(selected);
    update();
}

void QVGridViewItem::selectWithEvent(const platform::Event &event)
{
    QVGridView *grid = m_grid.data();
    if (!grid)
        return;
    if (platform::Window *w = grid->window())
        w->makeFirstResponder(grid);
    const unsigned flags = event.modifierFlags();
    const bool modified = flags & (platform::Event::CommandKeyMask | platform::Event::ShiftKeyMask);
    if (m_selected && !modified)
        return;
    // A selected card gets this far only with Shift or Command held, so this is the off half of
    // the toggle.
    if (m_selected)
        grid->deselectIndex(m_gridIndex);
    else if (modified)
        grid->shiftSelectIndex(m_gridIndex);
    else
        grid->selectIndex(m_gridIndex);
}

void QVGridViewItem::mouseDown(const platform::Event &event)
{
    selectWithEvent(event);
}
