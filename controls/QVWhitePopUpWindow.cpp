/*
 * Places a pop-up under a rectangle of another window and keeps three frames in step: the
 * window's, the background view's and the list's. setFrame is the centre: it gives both inner
 * views the window's size, then lays the list out again through setArrowPosition. When an inner
 * view changes its own frame, an observer turns that into another setFrame with the window's top
 * left corner kept. The observers are off while setFrame resizes the views, so its own changes
 * don't come back to it.
 */
#include "controls/QVWhitePopUpWindow.h"

#include <QPointer>
#include <cmath>

#include "controls/QVWhitePopUpView.h"
#include "kit/ZVVerticalList.h"
#include "platform/ui/NotificationObject.h"
#include "platform/ui/ScreenCoordinates.h"
#include "platform/ui/View.h"

using platform::Event;
using platform::NotificationCenter;

const char *const QVWhitePopUpWindow::didShowNotification = "QVBluePopUpWindowDidShow";
const char *const QVWhitePopUpWindow::didHideNotification = "QVBluePopUpWindowDidHide";

namespace {

// Nearest whole number in single precision, halves away from zero.
float roundedFloat(float v)
{
    return std::round(v);
}

} // namespace

QVWhitePopUpWindow *QVWhitePopUpWindow::popUpWindow()
{
    return new QVWhitePopUpWindow(QRectF());
}

QVWhitePopUpWindow::QVWhitePopUpWindow(const QRectF &contentRect)
    : QVClosingPopUpWindow(contentRect, didShowNotification, didHideNotification)
{

    const QRectF bounds(QPointF(0, 0), contentRect.size());
    m_backgroundView = new QVWhitePopUpView(bounds);
    m_backgroundView->setPostsFrameChangedNotifications(true);
    setContentView(m_backgroundView);
    m_documentView = new ZVVerticalList(bounds);
    m_documentView->setPostsFrameChangedNotifications(true);
    m_backgroundView->addSubview(m_documentView);

    // The observers are connected only after this first layout, so the fit made here leaves the
    // window's frame alone.
    setArrowPosition(1);
    enableFrameChangeObservers();
}

QVWhitePopUpWindow::~QVWhitePopUpWindow()
{
    // The lambdas use this class's members, and Qt would drop the connections only in the QObject
    // destructor, after those members are gone.
    disableFrameChangeObservers();
}

// --- placement and showing ----------------------------------------------------

QPointF QVWhitePopUpWindow::originForRect(int arrowPosition, int arrowPadding, double arrowWidth, const QRectF &r,
                                          const QPointF &baseOrigin, const QSizeF &size)
{
    const float pad = float(arrowPadding);
    const float halfRect = roundedFloat(float(r.width() / 2));
    const float halfArrow = roundedFloat(float(arrowWidth / 2));
    // A rectangle narrower than the padding shifts the window sideways; one exactly as wide as the
    // padding doesn't count as narrow.
    const bool narrow = arrowPadding > r.width();
    double x = 0;
    double y = 0;
    if (arrowPosition == 2) {
        if (narrow) {
            x = baseOrigin.x() + r.x() - size.width() + double(halfRect + pad) + double(halfArrow);
            y = baseOrigin.y() + r.y() - size.height();
        } else {
            x = baseOrigin.x() + r.x() - size.width();
            y = baseOrigin.y() + r.y() - size.height() - 4;
        }
    } else {
        // Positions 3 and 4 are placed like 1. With a padding of 25, a rectangle 20 wide and an
        // arrow 19 wide (half is 9.5, rounded to 10), the shift to the left is 10 + 25 - 10 = 25.
        if (narrow)
            x = baseOrigin.x() + r.x() - double(halfRect + pad - halfArrow);
        else
            x = baseOrigin.x() + r.x();
        // Counted bottom-up, y is the pop-up's lower edge. Taking off the height puts its top at
        // the rectangle's lower edge, and the 4 raises it to overlap by 4 points.
        y = baseOrigin.y() + r.y() - size.height() + 4;
    }
    return QPointF(x - 6, y);
}

void QVWhitePopUpWindow::showWindowInRect(const QRectF &rect, platform::Window *fromWindow)
{
    if (isVisible() || !fromWindow)
        return;
    const QRectF f = frame();
    const QRectF base = platform::ScreenCoordinates::bottomUpFromTopDown(fromWindow->frame());
    const QRectF r = platform::ScreenCoordinates::baseRectFromWindowRect(rect, fromWindow->frame().height());
    // Counted bottom-up, topLeft() holds the smallest y and so is the base window's lower left
    // corner.
    const QPointF origin = originForRect(m_backgroundView->arrowPosition(), m_backgroundView->arrowPadding(),
                                         QVWhitePopUpView::arrowWidth(), r, base.topLeft(), f.size());
    setFrame(platform::ScreenCoordinates::topDownFromBottomUp(QRectF(origin, f.size())), false);
    // It belongs to the view of that window that opened it.
    setOwnerView(platform::Window::viewTakingInput(fromWindow));
    makeKeyAndOrderFront();

    didShow();
}

// --- closing -------------------------------------------------------------------

// --- layout ----------------------------------------------------------------------

void QVWhitePopUpWindow::setArrowPosition(int position)
{
    m_arrowPosition = position;
    m_backgroundView->setArrowPosition(position);
    // The arrow's side gets a border of 15, the others 10. A position outside 1 to 4 leaves the
    // borders as they were.
    switch (m_backgroundView->arrowPosition()) {
    case 1:
    case 2:
        m_documentView->setTopBorder(15);
        m_documentView->setRightBorder(10);
        m_documentView->setBottomBorder(10);
        m_documentView->setLeftBorder(10);
        break;
    case 3:
    case 4:
        m_documentView->setTopBorder(10);
        m_documentView->setRightBorder(10);
        m_documentView->setBottomBorder(15);
        m_documentView->setLeftBorder(10);
        break;
    default:
        break;
    }
    m_backgroundView->update();
    m_documentView->sizeToFit();
}

void QVWhitePopUpWindow::setFrame(const QRectF &frame, bool display)
{
    // With the observers on, setting the views' frames below would start nested setFrame calls
    // halfway through this one.
    disableFrameChangeObservers();
    platform::Window::setFrame(frame);
    const QRectF inner(QPointF(0, 0), this->frame().size());
    m_backgroundView->setFrame(inner);
    m_documentView->setFrame(inner);
    // Back on before the layout at the end: if sizeToFit changes the list's frame there, the
    // observer runs a nested setFrame and the window takes the list's size.
    enableFrameChangeObservers();
    if (display)
        m_backgroundView->update();
    setArrowPosition(m_arrowPosition);
}

void QVWhitePopUpWindow::followView(platform::View *view)
{
    // The top edge stays where it is; the bottom edge follows the view.
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), view->frame().width(), view->frame().height()), true);
}

void QVWhitePopUpWindow::backgroundViewFrameDidChange()
{
    followView(m_backgroundView);
}

void QVWhitePopUpWindow::documentViewFrameDidChange()
{
    followView(m_documentView);
}

void QVWhitePopUpWindow::enableFrameChangeObservers()
{
    // A connection already held is kept, so repeated calls don't make the handler run twice for
    // one change.
    if (!m_backgroundObserver)
        m_backgroundObserver = connect(m_backgroundView, &platform::View::frameDidChange, this,
                                       [this] { backgroundViewFrameDidChange(); });
    if (!m_documentObserver)
        m_documentObserver = connect(m_documentView, &platform::View::frameDidChange, this,
                                     [this] { documentViewFrameDidChange(); });
}

void QVWhitePopUpWindow::disableFrameChangeObservers()
{
    if (m_backgroundObserver)
        disconnect(m_backgroundObserver);
    if (m_documentObserver)
        disconnect(m_documentObserver);
    // Empty handles let enableFrameChangeObservers connect again. The calls aren't counted: one
    // enable undoes several disables.
    m_backgroundObserver = QMetaObject::Connection();
    m_documentObserver = QMetaObject::Connection();
}

void QVWhitePopUpWindow::setDocumentWidth(double width)
{
    // The origin stays: counted bottom-up, the window grows to the right.
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), width + m_documentView->leftBorder() + m_documentView->rightBorder(), f.height()),
             true);
}

double QVWhitePopUpWindow::documentWidth() const
{
    return m_backgroundView->bounds().width() - m_documentView->leftBorder() - m_documentView->rightBorder();
}

void QVWhitePopUpWindow::setDocumentHeight(double height)
{
    // The origin stays, counted bottom-up: the bottom edge keeps its place and
    // the top edge moves.
    const QRectF f = frame();
    const double newHeight = height + m_documentView->topBorder() + m_documentView->bottomBorder();
    // For a height of 100 with borders of 15 and 10, newHeight is 125. A frame at y 300 and 225
    // high then moves to y 400, and its lower edge stays at 525.
    setFrame(QRectF(f.x(), f.y() + f.height() - newHeight, f.width(), newHeight), true);
}

double QVWhitePopUpWindow::documentHeight() const
{
    return m_backgroundView->bounds().height() - m_documentView->topBorder() - m_documentView->bottomBorder();
}
