#pragma once

#include "platform/ui/ImageView.h"

// An image view that sends its action to its target when the mouse goes
// down on it. The target must answer the action; otherwise nothing happens.
class ZVActionImageView : public platform::ImageView {
    Q_OBJECT
public:
    explicit ZVActionImageView(const QRectF &frame = QRectF());
    ~ZVActionImageView() override;

    void mouseDown(const platform::Event &event) override;
};
