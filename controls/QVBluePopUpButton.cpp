/*
 * Paints the pop-up button's background from a left, a centre and a right picture, with one set
 * for the normal look and one for the active look. Neither method keeps state: the pictures are
 * looked up by name at each drawing.
 */
#include "controls/QVBluePopUpButton.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"

using platform::Image;

QVBluePopUpButton::QVBluePopUpButton(const QRectF &frame, bool pullsDown) : QVPopUpButton(frame, pullsDown) {}

QVBluePopUpButton::~QVBluePopUpButton() = default;

void QVBluePopUpButton::drawBackground(const QRectF &rect)
{
    // The view's own flipped state is passed along, so that the pictures are drawn to suit its
    // orientation.
    platform::drawThreePartImage(rect, Image::named(QStringLiteral("bluePopUpButtonLeft.png")),
                                 Image::named(QStringLiteral("bluePopUpButtonCenter.png")),
                                 Image::named(QStringLiteral("bluePopUpButtonRight.png")), false,
                                 platform::CompositingOperation::SourceOver, 1.0, isFlipped());
}

void QVBluePopUpButton::drawBackgroundActive(const QRectF &rect)
{
    // Apart from the picture names the arguments equal those of the normal look, so the two differ
    // in nothing but the pictures.
    platform::drawThreePartImage(rect, Image::named(QStringLiteral("bluePopUpButtonLeftClicked.png")),
                                 Image::named(QStringLiteral("bluePopUpButtonCenterClicked.png")),
                                 Image::named(QStringLiteral("bluePopUpButtonRightClicked.png")), false,
                                 platform::CompositingOperation::SourceOver, 1.0, isFlipped());
}
