/*
 * Converts rectangles and points between top-down and bottom-up coordinates by mirroring y, about
 * the primary screen's bottom edge or within a window's height.
 */
#include "platform/ui/ScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

double ScreenCoordinates::mirrorLine()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const QRect g = screen->geometry();
    return g.y() + g.height();
}

QRectF ScreenCoordinates::bottomUpFromTopDown(const QRectF &frame)
{
    // The height is taken off because the origin moves to the opposite edge: with the mirror at
    // 1000, y 100 and height 200 give 700, and 700 gives 100 again.
    return QRectF(frame.x(), mirrorLine() - frame.y() - frame.height(), frame.width(), frame.height());
}

QRectF ScreenCoordinates::topDownFromBottomUp(const QRectF &frame)
{
    // The same mirror both ways.
    return bottomUpFromTopDown(frame);
}

QPointF ScreenCoordinates::bottomUpPoint(const QPointF &point)
{
    return QPointF(point.x(), mirrorLine() - point.y());
}

QPointF ScreenCoordinates::topDownPoint(const QPointF &point)
{
    return bottomUpPoint(point);
}

QRectF ScreenCoordinates::baseRectFromWindowRect(const QRectF &rect, double windowHeight)
{
    return QRectF(rect.x(), windowHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

} // namespace platform
