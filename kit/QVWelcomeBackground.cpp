/*
 * Each repaint looks the picture up by name and hands it to ZVGraphics.
 */
#include "kit/QVWelcomeBackground.h"

#include "kit/ZVGraphics.h"
#include "platform/graphics/Image.h"

void QVWelcomeBackground::drawRect(const QRectF &)
{
    ZVGraphics::draw(platform::Image::named(QStringLiteral("welcome_background")), this);
}
