/*
 * Draws one image inside a control. The setters store their value and call update(), and drawRect
 * then asks imageRect for the target, so placement follows the current bounds and is not cached.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

ImageView::ImageView(const QRectF &frame)
    : Control(frame)
{
}

ImageView::~ImageView() = default;

void ImageView::setImage(const Image &image)
{
    if (image == m_image)
        return;
    m_image = image;
    update();
}

void ImageView::setImageScaling(Scaling scaling)
{
    m_scaling = scaling;
    update();
}

void ImageView::mouseDown(const Event &)
{
}

QRectF ImageView::imageRect() const
{
    const QRectF box = bounds();
    if (!m_image)
        return QRectF();
    QSizeF size = m_image.size();
    if (m_scaling == Scaling::AxesIndependently)
        return box;
    // A zero-sized image skips this branch, which would divide by zero. In a 100x50 box, a 200x200
    // image gets min(0.5, 0.25) = 0.25 and lands as 50x50 at x offset 25; a 20x20 one gets 2.5,
    // capped to 1 under ProportionallyDown.
    if (m_scaling != Scaling::None && size.width() > 0 && size.height() > 0) {
        double scale = std::min(box.width() / size.width(), box.height() / size.height());
        if (m_scaling == Scaling::ProportionallyDown)
            scale = std::min(scale, 1.0);
        size *= scale;
    }
    return QRectF(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                  size.width(), size.height());
}

void ImageView::drawRect(const QRectF &)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !m_image)
        return;
    m_image.drawInRect(imageRect(), QRectF(), CompositingOperation::SourceOver, isEnabled() ? 1.0 : 0.5,
                       context->isFlipped());
}

} // namespace platform
