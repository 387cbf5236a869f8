#pragma once

#include <QChar>
#include <QString>
#include <QVariant>
#include <functional>

namespace platform {

// What a text field asks of the formatter attached to it: the text for a
// value, the value for a text, and whether a proposed edit may stand.
class Formatter {
public:
    // A stretch of text by UTF-16 index and length.
    struct Range {
        int location = 0;
        int length = 0;
        bool operator==(const Range &) const = default;
    };

    // A proposed edit: the field's text after the change and the selection
    // that would follow. The formatter may hand back a text and selection of
    // its own (handedBack = true) for the field to show instead.
    struct ProposedEdit {
        QString text;
        Range selection;
        bool handedBack = false;
    };

    // The key event that text editing is handling while it asks a formatter:
    // a key-down or key-up and its characters, where Backspace reads U+007F
    // and forward delete U+F728, as the formatters of this system expect.
    struct KeyEvent {
        enum Type { None, KeyDown, KeyUp };
        Type type = None;
        QString characters;
    };

    virtual ~Formatter();

    // The text that shows a value; a null text when the value cannot be shown.
    virtual QString stringForObjectValue(const QVariant &value) const = 0;
    // Reads a text into a value; false (with an error text when asked for
    // one) when the text does not read.
    virtual bool getObjectValue(QVariant *value, const QString &text, QString *errorDescription) const = 0;

    // Whether a field shows the text of the value it read from the user's
    // text once editing ends ("90" typed into a duration shows as "1:30").
    // Off by default: the number fields read their text themselves.
    virtual bool normalizesEditedText() const;

    // A value that reads but is unusual enough to be a slip of the keys
    // (a rate above 100 %) is asked about before a field takes it: the
    // question to ask, or a null text for a value taken without one.
    virtual QString questionForObjectValue(const QVariant &value, const QString &text) const;

    virtual bool isPartialStringValidationEnabled() const;
    // Answers true to let the edit stand as proposed. Answers false to
    // refuse it (the field keeps its text from before the edit) unless a text
    // was handed back in `proposed`, which the field then shows with the
    // handed-back selection. The default accepts every edit.
    virtual bool isPartialStringValid(ProposedEdit *proposed, const QString &originalString, Range originalSelection,
                                      QString *errorDescription) const;

    // The key event being handled (type None outside key handling). The
    // editing glue records the keys it sees; the application may install a
    // provider of its own current event instead.
    static KeyEvent currentKeyEvent();
    static void setCurrentKeyEvent(const KeyEvent &event);
    static void setCurrentKeyEventProvider(std::function<KeyEvent()> provider);
};

} // namespace platform
