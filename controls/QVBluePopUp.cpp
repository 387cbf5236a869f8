/*
 * A button that keeps a list of items, a menu built from it and the index of the chosen item. A
 * mouse-down goes to buttonDown, which shows the pressed picture and pops up the menu. A picked
 * row comes back through itemChanged, which selects its index and then informs the listeners, and
 * the menu's closing signal restores the normal picture. Title, tick and represented object are
 * all looked up by the same index, so the lists must run in step.
 */
#include "controls/QVBluePopUp.h"

#include <QMenu>
#include <QPointer>

#include "kit/ZVFonts.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ValueControl.h"

using platform::Color;
using platform::Image;
using platform::Menu;
using platform::MenuItem;

QVBluePopUp::QVBluePopUp(const QRectF &frame)
    : ZVButton(frame), m_valueChangedActions(std::make_unique<ZVActionList>()),
      m_menu(std::make_unique<Menu>(QString()))
{
    m_background = new ZVImage(QRectF(0, 0, frame.width(), frame.height()));
    platform::ValueControl::mark(this, platform::ValueControl::Kind::Picker);
    m_background->setAutoresizingMask(WidthSizable);
    // Called from a constructor, this runs the version of this class, even when a subclass
    // overrides updateImages.
    updateImages();
    addSubview(m_background, Ordering::Below, label());

    m_menu->qMenu()->setMinimumWidth(100);
    QPointer<QVBluePopUp> self(this);
    connect(m_menu.get(), &Menu::menuDidClose, this, [self] {
        if (self)
            self->menuClosed();
    });
    mouseDownActions()->addTarget(this, &QVBluePopUp::buttonDown);
    // The name must match the one setItems gives its rows. The lambda calls the virtual
    // itemChanged, so an override in a subclass gets the pick.
    registerAction("itemChanged:", [this](QObject *item) { itemChanged(item); });

    if (ZVLabel *title = label()) {
        title->setFont(ZVFonts::helveticaWithSize(12));
        title->setColor(Color::deviceRGB(1, 1, 1, 1));
        title->setShadowColor(Color::deviceRGB(0, 0, 0, 0.3));
        title->setHorizontalAlignment(2);
        ZVGUI::setRightBorder(20, title);
        QRectF f = title->frame();
        f.moveTop(f.y() - 1);
        title->setFrame(f);
    }
    updateImages();
}

QVBluePopUp::~QVBluePopUp() = default;

// Rebuilds the menu from scratch but keeps the selected index. As that starts at 0, a fresh button
// shows the first item's title once it has items.
void QVBluePopUp::setItems(const QVariantList &items)
{
    m_items = items;
    m_itemsHold = platform::ObjectsHold::of(items);
    m_menu->removeAllItems();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariant &element = items.at(i);
        MenuItem *item = nullptr;
        if (element.metaType() == QMetaType::fromType<QString>()) {
            const QString text = element.toString();
            if (text == QLatin1String("-")) {
                m_menu->addItem(MenuItem::separatorItem());
                continue;
            }
            item = new MenuItem(text, "itemChanged:");
        } else if (auto *given = qobject_cast<MenuItem *>(element.value<QObject *>())) {
            // A given menu item serves as a pattern: its title and tag are copied to a new row,
            // and the given item itself is not put in the menu.
            item = new MenuItem(given->title(), "itemChanged:");
            item->setTag(given->tag());
        }
        if (!item)
            continue;
        item->setTarget(this);
        // The row carries its place in the item list, separators counted. For "A", "-", "B" the
        // row B carries 2, which is also its place in the menu.
        item->setRepresentedObject(QVariant::fromValue(qint64(i)));
        m_menu->addItem(item);
    }
    updateValueFromSelectedIndex();
}

// Selecting from code does not inform valueChangedActions; itemChanged does that for a pick. With
// three items, 2 is kept, while 3 and -5 become -1, which leaves no row ticked and an empty title.
void QVBluePopUp::setSelectedIndex(qint64 index)
{
    if (index < 0 || index >= qint64(m_items.size()))
        index = -1;
    m_selectedIndex = index;
    // All ticks are cleared first, so that the former choice does not stay ticked beside the new
    // one.
    deselectMenuItems();
    if (index >= 0 && index < m_menu->numberOfItems())
        m_menu->itemAtIndex(int(index))->setState(MenuItem::OnState);
    updateValueFromSelectedIndex();
}

QVariant QVBluePopUp::selectedRepresentedObject() const
{
    // Checked against the represented objects and not the items, since that list is set separately
    // and may be shorter. Beyond its end the result is an invalid QVariant.
    if (m_selectedIndex < 0 || m_selectedIndex >= qint64(m_representedObjects.size()))
        return QVariant();
    return m_representedObjects.at(m_selectedIndex);
}

void QVBluePopUp::setDisabled(bool disabled)
{
    ZVButton::setDisabled(disabled);
    ZVLabel *title = label();
    if (!title)
        return;
    if (disabled) {
        // A disabled title has no shadow. The colour is stored only if there is one, so disabling
        // twice does not overwrite the stored colour with an empty one.
        if (title->shadowColor())
            m_shadowColorCache = title->shadowColor();
        title->setShadowColor(Color());
    } else if (m_shadowColorCache) {
        // Emptying the store after giving the colour back makes a second enabling leave the shadow
        // alone.
        title->setShadowColor(m_shadowColorCache);
        m_shadowColorCache = Color();
    }
    title->setNeedsDisplay(true);
}

void QVBluePopUp::updateValueFromSelectedIndex()
{
    ZVLabel *title = label();
    if (!title)
        return;
    // Cleared first, so an index without a row leaves the title empty instead of showing the old
    // one.
    title->setText(QString());
    if (m_selectedIndex >= 0 && m_selectedIndex < m_menu->numberOfItems())
        title->setText(m_menu->itemAtIndex(int(m_selectedIndex))->title());
}

void QVBluePopUp::deselectMenuItems()
{
    for (MenuItem *item : m_menu->items())
        item->setState(MenuItem::OffState);
}

void QVBluePopUp::updateImages()
{
    if (!m_background)
        return;
    const QString name = m_isMenuOpened ? QStringLiteral("bluePopUpPressed.png") : QStringLiteral("bluePopUp.png");
    m_background->setImage(ZVGraphics::resizeImage(Image::named(name), frame().size(), 10, 25, 5, 5, isFlipped()));
}

void QVBluePopUp::setFrame(const QRectF &frame)
{
    // The base class takes the frame first, because updateImages stretches the picture to the size
    // that frame() reports.
    ZVButton::setFrame(frame);
    updateImages();
}

void QVBluePopUp::itemChanged(QObject *sender)
{
    auto *item = qobject_cast<MenuItem *>(sender);
    if (!item)
        return;
    // The choice is made before the listeners are told, so they read the new index. One of them
    // may delete the button, hence the guard before the last step.
    setSelectedIndex(item->representedObject().toLongLong());
    QPointer<QVBluePopUp> self(this);
    m_valueChangedActions->inform(this);
    if (self)
        updateImages();
}

void QVBluePopUp::buttonDown(QObject *)
{
    // Set before the pictures are updated, as updateImages picks the pressed picture by this flag,
    // and before the menu comes up.
    m_isMenuOpened = true;
    updateImages();
    // Stays null when nothing is chosen; the menu then gets no row to place over the button.
    MenuItem *positioned = nullptr;
    if (m_selectedIndex >= 0 && m_selectedIndex < m_menu->numberOfItems())
        positioned = m_menu->itemAtIndex(int(m_selectedIndex));
    m_menu->popUpMenuPositioningItem(positioned, QPointF(0, 0), this);
}

void QVBluePopUp::menuClosed()
{
    m_isMenuOpened = false;
    updateImages();
}
