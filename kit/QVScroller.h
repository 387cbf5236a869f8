#pragma once

#include "platform/ui/Scroller.h"

// The scroller of the application's scroll views: it floats over the content
// in the overlay style, and its frame can be made to begin further down
// (topSpacing), so that a bar over the top of the content stays clear of it.
class QVScroller : public platform::Scroller {
    Q_OBJECT
public:
    explicit QVScroller(const QRectF &frame = QRectF());
    ~QVScroller() override;

    // Only this class itself, not a subclass that may draw its own way.
    bool isCompatibleWithOverlayScrollers() const override;
    // Moves the frame's top to topSpacing and keeps its bottom edge.
    void setFrame(const QRectF &frame) override;

    int topSpacing() const { return m_topSpacing; }
    // Takes effect the next time the frame is set.
    void setTopSpacing(int spacing) { m_topSpacing = spacing; }

private:
    int m_topSpacing = 0;
};
