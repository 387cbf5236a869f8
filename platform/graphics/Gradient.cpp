/*
 * Holds colour stops and either computes the colour at one location or paints them along an angled
 * axis. The constructors drop invalid colours and leave the stops sorted within 0 to 1, which the
 * interpolation relies on. Both drawing methods end in drawClipped(), where the rectangle sets the
 * axis and an optional path sets the area filled. Painting goes to the current graphics context,
 * and nothing is drawn without one.
 */
#include "platform/graphics/Gradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {

Gradient::Gradient(const Color &start, const Color &end)
{
    if (start.isValid() && end.isValid())
        m_stops = {{start, 0.0}, {end, 1.0}};
}

Gradient::Gradient(const std::vector<std::pair<Color, double>> &stops)
{
    for (const auto &stop : stops)
        if (stop.first.isValid())
            m_stops.emplace_back(stop.first, std::clamp(stop.second, 0.0, 1.0));
    // The stable sort keeps stops at one location in the order given, so the last of them is where
    // the blend to the next location starts.
    std::stable_sort(m_stops.begin(), m_stops.end(),
                     [](const auto &a, const auto &b) { return a.second < b.second; });
}

Color Gradient::interpolatedColorAtLocation(double location) const
{
    if (m_stops.empty())
        return Color();
    if (location <= m_stops.front().second)
        return m_stops.front().first;
    for (size_t i = 1; i < m_stops.size(); ++i) {
        const auto &a = m_stops[i - 1];
        const auto &b = m_stops[i];
        if (location <= b.second) {
            // With stops at 0.2 and 0.6, location 0.3 is a quarter of the way: (0.3 - 0.2) / 0.4 =
            // 0.25.
            const double span = b.second - a.second;
            return span <= 0 ? b.first : a.first.blended((location - a.second) / span, b.first);
        }
    }
    return m_stops.back().first;
}

void Gradient::drawInRect(const QRectF &rect, double angle) const
{
    drawClipped(rect, angle, nullptr);
}

void Gradient::drawInBezierPath(const BezierPath &path, double angle) const
{
    drawClipped(path.bounds(), angle, &path);
}

void Gradient::drawClipped(const QRectF &rect, double angle, const BezierPath *clip) const
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !context->painter() || m_stops.empty() || rect.isEmpty())
        return;
    // The gradient's axis passes through the rectangle's centre; its ends are
    // where the lines through the farthest corners, perpendicular to the axis,
    // cross it, so that the first and last colours just touch the corners.
    const double radians = angle * M_PI / 180.0;
    const QPointF direction(std::cos(radians), std::sin(radians));
    const QPointF centre = rect.center();
    // Half the length of the axis. A rectangle of 200 by 100 gives 100 at 0 degrees, 50 at 90
    // degrees and about 106 at 45 degrees.
    const double reach = std::abs(direction.x()) * rect.width() / 2.0 + std::abs(direction.y()) * rect.height() / 2.0;
    QLinearGradient gradient(centre - direction * reach, centre + direction * reach);
    for (const auto &stop : m_stops)
        gradient.setColorAt(stop.second, stop.first.toQColor());

    QPainter *painter = context->painter();
    painter->save();
    painter->setCompositionMode(toQtCompositionMode(context->compositingOperation()));
    if (clip)
        painter->fillPath(clip->painterPath(), gradient);
    else
        painter->fillRect(rect, gradient);
    painter->restore();
}

} // namespace platform
