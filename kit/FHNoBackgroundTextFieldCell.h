#pragma once

#include "platform/ui/TextField.h"

// A borderless, bezel-less text field as its cell draws it: white Myriad Pro
// 12 with a black shadow one point below, drawn 3 points lower than the
// field's text would be, and plain black text on white while it is edited
// (in a frame 3 points lower and 6 points shorter). Fields carry their cell's
// drawing here, so the cell is the field.
class FHNoBackgroundTextFieldCell : public platform::TextField {
    Q_OBJECT
public:
    // As the interface file loads it: Myriad Pro Regular 12, no focus ring,
    // white, not bordered, not bezeled, empty.
    explicit FHNoBackgroundTextFieldCell(const QRectF &frame = QRectF());
    ~FHNoBackgroundTextFieldCell() override;

    // Builds the white shadowed text in the field's alignment.
    void setStringValue(const QString &text) override;
    // Always white, whatever colour was set.
    platform::Color backgroundColor() const { return platform::Color::deviceWhite(1, 1); }
    // The rectangle the editor works in while the text is edited.
    QRectF editingFrame() const;
    void setFrame(const QRectF &frame) override;
    void textDidEndEditing(TextMovement movement) override;

protected:
    void drawTextInRect(const QRectF &rect) override;
    void editingSessionDidStart() override;

private:
    void placeEditor();
};
