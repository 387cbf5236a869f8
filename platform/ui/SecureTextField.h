#pragma once

#include "platform/ui/TextField.h"

namespace platform {

// A text field for passwords: every character shows as a bullet, on screen
// and in the editor, and what is typed can be neither copied nor cut (nor
// dragged out); it can still be pasted in.
class SecureTextField : public TextField {
    Q_OBJECT
public:
    explicit SecureTextField(const QRectF &frame = QRectF());
    ~SecureTextField() override;

    // The bullet that stands for each character.
    static QChar bullet() { return QChar(0x2022); }

    bool respondsToAction(const QByteArray &action) const override;
    bool performAction(const QByteArray &action, QObject *sender) override;

protected:
    void editingSessionDidStart() override;
    void drawTextInRect(const QRectF &rect) override;
};

} // namespace platform
