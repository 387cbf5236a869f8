/*
 * Builds up one QTransform, then maps points and sizes with it or hands it to the current
 * context's painter. Qt maps row vectors, so the left factor of a product acts first, and the
 * operand orders below rest on that. Without a current context or painter, applying it does
 * nothing.
 */
#include "platform/graphics/AffineTransform.h"

#include <QPainter>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

// QTransform's own translate/scale/rotate prepend (they act on the coordinates
// before the existing mapping), which is exactly the order the callers write.
void AffineTransform::translate(double dx, double dy)
{
    // After translate(10, 0) and then scale(2, 2), the point (1, 0) is doubled first and lands on
    // (12, 0).
    m_transform.translate(dx, dy);
}

void AffineTransform::scale(double sx, double sy)
{
    m_transform.scale(sx, sy);
}

void AffineTransform::rotateByDegrees(double degrees)
{
    m_transform.rotate(degrees);
}

void AffineTransform::rotateByRadians(double radians)
{
    m_transform.rotateRadians(radians);
}

void AffineTransform::appendTransform(const AffineTransform &other)
{
    m_transform = m_transform * other.m_transform;
}

void AffineTransform::prependTransform(const AffineTransform &other)
{
    m_transform = other.m_transform * m_transform;
}

bool AffineTransform::invert()
{
    bool ok = false;
    const QTransform inverted = m_transform.inverted(&ok);
    // A singular matrix, such as one scaled by 0, leaves the transform unchanged and the result
    // false.
    if (ok)
        m_transform = inverted;
    return ok;
}

QPointF AffineTransform::transformPoint(const QPointF &point) const
{
    return m_transform.map(point);
}

// Components can turn negative: a quarter turn by rotateByDegrees(90) makes (w, h) into (-h, w).
QSizeF AffineTransform::transformSize(const QSizeF &size) const
{
    // Sizes are vectors: the translation does not apply.
    const QPointF v(m_transform.m11() * size.width() + m_transform.m21() * size.height(),
                    m_transform.m12() * size.width() + m_transform.m22() * size.height());
    return QSizeF(v.x(), v.y());
}

void AffineTransform::concat() const
{
    if (GraphicsContext *context = GraphicsContext::current())
        if (QPainter *painter = context->painter())
            painter->setWorldTransform(m_transform, true);
}

void AffineTransform::set() const
{
    // The base transform acts last, after this one, whatever the painter's mapping was before.
    if (GraphicsContext *context = GraphicsContext::current())
        if (QPainter *painter = context->painter())
            painter->setWorldTransform(m_transform * context->baseTransform(), false);
}

} // namespace platform
