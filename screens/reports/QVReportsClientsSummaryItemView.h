#pragma once

#include <QVariantMap>

#include "screens/reports/QVReportsItemView.h"

// One client of the clients summary: its name and five amounts for the
// period, in the client's currency.
class QVReportsClientsSummaryItemView : public QVReportsItemView {
    Q_OBJECT
public:
    explicit QVReportsClientsSummaryItemView(const QRectF &frame = QRectF());
    ~QVReportsClientsSummaryItemView() override;

    // "client", "currencyCode" and the amounts "invoiced", "uninvoiced",
    // "paid", "unpaid", "overdue".
    QVariantMap info() const { return m_info; }
    void setInfo(const QVariantMap &info);
    void reload();

    static const QStringList &amountKeys();

private:
    QVariantMap m_info;
};
