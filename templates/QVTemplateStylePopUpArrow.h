#pragma once

#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"

// An entry of the style pop-up's layout of a fixed height: the arrow over
// or under the rows (a small triangle at x 73), or an empty gap.
class QVTemplateStylePopUpArrow : public platform::View, public ZVGridListItem {
public:
    enum class Direction { None, Up, Down };

    QVTemplateStylePopUpArrow(Direction direction, double height);

    bool isFlipped() const override { return true; }
    void sizeToFit() override;
    void drawRect(const QRectF &dirtyRect) override;
    Direction direction() const { return m_direction; }

private:
    Direction m_direction;
    double m_height;
};
