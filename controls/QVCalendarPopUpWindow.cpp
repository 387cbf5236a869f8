/*
 * Shows a month calendar in a borderless window and hides it once a day is taken or the user turns
 * elsewhere. showInFrame() orders the window to the front and installs one monitor and one
 * observer, held in variables shared by the whole process. closeWindow() hides the window and
 * removes both; dateChanged() and close() only hide it, so the watch can outlast a showing. The
 * picker holds the current date, and the window's own copy answers when there is no picker.
 */
#include "controls/QVCalendarPopUpWindow.h"

#include <QPointer>

#include "controls/QVCalendarPopUpPicker.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventMonitor.h"

using platform::Application;
using platform::Event;
using platform::NotificationCenter;

namespace {

// The one pair of event watches of the process: the local monitor, and the
// observer of the application's deactivation that stands in for the events
// of other applications.
int localMonitor = 0;
NotificationCenter::Token globalObserver = 0;

bool isReturnOrEscape(const Event &event)
{
    return event.type() == Event::KeyDown &&
           (event.keyCode() == Event::KeyEscape || event.keyCode() == Event::KeyReturn);
}

} // namespace

QVCalendarPopUpWindow *QVCalendarPopUpWindow::popUpWindow()
{
    return new QVCalendarPopUpWindow(QRectF());
}

QVCalendarPopUpWindow::QVCalendarPopUpWindow(const QRectF &contentRect)
    : platform::Window(contentRect, Borderless), m_dateChangedActions(std::make_unique<ZVActionList>())
{
    // Above the pop-up menus, frameless and never taking the focus from the
    // field that opened it.
    setKind(Kind::PopUp);
    setOpaque(false);

    // popUpWindow() passes a zero rectangle, so the background is sized from the constants Width
    // and Height and not from contentRect.
    auto *content = new ZVView(QRectF(QPointF(0, 0), contentRect.size()));
    content->setBackgroundImage(ZVGraphics::resizeImage(platform::Image::named(QStringLiteral("calendarBackground.png")),
                                                        QSizeF(Width, Height), 10, 10, 10, 10, content->isFlipped()));
    setContentView(content);

    // From a zero content rectangle the picker starts without a size; its autoresizing mask makes
    // it grow with the content view when showInFrame() sets the real frame.
    auto *picker = new QVCalendarPopUpPicker(QRectF(QPointF(7, -7), contentRect.size()));
    picker->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    // Set before setPicker(), which then finds the same picker already inside the content view and
    // only wires its target and action.
    m_picker = picker;
    content->addSubview(picker);
    setPicker(picker);
}

QVCalendarPopUpWindow::~QVCalendarPopUpWindow()
{
    if (isMonitoring())
        removeMonitors();
}

bool QVCalendarPopUpWindow::isMonitoring()
{
    return localMonitor != 0 || globalObserver != 0;
}

int QVCalendarPopUpWindow::localCalendarMonitor()
{
    return localMonitor;
}

bool QVCalendarPopUpWindow::hasGlobalCalendarMonitor()
{
    return globalObserver != 0;
}

// Each handle goes back to 0 as it is removed, so a second call does nothing and isMonitoring()
// turns false.
void QVCalendarPopUpWindow::removeMonitors()
{
    if (localMonitor) {
        platform::EventMonitor::shared()->removeMonitor(localMonitor);
        localMonitor = 0;
    }
    if (globalObserver) {
        NotificationCenter::defaultCenter().removeObserver(globalObserver);
        globalObserver = 0;
    }
}

// The former picker is only taken out of its superview here, not deleted. With null the window has
// no picker, and selectedDate() falls back to the date last set.
void QVCalendarPopUpWindow::setPicker(QVCalendarPopUpPicker *picker)
{
    if (picker != m_picker && m_picker)
        m_picker->removeFromSuperview();
    m_picker = picker;
    if (!picker)
        return;
    if (!picker->superview() && contentView())
        contentView()->addSubview(picker);
    picker->setTarget(this);
    picker->setAction(QByteArrayLiteral("dateChanged:"));
    registerAction(QByteArrayLiteral("dateChanged:"), [this](QObject *sender) { dateChanged(sender); });
}

void QVCalendarPopUpWindow::showInFrame(const QRectF &frame)
{
    if (isVisible())
        return;
    setFrame(frame);
    orderFront();
    // A pick hides the window and leaves the watch in place; the new showing
    // replaces it, so there is never more than one.
    removeMonitors();

    const unsigned long long mask =
        Application::maskForType(Event::LeftMouseDown) | Application::maskForType(Event::LeftMouseUp) |
        Application::maskForType(Event::RightMouseDown) | Application::maskForType(Event::RightMouseUp) |
        Application::maskForType(Event::KeyDown) | Application::maskForType(Event::OtherMouseDown);
    // Both callbacks outlive this call, so they hold a guarded pointer: with the window gone, the
    // monitor lets the event through and the observer does nothing.
    QPointer<QVCalendarPopUpWindow> self(this);
    localMonitor = platform::EventMonitor::shared()->addLocalMonitor(mask, [self](const Event &event) {
        return self ? self->handleLocalEvent(event) : true;
    });
    // Losing activation only orders the window out. The watch stays until closeWindow(), the
    // destructor or the next showing removes it.
    globalObserver = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(platform::EventMonitor::applicationDidResignActiveNotification), nullptr,
        [self](const platform::Notification &) {
            if (self)
                self->orderOut();
        });
}

bool QVCalendarPopUpWindow::handleLocalEvent(const Event &event)
{
    // Events of the window itself end here, so a click on a day reaches the picker and is never
    // tested against the ignore rectangle.
    if (event.window() == this) {
        if (isReturnOrEscape(event)) {
            closeWindow();
            return false;
        }
        return true;
    }
    // Of the events watched, only a left press closes from outside; releases and right clicks fall
    // through. A null ignore rectangle contains no point, so then each left press in another
    // window closes.
    if (event.type() == Event::LeftMouseDown && !m_ignoreRect.contains(event.locationInWindow()))
        closeWindow();
    return true;
}

void QVCalendarPopUpWindow::closeWindow()
{
    orderOut();
    removeMonitors();
}

void QVCalendarPopUpWindow::dateChanged(QObject *)
{
    // A listener may delete the window while it is informed, hence the guard before orderOut().
    // Listeners run while the window is still up and can read selectedDate().
    QPointer<QVCalendarPopUpWindow> self(this);
    m_dateChangedActions->inform(this);
    if (self)
        orderOut();
}

void QVCalendarPopUpWindow::close(QObject *)
{
    orderOut();
}

void QVCalendarPopUpWindow::closeOnEvent(const Event &event)
{
    // For example, a mouse release in another window closes, Escape closes whichever window it
    // arrives in, and a letter or Return typed elsewhere does not.
    if ((event.window() != this && event.type() != Event::KeyDown) ||
        (event.type() == Event::KeyDown && event.keyCode() == Event::KeyEscape))
        close(nullptr);
}

void QVCalendarPopUpWindow::setSelectedDate(const platform::Date &date)
{
    m_selectedDate = date;
    if (m_picker)
        m_picker->setDateValue(date);
}

platform::Date QVCalendarPopUpWindow::selectedDate() const
{
    // The picker's date wins because a click changes it there without updating m_selectedDate.
    return m_picker ? m_picker->dateValue() : m_selectedDate;
}

