#pragma once

#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"

class FHInvoiceTemplateClass;
class QVTemplateEditorController;

// One cover of the preview strip, 31 points high, framed when its template
// is the current one.
class QVTemplatePreviewViewItem : public platform::View, public ZVGridListItem {
public:
    explicit QVTemplatePreviewViewItem(const QRectF &frame = QRectF()) : platform::View(frame) {}

    FHInvoiceTemplateClass *invoiceTemplate() const { return m_template; }
    void setTemplate(FHInvoiceTemplateClass *invoiceTemplate) { m_template = invoiceTemplate; }
    void setController(QVTemplateEditorController *controller) { m_controller = controller; }
    // The width of a cover of that size fitted into 100 x 31.
    static double widthForCover(const QSizeF &cover);

    void sizeToFit() override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    FHInvoiceTemplateClass *m_template = nullptr;
    QVTemplateEditorController *m_controller = nullptr;
};
