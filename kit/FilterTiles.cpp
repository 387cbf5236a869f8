#include "kit/FilterTiles.h"

#include "kit/FilterParameters.h"
#include "kit/FilterRaster.h"
#include "kit/ImageFilter.h"

#include <QPolygonF>
#include <QTransform>
#include <cmath>
#include <numbers>

namespace {


// x folded into [0, period).
double modulo(double x, double period)
{
    const double m = std::fmod(x, period);
    return m < 0 ? m + period : m;
}

// x folded back and forth into [0, size]: a mirror at every multiple of size.
double mirrored(double x, double size)
{
    const double m = modulo(x, 2 * size);
    return m <= size ? m : 2 * size - m;
}

QPointF turned(const QPointF &v, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return QPointF(v.x() * c - v.y() * s, v.x() * s + v.y() * c);
}

struct TileInputs {
    FilterImage image;
    QPointF centre;
    double angle = 0;
    double width = 100;
    double acute = std::numbers::pi / 2;
};

TileInputs inputsOf(const ImageFilter &filter)
{
    TileInputs in;
    in.image = filter.image(filterKey("inputImage"));
    in.centre = filter.vector(filterKey("inputCenter")).point();
    in.angle = filter.number(filterKey("inputAngle"), 0);
    in.width = std::max(filter.number(filterKey("inputWidth"), 100), 1.0);
    in.acute = filter.number(filterKey("inputAcuteAngle"), std::numbers::pi / 2);
    if (std::abs(std::sin(in.acute)) < 0.05)
        in.acute = std::numbers::pi / 2;
    return in;
}

// A tile picture: each point is turned into the tile's own frame (centre at
// the origin, turned back by the angle), folded into the tile's cell by fold,
// and read from the source at the folded point.
FilterImage tiled(const ImageFilter &filter, std::function<QPointF(const QPointF &, const TileInputs &)> fold)
{
    const TileInputs in = inputsOf(filter);
    if (in.image.isNull() || in.image.isEmpty())
        return in.image;
    return FilterImage::fromSampler([in, fold](double x, double y) {
        const QPointF local = turned(QPointF(x, y) - in.centre, -in.angle);
        const QPointF folded = fold(local, in);
        const QPointF source = in.centre + turned(folded, in.angle);
        return in.image.sampleLinear(source.x(), source.y());
    });
}

// The cell of a lattice with sides along x and along the acute angle, each
// of the width: the point's two lattice coordinates.
QPointF latticeCoordinates(const QPointF &p, double width, double acute)
{
    const double t = p.y() / (width * std::sin(acute));
    const double s = p.x() / width - t * std::cos(acute);
    return QPointF(s, t);
}

QPointF fromLattice(double s, double t, double width, double acute)
{
    return QPointF(width * (s + t * std::cos(acute)), width * t * std::sin(acute));
}

// The point relative to the nearest centre of a hexagonal lattice of the spacing.
QPointF nearestHexOffset(const QPointF &p, double spacing)
{
    const double t = p.y() / (spacing * std::numbers::sqrt3 / 2);
    const double s = p.x() / spacing - t / 2;
    const double fs = std::floor(s);
    const double ft = std::floor(t);
    QPointF best;
    double bestDistance = -1;
    for (int i = 0; i <= 1; ++i) {
        for (int j = 0; j <= 1; ++j) {
            const double cs = fs + i;
            const double ct = ft + j;
            const QPointF centre(spacing * (cs + ct / 2), spacing * ct * std::numbers::sqrt3 / 2);
            const QPointF offset = p - centre;
            const double distance = offset.x() * offset.x() + offset.y() * offset.y();
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = offset;
            }
        }
    }
    return best;
}

// The offset folded by reflections into a wedge of the given angle.
QPointF intoMirroredWedge(const QPointF &v, double wedge)
{
    const double r = std::hypot(v.x(), v.y());
    const double phi = mirrored(std::atan2(v.y(), v.x()), wedge);
    return QPointF(r * std::cos(phi), r * std::sin(phi));
}

} // namespace

FilterImage FilterTiles::eightfoldReflected(const ImageFilter &filter)
{
    // Mirrored in x, in y and across the diagonal of each square, so that
    // eight mirror images meet at the centre.
    return tiled(filter, [](const QPointF &p, const TileInputs &in) {
        double a = mirrored(p.x(), in.width);
        double b = mirrored(p.y(), in.width);
        if (b > a)
            std::swap(a, b);
        return QPointF(a, b);
    });
}

FilterImage FilterTiles::fourfoldReflected(const ImageFilter &filter)
{
    // Mirrored along both sides of a rhombus of the acute angle.
    return tiled(filter, [](const QPointF &p, const TileInputs &in) {
        const QPointF st = latticeCoordinates(p, in.width, in.acute);
        return fromLattice(mirrored(st.x() + 0.5, 1.0) - 0.5, mirrored(st.y() + 0.5, 1.0) - 0.5, in.width, in.acute);
    });
}

FilterImage FilterTiles::fourfoldRotated(const ImageFilter &filter)
{
    // Squares turned by a quarter more in each cell of a two-by-two block.
    return tiled(filter, [](const QPointF &p, const TileInputs &in) {
        const double w = in.width;
        const int i = int(modulo(std::floor(p.x() / w), 2));
        const int j = int(modulo(std::floor(p.y() / w), 2));
        const int quarter = j == 0 ? i : 3 - i;
        const QPointF local(modulo(p.x(), w) - w / 2, modulo(p.y(), w) - w / 2);
        return turned(local, quarter * std::numbers::pi / 2);
    });
}

FilterImage FilterTiles::fourfoldTranslated(const ImageFilter &filter)
{
    // The same cell repeated along both sides of a rhombus of the acute angle.
    return tiled(filter, [](const QPointF &p, const TileInputs &in) {
        const QPointF st = latticeCoordinates(p, in.width, in.acute);
        return fromLattice(modulo(st.x() + 0.5, 1.0) - 0.5, modulo(st.y() + 0.5, 1.0) - 0.5, in.width, in.acute);
    });
}

FilterImage FilterTiles::glideReflected(const ImageFilter &filter)
{
    // Every other row mirrored left to right and moved by half a cell.
    return tiled(filter, [](const QPointF &p, const TileInputs &in) {
        const double w = in.width;
        const bool odd = int(modulo(std::floor(p.y() / w), 2)) == 1;
        double a = modulo(p.x(), w);
        if (odd)
            a = w - modulo(p.x() + w / 2, w);
        return QPointF(a - w / 2, modulo(p.y(), w) - w / 2);
    });
}

FilterImage FilterTiles::kaleidoscope(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    if (image.isNull() || image.isEmpty())
        return image;
    const QPointF centre = filter.vector(filterKey("inputCenter")).point();
    const double angle = filter.number(filterKey("inputAngle"), 0);
    const int count = std::max(1, std::abs(int(filter.number(filterKey("inputCount"), 6))));
    const double wedge = std::numbers::pi / count;
    // Mirrors through the centre, count pairs of them round the circle.
    return FilterImage::fromSampler([=](double x, double y) {
        const QPointF local = turned(QPointF(x, y) - centre, -angle);
        const QPointF source = centre + turned(intoMirroredWedge(local, wedge), angle);
        return image.sampleLinear(source.x(), source.y());
    });
}

FilterImage FilterTiles::opTile(const ImageFilter &filter)
{
    const double scale = filter.number(filterKey("inputScale"), 2.8);
    // Each cell shows the part under its centre, enlarged by the scale.
    return tiled(filter, [scale](const QPointF &p, const TileInputs &in) {
        const double w = in.width;
        const QPointF cell((std::floor(p.x() / w) + 0.5) * w, (std::floor(p.y() / w) + 0.5) * w);
        const QPointF local = p - cell;
        return cell + local / (scale != 0 ? scale : 1.0);
    });
}

FilterImage FilterTiles::parallelogram(const ImageFilter &filter)
{
    // Mirrored across one side of a parallelogram of the acute angle, repeated
    // along the other.
    return tiled(filter, [](const QPointF &p, const TileInputs &in) {
        const QPointF st = latticeCoordinates(p, in.width, in.acute);
        return fromLattice(mirrored(st.x() + 0.5, 1.0) - 0.5, modulo(st.y() + 0.5, 1.0) - 0.5, in.width, in.acute);
    });
}

FilterImage FilterTiles::perspective(const ImageFilter &filter)
{
    const FilterImage image = filter.image(filterKey("inputImage"));
    const QRect grid = FilterRaster::gridOf(image);
    if (grid.isEmpty())
        return image;
    const QPolygonF quad({filter.vector(filterKey("inputBottomLeft")).point(), filter.vector(filterKey("inputBottomRight")).point(),
                          filter.vector(filterKey("inputTopRight")).point(), filter.vector(filterKey("inputTopLeft")).point()});
    const QPolygonF unit({QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)});
    QTransform toQuad;
    if (!QTransform::quadToQuad(unit, quad, toQuad) || !toQuad.isInvertible())
        return image;
    const QTransform fromQuad = toQuad.inverted();
    const FilterImage source = image;
    // The whole picture is fitted into the four corners and repeated beyond
    // them in the same perspective.
    return FilterImage::fromSampler([source, grid, fromQuad](double x, double y) {
        const QPointF uv = fromQuad.map(QPointF(x, y));
        if (!std::isfinite(uv.x()) || !std::isfinite(uv.y()))
            return FilterImage::Pixel();
        const double sx = grid.left() + modulo(uv.x(), 1.0) * grid.width();
        const double sy = grid.top() + modulo(uv.y(), 1.0) * grid.height();
        return source.sampleNearest(sx, sy);
    });
}

FilterImage FilterTiles::sixfoldReflected(const ImageFilter &filter)
{
    // Hexagons, each mirrored into six sectors.
    return tiled(filter, [](const QPointF &p, const TileInputs &in) {
        return intoMirroredWedge(nearestHexOffset(p, in.width), std::numbers::pi / 3);
    });
}

FilterImage FilterTiles::sixfoldRotated(const ImageFilter &filter)
{
    // Hexagons, each made of one sector turned six times.
    return tiled(filter, [](const QPointF &p, const TileInputs &in) {
        const QPointF v = nearestHexOffset(p, in.width);
        const double phi = std::atan2(v.y(), v.x());
        const double sector = std::floor(modulo(phi, 2 * std::numbers::pi) / (std::numbers::pi / 3));
        return turned(v, -sector * std::numbers::pi / 3);
    });
}

FilterImage FilterTiles::triangle(const ImageFilter &filter)
{
    // Equilateral triangles mirrored across their shared sides.
    return tiled(filter, [](const QPointF &p, const TileInputs &in) {
        const QPointF st = latticeCoordinates(p, in.width, std::numbers::pi / 3);
        double s = modulo(st.x(), 1.0);
        double t = modulo(st.y(), 1.0);
        if (s + t > 1) {
            const double reflectedS = 1 - t;
            t = 1 - s;
            s = reflectedS;
        }
        return fromLattice(s - 1.0 / 3, t - 1.0 / 3, in.width, std::numbers::pi / 3);
    });
}

FilterImage FilterTiles::twelvefoldReflected(const ImageFilter &filter)
{
    // Hexagons, each mirrored into twelve sectors.
    return tiled(filter, [](const QPointF &p, const TileInputs &in) {
        return intoMirroredWedge(nearestHexOffset(p, in.width), std::numbers::pi / 6);
    });
}
