#pragma once

#include "platform/ui/View.h"

// A container whose origin is its top left corner; it draws nothing.
class QVFlippedView : public platform::View {
    Q_OBJECT
public:
    using View::View;
    bool isFlipped() const override { return true; }
};
