/*
 * Adds to the platform's table action lists for keys and hovered rows, a painted selection
 * highlight, a column layout that can be stored, and questions put to a ZVTableViewDelegate. Hover
 * runs from the tracking area through mouseMoved to setNeedsDisplayInRow, which lets the delegate
 * restyle the cells of the row left and the row entered; a changed selection takes the same way.
 * Handlers and delegates may delete the table, so several calls to them are followed by a test of
 * a QPointer.
 */
#include "kit/ZVTableView.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>

#include "kit/ZVConvert.h"
#include "kit/ZVTableViewDelegate.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/Window.h"

using platform::Event;
using platform::TableColumn;
using platform::TrackingArea;
using platform::View;

ZVTableView::ZVTableView(const QRectF &frame) : ViewTableView(frame)
{
    m_deleteActions = std::make_unique<ZVActionList>();
    m_escActions = std::make_unique<ZVActionList>();
    m_enterActions = std::make_unique<ZVActionList>();
    m_rowOverActions = std::make_unique<ZVActionList>();
    m_mouseOverView = false;
    // -1 means no row. m_mouseOverRow is the row under the mouse, m_lastOverRow the one last
    // handled as hovered; mouseMoved acts only when they differ.
    m_mouseOverRow = -1;
    m_lastOverRow = -1;
    m_trackMouse = false;
    connect(this, &ViewTableView::selectionDidChange, this, [this](ViewTableView *) { selectionChanged(); });
}

ZVTableView::~ZVTableView()
{
    // Cut while the members still exist; QObject's destructor would end the connection only after
    // they are gone.
    disconnect(m_liveResizeConnection);
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
}

ZVTableViewDelegate *ZVTableView::kitDelegate() const
{
    // Null when there is no delegate or when it is not a ZVTableViewDelegate, so callers must test
    // the result.
    return dynamic_cast<ZVTableViewDelegate *>(delegate());
}

bool ZVTableView::delegateDisplaysCells() const
{
    ZVTableViewDelegate *d = kitDelegate();
    return d && d->answersWillDisplayCell();
}

// --- selection highlight ----------------------------------------------------------

void ZVTableView::setSelectionHighlightStyle(SelectionHighlightStyle style)
{
    if (style == m_highlightStyle)
        return;
    m_highlightStyle = style;
    update();
}

platform::Color ZVTableView::selectionHighlightColor() const
{
    const platform::Window *w = window();
    // The stronger colour needs both: the table has the keyboard focus and its window is the key
    // window.
    const bool focused = w && w->isKeyWindow() && w->firstResponder() == this;
    return focused ? platform::Color::fromBytes(200, 217, 240) : platform::Color::fromBytes(224, 229, 235);
}

void ZVTableView::drawRect(const QRectF &dirtyRect)
{
    // The base class draws first, so the highlight lies over what it drew.
    ViewTableView::drawRect(dirtyRect);
    if (m_highlightStyle == SelectionHighlightStyle::None || selectedRowIndexes().empty())
        return;
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    const platform::Color color = selectionHighlightColor();
    // Only rows that touch the area to redraw are visited: location 3 and length 4 mean rows 3 to
    // 6. Each fill is cut to that area, so nothing outside it is painted again.
    const RowRange rows = rowsInRect(dirtyRect);
    for (int row = rows.location; row < rows.location + rows.length; ++row) {
        if (isRowSelected(row))
            context->fillRect(rectOfRow(row).intersected(dirtyRect), color,
                              platform::CompositingOperation::SourceOver);
    }
}

// --- tracking -----------------------------------------------------------------

void ZVTableView::addTracking()
{
    // The area gets the bounds as they are now, so it has to be made anew when they change.
    m_trackingArea = std::make_shared<TrackingArea>(
        bounds(), TrackingArea::MouseEnteredAndExited | TrackingArea::MouseMoved | TrackingArea::ActiveAlways, this);
    addTrackingArea(m_trackingArea);
    if (platform::Window *w = window())
        w->invalidateCursorRectsForView(this);
}

void ZVTableView::updateTrackingAreas()
{
    if (m_trackMouse) {
        // The old area goes first: m_trackingArea holds only the newest, and an area left behind
        // could no longer be removed through it.
        if (m_trackingArea)
            removeTrackingArea(m_trackingArea.get());
        addTracking();
    }
    ViewTableView::updateTrackingAreas();
}

void ZVTableView::mouseEntered(const Event &)
{
    m_mouseOverView = true;
}

void ZVTableView::mouseMoved(const Event &event)
{
    // Without a delegate that styles cells, hover is not followed and the row-over actions are not
    // informed.
    if (!delegateDisplaysCells() || !m_mouseOverView)
        return;
    m_mouseOverRow = rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
    if (m_mouseOverRow == m_lastOverRow)
        return;
    // The row left is restyled when m_mouseOverRow already names the new one. From row 2 to row 5,
    // row 2 is restyled first, then the handlers run with both fields at 5, and row 5 is restyled
    // last, so it can show what they changed.
    setNeedsDisplayInRow(m_lastOverRow);
    m_lastOverRow = m_mouseOverRow;
    QPointer<ZVTableView> self(this);
    m_rowOverActions->inform(this);
    if (!self)
        return;
    setNeedsDisplayInRow(m_mouseOverRow);
}

void ZVTableView::mouseExited(const Event &event)
{
    if (!delegateDisplaysCells())
        return;
    QPointer<ZVTableView> self(this);
    // The row-over handlers hear of the exit only if the mouse left at a point that is not on the
    // last hovered row; by then both row fields are -1.
    if (m_mouseOverView && rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr)) != m_lastOverRow) {
        setNeedsDisplayInRow(m_lastOverRow);
        m_mouseOverRow = -1;
        m_lastOverRow = -1;
        m_rowOverActions->inform(this);
        if (!self)
            return;
    }
    // Whatever row the mouse left through, the hover ends with the table.
    const qint64 last = m_lastOverRow;
    // The fields are reset before the redraw, so a delegate that asks for the hovered row while
    // restyling finds none.
    m_mouseOverView = false;
    m_mouseOverRow = -1;
    m_lastOverRow = -1;
    setNeedsDisplayInRow(last);
    update();
}

void ZVTableView::viewDidEndLiveResize()
{
    updateTrackingAreas();
}

void ZVTableView::viewDidMoveToWindow()
{
    ViewTableView::viewDidMoveToWindow();
    // The connection to the former window is dropped first, or the table would go on answering
    // that window's resizes. Outside a window it has no such connection.
    disconnect(m_liveResizeConnection);
    if (platform::Window *w = window())
        m_liveResizeConnection = connect(w, &platform::Window::didEndLiveResize, this, [this] { viewDidEndLiveResize(); });
}

void ZVTableView::reloadData()
{
    ViewTableView::reloadData();
    // Renewed after the reload, since another number of rows can change the bounds that the area
    // covers.
    updateTrackingAreas();
}

// --- keys -------------------------------------------------------------------------

void ZVTableView::keyDown(const Event &event)
{
    switch (event.keyCode()) {
    case Event::KeyDelete:
    case Event::KeyForwardDelete:
        // The handlers may delete the table, so nothing of it is touched after them. These keys do
        // not reach the base class, even when no handler is registered.
        m_deleteActions->inform(this);
        return;
    case Event::KeyReturn:
    case Event::KeyEnter:
        m_enterActions->inform(this);
        return;
    case Event::KeyEscape:
        m_escActions->inform(this);
        return;
    default:
        ViewTableView::keyDown(event);
    }
}

// --- column layout ------------------------------------------------------------------

QByteArray ZVTableView::columnsInformation() const
{
    // The order of the columns is stored only as the order of the entries.
    QVariantList columns;
    for (TableColumn *column : tableColumns()) {
        QVariantMap entry;
        // A column without an identifier still takes a place in the list; reading skips its entry,
        // as there is no column to find by it.
        if (!column->identifier().isNull())
            entry.insert(QStringLiteral("colID"), column->identifier());
        // Stored with the precision of a float, as it is when read back: 100.1 becomes about
        // 100.0999985.
        entry.insert(QStringLiteral("width"), double(float(column->width())));
        entry.insert(QStringLiteral("hidden"), column->isHidden());
        columns.append(entry);
    }
    return ZVConvert::dataFromPropertyList(columns);
}

bool ZVTableView::updateColumnsFromInformation(const QByteArray &data)
{
    if (data.isEmpty())
        return false;
    const QVariant read = ZVConvert::propertyListFromData(data);
    // Data that is empty or not a list changes nothing and gives false.
    if (read.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList entries = read.toList();
    const int count = numberOfColumns();
    for (int i = 0; i < entries.size(); ++i) {
        // An entry that is not a map gives an empty one here, has no identifier and is skipped.
        const QVariantMap entry = entries.at(i).toMap();
        const QVariant identifier = entry.value(QStringLiteral("colID"));
        if (identifier.typeId() != QMetaType::QString)
            continue;
        // Looked up anew for each entry, because earlier moves shift the columns. With columns A,
        // B, C and the stored order C, A, B, the first entry moves C from 2 to 0; A and B are then
        // found at 1 and 2 and stay there.
        const int index = columnWithIdentifier(identifier.toString());
        if (index < 0)
            continue;
        TableColumn *column = tableColumnAt(index);
        const QVariant width = entry.value(QStringLiteral("width"));
        bool ok = false;
        const double w = width.toDouble(&ok);
        // A width that is missing or not a number leaves the column as wide as it is.
        if (ok)
            column->setWidth(double(float(w)));
        const QVariant hidden = entry.value(QStringLiteral("hidden"));
        if (hidden.isValid())
            column->setHidden(hidden.toBool());
        // Entries beyond the columns (after skipped ones) go to the end, so
        // that the named columns keep their stored order.
        const int target = std::min(i, count - 1);
        if (index != target)
            moveColumn(index, target);
    }
    // Called once after all entries, and also when each of them was skipped; the result is true
    // then too.
    columnsDidChange();
    return true;
}

// --- delegate questions ----------------------------------------------------------

bool ZVTableView::validateMenuItem(platform::MenuItem *item)
{
    ZVTableViewDelegate *d = kitDelegate();
    if (d && d->answersValidate()) {
        QPointer<ZVTableView> self(this);
        d->validate(this, item);
        // The answer is read from m_validateResult, not from the call. If the delegate deleted the
        // table, the item counts as not valid.
        return self ? m_validateResult : false;
    }
    return ViewTableView::validateMenuItem(item);
}

platform::Image ZVTableView::dragImageForRowsWithIndexes(const std::set<int> &rows, const Event &event,
                                                         QPointF *offset)
{
    ZVTableViewDelegate *d = kitDelegate();
    if (d && d->answersDragImageForRows()) {
        const platform::Image image = d->dragImageForRows(this, rows);
        // If the delegate gives no valid image, the base class supplies both the picture and the
        // offset.
        if (image.isValid()) {
            // Held in its middle, as the standard drag picture of a table is.
            if (offset)
                *offset = QPointF(image.size().width() / 2, image.size().height() / 2);
            return image;
        }
    }
    return ViewTableView::dragImageForRowsWithIndexes(rows, event, offset);
}

platform::Menu *ZVTableView::menuForEvent(const Event &event)
{
    ZVTableViewDelegate *d = kitDelegate();
    // Without a delegate that answers there is no menu; the base class is not asked.
    if (!d || !d->answersMenuForRow())
        return nullptr;
    const int row = rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
    // The row is passed on as rowAtPoint gives it, so the delegate decides what a click beside the
    // rows gets.
    return d->menuForRow(this, row);
}

// --- cells -------------------------------------------------------------------------

View *ZVTableView::viewForTableColumn(TableColumn *column, int row)
{
    QPointer<ZVTableView> self(this);
    View *view = ViewTableView::viewForTableColumn(column, row);
    // Making the view can run code that deletes the table, so it is tested before the delegate is
    // looked up.
    if (!view || !self)
        return view;
    if (ZVTableViewDelegate *d = kitDelegate(); d && d->answersWillDisplayCell())
        d->tableViewWillDisplayCell(this, view, column, row);
    return view;
}

void ZVTableView::setNeedsDisplayInRow(qint64 row)
{
    // Lets callers pass -1 for no row, as mouseMoved does on the first move over the table, and a
    // remembered row that has since gone.
    if (row < 0 || row >= numberOfRows())
        return;
    ZVTableViewDelegate *d = kitDelegate();
    const bool style = d && d->answersWillDisplayCell();
    QPointer<ZVTableView> self(this);
    for (int column = 0; column < numberOfColumns(); ++column) {
        View *view = viewAtColumn(column, int(row), false);
        // A cell without a view is passed over; viewForTableColumn has it styled when the view is
        // made.
        if (!view)
            continue;
        if (style) {
            d->tableViewWillDisplayCell(this, view, tableColumnAt(column), int(row));
            if (!self)
                return;
        }
        view->update();
    }
    // The whole row is redrawn as well as its cells, because drawRect paints the highlight across
    // the full row.
    setNeedsDisplayInRect(rectOfRow(int(row)));
}

void ZVTableView::selectionChanged()
{
    const std::set<int> &now = selectedRowIndexes();
    std::set<int> changed;
    // Finds the rows in just one of the two sets, which must be sorted, as std::set is. With 2 and
    // 3 shown before and 3 and 5 selected now, rows 2 and 5 are redrawn and 3 is left alone.
    std::set_symmetric_difference(now.begin(), now.end(), m_displayedSelection.begin(), m_displayedSelection.end(),
                                  std::inserter(changed, changed.begin()));
    // Stored before a delegate runs, so that a selection change made by one during the loop is
    // compared with this selection. The loop goes over its own set, which such a change does not
    // touch.
    m_displayedSelection = now;
    QPointer<ZVTableView> self(this);
    for (int row : changed) {
        setNeedsDisplayInRow(row);
        if (!self)
            return;
    }
}
