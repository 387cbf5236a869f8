#pragma once

#include "kit/ZVButton.h"

// The 16 x 16 delete button of list rows.
class QVMinusButton : public ZVButton {
    Q_OBJECT
public:
    explicit QVMinusButton(const QRectF &frame = QRectF());
    ~QVMinusButton() override;
};
