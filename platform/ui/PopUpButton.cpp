/*
 * Runs a button whose choices live in a Menu it owns. A press goes through performClick(), which
 * pops the menu up; the menu's signals then come back to set the open flag, move the selection and
 * send the action. Selection changes end in synchronizeTitleAndSelectedItem(), which copies the
 * selected item's title for a pop-up list and leaves the title alone for a pull-down. Drawing
 * reads the title, the open flag and the enabled state.
 */
#include "platform/ui/PopUpButton.h"

#include <QPainter>
#include <QPointer>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ValueControl.h"

namespace platform {

PopUpButton::PopUpButton(const QRectF &frame, bool pullsDown)
    : Control(frame), m_menu(new Menu()), m_pullsDown(pullsDown)
{
    m_menu->setParent(this);
    ValueControl::mark(this, ValueControl::Kind::Picker);
    // Items are picked, not validated along the responder chain.
    m_menu->setAutoenablesItems(false);
    connect(m_menu, &Menu::itemChosen, this, &PopUpButton::itemChosen);
    connect(m_menu, &Menu::menuWillOpen, this, [this]() {
        // Set before the hook runs, so an override of menuWillOpen() and the redraw it asks for
        // already see the menu as open.
        m_menuOpen = true;
        menuWillOpen();
    });
    connect(m_menu, &Menu::menuDidClose, this, [this]() {
        m_menuOpen = false;
        menuDidClose();
    });
}

PopUpButton::~PopUpButton() = default;

void PopUpButton::setPullsDown(bool pullsDown)
{
    m_pullsDown = pullsDown;
    synchronizeTitleAndSelectedItem();
}

MenuItem *PopUpButton::addItemWithTitle(const QString &title)
{
    // The old item goes before the new one is made, so adding a title again moves it to the end
    // with a fresh item, without the earlier one's tag, action or represented object.
    if (MenuItem *same = m_menu->itemWithTitle(title))
        m_menu->removeItem(same);
    auto *item = new MenuItem(title);
    m_menu->addItem(item);
    // A pop-up list selects the first item it gets, so it shows a title at once; a pull-down
    // starts with no selection.
    if (!m_selected && !m_pullsDown)
        selectItem(item);
    return item;
}

void PopUpButton::addItemsWithTitles(const QStringList &titles)
{
    for (const QString &title : titles)
        addItemWithTitle(title);
}

void PopUpButton::removeAllItems()
{
    m_menu->removeAllItems();
    // Cleared before the title is synchronized: a pop-up list then shows an empty title, while a
    // pull-down keeps its own.
    m_selected = nullptr;
    synchronizeTitleAndSelectedItem();
}

QList<MenuItem *> PopUpButton::itemArray() const
{
    return m_menu->items();
}

int PopUpButton::numberOfItems() const
{
    return m_menu->numberOfItems();
}

MenuItem *PopUpButton::itemAtIndex(int index) const
{
    return m_menu->itemAtIndex(index);
}

int PopUpButton::indexOfItem(const MenuItem *item) const
{
    return m_menu->indexOfItem(item);
}

int PopUpButton::indexOfSelectedItem() const
{
    return m_selected ? m_menu->indexOfItem(m_selected) : -1;
}

MenuItem *PopUpButton::selectedItem() const
{
    // An item removed from the menu is no longer selected.
    return m_selected && m_menu->indexOfItem(m_selected) >= 0 ? m_selected.data() : nullptr;
}

QString PopUpButton::titleOfSelectedItem() const
{
    MenuItem *item = selectedItem();
    return item ? item->title() : QString();
}

void PopUpButton::selectItemAtIndex(int index)
{
    // When the menu has no item to give for the index, the selection is cleared, every mark goes
    // off and a pop-up list's title becomes empty.
    m_selected = m_menu->itemAtIndex(index);
    // Each item is set anew, so at most one carries the mark; a pull-down marks none, though it
    // still remembers the selection.
    for (MenuItem *item : m_menu->items())
        item->setState(item == m_selected && !m_pullsDown ? MenuItem::OnState : MenuItem::OffState);
    synchronizeTitleAndSelectedItem();
}

void PopUpButton::selectItem(MenuItem *item)
{
    selectItemAtIndex(m_menu->indexOfItem(item));
}

void PopUpButton::synchronizeTitleAndSelectedItem()
{
    if (!m_pullsDown)
        m_title = titleOfSelectedItem();
    setNeedsDisplay();
}

void PopUpButton::setTitle(const QString &title)
{
    m_title = title;
    setNeedsDisplay();
}

void PopUpButton::setBordered(bool bordered)
{
    m_bordered = bordered;
    setNeedsDisplay();
}

void PopUpButton::performClick()
{
    if (!isEnabled())
        return;
    // QRectF::bottom() is the larger y whichever way the view runs. For bounds from y 0 to 20, a
    // pull-down opens at 20 when flipped and at 0 when not, the visually lower edge in both cases;
    // a pop-up list takes the opposite edge.
    const QRectF box = bounds();
    if (m_pullsDown) {
        // Below the button, whichever way its coordinates run.
        m_menu->popUpMenuPositioningItem(nullptr, QPointF(box.left(), isFlipped() ? box.bottom() : box.top()), this);
    } else {
        // The selected item over the button, as a pop-up list opens.
        m_menu->popUpMenuPositioningItem(selectedItem(), QPointF(box.left(), isFlipped() ? box.top() : box.bottom()),
                                         this);
    }
}

bool PopUpButton::performPress()
{
    // Answers false while the menu is open, so a second press does not pop it up again.
    if (!isEnabled() || m_menuOpen)
        return false;
    performClick();
    return true;
}

void PopUpButton::mouseDown(const Event &event)
{
    if (!isEnabled()) {
        Control::mouseDown(event);
        return;
    }
    performClick();
}

void PopUpButton::menuWillOpen()
{
    setNeedsDisplay();
}

void PopUpButton::menuDidClose()
{
    setNeedsDisplay();
}

void PopUpButton::itemChosen(MenuItem *item)
{
    // Selecting runs a virtual method and changes items, which may end in the button's
    // destruction; the guard then turns null and no action is sent from it.
    QPointer<PopUpButton> self = this;
    if (!m_pullsDown)
        selectItem(item);
    // An item with an action of its own sends it itself once this returns.
    if (item->action().isEmpty() && self)
        sendAction();
}

void PopUpButton::drawRect(const QRectF &)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !m_bordered)
        return;
    const QRectF box = bounds();
    QPainter *painter = context->painter();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(m_menuOpen ? QColor(200, 200, 200) : QColor(245, 245, 245));
    painter->setPen(QColor(150, 150, 150));
    // Inset by half a unit so that the one-wide outline falls inside the bounds.
    painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // The arrows at the right end: one down for a pull-down, both for a list.
    const double cx = box.right() - 10;
    const double cy = box.center().y();
    painter->setPen(QPen(isEnabled() ? QColor(60, 60, 60) : QColor(150, 150, 150), 1.2));
    painter->setBrush(Qt::NoBrush);
    // The sign that makes a step in y go down on screen. With cy at 10 in a flipped view, the
    // first arrow runs through y 11, 14, 11 and points down; the second runs through 9, 6, 9 and
    // points up.
    const double down = isFlipped() ? 1 : -1;
    painter->drawPolyline(QPolygonF({QPointF(cx - 3, cy + down * 1), QPointF(cx, cy + down * 4), QPointF(cx + 3, cy + down * 1)}));
    if (!m_pullsDown)
        painter->drawPolyline(
            QPolygonF({QPointF(cx - 3, cy - down * 1), QPointF(cx, cy - down * 4), QPointF(cx + 3, cy - down * 1)}));
    painter->restore();
    if (!m_title.isEmpty()) {
        TextAttributes attributes;
        attributes.font = Font::systemFont(13);
        attributes.color = isEnabled() ? Color::black() : Color::gray();
        attributes.lineBreakMode = LineBreakMode::TruncateTail;
        const StyledText text(m_title, attributes);
        const double h = text.size().height();
        // The 28 is 8 of left margin plus 20 kept for the arrows. In a button 100 wide the title
        // spans 8 to 80 and the arrows 87 to 93, so a long title is cut short before it reaches
        // them.
        text.drawInRect(QRectF(box.x() + 8, box.y() + (box.height() - h) / 2, box.width() - 28, h));
    }
}

} // namespace platform
