/*
 * Keeps only the origin of the given frame; the size is fixed at 16 x 16.
 */
#include "kit/QVMinusButton.h"

using platform::Image;

QVMinusButton::QVMinusButton(const QRectF &frame) : ZVButton(QRectF(frame.topLeft(), QSizeF(16, 16)))
{
    setImage(Image::named("minusButton.png"));
    setPressedImage(Image::named("minusButtonPressed.png"));
}

QVMinusButton::~QVMinusButton() = default;
