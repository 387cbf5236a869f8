/*
 * Draws the picture the element supplies and hands a new one back to it. The view keeps no picture
 * of its own, so each drawing asks the element again.
 */
#include "templates/FHDraggableImageContainer.h"

#include "templates/FHInvoiceElementClass.h"

#include "platform/graphics/GraphicsContext.h"

FHDraggableImageContainer::FHDraggableImageContainer(const QRectF &frame) : FHDraggableContainer(frame) {}

bool FHDraggableImageContainer::drawElementImage()
{
    FHInvoiceElementClass *e = element();
    const platform::Image image = e ? e->imageToDraw() : platform::Image();
    if (!image.isValid())
        return false;
    // The view's y axis runs down (isFlipped() is true), so the picture is marked flipped to come
    // out upright.
    image.setFlipped(true);
    image.drawInRect(getInsideRectNoBorder(), QRectF(), platform::CompositingOperation::SourceOver, 1.0);
    return true;
}

void FHDraggableImageContainer::drawSubview()
{
    drawElementImage();
}

void FHDraggableImageContainer::setImage(const platform::Image &image)
{
    if (FHInvoiceElementClass *e = element())
        e->setNewImage(image);
    setNeedsDisplay(true);
}
