/*
 * Paints a table's background, row bands and selection in one pass, and fits its columns to the
 * width of the clip view. Drawing runs from back to front: white, then the tinted bands, then the
 * picture for each selected row that meets the dirty rectangle. The selection is part of the
 * table's own drawing, so a change to it needs a repaint of the table.
 */
#include "controls/QVWhitePopUpTableView.h"

#include <algorithm>

#include "kit/ZVGraphics.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/TableColumn.h"

QVWhitePopUpTableView::QVWhitePopUpTableView(const QRectF &frame) : platform::ViewTableView(frame)
{
    setBackgroundColor(platform::Color::white());
    connect(this, &platform::ViewTableView::selectionDidChange, this, [this] { update(); });
}

QVWhitePopUpTableView::~QVWhitePopUpTableView() = default;

void QVWhitePopUpTableView::setDrawSelection(bool draw)
{
    if (draw == m_drawSelection)
        return;
    m_drawSelection = draw;
    update();
}

void QVWhitePopUpTableView::sizeToFit()
{
    // Columns of 100 and 80 with a spacing of 3 use 186; in a clip view 200 wide, 14 are left over
    // and the second column, if resizable, becomes 94. Without a clip view around the table the
    // widths stay as they are.
    const std::vector<platform::TableColumn *> columns = tableColumns();
    auto *clip = qobject_cast<platform::ClipView *>(superview());
    if (clip && !columns.empty()) {
        double used = 0;
        platform::TableColumn *last = nullptr;
        for (platform::TableColumn *c : columns) {
            if (c->isHidden())
                continue;
            used += c->width() + intercellSpacing().width();
            // The room goes to the last column that may change its width.
            if (c->isResizable() || !last)
                last = c;
        }
        // When no visible column is resizable, the first visible one is taken; this is null only
        // if all are hidden.
        if (last) {
            // The room is negative when the columns are too wide. The last column then shrinks,
            // but not below zero, so the others may still overrun the clip view.
            const double room = clip->frame().width() - used;
            last->setWidth(std::max(0.0, last->width() + room));
        }
    }
    // Cells already made follow the new column widths.
    columnsDidChange();
}

void QVWhitePopUpTableView::drawBackgroundInClipRect(const QRectF &clipRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    context->fillRect(clipRect, platform::Color::white(), platform::CompositingOperation::SourceOver);
    // The bands are counted from the row height alone, so they go on below the last row to the end
    // of the bounds.
    const double band = rowHeight() + 2;
    if (band <= 0)
        return;
    const platform::Color tint = platform::Color::fromBytes(248, 249, 249);
    const QRectF b = bounds();
    // Only the bands that meet the clip rectangle.
    const long first = std::max(0L, long(clipRect.top() / band) - 1);
    // With a band of 20 and a clip rectangle from 50 to 90, the loop starts at band 1 and stops
    // after band 4, which begins at 80. Counting from 0, the odd bands are tinted, so bands 1 and
    // 3 are filled here.
    for (long i = first; i * band < b.height() && i * band < clipRect.bottom(); ++i) {
        if (i % 2 == 1)
            context->fillRect(QRectF(b.x(), i * band, b.width(), band), tint,
                              platform::CompositingOperation::SourceOver);
    }
}

void QVWhitePopUpTableView::drawRow(int row, const QRectF &)
{
    if (!m_drawSelection || !isRowSelected(row))
        return;
    const platform::Image selector = platform::Image::named(QStringLiteral("whitePopUpTableSelector.png"));
    if (selector)
        ZVGraphics::draw(selector, rectOfRow(row), true);
}

void QVWhitePopUpTableView::drawRect(const QRectF &dirtyRect)
{
    drawBackgroundInClipRect(dirtyRect);
    // The cells are views over the table: the selection lies under them.
    const RowRange rows = rowsInRect(dirtyRect);
    // The range is a start and a length, so its end is not part of it, and an empty range draws
    // nothing.
    for (int row = rows.location; row < rows.location + rows.length; ++row)
        drawRow(row, dirtyRect);
}
