/*
 * Passes its frame to the blue scroll view and adds no behaviour of its own.
 */
#include "kit/FHInvoiceTemplateMainScrollView.h"

FHInvoiceTemplateMainScrollView::FHInvoiceTemplateMainScrollView(const QRectF &frame)
    : QVBlueScrollView(frame)
{
}

FHInvoiceTemplateMainScrollView::~FHInvoiceTemplateMainScrollView() = default;
