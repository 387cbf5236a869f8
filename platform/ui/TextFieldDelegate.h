#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

class TextField;

// What a text field tells the object that looks after its editing. Every
// hook has a harmless default.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    virtual void controlTextDidBeginEditing(TextField *) {}
    virtual void controlTextDidChange(TextField *) {}
    virtual void controlTextDidEndEditing(TextField *) {}
    // Editing commands by the other platform's names ("insertNewline:",
    // "insertTab:", "insertBacktab:", "cancelOperation:", "moveUp:",
    // "moveDown:"); true when the delegate performed the command itself.
    virtual bool doCommandBySelector(TextField *, const QByteArray &) { return false; }
    // Whether the text of the range (UTF-16 location and length) may be
    // replaced; a refusal drops the whole change.
    virtual bool shouldChangeTextInRange(TextField *, int /*location*/, int /*length*/, const QString &) { return true; }
};

} // namespace platform
