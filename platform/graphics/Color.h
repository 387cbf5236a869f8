#pragma once

#include <QMetaType>
#include <QColor>

namespace platform {

// An RGBA colour with components between 0 and 1. Device and calibrated RGB are
// both treated as sRGB: the screens we draw on and the PDFs we write are sRGB,
// and the small gamma differences of the old colour spaces are not worth a
// colour-management pipeline. A default-made colour is "no colour" (absent).
class Color {
public:
    Color() = default;

    static Color deviceRGB(double red, double green, double blue, double alpha = 1.0);
    static Color calibratedRGB(double red, double green, double blue, double alpha = 1.0);
    static Color deviceWhite(double white, double alpha = 1.0);
    static Color calibratedWhite(double white, double alpha = 1.0);
    // Components as byte values (0 to 255), as many colours were picked.
    static Color fromBytes(int red, int green, int blue, double alpha = 1.0);
    static Color fromQColor(const QColor &color);

    static Color black();
    static Color white();
    static Color clear();
    static Color gray();
    static Color darkGray();
    static Color lightGray();
    static Color red();
    static Color green();
    static Color blue();

    bool isValid() const { return m_valid; }
    explicit operator bool() const { return m_valid; }

    double redComponent() const { return m_red; }
    double greenComponent() const { return m_green; }
    double blueComponent() const { return m_blue; }
    double alphaComponent() const { return m_alpha; }

    Color withAlphaComponent(double alpha) const;
    // This colour moved towards the other by the fraction (0 keeps this one).
    Color blended(double fraction, const Color &other) const;

    QColor toQColor() const;

    // Makes this the fill and stroke colour of the current graphics context.
    void set() const;
    void setFill() const;
    void setStroke() const;

    bool operator==(const Color &other) const;
    bool operator!=(const Color &other) const { return !(*this == other); }

private:
    Color(double r, double g, double b, double a);

    double m_red = 0;
    double m_green = 0;
    double m_blue = 0;
    double m_alpha = 0;
    bool m_valid = false;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Color)
