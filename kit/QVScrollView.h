#pragma once

#include "platform/ui/ScrollView.h"

// The base of the application's scroll views: scrolling to a rectangle by its
// far edges, and a flag its users keep.
class QVScrollView : public platform::ScrollView {
    Q_OBJECT
public:
    explicit QVScrollView(const QRectF &frame = QRectF());
    ~QVScrollView() override;

    // Scrolls so that the rectangle's far edges lie at the far edges of the
    // visible area, or to 0 along an axis where they lie within the first
    // screenful (compared with the visible size, not the current position).
    void scrollToRect(const QRectF &rect);

    // Stored for its users; changes neither drawing nor layout.
    bool scrollerOverContent() const { return m_scrollerOverContent; }
    void setScrollerOverContent(bool on) { m_scrollerOverContent = on; }

protected:
    // Puts QVScrollers in place of the current scrollers (same frames), enabled.
    void installCustomScrollers();

private:
    bool m_scrollerOverContent = false;
};
