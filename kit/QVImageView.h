#pragma once

#include "platform/ui/ImageView.h"

// A plain image view; a press on it may drag a window whose background moves it.
class QVImageView : public platform::ImageView {
    Q_OBJECT
public:
    using ImageView::ImageView;
    bool mouseDownCanMoveWindow() const override { return true; }
};
