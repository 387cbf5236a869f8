/*
 * Keeps the label's colours and the button images in step with the up or down state. A user's
 * click arrives through clicked, the owner's changes through press and unpress, and sizeToFit fits
 * frame and images to the text.
 */
#include "kit/QVFilterButton.h"

#include <cmath>

#include "kit/ZVFonts.h"
#include "kit/QVButton.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"

using platform::Color;
using platform::Image;

QVFilterButton::QVFilterButton(const QRectF &frame) : ZVButton(frame)
{
    setCanUnpress(false);
    setCanPressDown(true);
    label()->setFont(ZVFonts::myriadProSemiboldWithSize(12));
    label()->setColor(Color::deviceRGB(63 / 255.0, 77 / 255.0, 92 / 255.0, 1));
    label()->setShadowColor(Color::white());
    label()->setHorizontalAlignment(2);
    // Registered first, so it runs before every handler the owner adds.
    clickActions()->addTarget(this, &QVFilterButton::clicked);
}

QVFilterButton::~QVFilterButton() = default;

void QVFilterButton::updateImages()
{
    // The images are composed for the present width, so they must be made again after each change
    // of width, as sizeToFit does.
    const int width = int(float(frame().width()));
    setOverImage(QVButton::threePartImage("filterButtonOverLeft.png", "filterButtonOverMiddle.png", "filterButtonOverRight.png", width, isFlipped()));
    setDownImage(QVButton::threePartImage("filterButtonPressedLeft.png", "filterButtonPressedMiddle.png", "filterButtonPressedRight.png", width, isFlipped()));
}

void QVFilterButton::setDownColors()
{
    label()->setColor(Color::deviceRGB(251 / 255.0, 251 / 255.0, 251 / 255.0, 1));
    label()->setShadowColor(Color::deviceRGB(0, 0, 0, 0.3));
}

void QVFilterButton::clicked(QObject *)
{
    if (buttonDown())
        setDownColors();
}

void QVFilterButton::press()
{
    // Sets the state directly and does not inform the click actions.
    setButtonDown(true);
    setDownColors();
    update();
}

void QVFilterButton::unpress()
{
    setButtonDown(false);
    // These repeat the constructor's colours; change both places together, or a released tab will
    // differ from a fresh one.
    label()->setColor(Color::deviceRGB(63 / 255.0, 77 / 255.0, 92 / 255.0, 1));
    label()->setShadowColor(Color::white());
    update();
}

void QVFilterButton::sizeToFit()
{
    const double measured = ZVLabel::sizeOfText(label()->text(), label()->font()).width();
    // A text 47.3 wide gives round(68.3) = 68.
    const double width = std::round(measured + 12 + 8 + 1);
    ZVButton::setFrame(QRectF(frame().topLeft(), QSizeF(width, 18)));
    updateImages();
}
