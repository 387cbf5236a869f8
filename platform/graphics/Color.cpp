/*
 * Makes colours with components held between 0 and 1, converts them to and from QColor and sets
 * them on the current graphics context. The named colours and the factories end in the one private
 * constructor, which clamps the components and marks the colour valid. A default-made colour skips
 * it and stays absent, and the operations that derive a colour pass that absence on instead of
 * turning it into black.
 */
#include "platform/graphics/Color.h"

#include <algorithm>

#include "platform/graphics/GraphicsArchiveTypes.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {

// Archives can carry the graphics types wherever they are linked in.
[[maybe_unused]] static const bool kColorArchiveTypesRegistered = GraphicsArchiveTypes::registerAll();

namespace {
double clamp01(double v)
{
    if (!(v >= 0.0)) // also catches NaN
        return 0.0;
    return std::min(v, 1.0);
}
} // namespace

Color::Color(double r, double g, double b, double a)
    : m_red(clamp01(r)), m_green(clamp01(g)), m_blue(clamp01(b)), m_alpha(clamp01(a)), m_valid(true)
{
}

Color Color::deviceRGB(double red, double green, double blue, double alpha)
{
    return Color(red, green, blue, alpha);
}

Color Color::calibratedRGB(double red, double green, double blue, double alpha)
{
    return Color(red, green, blue, alpha);
}

Color Color::deviceWhite(double white, double alpha)
{
    return Color(white, white, white, alpha);
}

Color Color::calibratedWhite(double white, double alpha)
{
    return Color(white, white, white, alpha);
}

Color Color::fromBytes(int red, int green, int blue, double alpha)
{
    // 51 becomes 0.2; a value outside 0 to 255 is clamped by the constructor, so 300 gives 1.
    return Color(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

Color Color::fromQColor(const QColor &color)
{
    if (!color.isValid())
        return Color();
    // A QColor may be held as HSV or CMYK, so it is converted before its RGB components are read.
    const QColor rgb = color.toRgb();
    return Color(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

Color Color::black() { return Color(0, 0, 0, 1); }
Color Color::white() { return Color(1, 1, 1, 1); }
// A valid colour that is fully transparent, and so not equal to the absent Color().
Color Color::clear() { return Color(0, 0, 0, 0); }
Color Color::gray() { return Color(0.5, 0.5, 0.5, 1); }
Color Color::darkGray() { return Color(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1); }
Color Color::lightGray() { return Color(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1); }
Color Color::red() { return Color(1, 0, 0, 1); }
Color Color::green() { return Color(0, 1, 0, 1); }
Color Color::blue() { return Color(0, 0, 1, 1); }

Color Color::withAlphaComponent(double alpha) const
{
    if (!m_valid)
        return Color();
    return Color(m_red, m_green, m_blue, alpha);
}

Color Color::blended(double fraction, const Color &other) const
{
    if (!m_valid || !other.m_valid)
        return Color();
    const double f = clamp01(fraction);
    // Alpha is mixed like the others, unweighted: white blended by 0.25 towards black gives 0.75
    // in each of red, green and blue.
    auto mix = [f](double a, double b) { return a + (b - a) * f; };
    return Color(mix(m_red, other.m_red), mix(m_green, other.m_green), mix(m_blue, other.m_blue),
                 mix(m_alpha, other.m_alpha));
}

QColor Color::toQColor() const
{
    if (!m_valid)
        return QColor();
    // QColor stores these components with less precision than a double, so a colour that goes
    // there and back through fromQColor() may no longer compare equal.
    return QColor::fromRgbF(float(m_red), float(m_green), float(m_blue), float(m_alpha));
}

// An absent colour is handed on as well; BezierPath::fill() and stroke() draw nothing when the
// context's colour is invalid.
void Color::set() const
{
    if (GraphicsContext *context = GraphicsContext::current()) {
        context->setFillColor(*this);
        context->setStrokeColor(*this);
    }
}

void Color::setFill() const
{
    if (GraphicsContext *context = GraphicsContext::current())
        context->setFillColor(*this);
}

void Color::setStroke() const
{
    if (GraphicsContext *context = GraphicsContext::current())
        context->setStrokeColor(*this);
}

bool Color::operator==(const Color &other) const
{
    if (m_valid != other.m_valid)
        return false;
    if (!m_valid)
        return true;
    // The comparison is exact, with no tolerance for rounding.
    return m_red == other.m_red && m_green == other.m_green && m_blue == other.m_blue
        && m_alpha == other.m_alpha;
}

} // namespace platform
