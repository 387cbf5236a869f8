#pragma once

#include "kit/QVImageCell.h"

// The row icon of the invoices table's Icon column: centred in the cell and
// drawn only while the cell is marked visible, which the table does for the
// selected rows. Every cell starts invisible, however it is made.
class QVInvoiceTableViewImageCell : public QVImageCell {
    Q_OBJECT
public:
    explicit QVInvoiceTableViewImageCell(const QRectF &frame = QRectF());
    explicit QVInvoiceTableViewImageCell(const platform::Image &image, const QRectF &frame = QRectF());
    ~QVInvoiceTableViewImageCell() override;
};
