/*
 * Fills the corner with the unsorted header picture and rules a line across it in the header's
 * colour, so that the title row seems to run on above the scroller.
 */
#include "screens/invoices/QVInvoiceTableViewCornerView.h"

#include "kit/ZVGraphics.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "screens/invoices/QVInvoiceArtwork.h"
#include "screens/invoices/QVInvoiceTableViewHeaderCell.h"

QVInvoiceTableViewCornerView::QVInvoiceTableViewCornerView(const QRectF &frame) : View(frame) {}

QVInvoiceTableViewCornerView::~QVInvoiceTableViewCornerView() = default;

void QVInvoiceTableViewCornerView::drawRect(const QRectF &)
{
    const platform::Image background = QVInvoiceArtwork::imageNamed(QStringLiteral("tableViewSortBackground.png"));
    if (background.isValid())
        ZVGraphics::draw(background, bounds(), true);
    // Comes after the picture, which would cover the line; y 1 counts down from the top because
    // the view is flipped.
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->fillRect(QRectF(0, 1, frame().width(), 1), QVInvoiceTableViewHeaderCell::headerLineColor(),
                          platform::CompositingOperation::SourceOver);
}
