#pragma once

#include "platform/ui/View.h"

#include <QPointer>

class FHInvoiceTemplateView;

// The column of page thumbnails beside the canvas: one row per page of the
// selected template with its thumbnail and "Page n"; the selected row is the
// page the canvas shows. Delete keys remove the selected page, rows are
// reordered by dragging, and pages are copied and pasted.
class FHInvoicePagesTableView : public platform::View {
public:
    static constexpr double RowHeight = 112;

    explicit FHInvoicePagesTableView(const QRectF &frame = QRectF());

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }

    // The canvas answers the rows and handles the changes.
    FHInvoiceTemplateView *dataSource() const;
    void setDataSource(FHInvoiceTemplateView *canvas);

    int numberOfRows() const;
    int selectedRow() const { return m_selectedRow; }
    // Selects a row (-1: none); tells the canvas unless asked not to.
    void selectRow(int row, bool notify = true);
    void reloadData();
    QRectF rectOfRow(int row) const;
    int rowAtPoint(const QPointF &point) const;

    void drawRect(const QRectF &dirtyRect) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void keyDown(const platform::Event &event) override;
    void copy();
    void paste();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int dropRowAt(const QPointF &point) const;

    QPointer<platform::View> m_dataSource;
    int m_selectedRow = -1;
    int m_pressedRow = -1;
    bool m_dragStarted = false;
};
