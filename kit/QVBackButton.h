#pragma once

#include "kit/ZVButton.h"

// The "Back" button: a back arrow and the title, sized once to its title.
class QVBackButton : public ZVButton {
    Q_OBJECT
public:
    explicit QVBackButton(const QRectF &frame = QRectF());
    ~QVBackButton() override;
};
