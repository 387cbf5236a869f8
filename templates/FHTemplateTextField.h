#pragma once

#include "kit/ZVTextField.h"

// The kit's text field under the name the template editor's layout uses.
class FHTemplateTextField : public ZVTextField {
    Q_OBJECT
public:
    explicit FHTemplateTextField(const QRectF &frame = QRectF()) : ZVTextField(frame) {}
};
