#include "screens/invoices/QVInvoiceTableViewCell.h"

#include <algorithm>
#include <cmath>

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
    QRectF text = cellFrame.adjusted(kTextInset, 0, -kTextInset, 0);
    // A text drawn smaller to fit (an amount) stands in the middle of the
    // line the others fill, not at its top.
    const double room = bounds().height() - (cellFrame.y() - bounds().y());
    text.translate(0, std::max(0.0, std::round((room - m_value.size().height()) / 2)));
    if (text.width() > 0)
        m_value.drawInRect(text);
}

void QVInvoiceTableViewCell::drawRect(const QRectF &)
{
    drawInteriorWithFrame(interiorFrame(bounds()));
}
