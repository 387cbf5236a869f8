/*
 * Runs the showing and closing of a floating pop-up around a close monitor. A subclass calls
 * didShow() once the window is up, which starts the monitor and posts the "did show" notification.
 * close() orders the window out, informs closeActions, stops the monitor and posts "did hide", in
 * that order.
 */
#include "controls/QVClosingPopUpWindow.h"

#include <QPointer>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NotificationObject.h"

using platform::Event;
using platform::NotificationCenter;

// The notification names are kept as bare pointers, so they must outlive the window, as string
// literals do.
QVClosingPopUpWindow::QVClosingPopUpWindow(const QRectF &contentRect, const char *didShowNotification,
                                           const char *didHideNotification)
    : platform::Window(contentRect, Borderless | NonactivatingPanel), m_didShowNotification(didShowNotification),
      m_didHideNotification(didHideNotification), m_closeActions(std::make_unique<ZVActionList>())
{
    // A frameless tool window that floats over the document windows and never
    // takes the focus.
    setKind(Kind::Floating);
    setOpaque(false);
}

QVClosingPopUpWindow::~QVClosingPopUpWindow()
{
    m_closeMonitor.stop();
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

void QVClosingPopUpWindow::didShow()
{
    m_closeMonitor.startFor(this);
    NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(m_didShowNotification), this);
}

void QVClosingPopUpWindow::hide()
{
    // Hiding a window that is not visible informs nobody, whereas close() goes through all its
    // steps regardless.
    if (isVisible())
        close(nullptr);
}

void QVClosingPopUpWindow::close(QObject *)
{
    // Name and address are taken first because a close action may delete the window. After that
    // the address only identifies the sender in the notification.
    const void *object = this;
    const QString didHide = QString::fromLatin1(m_didHideNotification);
    orderOut();
    windowClosed(nullptr);
    NotificationCenter::defaultCenter().postNotificationName(didHide, object);
}

void QVClosingPopUpWindow::windowClosed(QObject *)
{
    QPointer<QVClosingPopUpWindow> self(this);
    {
        // The notification lives on the stack for this one call, so a listener must not keep its
        // pointer.
        platform::NotificationObject notification(QString::fromLatin1(m_didHideNotification), this);
        m_closeActions->inform(&notification);
    }
    // The monitor is a member, so it may be stopped only if the window survived its listeners.
    if (self)
        m_closeMonitor.stop();
}

const Event &QVClosingPopUpWindow::closeOnEvent(const Event &event)
{
    if (m_closeMonitor.shouldClose(event))
        close(nullptr);
    // The event belongs to the caller, so the reference stays valid even if closing deleted the
    // window.
    return event;
}

bool QVClosingPopUpWindow::shouldIgnoreMouseClick(const Event &event) const
{
    return m_closeMonitor.shouldIgnoreMouseClick(event);
}

void QVClosingPopUpWindow::addIgnoreClickInView(platform::View *view)
{
    m_closeMonitor.addIgnoreClickInView(view);
}

void QVClosingPopUpWindow::removeIgnoreClickInView(platform::View *view)
{
    m_closeMonitor.removeIgnoreClickInView(view);
}

void QVClosingPopUpWindow::removeAllIgnoreClickInViews()
{
    m_closeMonitor.removeAllIgnoreClickInViews();
}
