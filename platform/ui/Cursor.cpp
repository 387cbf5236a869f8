#include "platform/ui/Cursor.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <QPainterPath>
#include <QPixmap>

namespace platform {

namespace {

// A bar with one arrow head pointing left (-1) or right (+1), outlined in
// white so that it shows on dark and light backgrounds alike.
QCursor oneWayResizeCursor(int direction)
{
    const int size = 24;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const double c = size / 2.0;
        QPainterPath path;
        // The bar the column edge is.
        path.addRect(c - 1.5, 4, 3, size - 8);
        // The arrow: a shaft and a head on the side the edge may move to.
        const double tip = c + direction * 9.0;
        const double base = c + direction * 3.0;
        path.addRect(std::min(base, c + direction * 5.5), c - 1, std::abs(c + direction * 5.5 - base), 2);
        QPainterPath head;
        head.moveTo(tip, c);
        head.lineTo(c + direction * 5.0, c - 4.5);
        head.lineTo(c + direction * 5.0, c + 4.5);
        head.closeSubpath();
        path.addPath(head);
        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        p.fillPath(path, Qt::black);
    }
    return QCursor(pixmap, size / 2, size / 2);
}

} // namespace

QCursor Cursor::arrow()
{
    return QCursor(Qt::ArrowCursor);
}

QCursor Cursor::pointingHand()
{
    return QCursor(Qt::PointingHandCursor);
}

QCursor Cursor::iBeam()
{
    return QCursor(Qt::IBeamCursor);
}

QCursor Cursor::resizeLeftRight()
{
    return QCursor(Qt::SplitHCursor);
}

QCursor Cursor::resizeLeft()
{
    static const QCursor cursor = oneWayResizeCursor(-1);
    return cursor;
}

QCursor Cursor::resizeRight()
{
    static const QCursor cursor = oneWayResizeCursor(+1);
    return cursor;
}

QCursor Cursor::closedHand()
{
    return QCursor(Qt::ClosedHandCursor);
}

QCursor Cursor::openHand()
{
    return QCursor(Qt::OpenHandCursor);
}

} // namespace platform
