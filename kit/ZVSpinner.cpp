#include "kit/ZVSpinner.h"

#include <QPointer>
#include <cmath>
#include <numbers>

#include "kit/ZVGraphics.h"
#include "platform/ui/Event.h"

ZVSpinner::ZVSpinner(const QRectF &frame)
    : View(frame), m_valueChangedActions(std::make_unique<ZVActionList>())
{
    setAngle(0);
    setRadius(0);
}

ZVSpinner::~ZVSpinner() = default;

void ZVSpinner::setAngle(double angle)
{
    m_angle = angle;
    setNeedsDisplay(true);
}

double ZVSpinner::angleForPoint(const QPointF &point, const QSizeF &size)
{
    const double cx = size.width() / 2;
    const double cy = size.height() / 2;
    const float dx = float(point.x() - cx);
    const float dy = float(point.y() - cy);
    if (dy == 0)
        return dx > 0 ? 0.0 : 180.0;
    const float ratio = dx / dy;
    float a = float((std::atan(double(ratio)) + std::numbers::pi / 2) / std::numbers::pi * 180.0);
    // Below the centre (y grows downwards) lies the lower half of the turn.
    if (dy > 0)
        a += 180.0f;
    return a;
}

void ZVSpinner::updateValueFromPoint(const QPointF &point)
{
    const double a = angleForPoint(point, frame().size());
    if (a == m_angle)
        return;
    setAngle(a);
    m_valueChangedActions->inform(this);
}

void ZVSpinner::mouseDown(const platform::Event &event)
{
    // A handler of the new value may delete the spinner.
    QPointer<ZVSpinner> self(this);
    updateValueFromPoint(convertPointFromView(event.locationInWindow(), nullptr));
    if (self)
        View::mouseDown(event);
}

void ZVSpinner::mouseDragged(const platform::Event &event)
{
    // A handler of the new value may delete the spinner.
    QPointer<ZVSpinner> self(this);
    updateValueFromPoint(convertPointFromView(event.locationInWindow(), nullptr));
    if (self)
        View::mouseDragged(event);
}

void ZVSpinner::mouseUp(const platform::Event &event)
{
    // A handler of the new value may delete the spinner.
    QPointer<ZVSpinner> self(this);
    updateValueFromPoint(convertPointFromView(event.locationInWindow(), nullptr));
    if (self)
        View::mouseUp(event);
}

QPointF ZVSpinner::spinImageOrigin(double angle, double radius, const QSizeF &viewSize, const QSizeF &imageSize)
{
    // One turn off, truncated towards zero: a negative angle stays negative,
    // which gives the same sine and cosine.
    const float turns = std::trunc(float(angle) / 360.0f);
    const float reduced = float(angle) - 360.0f * turns;
    const double t = double(reduced) / 360.0 * 2 * std::numbers::pi;
    const double x = (viewSize.width() - imageSize.width()) * 0.5 + radius * std::cos(t);
    const double y = (viewSize.height() - imageSize.height()) * 0.5 - radius * std::sin(t);
    return QPointF(x, y);
}

void ZVSpinner::drawRect(const QRectF &)
{
    if (m_backgroundImage)
        ZVGraphics::draw(m_backgroundImage, this);
    if (m_spinImage)
        ZVGraphics::draw(m_spinImage, this, spinImageOrigin(m_angle, m_radius, frame().size(), m_spinImage.size()));
}
