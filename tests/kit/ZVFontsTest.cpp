#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "kit/ZVFonts.h"
#include "platform/foundation/Resources.h"

namespace {

// The children below see no font of the system, only the ones they add, and
// keep the font cache they write in a folder of their own: each is run in a
// process of its own (gtest's re-run of this program) in which nothing has
// asked for a font yet, so the setting is read when the first font is.
class FontsOfTheirOwn {
public:
    FontsOfTheirOwn()
    {
        QFile configuration(m_folder.filePath(QStringLiteral("fonts.conf")));
        if (configuration.open(QIODevice::WriteOnly))
            configuration.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%1</cachedir></fontconfig>\n")
                                    .arg(m_folder.filePath(QStringLiteral("cache")).toHtmlEscaped())
                                    .toUtf8());
        qputenv("FONTCONFIG_FILE", QFile::encodeName(configuration.fileName()));
    }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

int activateOnFirstRequest()
{
    const FontsOfTheirOwn fonts;
    QStringList wrong;
    if (ZVFonts::fontsInitialized())
        wrong << QStringLiteral("active before the first request");
    const platform::Font font = ZVFonts::myriadProRegularWithSize(13);
    if (!ZVFonts::fontsInitialized())
        wrong << QStringLiteral("not active after it");
    if (font.pointSize() != 13 || font.fontName() != QLatin1String("MyriadPro-Regular")
        || font.familyName() != QLatin1String("Open Sans"))
        wrong << QStringLiteral("got %1 (%2) at %3").arg(font.fontName(), font.familyName()).arg(font.pointSize());
    // Later requests find the fonts without activating anything again.
    const int families = QFontDatabase::families().size();
    if (ZVFonts::georgiaBoldWithSize(9).familyName() != QLatin1String("C059"))
        wrong << QStringLiteral("Georgia-Bold is not C059");
    if (QFontDatabase::families().size() != families)
        wrong << QStringLiteral("a later request activated fonts again");
    // Asked before any other font, the folder came whole, through the font
    // configuration, which wrote its cache for the next launch: no file was
    // added by itself.
    if (QFontDatabase::removeAllApplicationFonts())
        wrong << QStringLiteral("the fonts were added file by file");
    if (QDir(fonts.path() + QStringLiteral("/cache")).entryList(QDir::Files).isEmpty())
        wrong << QStringLiteral("no font cache was written");
    fprintf(stderr, "%s\n", qPrintable(wrong.join(QStringLiteral("; "))));
    return wrong.isEmpty() ? 0 : 1;
}

// A folder that does not bring the fonts it must hold, once added whole, has
// its files added one by one: the way that works even after the fonts were
// first listed, when a folder added whole stays unseen.
int addFolderWithoutTheRequiredFonts()
{
    const FontsOfTheirOwn fonts;
    QStringList wrong;
    QTemporaryDir dir;
    const QStringList required = {QStringLiteral("MyriadPro-Regular"), QStringLiteral("NoSuch-Font")};
    const QString font = QDir(platform::Resources::path(QStringLiteral("fonts"))).filePath(QStringLiteral("OpenSans-Regular.ttf"));
    if (!QFile::copy(font, dir.filePath(QStringLiteral("OpenSans-Regular.ttf"))))
        wrong << QStringLiteral("no font to copy");
    QString error;
    if (loadLocalFontsFromFolder(dir.path(), &error, &required))
        wrong << QStringLiteral("a missing font was found");
    if (error != QLatin1String("Required font not found: NoSuch-Font"))
        wrong << error;
    if (!QFontDatabase::removeAllApplicationFonts())
        wrong << QStringLiteral("no file was added by itself");
    fprintf(stderr, "%s\n", qPrintable(wrong.join(QStringLiteral("; "))));
    return wrong.isEmpty() ? 0 : 1;
}

} // namespace

// The folder is activated once per process, for every window of it.
TEST(ZVFonts, TheFirstRequestActivatesTheFolderOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(activateOnFirstRequest()), ::testing::ExitedWithCode(0), "");
    // In this process too, whatever ran before, a request leaves the folder active.
    ZVFonts::myriadProRegularWithSize(13);
    EXPECT_TRUE(ZVFonts::fontsInitialized());
}

TEST(ZVFonts, AFolderWithoutTheRequiredFontsIsAddedFileByFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(addFolderWithoutTheRequiredFonts()), ::testing::ExitedWithCode(0), "");
}


TEST(ZVFonts, AliasedFontsAndTheSystemFontFallback)
{
    struct Case {
        platform::Font font;
        const char *name;
    };
    const Case cases[] = {
        {ZVFonts::myriadProBoldWithSize(12), "MyriadPro-Bold"},
        {ZVFonts::myriadProSemiboldWithSize(12), "MyriadPro-Semibold"},
        {ZVFonts::myriadProItalicWithSize(12), "MyriadPro-It"},
        {ZVFonts::myriadProSemiboldItalicWithSize(12), "MyriadPro-SemiboldIt"},
        {ZVFonts::georgiaWithSize(12), "Georgia"},
        {ZVFonts::georgiaItalicWithSize(12), "Georgia-Italic"},
        {ZVFonts::georgiaBoldItalicWithSize(12), "Georgia-BoldItalic"},
        {ZVFonts::helveticaWithSize(12), "Helvetica"},
        {ZVFonts::helveticaBoldWithSize(12), "Helvetica-Bold"},
        {ZVFonts::helveticaObliqueSize(12), "Helvetica-Oblique"},
        {ZVFonts::lucidaGrandeWithSize(12), "LucidaGrande"},
        {ZVFonts::lucidaGrandeBoldWithSize(12), "LucidaGrande-Bold"},
        {ZVFonts::bloklettersViltstiftWithSize(12), "Blokletters-Viltstift"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.font.fontName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.font.pointSize(), 12);
        EXPECT_FALSE(c.font.isSystemFont()) << c.name;
    }
    // No substitute is carried for Arial Hebrew: the system font of the same size.
    if (!platform::Font::isAvailable(QStringLiteral("ArialHebrew"))) {
        EXPECT_EQ(ZVFonts::arialHebrewWithSize(11), platform::Font::systemFont(11));
    }
}

TEST(ZVFonts, LoadingReportsTheFirstProblem)
{
    QString error;
    EXPECT_FALSE(loadLocalFontsFromFolder(QStringLiteral("/nonexistent/fonts"), &error, nullptr));
    EXPECT_EQ(error, QStringLiteral("Failed to load fonts! Font folder not found..."));
    // Without a place for the error, the failure is still reported.
    EXPECT_FALSE(loadLocalFontsFromFolder(QStringLiteral("/nonexistent/fonts"), nullptr, nullptr));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    error.clear();
    EXPECT_TRUE(loadLocalFontsFromFolder(dir.path(), &error, nullptr));
    EXPECT_TRUE(error.isEmpty());

    const QStringList required = {QStringLiteral("MyriadPro-Regular"), QStringLiteral("NoSuch-Font"),
                                  QStringLiteral("Other-Missing")};
    EXPECT_FALSE(loadLocalFontsFromFolder(dir.path(), &error, &required));
    EXPECT_EQ(error, QStringLiteral("Required font not found: NoSuch-Font"));

    // A damaged font file fails the activation; a file in a subfolder is not looked at.
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    QFile nested(dir.filePath(QStringLiteral("sub/broken.ttf")));
    ASSERT_TRUE(nested.open(QIODevice::WriteOnly));
    nested.write("not a font");
    nested.close();
    EXPECT_TRUE(loadLocalFontsFromFolder(dir.path(), &error, nullptr));
    QFile broken(dir.filePath(QStringLiteral("broken.ttf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font");
    broken.close();
    EXPECT_FALSE(loadLocalFontsFromFolder(dir.path(), &error, nullptr));
    EXPECT_EQ(error, QStringLiteral("Failed to acivate fonts!"));

    // The application's own folder holds every required font.
    const QStringList all = ZVFonts::requiredFonts();
    error.clear();
    EXPECT_TRUE(loadLocalFonts(&error, &all)) << error.toStdString();
}

// With the application's folder active a family lists its styles in another
// order (DejaVu Sans: "Oblique" before "Book"); a name for an upright face
// still gets an upright one, and an oblique style serves a slanted name.
TEST(ZVFonts, UprightNamesGetUprightFacesAndSlantedNamesSlantedOnes)
{
    ZVFonts::initializeFonts();
    struct Case {
        platform::Font font;
        bool leans;
    };
    const Case cases[] = {
        {ZVFonts::lucidaGrandeWithSize(12), false},    {ZVFonts::helveticaWithSize(12), false},
        {ZVFonts::helveticaObliqueSize(12), true},     {ZVFonts::myriadProRegularWithSize(12), false},
        {ZVFonts::myriadProItalicWithSize(12), true},  {ZVFonts::georgiaItalicWithSize(12), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font.fontName().toStdString());
        ASSERT_FALSE(c.font.isNull());
        const QFont face = QFontDatabase::font(c.font.familyName(), c.font.styleName(), 12);
        EXPECT_EQ(face.style() != QFont::StyleNormal, c.leans) << c.font.styleName().toStdString();
        EXPECT_EQ(c.font.isItalic(), c.leans);
    }
}

// DejaVu Sans holds its condensed faces under its own name (fonts-dejavu-extra),
// listed before some of the faces of normal width ("Condensed Bold Oblique"
// before "Bold Oblique"): a name or a font of the family still gets its face of
// normal width.
TEST(ZVFonts, PlainNamesGetFacesOfNormalWidth)
{
    ZVFonts::initializeFonts();
    const QString family = QStringLiteral("DejaVu Sans");
    ASSERT_TRUE(QFontDatabase::styles(family).contains(QStringLiteral("Condensed Bold Oblique")))
        << "no condensed face of DejaVu Sans is installed (build.sh installs fonts-dejavu-extra)";
    QFont boldOblique(family);
    boldOblique.setWeight(QFont::Bold);
    boldOblique.setItalic(true);
    QFont oblique(family);
    oblique.setItalic(true);
    struct Case {
        platform::Font font;
        const char *style;
    };
    const Case cases[] = {
        {ZVFonts::lucidaGrandeWithSize(12), "Book"},
        {ZVFonts::lucidaGrandeBoldWithSize(12), "Bold"},
        {platform::Font::fromQFont(boldOblique, 12), "Bold Oblique"},
        {platform::Font::fromQFont(oblique, 12), "Oblique"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font.fontName().toStdString());
        ASSERT_FALSE(c.font.isNull());
        EXPECT_EQ(c.font.familyName(), family);
        EXPECT_EQ(c.font.styleName(), QString::fromLatin1(c.style));
    }
}
