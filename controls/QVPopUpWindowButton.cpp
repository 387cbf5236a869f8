/*
 * Keeps a button at one fixed height and gives it a normal and a pressed picture composed for its
 * present width. The constructor and setFrame both correct the frame first and then call
 * updateImages, since the pictures do not stretch by themselves.
 */
#include "controls/QVPopUpWindowButton.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"

using platform::Image;

namespace {

// Only the height is replaced: 80 by 30 becomes 80 by 18 at the same origin.
QRectF withButtonHeight(QRectF frame)
{
    frame.setHeight(QVPopUpWindowButton::buttonHeight);
    return frame;
}

} // namespace

QVPopUpWindowButton::QVPopUpWindowButton(const QRectF &frame) : ZVButton(withButtonHeight(frame))
{
    if (ZVLabel *title = label()) {
        title->setFont(ZVFonts::helveticaWithSize(11));
        title->setColor(platform::Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1));
        title->setHorizontalAlignment(2);
    }
    // Needed here because a base constructor cannot reach this class's setFrame override.
    updateImages();
}

QVPopUpWindowButton::~QVPopUpWindowButton() = default;

void QVPopUpWindowButton::setFrame(const QRectF &frame)
{
    ZVButton::setFrame(withButtonHeight(frame));
    updateImages();
}

void QVPopUpWindowButton::updateImages()
{
    // The fraction is cut off, so a width of 80.7 composes pictures 80 wide.
    const int width = int(frame().width());
    setImage(ZVGraphics::imageFromLeftImage(Image::named(QStringLiteral("QVPopUpWindowButtonLeft.png")),
                                            Image::named(QStringLiteral("QVPopUpWindowButtonMiddle.png")),
                                            Image::named(QStringLiteral("QVPopUpWindowButtonRight.png")), width,
                                            isFlipped()));
    setPressedImage(
        ZVGraphics::imageFromLeftImage(Image::named(QStringLiteral("QVPopUpWindowButtonLeftPressed.png")),
                                       Image::named(QStringLiteral("QVPopUpWindowButtonMiddlePressed.png")),
                                       Image::named(QStringLiteral("QVPopUpWindowButtonRightPressed.png")), width,
                                       isFlipped()));
}
