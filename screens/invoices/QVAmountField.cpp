#include "screens/invoices/QVAmountField.h"

#include "controls/QVCurrencyPopUp.h"
#include "controls/QVTextField.h"
#include "kit/ZVGUI.h"
#include "kit/ZVTextField.h"

namespace {

// Room round the 21-point box for the field's ring, which the field draws
// beyond its box: a view shows nothing beyond its own frame.
QRectF amountBoxWithRing(QRectF box)
{
    box.setHeight(21);
    const QSizeF ring = QVTextField::focusRingInset();
    return box.adjusted(-ring.width(), -ring.height(), ring.width(), ring.height());
}

} // namespace

QVAmountField::QVAmountField(const QRectF &frame) : View(amountBoxWithRing(frame))
{
    const QSizeF ring = QVTextField::focusRingInset();
    const double width = frame.width();
    m_field = new QVTextField(QRectF(ring.width(), ring.height(), width, 21));
    m_field->setShowBorder(true);
    addSubview(m_field);
    if (ZVTextField *inner = m_field->field()) {
        inner->setTextAlignment(1);
        // The currency button covers the field's right end.
        ZVGUI::setRightBorder(68, inner);
    }
    m_button = new QVCurrencyPopUp(QRectF(ring.width() + width - 62, ring.height(), 62, 21));
    addSubview(m_button);
}

QVAmountField::~QVAmountField() = default;
