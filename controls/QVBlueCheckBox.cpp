/*
 * Builds a label and a toggle button side by side and leaves the rest to them: the class keeps two
 * pointers and has no event or drawing code of its own.
 */
#include "controls/QVBlueCheckBox.h"

#include "kit/ZVButton.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ValueControl.h"

QVBlueCheckBox::QVBlueCheckBox(const QRectF &frame) : View(frame)
{
    platform::ValueControl::mark(this, platform::ValueControl::Kind::Toggle);
    const double w = frame.width();
    const double h = frame.height();
    // The children are placed from the frame given here. At 120 by 20 the box starts at (109, 4)
    // and the label ends at 99, a gap of 10.
    m_checkBox = new ZVButton(QRectF(w - 11, h - 16, 13, 12));
    m_checkBox->setCanPressDown(true);
    m_checkBox->setCanUnpress(true);
    m_checkBox->setImage(platform::Image::named(QStringLiteral("blueCheckbox.png")));
    m_checkBox->setDownImage(platform::Image::named(QStringLiteral("blueCheckboxPressed.png")));
    // The left margin takes up a change of width, so the box stays at the right end while the
    // label stretches.
    m_checkBox->setAutoresizingMask(MinXMargin);
    addSubview(m_checkBox);

    m_label = new ZVLabel(QRectF(0, 0, w - 21, h));
    m_label->setAutoresizingMask(WidthSizable | MaxYMargin);
    m_label->setFont(ZVFonts::myriadProRegularWithSize(12));
    m_label->setColor(platform::Color::deviceRGB(1, 1, 1, 0.7));
    m_label->setShadowColor(platform::Color::deviceRGB(0, 0, 0, 0.4));
    m_label->setHorizontalAlignment(1);
    addSubview(m_label);
}

QVBlueCheckBox::~QVBlueCheckBox() = default;
