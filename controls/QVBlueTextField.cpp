/*
 * Shows a text field over two stacked image views and picks their pictures by state at drawing
 * time. The setters and the inner field's focus and editing actions only mark the view for
 * display; drawRect then calls updateImages, which composes a picture when the look or size has
 * changed. The static image functions hold the artwork names and keep no state, so other fields
 * can call them too.
 */
#include "controls/QVBlueTextField.h"

#include <cmath>

#include "controls/QVTextField.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVImage.h"
#include "kit/ZVTextField.h"
#include "platform/graphics/Color.h"

using platform::Image;

namespace {

Image named(const char *name)
{
    return Image::named(QString::fromLatin1(name));
}

} // namespace

// Subviews are added from back to front: background, placeholder, then the text field. The setters
// at the end pass values on to the inner field, so they must come after it is created.
QVBlueTextField::QVBlueTextField(const QRectF &frame) : View(frame)
{
    const double w = frame.width();
    const double h = frame.height();
    m_background = new ZVImage(QRectF(0, 0, w, h));
    m_background->setAutoresizingMask(WidthSizable | HeightSizable);
    addSubview(m_background);
    m_fieldPlaceholder = new ZVImage(QRectF(0, 0, w, h));
    m_fieldPlaceholder->setAutoresizingMask(WidthSizable | HeightSizable);
    addSubview(m_fieldPlaceholder);

    // The text is inset 11 points at each side and loses 8 in height: a 200 by 29 frame gives a
    // field of 178 by 21 at (11, 1).
    m_field = new ZVTextField(QRectF(11, 1, w - 22, h - 8));
    m_field->setAutoresizingMask(WidthSizable | HeightSizable);
    m_field->setFont(ZVFonts::helveticaWithSize(12));
    m_field->setLineBreakMode(platform::LineBreakMode::TruncateTail);
    // Focus decides which picture is shown, so each change of it has to lead to a redraw.
    for (ZVActionList *list : {m_field->becomeActiveActions(), m_field->resignResponderActions(),
                               m_field->beginEditingActions(), m_field->endEditingActions()})
        list->addTarget(this, &QVBlueTextField::refresh);
    m_field->setColor(platform::Color::deviceRGB(1, 1, 1, 1));
    m_field->setShadowColor(platform::Color());
    m_field->setDrawsBackground(false);
    m_field->setBordered(false);
    m_field->setTextAlignment(0);
    // The blue ring behind the field shows its focus.
    m_field->setFocusRingType(platform::View::FocusRingType::None);
    addSubview(m_field);

    setEditable(true);
    setDrawsBackground(true);
    setSelectable(true);
    setShowFieldPlaceHolder(false);
}

QVBlueTextField::~QVBlueTextField() = default;

void QVBlueTextField::refresh(QObject *)
{
    setNeedsDisplay(true);
}

void QVBlueTextField::setEditable(bool editable)
{
    m_editable = editable;
    m_field->setEditable(editable);
}

void QVBlueTextField::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    setNeedsDisplay(true);
}

void QVBlueTextField::setSelectable(bool selectable)
{
    m_selectable = selectable;
    m_field->setSelectable(selectable);
}

void QVBlueTextField::setShowFieldPlaceHolder(bool show)
{
    m_showFieldPlaceHolder = show;
    setNeedsDisplay(true);
}

Image QVBlueTextField::focusRingImage(const QSizeF &size, bool flipped)
{
    // The bottom corners are drawn from each other's image: the ring's
    // artwork is made that way round.
    return ZVGraphics::imageFromTopLeftImage(
        named("blueFocusRingTopLeft.png"), named("blueFocusRingTop.png"), named("blueFocusRingTopRight.png"),
        named("blueFocusRingLeft.png"), named("blueFocusRingMiddle.png"), named("blueFocusRingRight.png"),
        named("blueFocusRingBottomRight.png"), named("blueFocusRingBottom.png"), named("blueFocusRingBottomLeft.png"),
        size, flipped);
}

// Only the width is variable, as the bar is made of a left, a centre and a right part; the caller
// cuts fractions off, so 120.7 becomes 120.
Image QVBlueTextField::backgroundImage(int width, bool flipped)
{
    return ZVGraphics::imageFromLeftImage(named("blueTextfieldBackgroundLeft.png"),
                                          named("blueTextfieldBackgroundCenter.png"),
                                          named("blueTextfieldBackgroundRight.png"), width, flipped);
}

Image QVBlueTextField::placeholderBoxImage(const QSizeF &size, bool flipped)
{
    return ZVGraphics::imageFromTopLeftImage(
        named("borderPlaceholderTopLeft.png"), named("borderPlaceholderTopCenter.png"),
        named("borderPlaceholderTopRight.png"), named("borderPlaceholderMiddleLeft.png"),
        named("borderPlaceholderMiddleCenter.png"), named("borderPlaceholderMiddleRight.png"),
        named("borderPlaceholderBottomLeft.png"), named("borderPlaceholderBottomCenter.png"),
        named("borderPlaceholderBottomRight.png"), size, flipped);
}

// The states are tried in order: focus, then background, then placeholder. The placeholder is
// therefore composed only once setDrawsBackground(false) has been called, since the constructor
// turns the background on.
void QVBlueTextField::updateImages()
{
    // Images are composed again only when the look or the size changed: a
    // new image makes the image view, and so this view, draw again.
    const QRectF b = m_background->bounds();
    if (QVTextField::isFieldFocused(m_field)) {
        const QRectF ring = bounds();
        // The ring and the bar share one image view and one remembered size, so the look is
        // compared as well: at an unchanged size, gaining or losing focus must still swap the
        // picture.
        if (m_backgroundLook != Look::FocusRing || m_backgroundSize != ring.size()) {
            m_background->setImage(focusRingImage(ring.size(), isFlipped()));
            m_backgroundLook = Look::FocusRing;
            m_backgroundSize = ring.size();
        }
        // The ring fills the whole view; the draw rectangle has to be set again here because the
        // background state narrows it.
        m_background->setDrawRect(m_background->bounds());
    } else if (m_drawsBackground) {
        if (m_backgroundLook != Look::Background || m_backgroundSize != b.size()) {
            m_background->setImage(backgroundImage(int(std::trunc(b.width())), m_background->isFlipped()));
            m_backgroundLook = Look::Background;
            m_backgroundSize = b.size();
        }
        // Keeps the bar inside the space the ring would take: a 200 by 29 view draws it at (4, 5),
        // 191 by 20.
        m_background->setDrawRect(QRectF(4, 5, b.width() - 9, b.height() - 9));
    } else if (m_showFieldPlaceHolder) {
        // This view has just one look, so the size alone tells whether to compose. The remembered
        // size starts out invalid, so the first pass with a real size composes.
        if (m_placeholderSize != b.size()) {
            m_fieldPlaceholder->setImage(placeholderBoxImage(b.size(), m_fieldPlaceholder->isFlipped()));
            m_placeholderSize = b.size();
        }
        m_fieldPlaceholder->setDrawRect(QRectF(4, 5, b.width() - 9, b.height() - 9));
    }
}

// The images are brought up to date before the base class draws, so no setter has to compose
// anything itself.
void QVBlueTextField::drawRect(const QRectF &dirtyRect)
{
    updateImages();
    View::drawRect(dirtyRect);
}
