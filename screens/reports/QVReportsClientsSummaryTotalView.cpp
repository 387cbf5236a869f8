/*
 * Places a total label and five amount fields where QVReportsClientsSummaryItemView puts its
 * labels: the first 130 wide at x 15, the amounts 100 wide in steps of 105 from x 150.
 */
#include "screens/reports/QVReportsClientsSummaryTotalView.h"

QVReportsClientsSummaryTotalView::QVReportsClientsSummaryTotalView(const QRectF &frame) : QVReportsTotalView(frame)
{
    addTotalLabel(QRectF(15, 6, 130, 20));
    addAmountField(QStringLiteral("invoiced"), QRectF(150, 6, 100, 20));
    addAmountField(QStringLiteral("uninvoiced"), QRectF(255, 6, 100, 20));
    addAmountField(QStringLiteral("paid"), QRectF(360, 6, 100, 20));
    addAmountField(QStringLiteral("unpaid"), QRectF(465, 6, 100, 20));
    addAmountField(QStringLiteral("overdue"), QRectF(570, 6, 100, 20));
}

QVReportsClientsSummaryTotalView::~QVReportsClientsSummaryTotalView() = default;
