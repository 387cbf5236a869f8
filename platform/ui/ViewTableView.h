#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/View.h"

class QMimeData;

namespace platform {

class ClipView;
class DraggingInfo;
class TableColumn;
class TableViewDelegate;

// A table whose cells are views, made by the delegate only for the rows that
// are in sight and handed back for reuse by identifier as rows leave it.
//
// Rows follow each other at a pitch of row height + intercell height (the
// intercell height may be negative, so that the edges of neighbouring rows
// overlap); columns at their width + intercell width. The table fills its
// clip view at least, and its frame grows with its rows and columns.
//
// Selection: a click selects one row, Command-click toggles a row, Shift-click
// extends from the last clicked row, a click below the rows clears the
// selection when an empty one is allowed; a right click never changes it. The
// delegate is asked before the user selects a row, never for a selection made
// by code. Every change posts selectionDidChange and tells the delegate. The
// table paints its background colour and, unless asked for a highlight, no
// selection: the row views show their own state. A plain click on a row of a
// selection of several selects that row alone on release, unless the press
// became a drag. A click on a cell view reaches the view at once unless the
// table is told otherwise; then a click on a row not selected only selects it,
// and only a click in a selected row reaches its views (a field edits).
//
// Dragging: a press on a row that moves a few points starts a drag of the
// selected rows (or of the pressed row) when the data source writes them to a
// pasteboard. Dropping: the table takes drags that carry one of its
// registered types; near a row's top or bottom edge the drop goes above a row,
// elsewhere onto it, below the rows above the end. The data source validates
// each proposal and takes the drop; a refused drop onto a row is offered once
// more between rows, at the gap nearer the pointer. Rows dragged within the
// table and held over another row that does not take them go into that row's
// place: before it when they move up, after it when they move down. The
// table draws where the drop would go (a line for above, an outline for on).
class ViewTableView : public View {
    Q_OBJECT
public:
    // A run of rows (AppKit's range: start and count).
    struct RowRange {
        int location = 0;
        int length = 0;
        bool contains(int row) const { return row >= location && row < location + length; }
        bool operator==(const RowRange &o) const { return location == o.location && length == o.length; }
    };

    explicit ViewTableView(const QRectF &frame = QRectF());
    ~ViewTableView() override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }

    TableViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(TableViewDataSource *dataSource) { m_dataSource = dataSource; }
    TableViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(TableViewDelegate *delegate) { m_delegate = delegate; }

    // Columns (owned).
    void addTableColumn(std::unique_ptr<TableColumn> column);
    TableColumn *addTableColumn(const QString &identifier, double width);
    void removeTableColumn(TableColumn *column);
    void removeAllTableColumns();
    std::vector<TableColumn *> tableColumns() const;
    int numberOfColumns() const { return int(m_columns.size()); }
    TableColumn *tableColumnAt(int index) const;
    int columnWithIdentifier(const QString &identifier) const;
    TableColumn *tableColumnWithIdentifier(const QString &identifier) const;

    // Rows.
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    QSizeF intercellSpacing() const { return m_intercellSpacing; }
    void setIntercellSpacing(const QSizeF &spacing);
    int numberOfRows() const { return m_rowCount; }
    // Asks the data source for the rows and the delegate for their heights,
    // gives back every cell view and asks for the ones in sight again.
    virtual void reloadData();
    // Takes a new number of rows without giving back the views of the rows
    // that stay.
    void noteNumberOfRowsChanged();

    // Geometry (in the table's own top-down coordinates).
    QRectF rectOfRow(int row) const;
    QRectF rectOfColumn(int column) const;
    QRectF frameOfCellAtColumn(int column, int row) const;
    // -1 outside the rows or columns.
    int rowAtPoint(const QPointF &point) const;
    int columnAtPoint(const QPointF &point) const;
    // The rows that meet the rectangle (none for an empty rectangle).
    RowRange rowsInRect(const QRectF &rect) const;
    std::vector<int> columnIndexesInRect(const QRectF &rect) const;
    // The part of the table in sight (its clip view's, else its visible rect).
    QRectF visibleTableRect() const;
    // Scrolls the enclosing scroll view as little as needed to show the row.
    void scrollRowToVisible(int row);
    // Sizes the frame to the rows and columns, and at least to the clip view.
    virtual void tile();

    // Cell views.
    // The view of a cell, made (asking the delegate) when it has none and
    // makeIfNecessary is set; null for an empty cell or out of range.
    View *viewAtColumn(int column, int row, bool makeIfNecessary);
    // A view kept for reuse under the identifier, or null when none is kept.
    View *makeViewWithIdentifier(const QString &identifier, QObject *owner = nullptr);
    // The rows that have views now, in order.
    std::vector<int> rowsWithViews() const;
    // Every row that has views now, with its views (one per column, null for
    // an empty cell).
    void enumerateAvailableRowViews(const std::function<void(int row, const std::vector<View *> &views)> &block) const;
    // Number of views waiting for reuse (for tests and benchmarks).
    int reusableViewCount() const;

    // Selection.
    const std::set<int> &selectedRowIndexes() const { return m_selection; }
    int selectedRow() const { return m_lastSelectedRow; }
    int numberOfSelectedRows() const { return int(m_selection.size()); }
    bool isRowSelected(int row) const { return m_selection.count(row) > 0; }
    void selectRowIndexes(const std::set<int> &rows, bool byExtendingSelection);
    void deselectRow(int row);
    virtual void deselectAll();
    virtual void selectAll();
    bool allowsEmptySelection() const { return m_allowsEmptySelection; }
    void setAllowsEmptySelection(bool on) { m_allowsEmptySelection = on; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool on) { m_allowsMultipleSelection = on; }
    // How a selected row is drawn: None leaves it to the row views (the item
    // lists, the card grid); Regular fills it behind its cells, for a table
    // of plain text.
    enum class SelectionHighlightStyle { None, Regular };
    SelectionHighlightStyle selectionHighlightStyle() const { return m_highlightStyle; }
    void setSelectionHighlightStyle(SelectionHighlightStyle style);
    // Whether a click on a view of a row that is not selected reaches that
    // view (the fields of the item lists edit at the first click), or only
    // selects the row, as in a plain table of fields, where a click selects
    // and a click into the selected row edits.
    bool cellViewsTakeFirstClick() const { return m_cellViewsTakeFirstClick; }
    void setCellViewsTakeFirstClick(bool on) { m_cellViewsTakeFirstClick = on; }
    int clickedRow() const { return m_clickedRow; }
    int clickedColumn() const { return m_clickedColumn; }
    void setDoubleAction(std::function<void(ViewTableView *)> action) { m_doubleAction = std::move(action); }

    // Column layout made by code or by the header.
    // Moves a column to another place and tells the delegate.
    void moveColumn(int from, int to);
    // Places the cell views again after columns changed width or visibility.
    void columnsDidChange();
    bool allowsColumnReordering() const { return m_allowsColumnReordering; }
    void setAllowsColumnReordering(bool on) { m_allowsColumnReordering = on; }
    bool allowsColumnResizing() const { return m_allowsColumnResizing; }
    void setAllowsColumnResizing(bool on) { m_allowsColumnResizing = on; }

    // Dragging rows out.
    // Starts a drag of the rows when the data source writes them; true when
    // it started one.
    bool dragRows(const std::set<int> &rows, const Event &event);
    // The picture of dragged rows and where the pointer holds it (from the
    // picture's top left corner). The standard one is the rows as they show.
    virtual Image dragImageForRowsWithIndexes(const std::set<int> &rows, const Event &event, QPointF *offset);
    // How far the pointer moves before a press becomes a drag.
    static constexpr double dragThreshold() { return 4; }

    // Drops.
    void registerForDraggedTypes(const QStringList &types);
    void unregisterDraggedTypes();
    const QStringList &registeredDraggedTypes() const { return m_draggedTypes; }
    // The drop a point (in the table's coordinates) proposes.
    void proposedDropAtPoint(const QPointF &point, int *row, TableViewDropOperation *operation) const;
    // Moves the drop being validated to another row or operation.
    void setDropRow(int row, TableViewDropOperation operation);
    int dropRow() const { return m_dropRow; }
    TableViewDropOperation dropOperation() const { return m_dropOperation; }
    // Whether the drop indicator shows now.
    bool isShowingDropIndicator() const;
    // The steps of a drop over the table; the Qt drag events come through
    // them (tests call them directly). Each answers the operation a drop
    // would take now (Pasteboard::DragOperation).
    virtual unsigned draggingEntered(const DraggingInfo &info);
    virtual unsigned draggingUpdated(const DraggingInfo &info);
    virtual void draggingExited();
    virtual bool performDragOperation(const DraggingInfo &info);

    // Header and corner, shown by the enclosing scroll view (in its header
    // clip view and corner) but owned by the table: they go with it, and a
    // replaced one goes at once.
    View *headerView() const { return m_headerView.data(); }
    void setHeaderView(View *view);
    View *cornerView() const { return m_cornerView.data(); }
    void setCornerView(View *view);

    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color &color);
    View *hitTest(const QPointF &pointInSuperview) override;
    void drawRect(const QRectF &dirtyRect) override;
    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;
    void rightMouseDown(const Event &event) override;
    // Up and Down move the selection; letters typed while the table has the
    // keyboard select the first row whose type-select string (the
    // delegate's) begins with them, case aside, a pause of a second
    // starting afresh.
    void keyDown(const Event &event) override;
    // The type-select step of keyDown; false when the key is no letter the
    // table takes.
    bool typeSelect(const Event &event);
    void viewDidMoveToSuperview() override;

signals:
    void selectionDidChange(platform::ViewTableView *table);

protected:
    // Brings the cell views in line with the rows in sight.
    void updateVisibleViews();
    void postSelectionDidChange();
    // Asks the delegate for the view of a cell; the table places it.
    virtual View *viewForTableColumn(TableColumn *column, int row);
    // The rows of `rows` without views are about to get them, one cell at a
    // time: a table can read what they show in one go first.
    virtual void willMakeViewsForRows(const std::vector<int> &rows) { (void)rows; }

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    double rowHeightAt(int row) const;
    double totalRowsHeight() const;
    double totalColumnsWidth() const;
    double columnX(int column) const;
    ClipView *clipView() const;
    void rebuildRowOffsets();
    void recycleRow(std::vector<QPointer<View>> &views);
    void recycleAllViews();
    View *makeCellView(int column, int row);
    void scheduleViewUpdate();
    void clipChanged();
    void relayoutRowViews();
    bool carriesDraggedType(const QMimeData *data) const;
    // Asks the data source about a drop at the row with the operation, which
    // become the drop's place; answers the operation it takes.
    unsigned validateDrop(const DraggingInfo &info, int row, TableViewDropOperation operation);
    // For rows of this table's own drag held over another row: the gap that
    // puts them in its place, else -1.
    int gapInPlaceOfRow(const DraggingInfo &info, const QPointF &point) const;
    DraggingInfo draggingInfoFromQt(const QPointF &position, const QMimeData *data, QObject *source,
                                    Qt::DropActions actions) const;
    void showDropIndicator(bool show);
    void autoscrollForDrag(const QPointF &point);

    TableViewDataSource *m_dataSource = nullptr;
    TableViewDelegate *m_delegate = nullptr;
    QString m_typeSelect;
    QElapsedTimer m_typeSelectClock;
    std::vector<std::unique_ptr<TableColumn>> m_columns;
    double m_rowHeight = 17;
    QSizeF m_intercellSpacing = QSizeF(3, 2);
    int m_rowCount = 0;
    // Start of each row, one more than the rows (the end of the last).
    std::vector<double> m_rowOffsets{0.0};
    std::map<int, std::vector<QPointer<View>>> m_rowViews;
    QHash<QString, std::vector<QPointer<View>>> m_reusable;
    std::set<int> m_selection;
    int m_lastSelectedRow = -1;
    int m_anchorRow = -1;
    int m_clickedRow = -1;
    int m_clickedColumn = -1;
    bool m_allowsEmptySelection = true;
    bool m_allowsMultipleSelection = false;
    bool m_allowsColumnReordering = true;
    bool m_allowsColumnResizing = true;
    // The press that may become a drag.
    int m_pressRow = -1;
    QPointF m_pressPoint;
    bool m_pressDragged = false;
    bool m_selectPressedRowOnRelease = false;
    // The rows of the drag this table runs, while it runs.
    std::set<int> m_draggedRows;
    // Drops.
    QStringList m_draggedTypes;
    int m_dropRow = -1;
    TableViewDropOperation m_dropOperation = TableViewDropOn;
    QPointer<View> m_dropIndicator;
    bool m_viewUpdateScheduled = false;
    bool m_updatingViews = false;
    std::function<void(ViewTableView *)> m_doubleAction;
    QPointer<View> m_headerView;
    QPointer<View> m_cornerView;
    Color m_backgroundColor = Color::white();
    SelectionHighlightStyle m_highlightStyle = SelectionHighlightStyle::None;
    bool m_cellViewsTakeFirstClick = true;
    QPointer<ClipView> m_observedClip;
    QMetaObject::Connection m_clipBoundsConnection;
    QMetaObject::Connection m_clipFrameConnection;
};

} // namespace platform
