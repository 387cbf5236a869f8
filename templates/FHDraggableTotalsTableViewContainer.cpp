#include "templates/FHDraggableTotalsTableViewContainer.h"

#include "templates/FHDraggableTotalsTableView.h"
#include "templates/FHInvoiceElementClass.h"

FHDraggableTotalsTableViewContainer::FHDraggableTotalsTableViewContainer(const QRectF &frame)
    : FHDraggableTableViewContainer(frame, false)
{
    // The base built no table for this type: the totals table goes in its place.
    initCustomElements(new FHDraggableTotalsTableView());
}

int FHDraggableTotalsTableViewContainer::elementType() const
{
    return FHInvoiceElementClass::TotalAmounts;
}
