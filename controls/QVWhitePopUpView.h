#pragma once

#include "platform/ui/View.h"

// The background of the white pop-up window: a white nine-part frame with a
// small pointed arrow at the top or bottom, near the left or right edge.
class QVWhitePopUpView : public platform::View {
    Q_OBJECT
public:
    explicit QVWhitePopUpView(const QRectF &frame = QRectF());
    ~QVWhitePopUpView() override;

    bool isFlipped() const override { return true; }
    static constexpr double arrowWidth() { return 19.0; }

    // 1 top left (the default), 2 top right, 3 bottom left, 4 bottom right;
    // any other value is drawn like 1. Stored only.
    int arrowPosition() const { return m_arrowPosition; }
    void setArrowPosition(int position) { m_arrowPosition = position; }
    // How far the arrow is set in from the side edge.
    int arrowPadding() const { return m_arrowPadding; }
    void setArrowPadding(int padding) { m_arrowPadding = padding; }

    // The frame of the white box for the arrow position, and where the arrow's
    // picture is drawn (both in the view's top-down coordinates).
    QRectF frameRect() const;
    QPointF arrowPoint() const;

    void drawRect(const QRectF &dirtyRect) override;

private:
    int m_arrowPosition = 1;
    int m_arrowPadding = 25;
};
