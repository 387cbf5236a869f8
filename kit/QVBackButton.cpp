/*
 * Builds the button in one pass whose order matters: the text and font must be set before the
 * label is measured, the measured width sets the frame, and the frame's width sets how wide the
 * pictures are composed. A title 30 wide gives a button of 30 + 21 + 6 = 57.
 */
#include "kit/QVBackButton.h"

#include "kit/QVButton.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "platform/foundation/StringTable.h"

using platform::Color;
using platform::Image;

QVBackButton::QVBackButton(const QRectF &frame) : ZVButton(frame)
{
    ZVLabel *title = label();
    title->setHorizontalAlignment(0);
    title->setText(platform::localized(QStringLiteral("Back")));
    title->setFont(ZVFonts::myriadProSemiboldWithSize(12));
    title->setColor(Color::deviceRGB(63 / 255.0, 77 / 255.0, 92 / 255.0, 1));
    title->setPressedColor(Color::deviceRGB(56 / 255.0, 68 / 255.0, 80 / 255.0, 1));
    title->setShadowColor(Color::white());
    title->sizeToFit();
    const double labelWidth = title->frame().width();
    setFrame(QRectF(frame.topLeft(), QSizeF(labelWidth + 21 + 6, frame.height())));
    const QRectF lf = title->frame();
    // The label also covers the arrow's 21 points; the left border set at the end moves its text
    // clear of them.
    title->setFrame(QRectF(0, lf.y(), labelWidth + 21, lf.height()));
    // The pictures are composed to whole points, the fraction cut off: 57.6 gives 57.
    const int width = int(float(this->frame().width()));
    setImage(QVButton::threePartImage("backButtonLeft.png", "backButtonCenter.png", "backButtonRight.png", width, false));
    setPressedImage(QVButton::threePartImage("backButtonPressedLeft.png", "backButtonPressedCenter.png", "backButtonPressedRight.png", width, false));
    // The text starts after the arrow; 6 points stay free at the right.
    ZVGUI::setLeftBorder(21, title);
}

QVBackButton::~QVBackButton() = default;
