/*
 * Lays out an invoice total row whose discount, tax and amount fields use the same identifiers and
 * starting frames as those of an invoice row.
 */
#include "screens/reports/QVReportsInvoiceTotalView.h"

QVReportsInvoiceTotalView::QVReportsInvoiceTotalView(const QRectF &frame) : QVReportsTotalView(frame)
{
    addTotalLabel(QRectF(270, 6, 100, 20));
    addAmountField(QStringLiteral("discount"), QRectF(390, 6, 120, 20));
    addAmountField(QStringLiteral("tax"), QRectF(500, 6, 120, 20));
    addAmountField(QStringLiteral("amount"), QRectF(630, 6, 120, 20));
}

QVReportsInvoiceTotalView::~QVReportsInvoiceTotalView() = default;
