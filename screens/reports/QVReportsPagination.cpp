/*
 * Works out page breaks in two independent steps that keep no state. pageStarts() walks the row
 * heights and picks the rows that open later pages; pageRects() turns strip positions and the
 * list's height into page rectangles.
 */
#include "screens/reports/QVReportsPagination.h"

#include <algorithm>
#include <cmath>

std::vector<int> QVReportsPagination::pageStarts(const std::vector<double> &rows, double pageHeight,
                                                 const Metrics &m)
{
    std::vector<int> starts;
    if (!(pageHeight > 0))
        return starts;
    const int count = int(rows.size());
    std::vector<double> tops(rows.size(), 0);
    double y = m.headingHeight + m.spacing + m.stripHeight + m.spacing;
    double limit = pageHeight - m.firstPageReserve;
    int firstOnPage = 0;
    for (int i = 0; i < count; ++i) {
        tops[size_t(i)] = y;
        const double bottom = y + rows[size_t(i)];
        // With default metrics and rows of 100 on pages of 500, row 3 would end at 595, past the
        // limit of 495, so row 2 opens the next page. Requiring i > firstOnPage leaves each page
        // at least one row, so the loop always advances.
        if (bottom >= limit && i > firstOnPage) {
            // The row before goes along to the new page (a group's last line
            // stays with its total), unless it is the page's only row.
            const int start = i - 1 > firstOnPage ? i - 1 : i;
            starts.push_back(start);
            const double pageTop = tops[size_t(start)];
            limit = pageTop + pageHeight;
            firstOnPage = start;
            // The new strip takes the place where the moved row stood, and the row goes below it.
            y = pageTop + m.stripHeight + m.spacing;
            // Steps back so that the loop's increment lands on the moved row and gives it its new
            // top.
            i = start - 1;
            continue;
        }
        y = bottom + m.spacing;
    }
    return starts;
}

std::vector<QRectF> QVReportsPagination::pageRects(const std::vector<double> &stripTops, double listHeight,
                                                   double width, double pageHeight)
{
    std::vector<QRectF> pages;
    if (!(pageHeight > 0) || listHeight <= 0)
        return pages;
    // The first page starts at the top (the heading); later pages at their
    // strips.
    std::vector<double> breaks{0};
    for (size_t i = 1; i < stripTops.size(); ++i) {
        if (stripTops[i] > breaks.back() && stripTops[i] < listHeight)
            breaks.push_back(stripTops[i]);
    }
    breaks.push_back(listHeight);
    for (size_t i = 0; i + 1 < breaks.size(); ++i) {
        double top = breaks[i];
        const double end = breaks[i + 1];
        // A stretch of 1200 on pages of 500 gives 500, 500 and 200; one of exactly 500 stays
        // whole, with no empty page after it.
        while (end - top > pageHeight) {
            pages.emplace_back(0, top, width, pageHeight);
            top += pageHeight;
        }
        pages.emplace_back(0, top, width, end - top);
    }
    return pages;
}
