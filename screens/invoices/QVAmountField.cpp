#include "screens/invoices/QVAmountField.h"

#include "controls/QVCurrencyPopUp.h"
#include "controls/QVTextField.h"
#include "kit/ZVGUI.h"
#include "kit/ZVTextField.h"

namespace {

QRectF heightOf21(QRectF frame)
{
    frame.setHeight(21);
    return frame;
}

} // namespace

QVAmountField::QVAmountField(const QRectF &frame) : View(heightOf21(frame))
{
    const double width = this->frame().width();
    m_field = new QVTextField(QRectF(0, 0, width, 21));
    m_field->setShowBorder(true);
    addSubview(m_field);
    if (ZVTextField *inner = m_field->field()) {
        inner->setTextAlignment(1);
        // The currency button covers the field's right end.
        ZVGUI::setRightBorder(68, inner);
    }
    m_button = new QVCurrencyPopUp(QRectF(width - 62, 0, 62, 21));
    addSubview(m_button);
}

QVAmountField::~QVAmountField() = default;
