#pragma once

#include <QPointF>
#include <QRectF>

namespace platform {

// Screen geometry counted the other platform's way: from the bottom-left
// corner of the main screen, y growing upwards, a frame's origin at its
// lower-left corner. Window frames here are top-down; placement rules that
// were worked out bottom-up convert through these functions, which mirror
// about the main screen's bottom edge (so a round trip gives back exactly
// what went in).
class ScreenCoordinates {
public:
    ScreenCoordinates() = delete;

    // The y of the main screen's bottom edge in top-down screen coordinates.
    static double mirrorLine();

    static QRectF bottomUpFromTopDown(const QRectF &frame);
    static QRectF topDownFromBottomUp(const QRectF &frame);
    static QPointF bottomUpPoint(const QPointF &point);
    static QPointF topDownPoint(const QPointF &point);

    // A rectangle in a window's top-down coordinates as the same rectangle in
    // its bottom-up ("base") coordinates, for a window of the given height.
    static QRectF baseRectFromWindowRect(const QRectF &rect, double windowHeight);
};

} // namespace platform
