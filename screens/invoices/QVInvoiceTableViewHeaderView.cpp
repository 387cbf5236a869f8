/*
 * Paints the title row with short-lived header cells, each given its column's title and sort
 * state, so no cell state lasts from one drawing to the next. The filler covers the whole width
 * first, the titles go over it, and a title being dragged comes last.
 */
#include "screens/invoices/QVInvoiceTableViewHeaderView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/ViewTableView.h"
#include "screens/invoices/QVInvoiceTableViewHeaderCell.h"

using platform::TableColumn;

QVInvoiceTableViewHeaderView::QVInvoiceTableViewHeaderView(const QRectF &frame) : TableHeaderView(frame) {}

QVInvoiceTableViewHeaderView::~QVInvoiceTableViewHeaderView() = default;

void QVInvoiceTableViewHeaderView::drawRect(const QRectF &)
{
    // The room after the last column looks like an untitled column.
    QVInvoiceTableViewHeaderCell().drawWithFrame(bounds(), this, TableColumn::SortIndicator::None);
    platform::ViewTableView *table = tableView();
    if (!table)
        return;
    // Negative while no title is being moved; otherwise the loop leaves that column out, and its
    // old place shows the filler.
    const int moving = draggedColumn();
    for (int i = 0; i < table->numberOfColumns(); ++i) {
        TableColumn *column = table->tableColumnAt(i);
        if (!column || column->isHidden() || i == moving)
            continue;
        drawHeaderOfColumn(column, headerRectOfColumn(i), i == pressedColumn());
    }
    if (moving >= 0) {
        // The moved title over the others, where the pointer holds it.
        drawHeaderOfColumn(table->tableColumnAt(moving), headerRectOfColumn(moving).translated(draggedDistance(), 0),
                           true);
    }
}

void QVInvoiceTableViewHeaderView::mouseDragged(const platform::Event &event)
{
    // Only moving the first column is stopped; a drag that resizes a column still reaches the base
    // class.
    if (pressedColumn() == 0 && resizedColumn() < 0)
        return;
    TableHeaderView::mouseDragged(event);
}

void QVInvoiceTableViewHeaderView::drawHeaderOfColumn(TableColumn *column, const QRectF &rect, bool)
{
    if (!column || rect.isEmpty())
        return;
    QVInvoiceTableViewHeaderCell cell(column->title());
    // Only x and width come from the rect; each title fills the view's full height from y 0.
    cell.drawWithFrame(QRectF(rect.x(), 0, rect.width(), bounds().height()), this, column->sortIndicator());
}
