/*
 * Swaps a font for its bold, italic or plain sibling by working on its PostScript name. The two
 * trait methods return the font untouched when its traits already fit, and otherwise hand
 * convert() the complete set of traits wanted, not just the change. convert() looks in the face
 * table first, then treats the system font, then tries conventional "Family-Style" names. When no
 * candidate is available the given font comes back, so a caller sees a failed conversion only by
 * comparing.
 */
#include "platform/graphics/FontManager.h"

#include <QStringList>

namespace platform {

namespace {

// The faces of the families the system names, by traits: none, bold, italic, bold italic.
struct FaceSet {
    const char *faces[4];
};
// The first row holding a name wins, so row order matters: "MyriadPro-Bold" is in two rows, and
// taking bold away from it gives "MyriadPro-Regular", not the semibold.
const FaceSet kFaceSets[] = {
    {{"MyriadPro-Regular", "MyriadPro-Bold", "MyriadPro-It", "MyriadPro-BoldIt"}},
    {{"MyriadPro-Semibold", "MyriadPro-Bold", "MyriadPro-SemiboldIt", "MyriadPro-BoldIt"}},
    {{"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
    {{"Georgia", "Georgia-Bold", "Georgia-Italic", "Georgia-BoldItalic"}},
    {{"LucidaGrande", "LucidaGrande-Bold", "LucidaGrande", "LucidaGrande-Bold"}},
};

Font convert(const Font &font, int wantedTraits)
{
    if (font.isNull())
        return font;
    const QString name = font.fontName();
    for (const FaceSet &set : kFaceSets) {
        for (const char *face : set.faces) {
            if (name != QLatin1String(face))
                continue;
            // The trait bits serve as the index: bold (1) and italic (2) together give 3, the bold
            // italic face.
            const Font converted = Font::named(QString::fromLatin1(set.faces[wantedTraits & 3]), font.pointSize());
            return converted.isNull() ? font : converted;
        }
    }
    if (font.isSystemFont())
        return (wantedTraits & Font::Bold) ? Font::boldSystemFont(font.pointSize())
                                           : Font::systemFont(font.pointSize());
    // Any other PostScript-style name: the family part with a conventional style.
    const QString family = name.section(QLatin1Char('-'), 0, 0);
    static const char *const kStyles[4] = {"Regular", "Bold", "Italic", "BoldItalic"};
    // "Foo-Bold" without its bold tries "Foo", "Foo-Regular" and "Foo-Roman"; made italic as well,
    // it tries "Foo-BoldItalic", then "Foo-BoldOblique".
    const QStringList candidates = wantedTraits == 0
        ? QStringList{family, family + QStringLiteral("-Regular"), family + QStringLiteral("-Roman")}
        : QStringList{family + QLatin1Char('-') + QLatin1String(kStyles[wantedTraits & 3]),
                      family + QLatin1Char('-')
                          + QLatin1String(wantedTraits == Font::Italic ? "Oblique" : "BoldOblique")};
    for (const QString &candidate : candidates) {
        const Font converted = Font::named(candidate, font.pointSize());
        if (!converted.isNull())
            return converted;
    }
    return font;
}

} // namespace

Font FontManager::convertFont(const Font &font, double toSize)
{
    return font.withSize(toSize);
}

Font FontManager::convertFontToHaveTrait(const Font &font, Font::Trait trait)
{
    if ((font.traits() & trait) == trait)
        return font;
    return convert(font, font.traits() | trait);
}

Font FontManager::convertFontToNotHaveTrait(const Font &font, Font::Trait trait)
{
    if ((font.traits() & trait) == 0)
        return font;
    return convert(font, font.traits() & ~trait);
}

} // namespace platform
