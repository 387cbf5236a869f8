/*
 * Runs a text field that holds either a count of units or a duration, with a menu button to choose
 * between them. Both inner fields are made once and live as long as the control; switchTo()
 * installs one of them and carries the state of the other over. A click on the button opens the
 * menu, whose items come back through the registered actions to qtyMenu() or hoursMenu(), which
 * switch and then inform the owner. The button's width comes from a measurement shared by the
 * whole process, and the right inset of the text is built on it. Calls that can run foreign code
 * are followed by a check that the control still exists.
 */
#include "controls/QVQuantityField.h"

#include <algorithm>
#include <cmath>

#include "controls/QVTimeFormatter.h"
#include "controls/QVTimeTextField.h"
#include "kit/ZVButton.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"
#include "platform/ui/ValueControl.h"

using platform::Image;

namespace {

// Zero means that the titles have not been measured yet; the constructor relies on this to measure
// them for the first field only.
double &sharedDropDownWidth()
{
    static double width = 0;
    return width;
}

QString unitsTitle()
{
    return platform::localized(QStringLiteral("Units"));
}

QString hoursTitle()
{
    return platform::localized(QStringLiteral("Hours"));
}

Image buttonImage(const char *name)
{
    return Image::named(QString::fromLatin1(name));
}

// Seconds of a units count: one unit is a minute. A duration is never
// negative nor longer than a typed one may be.
int64_t secondsForUnits(int64_t units)
{
    if (units <= 0)
        return 0;
    // Comparing before multiplying keeps a huge count from overflowing int64_t. An ordinary count
    // such as 90 goes on to give 5400 seconds.
    if (units > QVTimeFormatter::maximumSeconds / 60)
        return QVTimeFormatter::maximumSeconds;
    return units * 60;
}

} // namespace

QVQuantityField::QVQuantityField(const QRectF &box)
    : QVTextField(QRectF(box.x(), box.y(), box.width(), 20)), m_typeChangedActions(std::make_unique<ZVActionList>())
{
    auto *unitField = new ZVTextField(QRectF());
    unitField->setAvailableCharacters(ZVTextField::floatCharacters());
    unitField->setFormatter(ZVFormatting::typedQuantityFormatter());
    m_unitField = unitField;
    m_timeField = new QVTimeTextField(QRectF());

    setShowBorder(true);

    if (sharedDropDownWidth() == 0)
        adjustButtonWidth();
    // The 24 equals the label's left and right borders set below, 5 + 19. The width has to be
    // known before setFieldRightInset() is called, which adds it to the inset.
    m_buttonWidth = sharedDropDownWidth() + 24 + 2;

    m_button = new ZVButton(QRectF(box.width() - m_buttonWidth, 4, m_buttonWidth, 20));
    setImages();
    m_button->clickActions()->addTarget(this, &QVQuantityField::buttonClicked);
    platform::ValueControl::mark(m_button, platform::ValueControl::Kind::Picker);
    m_button->setAutoresizingMask(MaxXMargin);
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
    m_qtyItem = new platform::MenuItem(unitsTitle(), "qtyMenu:");
    m_qtyItem->setTarget(this);
    m_menu->addItem(m_qtyItem);
    m_hoursItem = new platform::MenuItem(hoursTitle(), "hoursMenu:");
    m_hoursItem->setTarget(this);
    m_menu->addItem(m_hoursItem);
    // The names must match those given to the menu items above, since they connect a chosen item
    // with its handler.
    registerAction("qtyMenu:", [this](QObject *item) { qtyMenu(item); });
    registerAction("hoursMenu:", [this](QObject *item) { hoursMenu(item); });

    setFieldRightInset(2);
    updateFrames();
    // Comes last because the switch uses the button's label and both inner fields. The mode flag
    // is already false here, but switchTo() compares the fields and not the flag, so the time
    // field still gets installed.
    selectHours();
}

QVQuantityField::~QVQuantityField()
{
    // The inner field of the other mode waits outside the view: it is ours.
    for (ZVTextField *inner : {static_cast<ZVTextField *>(m_unitField.data()),
                               static_cast<ZVTextField *>(m_timeField.data())}) {
        // The pointers are guarded, so a field that was destroyed earlier reads as null and is
        // skipped. The installed field has this view as its superview and is not deleted here.
        if (inner && inner->superview() != this)
            delete inner;
    }
}

// Rounds each title's width down and adds one, so 31.2 and 31.0 both become 32 and the text always
// has a little room. Fields that already exist keep the button width they were built with.
void QVQuantityField::adjustButtonWidth()
{
    const platform::Font font = ZVFonts::helveticaWithSize(12);
    const double units = std::floor(ZVLabel::sizeOfText(unitsTitle(), font).width()) + 1;
    const double hours = std::floor(ZVLabel::sizeOfText(hoursTitle(), font).width()) + 1;
    sharedDropDownWidth() = std::max(units, hours);
}

double QVQuantityField::dropDownWith()
{
    return sharedDropDownWidth();
}

// The three parts are joined into one picture for the button's present width, cut to whole points.
// After the button's width changes, this has to be called again.
void QVQuantityField::setImages()
{
    if (!m_button)
        return;
    const int width = int(m_button->frame().width());
    const bool flipped = !isFlipped();
    m_button->setImage(ZVGraphics::imageFromLeftImage(buttonImage("quantityButton_left.png"),
                                                      buttonImage("quantityButton_center.png"),
                                                      buttonImage("quantityButton_right.png"), width, flipped));
    m_button->setPressedImage(ZVGraphics::imageFromLeftImage(buttonImage("quantityButtonPressed_left.png"),
                                                             buttonImage("quantityButtonPressed_center.png"),
                                                             buttonImage("quantityButtonPressed_right.png"), width,
                                                             flipped));
}

void QVQuantityField::unsetImages()
{
    if (!m_button)
        return;
    m_button->setImage(Image());
    m_button->setPressedImage(Image());
}

// Does nothing while the inner field is not editable, so the mode of a locked field can't be
// changed from the button.
void QVQuantityField::buttonClicked(ZVButton *)
{
    ZVTextField *inner = field();
    if (!inner || !inner->isEditable())
        return;
    QPointer<QVQuantityField> self(this);
    // Pressed from the keyboard, the button keeps it, so that Tab goes on
    // from there once a mode is chosen.
    if (platform::Window *w = window(); w && w->firstResponder() != m_button)
        w->makeFirstResponder(inner);
    // Moving the focus can run handlers that delete this control or change its field, so both are
    // looked up again before use.
    if (!self || !field())
        return;
    field()->becomeActiveActions()->inform(this);
    if (!self || !window())
        return;
    // The item of the current mode is the one positioned at the button, so the menu opens on the
    // choice in force.
    platform::MenuItem *current = m_quantitySelected ? m_qtyItem : m_hoursItem;
    const QRectF b = m_button->frame();
    m_menu->popUpMenuPositioningItem(current, QPointF(b.x(), b.y() + b.height()), this);
}

void QVQuantityField::resetCursorRects()
{
    ZVTextField *inner = field();
    // The text cursor covers everything from the left edge to the end of the inner field over the
    // full height, and leaves the button out.
    if (inner && inner->isSelectable())
        addCursorRect(QRectF(0, 0, fieldFrame().x() + fieldFrame().width(), bounds().height()),
                      platform::Cursor::iBeam());
}

void QVQuantityField::selectHours()
{
    switchTo(false);
}

void QVQuantityField::selectQuantity()
{
    switchTo(true);
}

// Changes the flag and the title first, then swaps the fields if the wanted one is not yet
// installed. Calling it for the current mode therefore leaves the text, focus and action lists
// alone.
void QVQuantityField::switchTo(bool quantity)
{
    m_quantitySelected = quantity;
    if (m_button && m_button->label())
        m_button->label()->setText(quantity ? unitsTitle() : hoursTitle());
    ZVTextField *incoming = quantity ? static_cast<ZVTextField *>(m_unitField.data())
                                     : static_cast<ZVTextField *>(m_timeField.data());
    ZVTextField *outgoing = field();
    if (!incoming || outgoing == incoming)
        return;

    if (outgoing) {
        // Each entry is a member function called on both fields. An action list missing here does
        // not follow the user to the other mode.
        for (auto list : {&ZVTextField::enterPressedActions, &ZVTextField::escPressedActions,
                          &ZVTextField::textChangedActions, &ZVTextField::becomeActiveActions,
                          &ZVTextField::resignResponderActions, &ZVTextField::beginEditingActions,
                          &ZVTextField::endEditingActions})
            (outgoing->*list)()->copyActionsTo((incoming->*list)());
    }
    // Focus, neighbours and value are read while the outgoing field is still installed; after
    // setField() the control's field is the incoming one.
    const bool wasEditing = isFieldFocused(outgoing);
    platform::View *previous = outgoing ? outgoing->previousKeyView() : nullptr;
    platform::View *next = outgoing ? outgoing->nextKeyView() : nullptr;
    int64_t value = 0;
    if (auto *time = qobject_cast<QVTimeTextField *>(outgoing))
        value = time->integerValue();
    else
        value = unitsOf(outgoing);

    QPointer<QVQuantityField> self(this);
    setField(incoming);
    if (!self)
        return;

    if (previous)
        previous->setNextKeyView(incoming);
    // Set even when there is no next view, which clears a link the field may have kept from an
    // earlier time in place.
    incoming->setNextKeyView(next);

    // The outgoing time field gave seconds and the outgoing units field gave units. 5400 seconds
    // become 90 units and 90 units become 5400 seconds, but 90 seconds become 1 unit, which
    // returns as 60 seconds.
    if (quantity)
        incoming->setText(QString::number(value / 60));
    else
        m_timeField->setIntegerValue(secondsForUnits(value));

    incoming->setTextAlignment(1);
    incoming->setAutoresizingMask(MaxXMargin | MaxYMargin);
    setFieldYOffset(quantity ? -3 : -1);

    // The focus returns last, when the incoming field has its value and its place in the key loop.
    if (wasEditing) {
        if (platform::Window *w = window())
            w->makeFirstResponder(incoming);
    }
}

void QVQuantityField::qtyMenu(QObject *)
{
    // The switch may end in this control's deletion, and the list to inform would go with it.
    QPointer<QVQuantityField> self(this);
    selectQuantity();
    if (self)
        m_typeChangedActions->inform(this);
}

void QVQuantityField::hoursMenu(QObject *)
{
    QPointer<QVQuantityField> self(this);
    selectHours();
    if (self)
        m_typeChangedActions->inform(this);
}

// A button 58 wide and an inset of 2 reserve 60 points at the right end, so callers give only the
// space between text and button.
void QVQuantityField::setFieldRightInset(double inset)
{
    QVTextField::setFieldRightInset(m_buttonWidth + inset);
}

void QVQuantityField::updateFrames()
{
    QVTextField::updateFrames();
    // There is no button until the constructor has made it, and a layout that runs earlier must do
    // without it.
    if (m_button)
        placeInRightInset(m_button);
}

// A null field counts as 0, which lets switchTo() run when no field is installed yet.
int64_t QVQuantityField::unitsOf(const ZVTextField *field)
{
    return field ? QVTimeFormatter::scanInteger(field->text()) : 0;
}
