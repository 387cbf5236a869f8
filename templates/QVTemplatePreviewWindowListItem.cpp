/*
 * Draws one template's cover, scaled to fit, and passes mouse events on to the list that holds it.
 * The list is found through superview() at each event, so a cover outside such a list ignores the
 * mouse. The tracking area is made from the bounds and has to be renewed when sizeToFit changes
 * them.
 */
#include "templates/QVTemplatePreviewWindowListItem.h"

#include "templates/FHInvoiceTemplateClass.h"
#include "templates/QVTemplatePreviewWindowList.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TrackingArea.h"

#include <algorithm>

QVTemplatePreviewWindowListItem::QVTemplatePreviewWindowListItem(const QRectF &frame) : platform::View(frame)
{
    updateTrackings();
}

// The smaller scale wins, so the cover fits both ways. A 595 x 842 cover is limited by its height
// and gets a width of 50; a 400 x 100 one is limited by its width and gets 100. The negated tests
// also turn away NaN.
double QVTemplatePreviewWindowListItem::widthForCover(const QSizeF &cover)
{
    if (!(cover.width() > 0) || !(cover.height() > 0))
        return 0;
    const double scale = std::min(100 / cover.width(), 71 / cover.height());
    return std::round(cover.width() * scale);
}

// Without a template or a valid cover the width is 0, but the height stays 71.
void QVTemplatePreviewWindowListItem::sizeToFit()
{
    const platform::Image cover = m_item ? m_item->coverImage() : platform::Image();
    setFrameSize(QSizeF(cover.isValid() ? widthForCover(cover.size()) : 0, 71));
    updateTrackings();
}

void QVTemplatePreviewWindowListItem::updateTrackings()
{
    // Loops over a copy, because removing an area changes the view's own list.
    for (const auto &area : std::vector<std::shared_ptr<platform::TrackingArea>>(trackingAreas()))
        removeTrackingArea(area.get());
    addTrackingArea(std::make_shared<platform::TrackingArea>(
        bounds(),
        platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::MouseMoved
            | platform::TrackingArea::ActiveAlways,
        this));
}

void QVTemplatePreviewWindowListItem::mouseEntered(const platform::Event &)
{
    if (auto *list = dynamic_cast<QVTemplatePreviewWindowList *>(superview()))
        list->itemEntered(this);
}

void QVTemplatePreviewWindowListItem::mouseExited(const platform::Event &)
{
    if (auto *list = dynamic_cast<QVTemplatePreviewWindowList *>(superview()))
        list->itemExited(this);
}

void QVTemplatePreviewWindowListItem::mouseDown(const platform::Event &)
{
    if (auto *list = dynamic_cast<QVTemplatePreviewWindowList *>(superview()))
        list->itemClicked(this);
}

void QVTemplatePreviewWindowListItem::drawRect(const QRectF &)
{
    const platform::Image cover = m_item ? m_item->coverImage() : platform::Image();
    // The 2-point inset leaves the rim free for the marker, whose stroke covers just those 2
    // points.
    if (cover.isValid())
        cover.drawInRect(bounds().adjusted(2, 2, -2, -2), QRectF(), platform::CompositingOperation::SourceOver, 1.0,
                         isFlipped());
}
