#pragma once

#include "platform/ui/Button.h"

// An image check box: a toggle button with the application's own box
// pictures ("checkbox_off_regular" off, "checkbox_on" on).
class FHCheckboxButton : public platform::Button {
    Q_OBJECT
public:
    // Without a bezel, the box beside the title.
    explicit FHCheckboxButton(const QRectF &frame = QRectF());
    void awakeFromNib();
};
