/*
 * Shows white shadowed text at rest and a black-on-white editor while the text is edited.
 * setStringValue() puts font, colour and shadow into the text itself; starting an edit recolours
 * the field and its line editor, and ending one sends the text through setStringValue() again. The
 * editor is placed at the start of an edit and after each setFrame().
 */
#include "kit/FHNoBackgroundTextFieldCell.h"

#include <QLineEdit>
#include <QPalette>

#include "kit/ZVFonts.h"
#include "platform/graphics/Shadow.h"
#include "platform/graphics/StyledText.h"

using platform::Color;

FHNoBackgroundTextFieldCell::FHNoBackgroundTextFieldCell(const QRectF &frame) : TextField(frame)
{
    setFont(ZVFonts::myriadProRegularWithSize(12));
    setTextColor(Color::deviceWhite(1, 1));
    setBordered(false);
    setBezeled(false);
    setDrawsBackground(false);
    TextField::setBackgroundColor(Color::deviceWhite(1, 1));
    setStringValue(QString());
}

FHNoBackgroundTextFieldCell::~FHNoBackgroundTextFieldCell() = default;

void FHNoBackgroundTextFieldCell::setStringValue(const QString &text)
{
    platform::TextAttributes attributes;
    attributes.font = ZVFonts::myriadProRegularWithSize(12);
    attributes.color = Color::deviceWhite(1, 1);
    attributes.shadow = platform::Shadow(QSizeF(0, -1), 0, Color::black());
    // The alignment is read at this moment and becomes part of the text.
    attributes.alignment = alignment();
    setAttributedStringValue(platform::StyledText(text, attributes));
}

void FHNoBackgroundTextFieldCell::drawTextInRect(const QRectF &rect)
{
    TextField::drawTextInRect(rect.translated(0, 3));
}

QRectF FHNoBackgroundTextFieldCell::editingFrame() const
{
    const QRectF b = bounds();
    // Bounds of 100 by 22 at the origin give an editor at y 3, 16 high.
    return QRectF(b.x(), b.y() + 3, b.width(), b.height() - 6);
}

void FHNoBackgroundTextFieldCell::placeEditor()
{
    if (QLineEdit *editor = currentEditor())
        editor->setGeometry(editingFrame().toRect());
}

void FHNoBackgroundTextFieldCell::editingSessionDidStart()
{
    // The base call runs first, so the colours and frame set below replace what it gave the
    // editor.
    TextField::editingSessionDidStart();
    // The editor starts with plain black text on white, without a shadow.
    setTextColor(Color::black());
    if (QLineEdit *editor = currentEditor()) {
        QPalette palette = editor->palette();
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Base, Qt::white);
        editor->setPalette(palette);
        editor->setAutoFillBackground(true);
        editor->setFrame(false);
    }
    placeEditor();
}

void FHNoBackgroundTextFieldCell::setFrame(const QRectF &frame)
{
    TextField::setFrame(frame);
    placeEditor();
}

void FHNoBackgroundTextFieldCell::textDidEndEditing(TextMovement movement)
{
    // The edited text takes the cell's own look again.
    setStringValue(stringValue());
    // Called last, so the base class already finds the rebuilt text.
    TextField::textDidEndEditing(movement);
}
