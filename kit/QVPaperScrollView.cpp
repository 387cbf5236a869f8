/*
 * Paints back to front: the blue base, a row of edge-line pictures, then the opaque paper. The
 * whole bounds are painted, whatever dirty rectangle is passed in.
 */
#include "kit/QVPaperScrollView.h"

#include "kit/QVDrawnArtwork.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/GraphicsContext.h"

QVPaperScrollView::QVPaperScrollView(const QRectF &frame)
    : QVBlueScrollView(frame)
{
}

QVPaperScrollView::~QVPaperScrollView() = default;

void QVPaperScrollView::drawRect(const QRectF &)
{
    QVBlueScrollView::drawRect(bounds());
    const platform::Image line = QVDrawnArtwork::imageNamed(QStringLiteral("paperLine.png"));
    if (line && !line.isFlipped())
        line.setFlipped(true);
    const QRectF whole = ZVGraphics::imageRect(line);
    const double width = bounds().width();
    // A picture without width would never get across.
    if (line && whole.width() > 0) {
        // Drawn before the paper, so whatever part of the line reaches past y 59 is covered by the
        // fill.
        for (double x = 0; x < width; x += whole.width())
            line.drawInRect(whole.translated(x, 54));
    }
    if (platform::GraphicsContext *context = platform::GraphicsContext::current()) {
        // A view 59 high or less leaves no height for the paper, and the fill is skipped.
        const QRectF paper(0, 59, width, bounds().height() - 59);
        if (paper.width() > 0 && paper.height() > 0)
            context->fillRect(paper, platform::Color::deviceRGB(244 / 255.0, 246 / 255.0, 248 / 255.0, 1),
                              platform::CompositingOperation::SourceOver);
    }
}
