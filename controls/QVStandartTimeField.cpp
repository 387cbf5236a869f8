/*
 * Edits a duration as text, with one formatter turning seconds into text and static parsing
 * turning text back into seconds. Typing is filtered by character, while the whole text is judged
 * only when editing is about to end: both the ending commands and the loss of focus are held back
 * until it is a valid time.
 */
#include "controls/QVStandartTimeField.h"

#include <QPointer>

#include "controls/QVTimeFormatter.h"
#include "kit/ZVTextField.h"
#include "platform/ui/Application.h"

QVStandartTimeField::QVStandartTimeField(const QRectF &frame) : platform::TextField(frame)
{
    commonInit();
}

QVStandartTimeField::~QVStandartTimeField() = default;

void QVStandartTimeField::commonInit()
{
    m_formatter = std::make_shared<QVTimeFormatter>();
    setFormatter(m_formatter);
}

bool QVStandartTimeField::hoursLeadingZero() const
{
    return m_formatter->hoursLeadingZero();
}

// Does not rewrite the text on show; setIntegerValue() uses the new setting the next time it
// formats.
void QVStandartTimeField::setHoursLeadingZero(bool on)
{
    m_formatter->setHoursLeadingZero(on);
}

bool QVStandartTimeField::isTimeStringValid(const QString &text) const
{
    return QVTimeFormatter::isTimeStringValid(text);
}

int64_t QVStandartTimeField::integerValue() const
{
    return QVTimeFormatter::secondsFromString(stringValue());
}

void QVStandartTimeField::setIntegerValue(int64_t seconds)
{
    setStringValue(m_formatter->stringForObjectValue(QVariant::fromValue<qint64>(seconds)));
}

bool QVStandartTimeField::shouldChangeTextInRange(const Range &range, const QString &replacement)
{
    static const ZVTextField::CharacterSet allowed = ZVTextField::hourCharacters();
    // One unwanted character refuses the whole replacement, so pasting "1:3x" inserts nothing. A
    // deletion has an empty replacement and goes straight to the base class.
    for (QChar c : replacement) {
        if (!allowed.contains(c)) {
            if (platform::Application *app = platform::Application::existing())
                app->beep();
            return false;
        }
    }
    return platform::TextField::shouldChangeTextInRange(range, replacement);
}

bool QVStandartTimeField::doCommandBySelector(const QByteArray &command)
{
    QPointer<QVStandartTimeField> self(this);
    // The base class goes first, and its handling may delete the field; true is then returned
    // without touching any member.
    if (platform::TextField::doCommandBySelector(command) || !self)
        return true;
    const bool endsEditing = command == "insertNewline:" || command == "insertTab:" || command == "insertBacktab:";
    // Returning true reports the command as handled, so Return, Tab or Backtab leaves the user in
    // a field whose text is not valid.
    return endsEditing && isEditing() && !isTimeStringValid(stringValue());
}

bool QVStandartTimeField::resignFirstResponder()
{
    // Only a field being edited holds on to the focus; invalid text alone does not trap it.
    if (isEditing() && !isTimeStringValid(stringValue()))
        return false;
    return platform::TextField::resignFirstResponder();
}
