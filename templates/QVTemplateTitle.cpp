/*
 * Paints a band in three layers: stretched artwork, a dark line at the left edge and the localized
 * title over both.
 */
#include "templates/QVTemplateTitle.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"

QVTemplateTitle::QVTemplateTitle(const QRectF &frame) : platform::View(frame) {}

void QVTemplateTitle::drawRect(const QRectF &)
{
    const QRectF b = bounds();
    // Starts one point in, leaving the first column free for the line below.
    ZVGraphics::draw(platform::Image::named(QStringLiteral("desine_juosta.png")), QRectF(1, 0, b.width(), b.height()),
                     isFlipped());
    // Only the line needs the context directly, so only it is skipped when there is none.
    if (platform::GraphicsContext *gc = platform::GraphicsContext::current())
        gc->fillRect(QRectF(0, 0, 1, b.height()), platform::Color::fromBytes(61, 68, 80),
                     platform::CompositingOperation::SourceOver);
    ZVGraphics::drawText(platform::localized(QStringLiteral("Invoice Info")), b, ZVFonts::myriadProSemiboldWithSize(14), 2,
                         platform::Color::fromBytes(52, 58, 64), platform::Color::deviceWhite(1, 0.25), 1);
}
