/*
 * Ties a text field to a time formatter, so that its text and a number of seconds convert both
 * ways, and holds editing open while the text is no time. Editing can end by a key command or by
 * the loss of first responder, and both paths check the text first.
 */
#include "controls/QVTimeTextField.h"

#include <QPointer>

#include "controls/QVTimeFormatter.h"

QVTimeTextField::QVTimeTextField(const QRectF &frame)
    : ZVTextField(frame), m_formatter(std::make_shared<QVTimeFormatter>())
{
    setFormatter(m_formatter);
}

QVTimeTextField::~QVTimeTextField() = default;

bool QVTimeTextField::hoursLeadingZero() const
{
    return m_formatter->hoursLeadingZero();
}

void QVTimeTextField::setHoursLeadingZero(bool on)
{
    m_formatter->setHoursLeadingZero(on);
}

bool QVTimeTextField::isTimeStringValid(const QString &text) const
{
    return QVTimeFormatter::isTimeStringValid(text);
}

int64_t QVTimeTextField::integerValue() const
{
    return QVTimeFormatter::secondsFromString(text());
}

void QVTimeTextField::setIntegerValue(int64_t seconds)
{
    setText(m_formatter->stringForObjectValue(QVariant::fromValue<qint64>(seconds)));
}

bool QVTimeTextField::textIsValid() const
{
    return isTimeStringValid(text());
}

bool QVTimeTextField::doCommandBySelector(const QByteArray &command)
{
    // If the base handler's work destroys the field, the guard turns null and the method returns
    // before it touches a member.
    QPointer<QVTimeTextField> self(this);
    const bool handled = ZVTextField::doCommandBySelector(command);
    if (handled || !self)
        return true;
    // The base class has left the command unhandled here, so a true result claims the key and
    // keeps the field in editing.
    const bool endsEditing = command == "insertNewline:" || command == "insertTab:" || command == "insertBacktab:";
    // Handled here means: the field keeps editing, as with a refused value.
    return endsEditing && isEditing() && !textIsValid();
}

bool QVTimeTextField::resignFirstResponder()
{
    if (isEditing() && !textIsValid())
        return false;
    return ZVTextField::resignFirstResponder();
}
