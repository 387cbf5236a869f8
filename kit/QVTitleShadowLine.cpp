/*
 * Paints a fixed line itself and leaves the shadow to an image subview, whose alpha is animated
 * between 0 and 1. setShadowVisible keeps the flag and starts a fade only when the flag changes;
 * showShadow and hideShadow move the alpha alone.
 */
#include "kit/QVTitleShadowLine.h"

#include "kit/QVHorizontalTailImage.h"
#include "platform/graphics/GraphicsContext.h"

// The height is forced to 3 here as well as in setFrame, because a base constructor cannot reach
// this class's override.
QVTitleShadowLine::QVTitleShadowLine(const QRectF &frame) : View(QRectF(frame.x(), frame.y(), frame.width(), 3))
{
    _tailImageView = new QVHorizontalTailImage(QRectF(0, 0, bounds().width(), 2));
    _tailImageView->setAutoresizingMask(WidthSizable);
    _tailImageView->setImage(platform::Image::named("titleShadowLine.png"));
    // Starts transparent to agree with the flag, which is initially false.
    _tailImageView->setAlphaValue(0);
    addSubview(_tailImageView);
}

QVTitleShadowLine::~QVTitleShadowLine() = default;

void QVTitleShadowLine::setShadowVisible(bool visible)
{
    if (visible == m_shadowVisible)
        return;
    m_shadowVisible = visible;
    if (visible)
        showShadow();
    else
        hideShadow();
}

void QVTitleShadowLine::showShadow()
{
    _tailImageView->animator().setAlphaValue(1);
}

void QVTitleShadowLine::hideShadow()
{
    _tailImageView->animator().setAlphaValue(0);
}

void QVTitleShadowLine::setFrame(const QRectF &frame)
{
    View::setFrame(QRectF(frame.x(), frame.y(), frame.width(), 3));
}

void QVTitleShadowLine::drawRect(const QRectF &)
{
    if (auto *context = platform::GraphicsContext::current()) {
        // Fills y 2 to 3, clear of the shadow strip at y 0 to 2.
        context->fillRect(QRectF(0, 2, bounds().width(), 1),
                          platform::Color::deviceRGB(178 / 255.0, 192 / 255.0, 203 / 255.0, 1),
                          platform::CompositingOperation::SourceOver);
    }
}
