#include "kit/FHCheckboxButton.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ValueControl.h"

FHCheckboxButton::FHCheckboxButton(const QRectF &frame) : Button(frame)
{
    platform::ValueControl::mark(this, platform::ValueControl::Kind::Toggle);
    setBordered(false);
    setImagePosition(ImagePosition::ImageLeft);
}

void FHCheckboxButton::awakeFromNib()
{
    // The toggle type brings the highlighting and state display of a toggle
    // in place of whatever the button was given.
    setHighlightsBy(NoCellMask);
    setButtonType(ButtonType::Toggle);
    setImage(platform::Image::named(QStringLiteral("checkbox_off_regular")));
    setAlternateImage(platform::Image::named(QStringLiteral("checkbox_on")));
}
