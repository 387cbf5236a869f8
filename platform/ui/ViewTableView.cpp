#include "platform/ui/ViewTableView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Event.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace platform {

ViewTableView::ViewTableView(const QRectF &frame)
    : View(frame)
{
}

ViewTableView::~ViewTableView()
{
    disconnect(m_clipBoundsConnection);
    disconnect(m_clipFrameConnection);
    // They live elsewhere in the scroll view, but they are ours.
    delete m_headerView.data();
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
    TableColumn *added = column.get();
    addTableColumn(std::move(column));
    return added;
}

void ViewTableView::removeTableColumn(TableColumn *column)
{
    auto it = std::find_if(m_columns.begin(), m_columns.end(),
                           [column](const std::unique_ptr<TableColumn> &c) { return c.get() == column; });
    if (it == m_columns.end())
        return;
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
    return tableColumnAt(columnWithIdentifier(identifier));
}

// --- rows -----------------------------------------------------------------

void ViewTableView::setRowHeight(double height)
{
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

void ViewTableView::rebuildRowOffsets()
{
    m_rowOffsets.resize(size_t(m_rowCount) + 1);
    const double gap = m_intercellSpacing.height();
    double y = 0;
    for (int row = 0; row < m_rowCount; ++row) {
        m_rowOffsets[size_t(row)] = y;
        double h = m_delegate ? m_delegate->tableViewHeightOfRow(this, row) : -1;
        if (!(h >= 0) || !std::isfinite(h))
            h = m_rowHeight;
        // A negative spacing lets rows overlap, never run backwards.
        y += std::max(0.0, h + gap);
    }
    m_rowOffsets[size_t(m_rowCount)] = y;
}

void ViewTableView::reloadData()
{
    const int rows = m_dataSource ? m_dataSource->numberOfRowsInTableView(this) : 0;
    m_rowCount = std::max(0, rows);
    rebuildRowOffsets();
    bool trimmed = false;
    while (!m_selection.empty() && *m_selection.rbegin() >= m_rowCount) {
        m_selection.erase(std::prev(m_selection.end()));
        trimmed = true;
    }
    if (m_lastSelectedRow >= m_rowCount)
        m_lastSelectedRow = m_selection.empty() ? -1 : *m_selection.rbegin();
    recycleAllViews();
    tile();
    updateVisibleViews();
    if (trimmed)
        postSelectionDidChange();
}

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
    const double pitch = m_rowOffsets[size_t(row) + 1] - m_rowOffsets[size_t(row)];
    return std::max(0.0, pitch - m_intercellSpacing.height());
}

double ViewTableView::totalRowsHeight() const
{
    return m_rowOffsets[size_t(m_rowCount)];
}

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
    const double x = columnX(column) + std::floor(m_intercellSpacing.width() / 2);
    const double gap = m_intercellSpacing.height();
    // A positive spacing is shared above and below; a negative one lets the
    // cell reach into the next row.
    const double y = m_rowOffsets[size_t(row)] + (gap > 0 ? std::floor(gap / 2) : 0);
    return QRectF(x, y, c->isHidden() ? 0 : c->width(), rowHeightAt(row));
}

int ViewTableView::rowAtPoint(const QPointF &point) const
{
    const double y = point.y();
    if (m_rowCount == 0 || !(y >= 0) || y >= totalRowsHeight())
        return -1;
    const auto begin = m_rowOffsets.begin();
    const auto end = begin + m_rowCount + 1;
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
        if (point.x() >= x && point.x() < x + w)
            return int(i);
        x += w;
    }
    return -1;
}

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
    clip->scrollToPoint(QPointF(clip->bounds().x(), y + frame().y()));
    if (auto *scrollView = qobject_cast<ScrollView *>(clip->superview()))
        scrollView->reflectScrolledClipView(clip);
}

void ViewTableView::tile()
{
    double width = totalColumnsWidth();
    double height = totalRowsHeight();
    if (ClipView *clip = clipView()) {
        width = std::max(width, clip->frame().width());
        height = std::max(height, clip->frame().height());
    }
    const QSizeF size(width, height);
    if (size != frame().size())
        setFrameSize(size);
}

// --- cell views -----------------------------------------------------------

View *ViewTableView::makeCellView(int column, int row)
{
    TableColumn *c = tableColumnAt(column);
    if (!m_delegate || !c)
        return nullptr;
    View *view = m_delegate->tableViewViewForTableColumn(this, c, row);
    if (!view)
        return nullptr;
    if (view->superview() != this)
        addSubview(view);
    view->setFrame(frameOfCellAtColumn(column, row));
    if (view->isHidden())
        view->setHidden(false);
    return view;
}

void ViewTableView::recycleRow(std::vector<QPointer<View>> &views)
{
    for (QPointer<View> &view : views) {
        if (!view)
            continue;
        view->setHidden(true);
        const QString identifier = view->objectName();
        if (identifier.isEmpty())
            view->deleteLater();
        else
            m_reusable[identifier].push_back(view);
        view = nullptr;
    }
}

void ViewTableView::recycleAllViews()
{
    for (auto &entry : m_rowViews)
        recycleRow(entry.second);
    m_rowViews.clear();
}

void ViewTableView::updateVisibleViews()
{
    if (m_updatingViews)
        return;
    m_updatingViews = true;
    QPointer<ViewTableView> self(this);
    const RowRange range = rowsInRect(visibleTableRect());
    for (auto it = m_rowViews.begin(); it != m_rowViews.end();) {
        if (!range.contains(it->first) || it->first >= m_rowCount) {
            recycleRow(it->second);
            it = m_rowViews.erase(it);
        } else {
            ++it;
        }
    }
    const int columns = numberOfColumns();
    for (int row = range.location; row < range.location + range.length; ++row) {
        if (m_rowViews.count(row))
            continue;
        std::vector<QPointer<View>> views(static_cast<size_t>(columns));
        for (int column = 0; column < columns; ++column) {
            views[size_t(column)] = makeCellView(column, row);
            if (!self)
                return;
        }
        m_rowViews[row] = std::move(views);
    }
    m_updatingViews = false;
}

void ViewTableView::scheduleViewUpdate()
{
    if (m_viewUpdateScheduled)
        return;
    m_viewUpdateScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            m_viewUpdateScheduled = false;
            updateVisibleViews();
        },
        Qt::QueuedConnection);
}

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
    views[size_t(column)] = view;
    return view;
}

View *ViewTableView::makeViewWithIdentifier(const QString &identifier, QObject *)
{
    auto it = m_reusable.find(identifier);
    if (it == m_reusable.end())
        return nullptr;
    auto &pool = it.value();
    while (!pool.empty()) {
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

void ViewTableView::postSelectionDidChange()
{
    QPointer<ViewTableView> self(this);
    emit selectionDidChange(this);
    if (self && m_delegate)
        m_delegate->tableViewSelectionDidChange(this);
}

void ViewTableView::selectRowIndexes(const std::set<int> &rows, bool byExtendingSelection)
{
    std::set<int> next = byExtendingSelection ? m_selection : std::set<int>();
    int last = -1;
    for (int row : rows) {
        if (row >= 0 && row < m_rowCount) {
            next.insert(row);
            last = row;
        }
    }
    if (next == m_selection)
        return;
    m_selection = std::move(next);
    if (last >= 0)
        m_lastSelectedRow = last;
    else if (!m_selection.count(m_lastSelectedRow))
        m_lastSelectedRow = m_selection.empty() ? -1 : *m_selection.rbegin();
    postSelectionDidChange();
}

void ViewTableView::deselectRow(int row)
{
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
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const int row = rowAtPoint(p);
    m_clickedRow = row;
    m_clickedColumn = row >= 0 ? columnAtPoint(p) : -1;
    const bool command = event.modifierFlags() & Event::CommandKeyMask;
    const bool shift = event.modifierFlags() & Event::ShiftKeyMask;

    if (row < 0) {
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
    if (command) {
        if (isRowSelected(row)) {
            if (m_selection.size() > 1 || m_allowsEmptySelection)
                deselectRow(row);
        } else {
            selectRowIndexes({row}, m_allowsMultipleSelection);
        }
        m_anchorRow = row;
        return;
    }
    if (shift && m_allowsMultipleSelection && m_anchorRow >= 0 && m_anchorRow < m_rowCount) {
        std::set<int> range;
        for (int r = std::min(m_anchorRow, row); r <= std::max(m_anchorRow, row); ++r)
            range.insert(r);
        selectRowIndexes(range, true);
        return;
    }
    selectRowIndexes({row}, false);
    m_anchorRow = row;
}

void ViewTableView::rightMouseDown(const Event &event)
{
    // The clicked row is noted for the menu; the selection stays as it is.
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    m_clickedRow = rowAtPoint(p);
    m_clickedColumn = m_clickedRow >= 0 ? columnAtPoint(p) : -1;
    View::rightMouseDown(event);
}

void ViewTableView::keyDown(const Event &event)
{
    const unsigned short key = event.keyCode();
    if ((key != Event::KeyDownArrow && key != Event::KeyUpArrow) || m_rowCount == 0) {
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
    if (m_delegate && !m_delegate->tableViewShouldSelectRow(this, target))
        return;
    const bool extend = (event.modifierFlags() & Event::ShiftKeyMask) && m_allowsMultipleSelection;
    selectRowIndexes({target}, extend);
    scrollRowToVisible(target);
}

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

void ViewTableView::drawRect(const QRectF &dirtyRect)
{
    // Background only: rows show their selected state themselves.
    if (!m_backgroundColor || m_backgroundColor.alphaComponent() <= 0)
        return;
    if (GraphicsContext *context = GraphicsContext::current())
        context->fillRect(dirtyRect, m_backgroundColor, CompositingOperation::SourceOver);
}

} // namespace platform
