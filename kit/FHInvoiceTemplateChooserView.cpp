/*
 * Paints one grey gradient over the whole view, whatever part is asked for.
 */
#include "kit/FHInvoiceTemplateChooserView.h"

#include "platform/graphics/Gradient.h"

void FHInvoiceTemplateChooserView::drawRect(const QRectF &)
{
    platform::Gradient(platform::Color::calibratedWhite(0.765, 1), platform::Color::calibratedWhite(0.95, 1))
        .drawInRect(bounds(), 90);
}
