#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QVector>

namespace platform {

class AffineTransform;

enum class LineCapStyle { Butt = 0, Round = 1, Square = 2 };
enum class LineJoinStyle { Miter = 0, Round = 1, Bevel = 2 };
enum class WindingRule { NonZero = 0, EvenOdd = 1 };

// A path of lines and curves, filled, stroked or used as a clip in the current
// graphics context with that context's fill and stroke colours.
class BezierPath {
public:
    BezierPath() = default;

    static BezierPath rect(const QRectF &rect);
    static BezierPath oval(const QRectF &rect);
    static BezierPath roundedRect(const QRectF &rect, double xRadius, double yRadius);

    // One-shot drawing in the current context, with its current colours.
    static void fillRect(const QRectF &rect);
    static void strokeRect(const QRectF &rect);
    static void strokeLine(const QPointF &from, const QPointF &to);
    static void clipRect(const QRectF &rect);

    void moveTo(const QPointF &point);
    void lineTo(const QPointF &point);
    void curveTo(const QPointF &end, const QPointF &controlPoint1, const QPointF &controlPoint2);
    void relativeMoveTo(const QPointF &delta);
    void relativeLineTo(const QPointF &delta);
    void closePath();
    void appendPath(const BezierPath &other);
    void appendRect(const QRectF &rect);
    void appendOval(const QRectF &rect);
    void appendRoundedRect(const QRectF &rect, double xRadius, double yRadius);
    void removeAllPoints();
    void transform(const AffineTransform &transform);

    bool isEmpty() const { return m_path.isEmpty(); }
    QPointF currentPoint() const { return m_path.currentPosition(); }
    QRectF bounds() const { return m_path.boundingRect(); }
    bool containsPoint(const QPointF &point) const;

    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width < 0 ? 0 : width; }
    LineCapStyle lineCapStyle() const { return m_cap; }
    void setLineCapStyle(LineCapStyle style) { m_cap = style; }
    LineJoinStyle lineJoinStyle() const { return m_join; }
    void setLineJoinStyle(LineJoinStyle style) { m_join = style; }
    WindingRule windingRule() const;
    void setWindingRule(WindingRule rule);
    // Dash lengths in points, alternately drawn and skipped, starting phase
    // points into the pattern. An empty pattern draws solid lines.
    void setLineDash(const QVector<double> &pattern, double phase);
    QVector<double> lineDash() const { return m_dash; }
    double lineDashPhase() const { return m_dashPhase; }

    // Fills with the fill colour, strokes with the stroke colour (a shadow set in
    // the context is drawn first, as an offset copy).
    void fill() const;
    void stroke() const;
    // Intersects the context's clip with this path, or replaces it.
    void addClip() const;
    void setClip() const;

    QPen pen(const QColor &color) const;
    const QPainterPath &painterPath() const { return m_path; }
    QPainterPath &painterPath() { return m_path; }

private:
    QPainterPath m_path;
    double m_lineWidth = 1.0;
    LineCapStyle m_cap = LineCapStyle::Butt;
    LineJoinStyle m_join = LineJoinStyle::Miter;
    QVector<double> m_dash;
    double m_dashPhase = 0;
};

} // namespace platform
