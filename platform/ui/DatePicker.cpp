/*
 * Edits a date in a Qt QDateTimeEdit while letting the kit's own event handling see keys and mouse
 * first. The event filter catches what is meant for the editor, and routeKey or routeMouse notes
 * it in m_pending and hands it to Application. If it comes back to this view's keyDown, mouseDown,
 * mouseDragged or mouseUp, that method sets m_pass and the editor gets the event; otherwise the
 * filter swallows it. The background and bezel are drawn here, beneath a transparent editor.
 */
#include "platform/ui/DatePicker.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/ValueControl.h"

namespace platform {

DatePicker::DatePicker(const QRectF &frame)
    : Control(frame)
{
    m_font = Font::systemFont(13);
    ValueControl::mark(this, ValueControl::Kind::Picker);
    m_textColor = Color::black();
    m_backgroundColor = Color::white();
    m_edit = new QDateTimeEdit(this);
    m_edit->setFrame(false);
    m_edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_edit->setContextMenuPolicy(Qt::PreventContextMenu);
    m_edit->setDateTime(QDateTime::currentDateTime());
    m_edit->installEventFilter(this);
    // Inside a Qt spin box the mouse goes to the line edit and the keys to the box itself, so both
    // need the filter.
    if (QLineEdit *line = m_edit->findChild<QLineEdit *>()) {
        m_lineEdit = line;
        line->installEventFilter(this);
    }
    setFocusProxy(m_edit);
    m_edit->setGeometry(0, 0, width(), height());
    applyLook();
}

DatePicker::~DatePicker()
{
    // The editor is deleted here, while this is still a DatePicker, and the filters come off first
    // so that events sent during the deletion do not reach eventFilter.
    setFocusProxy(nullptr);
    if (m_edit) {
        m_edit->removeEventFilter(this);
        if (m_lineEdit)
            m_lineEdit->removeEventFilter(this);
        delete m_edit;
    }
}

Date DatePicker::dateValue() const
{
    return Date::fromDateTime(m_edit->dateTime());
}

void DatePicker::setDateValue(const Date &date)
{
    // The editor works in local time, so dates are converted on the way in, the limits below
    // included.
    m_edit->setDateTime(date.toDateTime().toLocalTime());
}

void DatePicker::setMinDate(const std::optional<Date> &date)
{
    m_minDate = date;
    // Qt moves the editor's date up to the minimum when it lies before it.
    if (date)
        m_edit->setMinimumDateTime(date->toDateTime().toLocalTime());
    else
        m_edit->clearMinimumDateTime();
}

void DatePicker::setMaxDate(const std::optional<Date> &date)
{
    m_maxDate = date;
    if (date)
        m_edit->setMaximumDateTime(date->toDateTime().toLocalTime());
    else
        m_edit->clearMaximumDateTime();
}

QString DatePicker::displayFormat() const
{
    return m_edit->displayFormat();
}

void DatePicker::setDisplayFormat(const QString &format)
{
    m_edit->setDisplayFormat(format);
}

void DatePicker::setFont(const Font &font)
{
    m_font = font;
    applyLook();
}

void DatePicker::setTextColor(const Color &color)
{
    m_textColor = color;
    applyLook();
}

void DatePicker::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    update();
}

void DatePicker::setBackgroundColor(const Color &color)
{
    m_backgroundColor = color;
    update();
}

void DatePicker::setBezeled(bool bezeled)
{
    m_bezeled = bezeled;
    update();
}

void DatePicker::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    // Read-only rather than disabled: the editor still receives the mouse and keys, so the filter
    // can go on routing them through the kit.
    m_edit->setReadOnly(!enabled);
    applyLook();
}

void DatePicker::applyLook()
{
    if (m_font)
        m_edit->setFont(m_font.qfontForDevice(m_edit));
    QPalette palette = m_edit->palette();
    QColor text = m_textColor ? m_textColor.toQColor() : QColor(Qt::black);
    // Halves whatever opacity the colour has, so an opaque text is drawn at 0.5. The stored colour
    // stays as it was, and enabling brings it back.
    if (!isEnabled())
        text.setAlphaF(text.alphaF() * 0.5);
    palette.setColor(QPalette::Text, text);
    // Transparent, so that the background painted by drawRect shows through the editor.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    m_edit->setPalette(palette);
    m_edit->setAutoFillBackground(false);
}

void DatePicker::setFrame(const QRectF &frame)
{
    Control::setFrame(frame);
    m_edit->setGeometry(0, 0, width(), height());
}

void DatePicker::drawRect(const QRectF &)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    if (m_drawsBackground && m_backgroundColor)
        context->fillRect(bounds(), m_backgroundColor, CompositingOperation::SourceOver);
    if (m_bezeled) {
        QPainter *painter = context->painter();
        painter->save();
        painter->setPen(QColor(155, 155, 155));
        painter->setBrush(Qt::NoBrush);
        // The half-pixel inset puts the one-pixel line on pixel centres, inside the view: bounds
        // of 100 by 22 give a rectangle of 99 by 21 at (0.5, 0.5).
        painter->drawRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
}

// Returns true when the editor must not get the key, which is also what the event filter answers
// to Qt.
bool DatePicker::routeKey(QKeyEvent *event)
{
    // Handling one event may route another before it returns, so the outer pending event is put
    // back afterwards.
    QEvent *saved = m_pending;
    m_pending = event;
    m_pass = false;
    // A handler may delete this view. No member may be touched then, and true keeps Qt from
    // delivering the event further.
    QPointer<DatePicker> self(this);
    Application::shared()->handleQtKeyEvent(this, event);
    if (!self)
        return true;
    m_pending = saved;
    // Qt offers a key the editor ignores to the parent widget as the same event object; the
    // pointer lets keyPressEvent recognise it.
    m_handedToEditor = m_pass ? event : nullptr;
    return !m_pass;
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    if (event != m_handedToEditor) {
        Control::keyPressEvent(event);
        return;
    }
    // The responder chain saw this key already; what the editor left goes
    // on to the next responder only.
    m_handedToEditor = nullptr;
    // Accepted, so that Qt does not also offer the key to the parent widgets.
    event->accept();
    Control::keyDown(Event::fromQKeyEvent(*event, window()));
}

bool DatePicker::routeMouse(QMouseEvent *event)
{
    QEvent *saved = m_pending;
    m_pending = event;
    m_pass = false;
    // The second press of a double click comes as a double-click event.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    // Holds beyond this call: later moves and the release go to the editor only if it was given
    // the press. It is cleared first, so that an earlier click's answer does not count while this
    // press is being handled.
    if (press)
        m_lastPressPassed = false;
    QPointer<DatePicker> self(this);
    Application::shared()->handleQtMouseEvent(this, event);
    if (!self)
        return true;
    m_pending = saved;
    if (press)
        m_lastPressPassed = m_pass;
    return !m_pass;
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::KeyPress:
            return routeKey(static_cast<QKeyEvent *>(event));
        case QEvent::KeyRelease:
            // Releases go to the view's keyUp and on to the editor as well.
            if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
                Application::shared()->handleQtKeyEvent(this, static_cast<QKeyEvent *>(event));
            return false;
        default:
            break;
        }
    } else if (watched == m_lineEdit) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick:
            return routeMouse(static_cast<QMouseEvent *>(event));
        case QEvent::MouseButtonRelease: {
            if (routeMouse(static_cast<QMouseEvent *>(event)))
                return true;
            // The editor places its cursor where it was clicked; a click
            // then takes the whole part under it, so that what is typed
            // replaces that part (a cursor inside a whole year would refuse
            // every digit). A drag keeps the text it selected.
            QPointer<DatePicker> self(this);
            QPointer<QObject> lineEdit(m_lineEdit);
            // Delivered directly, so that the cursor is in place before the current section is
            // read. The call goes through QObject, where event() is public, and returning true
            // below prevents a second delivery.
            if (lineEdit)
                lineEdit->event(event);
            auto *edit = qobject_cast<QLineEdit *>(lineEdit.data());
            if (self && edit && !edit->hasSelectedText() && m_edit->currentSection() != QDateTimeEdit::NoSection)
                m_edit->setSelectedSection(m_edit->currentSection());
            return true;
        }
        default:
            break;
        }
    }
    return Control::eventFilter(watched, event);
}

void DatePicker::keyDown(const Event &event)
{
    if (m_pending && m_pending->type() == QEvent::KeyPress) {
        // Cleared, so that one routed event is passed only once; a further keyDown during the same
        // handling goes to Control.
        m_pending = nullptr;
        m_pass = true;
        return;
    }
    Control::keyDown(event);
}

void DatePicker::mouseDown(const Event &event)
{
    // A disabled picker does not pass the press, so m_lastPressPassed stays false and the editor
    // misses the drag and release too.
    if (m_pending && (m_pending->type() == QEvent::MouseButtonPress || m_pending->type() == QEvent::MouseButtonDblClick) &&
        isEnabled()) {
        m_pending = nullptr;
        m_pass = true;
        return;
    }
    Control::mouseDown(event);
}

void DatePicker::mouseDragged(const Event &event)
{
    if (m_pending && m_pending->type() == QEvent::MouseMove && m_lastPressPassed) {
        m_pending = nullptr;
        m_pass = true;
        return;
    }
    Control::mouseDragged(event);
}

void DatePicker::mouseUp(const Event &event)
{
    // A release whose press the editor never saw goes to Control instead, and the section
    // selection in eventFilter is not reached.
    if (m_pending && m_pending->type() == QEvent::MouseButtonRelease && m_lastPressPassed) {
        m_pending = nullptr;
        m_pass = true;
        return;
    }
    Control::mouseUp(event);
}

} // namespace platform
