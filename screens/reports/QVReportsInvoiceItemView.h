#pragma once

#include "screens/reports/QVReportsItemView.h"

class QVInvoice;

// One invoice of the invoices report: number, client (wrapping), date,
// discount, tax and amount.
class QVReportsInvoiceItemView : public QVReportsItemView {
    Q_OBJECT
public:
    explicit QVReportsInvoiceItemView(const QRectF &frame = QRectF());
    ~QVReportsInvoiceItemView() override;

    QVInvoice *invoice() const { return m_invoice; }
    void setInvoice(QVInvoice *invoice);
    void reload();
    // The tax field shows only while the document's taxes are on.
    void updateTaxesPosition();

private:
    QVInvoice *m_invoice = nullptr;
};
