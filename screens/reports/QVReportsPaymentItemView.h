#pragma once

#include "screens/reports/QVReportsItemView.h"

class QVPayment;

// One payment of the payments report: its date, the number and client of
// the invoice it pays, and its amount.
class QVReportsPaymentItemView : public QVReportsItemView {
    Q_OBJECT
public:
    explicit QVReportsPaymentItemView(const QRectF &frame = QRectF());
    ~QVReportsPaymentItemView() override;

    QVPayment *payment() const { return m_payment; }
    void setPayment(QVPayment *payment);
    void reload();
    // The code amounts fall back to when the payment names none.
    void setDefaultCurrencyCode(const QString &code) { m_defaultCode = code; }

private:
    QVPayment *m_payment = nullptr;
    QString m_defaultCode;
};
