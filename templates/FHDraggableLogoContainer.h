#pragma once

#include "templates/FHDraggableImageContainer.h"

// The place of the business's logo: the element's own picture when it has
// one, else the words "Your Logo".
class FHDraggableLogoContainer : public FHDraggableImageContainer {
public:
    explicit FHDraggableLogoContainer(const QRectF &frame = QRectF());

    void drawSubview() override;
};
