/*
 * Shows the dark pop-up above a view and sends each reason for closing down one path.
 * showWindowToView places the window, orders it front and starts the close monitor. hide,
 * closeOnEvent and the loss of the owner view all end in close, which takes the window off the
 * screen and lets windowClosed tell the target and stop the monitor. The owner sets the size,
 * target and action before showing, since placing uses the size the window has at that moment.
 */
#include "controls/QVBlackPopUpWindow.h"

#include <QPointer>
#include <cmath>

#include "controls/QVBlackPopUpView.h"
#include "kit/ZVVerticalList.h"
#include "platform/ui/NotificationObject.h"
#include "platform/ui/View.h"

using platform::Event;
using platform::NotificationCenter;

const char *const QVBlackPopUpWindow::didCloseNotification = "QVBlackPopUpWindowDidClose";

QVBlackPopUpWindow *QVBlackPopUpWindow::popUpWindow()
{
    return new QVBlackPopUpWindow(QRectF());
}

// The background is the content view and the list lies on it as a subview. Both start at the size
// of the content rectangle.
QVBlackPopUpWindow::QVBlackPopUpWindow(const QRectF &contentRect)
    : platform::Window(contentRect, Borderless | NonactivatingPanel)
{
    setKind(Kind::Floating);
    setOpaque(false);
    const QRectF bounds(QPointF(0, 0), contentRect.size());
    m_backgroundView = new QVBlackPopUpView(bounds);
    setContentView(m_backgroundView);
    m_documentView = new ZVVerticalList(bounds);
    m_backgroundView->addSubview(m_documentView);
}

QVBlackPopUpWindow::~QVBlackPopUpWindow()
{
    // The monitor was started with this window, so it is stopped before the window goes. The
    // observer is removed by the window's address, which serves as its key.
    m_closeMonitor.stop();
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

QRectF QVBlackPopUpWindow::frameAtView(const QPointF &viewOriginOnScreen, double viewWidth, const QSizeF &size)
{
    // Bottom edge on the view's origin, centred on the view's width; on whole
    // points, so that the window keeps its size on the screen.
    return QRectF(std::round(viewOriginOnScreen.x() + viewWidth * 0.5 - size.width() * 0.5),
                  std::round(viewOriginOnScreen.y() - size.height()), size.width(), size.height());
}

void QVBlackPopUpWindow::showWindowToView(platform::View *view)
{
    // A second call while the window shows does nothing, even for another view: it is neither
    // moved nor given a new owner.
    if (isVisible() || !view)
        return;
    const QPointF origin = view->convertPointToScreen(QPointF(0, 0));
    setFrame(frameAtView(origin, view->frame().width(), frame().size()));
    setOwnerView(view);
    orderFront();

    m_closeMonitor.startFor(this);
}

void QVBlackPopUpWindow::hide()
{
    // Hiding a hidden window sends no action. close has no such check and tells the target on each
    // call.
    if (isVisible())
        close(nullptr);
}

void QVBlackPopUpWindow::close(QObject *)
{
    orderOut();
    windowClosed(nullptr);
}

// Hands the same event back whether or not it closed the window, so the caller can go on using it.
const Event &QVBlackPopUpWindow::closeOnEvent(const Event &event)
{
    const bool elsewhere = m_closeMonitor.isElsewhere(event);
    bool inside = false;
    if (elsewhere && event.type() == Event::ScrollWheel) {
        // A scroll over the pop-up, though meant for another window, is no
        // reason to close it.
        const QPointF screen =
            event.window() ? event.window()->convertPointToScreen(event.locationInWindow()) : event.locationInWindow();
        // An event without a window is taken to carry a screen point already. The test below
        // counts the left and top edges as inside and the right and bottom as outside: at a width
        // of 200, x = 0 is inside and x = 200 is not.
        const QPointF p = convertPointFromScreen(screen);
        const QRectF b = contentView() ? contentView()->bounds() : QRectF();
        inside = p.x() >= b.left() && p.x() < b.right() && p.y() >= b.top() && p.y() < b.bottom();
    }
    // A press elsewhere closes at once, because inside stays false for anything but a scroll. Keys
    // are left to the next branch, where Escape alone closes.
    if (elsewhere && event.type() != Event::KeyDown && !inside)
        close(nullptr);
    else if (event.type() == Event::KeyDown && event.keyCode() == Event::KeyEscape)
        close(nullptr);
    return event;
}

void QVBlackPopUpWindow::windowClosed(QObject *)
{
    // The action may delete this window, so nothing of it may be touched afterwards unless the
    // guard still holds. A deleted window has already stopped its monitor in the destructor.
    QPointer<QVBlackPopUpWindow> self(this);
    if (QObject *target = m_target.data(); target && !m_action.isNull()) {
        // The notification lives on the stack: the target may read it during the action but must
        // not keep its address.
        platform::NotificationObject notification(QString::fromLatin1(didCloseNotification), this);
        m_action.call(target, &notification);
        if (!self)
            return;
    }
    m_closeMonitor.stop();
}

double QVBlackPopUpWindow::documentHeight() const
{
    // The room left for rows: a background 200 high with borders of 10 and 20 gives 170.
    return m_backgroundView->bounds().height() - m_documentView->topBorder() - m_documentView->bottomBorder();
}

double QVBlackPopUpWindow::documentWidth() const
{
    return m_backgroundView->bounds().width() - m_documentView->leftBorder() - m_documentView->rightBorder();
}

void QVBlackPopUpWindow::blurIfNeeded()
{
    if (!testAttribute(Qt::WA_TranslucentBackground))
        setOpaque(false);
}

void QVBlackPopUpWindow::orderFront()
{
    platform::Window::orderFront();
    blurIfNeeded();
}

void QVBlackPopUpWindow::makeKeyAndOrderFront()
{
    platform::Window::makeKeyAndOrderFront();
    blurIfNeeded();
}

void QVBlackPopUpWindow::display()
{
    blurIfNeeded();
    if (contentView())
        contentView()->display();
}
