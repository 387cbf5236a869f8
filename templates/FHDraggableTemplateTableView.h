#pragma once

#include "platform/graphics/StyledText.h"
#include "platform/ui/View.h"

#include <QList>
#include <QString>

class FHDraggableContainer;
class FHInvoiceElementClass;
class FHInvoiceTemplateColumnClass;

// The items table as the canvas shows it: a bold header row with the column
// titles and the two sample rows "Item 1" and "Item 2" with a zero amount.
// Its columns follow the element's visible column records: kept columns keep
// their widths, new ones take their stored width. A click selects a column,
// and dragging a column's right edge moves width to the next column; every
// width change is stored in the column record. The grid is the element's
// table style.
class FHDraggableTemplateTableView : public platform::View {
public:
    struct Column {
        QString identifier;
        double width = 0;
    };
    static constexpr double MinimumColumnWidth = 30;
    static constexpr double ResizeStripWidth = 2;

    explicit FHDraggableTemplateTableView(const QRectF &frame = QRectF());
    ~FHDraggableTemplateTableView() override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    FHDraggableContainer *container() const;
    FHInvoiceElementClass *element() const;
    QList<FHInvoiceTemplateColumnClass *> getColsArray() const;
    FHInvoiceTemplateColumnClass *columnWithIdentifier(const QString &identifier) const;

    const QList<Column> &columns() const { return m_columns; }
    int selectedColumn() const { return m_selectedColumn; }
    void selectColumn(int column) { m_selectedColumn = column; }
    int draggedColumn() const { return m_draggedColumn; }
    double columnX(int column) const;
    int columnAtPoint(const QPointF &point) const;
    // The column whose resize strip holds the point, or -1.
    int resizeStripAtPoint(const QPointF &point) const;

    // Brings the columns in line with the element's visible columns.
    void reload();
    // The last column fills the table.
    void resize();
    void setColumnWidth(int column, double width);
    // Drags the right edge of a column to x, giving the next column the difference.
    void dragColumnEdge(int column, double x);

    virtual int numberOfRows() const;
    virtual platform::StyledText objectValue(int column, int row) const;
    double rowHeight() const;
    static QString sampleAmount();

    void setAlignment(platform::TextAlignment alignment);

    void setFrame(const QRectF &frame) override;
    void drawRect(const QRectF &dirtyRect) override;
    void resetCursorRects() override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;

protected:
    void tableViewColumnDidResize(int column);

private:
    QList<Column> m_columns;
    int m_selectedColumn = -1;
    int m_draggedColumn = -1;
};
