/*
 * Builds a pop-up from a fixed set of views and lays them out anew at each showing. Callers set
 * the selected templates first, then call showForView, which has the list rebuild its rows, picks
 * the entries that suit the row count and sizes the window. With more rows than fit, a mouse
 * monitor feeds moveToPoint, which sets the scroll flags and starts the timer; each tick moves the
 * clip view and refreshes the arrows. Closing runs windowResigned, which ends the monitor and the
 * timer and drops the click listeners.
 */
#include "templates/QVTemplateStylePopUp.h"

#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplateStylePopUpArrow.h"
#include "templates/QVTemplateStylePopUpList.h"
#include "templates/QVTemplateStylePopUpListItem.h"
#include "templates/QVTemplateStylePopUpScrollView.h"
#include "templates/QVTemplateStylePopUpSeparator.h"

#include "controls/QVBlackPopUpWindow.h"
#include "kit/ZVVerticalList.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Event.h"
#include "platform/ui/EventMonitor.h"

#include <algorithm>

namespace {

constexpr double TopBorder = 9;
constexpr double BottomBorder = 17;
constexpr double Gap = 5;
constexpr double UpHeight = 15;
constexpr double DownHeight = 20;

} // namespace

QVTemplateStylePopUp::QVTemplateStylePopUp(QVTemplateEditorController *controller) : m_controller(controller)
{
    m_popUp = new QVBlackPopUpWindow(QRectF(0, 0, 163, 164));
    m_scrollview = new QVTemplateStylePopUpScrollView(QRectF(0, 0, 155, 34));
    m_scrollview->setPopUp(this);
    m_editorItem = new QVTemplateStylePopUpListItem(QRectF(0, 0, 155, 34));
    // No template turns this row into the "Template Editor" entry.
    m_editorItem->setTemplate(nullptr);
    m_upImage = new QVTemplateStylePopUpArrow(QVTemplateStylePopUpArrow::Direction::Up, UpHeight);
    m_downImage = new QVTemplateStylePopUpArrow(QVTemplateStylePopUpArrow::Direction::Down, DownHeight);
    m_gap = new QVTemplateStylePopUpArrow(QVTemplateStylePopUpArrow::Direction::None, Gap);
    m_separator = new QVTemplateStylePopUpSeparator(QRectF(4, 108, 155, 2));
    m_separator->setAutoresizingMask(platform::View::MinYMargin);
    if (ZVVerticalList *content = m_popUp->documentView())
        content->addSubview(m_separator);
    m_popUp->setTarget(this);
    m_popUp->setAction(&QVTemplateStylePopUp::windowResigned);
    m_scrollTimer.setInterval(20);
    QObject::connect(&m_scrollTimer, &QTimer::timeout, this, [this] { handleTimer(); });
}

QVTemplateStylePopUp::~QVTemplateStylePopUp()
{
    // The monitor and the timer both call back into this object, so they stop before its views go.
    removeMonitor();
    invalidateTimer();
    // Entries not in the window at the moment belong to the pop-up.
    for (platform::View *view : {static_cast<platform::View *>(m_scrollview), static_cast<platform::View *>(m_editorItem),
                                 static_cast<platform::View *>(m_upImage), static_cast<platform::View *>(m_downImage),
                                 static_cast<platform::View *>(m_gap)})
        if (view && !view->superview())
            delete view;
    // Goes last: the superview checks above need the window's content still in place to tell which
    // views it holds.
    delete m_popUp;
}

// Counts the same pieces that showForView stacks. No rows give 9 + 34 + 17 = 60; three give 9 +
// 102 + 5 + 34 + 17 = 167; twelve show ten rows and both arrows, 9 + 15 + 340 + 5 + 20 + 34 + 17 =
// 440. A piece added there must be added here too.
double QVTemplateStylePopUp::contentHeight(int rows)
{
    if (rows <= 0)
        return TopBorder + 34 + BottomBorder;
    if (rows > QVTemplateStylePopUpScrollView::VisibleRows)
        return TopBorder + UpHeight + 34 * QVTemplateStylePopUpScrollView::VisibleRows + Gap + DownHeight + 34 + BottomBorder;
    return TopBorder + 34 * rows + Gap + 34 + BottomBorder;
}

// Drops nulls and repeats and keeps the order of first appearance: A, B, A, null becomes A, B.
// Rows already built keep their check marks until the next reload.
void QVTemplateStylePopUp::setSelectedItems(const platform::ObjectList &templates)
{
    m_selectedItems.clear();
    for (platform::ManagedObject *object : templates)
        if (object && !m_selectedItems.contains(object))
            m_selectedItems.append(object);
}

QVTemplateStylePopUpList *QVTemplateStylePopUp::templateList() const
{
    return m_scrollview ? m_scrollview->list() : nullptr;
}

void QVTemplateStylePopUp::showForView(platform::View *view)
{
    ZVVerticalList *content = m_popUp->documentView();
    if (!content)
        return;
    // The entries leave the list; the separator, a plain subview, stays.
    for (platform::View *entry : QList<platform::View *>(content->views())) {
        // The loop walks a copy, so removing entries cannot upset it. The same views are added
        // again below and must outlive their removal.
        content->removeView(entry);
    }
    // Comes before the count, which decides on the arrows, the gap and the separator. With no
    // template selected the list stays empty and only the editor row has any height.
    templateList()->reload();
    const int rows = int(templateList()->items().size());
    if (rows > QVTemplateStylePopUpScrollView::VisibleRows)
        content->addView(m_upImage);
    content->addView(m_scrollview);
    if (rows >= 1) {
        content->addView(m_gap);
        m_separator->setHidden(false);
    } else {
        m_separator->setHidden(true);
    }
    if (rows > QVTemplateStylePopUpScrollView::VisibleRows)
        content->addView(m_downImage);
    content->addView(m_editorItem);
    content->setLeftBorder(4);
    content->setRightBorder(4);
    content->setTopBorder(TopBorder);
    content->setBottomBorder(BottomBorder);
    // The window frame and the separator below both use the height that this call works out.
    content->sizeToFit();
    const QRectF frame = m_popUp->frame();
    m_popUp->setFrame(QRectF(frame.x() - 1, frame.y() - 3, frame.width(), content->frame().height()));
    // The separator keeps its distance from the bottom of the content.
    m_separator->setFrame(QRectF(4, content->frame().height() - BottomBorder - 34 - 3, 155, 2));
    if (view)
        m_popUp->showWindowToView(view);
    m_popUp->setTarget(this);
    m_popUp->setAction(&QVTemplateStylePopUp::windowResigned);
    // The arrows are in the layout only with more than ten rows, so only then is pointer tracking
    // needed. A nonzero handle means a monitor is already installed; a second one would overwrite
    // the handle and could no longer be removed.
    if (rows > QVTemplateStylePopUpScrollView::VisibleRows && !m_moveMonitor) {
        QPointer<QVTemplateStylePopUp> guard(this);
        m_moveMonitor = platform::EventMonitor::shared()->addLocalMonitor(
            (1ull << platform::Event::MouseMoved) | (1ull << platform::Event::LeftMouseDragged),
            [guard](const platform::Event &event) {
                if (guard && guard->m_popUp && event.window()) {
                    // The event's point belongs to the window that received it, which need not be
                    // the pop-up, so it is converted by way of the screen.
                    const QPointF screen = event.window()->convertPointToScreen(event.locationInWindow());
                    guard->moveToPoint(guard->m_popUp->convertPointFromScreen(screen));
                }
                return false;
            });
    }
    updateButtons();
}

void QVTemplateStylePopUp::removeMonitor()
{
    if (m_moveMonitor)
        platform::EventMonitor::shared()->removeMonitor(m_moveMonitor);
    m_moveMonitor = 0;
}

// Clears the listeners as well, so callers must add their click actions again for each showing.
// The monitor and timer steps tolerate a second call: the handle is 0 by then and the timer is
// stopped.
void QVTemplateStylePopUp::windowResigned(QObject *)
{
    removeMonitor();
    invalidateTimer();
    if (QVTemplateStylePopUpList *list = templateList())
        list->clickedActions().clearActions();
    m_editorItem->clickActions().clearActions();
}

void QVTemplateStylePopUp::hide()
{
    m_popUp->hide();
    windowResigned(nullptr);
}

// Hides an arrow by its alpha, so it keeps its place in the layout. With twelve rows the list is
// 408 high and 340 show: the up arrow appears once y is above 0, the down arrow goes at y 68.
void QVTemplateStylePopUp::updateButtons()
{
    const QRectF visible = m_scrollview->contentView()->documentVisibleRect();
    const double documentHeight = templateList()->frame().height();
    m_upImage->setAlphaValue(visible.y() > 0 ? 1 : 0);
    m_downImage->setAlphaValue(visible.y() < documentHeight - visible.height() ? 1 : 0);
}

void QVTemplateStylePopUp::deselectAllItems()
{
    if (QVTemplateStylePopUpList *list = templateList())
        for (QVTemplateStylePopUpListItem *row : list->items())
            row->deselect();
}

void QVTemplateStylePopUp::moveToPoint(const QPointF &p)
{
    const bool wasUp = m_scrollsUp;
    const bool wasDown = m_scrollsDown;
    // Both flags are worked out afresh on each move, so leaving the zones ends the scrolling. The
    // timer keeps ticking, but its ticks then do nothing.
    m_scrollsUp = false;
    m_scrollsDown = false;
    if (p.x() < 0 || p.x() > m_popUp->frame().width() || !m_downImage->superview() || !m_upImage->superview())
        return;
    // Both zones reach above the tops of their arrows (top-down coordinates here).
    const QRectF down = m_downImage->convertRectToView(m_downImage->bounds(), nullptr);
    // With the arrow's top at y 369 the zone runs from 349 to 369, both included.
    if (p.y() <= down.top() && p.y() >= down.top() - DownHeight) {
        // A further move inside the zone puts out a highlight left from before the scrolling
        // began.
        if (wasDown)
            deselectAllItems();
        m_scrollsDown = true;
        fireTimer();
    }
    const QRectF up = m_upImage->convertRectToView(m_upImage->bounds(), nullptr);
    if (p.y() < up.top() && p.y() >= up.top() - 25) {
        if (wasUp)
            deselectAllItems();
        m_scrollsUp = true;
        fireTimer();
    }
}

void QVTemplateStylePopUp::fireTimer()
{
    // Starting a running QTimer restarts its interval, so steady pointer movement would keep
    // putting off the next tick.
    if (!m_scrollTimer.isActive())
        m_scrollTimer.start();
}

void QVTemplateStylePopUp::invalidateTimer()
{
    m_scrollTimer.stop();
}

void QVTemplateStylePopUp::handleTimer()
{
    platform::ClipView *clip = m_scrollview->contentView();
    const double documentHeight = templateList()->frame().height();
    if (m_scrollsDown) {
        const QRectF v = clip->documentVisibleRect();
        // Eight points a tick, stopped at the end of the list: from y 64, with 408 of list and 340
        // visible, the step goes to 68, not 72.
        clip->scrollToPoint(QPointF(v.x(), std::min(v.y() + 8, documentHeight - v.height())));
        updateButtons();
    }
    if (m_scrollsUp) {
        const QRectF v = clip->documentVisibleRect();
        clip->scrollToPoint(QPointF(v.x(), std::max(v.y() - 8, 0.0)));
        updateButtons();
    }
}
