#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// The background of the dark pop-up window, stretched from one picture so
// that its sides, its top and its bottom with the arrow keep their size and
// the arrow comes to lie over the middle of the view. Built once for every
// size and kept until the frame changes.
class QVBlackPopUpView : public platform::View {
    Q_OBJECT
public:
    explicit QVBlackPopUpView(const QRectF &frame = QRectF());
    ~QVBlackPopUpView() override;

    void resetCachedImage();
    void setFrame(const QRectF &frame) override;
    void setFrameRotation(double degrees) override;
    void drawRect(const QRectF &dirtyRect) override;

    // The background for a size, made from the picture in four passes.
    static platform::Image backgroundImage(const QSizeF &size, bool flipped);
    // Where the picture's middle part (the arrow's columns) lands for a width.
    static double middleOffset(double width);
    platform::Image cachedImage() const { return m_cachedImage; }

private:
    platform::Image m_cachedImage;
};
