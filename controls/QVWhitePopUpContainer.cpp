/*
 * Gives a row its stored height back whenever it is sized, fills it with one colour, and shields
 * its subviews from layouts at zero size.
 */
#include "controls/QVWhitePopUpContainer.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

QVWhitePopUpContainer::QVWhitePopUpContainer(const QRectF &frame)
    : platform::View(frame), m_height(frame.height())
{
}

QVWhitePopUpContainer::~QVWhitePopUpContainer() = default;

void QVWhitePopUpContainer::sizeToFit()
{
    QRectF f = frame();
    f.setHeight(m_height);
    setFrame(f);
}

void QVWhitePopUpContainer::drawRect(const QRectF &)
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->fillRect(bounds(), platform::Color::fromBytes(126, 143, 160), platform::CompositingOperation::Copy);
}

void QVWhitePopUpContainer::resizeSubviewsWithOldSize(const QSizeF &oldSize)
{
    if (frame().size().isEmpty()) {
        // Collapsing from 200 by 100 to 200 by 0 stores 200 by 100, and further empty sizes leave
        // that untouched. Opening to 200 by 150 then resizes the subviews as from 200 by 100.
        if (!m_collapsedFrom.isValid())
            m_collapsedFrom = oldSize;
        return;
    }
    const QSizeF from = m_collapsedFrom.isValid() ? m_collapsedFrom : oldSize;
    m_collapsedFrom = QSizeF();
    platform::View::resizeSubviewsWithOldSize(from);
}
