/*
 * Wraps the row list as its document and limits how much of it shows. The pop-up calls in through
 * setPopUp, which also hands the pointer to the list; wheel events go the other way, moving the
 * clip view and then having the pop-up refresh its arrows.
 */
#include "templates/QVTemplateStylePopUpScrollView.h"

#include "templates/QVTemplateStylePopUp.h"
#include "templates/QVTemplateStylePopUpList.h"
#include "templates/QVTemplateStylePopUpListItem.h"

#include "platform/graphics/Color.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Event.h"

#include <cmath>

QVTemplateStylePopUpScrollView::QVTemplateStylePopUpScrollView(const QRectF &frame) : platform::ScrollView(frame)
{
    m_list = new QVTemplateStylePopUpList(QRectF(QPointF(0, 0), frame.size()));
    m_list->setAutoresizingMask(WidthSizable);
    setDocumentView(m_list);
    setHasVerticalScroller(false);
    setHasHorizontalScroller(false);
    // The dark window shows through.
    setDrawsBackground(false);
    setBackgroundColor(platform::Color::clear());
}

void QVTemplateStylePopUpScrollView::setPopUp(QVTemplateStylePopUp *popUp)
{
    m_popUp = popUp;
    m_list->setPopUp(popUp);
}

void QVTemplateStylePopUpScrollView::sizeToFit()
{
    m_list->setFrameSize(QSizeF(QVTemplateStylePopUpListItem::Width, m_list->frame().height()));
    // The list is sized first, to all its rows, and the view then to ten at most: twelve rows give
    // a list of 408 in a view of 340, three give 102 for both.
    m_list->sizeToFit();
    const int rows = int(m_list->items().size());
    setFrame(QRectF(frame().topLeft(), QSizeF(QVTemplateStylePopUpListItem::Width,
                                             QVTemplateStylePopUpListItem::Height * std::min(rows, VisibleRows))));
}

void QVTemplateStylePopUpScrollView::scrollByWheel(double deltaY)
{
    // The rows are about to move under the pointer, so the old highlight would end up in the wrong
    // place.
    if (m_popUp)
        m_popUp->deselectAllItems();
    const QRectF visible = contentView()->documentVisibleRect();
    const double documentHeight = m_list->frame().height();
    // A positive delta moves towards the top: from y 100 a delta of 2 gives 94.
    double y = std::round(float(visible.y() - 3 * deltaY));
    y = std::min(y, documentHeight - visible.height());
    // Comes after the upper limit, which is negative when the list is shorter than the view; the
    // result is then 0.
    y = std::max(y, 0.0);
    contentView()->scrollToPoint(QPointF(visible.x(), y));
    if (m_popUp)
        m_popUp->updateButtons();
}

void QVTemplateStylePopUpScrollView::scrollWheel(const platform::Event &event)
{
    scrollByWheel(event.scrollingDeltaY());
}
