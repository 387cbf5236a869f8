#pragma once

#include "templates/FHDraggableTemplateTableView.h"

// The totals table as the canvas shows it: one row per visible totals line,
// its title and a zero amount.
class FHDraggableTotalsTableView : public FHDraggableTemplateTableView {
public:
    explicit FHDraggableTotalsTableView(const QRectF &frame = QRectF());

    QList<FHInvoiceTemplateColumnClass *> getRowsArray() const;
    QList<FHInvoiceTemplateColumnClass *> getVisibleRowsArray() const;
    int numberOfRows() const override;
    platform::StyledText objectValue(int column, int row) const override;
};
