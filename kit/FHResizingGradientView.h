#pragma once

#include "kit/FHGradientView.h"

// The same container with its origin at its top left corner.
class FHResizingGradientView : public FHGradientView {
    Q_OBJECT
public:
    using FHGradientView::FHGradientView;
    bool isFlipped() const override { return true; }
};
