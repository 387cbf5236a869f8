/*
 * Gives a time field blue artwork by putting two image views behind its text and choosing their
 * pictures while drawing. The base class supplies the geometry, the focus state and the inner
 * field; updateImages combines these with the composed images of QVBlueTextField and remembers
 * look and size to avoid repeated work.
 */
#include "controls/QVBlueTimeField.h"

#include <cmath>

#include "controls/QVBlueTextField.h"
#include "controls/QVTimeTextField.h"
#include "kit/ZVFonts.h"
#include "kit/ZVImage.h"
#include "platform/graphics/Color.h"

// The height of the given box is ignored: a box of 80 by 30 makes a field of 80 by 21.
QVBlueTimeField::QVBlueTimeField(const QRectF &box) : QVTimeField(QRectF(box.x(), box.y(), box.width(), 21))
{
    m_fieldPlaceholder = new ZVImage(actualFrame());
    m_fieldPlaceholder->setAutoresizingMask(WidthSizable | HeightSizable);
    addSubview(m_fieldPlaceholder, Ordering::Below, nullptr);
    m_background = new ZVImage(actualFrame());
    m_background->setAutoresizingMask(WidthSizable | HeightSizable);
    addSubview(m_background, Ordering::Below, nullptr);

    if (ZVTextField *inner = field()) {
        inner->setFont(ZVFonts::helveticaWithSize(12));
        inner->setColor(platform::Color::deviceRGB(1, 1, 1, 1));
        inner->setShadowColor(platform::Color());
        inner->setTextAlignment(1);
    }
    m_showFieldPlaceholder = false;
    setFieldRightInset(6);
    setFieldLeftInset(6);
    setFieldTopInset(-1);
}

QVBlueTimeField::~QVBlueTimeField() = default;

void QVBlueTimeField::setShowFieldPlaceholder(bool show)
{
    m_showFieldPlaceholder = show;
    setNeedsDisplay(true);
}

void QVBlueTimeField::updateImages()
{
    // A new image makes its view draw again, and this view with it: images
    // are composed only when the look or the size changed.
    if (isFieldFocused()) {
        const QRectF ring = focusRingFrame();
        // The frame is set on every pass, outside the size check, because the ring and the box use
        // different rectangles for the same view.
        m_background->setFrame(ring);
        if (m_backgroundLook != Look::FocusRing || m_backgroundSize != ring.size()) {
            m_background->setImage(QVBlueTextField::focusRingImage(ring.size(), isFlipped()));
            m_backgroundLook = Look::FocusRing;
            m_backgroundSize = ring.size();
        }
    } else if (showBorder() || active()) {
        const QRectF box = actualFrame();
        m_background->setFrame(box);
        if (m_backgroundLook != Look::Background || m_backgroundSize != box.size()) {
            m_background->setImage(
                QVBlueTextField::backgroundImage(int(std::trunc(box.width())), m_background->isFlipped()));
            m_backgroundLook = Look::Background;
            m_backgroundSize = box.size();
        }
    } else if (m_showFieldPlaceholder) {
        const QRectF box = actualFrame();
        m_fieldPlaceholder->setFrame(box);
        if (m_placeholderSize != box.size()) {
            m_fieldPlaceholder->setImage(QVBlueTextField::placeholderBoxImage(box.size(), m_fieldPlaceholder->isFlipped()));
            m_placeholderSize = box.size();
        }
    }
}

// Does not call the base class's drawing, as the image views supply the box and ring. The
// placeholder text is left out during editing.
void QVBlueTimeField::drawRect(const QRectF &)
{
    updateImages();
    if (!isFieldFocused())
        drawPlaceholder();
}
