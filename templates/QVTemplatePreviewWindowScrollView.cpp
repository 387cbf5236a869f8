/*
 * Leaves the area behind the list unpainted and allows sideways scrolling only; everything is set
 * once, at construction.
 */
#include "templates/QVTemplatePreviewWindowScrollView.h"

#include "platform/graphics/Color.h"

QVTemplatePreviewWindowScrollView::QVTemplatePreviewWindowScrollView(const QRectF &frame) : platform::ScrollView(frame)
{
    setDrawsBackground(false);
    setBackgroundColor(platform::Color::clear());
    setHasHorizontalScroller(true);
    setHasVerticalScroller(false);
    setAutohidesScrollers(true);
}
