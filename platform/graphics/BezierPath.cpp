/*
 * Collects lines, curves and shapes in a QPainterPath and draws them, or clips with them, through
 * the current GraphicsContext. The context supplies the painter, colours, shadow and compositing
 * operation at the moment of drawing; the path itself holds only geometry, winding rule and line
 * settings, which pen() turns into a QPen for stroke(). Drawing saves and restores the painter's
 * state, while a clip stays on the painter after the call. Without a current context, drawing and
 * clipping do nothing.
 */
#include "platform/graphics/BezierPath.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {

BezierPath BezierPath::rect(const QRectF &rect)
{
    BezierPath path;
    path.appendRect(rect);
    return path;
}

BezierPath BezierPath::oval(const QRectF &rect)
{
    BezierPath path;
    path.appendOval(rect);
    return path;
}

BezierPath BezierPath::roundedRect(const QRectF &rect, double xRadius, double yRadius)
{
    BezierPath path;
    path.appendRoundedRect(rect, xRadius, yRadius);
    return path;
}

void BezierPath::fillRect(const QRectF &rect)
{
    if (GraphicsContext *context = GraphicsContext::current())
        context->fillRect(rect);
}

void BezierPath::strokeRect(const QRectF &rect)
{
    // A temporary path has the default line settings, so the outline is 1 point wide, solid and
    // mitred.
    BezierPath::rect(rect).stroke();
}

void BezierPath::strokeLine(const QPointF &from, const QPointF &to)
{
    BezierPath path;
    path.moveTo(from);
    path.lineTo(to);
    path.stroke();
}

void BezierPath::clipRect(const QRectF &rect)
{
    BezierPath::rect(rect).addClip();
}

void BezierPath::moveTo(const QPointF &point)
{
    m_path.moveTo(point);
}

void BezierPath::lineTo(const QPointF &point)
{
    m_path.lineTo(point);
}

void BezierPath::curveTo(const QPointF &end, const QPointF &controlPoint1, const QPointF &controlPoint2)
{
    // The end point comes first in our signature but last in Qt's; swapping them would still
    // compile and bend the curve wrongly.
    m_path.cubicTo(controlPoint1, controlPoint2, end);
}

void BezierPath::relativeMoveTo(const QPointF &delta)
{
    // On an empty path Qt gives (0, 0) as the current position, so the delta then counts from the
    // origin.
    m_path.moveTo(m_path.currentPosition() + delta);
}

void BezierPath::relativeLineTo(const QPointF &delta)
{
    m_path.lineTo(m_path.currentPosition() + delta);
}

void BezierPath::closePath()
{
    m_path.closeSubpath();
}

void BezierPath::appendPath(const BezierPath &other)
{
    m_path.addPath(other.m_path);
}

void BezierPath::appendRect(const QRectF &rect)
{
    m_path.addRect(rect.normalized());
}

void BezierPath::appendOval(const QRectF &rect)
{
    m_path.addEllipse(rect.normalized());
}

void BezierPath::appendRoundedRect(const QRectF &rect, double xRadius, double yRadius)
{
    // Normalizing comes first because std::clamp needs an upper bound that is not below 0, which a
    // negative width or height would give.
    const QRectF r = rect.normalized();
    // Radii larger than half the side would make the corners overlap.
    const double rx = std::clamp(xRadius, 0.0, r.width() / 2.0);
    // For a 40 by 10 rectangle with both radii 8, rx stays 8 and ry becomes 5. If either radius
    // ends at 0, the corners are square.
    const double ry = std::clamp(yRadius, 0.0, r.height() / 2.0);
    if (rx <= 0 || ry <= 0)
        m_path.addRect(r);
    else
        m_path.addRoundedRect(r, rx, ry, Qt::AbsoluteSize);
}

void BezierPath::removeAllPoints()
{
    m_path.clear();
}

void BezierPath::transform(const AffineTransform &transform)
{
    // Only the geometry is mapped: line width and dash lengths keep their values.
    m_path = transform.qtransform().map(m_path);
}

bool BezierPath::containsPoint(const QPointF &point) const
{
    return m_path.contains(point);
}

WindingRule BezierPath::windingRule() const
{
    // A new path answers EvenOdd, since QPainterPath starts out with odd-even filling.
    return m_path.fillRule() == Qt::OddEvenFill ? WindingRule::EvenOdd : WindingRule::NonZero;
}

void BezierPath::setWindingRule(WindingRule rule)
{
    m_path.setFillRule(rule == WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
}

void BezierPath::setLineDash(const QVector<double> &pattern, double phase)
{
    m_dash.clear();
    // A pattern of only zeros would never advance; such a pattern draws solid.
    bool anyPositive = false;
    for (double length : pattern) {
        // Negative lengths count as 0 but keep their place, so that drawn and skipped lengths
        // still alternate.
        m_dash.push_back(std::max(0.0, length));
        anyPositive = anyPositive || length > 0;
    }
    if (!anyPositive)
        m_dash.clear();
    m_dashPhase = phase;
}

QPen BezierPath::pen(const QColor &color) const
{
    QPen pen(color);
    pen.setWidthF(m_lineWidth);
    pen.setCapStyle(m_cap == LineCapStyle::Round ? Qt::RoundCap
                    : m_cap == LineCapStyle::Square ? Qt::SquareCap
                                                    : Qt::FlatCap);
    pen.setJoinStyle(m_join == LineJoinStyle::Round ? Qt::RoundJoin
                     : m_join == LineJoinStyle::Bevel ? Qt::BevelJoin
                                                      : Qt::MiterJoin);
    if (!m_dash.isEmpty()) {
        // Qt measures dashes in pen widths; ours are in points.
        const double unit = m_lineWidth > 0 ? m_lineWidth : 1.0;
        QVector<qreal> pattern;
        for (double length : m_dash)
            pattern.push_back(length / unit);
        // Qt wants an even number of entries. Repeating an odd pattern keeps the alternation: 4,
        // 2, 1 becomes 4, 2, 1, 4, 2, 1, where the second 4 is a gap.
        if (pattern.size() % 2 == 1)
            pattern += pattern;
        pen.setDashPattern(pattern);
        pen.setDashOffset(m_dashPhase / unit);
    }
    // A cosmetic pen keeps the same width on the device under any scaling, so a line of width 0
    // stays visible as a hairline.
    if (m_lineWidth <= 0)
        pen.setCosmetic(true);
    return pen;
}

void BezierPath::fill() const
{
    GraphicsContext *context = GraphicsContext::current();
    // An absent fill colour draws nothing at all, not even the shadow.
    if (!context || !context->painter() || !context->fillColor().isValid())
        return;
    QPainter *painter = context->painter();
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setCompositionMode(toQtCompositionMode(context->compositingOperation()));
    // Shadows of paths are offset copies; blurred ones are only drawn for page
    // rectangles, through GraphicsContext::drawBlurredRectShadow.
    if (const auto &shadow = context->shadow()) {
        painter->fillPath(m_path.translated(context->shadowDelta(shadow->offset())), shadow->color().toQColor());
    }
    painter->fillPath(m_path, context->fillColor().toQColor());
    painter->restore();
}

void BezierPath::stroke() const
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !context->painter() || !context->strokeColor().isValid())
        return;
    QPainter *painter = context->painter();
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setCompositionMode(toQtCompositionMode(context->compositingOperation()));
    if (const auto &shadow = context->shadow()) {
        // The shadow is stroked with the same width, caps, joins and dashes, so that it matches
        // the line drawn over it.
        painter->setPen(pen(shadow->color().toQColor()));
        painter->drawPath(m_path.translated(context->shadowDelta(shadow->offset())));
    }
    painter->setPen(pen(context->strokeColor().toQColor()));
    painter->drawPath(m_path);
    painter->restore();
}

void BezierPath::addClip() const
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !context->painter())
        return;
    QPainter *painter = context->painter();
    // Where the painter has no clip yet, there is nothing to intersect and this path becomes the
    // clip. Later calls can only narrow it, until the painter's state is restored or the clip
    // replaced.
    painter->setClipPath(m_path, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void BezierPath::setClip() const
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !context->painter())
        return;
    // Drops the clip of the enclosing drawing code too, so the area drawn on can grow; addClip()
    // keeps within it.
    context->painter()->setClipPath(m_path, Qt::ReplaceClip);
}

} // namespace platform
