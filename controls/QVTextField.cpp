/*
 * Draws a box, a focus ring and a placeholder around an inner text field and places that field by
 * insets. updateFrames derives three nested rectangles from the bounds (ring, box and field), and
 * drawing and placement read these, so whatever changes an inset, an offset or the frame ends in
 * updateFrames. setField swaps the inner field, gives it the common look and hooks its focus and
 * editing actions to refresh, because the ring and placeholder belong to this view and must be
 * repainted with them. Subclasses extend the layout by overriding updateFrames.
 */
#include "controls/QVTextField.h"

#include <cmath>

#include "kit/ZVAction.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVTextField.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::Image;

namespace {

// Declared row by row from the top left, the order in which ninePartsNamed fills it; the two must
// change together.
struct NineParts {
    Image topLeft, top, topRight, left, center, right, bottomLeft, bottom, bottomRight;
};

// Appends each place to the prefix: "textbox" reads "textboxTopLeft.png" through
// "textboxBottomRight.png".
NineParts ninePartsNamed(const QString &prefix)
{
    const auto piece = [&prefix](const char *place) { return Image::named(prefix + QLatin1String(place)); };
    return {piece("TopLeft.png"),    piece("TopCenter.png"),    piece("TopRight.png"),
            piece("MiddleLeft.png"), piece("MiddleCenter.png"), piece("MiddleRight.png"),
            piece("BottomLeft.png"), piece("BottomCenter.png"), piece("BottomRight.png")};
}

const Color &textFieldColor()
{
    // Built at the first call rather than at program start, so it does not depend on the order in
    // which static objects are set up.
    static const Color grey = Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
    return grey;
}

} // namespace

// The caller gives the box; the view is larger by the focus ring's band on every side.
QVTextField::QVTextField(const QRectF &box)
    : View(box.adjusted(-focusRingInset().width(), -focusRingInset().height(), focusRingInset().width(),
                        focusRingInset().height())),
      m_clickActions(std::make_unique<ZVActionList>())
{
    // Has to exist before setField, which adds it to the field's action lists. The insets and
    // offsets below must be set by then too, as setField lays the field out.
    m_refreshAction = ZVAction::actionFromTarget(this, &QVTextField::refresh);
    m_fieldInset = defaultFieldInset();
    m_fieldXOffset = 0;
    m_fieldYOffset = -3;
    m_fieldLeftInset = m_fieldInset.width();
    m_fieldRightInset = m_fieldInset.width();
    m_fieldTopInset = m_fieldInset.height();
    m_fieldBottomInset = m_fieldInset.height();
    auto *own = new ZVTextField(QRectF());
    m_ownField = own;
    setField(own);
}

QVTextField::~QVTextField()
{
    // A field waiting outside the view (replaced, not yet deleted) is ours too.
    if (m_ownField && m_ownField->superview() != this)
        delete m_ownField.data();
}

void QVTextField::refresh(QObject *)
{
    setNeedsDisplay(true);
}

void QVTextField::setField(ZVTextField *field)
{
    // Setting the same field again must stop here, or the view's own field would be removed and
    // scheduled for deletion while still in use.
    if (m_field == field)
        return;
    if (m_field) {
        ZVTextField *old = m_field.data();
        // A field handed in from outside is only taken out of the view, not deleted.
        old->removeFromSuperview();
        if (old == m_ownField.data()) {
            // Nobody else holds the field the view made for itself. Later, as
            // the replacement may come from one of its own action lists.
            m_ownField = nullptr;
            old->deleteLater();
        }
    }
    m_field = field;
    // Null is allowed and leaves the view without a field; the methods that use the field check
    // for that.
    if (!field)
        return;
    field->setShadowColor(Color::deviceRGB(1, 1, 1, 1));
    field->setAutoresizingMask(WidthSizable | HeightSizable);
    field->setFont(ZVFonts::helveticaWithSize(12));
    field->setColor(textFieldColor());
    field->setDrawsBackground(false);
    field->setBordered(false);
    field->setLineBreakMode(platform::LineBreakMode::TruncateTail);
    // The view draws the ring of its field itself.
    field->setFocusRingType(platform::View::FocusRingType::None);
    // One shared action serves all five lists, so gaining or losing the focus and beginning,
    // ending or aborting an edit each repaint this view.
    for (ZVActionList *list : {field->becomeActiveActions(), field->resignResponderActions(),
                               field->beginEditingActions(), field->endEditingActions(),
                               field->abortEditingActions()})
        list->addAction(m_refreshAction);
    addSubview(field);
    updateFrames();
}

void QVTextField::setFrame(const QRectF &frame)
{
    View::setFrame(frame);
    // Every change of the frame lays the field out again: the insets, not the
    // field's own autoresizing, decide where it goes.
    updateFrames();
}

// Recomputes everything from the bounds, so it can be called again at will. The rectangles are set
// even without a field.
void QVTextField::updateFrames()
{
    m_focusRingFrame = bounds();
    const QSizeF ring = focusRingInset();
    m_actualFrame = m_focusRingFrame.adjusted(ring.width(), ring.height(), -ring.width(), -ring.height());
    // The bottom inset is added to y, as y counts from the lower edge. A box 100 wide with insets
    // of 3 and 21 leaves a field 76 wide.
    m_fieldFrame = QRectF(m_actualFrame.x() + m_fieldLeftInset, m_actualFrame.y() + m_fieldBottomInset,
                          m_actualFrame.width() - (m_fieldLeftInset + m_fieldRightInset),
                          m_actualFrame.height() - (m_fieldTopInset + m_fieldBottomInset));
    // The offsets move the field without changing its size.
    m_fieldFrame.translate(m_fieldXOffset, m_fieldYOffset);
    if (m_field) {
        m_field->setFrame(m_fieldFrame);
        setNeedsDisplay(true);
    }
}

// Puts the view at the right end of the inset beside the field, keeping its size. With the box's
// right edge at 200 and an inset of 21, the field ends at 179 and a view 20 wide goes from 180 to
// 200. It reads the frames from updateFrames, so that must have run first.
void QVTextField::placeInRightInset(platform::View *view)
{
    QRectF b = view->frame();
    const QRectF f = fieldFrame();
    const QRectF a = actualFrame();
    b.moveLeft(f.x() + f.width() + (fieldRightInset() - b.width()));
    // Centred in the box's height and rounded to a whole point: a view 20 high in a box 25 high is
    // moved by 3, not 2.5.
    b.moveTop(a.y() + std::round(float(a.height() / 2 - b.height() / 2)));
    view->setFrame(b);
}

void QVTextField::mouseUp(const platform::Event &event)
{
    // The click actions may delete this view, in which case the base class must not be called any
    // more.
    QPointer<QVTextField> self(this);
    m_clickActions->inform(this);
    if (!self)
        return;
    View::mouseUp(event);
}

void QVTextField::setShowBorder(bool show)
{
    m_showBorder = show;
    setNeedsDisplay(true);
}

void QVTextField::setPlaceholder(const QString &placeholder)
{
    m_placeholder = placeholder;
    setNeedsDisplay(true);
}

void QVTextField::setFieldYOffset(double offset)
{
    m_fieldYOffset = offset;
    updateFrames();
}

void QVTextField::setFieldLeftInset(double inset)
{
    m_fieldLeftInset = inset;
    updateFrames();
}

void QVTextField::setFieldRightInset(double inset)
{
    m_fieldRightInset = inset;
    updateFrames();
}

void QVTextField::setFieldTopInset(double inset)
{
    m_fieldTopInset = inset;
    updateFrames();
}

void QVTextField::setFieldBottomInset(double inset)
{
    m_fieldBottomInset = inset;
    updateFrames();
}

void QVTextField::resetCursorRects()
{
    // Covers the whole view, the ring's band included; a field that cannot be selected gets no
    // I-beam.
    if (m_field && m_field->isSelectable())
        addCursorRect(bounds(), platform::Cursor::iBeam());
}

// Either sign is enough: a running editor, or the field being the window's first responder. Null
// counts as not focused.
bool QVTextField::isFieldFocused(const ZVTextField *field)
{
    if (!field)
        return false;
    if (field->currentEditor())
        return true;
    const platform::Window *window = field->window();
    return window && window->firstResponder() == static_cast<const platform::Responder *>(field);
}

// Needs no QVTextField object, so QVTextArea draws its box with it as well. The flag has to match
// the coordinates of the view being drawn, which is why that flipped view passes true.
void QVTextField::drawNineParts(const QString &prefix, const QRectF &frame, bool flipped)
{
    const NineParts p = ninePartsNamed(prefix);
    platform::drawNinePartImage(frame, p.topLeft, p.top, p.topRight, p.left, p.center, p.right, p.bottomLeft, p.bottom,
                                p.bottomRight, platform::CompositingOperation::SourceOver, 1.0, flipped);
}

bool QVTextField::isFieldFocused() const
{
    return isFieldFocused(m_field.data());
}

// The focus comes first, then the active look, then the plain border. The placeholder is drawn in
// the unfocused case only, so it disappears as soon as the field gets the focus, even while the
// text is still empty.
void QVTextField::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (context) {
        if (isFieldFocused()) {
            context->fillRect(m_actualFrame, Color::white(), platform::CompositingOperation::SourceOver);
            drawNineParts(QStringLiteral("whiteFR"), m_focusRingFrame, isFlipped());
        } else {
            // The fill stays 2 points inside the box: 96 by 16 for a box of 100 by 20.
            const QRectF inner = m_actualFrame.adjusted(2, 2, -2, -2);
            if (m_active) {
                context->fillRect(inner, Color::white(), platform::CompositingOperation::SourceOver);
                drawNineParts(QStringLiteral("textboxActive"), m_actualFrame, isFlipped());
            } else if (m_showBorder) {
                context->fillRect(inner, Color::white(), platform::CompositingOperation::SourceOver);
                drawNineParts(QStringLiteral("textbox"), m_actualFrame, isFlipped());
            }
            drawPlaceholder();
        }
    }
    // Called last, after the box is painted, and also when there is no graphics context.
    View::drawRect(dirtyRect);
}

void QVTextField::drawPlaceholder()
{
    // Any text in the field hides the placeholder, and one that was not set is skipped.
    if (!m_field || !m_field->text().isEmpty() || m_placeholder.isNull())
        return;
    QRectF rect = m_fieldFrame;
    rect.translate(2, m_fieldYOffset);
    static const Color placeholderColor = Color::deviceRGB(147 / 255.0, 160 / 255.0, 173 / 255.0, 1);
    // Font and shadow colour come from the field, so the placeholder follows a change of either;
    // just the text colour is its own.
    ZVGraphics::drawText(m_placeholder, rect, m_field->font(), 0, placeholderColor, m_field->shadowColor(), -1);
}
