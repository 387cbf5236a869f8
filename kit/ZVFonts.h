#pragma once

#include <QString>
#include <QStringList>

#include "platform/graphics/Font.h"

// Activates the font files of the "fonts" resource folder for this process
// (not its subfolders), then checks that each required font, in order, is
// available; the check stops at the first missing one. On failure the error,
// when given, receives the message. Without required fonts the check is skipped.
bool loadLocalFonts(QString *error, const QStringList *requiredFonts);
// The same for a given fonts folder.
bool loadLocalFontsFromFolder(const QString &fontsFolder, QString *error, const QStringList *requiredFonts);

// The application's named fonts at whole point sizes. The first request of the
// run activates the fonts folder; a font that cannot be had is replaced by the
// system font of the same size.
class ZVFonts {
public:
    ZVFonts() = delete;

    static void initializeFonts();
    static bool fontsInitialized();
    // The PostScript names that must be available after activation, in order.
    static QStringList requiredFonts();

    static platform::Font myriadProBoldWithSize(int size);
    static platform::Font myriadProRegularWithSize(int size);
    static platform::Font myriadProItalicWithSize(int size);
    static platform::Font myriadProSemiboldItalicWithSize(int size);
    static platform::Font myriadProSemiboldWithSize(int size);
    static platform::Font georgiaWithSize(int size);
    static platform::Font georgiaItalicWithSize(int size);
    static platform::Font georgiaBoldWithSize(int size);
    static platform::Font georgiaBoldItalicWithSize(int size);
    static platform::Font helveticaWithSize(int size);
    static platform::Font helveticaBoldWithSize(int size);
    static platform::Font helveticaObliqueSize(int size);
    static platform::Font lucidaGrandeWithSize(int size);
    static platform::Font lucidaGrandeBoldWithSize(int size);
    static platform::Font arialHebrewWithSize(int size);
    static platform::Font bloklettersViltstiftWithSize(int size);

private:
    static platform::Font named(const char *name, int size);
};
