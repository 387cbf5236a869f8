/*
 * Shows rows and columns of cell views inside a clip view, creating views just for the rows in
 * sight and pooling them once they scroll out. Row geometry comes from one table of running
 * offsets, rebuilt when the row count, height or spacing changes; hit testing, drawing, drops and
 * view creation read it. Structural changes recycle the views, resize the table and then refresh,
 * at once or on the next event loop turn. Mouse and key events end in selectRowIndexes and its
 * notification. Drags out and drops in go through the data source, which can destroy the table,
 * hence the guard pointers around such calls.
 */
#include "platform/ui/ViewTableView.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "platform/foundation/Pasteboard.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Event.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Marks the cell views the table took over from its delegate.
constexpr char kTableAdoptedViewProperty[] = "platformTableAdoptedView";

// Where a drop would go, drawn over the cells: a line with a ring at its start
// between rows for a drop above, an outline round the row for a drop on it.
// It never takes the mouse.
class DropIndicatorView : public View {
public:
    explicit DropIndicatorView(const QRectF &frame) : View(frame)
    {
        // Qt delivers mouse events by widget, while the view layer finds its target through
        // hitTest, so the indicator has to step aside in both places.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool isFlipped() const override { return true; }
    View *hitTest(const QPointF &) override { return nullptr; }
    void setAbove(bool above)
    {
        // draggingUpdated runs on every pointer movement, so an unchanged mode costs no repaint
        // here.
        if (above == m_above)
            return;
        m_above = above;
        update();
    }
    void drawRect(const QRectF &) override
    {
        GraphicsContext *context = GraphicsContext::current();
        if (!context)
            return;
        const Color blue = Color::deviceRGB(0.16, 0.43, 0.86, 1.0);
        context->setShouldAntialias(true);
        const QRectF b = bounds();
        if (m_above) {
            // Drawn in a band 8 points high centred on the gap between rows.
            const double y = b.height() / 2;
            context->fillRect(QRectF(6, y - 1, std::max(0.0, b.width() - 6), 2), blue,
                              CompositingOperation::SourceOver);
            // The ring covers x from 1 to 8 and the line starts at 6, so filling the ring white
            // after the line is drawn hides the overlapping two points and leaves a clean circle.
            BezierPath ring = BezierPath::oval(QRectF(1, y - 3.5, 7, 7));
            ring.setLineWidth(2);
            context->setFillColor(Color::white());
            ring.fill();
            context->setStrokeColor(blue);
            ring.stroke();
        } else {
            // A stroke 2 points wide reaches 1 point to each side of its path, so the inset of 1.5
            // keeps all of it within the view.
            BezierPath outline = BezierPath::roundedRect(b.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
            outline.setLineWidth(2);
            context->setStrokeColor(blue);
            outline.stroke();
        }
    }

private:
    bool m_above = true;
};

} // namespace

ViewTableView::ViewTableView(const QRectF &frame)
    : View(frame)
{
}

ViewTableView::~ViewTableView()
{
    // The connected lambdas use members of this class. Qt would cut the connections itself, but
    // not before the QObject base is destroyed, when those members are already gone.
    disconnect(m_clipBoundsConnection);
    disconnect(m_clipFrameConnection);
    // They live elsewhere in the scroll view, but they are ours.
    delete m_headerView.data();
    // Both are guarded pointers: if the views were destroyed earlier, the pointer reads null and
    // the delete does nothing.
    delete m_cornerView.data();
}

// --- columns --------------------------------------------------------------

void ViewTableView::addTableColumn(std::unique_ptr<TableColumn> column)
{
    if (!column)
        return;
    m_columns.push_back(std::move(column));
    // Every cell's column may have moved: ask for the views again soon.
    recycleAllViews();
    tile();
    scheduleViewUpdate();
}

TableColumn *ViewTableView::addTableColumn(const QString &identifier, double width)
{
    auto column = std::make_unique<TableColumn>(identifier);
    column->setWidth(width);
    // The raw pointer is taken before the move, since the unique pointer is empty afterwards. It
    // stays valid until the column is removed from the table.
    TableColumn *added = column.get();
    addTableColumn(std::move(column));
    return added;
}

// Destroys the column, so pointers to it are dead after this call. A pointer that is not one of
// the table's columns is ignored.
void ViewTableView::removeTableColumn(TableColumn *column)
{
    auto it = std::find_if(m_columns.begin(), m_columns.end(),
                           [column](const std::unique_ptr<TableColumn> &c) { return c.get() == column; });
    if (it == m_columns.end())
        return;
    // Views are stored by column index, so they are given up before the erase shifts the indexes
    // of the columns behind.
    recycleAllViews();
    m_columns.erase(it);
    tile();
    scheduleViewUpdate();
}

void ViewTableView::removeAllTableColumns()
{
    if (m_columns.empty())
        return;
    recycleAllViews();
    m_columns.clear();
    tile();
    scheduleViewUpdate();
}

std::vector<TableColumn *> ViewTableView::tableColumns() const
{
    std::vector<TableColumn *> columns;
    columns.reserve(m_columns.size());
    for (const auto &c : m_columns)
        columns.push_back(c.get());
    return columns;
}

TableColumn *ViewTableView::tableColumnAt(int index) const
{
    return index >= 0 && index < int(m_columns.size()) ? m_columns[size_t(index)].get() : nullptr;
}

int ViewTableView::columnWithIdentifier(const QString &identifier) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i]->identifier() == identifier)
            return int(i);
    }
    return -1;
}

TableColumn *ViewTableView::tableColumnWithIdentifier(const QString &identifier) const
{
    // An unknown identifier gives -1 here, which tableColumnAt turns into null.
    return tableColumnAt(columnWithIdentifier(identifier));
}

// --- rows -----------------------------------------------------------------

void ViewTableView::setRowHeight(double height)
{
    // A height that is NaN or infinite would spoil every offset below it, so it is refused; a
    // negative one is taken as 0.
    if (!std::isfinite(height) || height == m_rowHeight)
        return;
    m_rowHeight = std::max(0.0, height);
    rebuildRowOffsets();
    recycleAllViews();
    tile();
    scheduleViewUpdate();
}

void ViewTableView::setIntercellSpacing(const QSizeF &spacing)
{
    if (spacing == m_intercellSpacing)
        return;
    m_intercellSpacing = spacing;
    rebuildRowOffsets();
    recycleAllViews();
    tile();
    scheduleViewUpdate();
}

// Fills m_rowOffsets with the top of each row plus one closing entry, the total height, so that
// row r always spans offsets r to r + 1. Two rows 17 high with a spacing of 2 give 0, 19, 38. The
// offsets must be rebuilt whenever the row count changes, because other methods index them by
// m_rowCount without checking the size.
void ViewTableView::rebuildRowOffsets()
{
    m_rowOffsets.resize(size_t(m_rowCount) + 1);
    const double gap = m_intercellSpacing.height();
    double y = 0;
    for (int row = 0; row < m_rowCount; ++row) {
        m_rowOffsets[size_t(row)] = y;
        // The delegate is asked for every row, not just the visible ones. A negative, NaN or
        // infinite answer, or having no delegate, means the default height.
        double h = m_delegate ? m_delegate->tableViewHeightOfRow(this, row) : -1;
        if (!(h >= 0) || !std::isfinite(h))
            h = m_rowHeight;
        // A negative spacing lets rows overlap, never run backwards.
        y += std::max(0.0, h + gap);
    }
    m_rowOffsets[size_t(m_rowCount)] = y;
}

// Takes the row count afresh and asks for all visible views again, immediately. The order matters:
// offsets need the count, views need the offsets, and the selection is trimmed before anything
// outside hears of it.
void ViewTableView::reloadData()
{
    const int rows = m_dataSource ? m_dataSource->numberOfRowsInTableView(this) : 0;
    m_rowCount = std::max(0, rows);
    rebuildRowOffsets();
    bool trimmed = false;
    // The set is ordered, so rows that no longer exist sit at its end. With 3 rows left, a
    // selection of 1 and 4 becomes just 1, and the last selected row falls back to 1.
    while (!m_selection.empty() && *m_selection.rbegin() >= m_rowCount) {
        m_selection.erase(std::prev(m_selection.end()));
        trimmed = true;
    }
    if (m_lastSelectedRow >= m_rowCount)
        m_lastSelectedRow = m_selection.empty() ? -1 : *m_selection.rbegin();
    recycleAllViews();
    tile();
    updateVisibleViews();
    // Told last, when rows, geometry and views agree again, because listeners may call back into
    // the table.
    if (trimmed)
        postSelectionDidChange();
}

// Unlike reloadData, keeps the views of rows that are still in range and does not ask for them
// again. It therefore suits rows added or removed at the end; changed contents of existing rows
// need reloadData.
void ViewTableView::noteNumberOfRowsChanged()
{
    const int rows = m_dataSource ? m_dataSource->numberOfRowsInTableView(this) : 0;
    m_rowCount = std::max(0, rows);
    rebuildRowOffsets();
    tile();
    updateVisibleViews();
}

double ViewTableView::rowHeightAt(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return 0;
    // The offsets hold row height plus spacing, so the spacing is taken off again. Offsets 19 and
    // 38 with a spacing of 2 give 17; a spacing of -5 on a pitch of 15 gives 20.
    const double pitch = m_rowOffsets[size_t(row) + 1] - m_rowOffsets[size_t(row)];
    return std::max(0.0, pitch - m_intercellSpacing.height());
}

double ViewTableView::totalRowsHeight() const
{
    return m_rowOffsets[size_t(m_rowCount)];
}

// Sums the widths and spacing of the shown columns before the given one. For widths 100, 50
// (hidden) and 80 with a spacing of 3, column 2 starts at 103. An index past the end gives the
// full width, which totalColumnsWidth relies on.
double ViewTableView::columnX(int column) const
{
    double x = 0;
    for (int i = 0; i < column && i < int(m_columns.size()); ++i) {
        if (!m_columns[size_t(i)]->isHidden())
            x += m_columns[size_t(i)]->width() + m_intercellSpacing.width();
    }
    return x;
}

double ViewTableView::totalColumnsWidth() const
{
    return columnX(int(m_columns.size()));
}

// --- geometry -------------------------------------------------------------

QRectF ViewTableView::rectOfRow(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return QRectF();
    const double y = m_rowOffsets[size_t(row)];
    return QRectF(0, y, bounds().width(), m_rowOffsets[size_t(row) + 1] - y);
}

QRectF ViewTableView::rectOfColumn(int column) const
{
    TableColumn *c = tableColumnAt(column);
    if (!c)
        return QRectF();
    const double width = c->isHidden() ? 0 : c->width() + m_intercellSpacing.width();
    return QRectF(columnX(column), 0, width, bounds().height());
}

QRectF ViewTableView::frameOfCellAtColumn(int column, int row) const
{
    TableColumn *c = tableColumnAt(column);
    if (!c || row < 0 || row >= m_rowCount)
        return QRectF();
    // Half the spacing goes left of the cell, rounded down to keep whole coordinates: a spacing of
    // 3 puts 1 point on the left and leaves 2 on the right.
    const double x = columnX(column) + std::floor(m_intercellSpacing.width() / 2);
    const double gap = m_intercellSpacing.height();
    // A positive spacing is shared above and below; a negative one lets the
    // cell reach into the next row.
    const double y = m_rowOffsets[size_t(row)] + (gap > 0 ? std::floor(gap / 2) : 0);
    return QRectF(x, y, c->isHidden() ? 0 : c->width(), rowHeightAt(row));
}

// Finds the row by binary search, or gives -1 above the first row, below the last one and for a
// NaN position. Points in the spacing belong to a row too.
int ViewTableView::rowAtPoint(const QPointF &point) const
{
    const double y = point.y();
    if (m_rowCount == 0 || !(y >= 0) || y >= totalRowsHeight())
        return -1;
    const auto begin = m_rowOffsets.begin();
    const auto end = begin + m_rowCount + 1;
    // upper_bound finds the first offset beyond y, so the row before it holds the point. With
    // offsets 0, 20, 40 a y of 20 is row 1, not row 0. A row of no height is skipped, because the
    // later row with the same offset wins.
    const int row = int(std::upper_bound(begin, end, y) - begin) - 1;
    return std::clamp(row, 0, m_rowCount - 1);
}

int ViewTableView::columnAtPoint(const QPointF &point) const
{
    double x = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i]->isHidden())
            continue;
        const double w = m_columns[i]->width() + m_intercellSpacing.width();
        // Each column takes its left edge but not its right one, so a point on a border belongs to
        // exactly one column.
        if (point.x() >= x && point.x() < x + w)
            return int(i);
        x += w;
    }
    return -1;
}

// Gives the rows that overlap the rectangle, found by binary search, so the cost hardly grows with
// the number of rows. An empty rectangle or table gives the default range.
ViewTableView::RowRange ViewTableView::rowsInRect(const QRectF &rect) const
{
    RowRange range;
    if (m_rowCount == 0 || !(rect.width() > 0) || !(rect.height() > 0))
        return range;
    const auto begin = m_rowOffsets.begin();
    const auto end = begin + m_rowCount + 1;
    // First: the row whose span holds the top edge; last: the last row that
    // starts above the bottom edge.
    int first = std::max(0, int(std::upper_bound(begin, end, rect.top()) - begin) - 1);
    // lower_bound leaves out a row that merely touches the bottom edge. With offsets 0, 20, 40, 60
    // a rectangle from 20 to 40 gives row 1 alone.
    const int last = std::min(m_rowCount - 1, int(std::lower_bound(begin, end, rect.bottom()) - begin) - 1);
    while (first <= last && m_rowOffsets[size_t(first) + 1] <= rect.top())
        ++first;
    if (first > last)
        return range;
    range.location = first;
    range.length = last - first + 1;
    return range;
}

std::vector<int> ViewTableView::columnIndexesInRect(const QRectF &rect) const
{
    std::vector<int> columns;
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return columns;
    double x = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i]->isHidden())
            continue;
        const double w = m_columns[i]->width() + m_intercellSpacing.width();
        // Columns that only touch the rectangle's edge are left out, and so are those with no
        // width.
        if (w > 0 && x < rect.right() && x + w > rect.left())
            columns.push_back(int(i));
        x += w;
    }
    return columns;
}

ClipView *ViewTableView::clipView() const
{
    return qobject_cast<ClipView *>(superview());
}

QRectF ViewTableView::visibleTableRect() const
{
    if (ClipView *clip = clipView())
        return clip->documentVisibleRect();
    return visibleRect();
}

// Scrolls by the least amount that brings the row into sight and does nothing if it is already
// wholly shown or the table is not in a clip view.
void ViewTableView::scrollRowToVisible(int row)
{
    ClipView *clip = clipView();
    const QRectF rect = rectOfRow(row);
    if (!clip || rect.isNull())
        return;
    const QRectF shown = clip->documentVisibleRect();
    double y;
    if (rect.top() < shown.top())
        y = rect.top();
    else if (rect.bottom() > shown.bottom())
        y = std::min(rect.top(), rect.bottom() - clip->frame().height()); // a tall row shows its top
    else
        return;
    // The row's position is in table coordinates, while the clip scrolls in its own, so the
    // table's origin within the clip is added.
    clip->scrollToPoint(QPointF(clip->bounds().x(), y + frame().y()));
    if (auto *scrollView = qobject_cast<ScrollView *>(clip->superview()))
        scrollView->reflectScrolledClipView(clip);
}

// Sizes the table to its contents, but never smaller than the clip, so that the empty area beside
// and below the rows still belongs to the table and gets its clicks and drops. The header is kept
// as wide as the table.
void ViewTableView::tile()
{
    double width = totalColumnsWidth();
    double height = totalRowsHeight();
    if (ClipView *clip = clipView()) {
        width = std::max(width, clip->frame().width());
        height = std::max(height, clip->frame().height());
    }
    const QSizeF size(width, height);
    // Setting the size only on a real change spares needless frame notifications and layout.
    if (size != frame().size())
        setFrameSize(size);
    if (View *header = m_headerView.data()) {
        if (header->frame().width() != size.width())
            header->setFrameSize(QSizeF(size.width(), header->frame().height()));
    }
}

// --- cell views -----------------------------------------------------------

View *ViewTableView::viewForTableColumn(TableColumn *column, int row)
{
    return m_delegate ? m_delegate->tableViewViewForTableColumn(this, column, row) : nullptr;
}

// Gets one cell's view from the delegate, places it and shows it. Null means there is no such
// column, the delegate gave no view, or the table was destroyed during the call; callers that go
// on using the table must check for the last case themselves.
View *ViewTableView::makeCellView(int column, int row)
{
    TableColumn *c = tableColumnAt(column);
    if (!c)
        return nullptr;
    QPointer<ViewTableView> self(this);
    View *view = viewForTableColumn(c, row);
    if (!view || !self)
        return nullptr;
    // A view the delegate hands over without a place of its own is the
    // table's from now on; one it placed itself (a view it keeps across
    // reloads) stays the delegate's.
    if (!view->superview()) {
        view->setProperty(kTableAdoptedViewProperty, true);
        addSubview(view);
    } else if (view->superview() != this) {
        addSubview(view);
    }
    // Frame and visibility are set every time, because a reused view still has its old place and
    // was hidden by recycleRow.
    view->setFrame(frameOfCellAtColumn(column, row));
    // A hidden column shows none of its cells.
    if (view->isHidden() != c->isHidden())
        view->setHidden(c->isHidden());
    // The new cell was added above the drop indicator, so the indicator is added again to stay on
    // top while a drop is being shown.
    if (m_dropIndicator && !m_dropIndicator->isHidden())
        addSubview(m_dropIndicator);
    return view;
}

// Hides the row's views and settles what becomes of each. A view with an object name goes into the
// pool under that name, an unnamed one the table adopted is deleted, and an unnamed one the
// delegate placed is just let go.
void ViewTableView::recycleRow(std::vector<QPointer<View>> &views)
{
    for (QPointer<View> &view : views) {
        if (!view)
            continue;
        view->setHidden(true);
        const QString identifier = view->objectName();
        if (!identifier.isEmpty())
            m_reusable[identifier].push_back(view);
        else if (view->property(kTableAdoptedViewProperty).toBool())
            view->deleteLater();
        // Otherwise the delegate keeps the view and may hand it over again.
        view = nullptr;
    }
}

void ViewTableView::recycleAllViews()
{
    for (auto &entry : m_rowViews)
        recycleRow(entry.second);
    m_rowViews.clear();
}

// Brings the set of views into line with the rows in sight: first gives up rows that left, then
// makes those missing. Rows that stay visible keep their views untouched. It runs on scrolling,
// resizing and reloads.
void ViewTableView::updateVisibleViews()
{
    // Delegate calls made below can scroll or resize the table and lead back here. A nested pass
    // would change m_rowViews while this one is working on it, so it is turned away.
    if (m_updatingViews)
        return;
    m_updatingViews = true;
    QPointer<ViewTableView> self(this);
    const RowRange range = rowsInRect(visibleTableRect());
    // Recycling comes before making, so that the views of rows just scrolled out are already in
    // the pool when the delegate asks for reusable ones.
    for (auto it = m_rowViews.begin(); it != m_rowViews.end();) {
        if (!range.contains(it->first) || it->first >= m_rowCount) {
            recycleRow(it->second);
            it = m_rowViews.erase(it);
        } else {
            ++it;
        }
    }
    const int columns = numberOfColumns();
    std::vector<int> missing;
    for (int row = range.location; row < range.location + range.length; ++row) {
        if (!m_rowViews.count(row))
            missing.push_back(row);
    }
    if (!missing.empty()) {
        // Subclasses or the table itself may prepare for the whole batch here before the single
        // views are asked for.
        willMakeViewsForRows(missing);
        if (!self)
            return;
    }
    for (int row : missing) {
        // An earlier callback in this pass may already have given the row its views through
        // viewAtColumn.
        if (m_rowViews.count(row))
            continue;
        std::vector<QPointer<View>> views(static_cast<size_t>(columns));
        for (int column = 0; column < columns; ++column) {
            views[size_t(column)] = makeCellView(column, row);
            // The table is gone, so not even m_updatingViews may be reset.
            if (!self)
                return;
        }
        // Stored once the row is complete. A null entry marks a cell without a view and keeps the
        // others at the index of their column.
        m_rowViews[row] = std::move(views);
    }
    m_updatingViews = false;
}

// Puts the refresh off to the next event loop turn and folds repeated requests into one. If the
// table is destroyed first, Qt drops the queued call, since the table is its context object.
void ViewTableView::scheduleViewUpdate()
{
    if (m_viewUpdateScheduled)
        return;
    m_viewUpdateScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // Cleared before the update, so that a change made by the delegate during it can queue
            // another one.
            m_viewUpdateScheduled = false;
            updateVisibleViews();
        },
        Qt::QueuedConnection);
}

// Gives the view already made for the cell, or makes one on request, even for a row out of sight.
// Such a row's view is recycled by the next update that finds the row not visible.
View *ViewTableView::viewAtColumn(int column, int row, bool makeIfNecessary)
{
    if (column < 0 || column >= numberOfColumns() || row < 0 || row >= m_rowCount)
        return nullptr;
    auto it = m_rowViews.find(row);
    if (it != m_rowViews.end() && size_t(column) < it->second.size() && it->second[size_t(column)])
        return it->second[size_t(column)].data();
    if (!makeIfNecessary)
        return nullptr;
    View *view = makeCellView(column, row);
    if (!view)
        return nullptr;
    auto &views = m_rowViews[row];
    if (views.size() < size_t(numberOfColumns()))
        views.resize(size_t(numberOfColumns()));
    // Recorded like any other view, so that it is moved, recycled and enumerated together with its
    // row.
    views[size_t(column)] = view;
    return view;
}

// Hands out a pooled view for the delegate to fill again, or null if the delegate has to create
// one. The view comes back still hidden; makeCellView shows it once it is in place.
View *ViewTableView::makeViewWithIdentifier(const QString &identifier, QObject *)
{
    auto it = m_reusable.find(identifier);
    if (it == m_reusable.end())
        return nullptr;
    auto &pool = it.value();
    while (!pool.empty()) {
        // The pool holds guarded pointers, so views destroyed in the meantime read as null and are
        // dropped on the way to a live one.
        QPointer<View> view = pool.back();
        pool.pop_back();
        if (view)
            return view.data();
    }
    return nullptr;
}

std::vector<int> ViewTableView::rowsWithViews() const
{
    std::vector<int> rows;
    rows.reserve(m_rowViews.size());
    for (const auto &entry : m_rowViews)
        rows.push_back(entry.first);
    return rows;
}

void ViewTableView::enumerateAvailableRowViews(
    const std::function<void(int row, const std::vector<View *> &views)> &block) const
{
    if (!block)
        return;
    // A copy: the block may change the table.
    std::vector<std::pair<int, std::vector<View *>>> rows;
    for (const auto &entry : m_rowViews) {
        std::vector<View *> views;
        for (const QPointer<View> &v : entry.second)
            views.push_back(v.data());
        rows.emplace_back(entry.first, std::move(views));
    }
    for (const auto &row : rows)
        block(row.first, row.second);
}

int ViewTableView::reusableViewCount() const
{
    int count = 0;
    for (const auto &pool : m_reusable) {
        for (const QPointer<View> &v : pool) {
            if (v)
                ++count;
        }
    }
    return count;
}

// --- selection ------------------------------------------------------------

void ViewTableView::setSelectionHighlightStyle(SelectionHighlightStyle style)
{
    if (style == m_highlightStyle)
        return;
    m_highlightStyle = style;
    setNeedsDisplay(true);
}

// Called after the selection and the last selected row have both been updated. The signal goes out
// before the delegate is told, and a listener of the signal may destroy the table, which is why it
// is checked in between.
void ViewTableView::postSelectionDidChange()
{
    if (m_highlightStyle != SelectionHighlightStyle::None)
        setNeedsDisplay(true);
    QPointer<ViewTableView> self(this);
    emit selectionDidChange(this);
    if (self && m_delegate)
        m_delegate->tableViewSelectionDidChange(this);
}

// The common way to replace or extend the selection. Rows out of range are dropped, and an
// unchanged result tells nobody. Without extending, an empty or wholly invalid set clears the
// selection.
void ViewTableView::selectRowIndexes(const std::set<int> &rows, bool byExtendingSelection)
{
    std::set<int> next = byExtendingSelection ? m_selection : std::set<int>();
    int last = -1;
    for (int row : rows) {
        if (row >= 0 && row < m_rowCount) {
            next.insert(row);
            // The set runs in ascending order, so this ends as the highest valid row: passing 2, 5
            // and 9 with 8 rows leaves 5.
            last = row;
        }
    }
    if (next == m_selection)
        return;
    m_selection = std::move(next);
    // With no valid row passed, the old last row is kept only if it is still selected; otherwise
    // the highest selected row takes over, or -1 when nothing is left.
    if (last >= 0)
        m_lastSelectedRow = last;
    else if (!m_selection.count(m_lastSelectedRow))
        m_lastSelectedRow = m_selection.empty() ? -1 : *m_selection.rbegin();
    postSelectionDidChange();
}

void ViewTableView::deselectRow(int row)
{
    // erase gives 0 for a row that was not selected, so nothing is announced then.
    if (!m_selection.erase(row))
        return;
    if (m_lastSelectedRow == row)
        m_lastSelectedRow = m_selection.empty() ? -1 : *m_selection.rbegin();
    postSelectionDidChange();
}

void ViewTableView::deselectAll()
{
    if (m_selection.empty())
        return;
    m_selection.clear();
    m_lastSelectedRow = -1;
    postSelectionDidChange();
}

void ViewTableView::selectAll()
{
    std::set<int> all;
    for (int row = 0; row < m_rowCount; ++row)
        all.insert(row);
    selectRowIndexes(all, false);
}

// --- events ---------------------------------------------------------------

void ViewTableView::mouseDown(const Event &event)
{
    // A click in the table makes it first responder, so that the keys and the
    // Edit menu's commands reach it; a view of the clicked row that took the
    // click as first responder (a field) keeps it.
    if (Window *w = window(); w && acceptsFirstResponder() && w->firstResponder() != this) {
        auto *current = dynamic_cast<View *>(w->firstResponder());
        View *hit = w->mouseDownView();
        // The focus counts as taken only if the responder lies inside the table and is the clicked
        // view or contains it. A field being edited in some other row therefore loses the focus to
        // the table.
        const bool taken = current && hit && isAncestorOf(current) && (current == hit || current->isAncestorOf(hit));
        if (!taken) {
            QPointer<ViewTableView> self(this);
            w->makeFirstResponder(this);
            if (!self)
                return;
        }
    }
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const int row = rowAtPoint(p);
    // Noted before any of the early returns, so that the double click action can read the clicked
    // cell too.
    m_clickedRow = row;
    m_clickedColumn = row >= 0 ? columnAtPoint(p) : -1;
    // Reset on every press, so that a click on empty space, a refused row or a double click leaves
    // nothing to drag.
    m_pressRow = -1;
    m_pressDragged = false;
    m_selectPressedRowOnRelease = false;
    const bool command = event.modifierFlags() & Event::CommandKeyMask;
    const bool shift = event.modifierFlags() & Event::ShiftKeyMask;

    if (row < 0) {
        // With Command or Shift held the user is building up a selection, so a miss must not throw
        // it away.
        if (m_allowsEmptySelection && !command && !shift)
            deselectAll();
        return;
    }
    if (event.clickCount() >= 2 && m_doubleAction) {
        // The first click of the pair already selected.
        m_doubleAction(this);
        return;
    }
    if (m_delegate && !m_delegate->tableViewShouldSelectRow(this, row))
        return;
    m_pressRow = row;
    m_pressPoint = event.locationInWindow();
    if (command) {
        if (isRowSelected(row)) {
            // The last selected row stays selected when an empty selection is not allowed.
            if (m_selection.size() > 1 || m_allowsEmptySelection)
                deselectRow(row);
            // A row just taken out is not dragged.
            m_pressRow = -1;
        } else {
            // Without multiple selection, a Command click replaces the selection instead of adding
            // to it.
            selectRowIndexes({row}, m_allowsMultipleSelection);
        }
        m_anchorRow = row;
        return;
    }
    // Adds every row between the anchor and the clicked one to the selection. The anchor itself
    // stays put: with an anchor of 2, a Shift click on 5 adds 2 to 5, and a following one on 1
    // adds 1 and 2.
    if (shift && m_allowsMultipleSelection && m_anchorRow >= 0 && m_anchorRow < m_rowCount) {
        std::set<int> range;
        for (int r = std::min(m_anchorRow, row); r <= std::max(m_anchorRow, row); ++r)
            range.insert(r);
        selectRowIndexes(range, true);
        return;
    }
    m_anchorRow = row;
    if (isRowSelected(row) && m_selection.size() > 1) {
        // The selection may be dragged as a whole: a click without a drag
        // selects the row alone when the button comes up.
        m_selectPressedRowOnRelease = true;
        return;
    }
    selectRowIndexes({row}, false);
}

// Starts at most one drag per press, once the pointer has moved far enough to tell a drag from an
// unsteady click.
void ViewTableView::mouseDragged(const Event &event)
{
    if (m_pressRow < 0 || m_pressDragged || m_pressRow >= m_rowCount)
        return;
    const QPointF d = event.locationInWindow() - m_pressPoint;
    if (std::hypot(d.x(), d.y()) < dragThreshold())
        return;
    // Set before the drag runs, because DraggingSession::run returns only when the drag is over
    // and other events may arrive until then.
    m_pressDragged = true;
    m_selectPressedRowOnRelease = false;
    // A press on a selected row drags the whole selection; otherwise just the pressed row goes.
    const std::set<int> rows = isRowSelected(m_pressRow) ? m_selection : std::set<int>{m_pressRow};
    QPointer<ViewTableView> self(this);
    dragRows(rows, event);
    if (self)
        m_pressRow = -1;
}

void ViewTableView::mouseUp(const Event &event)
{
    // The press state is copied and cleared first, because selectRowIndexes calls out to listeners
    // that may change or destroy the table.
    const int row = m_pressRow;
    const bool selectAlone = m_selectPressedRowOnRelease && !m_pressDragged;
    m_pressRow = -1;
    m_pressDragged = false;
    m_selectPressedRowOnRelease = false;
    if (selectAlone && row >= 0 && row < m_rowCount) {
        selectRowIndexes({row}, false);
        return;
    }
    View::mouseUp(event);
}

void ViewTableView::rightMouseDown(const Event &event)
{
    // The clicked row is noted for the menu; the selection stays as it is.
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    m_clickedRow = rowAtPoint(p);
    m_clickedColumn = m_clickedRow >= 0 ? columnAtPoint(p) : -1;
    View::rightMouseDown(event);
}

// The arrow keys move the selection by a row; other keys are tried as typed letters and then
// passed on to the base class.
void ViewTableView::keyDown(const Event &event)
{
    const unsigned short key = event.keyCode();
    if ((key != Event::KeyDownArrow && key != Event::KeyUpArrow) || m_rowCount == 0) {
        if (!typeSelect(event))
            View::keyDown(event);
        return;
    }
    int target;
    if (m_selection.empty())
        target = key == Event::KeyDownArrow ? 0 : m_rowCount - 1;
    else if (key == Event::KeyDownArrow)
        target = std::min(*m_selection.rbegin() + 1, m_rowCount - 1);
    else
        target = std::max(*m_selection.begin() - 1, 0);
    // A refused row is not skipped: the selection simply stays where it is.
    if (m_delegate && !m_delegate->tableViewShouldSelectRow(this, target))
        return;
    const bool extend = (event.modifierFlags() & Event::ShiftKeyMask) && m_allowsMultipleSelection;
    selectRowIndexes({target}, extend);
    scrollRowToVisible(target);
}

// Selects the first row whose name begins with the letters typed so far, ignoring case. Returns
// true if the key was used, and false lets keyDown pass it on.
bool ViewTableView::typeSelect(const Event &event)
{
    constexpr qint64 PauseMilliseconds = 1000;
    const unsigned chords = Event::CommandKeyMask | Event::ControlKeyMask | Event::AlternateKeyMask;
    const QString typed = event.characters();
    if (!m_delegate || m_rowCount == 0 || (event.modifierFlags() & chords) || typed.isEmpty()
        || !std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); })
        || (m_typeSelect.isEmpty() && typed.trimmed().isEmpty()))
        return false;
    // Letters typed within a second of each other add up, so "a" and then "b" look for "ab"; after
    // a longer pause "b" starts anew. The clock restarts with every accepted key.
    if (!m_typeSelectClock.isValid() || m_typeSelectClock.elapsed() > PauseMilliseconds)
        m_typeSelect.clear();
    m_typeSelectClock.start();
    const QString wanted = m_typeSelect + typed;
    bool answered = false;
    for (int row = 0; row < m_rowCount; ++row) {
        const QString name = m_delegate->tableViewTypeSelectStringForRow(this, row);
        // A null name means the delegate offers no text for the row, while an empty one is an
        // answer. If no row answers at all, typing is not supported and the key is handed on.
        answered = answered || !name.isNull();
        if (!name.startsWith(wanted, Qt::CaseInsensitive))
            continue;
        m_typeSelect = wanted;
        // A matching row that may not be selected still uses up the key, and the search does not
        // go on to the next match.
        if (m_delegate->tableViewShouldSelectRow(this, row)) {
            selectRowIndexes({row}, false);
            scrollRowToVisible(row);
        }
        return true;
    }
    if (!answered) {
        m_typeSelect.clear();
        return false;
    }
    // Nothing begins so: the selection stays, and the letters are taken.
    m_typeSelect = wanted;
    return true;
}

// --- columns moved and resized ----------------------------------------------

void ViewTableView::moveColumn(int from, int to)
{
    const int count = numberOfColumns();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    auto column = std::move(m_columns[size_t(from)]);
    m_columns.erase(m_columns.begin() + from);
    m_columns.insert(m_columns.begin() + to, std::move(column));
    // The cell views move with their columns.
    for (auto &entry : m_rowViews) {
        auto &views = entry.second;
        // A row whose list does not match the column count cannot be shifted by the same indexes.
        if (views.size() != size_t(count))
            continue;
        QPointer<View> view = views[size_t(from)];
        views.erase(views.begin() + from);
        views.insert(views.begin() + to, view);
    }
    relayoutRowViews();
    tile();
    if (View *header = m_headerView.data())
        header->update();
    // The delegate hears of the move last, when columns, views and header already agree.
    if (m_delegate)
        m_delegate->tableViewColumnDidMove(this, from, to);
}

// Takes up changed widths or visibility of the columns without asking the delegate for new views.
void ViewTableView::columnsDidChange()
{
    relayoutRowViews();
    tile();
    if (View *header = m_headerView.data())
        header->update();
    update();
}

// Puts the existing views back into the frames of their cells and matches their visibility to
// their column. It makes and recycles nothing.
void ViewTableView::relayoutRowViews()
{
    for (auto &entry : m_rowViews) {
        const int row = entry.first;
        if (row >= m_rowCount)
            continue;
        for (size_t column = 0; column < entry.second.size(); ++column) {
            View *view = entry.second[column].data();
            TableColumn *c = tableColumnAt(int(column));
            if (!view || !c)
                continue;
            view->setFrame(frameOfCellAtColumn(int(column), row));
            if (view->isHidden() != c->isHidden())
                view->setHidden(c->isHidden());
        }
    }
}

// --- dragging rows out ------------------------------------------------------

Image ViewTableView::dragImageForRowsWithIndexes(const std::set<int> &rows, const Event &event, QPointF *offset)
{
    // The rows as they show, faded a little, in the part of the table in sight.
    QRectF area;
    for (int row : rows)
        area = area.united(rectOfRow(row).intersected(visibleTableRect()));
    if (area.isEmpty())
        return Image();
    const double scale = std::max(1.0, devicePixelRatioF());
    // The picture has device pixels but is painted in points: an area of 100 by 20 at a scale of 2
    // becomes 200 by 40 pixels.
    QImage picture(QSize(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    picture.setDevicePixelRatio(scale);
    {
        OffscreenDrawingScope offscreen;
        for (int row : rows) {
            const QRectF r = rectOfRow(row).intersected(area);
            if (r.isEmpty())
                continue;
            const QRect source = widgetRectFromView(r).toAlignedRect();
            // Only the child views are drawn, so the table's background and selection bands stay
            // out of the picture.
            render(&picture, (r.topLeft() - area.topLeft()).toPoint(), QRegion(source), QWidget::DrawChildren);
        }
        QPainter fade(&picture);
        // This mode keeps the picture's colours and multiplies its opacity by that of the fill,
        // here 191 of 255, or about three quarters.
        fade.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        fade.fillRect(QRectF(QPointF(0, 0), area.size()), QColor(0, 0, 0, 191));
    }
    if (offset)
        *offset = convertPointFromView(event.locationInWindow(), nullptr) - area.topLeft();
    Image image = Image::fromQImage(picture, scale);
    image.setFlipped(true);
    return image;
}

// Runs a whole drag and returns when it has ended. False means no drag was started; true says
// nothing about whether a target took the rows.
bool ViewTableView::dragRows(const std::set<int> &rows, const Event &event)
{
    if (rows.empty() || !m_dataSource)
        return false;
    QPointer<ViewTableView> self(this);
    Pasteboard pasteboard;
    // The data source puts the rows' data on a pasteboard made for this drag alone and can refuse
    // the drag by returning false.
    if (!m_dataSource->tableViewWriteRowsWithIndexes(this, rows, &pasteboard) || !self)
        return false;
    // Nothing to carry: no drag.
    if (pasteboard.types().isEmpty())
        return false;
    QPointF offset;
    const Image picture = dragImageForRowsWithIndexes(rows, event, &offset);
    if (!self)
        return false;
    QPixmap pixmap;
    if (picture.isValid()) {
        QImage pixels = picture.toQImage();
        pixmap = QPixmap::fromImage(pixels);
        pixmap.setDevicePixelRatio(picture.scale());
    }
    // Set only while the drag runs, so that gapInPlaceOfRow can recognise the table's own rows
    // coming back to it.
    m_draggedRows = rows;
    const Qt::DropAction action =
        DraggingSession::run(this, pasteboard.takeMimeData(), pixmap, offset.toPoint(),
                             Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (!self)
        return true;
    m_draggedRows.clear();
    // Checked again, because the data source may have been replaced or removed while the drag was
    // running.
    if (m_dataSource)
        m_dataSource->tableViewDraggingEnded(this, Pasteboard::operationForDropAction(action));
    return true;
}

// --- drops ------------------------------------------------------------------

void ViewTableView::registerForDraggedTypes(const QStringList &types)
{
    for (const QString &type : types) {
        if (!m_draggedTypes.contains(type) && !Pasteboard::mimeTypeForType(type).isEmpty())
            m_draggedTypes.append(type);
    }
    setAcceptDrops(!m_draggedTypes.isEmpty());
}

void ViewTableView::unregisterDraggedTypes()
{
    m_draggedTypes.clear();
    setAcceptDrops(false);
    showDropIndicator(false);
}

// Turns a pointer position into a drop place by geometry alone, without asking the data source.
// Above the rows gives the first gap; below them gives the gap after the last row.
void ViewTableView::proposedDropAtPoint(const QPointF &point, int *row, TableViewDropOperation *operation) const
{
    int r = m_rowCount;
    TableViewDropOperation op = TableViewDropAbove;
    const int hit = rowAtPoint(QPointF(std::max(0.0, point.x()), point.y()));
    if (hit >= 0) {
        const QRectF rect = rectOfRow(hit);
        // Near an edge the drop goes between rows; elsewhere onto the row.
        const double edge = std::min(8.0, rect.height() / 4);
        if (point.y() < rect.top() + edge) {
            r = hit;
        } else if (point.y() >= rect.bottom() - edge) {
            r = hit + 1;
        } else {
            r = hit;
            op = TableViewDropOn;
        }
    } else if (point.y() < 0) {
        r = 0;
    }
    if (row)
        *row = r;
    if (operation)
        *operation = op;
}

// Meant to be called by the data source from within its validation, to send the drop elsewhere.
// The row count itself is a valid place, the gap after the last row, and -1 stands for no place
// and shows no indicator.
void ViewTableView::setDropRow(int row, TableViewDropOperation operation)
{
    m_dropRow = std::clamp(row, -1, m_rowCount);
    m_dropOperation = operation;
}

bool ViewTableView::isShowingDropIndicator() const
{
    return m_dropIndicator && !m_dropIndicator->isHidden();
}

// Shows the place held in m_dropRow and m_dropOperation, so both must be set before the call. The
// indicator is created on first use and afterwards only hidden and moved.
void ViewTableView::showDropIndicator(bool show)
{
    if (!show || m_dropRow < 0) {
        if (m_dropIndicator)
            m_dropIndicator->setHidden(true);
        return;
    }
    QRectF rect;
    const bool above = m_dropOperation == TableViewDropAbove || m_dropRow >= m_rowCount;
    if (above) {
        const double y = m_dropRow < m_rowCount ? rectOfRow(m_dropRow).top() : totalRowsHeight();
        // The band is centred on the gap, matching how the indicator draws its line: a gap at 40
        // gives a band from 36 to 44 with the line at 40.
        rect = QRectF(0, y - 4, bounds().width(), 8);
    } else {
        rect = rectOfRow(m_dropRow);
    }
    if (!m_dropIndicator)
        m_dropIndicator = new DropIndicatorView(rect);
    static_cast<DropIndicatorView *>(m_dropIndicator.data())->setAbove(above);
    m_dropIndicator->setFrame(rect);
    addSubview(m_dropIndicator); // on top of every cell
    m_dropIndicator->setHidden(false);
    m_dropIndicator->update();
}

unsigned ViewTableView::draggingEntered(const DraggingInfo &info)
{
    return draggingUpdated(info);
}

// Works out where a drop at the pointer would go, lets the data source choose among the offers and
// shows the result. The accepted place stays in m_dropRow and m_dropOperation, where
// performDragOperation picks it up.
unsigned ViewTableView::draggingUpdated(const DraggingInfo &info)
{
    const QPointF point = convertPointFromView(info.draggingLocation(), nullptr);
    int row = -1;
    TableViewDropOperation operation = TableViewDropOn;
    proposedDropAtPoint(point, &row, &operation);
    // The places offered to the data source in turn, until it takes one.
    std::vector<std::pair<int, TableViewDropOperation>> offers;
    // A row of the list moved onto another goes into its place, whichever
    // part of it the pointer is over: the gap next to it on the far side is
    // where the dragged row already is, and refusing it there marked nothing.
    const int inPlace = gapInPlaceOfRow(info, point);
    // Dragging row 1 over the top edge of row 2 proposes gap 2, where row 1 already ends. Gap 3,
    // which puts it in the place of row 2, is offered first.
    if (inPlace >= 0 && operation == TableViewDropAbove)
        offers.emplace_back(inPlace, TableViewDropAbove);
    offers.emplace_back(row, operation);
    // Over the middle of a row of a list that takes no drop onto its rows
    // (its rows only move between rows), the drop goes between rows: into
    // the row's place for a row of the list, else at the gap nearer the
    // pointer, as the user aims at a place in the list and a narrow band at
    // each edge of a row is hard to hit.
    if (operation == TableViewDropOn && row >= 0 && row < m_rowCount) {
        if (inPlace >= 0)
            offers.emplace_back(inPlace, TableViewDropAbove);
        offers.emplace_back(point.y() < rectOfRow(row).center().y() ? row : row + 1, TableViewDropAbove);
    }
    QPointer<ViewTableView> self(this);
    unsigned answer = Pasteboard::DragOperationNone;
    // The first accepted offer wins, so their order is their priority. Each try overwrites the
    // stored drop place, and the loop must stop at once for the accepted one to remain.
    for (const auto &[place, kind] : offers) {
        answer = validateDrop(info, place, kind);
        if (!self)
            return Pasteboard::DragOperationNone;
        if (answer != Pasteboard::DragOperationNone)
            break;
    }
    showDropIndicator(answer != Pasteboard::DragOperationNone);
    return answer;
}

unsigned ViewTableView::validateDrop(const DraggingInfo &info, int row, TableViewDropOperation operation)
{
    // The data source may move the drop elsewhere while it validates.
    m_dropRow = row;
    m_dropOperation = operation;
    if (!m_dataSource || !carriesDraggedType(info.draggingData()))
        return Pasteboard::DragOperationNone;
    return m_dataSource->tableViewValidateDrop(this, info, row, operation);
}

// Gives the gap that puts the table's own dragged rows into the place of the row under the
// pointer, or -1 for a foreign drag or a pointer over a dragged row. With row 3 dragged, row 1
// gives gap 1 and row 5 gives gap 6.
int ViewTableView::gapInPlaceOfRow(const DraggingInfo &info, const QPointF &point) const
{
    if (m_draggedRows.empty() || info.draggingSource() != this)
        return -1;
    const int hit = rowAtPoint(QPointF(std::max(0.0, point.x()), point.y()));
    if (hit < 0 || hit >= m_rowCount || m_draggedRows.count(hit))
        return -1;
    if (hit < *m_draggedRows.begin())
        return hit;
    if (hit > *m_draggedRows.rbegin())
        return hit + 1;
    // Between rows of the selection dragged: the place is the pointer's.
    return -1;
}

void ViewTableView::draggingExited()
{
    showDropIndicator(false);
    m_dropRow = -1;
}

// Validates once more at the final position, then clears the indicator and the stored place before
// handing over the drop, because accepting it may reload or destroy the table.
bool ViewTableView::performDragOperation(const DraggingInfo &info)
{
    QPointer<ViewTableView> self(this);
    const unsigned operation = draggingUpdated(info);
    if (!self)
        return false;
    // Read from the members, not from the pointer, as the data source may have moved the drop
    // while validating.
    const int row = m_dropRow;
    const TableViewDropOperation dropOperation = m_dropOperation;
    showDropIndicator(false);
    m_dropRow = -1;
    if (operation == Pasteboard::DragOperationNone || !m_dataSource)
        return false;
    return m_dataSource->tableViewAcceptDrop(this, info, row, dropOperation);
}

bool ViewTableView::carriesDraggedType(const QMimeData *data) const
{
    if (!data)
        return false;
    for (const QString &type : m_draggedTypes) {
        if (data->hasFormat(Pasteboard::mimeTypeForType(type)))
            return true;
    }
    return false;
}

// Translates a Qt drag event into the view layer's terms, with the position in window coordinates,
// which draggingUpdated converts back.
DraggingInfo ViewTableView::draggingInfoFromQt(const QPointF &position, const QMimeData *data, QObject *source,
                                               Qt::DropActions actions) const
{
    const QPointF inWindow = convertPointToView(viewPointFromWidget(position), nullptr);
    // When Qt names no source, the running session's is used, since gapInPlaceOfRow compares the
    // source with this table.
    if (!source)
        source = DraggingSession::currentSource();
    return DraggingInfo(data, source, inWindow, Pasteboard::operationMaskForDropActions(actions));
}

// Scrolls one default row height for each call made with the pointer within 12 points of the
// visible top or bottom edge, or beyond it.
void ViewTableView::autoscrollForDrag(const QPointF &point)
{
    ClipView *clip = clipView();
    if (!clip)
        return;
    const QRectF shown = clip->documentVisibleRect();
    double dy = 0;
    if (point.y() < shown.top() + 12)
        dy = -m_rowHeight;
    else if (point.y() > shown.bottom() - 12)
        dy = m_rowHeight;
    if (dy == 0)
        return;
    clip->scrollToPoint(QPointF(clip->bounds().x(), clip->bounds().y() + dy));
    if (auto *scrollView = qobject_cast<ScrollView *>(clip->superview()))
        scrollView->reflectScrolledClipView(clip);
}

void ViewTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesDraggedType(event->mimeData())) {
        event->ignore();
        return;
    }
    // Taken as a whole, so that every movement is told; each place then
    // says whether it takes the drop.
    event->accept();
    QPointer<ViewTableView> self(this);
    const unsigned operation = draggingEntered(
        draggingInfoFromQt(event->position(), event->mimeData(), event->source(), event->possibleActions()));
    if (!self)
        return;
    event->setDropAction(Pasteboard::dropActionForOperation(operation));
}

void ViewTableView::dragMoveEvent(QDragMoveEvent *event)
{
    QPointer<ViewTableView> self(this);
    autoscrollForDrag(viewPointFromWidget(event->position()));
    const unsigned operation = draggingUpdated(
        draggingInfoFromQt(event->position(), event->mimeData(), event->source(), event->possibleActions()));
    if (!self)
        return;
    if (operation == Pasteboard::DragOperationNone) {
        // Refuses just this position; the drag stays over the table and later movements are judged
        // afresh.
        event->ignore();
        return;
    }
    event->setDropAction(Pasteboard::dropActionForOperation(operation));
    event->accept();
}

void ViewTableView::dragLeaveEvent(QDragLeaveEvent *event)
{
    draggingExited();
    event->accept();
}

void ViewTableView::dropEvent(QDropEvent *event)
{
    const DraggingInfo info =
        draggingInfoFromQt(event->position(), event->mimeData(), event->source(), event->possibleActions());
    QPointer<ViewTableView> self(this);
    // Validated here as well to learn the operation, which performDragOperation does not return
    // but the event's drop action needs. A refused drop also clears the indicator and the stored
    // place.
    const unsigned operation = draggingUpdated(info);
    if (!self)
        return;
    if (operation == Pasteboard::DragOperationNone) {
        draggingExited();
        event->ignore();
        return;
    }
    const bool taken = performDragOperation(info);
    if (!self)
        return;
    if (taken) {
        event->setDropAction(Pasteboard::dropActionForOperation(operation));
        event->accept();
    } else {
        event->ignore();
    }
}

// Follows the clip view the table now sits in and lets go of the previous one. A bounds change of
// the clip means scrolling, which only needs other views; a frame change also alters the least
// size of the table.
void ViewTableView::viewDidMoveToSuperview()
{
    View::viewDidMoveToSuperview();
    disconnect(m_clipBoundsConnection);
    disconnect(m_clipFrameConnection);
    m_observedClip = clipView();
    if (!m_observedClip)
        return;
    m_clipBoundsConnection =
        connect(m_observedClip.data(), &View::boundsDidChange, this, [this](View *) { updateVisibleViews(); });
    m_clipFrameConnection =
        connect(m_observedClip.data(), &View::frameDidChange, this, [this](View *) { clipChanged(); });
    tile();
}

void ViewTableView::clipChanged()
{
    tile();
    updateVisibleViews();
}

// --- header, corner, drawing ----------------------------------------------

void ViewTableView::setHeaderView(View *view)
{
    if (view == m_headerView)
        return;
    if (View *old = m_headerView.data()) {
        old->removeFromSuperview();
        old->deleteLater();
    }
    m_headerView = view;
    if (ScrollView *scrollView = ScrollView::enclosingScrollView(this))
        scrollView->tile();
}

void ViewTableView::setCornerView(View *view)
{
    if (view == m_cornerView)
        return;
    if (View *old = m_cornerView.data()) {
        old->removeFromSuperview();
        old->deleteLater();
    }
    m_cornerView = view;
    if (ScrollView *scrollView = ScrollView::enclosingScrollView(this))
        scrollView->tile();
}

void ViewTableView::setBackgroundColor(const Color &color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

// Sends a click on a cell of an unselected row to the table, whose mouseDown then selects the row.
// Once the row is selected, the next click reaches the cell's own view.
View *ViewTableView::hitTest(const QPointF &pointInSuperview)
{
    View *hit = View::hitTest(pointInSuperview);
    if (m_cellViewsTakeFirstClick || !hit || hit == this)
        return hit;
    // A row not selected takes the click itself, so that it is selected
    // rather than a field of it put in edit.
    const int row = rowAtPoint(pointFromSuperview(pointInSuperview));
    return row >= 0 && !isRowSelected(row) ? this : hit;
}

// Paints the background and then the selection bands, both clipped to the dirty area. The cells
// are child views and so appear on top.
void ViewTableView::drawRect(const QRectF &dirtyRect)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    if (m_backgroundColor && m_backgroundColor.alphaComponent() > 0)
        context->fillRect(dirtyRect, m_backgroundColor, CompositingOperation::SourceOver);
    // Otherwise the rows show their selected state themselves.
    if (m_highlightStyle == SelectionHighlightStyle::None)
        return;
    // Light enough for the cells' dark text to read on it.
    static const Color highlight = Color::deviceRGB(0.71, 0.835, 1.0, 1.0);
    for (int row : m_selection) {
        const QRectF band = rectOfRow(row).intersected(dirtyRect);
        // Selected rows outside the dirty area, and those with no valid rectangle, come out empty
        // and are skipped.
        if (!band.isEmpty())
            context->fillRect(band, highlight, CompositingOperation::SourceOver);
    }
}

} // namespace platform
