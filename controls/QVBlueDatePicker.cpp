/*
 * Restyles the parts that the base date picker has already made, and replaces the way its
 * background picture is put together.
 */
#include "controls/QVBlueDatePicker.h"

#include "kit/ZVButton.h"
#include "kit/ZVDatePicker.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

using platform::Color;
using platform::Image;

QVBlueDatePicker::QVBlueDatePicker(const QRectF &frame) : QVDatePicker(frame)
{
    QRectF buttonFrame = button()->frame();
    // Moves the button without changing its size or horizontal place.
    buttonFrame.moveTop(2);
    button()->setFrame(buttonFrame);
    button()->setImage(Image::named(QStringLiteral("blueStyleCalendar.png")));
    picker()->setTextColor(Color::white());
    nonEditableLabel()->setColor(Color::deviceRGB(1, 1, 1, 1));
}

QVBlueDatePicker::~QVBlueDatePicker() = default;

void QVBlueDatePicker::updateBackground()
{
    // The picture is joined for the present width, cut to whole points: 120.7 gives 120. It
    // therefore has to be made again when the width changes.
    background()->setImage(ZVGraphics::imageFromLeftImage(
        Image::named(QStringLiteral("blueTextfieldBackgroundLeft.png")),
        Image::named(QStringLiteral("blueTextfieldBackgroundCenter.png")),
        Image::named(QStringLiteral("blueTextfieldBackgroundRight.png")), int(bounds().width()),
        background()->isFlipped()));
}
