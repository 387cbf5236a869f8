/*
 * Draws a table's column titles and turns presses on them into width changes, column moves or
 * clicks. mouseDown chooses between a resize and a press on a title, mouseDragged changes the
 * table while the pointer moves, and mouseUp clears the state and reports a click if nothing was
 * dragged. Column positions are asked of the table each time, so titles and hit tests follow its
 * current layout. The table is held by a guarded pointer, as it may go away before the header
 * does.
 */
#include "platform/ui/TableHeaderView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Event.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewTableView.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// How close to a column's right edge a press drags its width.
constexpr double kResizeSlop = 3;

Color rgb(int r, int g, int b)
{
    return Color::fromBytes(r, g, b);
}

} // namespace

TableHeaderView::TableHeaderView(const QRectF &frame) : View(frame)
{
}

TableHeaderView::~TableHeaderView() = default;

void TableHeaderView::setTableView(ViewTableView *table)
{
    m_table = table;
    update();
    if (Window *w = window())
        w->invalidateCursorRectsForView(this);
}

void TableHeaderView::setFrame(const QRectF &frame)
{
    View::setFrame(frame);
    // Cursor rectangles span the header's height, so a new frame makes the old ones wrong.
    if (Window *w = window())
        w->invalidateCursorRectsForView(this);
}

QRectF TableHeaderView::headerRectOfColumn(int column) const
{
    if (!m_table)
        return QRectF();
    const QRectF r = m_table->rectOfColumn(column);
    if (r.isNull())
        return QRectF();
    // The table's x is used without conversion, so header and table must share the same horizontal
    // coordinates; only the height is the header's own.
    return QRectF(r.x(), 0, r.width(), bounds().height());
}

int TableHeaderView::columnAtPoint(const QPointF &point) const
{
    // The header's y means nothing to the table, so only x is passed on.
    return m_table ? m_table->columnAtPoint(QPointF(point.x(), 0)) : -1;
}

int TableHeaderView::resizableColumnAtPoint(const QPointF &point) const
{
    if (!m_table || !m_table->allowsColumnResizing())
        return -1;
    for (int i = 0; i < m_table->numberOfColumns(); ++i) {
        TableColumn *c = m_table->tableColumnAt(i);
        if (!c || c->isHidden())
            continue;
        const QRectF r = headerRectOfColumn(i);
        // An edge at 100 answers from 97 to 103, so a press at 102, already over the next title,
        // still resizes the column on the left. The first visible column whose edge is in reach
        // settles the answer, even when it cannot be resized.
        if (std::abs(point.x() - r.right()) <= kResizeSlop)
            return c->isResizable() ? i : -1;
    }
    return -1;
}

void TableHeaderView::mouseDown(const Event &event)
{
    m_pressedColumn = m_resizingColumn = m_movingColumn = -1;
    m_moveOffset = 0;
    m_dragged = false;
    if (!m_table)
        return;
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    m_pressX = p.x();
    m_resizingColumn = resizableColumnAtPoint(p);
    // A resize goes before a press on the title. m_pressedColumn stays -1, so the release cannot
    // count as a click.
    if (m_resizingColumn >= 0) {
        m_startWidth = m_table->tableColumnAt(m_resizingColumn)->width();
        return;
    }
    m_pressedColumn = columnAtPoint(p);
    update();
}

void TableHeaderView::mouseDragged(const Event &event)
{
    if (!m_table)
        return;
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const double dx = p.x() - m_pressX;
    // The table and its delegate are called below and may delete this header, so self is checked
    // before members are used again.
    QPointer<TableHeaderView> self(this);
    if (m_resizingColumn >= 0) {
        TableColumn *c = m_table->tableColumnAt(m_resizingColumn);
        if (!c)
            return;
        const double old = c->width();
        // Counted from the width at the press, not step by step: from 100, dx 30 asks for 130,
        // held at a maximum of 120, and going back to dx 10 gives 110 at once.
        c->setWidth(m_startWidth + dx);
        // At a limit, or when the pointer moves only up or down, the width stays and the delegate
        // hears nothing.
        if (c->width() == old)
            return;
        m_dragged = true;
        m_table->columnsDidChange();
        if (m_table->delegate())
            m_table->delegate()->tableViewColumnDidResize(m_table, c, old);
        if (self)
            update();
        return;
    }
    if (m_pressedColumn < 0)
        return;
    // A shake of less than 4 still counts as a click. Once a drag has begun, coming back near the
    // start does not undo it.
    if (!m_dragged && std::abs(dx) < 4)
        return;
    // Returns before m_dragged is set, so without reordering a release over the same title is
    // still a click.
    if (!m_table->allowsColumnReordering())
        return;
    m_dragged = true;
    m_movingColumn = m_pressedColumn;
    // The title follows the pointer; past half of a neighbour the two swap and
    // the slot moves on, so the title stays under the pointer.
    m_moveOffset = dx;
    // Each swap moves the slot one column on; there are no more swaps than columns.
    for (int swaps = 0; swaps < m_table->numberOfColumns(); ++swaps) {
        const QRectF moved = headerRectOfColumn(m_movingColumn).translated(m_moveOffset, 0);
        int neighbour = -1;
        if (m_moveOffset > 0) {
            for (int i = m_movingColumn + 1; i < m_table->numberOfColumns(); ++i) {
                // Hidden columns are stepped over, so one swap may pass several indexes.
                if (!m_table->tableColumnAt(i)->isHidden()) {
                    neighbour = i;
                    break;
                }
            }
            if (neighbour < 0)
                break;
            const QRectF n = headerRectOfColumn(neighbour);
            if (moved.right() < n.center().x())
                break;
        } else if (m_moveOffset < 0) {
            for (int i = m_movingColumn - 1; i >= 0; --i) {
                if (!m_table->tableColumnAt(i)->isHidden()) {
                    neighbour = i;
                    break;
                }
            }
            if (neighbour < 0)
                break;
            const QRectF n = headerRectOfColumn(neighbour);
            if (moved.left() > n.center().x())
                break;
        } else {
            break;
        }
        const QRectF before = headerRectOfColumn(m_movingColumn);
        m_table->moveColumn(m_movingColumn, neighbour);
        // The move may reach the delegate, and header or table may be gone afterwards.
        if (!self || !m_table)
            return;
        m_movingColumn = neighbour;
        const QRectF after = headerRectOfColumn(m_movingColumn);
        // Shifts the press point along with the slot so the title does not jump. With two columns
        // 100 wide and no gap, dragging the first by 60 puts its right edge at 160, past the
        // neighbour's centre at 150; the slot moves from 0 to 100 and the offset becomes 60 - 100
        // = -40, so the title stays at 60. The next round sees its left edge right of the
        // neighbour's new centre at 50 and stops.
        m_pressX += after.x() - before.x();
        m_moveOffset = p.x() - m_pressX;
        // The next drag event starts again from m_pressedColumn, so it must name the column's new
        // place.
        m_pressedColumn = m_movingColumn;
    }
    update();
}

void TableHeaderView::mouseUp(const Event &event)
{
    // Both results are taken before the state they rest on is cleared.
    const int clicked = m_dragged ? -1 : m_pressedColumn;
    const bool resized = m_resizingColumn >= 0 && m_dragged;
    m_pressedColumn = m_resizingColumn = m_movingColumn = -1;
    m_moveOffset = 0;
    m_dragged = false;
    update();
    if (resized) {
        if (Window *w = window())
            w->invalidateCursorRectsForView(this);
    }
    if (clicked < 0 || !m_table)
        return;
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    // A press on one title released over another, or over none, is no click.
    if (columnAtPoint(p) != clicked)
        return;
    if (m_table->delegate())
        m_table->delegate()->tableViewDidClickTableColumn(m_table, m_table->tableColumnAt(clicked));
}

void TableHeaderView::resetCursorRects()
{
    if (!m_table || !m_table->allowsColumnResizing())
        return;
    for (int i = 0; i < m_table->numberOfColumns(); ++i) {
        TableColumn *c = m_table->tableColumnAt(i);
        if (!c || c->isHidden() || !c->isResizable())
            continue;
        const QRectF r = headerRectOfColumn(i);
        QCursor cursor = Cursor::resizeLeftRight();
        // The cursor shows which way the edge can still go: only right at the minimum width, only
        // left at the maximum.
        if (c->width() <= c->minWidth())
            cursor = Cursor::resizeRight();
        else if (c->width() >= c->maxWidth())
            cursor = Cursor::resizeLeft();
        // Reaches as far to each side of the edge as resizableColumnAtPoint does, so the cursor
        // matches what a press will do.
        addCursorRect(QRectF(r.right() - kResizeSlop, 0, 2 * kResizeSlop, bounds().height()), cursor);
    }
}

void TableHeaderView::drawRect(const QRectF &)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    const QRectF b = bounds();
    // A light band with a line along its lower edge.
    context->fillRect(b, rgb(255, 255, 255), CompositingOperation::Copy);
    context->fillRect(QRectF(0, b.height() * 0.5, b.width(), b.height() * 0.5), rgb(247, 249, 251),
                      CompositingOperation::SourceOver);
    context->fillRect(QRectF(0, b.height() - 1, b.width(), 1), rgb(195, 204, 214), CompositingOperation::SourceOver);
    if (!m_table)
        return;
    for (int i = 0; i < m_table->numberOfColumns(); ++i) {
        TableColumn *c = m_table->tableColumnAt(i);
        // The moving column is left out here and drawn last, so that it lies over its neighbours.
        if (!c || c->isHidden() || i == m_movingColumn)
            continue;
        drawHeaderOfColumn(c, headerRectOfColumn(i), i == m_pressedColumn);
    }
    if (m_movingColumn >= 0) {
        // The moved title over the others, where the pointer holds it.
        const QRectF r = headerRectOfColumn(m_movingColumn).translated(m_moveOffset, 0);
        context->fillRect(r, rgb(228, 234, 241), CompositingOperation::SourceOver);
        drawHeaderOfColumn(m_table->tableColumnAt(m_movingColumn), r, true);
    }
}

void TableHeaderView::drawHeaderOfColumn(TableColumn *column, const QRectF &rect, bool pressed)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !column || rect.isEmpty())
        return;
    // Stops 1 short of the bottom so that the line along the band's lower edge stays visible.
    if (pressed)
        context->fillRect(rect.adjusted(0, 0, 0, -1), rgb(232, 237, 243), CompositingOperation::SourceOver);
    // The separator at the right end, a little shorter than the band.
    context->fillRect(QRectF(rect.right() - 1, 4, 1, rect.height() - 8), rgb(205, 212, 220),
                      CompositingOperation::SourceOver);
    // The title's right limit. In a column from 0 to 100 the title has 6 to 94, or 88; with a sort
    // arrow, centred at 88, it ends at 80 and has 74.
    double right = rect.right() - 6;
    if (column->sortIndicator() != TableColumn::SortIndicator::None) {
        const double cx = rect.right() - 12;
        const double cy = rect.height() / 2;
        BezierPath arrow;
        // The view is flipped, so y grows downwards and the tip at cy - 3 points up.
        if (column->sortIndicator() == TableColumn::SortIndicator::Ascending) {
            arrow.moveTo(QPointF(cx - 4, cy + 2));
            arrow.lineTo(QPointF(cx + 4, cy + 2));
            arrow.lineTo(QPointF(cx, cy - 3));
        } else {
            arrow.moveTo(QPointF(cx - 4, cy - 2));
            arrow.lineTo(QPointF(cx + 4, cy - 2));
            arrow.lineTo(QPointF(cx, cy + 3));
        }
        arrow.closePath();
        context->setShouldAntialias(true);
        context->setFillColor(rgb(94, 108, 123));
        arrow.fill();
        right = cx - 8;
    }
    TextAttributes attributes;
    attributes.font = Font::systemFont(11);
    attributes.color = rgb(64, 76, 90);
    attributes.lineBreakMode = LineBreakMode::TruncateTail;
    // A column 10 wide would give 4 - 6 = -2, which is held at 0.
    const double width = std::max(0.0, right - (rect.x() + 6));
    const QString title = StyledText::truncatedString(column->title(), attributes, width);
    const QSizeF size = StyledText::sizeOfString(title, attributes);
    // Centred above the bottom line and rounded down to a whole coordinate: a height of 23 and
    // text 14 high give (22 - 14) / 2 = 4.
    StyledText(title, attributes).drawAtPoint(QPointF(rect.x() + 6, std::floor((rect.height() - 1 - size.height()) / 2)));
}

} // namespace platform
