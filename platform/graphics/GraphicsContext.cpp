/*
 * Wraps a QPainter as a drawing destination measured in points, and keeps a per-thread stack
 * through which drawing code finds the current one. State lives in two places: colours, operation,
 * shadow and image smoothing in the context, and transform, clip and render hints in the painter,
 * so saving and restoring move both together. A context without a painter stays usable, but its
 * drawing calls do nothing. Shadow offsets and upright frames are worked out from the orientation
 * given at construction, which the painter's transform has to match.
 */
#include "platform/graphics/GraphicsContext.h"

#include <QLinearGradient>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QRadialGradient>

namespace platform {

namespace {
// Holds plain pointers without owning them; an entry may be null, and each thread sees only its
// own stack.
thread_local std::vector<GraphicsContext *> t_stack;
}

QPainter::CompositionMode toQtCompositionMode(CompositingOperation operation)
{
    switch (operation) {
    case CompositingOperation::Clear: return QPainter::CompositionMode_Clear;
    case CompositingOperation::Copy: return QPainter::CompositionMode_Source;
    case CompositingOperation::SourceOver: return QPainter::CompositionMode_SourceOver;
    case CompositingOperation::SourceIn: return QPainter::CompositionMode_SourceIn;
    case CompositingOperation::SourceOut: return QPainter::CompositionMode_SourceOut;
    case CompositingOperation::SourceAtop: return QPainter::CompositionMode_SourceAtop;
    case CompositingOperation::DestinationOver: return QPainter::CompositionMode_DestinationOver;
    case CompositingOperation::DestinationIn: return QPainter::CompositionMode_DestinationIn;
    case CompositingOperation::DestinationOut: return QPainter::CompositionMode_DestinationOut;
    case CompositingOperation::DestinationAtop: return QPainter::CompositionMode_DestinationAtop;
    case CompositingOperation::Xor: return QPainter::CompositionMode_Xor;
    // Qt has no plus-darker mode; Darken keeps the darker of source and destination instead.
    case CompositingOperation::PlusDarker: return QPainter::CompositionMode_Darken;
    case CompositingOperation::Highlight: return QPainter::CompositionMode_SourceOver;
    case CompositingOperation::PlusLighter: return QPainter::CompositionMode_Plus;
    }
    // Reached only by a value outside the enumerators, for example one cast from an unchecked
    // integer.
    return QPainter::CompositionMode_SourceOver;
}

CompositingOperation compositingOperationFromInt(int value)
{
    // Relies on the enumerators running without gaps from 0 to PlusLighter: 13 is accepted, while
    // 14 and -1 become source-over.
    if (value < 0 || value > int(CompositingOperation::PlusLighter))
        return CompositingOperation::SourceOver;
    return CompositingOperation(value);
}

GraphicsContext::GraphicsContext(QPainter *painter, bool flipped, bool drawingToScreen)
    : m_painter(painter), m_flipped(flipped), m_drawingToScreen(drawingToScreen)
{
    if (m_painter)
        m_baseTransform = m_painter->worldTransform();
}

GraphicsContext::GraphicsContext(QPaintDevice *device, const QSizeF &sizeInPoints, bool flipped,
                                 bool drawingToScreen, double unitsPerPoint)
    : m_flipped(flipped), m_drawingToScreen(drawingToScreen)
{
    if (!device)
        return;
    // If the painter cannot begin on the device, it is dropped and m_painter stays null, so
    // callers can detect the failure through painter().
    m_ownedPainter = std::make_unique<QPainter>();
    if (!m_ownedPainter->begin(device)) {
        m_ownedPainter.reset();
        return;
    }
    m_painter = m_ownedPainter.get();
    m_painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                              | QPainter::TextAntialiasing);
    double scale = unitsPerPoint;
    if (scale <= 0) {
        scale = 1.0;
        // Only paged devices derive the scale from their resolution: at 300 dots per inch, one
        // point becomes 300 / 72, about 4.17 device units. Other devices stay at one unit per
        // point.
        if (dynamic_cast<QPagedPaintDevice *>(device) != nullptr)
            scale = device->logicalDpiX() / 72.0;
    }
    if (scale != 1.0)
        m_painter->scale(scale, scale);
    // Comes after the scaling because the height is in points; flipping first would move the
    // origin by unscaled device units.
    if (!flipped)
        flipPainter(*m_painter, sizeInPoints.height());
    m_baseTransform = m_painter->worldTransform();
}

GraphicsContext::~GraphicsContext()
{
    // A context that goes away while still current must not be found again.
    for (auto &entry : t_stack)
        if (entry == this)
            entry = nullptr;
    // Entries above are nulled, not erased, so pops still to come stay matched with their pushes.
    // Only the destroying thread's stack is searched. The owned painter ends here, so its device
    // must outlive the context.
    if (m_ownedPainter && m_ownedPainter->isActive())
        m_ownedPainter->end();
}

GraphicsContext *GraphicsContext::current()
{
    return t_stack.empty() ? nullptr : t_stack.back();
}

void GraphicsContext::push(GraphicsContext *context)
{
    // Pushing null is allowed and hides the outer context until the matching pop.
    t_stack.push_back(context);
}

void GraphicsContext::pop()
{
    if (!t_stack.empty())
        t_stack.pop_back();
}

void GraphicsContext::saveGraphicsState()
{
    if (GraphicsContext *context = current())
        context->save();
}

void GraphicsContext::restoreGraphicsState()
{
    if (GraphicsContext *context = current())
        context->restore();
}

void GraphicsContext::save()
{
    // The painter's own save does not cover these fields, so they need a stack of their own, kept
    // in step with the painter's.
    m_saved.push_back(m_state);
    if (m_painter)
        m_painter->save();
}

void GraphicsContext::restore()
{
    // An unbalanced restore is ignored rather than emptying the painter's own stack.
    if (m_saved.empty())
        return;
    m_state = m_saved.back();
    m_saved.pop_back();
    if (m_painter)
        m_painter->restore();
}

bool GraphicsContext::shouldAntialias() const
{
    return m_painter && m_painter->testRenderHint(QPainter::Antialiasing);
}

void GraphicsContext::setShouldAntialias(bool on)
{
    // Kept in the painter rather than in m_state, so the painter's restore brings the old setting
    // back.
    if (m_painter)
        m_painter->setRenderHint(QPainter::Antialiasing, on);
}

bool GraphicsContext::smoothImageScaling() const
{
    return m_state.smoothImages;
}

void GraphicsContext::setSmoothImageScaling(bool on)
{
    m_state.smoothImages = on;
}

void GraphicsContext::fillRect(const QRectF &rect)
{
    fillRect(rect, m_state.fill, m_state.operation);
}

void GraphicsContext::fillRect(const QRectF &rect, const Color &color, CompositingOperation operation)
{
    if (!m_painter || !color.isValid())
        return;
    // A rectangle with negative sides is turned round before the empty test: x 10 with width -4
    // becomes x 6 with width 4.
    const QRectF r = rect.normalized();
    if (r.isEmpty())
        return;
    // Keeps the composition mode from leaking into later drawing on the same painter.
    m_painter->save();
    m_painter->setCompositionMode(toQtCompositionMode(operation));
    m_painter->fillRect(r, color.toQColor());
    m_painter->restore();
}

QPointF GraphicsContext::shadowDelta(const QSizeF &offset) const
{
    // A positive offset height means upwards on screen in either orientation. An offset of (2, -3)
    // gives y +3 when flipped and -3 when not, which is visually down both times.
    return QPointF(offset.width(), m_flipped ? -offset.height() : offset.height());
}

void GraphicsContext::drawBlurredRectShadow(const QRectF &rect, const Shadow &shadow)
{
    if (!m_painter || rect.isEmpty())
        return;
    const QColor solid = shadow.color().toQColor();
    QColor clear = solid;
    // Same colour at zero alpha, so the fades change only in opacity.
    clear.setAlpha(0);
    const QRectF box = rect.translated(shadowDelta(shadow.offset()));
    const double blur = shadow.blurRadius();

    m_painter->save();
    m_painter->setPen(Qt::NoPen);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (blur <= 0) {
        m_painter->fillRect(box, solid);
        m_painter->restore();
        return;
    }
    // The shadow fades over the blur radius, centred on the box's edges: a solid
    // core, four edge strips with linear fades and four corners with radial ones.
    const double half = blur / 2.0;
    // With a box from 0 to 100 and a blur of 10, outer runs from -5 to 105 and core from 5 to 95.
    // Each fade is then 10 wide and reaches half strength on the box's edge.
    const QRectF outer = box.adjusted(-half, -half, half, half);
    QRectF core = box.adjusted(half, half, -half, -half);
    // A box narrower than the blur would give a negative width: 6 wide with a blur of 10 gives -4,
    // held at 0.
    if (core.width() < 0)
        core.setWidth(0);
    if (core.height() < 0)
        core.setHeight(0);
    if (!core.isEmpty())
        m_painter->fillRect(core, solid);

    // Fades from solid at the core's edge to clear at the outer edge. The gradient's two points
    // differ in one coordinate only, so the colour is constant along the strip.
    auto strip = [&](const QRectF &area, QPointF from, QPointF to) {
        if (area.isEmpty())
            return;
        QLinearGradient gradient(from, to);
        gradient.setColorAt(0, solid);
        gradient.setColorAt(1, clear);
        m_painter->fillRect(area, gradient);
    };
    strip(QRectF(core.left(), outer.top(), core.width(), core.top() - outer.top()),
          QPointF(0, core.top()), QPointF(0, outer.top()));
    strip(QRectF(core.left(), core.bottom(), core.width(), outer.bottom() - core.bottom()),
          QPointF(0, core.bottom()), QPointF(0, outer.bottom()));
    strip(QRectF(outer.left(), core.top(), core.left() - outer.left(), core.height()),
          QPointF(core.left(), 0), QPointF(outer.left(), 0));
    strip(QRectF(core.right(), core.top(), outer.right() - core.right(), core.height()),
          QPointF(core.right(), 0), QPointF(outer.right(), 0));

    auto corner = [&](const QPointF &centre, const QRectF &area) {
        // Centred on the core's corner with the blur as radius, so along its sides the fade
        // matches the neighbouring strips; beyond the radius the clear end colour continues.
        QRadialGradient gradient(centre, blur);
        gradient.setColorAt(0, solid);
        gradient.setColorAt(1, clear);
        m_painter->fillRect(area, gradient);
    };
    corner(core.topLeft(), QRectF(outer.topLeft(), core.topLeft()));
    corner(core.topRight(), QRectF(QPointF(core.right(), outer.top()), QPointF(outer.right(), core.top())));
    corner(core.bottomLeft(), QRectF(QPointF(outer.left(), core.bottom()), QPointF(core.left(), outer.bottom())));
    corner(core.bottomRight(), QRectF(core.bottomRight(), outer.bottomRight()));
    m_painter->restore();
}

void GraphicsContext::beginUpright(const QRectF &rect)
{
    if (!m_painter)
        return;
    // Uses the painter's stack but not m_saved, so calls to save() and restore() made inside the
    // frame must be balanced before endUpright().
    m_painter->save();
    if (m_flipped) {
        m_painter->translate(rect.x(), rect.y());
    } else {
        // The visual top of an unflipped rectangle is its largest y. For (10, 20, 100, 50) the
        // origin moves to (10, 70), and y 50 in the new frame lands on 20.
        m_painter->translate(rect.x(), rect.y() + rect.height());
        m_painter->scale(1, -1);
    }
}

void GraphicsContext::endUpright()
{
    if (m_painter)
        m_painter->restore();
}

void GraphicsContext::flipPainter(QPainter &painter, double height)
{
    // Maps y to height - y: with a height of 200, y 0 lands at 200 and y 200 at 0. The translation
    // must precede the scale, or it would itself be mirrored.
    painter.translate(0, height);
    painter.scale(1, -1);
}

} // namespace platform
