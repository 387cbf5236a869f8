/*
 * Applies the title style once, at construction, so later setter calls can still replace any part.
 */
#include "kit/QVLabel.h"

#include "kit/ZVFonts.h"

QVLabel::QVLabel(const QRectF &frame) : ZVLabel(frame)
{
    setFont(ZVFonts::myriadProSemiboldWithSize(12));
    setColor(platform::Color::deviceRGB(102 / 255.0, 120 / 255.0, 138 / 255.0, 1));
    setShadowColor(platform::Color::white());
    setHorizontalAlignment(0);
}
