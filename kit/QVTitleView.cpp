/*
 * Paints a title bar in layers: the background, then an optional shadow along the bottom, with the
 * title in a label subview. Both images are looked up by name at each paint, and a missing one
 * just leaves its layer out.
 */
#include "kit/QVTitleView.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/PartImages.h"

using platform::Color;
using platform::Image;

// The height passed in is ignored in favour of 35; only the origin and the width are used.
QVTitleView::QVTitleView(const QRectF &frame) : View(QRectF(frame.x(), frame.y(), frame.width(), 35))
{
    m_label = new ZVLabel(QRectF(0, 0, frame.width(), 33));
    m_label->setFont(ZVFonts::myriadProRegularWithSize(18));
    m_label->setColor(Color::deviceRGB(80 / 255.0, 96 / 255.0, 112 / 255.0, 1));
    m_label->setShadowColor(Color::white());
    m_label->setHorizontalAlignment(2);
    m_label->setAutoresizingMask(WidthSizable | HeightSizable);
    addSubview(m_label);
}

QVTitleView::~QVTitleView() = default;

void QVTitleView::setDrawShadow(bool on)
{
    if (on == m_drawShadow)
        return;
    m_drawShadow = on;
    update();
}

void QVTitleView::drawRect(const QRectF &)
{
    const Image background = Image::named("titleViewBackground.png");
    if (background) {
        // One image serves as both ends and the middle.
        platform::drawThreePartImage(bounds(), background, background, background, false,
                                     platform::CompositingOperation::SourceOver, 1.0, isFlipped());
    }
    if (m_drawShadow) {
        const Image shadow = Image::named("titleShadowLine.png");
        if (shadow && shadow.size().height() > 0) {
            const double h = shadow.size().height();
            // The view is flipped, so the bottom edge is at the largest y: a shadow 2 points high
            // in a 35-point view is tiled from y 33.
            ZVGraphics::drawHorizontalTile(shadow, QRectF(0, bounds().height() - h, bounds().width(), h));
        }
    }
}
