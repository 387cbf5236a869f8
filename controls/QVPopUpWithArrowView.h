#pragma once

#include <QString>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// The background of the arrow pop-up window: the panel's nine-part frame with
// an arrow on one of its four sides, at one of sixteen places:
//  1-4 top (1 and 2 near the left corner, 3 centred, 4 near the right),
//  5-8 right, 9-12 bottom, 13-16 left (the same order along each side).
// Any other position draws the panel over the whole bounds and no arrow.
class QVPopUpWithArrowView : public platform::View {
    Q_OBJECT
public:
    explicit QVPopUpWithArrowView(const QRectF &frame = QRectF());
    ~QVPopUpWithArrowView() override;

    bool isFlipped() const override { return true; }

    // Stored only.
    int arrowPosition() const { return m_arrowPosition; }
    void setArrowPosition(int position) { m_arrowPosition = position; }
    double cornerGap() const { return m_cornerGap; }
    void setCornerGap(double gap) { m_cornerGap = gap; }

    QSizeF arrowSize() const;
    // The room the arrow takes from the panel on its side.
    double gap() const;
    // The top-left corner the arrow's picture is drawn at.
    QPointF arrowPoint() const;
    QString arrowImageName() const;
    platform::Image arrowImage() const;
    // The bounds less the gap on the arrow's side: where the panel is drawn.
    QRectF backgroundRect() const;

    void drawRect(const QRectF &dirtyRect) override;

private:
    // 0 top, 1 right, 2 bottom, 3 left, -1 none.
    int side() const;

    int m_arrowPosition = 2;
    double m_cornerGap = 25;
};
