/*
 * Hides typed text by masking it in the editor found at construction, in the editor of each
 * editing session and in the field's own drawing. Copy and cut are refused, while other actions go
 * on to TextField.
 */
#include "platform/ui/SecureTextField.h"

#include "platform/graphics/StyledText.h"

#include <QLineEdit>

namespace platform {

namespace {

bool revealsText(const QByteArray &action)
{
    return action == "copy:" || action == "cut:";
}

} // namespace

SecureTextField::SecureTextField(const QRectF &frame) : TextField(frame)
{
    // The field's own editor: the one line edit it holds.
    if (auto *editor = findChild<QLineEdit *>())
        editor->setEchoMode(QLineEdit::Password);
}

SecureTextField::~SecureTextField() = default;

bool SecureTextField::respondsToAction(const QByteArray &action) const
{
    return !revealsText(action) && TextField::respondsToAction(action);
}

bool SecureTextField::performAction(const QByteArray &action, QObject *sender)
{
    // Refused here too, since a caller can perform an action without first asking
    // respondsToAction().
    if (revealsText(action))
        return false;
    return TextField::performAction(action, sender);
}

void SecureTextField::editingSessionDidStart()
{
    TextField::editingSessionDidStart();
    if (QLineEdit *editor = currentEditor()) {
        editor->setEchoMode(QLineEdit::Password);
        editor->setDragEnabled(false);
    }
}

void SecureTextField::drawTextInRect(const QRectF &rect)
{
    const QString typed = stringValue();
    if (typed.isEmpty()) {
        TextField::drawTextInRect(rect);
        return;
    }
    TextAttributes attributes;
    attributes.font = font();
    attributes.color = textColor();
    attributes.alignment = alignment();
    attributes.lineBreakMode = lineBreakMode();
    // One bullet stands for each UTF-16 unit, so a character stored as a surrogate pair shows as
    // two.
    StyledText(QString(typed.size(), bullet()), attributes).drawInRect(rect);
}

} // namespace platform
