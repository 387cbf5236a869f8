#pragma once

#include "kit/ZVGridList.h"

#include <QPointer>
#include <functional>

class FHInvoiceTemplateClass;
class QVTemplateEditorController;
#include "templates/QVTemplatePreviewWindowListItem.h"
class QVTemplatePreviewWindowListSelector;

namespace platform {
class Button;
}

// The row of template covers in the preview window: the marker on the
// current template, and a delete button in the corner of the hovered cover
// while at least two templates are left.
class QVTemplatePreviewWindowList : public ZVGridList {
public:
    static constexpr double Height = 80;
    static constexpr double SelectDelaySeconds = 0.2;

    explicit QVTemplatePreviewWindowList(const QRectF &frame = QRectF());

    QVTemplateEditorController *controller() const;
    void setController(QVTemplateEditorController *controller);
    QVTemplatePreviewWindowListSelector *selector() const { return m_selector; }
    platform::View *deleteButton() const { return m_deleteButton; }
    QList<QVTemplatePreviewWindowListItem *> items() const;
    QVTemplatePreviewWindowListItem *overItem() const { return m_overItem.data(); }

    void reload();
    void addItem(QVTemplatePreviewWindowListItem *item);
    void removeAllItems();
    void sizeToFit() override;
    void itemEntered(QVTemplatePreviewWindowListItem *item);
    void itemExited(QVTemplatePreviewWindowListItem *item);
    // Glides the marker and makes the template current a moment later.
    void itemClicked(QVTemplatePreviewWindowListItem *item);
    // Deletes the hovered template as one undo step, once the user confirms
    // it when invoices use it (as the editor's own Delete asks).
    void deleteClicked();
    // Called after a deletion (the window narrows to the shorter list).
    std::function<void()> onDeleted;

    // How the delayed selection is scheduled; tests run it by hand.
    using Scheduler = std::function<void(int milliseconds, QObject *context, std::function<void()> call)>;
    static void setScheduler(Scheduler scheduler);

private:
    QPointer<QObject> m_controller;
    QVTemplatePreviewWindowListSelector *m_selector = nullptr;
    platform::View *m_deleteButton = nullptr;
    QPointer<QVTemplatePreviewWindowListItem> m_overItem;
};
