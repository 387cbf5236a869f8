/*
 * Sets up a scroll view for up-and-down scrolling and paints its backdrop. The constructor and
 * awakeFromNib() both install a new pair of scrollers; the horizontal one is switched off then and
 * again after each reflectScrolledClipView(). Drawing goes from the fill to the shadow strip to
 * the base class, so later layers lie on top.
 */
#include "kit/FHInvoiceNoCornerScrollView.h"

#include "kit/QVDrawnArtwork.h"
#include "kit/QVScroller.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/GraphicsContext.h"

FHInvoiceNoCornerScrollView::FHInvoiceNoCornerScrollView(const QRectF &frame)
    : ScrollView(frame)
{
    installScrollers();
}

FHInvoiceNoCornerScrollView::~FHInvoiceNoCornerScrollView() = default;

void FHInvoiceNoCornerScrollView::awakeFromNib()
{
    installScrollers();
}

void FHInvoiceNoCornerScrollView::installScrollers()
{
    // The new scroller takes over the frame of the one it replaces, or an empty frame if there is
    // none.
    auto *horizontal = new QVScroller(horizontalScroller() ? horizontalScroller()->frame() : QRectF());
    horizontal->setEnabled(true);
    setHorizontalScroller(horizontal);
    auto *vertical = new QVScroller(verticalScroller() ? verticalScroller()->frame() : QRectF());
    setVerticalScroller(vertical);
    setScrollerStyle(platform::Scroller::Style::Overlay);
    horizontal->setEnabled(false);
    vertical->setEnabled(true);
    setHorizontalScrollElasticity(Elasticity::None);
}

void FHInvoiceNoCornerScrollView::reflectScrolledClipView(platform::ClipView *clipView)
{
    // The base call comes first, so the switch-off below has the last word.
    ScrollView::reflectScrolledClipView(clipView);
    // Nothing here scrolls sideways.
    if (horizontalScroller())
        horizontalScroller()->setEnabled(false);
}

void FHInvoiceNoCornerScrollView::drawRect(const QRectF &)
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::current()) {
        context->fillRect(bounds(), platform::Color::deviceRGB(84 / 255.0, 98 / 255.0, 112 / 255.0, 1),
                          platform::CompositingOperation::SourceOver);
    }
    const platform::Image shadow = QVDrawnArtwork::imageNamed(QStringLiteral("desinio-fono-seselis.png"));
    const QRectF strip(0, 0, 4, frame().height());
    // A missing picture or a view without height leaves out just the strip.
    if (shadow && strip.height() > 0)
        shadow.drawInRect(strip, ZVGraphics::imageRect(shadow), platform::CompositingOperation::SourceOver, 0.25);
    ScrollView::drawRect(bounds());
}
