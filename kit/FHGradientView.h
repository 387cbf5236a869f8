#pragma once

#include "platform/ui/View.h"

// A container that draws nothing; a press on it never drags a window whose
// background moves it.
class FHGradientView : public platform::View {
    Q_OBJECT
public:
    using View::View;
    bool mouseDownCanMoveWindow() const override { return false; }
};
