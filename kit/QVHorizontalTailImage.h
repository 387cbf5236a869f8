#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// Repeats one image side by side across its whole width.
class QVHorizontalTailImage : public platform::View {
    Q_OBJECT
public:
    using View::View;
    void setImage(const platform::Image &image);
    platform::Image image() const { return m_image; }
    void drawRect(const QRectF &dirtyRect) override;

private:
    platform::Image m_image;
};
