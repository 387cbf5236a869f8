#include "screens/invoices/QVInvoiceTableViewCell.h"

namespace {

// The room a plain text cell leaves on either side of its text.
constexpr double kTextInset = 2;

} // namespace

QVInvoiceTableViewCell::QVInvoiceTableViewCell(const QRectF &frame) : View(frame) {}

QVInvoiceTableViewCell::~QVInvoiceTableViewCell() = default;

void QVInvoiceTableViewCell::setObjectValue(const platform::StyledText &value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
}

QRectF QVInvoiceTableViewCell::interiorFrame(const QRectF &cellFrame)
{
    return cellFrame.translated(0, 3);
}

void QVInvoiceTableViewCell::drawInteriorWithFrame(const QRectF &cellFrame)
{
    if (m_value.isNull() || m_value.length() == 0)
        return;
    const QRectF text = cellFrame.adjusted(kTextInset, 0, -kTextInset, 0);
    if (text.width() > 0)
        m_value.drawInRect(text);
}

void QVInvoiceTableViewCell::drawRect(const QRectF &)
{
    drawInteriorWithFrame(interiorFrame(bounds()));
}
