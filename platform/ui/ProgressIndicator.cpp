/*
 * Draws a value as a partly filled rounded bar. The setters store what they are given and ask for
 * a redraw; limits are applied in fraction(), which drawRect() turns into a width.
 */
#include "platform/ui/ProgressIndicator.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

ProgressIndicator::ProgressIndicator(const QRectF &frame) : View(frame) {}

ProgressIndicator::~ProgressIndicator() = default;

void ProgressIndicator::setMinValue(double value)
{
    m_minValue = value;
    setNeedsDisplay();
}

void ProgressIndicator::setMaxValue(double value)
{
    m_maxValue = value;
    setNeedsDisplay();
}

void ProgressIndicator::setDoubleValue(double value)
{
    m_value = value;
    setNeedsDisplay();
}

void ProgressIndicator::incrementBy(double delta)
{
    // The sum is kept unclamped: from 100 of 100, adding 10 stores 110, which still draws full,
    // and taking 10 away returns to 100.
    setDoubleValue(m_value + delta);
}

double ProgressIndicator::fraction() const
{
    const double range = m_maxValue - m_minValue;
    // Written as a negation so that a NaN range is refused along with an empty or reversed one,
    // before the division.
    if (!(range > 0) || !std::isfinite(m_value))
        return 0;
    // With a range of 20 to 120, a value of 45 gives 25 / 100, or 0.25.
    return std::clamp((m_value - m_minValue) / range, 0.0, 1.0);
}

void ProgressIndicator::drawRect(const QRectF &)
{
    GraphicsContext *context = GraphicsContext::current();
    QPainter *painter = context ? context->painter() : nullptr;
    if (!painter)
        return;
    // A bar of the usual height, centred in whatever frame it was given.
    const QRectF b = bounds();
    const double height = std::min(b.height(), 8.0);
    const QRectF track(b.left() + 0.5, b.center().y() - height / 2, std::max(0.0, b.width() - 1), height);
    const double radius = height / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter->setBrush(QColor(0, 0, 0, 20));
    painter->drawRoundedRect(track, radius, radius);
    const double filled = track.width() * fraction();
    if (filled > 0) {
        QPainterPath clip;
        clip.addRect(QRectF(track.left(), track.top() - 1, filled, track.height() + 2));
        // The whole track shape is painted again through a clip, so the left end stays round and a
        // small fill follows its curve. For a frame 201 wide, a quarter shows the first 50 of 200.
        painter->setClipPath(clip, Qt::IntersectClip);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(48, 123, 246));
        painter->drawRoundedRect(track, radius, radius);
    }
    painter->restore();
}

} // namespace platform
