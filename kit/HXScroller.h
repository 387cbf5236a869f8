#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/Scroller.h"

// A scroller painted from pictures: a track with a rounded start (when it
// shows arrows), arrows with normal, pressed and dimmed pictures, and a knob
// of two caps and a stretched middle. The geometry is the plain scroller's.
// Knob and arrows are dimmed unless the window is the main window without a
// sheet. The picture set (lying or upright) is chosen from the frame at
// creation.
class HXScroller : public platform::Scroller {
    Q_OBJECT
public:
    // A frame one point thick across its orientation gets the scroller width.
    explicit HXScroller(const QRectF &frame = QRectF());
    ~HXScroller() override;

    static double scrollerWidth() { return 15.0; }

    void drawRect(const QRectF &dirtyRect) override;
    // The scroller paints no corner square of its own.
    void drawCornerIfNeeded() {}
    void drawKnobSlotInRect(const QRectF &slotRect, bool highlight) override;
    void drawArrow(Arrow arrow, bool highlight) override;
    void drawKnob() override;

    // Whether the lying (horizontal) picture set was loaded.
    bool usesHorizontalImages() const { return m_horizontalImages; }
    // Whether the window state selects the normal pictures.
    bool isActive() const;

protected:
    // Paints one piece: the whole picture stretched into the rectangle.
    virtual void drawPiece(const platform::Image &image, const QRectF &rect);

private:
    // Skips a piece without room, then draws it.
    void paint(const platform::Image &image, const QRectF &rect);
    // Reads the picture set the first time a part is drawn: most scrollers
    // of a window are never shown, or long after it opens.
    void loadImages();

    bool m_horizontalImages;
    bool m_imagesLoaded = false;
    platform::Image m_fillImg, m_leftImg, m_rightImg;
    platform::Image m_fillImgD, m_leftImgD, m_rightImgD;
    platform::Image m_leftArrow, m_rightArrow, m_leftArrowD, m_rightArrowD, m_leftArrowP, m_rightArrowP;
    platform::Image m_noArrow, m_slotImage;
};
