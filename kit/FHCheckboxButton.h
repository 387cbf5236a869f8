#pragma once

#include "platform/ui/Button.h"

// An image check box: a toggle button with the application's own box
// pictures ("checkbox_off_regular" off, "checkbox_on" on).
class FHCheckboxButton : public platform::Button {
    Q_OBJECT
public:
    using Button::Button;
    void awakeFromNib();
};
