#pragma once

#include "kit/ZVLabel.h"

// The kit label in the light, right-aligned caption style of the info bars.
class QVGrayLabel : public ZVLabel {
    Q_OBJECT
public:
    explicit QVGrayLabel(const QRectF &frame = QRectF());
};
