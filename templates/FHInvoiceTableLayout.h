#pragma once

#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

class FHInvoiceElementClass;
class FHInvoiceTemplateColumnClass;

// The geometry of an invoice page that the drawing and the page count share:
// the inner rectangles of the elements, the place the items table may fill,
// its row pitch and how many item rows one page holds. Both sides ask these
// functions, so the number of pages always agrees with what is drawn and no
// line of an invoice falls off its last page.
class FHInvoiceTableLayout {
public:
    FHInvoiceTableLayout() = delete;

    // Inner rectangles of an element rectangle (x, y, w, h).
    static QRectF textRect(const QRectF &elementRect);    // x + 8, y + 2, w - 16, h - 6
    static QRectF pictureRect(const QRectF &elementRect); // x + 1, y + 1, w - 2, h - 2
    static QRectF tableRect(const QRectF &elementRect);   // x + 5, y + 5, w - 12, h - 12
    // x + 3, y + 2, w - 7, h - 6 (h - 5 for the line element)
    static QRectF shapeRect(const QRectF &elementRect, int type);

    // Where the items table may draw, in the page's own coordinates (origin at
    // the page's top left corner): its table rectangle, extended down to the
    // top of the nearest shown element below it that is neither a totals table
    // nor a shape, or to the page's bottom edge.
    static QRectF itemsDrawingRect(const QList<FHInvoiceElementClass *> &sortedElements,
                                   FHInvoiceElementClass *itemsTable, double pageHeight);

    // The visible columns in order, the tax column left out when asked.
    static QList<FHInvoiceTemplateColumnClass *> visibleColumns(FHInvoiceElementClass *table, bool leaveOutTax);
    // The height of the tallest title in its bold attributes, cut to whole points.
    static int headerHeight(const QList<FHInvoiceTemplateColumnClass *> &columns);
    static int rowPitch(int headerHeight) { return headerHeight + 4; }

    // Item rows on one page under the header row: as many as fit with the
    // header, and one even when the rectangle is lower than two row pitches
    // (that row then runs below it, cut only by the page edge).
    static int rowsPerPage(double drawingHeight, int headerHeight);

    // The rows a totals table needs: its shown lines, a shown tax line
    // counting once more for every different tax of the invoice.
    static int totalsRowCount(FHInvoiceElementClass *totalsTable, int differentTaxes,
                              const QSet<QString> &shownAnyway = {});

    // Whether a line of a totals table is drawn: a visible one always, a
    // hidden one when its id is among those the invoice needs shown (a
    // discount or second tax that changed the total, whose row a template
    // may have switched off).
    static bool totalsLineShows(const FHInvoiceTemplateColumnClass *line, const QSet<QString> &shownAnyway);

    // The view pages that repeat the main template page after its first
    // showing, for `items` lines at `perPage` a page. `totalsRows` < 0: the
    // page has no shown totals table. With one, the totals get a page of their
    // own when the last page of items is full or has fewer free rows than they
    // need. Never negative.
    static qint64 extraPagesForItems(qint64 items, qint64 perPage, int totalsRows);

    // The business logo fitted into the picture rectangle, keeping its
    // proportions, centred (the odd half point goes below).
    static QRectF logoRect(const QSizeF &logoSize, const QRectF &pictureRect);

    // Background picture placements: 0 centred, 1 scaled to cover, 2 scaled
    // to fit inside, 3 stretched. Null for any other placement.
    static QRectF backgroundImageRect(const QSizeF &imageSize, const QRectF &pageRect, int placement);
};
