#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>

namespace platform {

// A 2-D affine transform. Operations append in the order they are called, so
// translate-then-rotate rotates about the translated origin, as drawing code
// written for the other platform expects.
class AffineTransform {
public:
    AffineTransform() = default;
    explicit AffineTransform(const QTransform &transform) : m_transform(transform) {}

    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void scale(double factor) { scale(factor, factor); }
    void rotateByDegrees(double degrees);
    void rotateByRadians(double radians);
    // Appends the other transform: points are mapped by this one, then by the other.
    void appendTransform(const AffineTransform &other);
    // Prepends the other transform: points are mapped by the other, then by this one.
    void prependTransform(const AffineTransform &other);
    bool invert();

    QPointF transformPoint(const QPointF &point) const;
    QSizeF transformSize(const QSizeF &size) const;

    // Applies this transform to the current context's coordinates (on top of
    // what is there), or replaces them.
    void concat() const;
    void set() const;

    const QTransform &qtransform() const { return m_transform; }

    bool operator==(const AffineTransform &other) const { return m_transform == other.m_transform; }

private:
    QTransform m_transform;
};

} // namespace platform
