/*
 * Composes the two faces of the button when awakeFromNib is called: the icon it already has is
 * drawn over the normal and over the pressed background, and the results replace its images.
 */
#include "kit/QVWelcomeSheetButton.h"

#include <cmath>

using platform::CompositingOperation;
using platform::Image;

QVWelcomeSheetButton::QVWelcomeSheetButton(const QRectF &frame) : Button(frame)
{
    setBordered(false);
    setImagePosition(ImagePosition::ImageOnly);
}

void QVWelcomeSheetButton::awakeFromNib()
{
    // Taken before setImage below replaces it, as both faces need the bare icon.
    const Image icon = image();
    setAlternateImage(getImageWithBackgoundImage(Image::named(QStringLiteral("welcome_button_p")), icon));
    setImage(getImageWithBackgoundImage(Image::named(QStringLiteral("welcome_button")), icon));
}

Image QVWelcomeSheetButton::getImageWithBackgoundImage(const Image &background, const Image &insideImage)
{
    if (!background.isValid())
        return Image();
    const QSizeF size = background.size();
    // A background at scale 1 is composed at 2, one at 3 stays at 3.
    Image made(size, std::max(2.0, background.scale()));
    made.lockFocus();
    background.drawAtPoint(QPointF(0, 0), QRectF(), CompositingOperation::SourceOver, 1.0);
    if (insideImage.isValid()) {
        const QSizeF inside = insideImage.size();
        // Rounding down keeps the offset whole: a 16-wide icon on a 41-wide background starts at
        // 12, not 12.5.
        insideImage.drawAtPoint(QPointF(std::floor((size.width() - inside.width()) / 2),
                                        std::floor((size.height() - inside.height()) / 2)),
                                QRectF(), CompositingOperation::SourceOver, 1.0);
    }
    made.unlockFocus();
    return made;
}
