#pragma once

#include "templates/FHDraggableContainer.h"

#include "platform/graphics/Image.h"

// The view of a picture element: the element's picture stretched over the
// inner rectangle without border.
class FHDraggableImageContainer : public FHDraggableContainer {
public:
    explicit FHDraggableImageContainer(const QRectF &frame = QRectF());

    void drawSubview() override;
    void setImage(const platform::Image &image);

protected:
    // Draws the element's picture; false when it has none.
    bool drawElementImage();
};
