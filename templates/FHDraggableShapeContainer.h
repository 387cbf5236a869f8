#pragma once

#include "templates/FHDraggableContainer.h"

#include "platform/graphics/Color.h"

// The view of a shape element: a rounded rectangle, a rectangle, an oval or
// the line band, filled with the element's colour. A line shows no border
// and can only be made longer or shorter.
class FHDraggableShapeContainer : public FHDraggableContainer {
public:
    explicit FHDraggableShapeContainer(const QRectF &frame = QRectF());

    bool drawBorder() const override;
    void drawSubview() override;
    QSet<int> availableCorners() const override;
    void setColor(const platform::Color &color);
};
