#include "kit/FilterDistortions.h"

#include "kit/FilterParameters.h"
#include "kit/FilterRaster.h"
#include "kit/ImageFilter.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double Nothing = std::numeric_limits<double>::quiet_NaN();

FilterImage mapped(const ImageFilter &filter, const std::function<QPointF(double, double)> &map)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    return FilterRaster::warp(image, FilterRaster::gridOf(image), map);
}

QPointF rotated(double x, double y, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return QPointF(x * c - y * s, x * s + y * c);
}

} // namespace

FilterImage FilterDistortions::bump(const ImageFilter &filter)
{
    const QPointF c = filter.vector(filterKey("inputCenter")).point();
    const double r = filter.number(filterKey("inputRadius"), 300);
    const double scale = filter.number(filterKey("inputScale"), 0.5);
    // Inside the radius points are read nearer the centre (a bulge) for a
    // positive scale, farther out (a dent) for a negative one.
    return mapped(filter, [=](double x, double y) {
        const double vx = x - c.x();
        const double vy = y - c.y();
        const double d = std::hypot(vx, vy);
        if (!(r > 0) || d >= r)
            return QPointF(x, y);
        const double t = d / r;
        const double f = 1.0 - scale * (1.0 - t * t) * (1.0 - t * t);
        return QPointF(c.x() + vx * f, c.y() + vy * f);
    });
}

FilterImage FilterDistortions::bumpLinear(const ImageFilter &filter)
{
    const QPointF c = filter.vector(filterKey("inputCenter")).point();
    const double r = filter.number(filterKey("inputRadius"), 300);
    const double angle = filter.number(filterKey("inputAngle"), 0);
    const double scale = filter.number(filterKey("inputScale"), 0.5);
    const double ux = std::cos(angle);
    const double uy = std::sin(angle);
    // The bump runs along the line through the centre at the angle: only the
    // distance across the line changes.
    return mapped(filter, [=](double x, double y) {
        const double vx = x - c.x();
        const double vy = y - c.y();
        const double along = vx * ux + vy * uy;
        const double across = -vx * uy + vy * ux;
        if (!(r > 0) || std::abs(across) >= r)
            return QPointF(x, y);
        const double t = std::abs(across) / r;
        const double f = 1.0 - scale * (1.0 - t * t) * (1.0 - t * t);
        const double a = across * f;
        return QPointF(c.x() + along * ux - a * uy, c.y() + along * uy + a * ux);
    });
}

FilterImage FilterDistortions::circleSplash(const ImageFilter &filter)
{
    const QPointF c = filter.vector(filterKey("inputCenter")).point();
    const double r = filter.number(filterKey("inputRadius"), 150);
    // Outside the circle every point takes the colour of the circle's edge on
    // its ray from the centre.
    return mapped(filter, [=](double x, double y) {
        const double vx = x - c.x();
        const double vy = y - c.y();
        const double d = std::hypot(vx, vy);
        if (d <= r || d == 0)
            return QPointF(x, y);
        const double f = std::max(r, 0.0) / d;
        return QPointF(c.x() + vx * f, c.y() + vy * f);
    });
}

FilterImage FilterDistortions::circularWrap(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const QPointF c = filter.vector(filterKey("inputCenter")).point();
    const double r = std::max(filter.number(filterKey("inputRadius"), 150), 1.0);
    const double angle = filter.number(filterKey("inputAngle"), 0);
    const double w = grid.width();
    const double h = grid.height();
    // The picture's bottom edge is laid around the circle, its middle at the
    // top of the circle turned by the angle; its height stands outward.
    const int reach = int(std::ceil(std::min(r + h, 1e6)));
    const QRect out(int(std::floor(c.x())) - reach, int(std::floor(c.y())) - reach, 2 * reach + 1, 2 * reach + 1);
    return FilterRaster::warp(image, out, [=](double x, double y) {
        const double vx = x - c.x();
        const double vy = y - c.y();
        const double rho = std::hypot(vx, vy);
        double theta = std::atan2(vy, vx) - (angle + std::numbers::pi / 2);
        theta = std::remainder(theta, 2 * std::numbers::pi);
        const double sx = grid.left() + w / 2 - theta * r;
        const double sy = grid.top() + (rho - r);
        if (sx < grid.left() || sx > grid.left() + w || sy < grid.top() || sy > grid.top() + h)
            return QPointF(Nothing, Nothing);
        return QPointF(sx, sy);
    });
}

FilterImage FilterDistortions::displacement(const ImageFilter &filter)
{
    const FilterImage map = filter.image(filterKey("inputDisplacementImage"));
    const double scale = filter.number(filterKey("inputScale"), 50);
    // Red moves along x and green along y, by the scale, about their middle value.
    return mapped(filter, [=](double x, double y) {
        if (map.isNull())
            return QPointF(x, y);
        const FilterImage::Pixel p = FilterRaster::unpremultiplied(map.sampleNearest(x, y));
        if (p.a <= 0)
            return QPointF(x, y);
        return QPointF(x + scale * (p.r - 0.5), y + scale * (p.g - 0.5));
    });
}

FilterImage FilterDistortions::glassLozenge(const ImageFilter &filter)
{
    const QPointF p0 = filter.vector(filterKey("inputPoint0")).point();
    const QPointF p1 = filter.vector(filterKey("inputPoint1")).point();
    const double r = filter.number(filterKey("inputRadius"), 100);
    const double refraction = filter.number(filterKey("inputRefraction"), 1.7);
    const double n = refraction > 0.01 ? refraction : 0.01;
    // A lens around the segment: near the segment the picture is magnified by
    // the refraction, the effect fading to nothing at the radius.
    return mapped(filter, [=](double x, double y) {
        const double sx = p1.x() - p0.x();
        const double sy = p1.y() - p0.y();
        const double length2 = sx * sx + sy * sy;
        double t = length2 > 0 ? ((x - p0.x()) * sx + (y - p0.y()) * sy) / length2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double qx = p0.x() + t * sx;
        const double qy = p0.y() + t * sy;
        const double d = std::hypot(x - qx, y - qy);
        if (!(r > 0) || d >= r)
            return QPointF(x, y);
        const double u = d / r;
        const double f = 1.0 / n + (1.0 - 1.0 / n) * u * u;
        return QPointF(qx + (x - qx) * f, qy + (y - qy) * f);
    });
}

FilterImage FilterDistortions::hole(const ImageFilter &filter)
{
    const QPointF c = filter.vector(filterKey("inputCenter")).point();
    const double r = filter.number(filterKey("inputRadius"), 150);
    // A hole of the radius opens at the centre and pushes the picture outward.
    return mapped(filter, [=](double x, double y) {
        const double vx = x - c.x();
        const double vy = y - c.y();
        const double d = std::hypot(vx, vy);
        if (!(r > 0))
            return QPointF(x, y);
        if (d <= r)
            return QPointF(Nothing, Nothing);
        const double f = std::sqrt(d * d - r * r) / d;
        return QPointF(c.x() + vx * f, c.y() + vy * f);
    });
}

FilterImage FilterDistortions::pinch(const ImageFilter &filter)
{
    const QPointF c = filter.vector(filterKey("inputCenter")).point();
    const double r = filter.number(filterKey("inputRadius"), 300);
    const double scale = std::max(filter.number(filterKey("inputScale"), 0.5), -0.99);
    // A positive scale draws the picture in towards the centre, a negative one
    // swells it; the radius itself stays put.
    const double exponent = 1.0 / (1.0 + scale);
    return mapped(filter, [=](double x, double y) {
        const double vx = x - c.x();
        const double vy = y - c.y();
        const double d = std::hypot(vx, vy);
        if (!(r > 0) || d >= r || d == 0)
            return QPointF(x, y);
        const double f = r * std::pow(d / r, exponent) / d;
        return QPointF(c.x() + vx * f, c.y() + vy * f);
    });
}

FilterImage FilterDistortions::torusLens(const ImageFilter &filter)
{
    const QPointF c = filter.vector(filterKey("inputCenter")).point();
    const double r = filter.number(filterKey("inputRadius"), 160);
    const double width = filter.number(filterKey("inputWidth"), 80);
    const double refraction = filter.number(filterKey("inputRefraction"), 1.7);
    const double n = refraction > 0.01 ? refraction : 0.01;
    // A ring-shaped lens: across its width the picture is drawn towards the
    // ring's middle line.
    return mapped(filter, [=](double x, double y) {
        const double vx = x - c.x();
        const double vy = y - c.y();
        const double d = std::hypot(vx, vy);
        const double half = width / 2;
        const double off = d - r;
        if (!(half > 0) || std::abs(off) >= half || d == 0)
            return QPointF(x, y);
        const double u = std::abs(off) / half;
        const double f = (r + off * (1.0 / n + (1.0 - 1.0 / n) * u * u)) / d;
        return QPointF(c.x() + vx * f, c.y() + vy * f);
    });
}

FilterImage FilterDistortions::twirl(const ImageFilter &filter)
{
    const QPointF c = filter.vector(filterKey("inputCenter")).point();
    const double r = filter.number(filterKey("inputRadius"), 300);
    const double angle = filter.number(filterKey("inputAngle"), 3.14);
    // Turned by the angle at the centre, less and less towards the radius.
    return mapped(filter, [=](double x, double y) {
        const double vx = x - c.x();
        const double vy = y - c.y();
        const double d = std::hypot(vx, vy);
        if (!(r > 0) || d >= r)
            return QPointF(x, y);
        const double t = 1.0 - d / r;
        const QPointF v = rotated(vx, vy, -angle * t * t);
        return QPointF(c.x() + v.x(), c.y() + v.y());
    });
}

FilterImage FilterDistortions::vortex(const ImageFilter &filter)
{
    const QPointF c = filter.vector(filterKey("inputCenter")).point();
    const double r = filter.number(filterKey("inputRadius"), 300);
    const double angle = filter.number(filterKey("inputAngle"), 56.55);
    // A whirlpool: the turn falls off linearly, so the many turns of the
    // default angle wind tightly round the centre.
    return mapped(filter, [=](double x, double y) {
        const double vx = x - c.x();
        const double vy = y - c.y();
        const double d = std::hypot(vx, vy);
        if (!(r > 0) || d >= r)
            return QPointF(x, y);
        const QPointF v = rotated(vx, vy, -angle * (1.0 - d / r));
        return QPointF(c.x() + v.x(), c.y() + v.y());
    });
}
