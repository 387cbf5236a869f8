/*
 * Places a total label and two amount fields at the positions and widths of the three labels in
 * QVReportsBilledCollectedItemView, so totals stand under their columns.
 */
#include "screens/reports/QVReportsBilledCollectedOverallTotalView.h"

QVReportsBilledCollectedOverallTotalView::QVReportsBilledCollectedOverallTotalView(const QRectF &frame)
    : QVReportsTotalView(frame)
{
    addTotalLabel(QRectF(80, 6, 100, 20));
    addAmountField(QStringLiteral("billed"), QRectF(190, 6, 150, 20));
    addAmountField(QStringLiteral("collected"), QRectF(350, 6, 150, 20));
}

QVReportsBilledCollectedOverallTotalView::~QVReportsBilledCollectedOverallTotalView() = default;
