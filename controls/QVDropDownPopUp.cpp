/*
 * Builds one pop-up window from a header and a scrolling container, opens it for a base rectangle
 * and takes it down again. The owner, the header's close button and the window's own closing all
 * lead to the virtual hide(), so a subclass's cleanup runs in each case. Key presses come through
 * a single monitor kept in two file-level variables, which show() installs and hide() removes.
 * Close actions may destroy the drop-down, so hide() checks that it still exists before going on.
 */
#include "controls/QVDropDownPopUp.h"

#include "controls/QVWhitePopUpContainer.h"
#include "controls/QVWhitePopUpHeader.h"
#include "controls/QVWhitePopUpShadowOver.h"
#include "controls/QVWhitePopUpWindow.h"
#include "kit/QVSmallScrollView.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVVerticalList.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventMonitor.h"

namespace {

// The one key monitor of all drop-downs, and the drop-down that installed it.
int s_keyDownMonitor = 0;
// Guarded, so a destroyed owner reads as null; the destructor treats a monitor without an owner as
// one to remove.
QPointer<QVDropDownPopUp> s_keyDownOwner;

// Picks the overload that takes a sender, since plain hide would be ambiguous as a member pointer.
void (QVDropDownPopUp::*const hideWithSender)(QObject *) = &QVDropDownPopUp::hide;

} // namespace

QVDropDownPopUp::QVDropDownPopUp() : m_closeActions(std::make_unique<ZVActionList>())
{
    m_popUp = std::make_unique<QVWhitePopUpWindow>(QRectF(0, 0, 200, 200));

    m_popUpContainer = new QVWhitePopUpContainer(
        QRectF(0, 0, m_popUp->documentWidth(), m_popUp->documentHeight()));
    m_popUpContainer->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_popUp->documentView()->addView(m_popUpContainer);

    // One point shorter than the container: bounds 200 high give a scroll view 199 high.
    QRectF scrollFrame = m_popUpContainer->bounds();
    scrollFrame.setHeight(scrollFrame.height() - 1);
    m_popUpScrollView = new QVSmallScrollView(scrollFrame);
    m_popUpScrollView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_popUpScrollView->setAutohidesScrollers(true);
    m_popUpScrollView->setHasVerticalScroller(true);
    m_popUpScrollView->setHasHorizontalScroller(false);
    m_popUpScrollView->setDrawsBackground(false);
    m_popUpScrollView->setScrollerOverContent(true);
    m_popUpContainer->addSubview(m_popUpScrollView);

    // Added after the scroll view, so that it lies over the rows and they do not cover its border.
    m_popUpOverlay = new QVWhitePopUpShadowOver(m_popUpContainer->bounds());
    m_popUpOverlay->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_popUpContainer->addSubview(m_popUpOverlay);

    // Without this target, a window closing by itself would leave the key monitor installed and
    // closeActions untold.
    m_popUp->closeActions()->addTarget(this, hideWithSender);
    setHeaderVisible(true);
    setBlocked(false);
}

QVDropDownPopUp::~QVDropDownPopUp()
{
    // The key monitor must not outlive the drop-down it calls.
    if (s_keyDownOwner == this || (s_keyDownMonitor && !s_keyDownOwner))
        disableLocalEventMonitor();
    // The actions are cleared first, so that hiding the window cannot call back into an object
    // being destroyed.
    if (m_popUp) {
        m_popUp->closeActions()->clearActions();
        m_popUp->hide();
    }
    // A header taken out of the list belongs to nobody else.
    if (m_popUpHeader && !m_popUpHeader->superview())
        delete m_popUpHeader.data();
}

// --- showing and hiding -------------------------------------------------------

void QVDropDownPopUp::show()
{
    if (m_blocked || !m_baseWindow || m_baseRect.width() <= 0 || m_baseRect.height() <= 0)
        return;
    // Comes after the checks, so a refused show leaves no monitor behind.
    enableLocalEventMonitor();
    m_popUp->showWindowInRect(m_baseRect, m_baseWindow.data());
}

void QVDropDownPopUp::hide()
{
    QPointer<QVDropDownPopUp> self(this);
    // Closing the window tells its close actions, this drop-down's hide among
    // them: that inner hide already removes the monitor and tells ours.
    if (m_popUp->isVisible())
        m_popUp->close(nullptr);
    // A close action may have deleted this drop-down; no member may be touched then.
    if (!self)
        return;
    // After an inner hide this finds no monitor and returns; the inform below is then the second
    // one.
    disableLocalEventMonitor();
    m_closeActions->inform(this);
}

void QVDropDownPopUp::hide(QObject *)
{
    // Goes through the virtual hide(), so an override also runs when the window or the close
    // button ends the showing.
    hide();
}

bool QVDropDownPopUp::isVisible() const
{
    return m_popUp->isVisible();
}

void QVDropDownPopUp::setFrame(const QRectF &frame)
{
    m_popUp->setFrame(frame, false);
}

QRectF QVDropDownPopUp::frame() const
{
    return m_popUp->frame();
}

// --- header ---------------------------------------------------------------------

void QVDropDownPopUp::setHeaderVisible(bool visible)
{
    m_headerVisible = visible;
    if (visible)
        addHeader();
    else
        removeHeader();
    m_popUp->documentView()->sizeToFit();
}

void QVDropDownPopUp::addHeader()
{
    // A removed header is still held here but has no superview. It is deleted before the pointer
    // moves to the new header, which is not given the old title.
    if (m_popUpHeader && !m_popUpHeader->superview())
        delete m_popUpHeader.data();
    auto *header = new QVWhitePopUpHeader(QRectF(0, 0, m_popUp->documentWidth(), 22));
    header->closeButton()->clickActions()->addTarget(this, hideWithSender);
    header->setAutoresizingMask(platform::View::WidthSizable);
    m_popUpHeader = header;
    m_popUp->documentView()->insertView(header, 0);
}

void QVDropDownPopUp::removeHeader()
{
    if (m_popUpHeader)
        m_popUp->documentView()->removeView(m_popUpHeader.data());
}

void QVDropDownPopUp::setHeaderTitle(const QString &title)
{
    if (m_popUpHeader)
        m_popUpHeader->title()->setText(title);
}

QString QVDropDownPopUp::headerTitle() const
{
    return m_popUpHeader ? m_popUpHeader->title()->text() : QString();
}

// --- keys -----------------------------------------------------------------------

bool QVDropDownPopUp::keyDown(const platform::Event &)
{
    return true;
}

void QVDropDownPopUp::enableLocalEventMonitor()
{
    // An installed monitor stays as it is: a second call neither adds another nor changes the
    // owner.
    if (s_keyDownMonitor)
        return;
    // The handler holds a guarded pointer, so a key that comes after the drop-down is gone simply
    // passes on. While it lives, the virtual keyDown decides.
    QPointer<QVDropDownPopUp> self(this);
    s_keyDownOwner = this;
    s_keyDownMonitor = platform::EventMonitor::shared()->addLocalMonitor(
        platform::Application::maskForType(platform::Event::KeyDown),
        [self](const platform::Event &event) { return self ? self->keyDown(event) : true; });
}

void QVDropDownPopUp::disableLocalEventMonitor()
{
    // Makes repeated calls harmless, as when one hide runs inside another.
    if (!s_keyDownMonitor)
        return;
    platform::EventMonitor::shared()->removeMonitor(s_keyDownMonitor);
    s_keyDownMonitor = 0;
    s_keyDownOwner = nullptr;
}

bool QVDropDownPopUp::hasKeyDownMonitor()
{
    return s_keyDownMonitor != 0;
}

QVDropDownPopUp *QVDropDownPopUp::keyDownMonitorOwner()
{
    return s_keyDownMonitor ? s_keyDownOwner.data() : nullptr;
}

// --- clicks that do not close -------------------------------------------------

void QVDropDownPopUp::addIgnoreClickInView(platform::View *view)
{
    m_popUp->addIgnoreClickInView(view);
}

void QVDropDownPopUp::removeIgnoreClickInView(platform::View *view)
{
    m_popUp->removeIgnoreClickInView(view);
}

void QVDropDownPopUp::removeAllIgnoreClickInViews()
{
    m_popUp->removeAllIgnoreClickInViews();
}
