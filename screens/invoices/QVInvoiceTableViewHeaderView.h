#pragma once

#include "platform/ui/TableHeaderView.h"

// The title row of the invoices table: every title, and the room after the
// last column, drawn by the table's header cells; the column the table is
// sorted by shows the darker background and its arrow.
class QVInvoiceTableViewHeaderView : public platform::TableHeaderView {
    Q_OBJECT
public:
    explicit QVInvoiceTableViewHeaderView(const QRectF &frame = QRectF(0, 0, 20, 20));
    ~QVInvoiceTableViewHeaderView() override;

    void drawRect(const QRectF &dirtyRect) override;
    // The first column (the row icons) is never dragged to another place.
    void mouseDragged(const platform::Event &event) override;

protected:
    void drawHeaderOfColumn(platform::TableColumn *column, const QRectF &rect, bool pressed) override;
};
