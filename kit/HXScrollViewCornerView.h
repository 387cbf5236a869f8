#pragma once

#include <QPointer>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform {
class ScrollView;
}

// Fills the square above a scroll view's vertical scroller, beside a table's
// header, with a picture.
class HXScrollViewCornerView : public platform::View {
    Q_OBJECT
public:
    explicit HXScrollViewCornerView(const QRectF &frame = QRectF());
    ~HXScrollViewCornerView() override;

    bool isFlipped() const override { return true; }
    platform::ScrollView *scrollView() const { return m_scrollView.data(); }
    // The creator connects the scroll view whose vertical scroller it sits above.
    void setScrollView(platform::ScrollView *scrollView) { m_scrollView = scrollView; }
    void drawRect(const QRectF &dirtyRect) override;

    // Where the picture goes: as wide as the vertical scroller, down to where
    // it begins (empty without one).
    QRectF cornerRect() const;

private:
    QPointer<platform::ScrollView> m_scrollView;
    platform::Image m_cornerImage;
};
