#pragma once

#include "templates/FHColumnTableView.h"

#include "platform/ui/View.h"

// The inspector's list of the selected table element's columns (items
// table) or lines (totals table): a check mark shows and hides each.
class QVTemplateHeadersTableView : public platform::View, public FHColumnTableView {
public:
    static constexpr double RowHeight = 18;

    explicit QVTemplateHeadersTableView(const QRectF &frame = QRectF());
    ~QVTemplateHeadersTableView() override;

    bool isFlipped() const override { return true; }
    FHInvoiceElementClass *element() const { return m_element; }
    void setElement(FHInvoiceElementClass *element);
    void elementWillGoAway(FHInvoiceElementClass *element) override;
    void reloadData();

    int numberOfRows() const;
    QString titleOfRow(int row) const;
    bool isRowVisible(int row) const;
    // Shows or hides the column or line of that row.
    void toggleRow(int row);

    void drawRect(const QRectF &dirtyRect) override;
    void mouseDown(const platform::Event &event) override;

private:
    FHInvoiceElementClass *m_element = nullptr;
};
