#pragma once

#include "platform/foundation/Formatter.h"

#include <QPointer>
#include <QValidator>
#include <memory>

class QLineEdit;

namespace platform {

// Lets a formatter judge every edit the user makes in a line edit, the way
// text fields with a partial-string-validating formatter behave: the
// formatter sees the proposed text and selection together with the text and
// selection from before the edit, and may accept the edit, refuse it (the
// field keeps its text) or hand back a text and caret of its own.
//
// Only the user's edits are judged; text set by code is taken as it is.
// While attached, the validator also records the key events the line edit
// receives as the formatters' current key event.
class FormatterValidator : public QValidator {
    Q_OBJECT
public:
    // Attaches a validator (owned by the line edit) and returns it.
    static FormatterValidator *attach(QLineEdit *lineEdit, std::shared_ptr<const Formatter> formatter);

    const Formatter *formatter() const { return m_formatter.get(); }
    // The error text of the last refused edit (null when none was given).
    QString lastErrorDescription() const { return m_lastError; }

    State validate(QString &input, int &pos) const override;

Q_SIGNALS:
    // An edit was refused; the text is the formatter's error description.
    void partialStringRefused(const QString &errorDescription) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FormatterValidator(QLineEdit *lineEdit, std::shared_ptr<const Formatter> formatter);
    void rememberState();

    QPointer<QLineEdit> m_lineEdit;
    // The same line edit as the object whose events are filtered: told
    // apart by address alone, since its events still come while it is
    // destroyed, when it is no longer a line edit to cast to.
    const QObject *m_watched;
    std::shared_ptr<const Formatter> m_formatter;
    // The field as it was before the edit being judged.
    QString m_text;
    Formatter::Range m_selection;
    mutable QString m_lastError;
};

} // namespace platform
