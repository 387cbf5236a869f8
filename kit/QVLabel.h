#pragma once

#include "kit/ZVLabel.h"

// The kit label in the application's semibold title style.
class QVLabel : public ZVLabel {
    Q_OBJECT
public:
    explicit QVLabel(const QRectF &frame = QRectF());
};
