/*
 * Builds one item per invoice template from the controller and lays the items out in a row. A
 * reload replaces the items, then sizeToFit shrinks the view around them and renews the tracking
 * area, whose enter event ends in onEntered. Without a controller the row is just emptied.
 */
#include "templates/QVTemplatePreviewView.h"

#include "templates/FHInvoiceTemplateClass.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplatePreviewViewItem.h"

#include "platform/ui/TrackingArea.h"

QVTemplatePreviewView::QVTemplatePreviewView(const QRectF &frame) : ZVGridList(frame)
{
    setTopBorder(3);
    setLeftBorder(4);
    setRightBorder(4);
    setHorizontalSpacing(4);
    updateTrackings();
}

QList<QVTemplatePreviewViewItem *> QVTemplatePreviewView::items() const
{
    // This is a separate list, so reload can remove views while looping over it. Views of other
    // kinds are left out.
    QList<QVTemplatePreviewViewItem *> list;
    for (platform::View *view : views())
        if (auto *item = dynamic_cast<QVTemplatePreviewViewItem *>(view))
            list.append(item);
    return list;
}

void QVTemplatePreviewView::reload()
{
    // An item on its way out may still be painted before it goes: it shows
    // no template, whose context may be gone by then.
    for (QVTemplatePreviewViewItem *item : items()) {
        item->setTemplate(nullptr);
        removeView(item);
        item->deleteLater();
    }
    if (m_controller)
        for (platform::ManagedObject *object : m_controller->templates().arrangedObjects())
            if (auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object)) {
                auto *item = new QVTemplatePreviewViewItem(QRectF());
                item->setController(m_controller);
                // The template is set before the final sizeToFit, since an item takes its width
                // from the cover.
                item->setTemplate(invoiceTemplate);
                addView(item);
            }
    sizeToFit();
}

void QVTemplatePreviewView::sizeToFit()
{
    // The layout first gets 2000 points of width to spread out in; afterwards the frame is cut to
    // the last item. If that ends at 150, the width is 154; with no items it is the two borders, 4
    // + 4 = 8.
    setFrame(QRectF(frame().x(), 0, 2000, 39));
    ZVGridList::sizeToFit();
    const QList<QVTemplatePreviewViewItem *> list = items();
    const float width = list.isEmpty() ? float(leftBorder() + rightBorder())
                                       : float(list.constLast()->frame().right() + rightBorder());
    setFrame(QRectF(frame().x(), 5, double(width), 39));
    updateTrackings();
}

void QVTemplatePreviewView::updateTrackings()
{
    // Loops over a copy, because removing an area changes the view's own list.
    for (const auto &area : std::vector<std::shared_ptr<platform::TrackingArea>>(trackingAreas()))
        removeTrackingArea(area.get());
    // The area is fixed to the bounds of this moment, so it has to be renewed after each resize.
    addTrackingArea(std::make_shared<platform::TrackingArea>(
        bounds(),
        platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::MouseMoved
            | platform::TrackingArea::ActiveAlways,
        this));
}

void QVTemplatePreviewView::mouseEntered(const platform::Event &)
{
    if (onEntered) {
        // The copy keeps the function alive if the call clears or replaces onEntered.
        const std::function<void()> entered = onEntered;
        entered();
    }
}
