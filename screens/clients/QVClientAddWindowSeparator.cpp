/*
 * Paints a dotted line by filling one-point-wide bars, as tall as the view, at the positions
 * dotPositions computes from the width.
 */
#include "screens/clients/QVClientAddWindowSeparator.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

QVClientAddWindowSeparator::QVClientAddWindowSeparator(const QRectF &frame) : platform::View(frame) {}

QVClientAddWindowSeparator::~QVClientAddWindowSeparator() = default;

QList<int> QVClientAddWindowSeparator::dotPositions(double width)
{
    // Dots sit at the even positions below the width: 5 gives 0, 2 and 4, and so does 6. A width
    // of zero or less gives no dots.
    QList<int> positions;
    for (int x = 0; x < width; x += 2)
        positions.append(x);
    return positions;
}

void QVClientAddWindowSeparator::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    const QRectF b = bounds();
    const platform::Color grey = platform::Color::deviceRGB(190 / 255.0, 190 / 255.0, 190 / 255.0, 1);
    for (int x : dotPositions(b.width()))
        context->fillRect(QRectF(x, b.y(), 1, b.height()), grey, platform::CompositingOperation::SourceOver);
}
