/*
 * Moves the top of the vertical scroller down in awakeFromNib, after the base class has done its
 * own set-up.
 */
#include "screens/invoices/QVInvoiceGridScrollView.h"

#include "kit/QVScroller.h"

QVInvoiceGridScrollView::QVInvoiceGridScrollView(const QRectF &frame) : QVBlueScrollView(frame) {}

QVInvoiceGridScrollView::~QVInvoiceGridScrollView() = default;

void QVInvoiceGridScrollView::awakeFromNib()
{
    QVBlueScrollView::awakeFromNib();
    // A scroller of another class, or none, is left as it is.
    if (auto *scroller = qobject_cast<QVScroller *>(verticalScroller())) {
        scroller->setTopSpacing(HeaderHeight);
        tile();
    }
}
