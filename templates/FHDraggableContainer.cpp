/*
 * Shows one template element on the canvas and lets the user move, resize, restack, copy and
 * remove it. mouseDown() notes the pointer and the frame and looks for a handle among the rects
 * the last drawRect() recorded; mouseDragged() works out every new frame from that starting point
 * with draggedFrame(); mouseUp() has frameChanged() write the result to the element. Until then
 * the view's frame runs ahead of the stored one. Removing hides the element in the store and gets
 * rid of the view. The commands for stacking and copying arrive by name through performAction().
 */
#include "templates/FHDraggableContainer.h"

#include "templates/FHGeometry.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceElementsView.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/FHTemplateDescriptions.h"
#include "templates/FHTemplateNotifications.h"
#include "templates/FHUndoSuspension.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/store/Context.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"

#include <QBrush>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <cmath>
#include <utility>

using platform::CompositingOperation;

FHDraggableContainer::FHDraggableContainer(const QRectF &frame) : platform::View(frame)
{
    // A page shows thousands of elements at once; the canvas draws them.
    setRedrawsWithSuperview(true);
}

FHDraggableContainer::~FHDraggableContainer() = default;

namespace {

// The commands of the context menu and the edit menu, along the responder chain.
using ContainerCommand = void (FHDraggableContainer::*)();

// Both respondsToAction() and performAction() ask this one table, so a command entered here is
// offered and carried out alike. A name not found gives nullptr, and the base class decides.
ContainerCommand containerCommand(const QByteArray &action)
{
    static const std::pair<const char *, ContainerCommand> commands[] = {
        {"sendFront:", &FHDraggableContainer::sendFront},
        {"sendBack:", &FHDraggableContainer::sendBack},
        {"sendForward:", &FHDraggableContainer::sendForward},
        {"sendBackward:", &FHDraggableContainer::sendBackward},
        {"copy:", &FHDraggableContainer::copy},
    };
    for (const auto &[name, command] : commands)
        if (action == name)
            return command;
    return nullptr;
}

} // namespace

bool FHDraggableContainer::respondsToAction(const QByteArray &action) const
{
    return containerCommand(action) || platform::View::respondsToAction(action);
}

bool FHDraggableContainer::performAction(const QByteArray &action, QObject *sender)
{
    if (ContainerCommand command = containerCommand(action)) {
        (this->*command)();
        return true;
    }
    return platform::View::performAction(action, sender);
}

// ---- Geometry ---------------------------------------------------------------

QRectF FHDraggableContainer::getInsideRectFromRect(const QRectF &rect)
{
    // Takes 2 points off the left and top and 3 off the right and bottom: 100 by 50 at the origin
    // becomes 95 by 45 at (2, 2). A rect less than 5 points wide or high comes out with a negative
    // extent.
    return QRectF(rect.x() + 2, rect.y() + 2, rect.width() - 5, rect.height() - 5);
}

QRectF FHDraggableContainer::getInsideRectNoBorderFromRect(const QRectF &rect)
{
    return QRectF(rect.x() + 1, rect.y() + 1, rect.width() - 2, rect.height() - 2);
}

QRectF FHDraggableContainer::getInsideRect() const
{
    return getInsideRectFromRect(bounds());
}

QRectF FHDraggableContainer::getInsideRectNoBorder() const
{
    // Leaves out the one-point edge that drawRect() puts along the inside rect: a view of 100 by
    // 50 gives 93 by 43 at (3, 3).
    return getInsideRectNoBorderFromRect(getInsideRect());
}

// Numbers the handles: 1 to 4 are the corners, going round from the origin, and 5 to 8 the middles
// of the sides, starting with the side at y = 0. Rounding down keeps the middle ones on whole
// points: a width of 101 gives 47, not 47.5. Any other number gives an empty rect.
QRectF FHDraggableContainer::handleRect(int handle, const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    const double midX = std::floor((w - 6) / 2);
    const double midY = std::floor((h - 6) / 2);
    switch (handle) {
    case 1:
        return QRectF(0, 0, HandleSize, HandleSize);
    case 2:
        return QRectF(w - 6, 0, HandleSize, HandleSize);
    case 3:
        return QRectF(w - 6, h - 6, HandleSize, HandleSize);
    case 4:
        return QRectF(0, h - 6, HandleSize, HandleSize);
    case 5:
        return QRectF(midX, 0, HandleSize, HandleSize);
    case 6:
        return QRectF(w - 6, midY, HandleSize, HandleSize);
    case 7:
        return QRectF(midX, h - 6, HandleSize, HandleSize);
    case 8:
        return QRectF(0, midY, HandleSize, HandleSize);
    default:
        return QRectF();
    }
}

// The answer is an index into the cursor shapes of resetCursorRects(), so the two must change
// together. Opposite handles share a kind; corners 1 and 3 fall to the default, 0.
int FHDraggableContainer::cursorKind(int handle)
{
    switch (handle) {
    case 2:
    case 4:
        return 2;
    case 5:
    case 7:
        return 1;
    case 6:
    case 8:
        return 3;
    default:
        return 0;
    }
}

// Leaves out handles that would crowd a small element. Each dimension adds its own set and the
// result is their union: 14 by 30 gets the corners from its width and the corners with 6 and 8
// from its height, so only 5 and 7 are missing; 8 by 8 gets the four side handles and no corner.
QSet<int> FHDraggableContainer::availableCornersForSize(const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    if (w > 17 && h > 17)
        return {1, 2, 3, 4, 5, 6, 7, 8};
    QSet<int> corners;
    if (w < 11)
        corners += {5, 7};
    else if (w < 17)
        corners += {1, 2, 3, 4};
    else
        corners += {1, 2, 3, 4, 5, 7};
    if (h < 11)
        corners += {6, 8};
    else if (h < 17)
        corners += {1, 2, 3, 4};
    else
        corners += {1, 2, 3, 4, 6, 8};
    return corners;
}

QSet<int> FHDraggableContainer::availableCorners() const
{
    return availableCornersForSize(frame().size());
}

bool FHDraggableContainer::pointInRect(const QPointF &p, const QRectF &r)
{
    if (p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height())
        return true;
    // A second, more lenient test in whole tenths of a point, with the far edges included. For a
    // rect from 0 to 6, a point at 6 or 6.05 fails the first test but becomes 60 here, which is
    // still inside; 6.2 becomes 62 and is outside.
    const double px = std::floor(10 * p.x());
    const double py = std::floor(10 * p.y());
    const double rx = std::floor(10 * r.x());
    const double ry = std::floor(10 * r.y());
    return rx <= px && px <= rx + 10 * r.width() && ry <= py && py <= ry + 10 * r.height();
}

// Computes a frame without touching the view: c is the frame when the button went down, dx and dy
// the whole way since then, s the size of the canvas. Each handle moves its own edges and leaves
// the opposite ones: handle 1 on (10, 10, 50, 30) moved by (5, 4) gives (15, 14, 45, 26), with the
// right edge still at 60 and the bottom at 40.
QRectF FHDraggableContainer::draggedFrame(int handle, const QRectF &c, double dx, double dy, const QSizeF &s)
{
    const double m = DragMargin;
    double x = c.x();
    double y = c.y();
    double w = c.width();
    double h = c.height();
    // Limits that keep the right or bottom edge move the left or top edge by
    // the change of size.
    auto leftTo = [&](double newX) {
        // The width has to change first, while x still holds the old edge. From x -20 and width
        // 80, a limit of -5 gives width 65, and the right edge stays at 60.
        w += x - newX;
        x = newX;
    };
    auto topTo = [&](double newY) {
        h += y - newY;
        y = newY;
    };
    auto widthKeepingRight = [&](double newW) {
        // Here x goes first, as it needs the old width.
        x -= newW - w;
        w = newW;
    };
    auto heightKeepingBottom = [&](double newH) {
        y -= newH - h;
        h = newH;
    };
    // The widest and highest the frame may grow while its left and top edges stay put; the right
    // edge then lies at the canvas width plus the margin. Only handles that move the right or
    // bottom edge use these.
    const double maxWidth = s.width() + m - c.x();
    const double maxHeight = s.height() + m - c.y();
    switch (handle) {
    case 1:
        x = c.x() + dx, y = c.y() + dy, w = c.width() - dx, h = c.height() - dy;
        if (x < -m)
            leftTo(-m);
        if (y < -m)
            topTo(-m);
        // The minimum comes after the margin, so it wins where both cannot be met. The same order
        // holds for the other handles.
        if (w < MinimumSize)
            widthKeepingRight(MinimumSize);
        if (h < MinimumSize)
            heightKeepingBottom(MinimumSize);
        break;
    case 2:
        y = c.y() + dy, w = c.width() + dx, h = c.height() - dy;
        if (w > maxWidth)
            w = maxWidth;
        if (y < -m)
            topTo(-m);
        if (w < MinimumSize)
            w = MinimumSize;
        if (h < MinimumSize)
            heightKeepingBottom(MinimumSize);
        break;
    case 3:
        w = c.width() + dx, h = c.height() + dy;
        if (w > maxWidth)
            w = maxWidth;
        if (h > maxHeight)
            h = maxHeight;
        if (w < MinimumSize)
            w = MinimumSize;
        if (h < MinimumSize)
            h = MinimumSize;
        break;
    case 4:
        x = c.x() + dx, w = c.width() - dx, h = c.height() + dy;
        if (x < -m)
            leftTo(-m);
        if (h > maxHeight)
            h = maxHeight;
        if (w < MinimumSize)
            widthKeepingRight(MinimumSize);
        if (h < MinimumSize)
            h = MinimumSize;
        break;
    case 5:
        y = c.y() + dy, h = c.height() - dy;
        if (y < -m)
            topTo(-m);
        if (h < MinimumSize)
            heightKeepingBottom(MinimumSize);
        break;
    case 6:
        w = c.width() + dx;
        if (w > maxWidth)
            w = maxWidth;
        // The two handles that change the width alone have a minimum of their own,
        // MinimumSideWidth; the corners go by MinimumSize.
        if (w < MinimumSideWidth)
            w = MinimumSideWidth;
        break;
    case 7:
        h = c.height() + dy;
        if (h > maxHeight)
            h = maxHeight;
        if (h < MinimumSize)
            h = MinimumSize;
        break;
    case 8:
        x = c.x() + dx, w = c.width() - dx;
        if (x < -m)
            leftTo(-m);
        if (w < MinimumSideWidth)
            widthKeepingRight(MinimumSideWidth);
        break;
    default:
        // A move: the upper limits win for an element larger than the canvas.
        x = c.x() + dx, y = c.y() + dy;
        if (x < -m)
            x = -m;
        if (y < -m)
            y = -m;
        if (x > s.width() + m - c.width())
            x = s.width() + m - c.width();
        if (y > s.height() + m - c.height())
            y = s.height() + m - c.height();
        break;
    }
    return QRectF(x, y, w, h);
}

// ---- Responder ----------------------------------------------------------------

bool FHDraggableContainer::becomeFirstResponder()
{
    // An observer of the notification may delete this view; the guard is then null, and no member
    // may be touched any more.
    QPointer<FHDraggableContainer> guard(this);
    platform::NotificationCenter::defaultCenter().postNotificationName(FHTemplateNotifications::SelectionWillChange,
                                                                       this);
    if (!guard)
        return true;
    if (platform::Window *w = window())
        w->invalidateCursorRectsForView(this);
    return true;
}

bool FHDraggableContainer::resignFirstResponder()
{
    setNeedsDisplay(true);
    if (platform::Window *w = window())
        w->invalidateCursorRectsForView(this);
    return true;
}

FHInvoiceTemplateView *FHDraggableContainer::canvas() const
{
    // Null while the view lies in no superview or in one of another class, so callers have to
    // check.
    return dynamic_cast<FHInvoiceTemplateView *>(superview());
}

// ---- Element ---------------------------------------------------------------------

void FHDraggableContainer::setElementas(FHInvoiceElementClass *element)
{
    // The frame passes from the view to the element here, not the other way round: the view must
    // have its place before the element is set, or the stored frame is overwritten. A null element
    // detaches the view, and frameChanged() then does nothing.
    m_element = element;
    if (element)
        frameChanged();
}

void FHDraggableContainer::setTag(int tag)
{
    m_tag = tag;
    setNeedsDisplay(true);
}

void FHDraggableContainer::frameChanged()
{
    if (!m_element)
        return;
    const QString text = FHGeometry::stringFromRect(frame());
    // Frames are compared in their stored text form. When they are equal nothing is written and no
    // preview update is asked for, so calling this too often does no harm.
    if (m_element->valueForKey(QStringLiteral("frame")).toString() == text)
        return;
    m_element->setValueForKey(text, QStringLiteral("frame"));
    postPreviewNeedsUpdate();
}

void FHDraggableContainer::postPreviewNeedsUpdate()
{
    platform::NotificationCenter::defaultCenter().postNotificationName(FHTemplateNotifications::PreviewImageNeedsUpdate,
                                                                       this);
}

// ---- Drawing -----------------------------------------------------------------

bool FHDraggableContainer::drawBorder() const
{
    return platform::View::isDrawingToScreen();
}

// Draws nothing itself. drawRect() calls it after the dashed edges and before the handles, so
// anything drawn here lies over the former and under the latter.
void FHDraggableContainer::drawSubview() {}

namespace {

// A dotted edge along one side; drawn in code when the artwork is missing.
// The tiles of the dashed edge, looked up once: a page draws four edges for
// each of its thousands of elements, and a name that finds no picture would
// have the resource folders searched again for every edge drawn.
const platform::Image &edgeTile(bool horizontal)
{
    static const platform::Image across = platform::Image::named(QStringLiteral("punktyrash.png"));
    static const platform::Image down = platform::Image::named(QStringLiteral("punktyrasv.png"));
    return horizontal ? across : down;
}

// One dash and one gap, two points each, along the strip.
QBrush dashBrush(bool horizontal)
{
    QImage tile(horizontal ? QSize(4, 1) : QSize(1, 4), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so the gap must be cleared explicitly.
    tile.fill(Qt::transparent);
    const QColor ink = platform::Color::fromBytes(120, 128, 140).toQColor();
    for (int at = 0; at < 2; ++at)
        tile.setPixelColor(horizontal ? QPoint(at, 0) : QPoint(0, at), ink);
    return QBrush(tile);
}

void drawDashedEdge(const QRectF &strip, bool horizontal)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context || strip.isEmpty())
        return;
    const platform::Image &tile = edgeTile(horizontal);
    if (tile.isValid()) {
        const double step = horizontal ? tile.size().width() : tile.size().height();
        // A step of 0 would keep the loop below from ever advancing.
        if (step <= 0)
            return;
        const double length = horizontal ? strip.width() : strip.height();
        for (double at = 0; at < length; at += step) {
            // The last tile is cut, not squeezed: a strip of 10 with tiles of 4 is drawn in pieces
            // of 4, 4 and 2, and the source rect is shortened by the same amount.
            const double piece = std::min(step, length - at);
            const QRectF to = horizontal ? QRectF(strip.x() + at, strip.y(), piece, strip.height())
                                         : QRectF(strip.x(), strip.y() + at, strip.width(), piece);
            const QRectF from = horizontal ? QRectF(0, 0, piece, tile.size().height())
                                           : QRectF(0, 0, tile.size().width(), piece);
            tile.drawInRect(to, from, CompositingOperation::SourceOver, 1.0, true);
        }
        return;
    }
    // Dashes of two points two points apart from the strip's start, filled
    // at once with a brush of one dash and one gap: a page fills four strips
    // for each of its thousands of elements.
    QPainter *painter = context->painter();
    if (!painter)
        return;
    static const QBrush across = dashBrush(true);
    static const QBrush down = dashBrush(false);
    QBrush brush = horizontal ? across : down;
    // A textured brush is anchored to the painter's origin, not to the rect it fills; without the
    // shift the dashes would start at a different phase on each strip. The shift is set on a copy,
    // which leaves the shared static brushes as they were.
    brush.setTransform(QTransform::fromTranslate(strip.x(), strip.y()));
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(strip, brush);
    painter->restore();
}

} // namespace

void FHDraggableContainer::drawRect(const QRectF &)
{
    const QRectF inside = getInsideRect();
    if (drawBorder()) {
        drawDashedEdge(QRectF(inside.x(), inside.y(), 1, inside.height()), false);
        drawDashedEdge(QRectF(inside.x() + inside.width() - 1, inside.y(), 1, inside.height()), false);
        drawDashedEdge(QRectF(inside.x(), inside.y(), inside.width(), 1), true);
        drawDashedEdge(QRectF(inside.x(), inside.y() + inside.height() - 1, inside.width(), 1), true);
    }
    drawSubview();
    // The three lists are rebuilt at every drawing, and mouseDown() and resetCursorRects() read
    // what the last one left. An element that is not selected leaves them empty, so none of its
    // handles can be caught.
    m_allCornerRects.clear();
    m_cornerRects.clear();
    m_cornerTypes.clear();
    if (!m_isSelected)
        return;
    // A picture of the page (its preview, a print) shows the element alone:
    // the handles are the editor's, drawn on the screen only, though their
    // places are known either way.
    const bool onScreen = platform::View::isDrawingToScreen();
    const QSet<int> available = availableCorners();
    for (int handle = 1; handle <= 8; ++handle) {
        const QRectF rect = handleRect(handle, frame().size());
        // This list takes all eight rects, available or not, because mouseDown() derives the
        // handle's number from the index. The other two lists take the available handles only and
        // must stay in step with each other.
        m_allCornerRects.append(FHGeometry::stringFromRect(rect));
        if (available.contains(handle)) {
            // drawCornerPointInRect() records the rect itself; off the screen it is not called, so
            // the rect is recorded here instead.
            if (onScreen)
                drawCornerPointInRect(rect);
            else
                m_cornerRects.append(FHGeometry::stringFromRect(rect));
            m_cornerTypes.append(cursorKind(handle));
        }
    }
}

void FHDraggableContainer::drawCornerPointInRect(const QRectF &rect)
{
    const platform::Image square = platform::Image::named(QStringLiteral("kvadratas.png"));
    if (square.isValid()) {
        square.drawInRect(rect, QRectF(), CompositingOperation::SourceOver, 1.0, true);
    } else if (platform::GraphicsContext *context = platform::GraphicsContext::current()) {
        // Without the artwork a handle is a dark square with a white one laid over it, one point
        // smaller on each side.
        context->fillRect(rect, platform::Color::fromBytes(52, 64, 80), CompositingOperation::SourceOver);
        context->fillRect(rect.adjusted(1, 1, -1, -1), platform::Color::white(), CompositingOperation::SourceOver);
    }
    m_cornerRects.append(FHGeometry::stringFromRect(rect));
}

void FHDraggableContainer::resetCursorRects()
{
    platform::View::resetCursorRects();
    // In the order of the numbers cursorKind() gives, 0 to 3.
    static const Qt::CursorShape shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                             Qt::SizeHorCursor};
    for (qsizetype i = 0; i < m_cornerRects.size(); ++i) {
        const int kind = i < m_cornerTypes.size() ? m_cornerTypes.at(i) : 0;
        const QCursor cursor(kind >= 0 && kind <= 3 ? shapes[kind] : Qt::SizeVerCursor);
        addCursorRect(FHGeometry::rectFromString(m_cornerRects.at(i)), cursor);
    }
}

// ---- Mouse and keys ---------------------------------------------------------------

void FHDraggableContainer::doubleClickAction() {}

void FHDraggableContainer::mouseDown(const platform::Event &event)
{
    // Both are noted before any of the returns below, since mouseDragged() measures from them
    // however this click ends.
    m_dragPoint = event.locationInWindow();
    m_clickRect = frame();
    platform::Window *w = window();
    // A click on an element that is not the first responder yet picks no handle, even if it lands
    // on one.
    if (!w || w->firstResponder() != this) {
        m_clickedCorner = 0;
        return;
    }
    if (event.clickCount() >= 2) {
        // The double-click action may delete the view, so the base class is called only if it is
        // still there.
        QPointer<FHDraggableContainer> guard(this);
        doubleClickAction();
        if (guard)
            platform::View::mouseDown(event);
        return;
    }
    const QPointF point = convertPointFromView(m_dragPoint, nullptr);
    m_clickedCorner = 0;
    const QSet<int> available = availableCorners();
    // The loop runs on after a hit: where two handles both hold the point, the one with the higher
    // number is taken. Index i stands for handle i + 1, which leaves 0 free to mean a move.
    for (qsizetype i = 0; i < m_allCornerRects.size(); ++i)
        if (available.contains(int(i) + 1) && pointInRect(point, FHGeometry::rectFromString(m_allCornerRects.at(i))))
            m_clickedCorner = int(i) + 1;
    if (m_clickedCorner == 0) {
        w->makeFirstResponder(this);
        return;
    }
    // Keeps the cursor from changing as the pointer crosses other areas during the resize;
    // mouseUp() switches the rects on again.
    w->disableCursorRects();
    platform::View::mouseDown(event);
}

void FHDraggableContainer::mouseDragged(const platform::Event &event)
{
    platform::View::mouseDragged(event);
    platform::Window *w = window();
    if (!w || w->firstResponder() != this)
        return;
    // The distance is taken from where the button went down, not from the previous event. Limits
    // therefore do not add up: a drag past the margin and back again brings the element to where
    // the pointer is.
    const QPointF p = event.locationInWindow();
    // Window coordinates run top-down here: moving down is a positive dy.
    const double dx = double(float(p.x() - m_dragPoint.x()));
    const double dy = double(float(p.y() - m_dragPoint.y()));
    const QSizeF canvasSize = superview() ? superview()->frame().size() : QSizeF();
    // Needed after setFrame(), to have the place the element left redrawn as well.
    const QRectF before = frame();
    if (m_clickedCorner != 0 && availableCorners().contains(m_clickedCorner)) {
        w->disableCursorRects();
        setFrame(draggedFrame(m_clickedCorner, m_clickRect, dx, dy, canvasSize));
    } else {
        setFrame(draggedFrame(0, m_clickRect, dx, dy, canvasSize));
    }
    setNeedsDisplay(true);
    // Only where the element was and is now is drawn again.
    if (superview())
        superview()->setNeedsDisplayInRect(before.united(frame()).adjusted(-1, -1, 1, 1));
}

void FHDraggableContainer::mouseUp(const platform::Event &event)
{
    // The base class may let something delete the view while it handles the event; nothing of the
    // view is used after that.
    QPointer<FHDraggableContainer> guard(this);
    platform::View::mouseUp(event);
    if (!guard)
        return;
    m_clickedCorner = 0;
    if (platform::Window *w = window())
        w->enableCursorRects();
    // Only a frame moved or resized changes the element, and so the page's
    // preview: a click that selects writes nothing.
    frameChanged();
}

void FHDraggableContainer::keyDown(const platform::Event &event)
{
    if (event.keyCode() == platform::Event::KeyDelete || event.keyCode() == platform::Event::KeyForwardDelete) {
        removeFromView();
        return;
    }
    platform::View::keyDown(event);
}

void FHDraggableContainer::removeFromView()
{
    // Fetched before anything else, because canvas() goes by the superview, which is gone after
    // removeFromSuperview().
    QPointer<FHInvoiceTemplateView> board = canvas();
    if (platform::Window *w = window())
        if (board)
            w->makeFirstResponder(board);
    if (m_element) {
        // The element stays in the store and is only marked as hidden. The inner block ends the
        // suspension right after that change.
        FHUndoSuspension suspension(m_element->managedObjectContext());
        m_element->setIsHidden(true);
    }
    setIsSelected(false);
    removeFromSuperview();
    hide();
    if (board) {
        // Comes after the removal, so that the order is saved without this view in it.
        board->saveSubviewsOrder();
        if (FHInvoiceElementsView *palette = board->elementsView())
            palette->updateAllActiveItems();
        board->setNeedsDisplay(true);
    }
    // The element is let go this late because willRemoveFromSuperview() still needs it to write
    // the order number.
    setElementas(nullptr);
    // Deletion waits for the event loop: this method also runs from the view's own keyDown(),
    // which must be able to return into a living object.
    deleteLater();
}

// ---- Stacking order -----------------------------------------------------------

void FHDraggableContainer::moveInCanvas(int steps)
{
    platform::View *board = superview();
    if (!board)
        return;
    const QList<platform::View *> views = board->subviews();
    const qsizetype index = views.indexOf(this);
    if (index < 0)
        return;
    // Steps count places in the list of subviews, with INT_MAX and INT_MIN standing for its two
    // ends. Of five views, the one at 3 goes to 4 with a step of 1; the one at 4 is clamped back
    // to 4 and nothing happens.
    qsizetype target = index + steps;
    if (steps == INT_MAX)
        target = views.size() - 1;
    else if (steps == INT_MIN)
        target = 0;
    target = std::clamp<qsizetype>(target, 0, views.size() - 1);
    if (target == index)
        return;
    // Taking the view out shifts those behind it down by one, so going up it must be put above the
    // target to land on the target's index: in A, B, C, D, moving A to 2 puts it above C and gives
    // B, C, A, D. Going down, nothing before the target shifts, and below it is right.
    if (target > index)
        board->addSubview(this, Ordering::Above, views.at(target));
    else
        board->addSubview(this, Ordering::Below, views.at(target));
    board->setNeedsDisplay(true);
}

void FHDraggableContainer::sendBack()
{
    moveInCanvas(INT_MIN);
}

void FHDraggableContainer::sendFront()
{
    moveInCanvas(INT_MAX);
}

void FHDraggableContainer::sendBackward()
{
    moveInCanvas(-1);
}

void FHDraggableContainer::sendForward()
{
    moveInCanvas(1);
}

platform::Menu *FHDraggableContainer::menuForEvent(const platform::Event &)
{
    auto *menu = new platform::Menu();
    const struct {
        const char *title;
        const char *action;
    } entries[] = {{"Send To Front", "sendFront:"},
                   {"Send To Back", "sendBack:"},
                   {"Send Forward", "sendForward:"},
                   {"Send Backward", "sendBackward:"}};
    for (const auto &entry : entries) {
        auto *item = new platform::MenuItem(platform::localized(QString::fromLatin1(entry.title)),
                                            QByteArray(entry.action));
        // The action names are those of the table in containerCommand(), and with this view as the
        // target a chosen item comes back through performAction().
        item->setTarget(this);
        menu->addItem(item);
    }
    // The menu goes when the view goes.
    QObject::connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
    return menu;
}

void FHDraggableContainer::saveOrderNr()
{
    if (!m_element || !m_element->managedObjectContext() || !superview())
        return;
    FHUndoSuspension suspension(m_element->managedObjectContext());
    // This is the highest index in the superview, not the view's own: with six subviews it is 5.
    // It is written only when it differs, so an unchanged element is not marked as modified.
    const qint64 top = qint64(superview()->subviews().size()) - 1;
    if (m_element->orderNr() != top)
        m_element->setOrderNr(top);
    // Called while the suspension still stands, so that the change is worked through before it
    // ends.
    m_element->managedObjectContext()->processPendingChanges();
}

void FHDraggableContainer::willRemoveFromSuperview()
{
    // The view must still have its superview here, as saveOrderNr() counts the subviews and does
    // nothing without one.
    saveOrderNr();
}

// ---- Text attributes and copying ---------------------------------------------------

void FHDraggableContainer::changeFont(const FontConversion &convert)
{
    if (!m_element || !convert)
        return;
    platform::TextAttributes attributes = m_element->getAttributes();
    // An element without a font starts from the system font at 12 points, so the conversion has
    // something to work on. The other attributes are written back as they were read.
    const platform::Font current = !attributes.font.isNull() ? attributes.font : platform::Font::systemFont(12);
    attributes.font = convert(current);
    m_element->setAttributes(attributes);
    setNeedsDisplay(true);
    postPreviewNeedsUpdate();
}

void FHDraggableContainer::changeAttributes(const AttributesConversion &convert)
{
    if (!m_element || !convert)
        return;
    m_element->setAttributes(convert(m_element->getAttributes()));
    setNeedsDisplay(true);
    postPreviewNeedsUpdate();
}

void FHDraggableContainer::copy()
{
    platform::Pasteboard pasteboard;
    // The type is declared even when there is no element or no data to go with it, and the
    // clipboard's former content is replaced in that case too.
    pasteboard.declareTypes({FHTemplateDescriptions::ElementCopyType}, this);
    if (m_element) {
        const QByteArray data = FHTemplateDescriptions::archivedDescription(m_element->getDescriptionDict());
        if (!data.isEmpty())
            pasteboard.setData(data, FHTemplateDescriptions::ElementCopyType);
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(pasteboard.takeMimeData());
}
