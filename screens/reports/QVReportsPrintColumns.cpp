/*
 * Fits report columns into a page's width and returns their rectangles as strings keyed by
 * identifier. layOut() sorts its own copy of the columns, sets aside margins and gaps, chooses
 * widths by one of three cases and places the columns from left to right.
 */
#include "screens/reports/QVReportsPrintColumns.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "kit/QVItemListHeaderView.h"

QVReportsPrintColumns::Layout QVReportsPrintColumns::layOut(std::vector<Column> columns, double available,
                                                              double trailing)
{
    Layout layout;
    layout.width = std::max(available, 0.0);
    if (columns.empty())
        return layout;
    std::sort(columns.begin(), columns.end(), [](const Column &a, const Column &b) { return a.rect.x() < b.rect.x(); });
    const size_t count = columns.size();
    // The header's titles overlap their neighbours' rectangles by the gap
    // between them; the printed columns keep those overlaps.
    std::vector<double> overlaps(count, 0);
    // A column ending at 100 before one starting at 90 gives 10; before one starting at 110 it
    // gives -10, a gap. The last column's entry stays 0.
    for (size_t i = 0; i + 1 < count; ++i)
        overlaps[i] = columns[i].rect.right() - columns[i + 1].rect.x();
    const double leading = std::max(columns.front().rect.x(), 0.0);
    const double fixed = leading + std::max(trailing, 0.0) - std::accumulate(overlaps.begin(), overlaps.end(), 0.0);
    const double room = available - fixed;

    std::vector<double> widths(count);
    double base = 0;
    double needed = 0;
    for (size_t i = 0; i < count; ++i) {
        const double need = std::max(columns[i].need, 0.0);
        widths[i] = std::max(columns[i].rect.width(), need);
        base += widths[i];
        needed += need;
    }
    if (base <= room && base > 0) {
        // All columns grow by one factor: widths of 100 and 200 in a room of 450 become 150 and
        // 300.
        for (double &width : widths)
            width *= room / base;
    } else if (needed <= room) {
        // Each column gives up width in proportion to what it has beyond its need. Widths 200 and
        // 100 with needs 100 and 80 in a room of 240 must lose 60 of 120 spare, and become 150 and
        // 90.
        const double slack = base - needed;
        const double excess = base - room;
        for (size_t i = 0; i < count; ++i) {
            const double own = widths[i] - std::max(columns[i].need, 0.0);
            widths[i] -= slack > 0 ? own * excess / slack : 0;
        }
    } else {
        for (size_t i = 0; i < count; ++i)
            widths[i] = std::max(columns[i].need, 0.0);
    }

    double x = leading;
    for (size_t i = 0; i < count; ++i) {
        const QRectF rect(x, columns[i].rect.y(), widths[i], columns[i].rect.height());
        layout.positions.insert(columns[i].identifier, QVItemListHeaderView::stringFromRect(rect));
        x = rect.right() - overlaps[i];
    }
    // When the needs exceed the room, the columns run past the available width and the layout
    // widens to hold them.
    layout.width = std::max(available, x + overlaps.back() + std::max(trailing, 0.0));
    return layout;
}
