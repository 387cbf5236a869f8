#pragma once

#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"

class FHInvoiceTemplateClass;

// One cover in the preview window's list: 71 points high, as wide as the
// cover fitted into 100 x 71. A press glides the marker onto it and makes
// its template current a moment later.
class QVTemplatePreviewWindowListItem : public platform::View, public ZVGridListItem {
public:
    explicit QVTemplatePreviewWindowListItem(const QRectF &frame = QRectF());

    FHInvoiceTemplateClass *item() const { return m_item; }
    void setItem(FHInvoiceTemplateClass *invoiceTemplate) { m_item = invoiceTemplate; }
    // The item's width for a cover of that size.
    static double widthForCover(const QSizeF &cover);

    void sizeToFit() override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    void updateTrackings();
    FHInvoiceTemplateClass *m_item = nullptr;
};
