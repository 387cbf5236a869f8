/*
 * Builds a sheet button's picture from artwork chosen by the tag and fitted to the button's width.
 * refresh() gives the frame the artwork's height, then sets the image; awakeFromNib() runs it for
 * a loaded button. The constructor sets no picture, so a button made in code gets one through
 * refresh() or refreshImages(), and needs another call after its width or tag changes.
 */
#include "kit/DWSheetButton.h"

#include <cmath>

#include "platform/graphics/GraphicsContext.h"

using platform::CompositingOperation;
using platform::Image;

DWSheetButton::DWSheetButton(const QRectF &frame) : Button(frame)
{
    // The artwork is the button: no bezel, the title over the picture.
    setBordered(false);
    setImagePosition(ImagePosition::ImageOverlaps);
    setButtonType(ButtonType::MomentaryChange);
}

DWSheetButton::~DWSheetButton() = default;

Image DWSheetButton::get3PartsImageFrom(const Image &source, const QRectF &frame, int sideLength) const
{
    if (!source.isValid())
        return Image();
    const double sw = source.size().width();
    const double sh = source.size().height();
    const double w = frame.width();
    if (!(w > 0) || !(sh > 0))
        return Image();
    const double s = sideLength;
    Image made(QSizeF(w, sh), source.scale());
    made.lockFocus();
    // Smoothing could blur the edges of the one-point columns into visible seams.
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->setSmoothImageScaling(false);
    source.drawInRect(QRectF(0, 0, s, sh), QRectF(0, 0, s, sh), CompositingOperation::SourceOver, 1.0);
    source.drawInRect(QRectF(w - s, 0, s, sh), QRectF(sw - s, 0, s, sh), CompositingOperation::SourceOver, 1.0);
    const QRectF column(std::floor(sw / 2), 0, 1, sh);
    // A width of 100 with ends of 12 takes 76 columns, from x 12 to 88. Below 24 none are drawn,
    // and the right end overlaps the left.
    for (int i = 0; i < w - 2 * s; ++i)
        source.drawInRect(QRectF(s + i, 0, 1, sh), column, CompositingOperation::SourceOver, 1.0);
    made.unlockFocus();
    return made;
}

Image DWSheetButton::get3PartsImageFrom(const Image &source) const
{
    return get3PartsImageFrom(source, frame(), 12);
}

Image DWSheetButton::backgroundImageForTag(int tag) const
{
    return get3PartsImageFrom(Image::named(tag == 1 ? QStringLiteral("sheet_button_done")
                                                    : QStringLiteral("sheet_button_cancel")));
}

Image DWSheetButton::getBackgroundImage() const
{
    return backgroundImageForTag(tag());
}

void DWSheetButton::refreshImages()
{
    if (frame().width() >= 1 && frame().height() >= 1)
        setImage(getBackgroundImage());
}

void DWSheetButton::updateTitleFont()
{
}

void DWSheetButton::awakeFromNib()
{
    refresh();
}

void DWSheetButton::refresh()
{
    QRectF f = frame();
    const Image background = getBackgroundImage();
    // Without valid artwork, or with a width of zero, the picture is empty and the height stays as
    // it was.
    if (background.isValid())
        f.setHeight(background.size().height());
    setFrame(f);
    updateTitleFont();
    refreshImages();
}
