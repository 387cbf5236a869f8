/*
 * A small picker with two choices, Units and Hours, made of a button showing the current choice, a
 * popup menu and keyboard handling. selectQuantity() and selectHours() only set the state and the
 * label. qtyMenu() and hoursMenu(), reached from the menu or by typing, call them and then inform
 * the type-changed listeners. A click or gaining the keyboard focus informs the become-active
 * listeners first, and since these may destroy the view, the code checks a QPointer before it goes
 * on.
 */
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
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"
#include "platform/ui/ValueControl.h"

namespace {

constexpr double kHeight = 20;

// Builds one button image from two end pieces and a middle piece. The width is rounded down to
// whole units, so 83.7 becomes 83.
platform::Image threePart(const char *left, const char *middle, const char *right, double width, bool flipped)
{
    using platform::Image;
    return ZVGraphics::imageFromLeftImage(Image::named(QString::fromLatin1(left)),
                                          Image::named(QString::fromLatin1(middle)),
                                          Image::named(QString::fromLatin1(right)), int(std::floor(width)), flipped);
}

// The ring drawn over the button while the selector holds the keys; clicks
// pass through it to the button.
class TypeSelectionFocusRing : public platform::View {
public:
    explicit TypeSelectionFocusRing(QVInventoryTypeSelection *selection)
        : View(selection->bounds()), m_selection(selection)
    {
        setAutoresizingMask(WidthSizable | HeightSizable);
        // Qt's own mouse delivery is switched off here, and hitTest() below keeps the platform
        // layer from finding the ring; both are needed for clicks to reach the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    View *hitTest(const QPointF &) override { return nullptr; }

    void drawRect(const QRectF &) override
    {
        if (!m_selection->isKeyFocus())
            return;
        // The outline is inset by 1 and stroked 2 wide, so it covers the outermost 2 units and is
        // not clipped at the edge.
        platform::BezierPath ring = platform::BezierPath::roundedRect(bounds().adjusted(1, 1, -1, -1), 3, 3);
        ring.setLineWidth(2);
        platform::Color::fromBytes(94, 154, 219).setStroke();
        ring.stroke();
    }

private:
    QVInventoryTypeSelection *m_selection;
};

} // namespace

// The height asked for is ignored: a frame of 100 by 35 gives a view of 100 by 20. setFrame()
// keeps to the same rule.
QVInventoryTypeSelection::QVInventoryTypeSelection(const QRectF &frame)
    : View(QRectF(frame.x(), frame.y(), frame.width(), kHeight)),
      m_typeChangedActions(std::make_unique<ZVActionList>()),
      m_becomeActiveActions(std::make_unique<ZVActionList>())
{
    m_button = new ZVButton(QRectF(0, 0, frame.width(), kHeight));
    m_button->setAutoresizingMask(WidthSizable | HeightSizable);
    m_button->clickActions()->addTarget(this, &QVInventoryTypeSelection::buttonClicked);
    platform::ValueControl::mark(this, platform::ValueControl::Kind::Picker);
    if (ZVLabel *label = m_button->label()) {
        label->setFont(ZVFonts::helveticaWithSize(12));
        label->setHorizontalAlignment(0);
        label->setColor(platform::Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1));
        label->setShadowColor(platform::Color::white());
        ZVGUI::setLeftBorder(5, label);
        ZVGUI::setRightBorder(19, label);
    }
    addSubview(m_button);
    // Added after the button so that it is drawn on top of it.
    m_focusRing = new TypeSelectionFocusRing(this);
    addSubview(m_focusRing);
    // The selection takes the keyboard itself and draws its ring itself;
    // its button is its own part, no stop of the key-view loop.
    setFocusRingType(FocusRingType::None);
    m_button->setRefusesFirstResponder(true);

    m_menu = std::make_unique<platform::Menu>(QString());
    // The item pointers are kept to place the popup and to match typed letters against the titles.
    // The action strings must equal the names registered below.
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
    // Sets the state and label without informing anyone, so code that loads a value into the
    // picker does not set off a change.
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

bool QVInventoryTypeSelection::isKeyFocus() const
{
    // Outside a window there is no first responder to compare with, so the answer is false and no
    // ring is drawn.
    const platform::Window *w = window();
    return w && w->firstResponder() == this;
}

bool QVInventoryTypeSelection::becomeFirstResponder()
{
    QPointer<QVInventoryTypeSelection> self(this);
    // Reached by Tab: the row is selected as by a click on the button.
    m_becomeActiveActions->inform(this);
    if (self && m_focusRing)
        m_focusRing->update();
    // If the listeners destroyed the view, it refuses the focus; only the local pointer is read by
    // then, no member.
    return !self.isNull();
}

bool QVInventoryTypeSelection::resignFirstResponder()
{
    // The ring checks isKeyFocus() when it paints, so a repaint is enough to make it disappear.
    if (m_focusRing)
        m_focusRing->update();
    return true;
}

void QVInventoryTypeSelection::keyDown(const platform::Event &event)
{
    using platform::Event;
    platform::Window *w = window();
    switch (event.keyCode()) {
    case Event::KeyTab:
        // Along the row's loop, not to the list's own Tab handling.
        if (w) {
            if (event.modifierFlags() & Event::ShiftKeyMask)
                w->selectKeyViewPrecedingView(this);
            else
                w->selectKeyViewFollowingView(this);
        }
        // Tab is used up even without a window, so it never gets to the base class.
        return;
    case Event::KeySpace:
    case Event::KeyReturn:
    case Event::KeyEnter:
    case Event::KeyUpArrow:
    case Event::KeyDownArrow:
        // Space, Return, Enter and the up and down arrows open the menu just as a click does; the
        // arrows do not change the choice directly.
        buttonClicked(this);
        return;
    default:
        break;
    }
    // Typing picks the choice that starts with the typed letters.
    const QString typed = event.characters().trimmed();
    // Blank input and Command or Control combinations are left to the base class. With English
    // titles "u" picks Units and "H" picks Hours, while "x" matches neither and is passed on. If
    // both translated titles begin with the typed letters, the first test wins.
    if (!typed.isEmpty() && !(event.modifierFlags() & (Event::CommandKeyMask | Event::ControlKeyMask))) {
        if (m_qtyItem && m_qtyItem->title().startsWith(typed, Qt::CaseInsensitive)) {
            qtyMenu(this);
            return;
        }
        if (m_hoursItem && m_hoursItem->title().startsWith(typed, Qt::CaseInsensitive)) {
            hoursMenu(this);
            return;
        }
    }
    View::keyDown(event);
}

void QVInventoryTypeSelection::setShowBorder(bool show)
{
    m_showBorder = show;
    updateImages();
}

void QVInventoryTypeSelection::setFrame(const QRectF &frame)
{
    // The base call resizes the button through its autoresizing mask, and updateImages() then
    // reads the new width. In the other order the images would be made for the old one.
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
        // Without a border both images are emptied, which leaves just the label to be seen.
        m_button->setImage(platform::Image());
        m_button->setPressedImage(platform::Image());
    }
    update();
}

void QVInventoryTypeSelection::buttonClicked(QObject *)
{
    QPointer<QVInventoryTypeSelection> self(this);
    m_becomeActiveActions->inform(this);
    // The listeners may have destroyed this view or taken it out of its window, and then there is
    // nothing to open a menu on.
    if (!self || !window())
        return;
    platform::MenuItem *current = m_quantitySelected ? m_qtyItem : m_hoursItem;
    const QRectF b = m_button->frame();
    if (QMenu *menu = m_menu->qMenu())
        menu->setMinimumWidth(int(b.width()));
    // The current choice lies over the button.
    const QPointF at = isFlipped() ? QPointF(b.x(), 0) : QPointF(b.x(), b.y() + b.height());
    // The anchor is the top left corner of the button: for a button at y 0 with height 20 that is
    // y 0 in flipped coordinates and y 20 otherwise. The pick comes back through the registered
    // actions.
    m_menu->popUpMenuPositioningItem(current, at, this);
}

void QVInventoryTypeSelection::qtyMenu(QObject *)
{
    QPointer<QVInventoryTypeSelection> self(this);
    selectQuantity();
    // Listeners are informed even when Units was already the choice, as no comparison with the old
    // state is made.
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
