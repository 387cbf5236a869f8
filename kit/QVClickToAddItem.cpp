/*
 * Draws a clickable strip in layers: the band colour, the two edge lines, the hint and last the
 * base class's own drawing. A mouse release informs the clicked actions only if it falls inside
 * the bounds, while performPress informs them without any position check.
 */
#include "kit/QVClickToAddItem.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"

QVClickToAddItem::QVClickToAddItem(const QRectF &frame)
    : View(frame), m_clickedActions(std::make_unique<ZVActionList>())
{
}

QVClickToAddItem::~QVClickToAddItem() = default;

void QVClickToAddItem::sizeToFit()
{
    setFrame(QRectF(frame().topLeft(), QSizeF(frame().width(), 34)));
}

void QVClickToAddItem::mouseUp(const platform::Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    if (mouseInRect(p, bounds()))
        m_clickedActions->inform(this);
}

bool QVClickToAddItem::performPress()
{
    m_clickedActions->inform(this);
    return true;
}

void QVClickToAddItem::setColor(const platform::Color &color)
{
    m_color = color;
    // The band is painted from the stored colour, so the change shows only once the view is drawn
    // again.
    update();
}

void QVClickToAddItem::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    const QRectF b = bounds();
    const double h = frame().height();
    const auto over = platform::CompositingOperation::SourceOver;
    if (context) {
        // Without a colour the band is left unfilled, but the lines and the hint are still drawn.
        if (m_color)
            context->fillRect(b, m_color, over);
        const platform::Color line = platform::Color::deviceRGB(213 / 255.0, 218 / 255.0, 223 / 255.0, 1);
        context->fillRect(QRectF(0, 0, b.width(), 1), line, over);
        // The view is flipped, so y grows downwards: at a height of 34 this line covers 33 to 34.
        context->fillRect(QRectF(0, h - 1, b.width(), 1), line, over);
    }
    if (!m_text.isNull()) {
        ZVGraphics::drawText(m_text, QRectF(53, b.y(), b.width(), b.height()), ZVFonts::myriadProItalicWithSize(11), 0,
                             platform::Color::deviceRGB(115 / 255.0, 132 / 255.0, 146 / 255.0, 0.5),
                             platform::Color(), 0.0f);
    }
    View::drawRect(dirtyRect);
}
