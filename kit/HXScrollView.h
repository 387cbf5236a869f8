#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/ScrollView.h"

// A scroll view with picture scrollers (HXScroller), which paints the square
// where its two scrollers meet from a picture with a gray outline, and can
// frame itself with a gray line.
class HXScrollView : public platform::ScrollView {
    Q_OBJECT
public:
    explicit HXScrollView(const QRectF &frame = QRectF());
    ~HXScrollView() override;

    // Installs the picture scrollers in place of the current ones (same
    // frames) and loads the corner picture. Made in code, call it once.
    virtual void awakeFromNib();

    bool drawsBorder() const { return m_drawsBorder; }
    void setDrawsBorder(bool on) { m_drawsBorder = on; }
    void drawBorderInRect(const QRectF &rect);
    void drawRect(const QRectF &dirtyRect) override;

    // The square between the two scrollers (empty unless both show).
    QRectF cornerSquare() const;

private:
    platform::Image m_cornerImage;
    bool m_drawsBorder = false;
};
