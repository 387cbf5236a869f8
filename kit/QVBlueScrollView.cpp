/*
 * Sets up custom overlay scrollers at construction and again in awakeFromNib, and paints a solid
 * colour behind the content at each drawing.
 */
#include "kit/QVBlueScrollView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ClipView.h"

QVBlueScrollView::QVBlueScrollView(const QRectF &frame)
    : QVScrollView(frame)
{
    installScrollers();
}

QVBlueScrollView::~QVBlueScrollView() = default;

void QVBlueScrollView::awakeFromNib()
{
    installScrollers();
}

void QVBlueScrollView::installScrollers()
{
    installCustomScrollers();
    setScrollerStyle(platform::Scroller::Style::Overlay);
}

void QVBlueScrollView::drawRect(const QRectF &dirtyRect)
{
    // Redrawn rather than copied when it scrolls, every time.
    contentView()->setCopiesOnScroll(false);
    if (platform::GraphicsContext *context = platform::GraphicsContext::current()) {
        context->fillRect(bounds(), platform::Color::deviceRGB(115 / 255.0, 132 / 255.0, 146 / 255.0, 1),
                          platform::CompositingOperation::SourceOver);
    }
    // The base class draws last, because the fill covers the whole bounds and would hide anything
    // painted before it.
    QVScrollView::drawRect(dirtyRect);
}
