/*
 * Draws one fixed-height entry that the pop-up stacks among its rows. The direction chosen at
 * construction selects the artwork, or nothing for a gap, while the height given there is restored
 * at each sizeToFit.
 */
#include "templates/QVTemplateStylePopUpArrow.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

QVTemplateStylePopUpArrow::QVTemplateStylePopUpArrow(Direction direction, double height)
    : platform::View(QRectF(0, 0, 155, height)), m_direction(direction), m_height(height)
{
}

void QVTemplateStylePopUpArrow::sizeToFit()
{
    // Keeps a width given by the layout and falls back to 155 when there is none.
    setFrameSize(QSizeF(frame().width() > 0 ? frame().width() : 155, m_height));
}

void QVTemplateStylePopUpArrow::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc || m_direction == Direction::None)
        return;
    const bool up = m_direction == Direction::Up;
    // Centred in the 155 wide entry: 73 + 9 / 2 = 77.5.
    const QRectF place(73, up ? 7 : 10, 9, 6);
    const platform::Image artwork =
        platform::Image::named(up ? QStringLiteral("templatePopUpUp.png") : QStringLiteral("templatePopUpDown.png"));
    if (artwork.isValid()) {
        artwork.drawInRect(place, QRectF(), platform::CompositingOperation::SourceOver, 1.0, true);
        return;
    }
    // Without the artwork a white triangle fills the same place; pointing up, its base runs from
    // (73, 13) to (82, 13) and its tip is at (77.5, 7).
    platform::BezierPath path;
    if (up) {
        path.moveTo(QPointF(place.left(), place.bottom()));
        path.lineTo(QPointF(place.right(), place.bottom()));
        path.lineTo(QPointF(place.center().x(), place.top()));
    } else {
        path.moveTo(QPointF(place.left(), place.top()));
        path.lineTo(QPointF(place.right(), place.top()));
        path.lineTo(QPointF(place.center().x(), place.bottom()));
    }
    path.closePath();
    gc->setFillColor(platform::Color::white());
    path.fill();
}
