#pragma once

#include <QRectF>
#include <utility>
#include <vector>

#include "platform/graphics/Color.h"

namespace platform {

class BezierPath;

// A linear colour gradient, drawn at an angle across a rectangle or a path.
// The angle is in degrees, counter-clockwise in the context's own coordinates:
// 0 runs from left to right, 90 from the bottom up in an unflipped context (and
// from the top down in a flipped one, whose y axis points down).
class Gradient {
public:
    Gradient() = default;
    Gradient(const Color &start, const Color &end);
    // Colours at locations between 0 and 1, in any order.
    explicit Gradient(const std::vector<std::pair<Color, double>> &stops);

    bool isValid() const { return !m_stops.empty(); }
    int numberOfColorStops() const { return int(m_stops.size()); }
    Color interpolatedColorAtLocation(double location) const;

    void drawInRect(const QRectF &rect, double angle) const;
    void drawInBezierPath(const BezierPath &path, double angle) const;

private:
    void drawClipped(const QRectF &rect, double angle, const BezierPath *clip) const;

    std::vector<std::pair<Color, double>> m_stops;
};

} // namespace platform
