/*
 * Chooses between the stored or sample page text and, on a printed sheet, the same text with the
 * sheet's numbers put in.
 */
#include "templates/FHDraggablePageNumberContainer.h"

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/FHInvoiceView.h"

FHDraggablePageNumberContainer::FHDraggablePageNumberContainer(const QRectF &frame)
    : FHDraggableInvoiceTextContainer(frame)
{
}

platform::StyledText FHDraggablePageNumberContainer::getAttributedStringForTextView() const
{
    FHInvoiceElementClass *e = element();
    // The raw stored bytes decide: an element with no saved text shows the sample.
    if (e && !e->valueForKey(QStringLiteral("text")).toByteArray().isEmpty())
        return e->attributedString();
    return platform::StyledText(QStringLiteral("1 of 2"));
}

QString FHDraggablePageNumberContainer::getStringValue() const
{
    return QString();
}

void FHDraggablePageNumberContainer::drawSubview()
{
    // Only the direct superview is tried as the canvas. While editing, off a canvas, or with a
    // printed page of 0 or less, the base does the drawing.
    auto *canvas = dynamic_cast<FHInvoiceTemplateView *>(superview());
    if (isEditing() || !canvas || canvas->printedPage() <= 0) {
        FHDraggableInvoiceTextContainer::drawSubview();
        return;
    }
    // A page printed alone is not the first of two, whatever the sample says.
    const platform::StyledText text =
        FHInvoiceView::pageNumberText(attributedStringValue(), canvas->printedPage(), canvas->printedPageCount());
    if (text.length() > 0)
        text.drawInRect(getTextRect());
}
