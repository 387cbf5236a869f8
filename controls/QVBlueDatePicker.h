#pragma once

#include "controls/QVDatePicker.h"

// The date picker of the blue info headers: a blue three-part background, a
// white calendar button and white text.
class QVBlueDatePicker : public QVDatePicker {
    Q_OBJECT
public:
    explicit QVBlueDatePicker(const QRectF &frame = QRectF());
    ~QVBlueDatePicker() override;

protected:
    void updateBackground() override;
};
