/*
 * Draws the small well first, then fills the colour again over its shading and puts a frame of its
 * own on top. With no colour set, both fills are skipped.
 */
#include "templates/QVTemplateColorViewBig.h"

#include "kit/ZVGraphics.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

QVTemplateColorViewBig::QVTemplateColorViewBig(const QRectF &frame) : QVTemplateColorView(frame) {}

void QVTemplateColorViewBig::drawRect(const QRectF &dirtyRect)
{
    QVTemplateColorView::drawRect(dirtyRect);
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (gc && color())
        gc->fillRect(colorRect(), *color(), platform::CompositingOperation::SourceOver);
    ZVGraphics::draw(platform::Image::named(QStringLiteral("color_remas.png")), bounds(), isFlipped());
}
