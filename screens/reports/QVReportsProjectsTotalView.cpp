/*
 * Lays out a projects total row: a total label and a single sum field kept under "price".
 */
#include "screens/reports/QVReportsProjectsTotalView.h"

QVReportsProjectsTotalView::QVReportsProjectsTotalView(const QRectF &frame) : QVReportsTotalView(frame)
{
    addTotalLabel(QRectF(500, 6, 120, 20));
    addAmountField(QStringLiteral("price"), QRectF(620, 6, 120, 20));
}

QVReportsProjectsTotalView::~QVReportsProjectsTotalView() = default;
