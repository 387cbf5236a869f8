/*
 * Lays out a payments total row: a total label and a single sum field kept under "amount".
 */
#include "screens/reports/QVReportsPaymentsTotalView.h"

QVReportsPaymentsTotalView::QVReportsPaymentsTotalView(const QRectF &frame) : QVReportsTotalView(frame)
{
    addTotalLabel(QRectF(280, 6, 100, 20));
    addAmountField(QStringLiteral("amount"), QRectF(390, 6, 100, 20));
}

QVReportsPaymentsTotalView::~QVReportsPaymentsTotalView() = default;
