#pragma once

#include "platform/graphics/Font.h"

namespace platform {

// Converts fonts: the same font at another size, or its bold or italic face.
class FontManager {
public:
    static Font convertFont(const Font &font, double toSize);
    // The face of the same family with the trait added or removed; the font
    // itself when the family has no such face.
    static Font convertFontToHaveTrait(const Font &font, Font::Trait trait);
    static Font convertFontToNotHaveTrait(const Font &font, Font::Trait trait);
};

} // namespace platform
