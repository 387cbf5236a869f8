#include "templates/FHDraggableShapeContainer.h"

#include "templates/FHInvoiceElementClass.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"

FHDraggableShapeContainer::FHDraggableShapeContainer(const QRectF &frame) : FHDraggableContainer(frame) {}

bool FHDraggableShapeContainer::drawBorder() const
{
    return tag() != FHInvoiceElementClass::Line && FHDraggableContainer::drawBorder();
}

void FHDraggableShapeContainer::drawSubview()
{
    FHInvoiceElementClass *e = element();
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    context->setFillColor(e ? e->bgColor() : platform::Color::calibratedRGB(0.416, 0.784, 0.902));
    const QRectF r = getInsideRectNoBorder();
    switch (tag()) {
    case FHInvoiceElementClass::Rectangle:
    case FHInvoiceElementClass::Line:
        // A line 6 points high has an inner height of -1: the band between
        // 2 and 3 points below its top edge.
        if (r.width() > 0 && r.height() != 0)
            platform::BezierPath::rect(r.normalized()).fill();
        break;
    case FHInvoiceElementClass::Oval:
        platform::BezierPath::oval(r).fill();
        break;
    default:
        platform::BezierPath::roundedRect(r, 10, 10).fill();
        break;
    }
}

QSet<int> FHDraggableShapeContainer::availableCorners() const
{
    if (tag() == FHInvoiceElementClass::Line)
        return {6, 8};
    return FHDraggableContainer::availableCorners();
}

void FHDraggableShapeContainer::setColor(const platform::Color &color)
{
    if (FHInvoiceElementClass *e = element())
        e->setBgColor(color);
    setNeedsDisplay(true);
}
