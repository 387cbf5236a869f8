/*
 * Only the constructor differs from the base label; each of these settings can still be changed
 * afterwards.
 */
#include "kit/QVGrayLabel.h"

#include "kit/ZVFonts.h"

QVGrayLabel::QVGrayLabel(const QRectF &frame) : ZVLabel(frame)
{
    setFont(ZVFonts::myriadProRegularWithSize(12));
    setColor(platform::Color::deviceRGB(1, 1, 1, 0.7));
    setShadowColor(platform::Color::deviceRGB(0, 0, 0, 0.4));
    setHorizontalAlignment(1);
}
