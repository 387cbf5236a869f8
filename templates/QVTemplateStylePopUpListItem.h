#pragma once

#include "kit/ZVActionList.h"
#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QPointer>
#include <memory>

class FHInvoiceTemplateClass;
class QVTemplateStylePopUpList;

// One row of the style pop-up, 155 x 34: a template's cover fitted into
// 100 x 29 and its name, with a check mark when the selected invoices use
// it; or, without a template, the "Template Editor" row. Its content is
// drawn once into an image; the hover highlight lies under it.
class QVTemplateStylePopUpListItem : public platform::View, public ZVGridListItem {
public:
    static constexpr double Width = 155;
    static constexpr double Height = 34;

    explicit QVTemplateStylePopUpListItem(const QRectF &frame = QRectF());
    ~QVTemplateStylePopUpListItem() override;

    bool isFlipped() const override { return true; }
    FHInvoiceTemplateClass *invoiceTemplate() const { return m_template; }
    // Shows a template and works out its check mark from the pop-up's
    // selected templates (set the list first).
    void setTemplate(FHInvoiceTemplateClass *invoiceTemplate);
    QVTemplateStylePopUpList *popUpList() const;
    void setPopUpList(QVTemplateStylePopUpList *list);
    ZVActionList &clickActions() { return m_clickActions; }
    bool isChecked() const { return m_checked; }
    bool isHighlighted() const { return m_highlighted; }

    void sizeToFit() override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void deselect();
    void drawRect(const QRectF &dirtyRect) override;

private:
    void drawContent();
    void updateTrackings();

    FHInvoiceTemplateClass *m_template = nullptr;
    QPointer<platform::View> m_list;
    ZVActionList m_clickActions;
    bool m_highlighted = false;
    bool m_checked = false;
    bool m_makingCache = false;
    QImage m_cachedImage;
};
