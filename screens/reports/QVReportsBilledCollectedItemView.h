#pragma once

#include <QVariantMap>

#include "screens/reports/QVReportsItemView.h"

// One currency of the billed-and-collected report: its code, what was
// billed and what was collected in it.
class QVReportsBilledCollectedItemView : public QVReportsItemView {
    Q_OBJECT
public:
    explicit QVReportsBilledCollectedItemView(const QRectF &frame = QRectF());
    ~QVReportsBilledCollectedItemView() override;

    // "currency" (the code), "billed" and "collected".
    QVariantMap info() const { return m_info; }
    void setInfo(const QVariantMap &info);
    void reload();
    void sizeToFit() override;

private:
    QVariantMap m_info;
};
