/*
 * Works out page geometry and row counts from element frames and column titles, and holds no
 * state. The numbers build on each other: the visible columns give the header height, that gives
 * the row pitch, and the pitch with the height of the items rectangle gives the rows per page. The
 * rows per page, the number of items and the rows of the totals table then give the extra pages. A
 * change to one step therefore moves the page count as well as the drawing.
 */
#include "templates/FHInvoiceTableLayout.h"

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"

#include "platform/graphics/StyledText.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace {

const QString kTaxColumn = QStringLiteral("_tax_");
const QString kTaxLine = QStringLiteral("_total_table_tax_");

bool limitsItemsTable(const FHInvoiceElementClass *element)
{
    if (element->isHidden())
        return false;
    const int type = element->type();
    // The shapes are recognised as a range, so their type values must stay together between
    // RoundedRectangle and Line; a type placed inside that range stops limiting the table.
    return type != FHInvoiceElementClass::TotalAmounts
        && (type < FHInvoiceElementClass::RoundedRectangle || type > FHInvoiceElementClass::Line);
}

} // namespace

QRectF FHInvoiceTableLayout::textRect(const QRectF &r)
{
    return QRectF(r.x() + 8, r.y() + 2, r.width() - 16, r.height() - 6);
}

QRectF FHInvoiceTableLayout::pictureRect(const QRectF &r)
{
    return QRectF(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2);
}

QRectF FHInvoiceTableLayout::tableRect(const QRectF &r)
{
    // The inset is uneven: 5 points at the left and top, which leaves 7 at the right and bottom.
    return QRectF(r.x() + 5, r.y() + 5, r.width() - 12, r.height() - 12);
}

QRectF FHInvoiceTableLayout::shapeRect(const QRectF &r, int type)
{
    return QRectF(r.x() + 3, r.y() + 2, r.width() - 7, r.height() - (type == FHInvoiceElementClass::Line ? 5 : 6));
}

QRectF FHInvoiceTableLayout::itemsDrawingRect(const QList<FHInvoiceElementClass *> &sortedElements,
                                              FHInvoiceElementClass *itemsTable, double pageHeight)
{
    if (!itemsTable)
        return QRectF();
    const QRectF table = tableRect(itemsTable->frame());
    const double tableBottom = table.y() + table.height();
    double bottom = pageHeight;
    for (const FHInvoiceElementClass *element : sortedElements) {
        if (!element || !limitsItemsTable(element))
            continue;
        const double top = element->frame().y();
        // Only an element that starts below the table's own bottom counts, and the nearest wins
        // whatever the list order. A table frame at y = 200, 212 high, gives an inner table from
        // 205 to 405; with elements at 300, 500 and 600 the one at 300 is passed over and the
        // drawing height is 500 - 205 = 295.
        if (top > tableBottom && top < bottom)
            bottom = top;
    }
    return QRectF(table.x(), table.y(), table.width(), bottom - table.y());
}

QList<FHInvoiceTemplateColumnClass *> FHInvoiceTableLayout::visibleColumns(FHInvoiceElementClass *table,
                                                                           bool leaveOutTax)
{
    QList<FHInvoiceTemplateColumnClass *> result;
    if (!table)
        return result;
    for (FHInvoiceTemplateColumnClass *column : table->getColsArray()) {
        if (!column || !column->visible())
            continue;
        if (leaveOutTax && column->colID() == kTaxColumn)
            continue;
        result.append(column);
    }
    return result;
}

int FHInvoiceTableLayout::headerHeight(const QList<FHInvoiceTemplateColumnClass *> &columns)
{
    int height = 0;
    for (FHInvoiceTemplateColumnClass *column : columns) {
        const QString title = column->name();
        const double measured =
            platform::StyledText::sizeOfString(title.isNull() ? QString(QLatin1String("")) : title,
                                               column->getBoldColumnAttributes())
                .height();
        // Infinite or NaN measurements are skipped, and the cap keeps the conversion to int in
        // range. A height of 17.8 counts as 17. Without columns the result is 0, which still
        // leaves a pitch of 4.
        if (std::isfinite(measured) && measured > height)
            height = int(std::min(measured, 1.0e6));
    }
    return height;
}

int FHInvoiceTableLayout::rowsPerPage(double drawingHeight, int headerHeight)
{
    const int pitch = rowPitch(std::max(0, headerHeight));
    if (!std::isfinite(drawingHeight) || pitch <= 0)
        return 1;
    // The header takes one pitch, every row one more, and a row is drawn only
    // when the next would still fit, so h holds floor(h / pitch) - 1 rows.
    const double rows = std::floor(std::min(drawingHeight, 1.0e9) / pitch) - 1;
    // With a header height of 16 the pitch is 20, so a height of 295 holds floor(14.75) - 1 = 13
    // rows. A height of 30 would give 0 and is raised to 1, so callers can divide by the result.
    return std::max(1, int(rows));
}

bool FHInvoiceTableLayout::totalsLineShows(const FHInvoiceTemplateColumnClass *line, const QSet<QString> &shownAnyway)
{
    return line && (line->visible() || shownAnyway.contains(line->colID()));
}

int FHInvoiceTableLayout::totalsRowCount(FHInvoiceElementClass *totalsTable, int differentTaxes,
                                         const QSet<QString> &shownAnyway)
{
    if (!totalsTable)
        return 0;
    int rows = 0;
    bool taxCounted = false;
    for (FHInvoiceTemplateColumnClass *line : totalsTable->getRowsArray()) {
        if (!totalsLineShows(line, shownAnyway))
            continue;
        ++rows;
        // Only the first shown tax line brings the extra rows: three shown lines, one of them the
        // tax line, with 2 different taxes need 5 rows.
        if (!taxCounted && line->colID() == kTaxLine) {
            rows += std::max(0, differentTaxes);
            taxCounted = true;
        }
    }
    return rows;
}

qint64 FHInvoiceTableLayout::extraPagesForItems(qint64 items, qint64 perPage, int totalsRows)
{
    if (items <= 0 || perPage <= 0)
        return 0;
    // Rounds up: 25 items at 10 a page take 3 pages, of which 2 are extra.
    const qint64 itemPages = (items + perPage - 1) / perPage;
    // Only a negative count means no totals table. A count of 0 still gets a page of its own after
    // a full page: 20 items at 10 give 2 extra pages.
    if (totalsRows < 0)
        return itemPages - 1;
    const qint64 onLastPage = items % perPage;
    if (onLastPage == 0)
        return itemPages; // the last page of items is full: the totals start a page of their own
    const qint64 freeRows = perPage - onLastPage;
    // With 25 items at 10 a page, 5 rows are free on the last page: totals of 5 rows fit and leave
    // 2 extra pages, totals of 6 rows need a third.
    return freeRows < totalsRows ? itemPages : itemPages - 1;
}

QRectF FHInvoiceTableLayout::logoRect(const QSizeF &logo, const QRectF &p)
{
    if (logo.width() <= 0 || logo.height() <= 0 || p.width() <= 0 || p.height() <= 0)
        return QRectF();
    const double rw = logo.width() / p.width();
    const double rh = logo.height() / p.height();
    // The side with the larger ratio fills the rectangle and the other shrinks: a 200 x 100 logo
    // in 100 x 100 has ratios 2 and 1, so it becomes 100 x 50, set 25 down.
    if (rw > rh) {
        const double height = std::floor(p.height() * rh / rw);
        return QRectF(p.x(), p.y() + std::ceil((p.height() - height) / 2), p.width(), height);
    }
    const double width = std::floor(p.width() * rw / rh);
    return QRectF(p.x() + std::ceil((p.width() - width) / 2), p.y(), width, p.height());
}

QRectF FHInvoiceTableLayout::backgroundImageRect(const QSizeF &image, const QRectF &r, int placement)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const double sw = image.width(), sh = image.height();
    if (placement == 3)
        return r;
    if (placement == 0)
        return QRectF(x + std::floor((w - sw) / 2), y + std::floor((h - sh) / 2), sw, sh);
    if (placement != 1 && placement != 2)
        return QRectF();
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return QRectF();
    // The ratios are kept in single precision, as the placements were first
    // computed; a 100 x 50 picture inside 500 x 800 thus comes out 249 high.
    const float rw = float(sw / w);
    const float rh = float(sh / h);
    // Covering and fitting differ only in this comparison. On a 400 x 800 page a 200 x 100 picture
    // has ratios 0.5 and 0.125: covering makes it 1600 x 800, starting 600 left of the page, while
    // fitting makes it 400 x 200, starting 300 down.
    const bool tall = placement == 1 ? rh > rw : rw > rh;
    if (tall) {
        const double height = std::floor(h * double(rh) / double(rw));
        return QRectF(x, y - std::floor((height - h) / 2), w, height);
    }
    const double width = std::floor(w * double(rw) / double(rh));
    return QRectF(x - std::floor((width - w) / 2), y, width, h);
}
