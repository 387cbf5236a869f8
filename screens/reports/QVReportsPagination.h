#pragma once

#include <QRectF>
#include <vector>

// Where the pages of a printed report break. The list holds the heading, a
// strip of column titles, the rows, 1 point apart; every later page starts
// with a strip of its own. A page ends just above the next strip, so no row
// is cut, and a strip always goes below the one before it; only a row taller
// than a page runs over the page's bottom.
class QVReportsPagination {
public:
    QVReportsPagination() = delete;

    struct Metrics {
        double headingHeight = 150;
        double stripHeight = 40;
        double spacing = 1;
        // The first page breaks this much earlier.
        double firstPageReserve = 5;
    };

    // The indexes of the rows that start a page after the first.
    static std::vector<int> pageStarts(const std::vector<double> &rowHeights, double pageHeight,
                                       const Metrics &metrics);
    static std::vector<int> pageStarts(const std::vector<double> &rowHeights, double pageHeight)
    {
        return pageStarts(rowHeights, pageHeight, Metrics());
    }

    // The pages, top and bottom from the list's top, given where the strips
    // stand (the first under the heading included) and the list's height; a
    // page longer than the page height is cut into pages of that height.
    static std::vector<QRectF> pageRects(const std::vector<double> &stripTops, double listHeight, double width,
                                         double pageHeight);
};
