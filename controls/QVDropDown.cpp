/*
 * Draws a drop-down of fixed height from three-part images and leaves the menu to a borderless
 * pop-up button inside it. The menu's open and close signals set that button's tag and ask for a
 * repaint, and drawRect picks the normal or clicked look from the tag. Choosing an item copies its
 * title to the label and then sends the control's own action.
 */
#include "controls/QVDropDown.h"

#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"

using platform::Image;

namespace {

const QByteArray Selected = QByteArrayLiteral("selected:");

// The height asked for is ignored: a frame 50 high comes out at Height. Applied before the base is
// built, so bounds() in the constructor already has the final size.
QRectF twentyHigh(QRectF frame)
{
    frame.setHeight(QVDropDown::Height);
    return frame;
}

} // namespace

QVDropDown::QVDropDown(const QRectF &frame) : Control(twentyHigh(frame))
{
    const QRectF b = bounds();
    m_button = new platform::PopUpButton(b.translated(-3, 0), true);
    // The control draws the look; the button only opens the menu.
    m_button->setBordered(false);
    addSubview(m_button);
    registerAction(Selected, [this](QObject *sender) { selected(sender); });
    platform::Menu *menu = m_button->menu();
    // Fills the menu with "Item 0" to "Item 99", each routed to selected() through the action
    // registered above.
    for (int i = 0; i < 100; ++i) {
        auto *item = new platform::MenuItem(QStringLiteral("Item %1").arg(i), Selected);
        item->setTarget(this);
        menu->addItem(item);
    }
    // Opening and closing repaint the background.
    connect(menu, &platform::Menu::menuWillOpen, this, [this]() {
        // The tag is the open flag that isMenuOpen() reads, so it has to change before the repaint
        // is asked for.
        m_button->setTag(1);
        setNeedsDisplay();
    });
    connect(menu, &platform::Menu::menuDidClose, this, [this]() {
        m_button->setTag(0);
        setNeedsDisplay();
    });

    // In a control 100 wide the label runs from 4 to 84, leaving the last 16 points at the right
    // free of text.
    m_label = new ZVLabel(QRectF(b.x() + 4, b.y(), b.width() - 20, b.height()));
    m_label->setFont(ZVFonts::helveticaWithSize(12));
    addSubview(m_label);
}

QVDropDown::~QVDropDown() = default;

void QVDropDown::setItems(const QVariantList &items)
{
    // An equal list is skipped only once m_hasItems is set; until then even an empty list goes on
    // to reload().
    if (m_hasItems && items == m_items)
        return;
    m_items = items;
    m_itemsHold = platform::ObjectsHold::of(items);
    m_hasItems = true;
    reload();
}

void QVDropDown::selected(QObject *item)
{
    // The label changes before the action is sent, so the target already finds the new title. A
    // sender that is not a menu item leaves the label alone but still sends the action.
    if (auto *menuItem = qobject_cast<platform::MenuItem *>(item))
        m_label->setText(menuItem->title());
    if (target() && !action().isEmpty())
        sendAction();
}

bool QVDropDown::isMenuOpen() const
{
    return m_button->tag() == 1;
}

// The dirty rectangle is ignored: both looks are painted over the full bounds, since the three
// parts are laid out for the whole width.
void QVDropDown::drawRect(const QRectF &)
{
    if (isMenuOpen())
        drawBackgroundClicked();
    else
        drawBackground();
}

void QVDropDown::drawBackground()
{
    platform::drawThreePartImage(bounds(), Image::named(QStringLiteral("dropDownLeft.png")),
                                 Image::named(QStringLiteral("dropDownCenter.png")),
                                 Image::named(QStringLiteral("dropDownRight.png")), false,
                                 platform::CompositingOperation::SourceOver, 1.0, false);
}

void QVDropDown::drawBackgroundClicked()
{
    platform::drawThreePartImage(bounds(), Image::named(QStringLiteral("dropDownLeftClicked.png")),
                                 Image::named(QStringLiteral("dropDownCenterClicked.png")),
                                 Image::named(QStringLiteral("dropDownRightClicked.png")), false,
                                 platform::CompositingOperation::SourceOver, 1.0, false);
}
