/*
 * Measures the count, sizes a badge around it, then draws paper, badge and digits into a new image
 * just large enough for all three. Without the paper picture its size counts as zero and the badge
 * stands alone.
 */
#include "kit/QVDragImage.h"

#include <algorithm>
#include <cmath>

#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"

using platform::Color;
using platform::Image;

platform::Image QVDragImage::createDragImage(qint64 count)
{
    const Image paper = Image::named(QStringLiteral("dragPaper.png"));
    const double w = paper ? paper.size().width() : 0;
    const double h = paper ? paper.size().height() : 0;
    const QString label = QString::number(count);
    const platform::Font font = ZVFonts::myriadProBoldWithSize(10);
    const platform::StyledText measured =
        ZVConvert::attributedStringFromString(label, font, Color::white(), platform::TextAlignment::Center);
    const QSizeF textSize = measured.size();
    const double tw = textSize.width();
    const double th = textSize.height();
    // Text of 6 by 12 gives r = 8 and a badge of max(10, 16) = 16 by 16, a full circle; longer
    // numbers stretch it into a pill.
    const double r = double(std::round(float(th / 2 + 2)));

    QRectF badge(w - r + 4, 6, std::max(tw + 4, 2 * r), th + 4);
    const QRectF textRect = badge.adjusted(2, 2, -2, -2);
    // With paper of 32 by 32 that badge runs from x = 28 to 44 in an image 46 wide, which leaves 2
    // points at the right.
    const QSizeF size(w + badge.width() - r + 6, h + badge.height() - r + 6);

    Image image(size, 2.0);
    // The current graphics context below is the image's own only between lockFocus and
    // unlockFocus.
    image.lockFocus();
    if (paper)
        paper.drawInRect(QRectF(0, size.height() - h, w, h), QRectF(), platform::CompositingOperation::SourceOver, 1.0);
    if (platform::GraphicsContext *context = platform::GraphicsContext::current()) {
        context->setShouldAntialias(true);
        const platform::BezierPath shape = platform::BezierPath::roundedRect(badge, r, r);
        platform::Gradient(Color::fromBytes(137, 165, 203), Color::fromBytes(109, 143, 192)).drawInBezierPath(shape, 0);
        platform::BezierPath outline = shape;
        outline.setLineWidth(1);
        context->setStrokeColor(Color::fromBytes(81, 114, 158));
        outline.stroke();
    }
    ZVGraphics::drawText(label, textRect, font, 2, Color::white(), Color(), 0);
    image.unlockFocus();
    return image;
}
