/*
 * Turns the controller's templates into rows and passes their clicks on. Each row reports to
 * invoiceSelected, which informs the list's own listeners, so they need not follow the rows as
 * reload replaces them.
 */
#include "templates/QVTemplateStylePopUpList.h"

#include "templates/FHInvoiceTemplateClass.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplateStylePopUp.h"
#include "templates/QVTemplateStylePopUpListItem.h"

QVTemplateStylePopUpList::QVTemplateStylePopUpList(const QRectF &frame) : ZVVerticalList(frame) {}

QList<QVTemplateStylePopUpListItem *> QVTemplateStylePopUpList::items() const
{
    QList<QVTemplateStylePopUpListItem *> rows;
    for (platform::View *view : views())
        if (auto *row = dynamic_cast<QVTemplateStylePopUpListItem *>(view))
            rows.append(row);
    return rows;
}

void QVTemplateStylePopUpList::addItem(QVTemplateStylePopUpListItem *item)
{
    if (!item)
        return;
    item->setPopUpList(this);
    addView(item);
}

void QVTemplateStylePopUpList::reload()
{
    // Old rows go first, even when the checks below then leave the list empty.
    removeAllViews();
    if (!m_popUp || m_popUp->selectedItems().isEmpty() || !m_popUp->controller())
        return;
    for (platform::ManagedObject *object : m_popUp->controller()->templates().arrangedObjects()) {
        auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object);
        if (!invoiceTemplate)
            continue;
        auto *row = new QVTemplateStylePopUpListItem();
        // Must precede setTemplate, which reaches the pop-up's selection through the list; without
        // it no row would be checked.
        row->setPopUpList(this);
        row->clickActions().addTarget(this, &QVTemplateStylePopUpList::invoiceSelected);
        row->setTemplate(invoiceTemplate);
        addItem(row);
    }
}

void QVTemplateStylePopUpList::invoiceSelected(QObject *row)
{
    m_clickedActions.inform(row);
}

void QVTemplateStylePopUpList::sizeToFit()
{
    ZVVerticalList::sizeToFit();
    // Sets the height from the row count alone, so twelve rows make exactly 408, the height on
    // which the scroll limits are based.
    setFrame(QRectF(frame().topLeft(), QSizeF(frame().width(), 34.0 * double(items().size()))));
}
