#pragma once

#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

class FHDraggableView;
class FHInvoiceTemplateView;

// The element palette beside the canvas: eleven items, one per element type
// a template shows, each marked while its type is placed on the page shown.
class FHInvoiceElementsView : public platform::View {
public:
    explicit FHInvoiceElementsView(const QRectF &frame = QRectF());

    bool isFlipped() const override { return true; }
    // The element types of the items, top to bottom.
    static QList<int> itemTags();
    static QRectF itemFrame(int row, double paletteWidth);

    // Creates the items (once).
    void awakeFromNib();
    QList<FHDraggableView *> items() const;
    FHDraggableView *itemWithTag(int tag) const;

    FHInvoiceTemplateView *templateView() const;
    void setTemplateView(FHInvoiceTemplateView *view);
    void activatePropertyWithTag(int tag);
    void updateAllActiveItems();

    void drawRect(const QRectF &dirtyRect) override;

private:
    QPointer<platform::View> m_templateView;
};
