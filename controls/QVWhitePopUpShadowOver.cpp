/*
 * Paints a nine-part picture over its whole bounds and keeps out of the way of the mouse. Two
 * separate measures do the latter, one for Qt's event delivery and one for the view tree's own hit
 * testing.
 */
#include "controls/QVWhitePopUpShadowOver.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"

using platform::Image;

QVWhitePopUpShadowOver::QVWhitePopUpShadowOver(const QRectF &frame) : platform::View(frame)
{
    // Qt passes mouse events by a widget with this attribute, so they go to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

QVWhitePopUpShadowOver::~QVWhitePopUpShadowOver() = default;

// A null answer for every point means that a search through the views never ends at this one.
platform::View *QVWhitePopUpShadowOver::hitTest(const QPointF &)
{
    return nullptr;
}

void QVWhitePopUpShadowOver::drawRect(const QRectF &dirtyRect)
{
    platform::View::drawRect(dirtyRect);
    // The images go in row by row from the top left, and the flipped state goes with them so that
    // the top row is drawn at the top.
    platform::drawNinePartImage(bounds(), Image::named(QStringLiteral("whitePopUpTableTopLeft.png")),
                                Image::named(QStringLiteral("whitePopUpTableTopCenter.png")),
                                Image::named(QStringLiteral("whitePopUpTableTopRight.png")),
                                Image::named(QStringLiteral("whitePopUpTableMiddleLeft.png")),
                                Image::named(QStringLiteral("whitePopUpTableMiddleCenter.png")),
                                Image::named(QStringLiteral("whitePopUpTableMiddleRight.png")),
                                Image::named(QStringLiteral("whitePopUpTableBottomLeft.png")),
                                Image::named(QStringLiteral("whitePopUpTableBottomCenter.png")),
                                Image::named(QStringLiteral("whitePopUpTableBottomRight.png")),
                                platform::CompositingOperation::SourceOver, 1.0, isFlipped());
}
