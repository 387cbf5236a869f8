/*
 * Paints the background of a panel by stretching nine named images over the view's bounds, leaving
 * everything else to its base class.
 */
#include "controls/QVPopUpWindowView.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"

using platform::Image;

QVPopUpWindowView::QVPopUpWindowView(const QRectF &frame) : ZVView(frame) {}

QVPopUpWindowView::~QVPopUpWindowView() = default;

// The rectangle to redraw is ignored and the full frame is painted each time, because the pieces
// are placed by the bounds. Passing isFlipped() tells the drawing which way the view's vertical
// axis runs, so a change of flipping needs no change here.
void QVPopUpWindowView::drawRect(const QRectF &)
{
    // The window is transparent: the panel's outline is what these draw.
    platform::drawNinePartImage(bounds(), Image::named(QStringLiteral("QVPopUpWindowTopLeft.png")),
                                Image::named(QStringLiteral("QVPopUpWindowTopCenter.png")),
                                Image::named(QStringLiteral("QVPopUpWindowTopRight.png")),
                                Image::named(QStringLiteral("QVPopUpWindowMiddleLeft.png")),
                                Image::named(QStringLiteral("QVPopUpWindowMiddleCenter.png")),
                                Image::named(QStringLiteral("QVPopUpWindowMiddleRight.png")),
                                Image::named(QStringLiteral("QVPopUpWindowBottomLeft.png")),
                                Image::named(QStringLiteral("QVPopUpWindowBottomCenter.png")),
                                Image::named(QStringLiteral("QVPopUpWindowBottomRight.png")),
                                platform::CompositingOperation::SourceOver, 1.0, isFlipped());
}
