/*
 * Draws a timer's name, project and time beside a start/stop control, and keeps them current while
 * the timer runs. setTimer() ties the row to a timer: it swaps the observers, asks the pool for
 * the running state and calls reload(), which caches the texts that drawRect paints. Notifications
 * later flip m_controlOn or reload the texts. A click goes to the shared pool when it hits the
 * control, and otherwise to the row's click list.
 */
#include "screens/projects/QVSMTimerView.h"

#include "kit/ZVActionList.h"
#include "kit/ZVFonts.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/store/Context.h"
#include "screens/projects/QVStatusMenuController.h"
#include "screens/projects/QVTimersPool.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

QColor black(double alpha)
{
    QColor colour(0, 0, 0);
    colour.setAlphaF(alpha);
    return colour;
}

void drawText(QPainter *painter, const QRectF &rect, const QString &text, const QFont &font, const QColor &colour,
              Qt::Alignment alignment)
{
    // Font and pen stay changed on the painter; drawRect's save and restore undo that for the
    // caller.
    const QFontMetricsF metrics(font);
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(rect, alignment | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

QVSMTimerView::QVSMTimerView(const QRectF &frame, QVTimer *timer)
    : QVSMRowView(QRectF(frame.x(), frame.y(), frame.width(), RowHeight)),
      m_mouseClickActions(std::make_unique<ZVActionList>())
{
    setTimer(timer);
}

QVSMTimerView::~QVSMTimerView()
{
    // The observer blocks capture `this`, so they must be gone before the row is.
    unregisterAsObserver();
}

void QVSMTimerView::setTimer(QVTimer *timer)
{
    // The same timer keeps its observers, but null always goes on, so that observers are removed.
    if (timer == m_timer && timer)
        return;
    // Left in place, the old timer's observers would go on switching this row's control.
    unregisterAsObserver();
    m_timer = timer;
    // The notifications report only changes, so the state at this moment has to be asked for.
    m_controlOn = timer && QVTimersPool::sharedInstance()->timerIsActive(timer);
    registerAsObserver();
    reload();
}

void QVSMTimerView::registerAsObserver()
{
    // A timer without a context gets no observers at all, not even the pool's; its row shows what
    // the last reload() read.
    if (!m_timer || !m_timer->managedObjectContext())
        return;
    platform::NotificationCenter &centre = platform::NotificationCenter::defaultCenter();
    QVTimer *timer = m_timer;
    centre.addObserver(this, QStringLiteral("QVTimerDidStartCountingTime"), timer, [this](const platform::Notification &) {
        m_controlOn = true;
        setNeedsDisplay();
    });
    centre.addObserver(this, QStringLiteral("QVTimerDidEndCountingTime"), timer, [this](const platform::Notification &) {
        m_controlOn = false;
        setNeedsDisplay();
    });
    // Its name, seconds, price and project show here.
    centre.addObserver(this, platform::Context::ObjectsDidChangeNotification, timer->managedObjectContext(),
                       [this, timer](const platform::Notification &notification) {
                           // Only updated objects count, not inserted or deleted ones. The block
                           // also compares its captured timer with m_timer, so a change to a timer
                           // the row no longer shows is ignored.
                           const platform::ObjectList updated =
                               notification.userInfo.value(platform::Context::UpdatedObjectsKey)
                                   .value<platform::ObjectList>();
                           if (timer == m_timer && updated.contains(timer))
                               reload();
                       });
    // Registered without an object: each such notification reloads the row, whichever timer the
    // time was added to.
    centre.addObserver(this, QStringLiteral("QVTimersPoolDidAddTime"), nullptr,
                       [this](const platform::Notification &) { reload(); });
}

void QVSMTimerView::unregisterAsObserver()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QVSMTimerView::reload()
{
    if (!m_timer)
        return;
    // The texts are cached here, so a redraw for hover or control does not build them again.
    m_name = QVStatusMenuController::timerDescription(m_timer);
    m_project = QVStatusMenuController::projectText(m_timer->project());
    m_time = QVStatusMenuController::timeText(m_timer->secondsIntegerValue(), false);
    setNeedsDisplay();
}

void QVSMTimerView::setFirst(bool first)
{
    m_first = first;
    setNeedsDisplay();
}

void QVSMTimerView::setLast(bool last)
{
    m_last = last;
    setNeedsDisplay();
}

void QVSMTimerView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    setNeedsDisplay();
}

QVSMTimerView *QVSMTimerView::mouseEnteredTimerView()
{
    return hoveredRow<QVSMTimerView>();
}

void QVSMTimerView::setMouseEnteredTimerView(QVSMTimerView *row)
{
    hover(row, hoveredRow<QVSMTimerView>(), true);
    if (row)
        row->setNeedsDisplay();
}

void QVSMTimerView::resetMouseEnteredTimerView()
{
    resetHovered<QVSMTimerView>();
}

void QVSMTimerView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    QPainter *painter = context ? context->painter() : nullptr;
    if (!painter)
        return;
    const QRectF b = bounds();
    painter->save();
    if (mouseIsOver())
        painter->fillRect(b, highlightColor());
    // The first row has no row above to be separated from.
    if (!m_first)
        painter->fillRect(QRectF(b.x(), b.y(), b.width(), 1), QColor(196, 201, 204));
    const platform::Image control = platform::Image::named(m_controlOn ? QStringLiteral("timerPauseBig.png")
                                                                       : QStringLiteral("timerPlayBig.png"));
    const QImage controlImage = control.toQImage();
    if (!controlImage.isNull())
        painter->drawImage(controlFrame(), controlImage);
    const QFont bold = ZVFonts::helveticaBoldWithSize(12).qfont();
    // Right-aligned in 180 to 254, so the time ends at 254 whatever its width.
    drawText(painter, QRectF(180, 4, 74, 18), m_time, bold, black(0.8), Qt::AlignRight);
    // The description gives way to the time where the two would meet.
    const double timeWidth = QFontMetricsF(bold).horizontalAdvance(m_time);
    // 42 is the name's left edge and 6 the gap before the time. A time 50 wide would leave 156,
    // which is capped at 150; one 70 wide leaves 136. The cap gives way once the time is wider
    // than 56.
    const double nameWidth = std::min(150.0, 254 - timeWidth - 6 - 42);
    drawText(painter, QRectF(42, 4, nameWidth, 18), m_name, bold, black(0.8), Qt::AlignLeft);
    drawText(painter, QRectF(42, 22, 210, 18), m_project, ZVFonts::myriadProRegularWithSize(12).qfont(), black(0.6),
             Qt::AlignLeft);
    painter->restore();
}

void QVSMTimerView::startTimer()
{
    // m_controlOn is not set here; the observer does that when the start notification arrives, so
    // the picture follows the timer and not the click.
    if (m_timer)
        QVTimersPool::sharedInstance()->addTimer(m_timer);
}

void QVSMTimerView::stopTimer()
{
    if (m_timer)
        QVTimersPool::sharedInstance()->removeTimer(m_timer);
}

void QVSMTimerView::controlClicked()
{
    // Starting or stopping a timer may set off code that destroys this row. The pointer is then
    // null, and the redraw is skipped.
    QPointer<QVSMTimerView> alive = this;
    if (m_controlOn)
        stopTimer();
    else
        startTimer();
    if (alive)
        setNeedsDisplay();
}

void QVSMTimerView::clickAt(const QPointF &point)
{
    // Tested first and left with a return, so a click on the control does not also count as a
    // click on the row.
    if (controlFrame().contains(point)) {
        controlClicked();
        return;
    }
    // A release can arrive from outside the row, which accepted the press; it is dropped here.
    if (bounds().contains(point))
        m_mouseClickActions->inform(this);
}

bool QVSMTimerView::performPress()
{
    // A key press has no position, so it counts as a click on the row's body and leaves the
    // control alone.
    m_mouseClickActions->inform(this);
    return true;
}

void QVSMTimerView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    clickAt(event->position());
}

void QVSMTimerView::enterEvent(QEnterEvent *)
{
    // Unlike the plain row's setter, this one redraws the entered row itself, so no further call
    // is needed.
    setMouseEnteredTimerView(this);
}
