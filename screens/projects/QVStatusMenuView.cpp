/*
 * Shows a play/pause control beside a time readout and routes input on them either to the timers
 * pool or to a menu-opening callback. setTimer stores the timer, takes the control's on/off state
 * from the pool and calls reload, which refreshes the time and the enabled state. A click on the
 * control reaches the pool through controlClicked, while other presses run the opener. The
 * highlight flag picks the images and text colour at once and the background at the next drawRect.
 */
#include "screens/projects/QVStatusMenuView.h"

#include "controls/QVTimeTextField.h"
#include "kit/QVImageToggleButton.h"
#include "kit/ZVFonts.h"
#include "model/QVTimer.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Event.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/projects/QVTimersPool.h"

#include <QPainter>
#include <QPointer>

QVStatusMenuView::QVStatusMenuView(const QRectF &frame) : platform::View(frame)
{
    m_control = new QVImageToggleButton(QRectF(5, 4, 15, 14));
    m_control->setTarget(this);
    m_control->setAction("controlClicked:");
    registerAction("controlClicked:", [this](QObject *sender) { controlClicked(sender); });
    m_control->setEnabled(false);
    addSubview(m_control);

    m_timeField = new QVTimeTextField(QRectF(15, 2, 47, 18));
    m_timeField->setFont(ZVFonts::helveticaBoldWithSize(14));
    m_timeField->setHoursLeadingZero(true);
    m_timeField->setEditable(false);
    m_timeField->setSelectable(false);
    m_timeField->setDrawsBackground(false);
    m_timeField->setBordered(false);
    m_timeField->setBezeled(false);
    m_timeField->setTextAlignment(1);
    m_timeField->setShadowColor(platform::Color::deviceRGB(0, 0, 0, 0.3));
    // The field spans x 15 to 62 and the control x 5 to 20, so they overlap by 5 points. Letting
    // mouse events through keeps the control clickable there and brings presses on the digits to
    // mouseDown.
    m_timeField->setAttribute(Qt::WA_TransparentForMouseEvents);
    addSubview(m_timeField);

    setHighlighted(false);
    m_timeField->setIntegerValue(0);
}

QVStatusMenuView::~QVStatusMenuView() = default;

// reload() leaves the on/off state alone, so it is set here. The timer is not owned: pass null
// before it is destroyed, because reload() reads through the pointer.
void QVStatusMenuView::setTimer(QVTimer *timer)
{
    m_timer = timer;
    m_control->setState(timer && QVTimersPool::sharedInstance()->timerIsActive(timer) ? platform::Button::OnState
                                                                                       : platform::Button::OffState);
    reload();
}

void QVStatusMenuView::reload()
{
    if (m_timer) {
        m_control->setEnabled(true);
        m_timeField->setIntegerValue(m_timer->secondsIntegerValue());
    } else {
        m_timeField->setIntegerValue(0);
        m_control->setEnabled(false);
    }
    setNeedsDisplay();
}

QString QVStatusMenuView::timeText() const
{
    return m_timeField->stringValue();
}

void QVStatusMenuView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    const QString suffix = highlighted ? QStringLiteral("Invert") : QString();
    m_timeField->setColor(highlighted ? platform::Color::deviceWhite(1, 1) : platform::Color::deviceWhite(0, 1));
    m_control->setButtonImage(platform::Image::named(QStringLiteral("statusBarTimerPlayButton%1.png").arg(suffix)));
    m_control->setButtonAlternateImage(
        platform::Image::named(QStringLiteral("statusBarTimerPauseButton%1.png").arg(suffix)));
    setNeedsDisplay();
}

void QVStatusMenuView::controlClicked(QObject *)
{
    // Adding or removing a timer posts notifications. Should the view be destroyed meanwhile, this
    // pointer turns null and the redraw is skipped.
    QPointer<QVStatusMenuView> alive = this;
    QVTimer *timer = m_timer;
    if (timer) {
        // The state is read as the one wanted: On starts the timer, anything else stops it.
        if (m_control->state() == platform::Button::OnState)
            QVTimersPool::sharedInstance()->addTimer(timer);
        else
            QVTimersPool::sharedInstance()->removeTimer(timer);
    }
    if (alive)
        setNeedsDisplay();
}

void QVStatusMenuView::mouseDown(const platform::Event &)
{
    if (m_menuOpener)
        m_menuOpener();
}

bool QVStatusMenuView::performPress()
{
    if (!m_menuOpener)
        return false;
    // The opener may outlive nothing of this view; it is copied first.
    const std::function<void()> opener = m_menuOpener;
    opener();
    return true;
}

void QVStatusMenuView::keyDown(const platform::Event &event)
{
    const unsigned chords = platform::Event::CommandKeyMask | platform::Event::ControlKeyMask
                            | platform::Event::AlternateKeyMask | platform::Event::ShiftKeyMask;
    const unsigned short code = event.keyCode();
    // performPress() comes last so that the menu opens only for a bare matching key. Shift+Down,
    // or Return with no opener set, goes on to the base class.
    if (!(event.modifierFlags() & chords)
        && (code == platform::Event::KeyDownArrow || code == platform::Event::KeyReturn
            || code == platform::Event::KeyEnter)
        && performPress())
        return;
    platform::View::keyDown(event);
}

void QVStatusMenuView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    QPainter *painter = context ? context->painter() : nullptr;
    if (!painter)
        return;
    if (m_highlighted)
        painter->fillRect(bounds(), QColor(56, 117, 215));
    else
        painter->fillRect(bounds(), QColor(236, 236, 236));
}
