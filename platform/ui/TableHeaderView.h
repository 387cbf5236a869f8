#pragma once

#include <QPointer>

#include "platform/ui/View.h"

namespace platform {

class TableColumn;
class ViewTableView;

// The row of column titles above a table, shown by the table's scroll view in
// its header clip view (so it follows the table's horizontal scrolling).
//
// A press near a column's right edge drags the column's width between its
// minimum and maximum; a press elsewhere on a title drags the column to
// another place (it swaps with a neighbour once it covers half of it), and a
// release without a drag is a click on the column. The table tells its
// delegate of each move, resize and click. Cursor rectangles show where
// widths can be dragged. The header's menu is its context menu.
class TableHeaderView : public View {
    Q_OBJECT
public:
    explicit TableHeaderView(const QRectF &frame = QRectF(0, 0, 100, 23));
    ~TableHeaderView() override;

    bool isFlipped() const override { return true; }

    ViewTableView *tableView() const { return m_table.data(); }
    void setTableView(ViewTableView *table);

    // The column under a point (in the header's coordinates), -1 for none.
    int columnAtPoint(const QPointF &point) const;
    // The title rectangle of a column.
    QRectF headerRectOfColumn(int column) const;
    // The column whose right edge lies under the point, when its width can be
    // dragged there; -1 otherwise.
    int resizableColumnAtPoint(const QPointF &point) const;

    // The column being dragged to another place and how far it is off its
    // slot; -1 and 0 when none.
    int draggedColumn() const { return m_movingColumn; }
    double draggedDistance() const { return m_moveOffset; }
    // The column whose width is being dragged, -1 when none.
    int resizedColumn() const { return m_resizingColumn; }
    int pressedColumn() const { return m_pressedColumn; }

    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;
    void resetCursorRects() override;
    void setFrame(const QRectF &frame) override;
    void drawRect(const QRectF &dirtyRect) override;

protected:
    // Draws one title; subclasses give their own look.
    virtual void drawHeaderOfColumn(TableColumn *column, const QRectF &rect, bool pressed);

private:
    QPointer<ViewTableView> m_table;
    int m_pressedColumn = -1;
    int m_resizingColumn = -1;
    int m_movingColumn = -1;
    double m_pressX = 0;
    double m_startWidth = 0;
    double m_moveOffset = 0;
    bool m_dragged = false;
};

} // namespace platform
