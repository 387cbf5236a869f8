/*
 * Fills the totals table on the canvas from the element's row records, giving a line's name and a
 * sample amount. The row count and the cell lookup both go through getVisibleRowsArray, so their
 * row numbers agree.
 */
#include "templates/FHDraggableTotalsTableView.h"

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"

FHDraggableTotalsTableView::FHDraggableTotalsTableView(const QRectF &frame) : FHDraggableTemplateTableView(frame) {}

QList<FHInvoiceTemplateColumnClass *> FHDraggableTotalsTableView::getRowsArray() const
{
    FHInvoiceElementClass *e = element();
    return e ? e->getRowsArray() : QList<FHInvoiceTemplateColumnClass *>();
}

QList<FHInvoiceTemplateColumnClass *> FHDraggableTotalsTableView::getVisibleRowsArray() const
{
    QList<FHInvoiceTemplateColumnClass *> visible;
    for (FHInvoiceTemplateColumnClass *row : getRowsArray())
        if (row && row->visible())
            visible.append(row);
    return visible;
}

int FHDraggableTotalsTableView::numberOfRows() const
{
    return int(getVisibleRowsArray().size());
}

platform::StyledText FHDraggableTotalsTableView::objectValue(int column, int row) const
{
    // Row numbers count visible lines only: with A, a hidden B and C, row 1 is C.
    const QList<FHInvoiceTemplateColumnClass *> rows = getVisibleRowsArray();
    if (column < 0 || column >= columns().size() || row < 0 || row >= rows.size())
        return platform::StyledText();
    const QString identifier = columns().at(column).identifier;
    // The style belongs to the column's record, not to the totals line in that row; a column
    // without a record gets default attributes.
    FHInvoiceTemplateColumnClass *record = columnWithIdentifier(identifier);
    const platform::TextAttributes attributes = record ? record->getColumnAttributes() : platform::TextAttributes();
    if (identifier == QStringLiteral("name"))
        return platform::StyledText(rows.at(row)->name(), attributes);
    if (identifier == QStringLiteral("value"))
        return platform::StyledText(sampleAmount(), attributes);
    return platform::StyledText();
}
