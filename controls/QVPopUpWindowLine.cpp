/*
 * Draws a horizontal separator of fixed height, correcting the frame both at construction and in
 * setFrame.
 */
#include "controls/QVPopUpWindowLine.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"

namespace {

QRectF withLineHeight(QRectF frame)
{
    frame.setHeight(QVPopUpWindowLine::lineHeight);
    return frame;
}

} // namespace

// The height is corrected here too, as the setFrame override is not in effect while the base is
// being constructed.
QVPopUpWindowLine::QVPopUpWindowLine(const QRectF &frame) : platform::View(withLineHeight(frame)) {}

QVPopUpWindowLine::~QVPopUpWindowLine() = default;

void QVPopUpWindowLine::setFrame(const QRectF &frame)
{
    platform::View::setFrame(withLineHeight(frame));
}

void QVPopUpWindowLine::drawRect(const QRectF &)
{
    const platform::Image line = platform::Image::named(QStringLiteral("QVPopUpWindowLine.png"));
    // One image serves as both ends and the middle.
    platform::drawThreePartImage(bounds(), line, line, line, false, platform::CompositingOperation::SourceOver, 1.0,
                                 isFlipped());
}
