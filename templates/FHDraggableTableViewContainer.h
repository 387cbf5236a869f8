#pragma once

#include "templates/FHDraggableContainer.h"

#include <QPointer>

#include "templates/FHDraggableTemplateTableView.h"
#include "templates/FHDraggableTemplateTableViewSuperview.h"

// The view of the items table: the base's element view holding the live
// sample table in its table rectangle (x + 5, y + 5, w - 12, h - 12).
class FHDraggableTableViewContainer : public FHDraggableContainer {
public:
    explicit FHDraggableTableViewContainer(const QRectF &frame = QRectF());

    // The table rectangle of an element rectangle.
    static QRectF tableRectFromRect(const QRectF &rect);
    QRectF getInsideRectNoBorder() const override;

    FHDraggableTemplateTableView *tableView() const { return m_tv.data(); }
    void setElementas(FHInvoiceElementClass *element) override;
    virtual void updateElement(FHInvoiceElementClass *element);
    void frameChanged() override;
    void drawSubview() override {}
    void mouseDown(const platform::Event &event) override;
    void changeFont(const FontConversion &convert) override;

protected:
    // Without `buildTable` the subclass builds its own kind of table.
    FHDraggableTableViewContainer(const QRectF &frame, bool buildTable);
    // Builds the holder and the table; the totals table builds its own kind.
    void initCustomElements(FHDraggableTemplateTableView *table);
    virtual int elementType() const;

private:
    QPointer<FHDraggableTemplateTableViewSuperview> m_holder;
    QPointer<FHDraggableTemplateTableView> m_tv;
};
