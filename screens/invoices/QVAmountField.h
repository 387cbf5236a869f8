#pragma once

#include "platform/ui/View.h"

class QVCurrencyPopUp;
class QVTextField;

// The amount entry of the Add Payment panel: a text field with the currency
// pop-up at its right end. The box given is the field's, always 21 points
// high; the view stands round it with room for the field's ring.
class QVAmountField : public platform::View {
    Q_OBJECT
public:
    explicit QVAmountField(const QRectF &frame = QRectF());
    ~QVAmountField() override;

    QVTextField *field() const { return m_field; }
    QVCurrencyPopUp *button() const { return m_button; }

private:
    QVTextField *m_field = nullptr;
    QVCurrencyPopUp *m_button = nullptr;
};
