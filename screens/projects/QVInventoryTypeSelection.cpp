#include "screens/projects/QVInventoryTypeSelection.h"

#include <QMenu>
#include <QPointer>
#include <cmath>

#include "kit/ZVButton.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

namespace {

constexpr double kHeight = 20;

platform::Image threePart(const char *left, const char *middle, const char *right, double width, bool flipped)
{
    using platform::Image;
    return ZVGraphics::imageFromLeftImage(Image::named(QString::fromLatin1(left)),
                                          Image::named(QString::fromLatin1(middle)),
                                          Image::named(QString::fromLatin1(right)), int(std::floor(width)), flipped);
}

} // namespace

QVInventoryTypeSelection::QVInventoryTypeSelection(const QRectF &frame)
    : View(QRectF(frame.x(), frame.y(), frame.width(), kHeight)),
      m_typeChangedActions(std::make_unique<ZVActionList>()),
      m_becomeActiveActions(std::make_unique<ZVActionList>())
{
    m_button = new ZVButton(QRectF(0, 0, frame.width(), kHeight));
    m_button->setAutoresizingMask(WidthSizable | HeightSizable);
    m_button->clickActions()->addTarget(this, &QVInventoryTypeSelection::buttonClicked);
    if (ZVLabel *label = m_button->label()) {
        label->setFont(ZVFonts::helveticaWithSize(12));
        label->setHorizontalAlignment(0);
        label->setColor(platform::Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1));
        label->setShadowColor(platform::Color::white());
        ZVGUI::setLeftBorder(5, label);
        ZVGUI::setRightBorder(19, label);
    }
    addSubview(m_button);

    m_menu = std::make_unique<platform::Menu>(QString());
    m_qtyItem = new platform::MenuItem(platform::localized(QStringLiteral("Units")), "qtyMenu:");
    m_qtyItem->setTarget(this);
    m_menu->addItem(m_qtyItem);
    m_hoursItem = new platform::MenuItem(platform::localized(QStringLiteral("Hours")), "hoursMenu:");
    m_hoursItem->setTarget(this);
    m_menu->addItem(m_hoursItem);
    registerAction("qtyMenu:", [this](QObject *sender) { qtyMenu(sender); });
    registerAction("hoursMenu:", [this](QObject *sender) { hoursMenu(sender); });
}

QVInventoryTypeSelection::~QVInventoryTypeSelection() = default;

void QVInventoryTypeSelection::selectQuantity()
{
    m_quantitySelected = true;
    if (m_button && m_button->label())
        m_button->label()->setText(platform::localized(QStringLiteral("Units")));
}

void QVInventoryTypeSelection::selectHours()
{
    m_quantitySelected = false;
    if (m_button && m_button->label())
        m_button->label()->setText(platform::localized(QStringLiteral("Hours")));
}

void QVInventoryTypeSelection::setShowBorder(bool show)
{
    m_showBorder = show;
    updateImages();
}

void QVInventoryTypeSelection::setFrame(const QRectF &frame)
{
    View::setFrame(QRectF(frame.x(), frame.y(), frame.width(), kHeight));
    updateImages();
}

void QVInventoryTypeSelection::updateImages()
{
    if (!m_button)
        return;
    if (m_showBorder) {
        const double width = m_button->frame().width();
        const bool flipped = m_button->isFlipped();
        m_button->setImage(threePart("popUpButtonLeft.png", "popUpButtonMiddle.png", "popUpButtonRight.png", width,
                                     flipped));
        m_button->setPressedImage(threePart("popUpButtonLeftPressed.png", "popUpButtonMiddlePressed.png",
                                            "popUpButtonRightPressed.png", width, flipped));
    } else {
        m_button->setImage(platform::Image());
        m_button->setPressedImage(platform::Image());
    }
    update();
}

void QVInventoryTypeSelection::buttonClicked(QObject *)
{
    QPointer<QVInventoryTypeSelection> self(this);
    m_becomeActiveActions->inform(this);
    if (!self || !window())
        return;
    platform::MenuItem *current = m_quantitySelected ? m_qtyItem : m_hoursItem;
    const QRectF b = m_button->frame();
    if (QMenu *menu = m_menu->qMenu())
        menu->setMinimumWidth(int(b.width()));
    // The current choice lies over the button.
    const QPointF at = isFlipped() ? QPointF(b.x(), 0) : QPointF(b.x(), b.y() + b.height());
    m_menu->popUpMenuPositioningItem(current, at, this);
}

void QVInventoryTypeSelection::qtyMenu(QObject *)
{
    QPointer<QVInventoryTypeSelection> self(this);
    selectQuantity();
    if (self)
        m_typeChangedActions->inform(this);
}

void QVInventoryTypeSelection::hoursMenu(QObject *)
{
    QPointer<QVInventoryTypeSelection> self(this);
    selectHours();
    if (self)
        m_typeChangedActions->inform(this);
}
