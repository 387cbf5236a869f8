#pragma once

#include "templates/FHDraggableTableViewContainer.h"

// The view of the totals table: one row per visible totals line.
class FHDraggableTotalsTableViewContainer : public FHDraggableTableViewContainer {
public:
    explicit FHDraggableTotalsTableViewContainer(const QRectF &frame = QRectF());

protected:
    int elementType() const override;
};
