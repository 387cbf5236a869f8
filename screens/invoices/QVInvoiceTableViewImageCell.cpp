/*
 * Adds only a starting state to QVImageCell: both constructors make the cell invisible, the second
 * after giving it its picture.
 */
#include "screens/invoices/QVInvoiceTableViewImageCell.h"

QVInvoiceTableViewImageCell::QVInvoiceTableViewImageCell(const QRectF &frame) : QVImageCell(frame)
{
    setCellVisible(false);
}

QVInvoiceTableViewImageCell::QVInvoiceTableViewImageCell(const platform::Image &image, const QRectF &frame)
    : QVImageCell(frame)
{
    setImage(image);
    setCellVisible(false);
}

QVInvoiceTableViewImageCell::~QVInvoiceTableViewImageCell() = default;
