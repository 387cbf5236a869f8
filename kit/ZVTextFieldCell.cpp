/*
 * Builds styled text from a plain string and the field's look at the moment of the call, and hands
 * the same shadow to the editor while the field is edited. The field is borrowed, not owned.
 */
#include "kit/ZVTextFieldCell.h"

#include "platform/graphics/Shadow.h"
#include "platform/ui/TextField.h"

ZVTextFieldCell::ZVTextFieldCell(platform::TextField *field)
    : m_field(field)
{
}

platform::StyledText ZVTextFieldCell::createAttributedStringFromString(const QString &string) const
{
    platform::TextAttributes attributes;
    if (m_field) {
        attributes.font = m_field->font();
        attributes.color = m_field->textColor();
        attributes.alignment = m_field->alignment();
    }
    // An offset of 0 still gives the text a shadow here, while updateTextStyle() gives the editor
    // none.
    if (m_shadowColor)
        attributes.shadow = platform::Shadow(QSizeF(0, m_yShadowOffset), 0, m_shadowColor);
    return platform::StyledText(string.isNull() ? QString(QLatin1String("")) : string, attributes);
}

void ZVTextFieldCell::updateTextStyle(platform::TextField *editorOwner) const
{
    // Returning early leaves the editor's present shadow as it is; nothing is cleared.
    if (!editorOwner || !editorOwner->currentEditor() || !m_shadowColor || m_yShadowOffset == 0)
        return;
    editorOwner->setEditorShadow(platform::Shadow(QSizeF(0, m_yShadowOffset), 0, m_shadowColor));
}

void ZVTextFieldCell::selectWithFrame(platform::TextField *editorOwner) const
{
    updateTextStyle(editorOwner);
}

void ZVTextFieldCell::setPlaceholderString(const QString &string)
{
    if (!m_field)
        return;
    // A null string clears the placeholder, while an empty one is still styled and set.
    if (string.isNull()) {
        m_field->setPlaceholderAttributedString(platform::StyledText());
        return;
    }
    m_field->setPlaceholderAttributedString(createAttributedStringFromString(string));
}
