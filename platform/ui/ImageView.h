#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace platform {

// A control that shows one image, centred and scaled as asked. It takes the
// clicks on it (they do not go on to the superview).
class ImageView : public Control {
    Q_OBJECT
public:
    enum class Scaling { ProportionallyDown = 0, AxesIndependently = 1, None = 2, ProportionallyUpOrDown = 3 };

    explicit ImageView(const QRectF &frame = QRectF());
    ~ImageView() override;

    Image image() const { return m_image; }
    void setImage(const Image &image);
    Scaling imageScaling() const { return m_scaling; }
    void setImageScaling(Scaling scaling);

    void mouseDown(const Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;
    // Where the image goes in the bounds.
    QRectF imageRect() const;

private:
    Image m_image;
    Scaling m_scaling = Scaling::ProportionallyDown;
};

} // namespace platform
