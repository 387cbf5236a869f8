/*
 * Shows a list inside a panel with an arrow and keeps the window, background view and list at
 * matching sizes. A size change can start at any of the three: setFrame handles the window, and
 * two observers turn changes of the views into setFrame calls. Each route ends in layOut, which
 * fits the list and then the window around it. Because these steps change the very frames being
 * observed, the observers are disconnected while the class makes its own changes.
 */
#include "controls/QVPopUpWithArrow.h"

#include <QPointer>

#include "controls/QVPopUpWithArrowView.h"
#include "kit/ZVVerticalList.h"
#include "platform/ui/NotificationObject.h"
#include "platform/ui/ScreenCoordinates.h"
#include "platform/ui/View.h"

using platform::Event;
using platform::NotificationCenter;

const char *const QVPopUpWithArrow::didShowNotification = "QVPopUpWithArrowDidShow";
const char *const QVPopUpWithArrow::didHideNotification = "QVPopUpWithArrowDidHide";

// Each call makes a new window with an empty frame; it is not a shared one.
QVPopUpWithArrow *QVPopUpWithArrow::popUpWindow()
{
    return new QVPopUpWithArrow(QRectF());
}

QVPopUpWithArrow::QVPopUpWithArrow(const QRectF &contentRect)
    : QVClosingPopUpWindow(contentRect, didShowNotification, didHideNotification)
{
    const QRectF bounds(QPointF(0, 0), contentRect.size());
    m_backgroundView = new QVPopUpWithArrowView(bounds);
    m_backgroundView->setPostsFrameChangedNotifications(true);
    setContentView(m_backgroundView);
    m_documentView = new ZVVerticalList(bounds);
    m_documentView->setPostsFrameChangedNotifications(true);
    m_backgroundView->addSubview(m_documentView);
    // Both views must exist by now, since this call lays them out. The observers are connected
    // last, so the first layout is not taken for a change from outside.
    setArrowPosition(2);
    enableFrameChangeObservers();
}

QVPopUpWithArrow::~QVPopUpWithArrow()
{
    // Disconnected first, so that a frame change during the teardown cannot call into a window
    // that is already partly destroyed.
    disableFrameChangeObservers();
}

// --- showing and closing ---------------------------------------------------------

void QVPopUpWithArrow::showWindowInRect(const QRectF &, platform::Window *fromWindow)
{
    // A call while the window is visible changes nothing, neither its place nor its owner, and
    // didShow is not repeated.
    if (isVisible())
        return;
    const QRectF f = frame();
    setFrame(platform::ScreenCoordinates::topDownFromBottomUp(QRectF(QPointF(500, 500), f.size())), false);
    // It belongs to the view of that window that opened it.
    setOwnerView(platform::Window::viewTakingInput(fromWindow));
    makeKeyAndOrderFront();

    didShow();
}

// --- layout ----------------------------------------------------------------------

void QVPopUpWithArrow::setArrowPosition(int position)
{
    m_arrowPosition = position;
    m_backgroundView->setArrowPosition(position);
    m_documentView->setTopBorder(10);
    m_documentView->setRightBorder(10);
    m_documentView->setBottomBorder(10);
    m_documentView->setLeftBorder(10);
    // The arrow's side decides which part of the bounds is left for the panel, so a new position
    // needs a new layout.
    layOut();
}

void QVPopUpWithArrow::layOut()
{
    // The list is laid out in the panel and the window takes the list's
    // height; these changes are the window's own and are not followed. The
    // list's height comes from its rows, so a second pass finds it settled.
    const bool observing = bool(m_documentObserver);
    disableFrameChangeObservers();
    for (int pass = 0; pass < 2; ++pass) {
        m_documentView->setFrame(m_backgroundView->convertRectToView(m_backgroundView->backgroundRect(), nullptr));
        m_documentView->sizeToFit();
        const QRectF b = m_backgroundView->bounds();
        const QRectF panel = m_backgroundView->backgroundRect();
        // What the arrow takes is the difference between bounds and panel. With bounds of 200 by
        // 120, a panel of 190 by 120 and a list fitted to 190 by 80, the window becomes 200 by 80;
        // the second pass then finds the same size and stops.
        const QSizeF wanted(m_documentView->frame().width() + b.width() - panel.width(),
                            m_documentView->frame().height() + b.height() - panel.height());
        if (wanted == frame().size())
            break;
        const QRectF f = frame();
        // The base method is called because this class's setFrame ends in layOut and would start
        // the layout again from within.
        platform::Window::setFrame(QRectF(f.x(), f.y(), wanted.width(), wanted.height()));
        m_backgroundView->setFrame(QRectF(QPointF(0, 0), frame().size()));
    }
    // Reconnects only if the observers were on at entry, which keeps them off during construction.
    if (observing)
        enableFrameChangeObservers();
    m_backgroundView->setNeedsDisplay(true);
}

// The size asked for is a starting point: the call ends in layOut, which may replace it by the one
// the list needs, keeping the origin. The observers are off while the background view is resized,
// as its change would otherwise lead straight back here.
void QVPopUpWithArrow::setFrame(const QRectF &frame, bool display)
{
    disableFrameChangeObservers();
    platform::Window::setFrame(frame);
    m_backgroundView->setFrame(QRectF(QPointF(0, 0), this->frame().size()));
    enableFrameChangeObservers();
    if (display)
        m_backgroundView->update();
    setArrowPosition(m_arrowPosition);
}

// Makes the window follow its content view in size, at an unchanged origin.
void QVPopUpWithArrow::backgroundViewFrameDidChange()
{
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), m_backgroundView->frame().width(), m_backgroundView->frame().height()), true);
}

void QVPopUpWithArrow::documentViewFrameDidChange()
{
    // The list's size plus the arrow's room on its side; the top edge stays.
    const QRectF f = frame();
    const QRectF panel = m_backgroundView->backgroundRect();
    const QRectF b = m_backgroundView->bounds();
    const double extraWidth = b.width() - panel.width();
    const double extraHeight = b.height() - panel.height();
    // If the arrow takes 10 points of the width and none of the height, a list of 190 by 90 asks
    // for a window of 200 by 90.
    setFrame(QRectF(f.x(), f.y(), m_documentView->frame().width() + extraWidth,
                    m_documentView->frame().height() + extraHeight),
             true);
}

// Each connection is made only where its handle is empty, so repeated calls do not lead to a
// change being handled twice.
void QVPopUpWithArrow::enableFrameChangeObservers()
{
    if (!m_backgroundObserver)
        m_backgroundObserver = connect(m_backgroundView, &platform::View::frameDidChange, this,
                                       [this] { backgroundViewFrameDidChange(); });
    if (!m_documentObserver)
        m_documentObserver = connect(m_documentView, &platform::View::frameDidChange, this,
                                     [this] { documentViewFrameDidChange(); });
}

void QVPopUpWithArrow::disableFrameChangeObservers()
{
    if (m_backgroundObserver)
        disconnect(m_backgroundObserver);
    if (m_documentObserver)
        disconnect(m_documentObserver);
    // Emptied handles are what lets enableFrameChangeObservers connect again, and what layOut
    // reads as not observing.
    m_backgroundObserver = QMetaObject::Connection();
    m_documentObserver = QMetaObject::Connection();
}

void QVPopUpWithArrow::setDocumentHeight(double height)
{
    // The origin stays, counted bottom-up: the bottom edge keeps its place.
    const QRectF f = frame();
    // With borders of 10, a height of 100 gives 120. A window at y 200 that was 150 high moves to
    // y 230, so its bottom edge is still at 350 when setFrame is called.
    const double newHeight = m_documentView->topBorder() + height + m_documentView->bottomBorder();
    setFrame(QRectF(f.x(), f.y() + f.height() - newHeight, f.width(), newHeight), true);
}

// The left edge stays and the width grows or shrinks to the right; 180 with borders of 10 asks for
// 200.
void QVPopUpWithArrow::setDocumentWidth(double width)
{
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), m_documentView->leftBorder() + width + m_documentView->rightBorder(), f.height()),
             true);
}

// Reverses the sum in setDocumentHeight: a background 120 high with borders of 10 gives 100.
double QVPopUpWithArrow::documentHeight() const
{
    return m_backgroundView->bounds().height() - m_documentView->topBorder() - m_documentView->bottomBorder();
}

double QVPopUpWithArrow::documentWidth() const
{
    return m_backgroundView->bounds().width() - m_documentView->leftBorder() - m_documentView->rightBorder();
}
