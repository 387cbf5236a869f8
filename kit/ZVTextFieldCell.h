#pragma once

#include <QString>

#include "platform/graphics/Color.h"
#include "platform/graphics/StyledText.h"

namespace platform {
class TextField;
}

// The drawing half of the kit's text field: builds the styled text of a
// string from the field's font, colour and alignment with an optional shadow,
// and gives the shadow to the editor while the field is being edited.
class ZVTextFieldCell {
public:
    explicit ZVTextFieldCell(platform::TextField *field);

    platform::StyledText createAttributedStringFromString(const QString &string) const;
    // The editor gets the shadow when one is set and its offset is not 0.
    void updateTextStyle(platform::TextField *editorOwner) const;
    // Where editing starts; styles the editor.
    void selectWithFrame(platform::TextField *editorOwner) const;
    void setPlaceholderString(const QString &string);

    platform::Color shadowColor() const { return m_shadowColor; }
    void setShadowColor(const platform::Color &color) { m_shadowColor = color; }
    double yShadowOffset() const { return m_yShadowOffset; }
    void setYShadowOffset(double offset) { m_yShadowOffset = offset; }

private:
    platform::TextField *m_field;
    platform::Color m_shadowColor;
    double m_yShadowOffset = -1;
};
