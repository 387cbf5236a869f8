#include "kit/ZVFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#include <algorithm>

#include "platform/foundation/Resources.h"
#include "platform/foundation/StringTable.h"

namespace {

// Read and written on the main thread only, like every font request.
bool g_fontsInitialized = false;

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool isFontFile(const QFileInfo &file)
{
    static const QStringList kSuffixes = {QStringLiteral("ttf"), QStringLiteral("otf"), QStringLiteral("ttc"),
                                          QStringLiteral("otc"), QStringLiteral("pfb"), QStringLiteral("pfa"),
                                          QStringLiteral("t1")};
    return kSuffixes.contains(file.suffix().toLower());
}

} // namespace

bool loadLocalFonts(QString *error, const QStringList *requiredFonts)
{
    if (platform::Resources::folders().isEmpty())
        return fail(error, platform::localized(QStringLiteral("Failed to load fonts! no resource path...")));
    const QString folder = platform::Resources::path(QStringLiteral("fonts"));
    if (folder.isEmpty())
        return fail(error, platform::localized(QStringLiteral("Failed to load fonts! Font folder not found...")));
    return loadLocalFontsFromFolder(folder, error, requiredFonts);
}

namespace {

// Whether the folder holds font files alone, none of them in a subfolder:
// then adding the folder whole adds exactly the fonts adding each file would.
bool holdsFontFilesAlone(const QString &fontsFolder)
{
    const QFileInfoList entries = QDir(fontsFolder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    return !entries.isEmpty()
        && std::all_of(entries.cbegin(), entries.cend(),
                       [](const QFileInfo &entry) { return entry.isFile() && entry.isReadable() && isFontFile(entry); });
}

bool requiredFontsAvailable(const QStringList &requiredFonts)
{
    return std::all_of(requiredFonts.cbegin(), requiredFonts.cend(),
                       [](const QString &name) { return platform::Font::isAvailable(name); });
}

} // namespace

bool loadLocalFontsFromFolder(const QString &fontsFolder, QString *error, const QStringList *requiredFonts)
{
    const QFileInfo info(fontsFolder);
    if (fontsFolder.isEmpty() || !info.exists())
        return fail(error, platform::localized(QStringLiteral("Failed to load fonts! Font folder not found...")));

    // A folder of fonts alone is added whole, which the font cache serves on
    // later launches without reading the files again. That is only known to
    // have worked when the fonts it must hold are then found: before the first
    // font request. Otherwise each file is added.
    if (info.isDir() && requiredFonts && !requiredFonts->isEmpty() && holdsFontFilesAlone(fontsFolder)
        && platform::Font::addFontFolder(info.absoluteFilePath())) {
        platform::Font::clearCache();
        if (requiredFontsAvailable(*requiredFonts))
            return true;
    }

    // Only the folder's own files: fonts in subfolders stay inactive. The fonts
    // are added to this process alone; nothing is installed for the user.
    bool activated = true;
    if (info.isDir()) {
        const QFileInfoList files =
            QDir(fontsFolder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &file : files) {
            if (!isFontFile(file))
                continue;
            if (QFontDatabase::addApplicationFont(file.absoluteFilePath()) < 0)
                activated = false;
        }
    }
    platform::Font::clearCache();
    if (!activated)
        return fail(error, QStringLiteral("Failed to acivate fonts!"));

    if (!requiredFonts)
        return true;
    for (const QString &name : *requiredFonts) {
        if (!platform::Font::isAvailable(name))
            return fail(error, QStringLiteral("Required font not found: %1").arg(name));
    }
    return true;
}

void ZVFonts::initializeFonts()
{
    if (g_fontsInitialized)
        return;
    // Set first: the activation is tried once per run, whatever its outcome.
    g_fontsInitialized = true;
    QString error;
    const QStringList required = requiredFonts();
    loadLocalFonts(&error, &required);
}

bool ZVFonts::fontsInitialized()
{
    return g_fontsInitialized;
}

QStringList ZVFonts::requiredFonts()
{
    return {QStringLiteral("MyriadPro-Bold"),     QStringLiteral("MyriadPro-Regular"),
            QStringLiteral("MyriadPro-Semibold"), QStringLiteral("MyriadPro-SemiboldIt"),
            QStringLiteral("MyriadPro-It"),       QStringLiteral("Georgia"),
            QStringLiteral("Georgia-Italic"),     QStringLiteral("Georgia-Bold"),
            QStringLiteral("Georgia-BoldItalic")};
}

platform::Font ZVFonts::named(const char *name, int size)
{
    initializeFonts();
    const platform::Font font = platform::Font::named(QString::fromLatin1(name), double(size));
    return font.isNull() ? platform::Font::systemFont(double(size)) : font;
}

platform::Font ZVFonts::myriadProBoldWithSize(int size) { return named("MyriadPro-Bold", size); }
platform::Font ZVFonts::myriadProRegularWithSize(int size) { return named("MyriadPro-Regular", size); }
platform::Font ZVFonts::myriadProItalicWithSize(int size) { return named("MyriadPro-It", size); }
platform::Font ZVFonts::myriadProSemiboldItalicWithSize(int size) { return named("MyriadPro-SemiboldIt", size); }
platform::Font ZVFonts::myriadProSemiboldWithSize(int size) { return named("MyriadPro-Semibold", size); }
platform::Font ZVFonts::georgiaWithSize(int size) { return named("Georgia", size); }
platform::Font ZVFonts::georgiaItalicWithSize(int size) { return named("Georgia-Italic", size); }
platform::Font ZVFonts::georgiaBoldWithSize(int size) { return named("Georgia-Bold", size); }
platform::Font ZVFonts::georgiaBoldItalicWithSize(int size) { return named("Georgia-BoldItalic", size); }
platform::Font ZVFonts::helveticaWithSize(int size) { return named("Helvetica", size); }
platform::Font ZVFonts::helveticaBoldWithSize(int size) { return named("Helvetica-Bold", size); }
platform::Font ZVFonts::helveticaObliqueSize(int size) { return named("Helvetica-Oblique", size); }
platform::Font ZVFonts::lucidaGrandeWithSize(int size) { return named("LucidaGrande", size); }
platform::Font ZVFonts::lucidaGrandeBoldWithSize(int size) { return named("LucidaGrande-Bold", size); }
platform::Font ZVFonts::arialHebrewWithSize(int size) { return named("ArialHebrew", size); }
platform::Font ZVFonts::bloklettersViltstiftWithSize(int size) { return named("Blokletters-Viltstift", size); }
