#include "controls/QVHistoryPopUpTableCell.h"

#include "platform/graphics/GraphicsContext.h"

QVHistoryPopUpTableCell::QVHistoryPopUpTableCell(const QRectF &frame) : View(frame) {}

QVHistoryPopUpTableCell::~QVHistoryPopUpTableCell() = default;

void QVHistoryPopUpTableCell::setButtonImage(const platform::Image &image)
{
    m_buttonImage = image;
    setNeedsDisplay();
}

void QVHistoryPopUpTableCell::drawWithFrame(const QRectF &cellFrame, bool flipped)
{
    if (!m_buttonImage)
        return;
    // Left of the narrow column on purpose: the image is wider than it.
    m_buttonImage.drawInRect(QRectF(QPointF(cellFrame.x() - 5, cellFrame.y() + 2), m_buttonImage.size()), QRectF(),
                             platform::CompositingOperation::SourceOver, 1.0, flipped);
}

void QVHistoryPopUpTableCell::drawRect(const QRectF &)
{
    // The table draws the image (see drawWithFrame): a view of the column's
    // width would cut off what lies left of it.
}
