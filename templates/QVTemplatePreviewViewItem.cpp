/*
 * Sizes itself to a template's cover and paints it, with a frame when the template is selected in
 * the controller. Cover and selection are read afresh on each redraw, so a change needs only a
 * repaint, but a cover of another shape also needs sizeToFit.
 */
#include "templates/QVTemplatePreviewViewItem.h"

#include "templates/FHInvoiceTemplateClass.h"
#include "templates/QVTemplateEditorController.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

#include <algorithm>
#include <cmath>

double QVTemplatePreviewViewItem::widthForCover(const QSizeF &cover)
{
    // Written as negations so that a NaN size is turned away too, before the divisions.
    if (!(cover.width() > 0) || !(cover.height() > 0))
        return 0;
    // The tighter limit wins: a 595 by 842 cover is scaled by 31 / 842 to 22 wide, a 400 by 100
    // one by 100 / 400 to 100.
    return std::round(cover.width() * std::min(100 / cover.width(), 31 / cover.height()));
}

void QVTemplatePreviewViewItem::sizeToFit()
{
    const platform::Image cover = m_template ? m_template->coverImage() : platform::Image();
    setFrameSize(QSizeF(cover.isValid() ? widthForCover(cover.size()) : 0, 31));
}

void QVTemplatePreviewViewItem::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc || !m_template)
        return;
    const platform::Image cover = m_template->coverImage();
    if (cover.isValid())
        cover.drawInRect(bounds().adjusted(1, 1, -1, -1), QRectF(), platform::CompositingOperation::SourceOver, 1.0,
                         isFlipped());
    // The selection follows the editor at every redraw.
    if (m_controller && m_controller->templates().selectedObjects().contains(m_template)) {
        gc->setStrokeColor(platform::Color::fromBytes(255, 196, 0));
        // The half point inset keeps the 1 point stroke wholly inside the bounds.
        platform::BezierPath frame = platform::BezierPath::rect(bounds().adjusted(0.5, 0.5, -0.5, -0.5));
        frame.setLineWidth(1);
        frame.stroke();
    }
}
