/*
 * Lays out an image button and a text label side by side and sets their images, font and colours,
 * leaving all behaviour to those two subviews.
 */
#include "controls/QVCheckBox.h"

#include <cmath>

#include "kit/ZVButton.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ValueControl.h"

QVCheckBox::QVCheckBox(const QRectF &frame) : View(frame)
{
    platform::ValueControl::mark(this, platform::ValueControl::Kind::Toggle);
    const double w = frame.width();
    const double h = frame.height();
    // Rounded to a whole coordinate: a height of 20 gives 6, and 17 gives 4.5, which rounds to 5.
    const double boxY = std::round(float((h - 8) * 0.5f));
    m_checkBox = new ZVButton(QRectF(0, boxY, 8, 10));
    m_checkBox->setCanPressDown(true);
    m_checkBox->setImage(platform::Image::named(QStringLiteral("checkbox.png")));
    m_checkBox->setDownImage(platform::Image::named(QStringLiteral("checkboxPressed.png")));
    m_checkBox->setAutoresizingMask(MaxXMargin);
    addSubview(m_checkBox);

    // The label starts at 16, 8 past the box's right edge, and takes up any change in width while
    // the box stays at the left.
    m_label = new ZVLabel(QRectF(16, 0, w - 16, h));
    m_label->setAutoresizingMask(WidthSizable | MaxYMargin);
    m_label->setFont(ZVFonts::myriadProSemiboldWithSize(12));
    m_label->setColor(platform::Color::deviceRGB(102 / 255.0, 120 / 255.0, 138 / 255.0, 1));
    m_label->setShadowColor(platform::Color::deviceRGB(1, 1, 1, 1));
    addSubview(m_label);
}

QVCheckBox::~QVCheckBox() = default;
