#pragma once

#include <QSizeF>

#include "platform/graphics/Color.h"

namespace platform {

// A shadow cast by what is drawn: an offset, a blur radius and a colour. The
// offset is visual: a positive height moves the shadow up on the page in flipped
// and unflipped contexts alike, as the system's artwork expects.
class Shadow {
public:
    Shadow() = default;
    Shadow(const QSizeF &offset, double blurRadius, const Color &color)
        : m_offset(offset), m_blurRadius(blurRadius), m_color(color)
    {
    }

    QSizeF offset() const { return m_offset; }
    void setOffset(const QSizeF &offset) { m_offset = offset; }
    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius) { m_blurRadius = radius < 0 ? 0 : radius; }
    // Absent means a third of black, the usual default.
    Color color() const;
    void setColor(const Color &color) { m_color = color; }

    // Makes this the shadow of what the current context draws next.
    void set() const;
    // Ends shadows in the current context.
    static void clear();

    bool operator==(const Shadow &other) const
    {
        return m_offset == other.m_offset && m_blurRadius == other.m_blurRadius && m_color == other.m_color;
    }
    bool operator!=(const Shadow &other) const { return !(*this == other); }

private:
    QSizeF m_offset;
    double m_blurRadius = 0;
    Color m_color;
};

} // namespace platform
