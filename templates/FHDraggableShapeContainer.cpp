#include "templates/FHDraggableShapeContainer.h"

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTableLayout.h"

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
        if (r.width() > 0 && r.height() != 0)
            platform::BezierPath::rect(r.normalized()).fill();
        break;
    case FHInvoiceElementClass::Line: {
        // A line is the band the printed page fills: 2 points below the top
        // edge, as high as the frame less 5 (1 point for a line 6 high), so
        // that a thicker line shows on the canvas as thick as it prints.
        const QRectF band = FHInvoiceTableLayout::shapeRect(bounds(), FHInvoiceElementClass::Line);
        if (band.width() > 0 && band.height() > 0)
            platform::BezierPath::rect(band).fill();
        break;
    }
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
