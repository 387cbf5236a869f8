/*
 * Fills a single row with one cover per template of the editor and keeps a marker and a delete
 * button above them. Covers report the mouse to itemEntered, itemExited and itemClicked;
 * m_overItem remembers the hovered one, which is what deleteClicked acts on. A click moves the
 * marker at once and changes the editor's selection after a delay. The list doesn't update itself
 * after a deletion: it calls onDeleted, and the receiver is expected to call reload().
 */
#include "templates/QVTemplatePreviewWindowList.h"

#include "templates/FHInvoiceTemplateClass.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplatePreviewWindowListItem.h"
#include "templates/QVTemplatePreviewWindowListSelector.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"

#include <QTimer>

namespace {

// One scheduler serves all lists. It starts out empty, and itemClicked then falls back on QTimer.
QVTemplatePreviewWindowList::Scheduler &previewScheduler()
{
    static QVTemplatePreviewWindowList::Scheduler shared;
    return shared;
}

// Left of the list's own area, where a button 14 points wide ends at -86 and is out of sight.
constexpr double ParkedX = -100;

} // namespace

QVTemplatePreviewWindowList::QVTemplatePreviewWindowList(const QRectF &frame) : ZVGridList(frame)
{
    setTopBorder(6);
    setHorizontalSpacing(12);
    m_selector = new QVTemplatePreviewWindowListSelector(QRectF());
    addSubview(m_selector);
    auto *button = new platform::Button(QRectF(ParkedX, 0, 14, 14));
    const platform::Image cross = platform::Image::named(QStringLiteral("templateXButton.png"));
    if (cross.isValid())
        button->setImage(cross);
    else
        button->setTitle(QStringLiteral("\u00d7"));
    button->setTarget(this);
    button->setAction("deleteClicked:");
    // The name must match the one given to setAction, or the button's click finds no handler.
    registerAction("deleteClicked:", [this](QObject *) { deleteClicked(); });
    m_deleteButton = button;
    addSubview(button);
}

void QVTemplatePreviewWindowList::setScheduler(Scheduler scheduler)
{
    ::previewScheduler() = std::move(scheduler);
}

// The controller is held as a QPointer to QObject, so one that has been deleted comes out as null
// here; callers must check.
QVTemplateEditorController *QVTemplatePreviewWindowList::controller() const
{
    return dynamic_cast<QVTemplateEditorController *>(m_controller.data());
}

void QVTemplatePreviewWindowList::setController(QVTemplateEditorController *controller)
{
    m_controller = controller;
}

QList<QVTemplatePreviewWindowListItem *> QVTemplatePreviewWindowList::items() const
{
    QList<QVTemplatePreviewWindowListItem *> list;
    for (platform::View *view : views())
        if (auto *item = dynamic_cast<QVTemplatePreviewWindowListItem *>(view))
            list.append(item);
    return list;
}

// Without a controller the list ends up empty.
void QVTemplatePreviewWindowList::reload()
{
    removeAllItems();
    QVTemplateEditorController *editor = controller();
    int selected = -1;
    if (editor) {
        const platform::ObjectList &templates = editor->templates().arrangedObjects();
        const platform::ObjectList &chosen = editor->templates().selectedObjects();
        for (int i = 0; i < templates.size(); ++i) {
            auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(templates.at(i));
            if (!invoiceTemplate)
                continue;
            // Counts the covers added so far and not the template's index, since objects of
            // another type are skipped. With a skipped object at index 1 and the chosen template
            // at index 2, selected is 1. If several are chosen, the last one gets the marker.
            if (chosen.contains(invoiceTemplate))
                selected = int(items().size());
            auto *item = new QVTemplatePreviewWindowListItem(QRectF());
            item->setItem(invoiceTemplate);
            addItem(item);
        }
    }
    sizeToFit();
    const QList<QVTemplatePreviewWindowListItem *> list = items();
    // Read after sizeToFit(), which lays the covers out. With nothing selected the marker gets an
    // empty frame and draws nothing.
    m_selector->setFrame(selected >= 0 && selected < list.size() ? list.at(selected)->frame() : QRectF());
}

void QVTemplatePreviewWindowList::addItem(QVTemplatePreviewWindowListItem *item)
{
    if (!item)
        return;
    addView(item);
    // The marker above the covers, the delete button above all.
    addSubview(m_selector);
    addSubview(m_deleteButton);
}

// items() returns a list of its own, so views can be removed during the loop. The hovered cover is
// forgotten first, as it is about to go.
void QVTemplatePreviewWindowList::removeAllItems()
{
    m_overItem = nullptr;
    for (QVTemplatePreviewWindowListItem *item : items()) {
        removeView(item);
        item->deleteLater();
    }
}

// The huge width keeps the base layout from being limited by the current frame. The frame is then
// cut back to the last cover's right edge plus the right border, or to the two borders alone when
// there are no covers.
void QVTemplatePreviewWindowList::sizeToFit()
{
    setFrame(QRectF(frame().topLeft(), QSizeF(9999999, Height)));
    ZVGridList::sizeToFit();
    const QList<QVTemplatePreviewWindowListItem *> list = items();
    const float width = list.isEmpty() ? float(leftBorder() + rightBorder())
                                       : float(list.constLast()->frame().right() + rightBorder());
    setFrame(QRectF(frame().topLeft(), QSizeF(double(width), Height)));
}

void QVTemplatePreviewWindowList::itemEntered(QVTemplatePreviewWindowListItem *item)
{
    if (!item)
        return;
    m_overItem = item;
    const QRectF f = item->frame();
    // With fewer than two covers the button stays parked, so the last template can't be deleted
    // from here. Otherwise it sits in the cover's right corner: a right edge at 150 puts a
    // 14-point button at x = 136.
    const double x = items().size() < 2 ? ParkedX : double(float(f.right() - m_deleteButton->frame().width()));
    m_deleteButton->setFrameOrigin(QPointF(x, double(float(f.top()))));
}

void QVTemplatePreviewWindowList::itemExited(QVTemplatePreviewWindowListItem *item)
{
    // The next cover's enter may come before this one's exit; a late exit must not take the button
    // away from the new cover.
    if (!item || item != m_overItem.data())
        return;
    m_overItem = nullptr;
    m_deleteButton->setFrameOrigin(QPointF(ParkedX, m_deleteButton->frame().y()));
}

void QVTemplatePreviewWindowList::itemClicked(QVTemplatePreviewWindowListItem *item)
{
    if (!item)
        return;
    m_selector->animateToFrame(item->frame());
    QPointer<QObject> editor = m_controller;
    FHInvoiceTemplateClass *invoiceTemplate = item->item();
    // Runs 200 ms later, when the controller or the template may be gone. The QPointer covers the
    // first, and the search in the arranged objects keeps a removed template from being selected.
    auto select = [editor, invoiceTemplate] {
        auto *controller = dynamic_cast<QVTemplateEditorController *>(editor.data());
        if (controller && controller->templates().arrangedObjects().contains(invoiceTemplate))
            controller->templates().setSelectedObjects({invoiceTemplate});
    };
    if (::previewScheduler())
        ::previewScheduler()(int(SelectDelaySeconds * 1000), this, select);
    else
        QTimer::singleShot(int(SelectDelaySeconds * 1000), this, select);
}

void QVTemplatePreviewWindowList::deleteClicked()
{
    QVTemplatePreviewWindowListItem *hovered = m_overItem.data();
    QVTemplateEditorController *editor = controller();
    if (!hovered || !editor)
        return;
    // The template is fetched before itemExited(), which clears m_overItem and parks the button.
    FHInvoiceTemplateClass *doomed = hovered->item();
    itemExited(hovered);
    // Unlike the editor's own Delete this asks nothing: the deletion is one
    // undo step, and the covers window is for quick hands.
    editor->deleteTemplateFromPreview(doomed);
    if (onDeleted) {
        // Called through a copy, so the function survives if the receiver replaces onDeleted
        // meanwhile.
        const std::function<void()> deleted = onDeleted;
        deleted();
    }
}
