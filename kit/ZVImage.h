#pragma once

#include <memory>

#include "kit/ZVGridListItem.h"
#include "kit/ZVView.h"

namespace platform {
class TrackingArea;
}

// The kit's image view: one image, a roll-over image while the mouse is over
// it, an opacity and an optional rectangle to draw into. It reports nothing
// itself: clicks go on to its parent.
class ZVImage : public ZVView, public ZVGridListItem {
    Q_OBJECT
public:
    explicit ZVImage(const QRectF &frame = QRectF());
    ~ZVImage() override;

    void addTracking();
    void updateTrackings();
    void sizeToFit() override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void setFrame(const QRectF &frame) override;
    void setImage(const platform::Image &image);
    void setOverImage(const platform::Image &image);
    void setAlpha(double alpha);
    void drawRect(const QRectF &dirtyRect) override;

    platform::Image image() const { return m_image; }
    platform::Image overImage() const { return m_overImage; }
    QRectF drawRect() const { return m_drawRect; }
    void setDrawRect(const QRectF &rect) { m_drawRect = rect; }
    QSizeF minSize() const { return m_minSize; }
    void setMinSize(const QSizeF &size) { m_minSize = size; }
    double alpha() const { return m_alpha; }
    bool isMouseOver() const { return m_mouseOver; }

private:
    platform::Image m_image;
    platform::Image m_overImage;
    QRectF m_drawRect;
    QSizeF m_minSize{0, 0};
    double m_alpha = 1.0;
    bool m_mouseOver = false;
};
