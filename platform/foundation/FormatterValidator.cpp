/*
 * Sits between a line edit and its formatter. Change signals keep a copy of the field's text and
 * selection, the event filter records which key is being handled, and validation then gives the
 * formatter the proposed edit beside that copy. The outcome is acceptance, a replacement text with
 * a caret, or a refusal that is stored and signalled.
 */
#include "platform/foundation/FormatterValidator.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace platform {

FormatterValidator *FormatterValidator::attach(QLineEdit *lineEdit, std::shared_ptr<const Formatter> formatter)
{
    if (!lineEdit)
        return nullptr;
    auto *validator = new FormatterValidator(lineEdit, std::move(formatter));
    lineEdit->setValidator(validator);
    return validator;
}

FormatterValidator::FormatterValidator(QLineEdit *lineEdit, std::shared_ptr<const Formatter> formatter)
    : QValidator(lineEdit), m_lineEdit(lineEdit), m_watched(lineEdit), m_formatter(std::move(formatter))
{
    // Seeds the copy before any signal can arrive, so the first edit already has a state to be
    // compared with.
    rememberState();
    // The line edit signals after each change is complete (after validation),
    // so the state remembered is always the one before the next edit.
    connect(lineEdit, &QLineEdit::textChanged, this, &FormatterValidator::rememberState);
    connect(lineEdit, &QLineEdit::cursorPositionChanged, this, &FormatterValidator::rememberState);
    connect(lineEdit, &QLineEdit::selectionChanged, this, &FormatterValidator::rememberState);
    lineEdit->installEventFilter(this);
}

void FormatterValidator::rememberState()
{
    if (!m_lineEdit)
        return;
    m_text = m_lineEdit->text();
    // With "12345" in the field and "234" selected this stores {1, 3}; with nothing selected and
    // the caret after the "2" it stores {2, 0}.
    if (m_lineEdit->hasSelectedText())
        m_selection = {m_lineEdit->selectionStart(), static_cast<int>(m_lineEdit->selectedText().size())};
    else
        m_selection = {m_lineEdit->cursorPosition(), 0};
}

bool FormatterValidator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<const QKeyEvent *>(event);
            Formatter::KeyEvent current;
            current.type = event->type() == QEvent::KeyPress ? Formatter::KeyEvent::KeyDown : Formatter::KeyEvent::KeyUp;
            if (key->key() == Qt::Key_Backspace)
                current.characters = QString(QChar(0x007F));
            else if (key->key() == Qt::Key_Delete)
                current.characters = QString(QChar(0xF728));
            else
                current.characters = key->text();
            Formatter::setCurrentKeyEvent(current);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            // These edits have no key behind them; clearing the record keeps the previous key from
            // being taken for their cause.
            Formatter::setCurrentKeyEvent({});
            break;
        default:
            break;
        }
    }
    // Recording consumes nothing: the event goes on to the line edit.
    return QValidator::eventFilter(watched, event);
}

QValidator::State FormatterValidator::validate(QString &input, int &pos) const
{
    // Text set by code resets the line edit's undo state, so it is never
    // "modified" while validated; the user's edits always are.
    if (!m_formatter || !m_lineEdit || !m_formatter->isPartialStringValidationEnabled() || !m_lineEdit->isModified()
        || input == m_text)
        return Acceptable;

    Formatter::ProposedEdit proposed;
    proposed.text = input;
    proposed.selection = {pos, 0};
    QString error;
    if (m_formatter->isPartialStringValid(&proposed, m_text, m_selection, &error))
        return Acceptable;
    if (proposed.handedBack) {
        input = proposed.text;
        // The validator interface takes back a caret alone, so the location is what counts. It is
        // held within the new text: 7 in a text of 4 characters becomes 4.
        pos = std::clamp(proposed.selection.location, 0, static_cast<int>(input.size()));
        return Acceptable;
    }
    // Kept until the next refusal; accepted edits do not clear it.
    m_lastError = error;
    Q_EMIT partialStringRefused(error);
    return Invalid;
}

} // namespace platform
