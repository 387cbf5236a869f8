#include "platform/graphics/Font.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <mutex>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPaintDevice>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "platform/graphics/GraphicsArchiveTypes.h"
#include "platform/graphics/ShapedTextCache.h"

namespace platform {

// Archives can carry the graphics types wherever they are linked in.
[[maybe_unused]] static const bool kFontArchiveTypesRegistered = GraphicsArchiveTypes::registerAll();

struct Font::Metrics {
    explicit Metrics(const QFont &font) : metrics(font, Font::referenceDevice()) {}
    // Measured when first asked for: measuring loads the face at the size,
    // and many fonts are made for views that are not shown yet.
    const Metrics &measured()
    {
        std::call_once(once, [this] {
            ascent = metrics.ascent();
            descent = metrics.descent();
            leading = std::max(0.0, metrics.leading());
            lineHeight = std::ceil(ascent + descent + leading - 1e-6);
        });
        return *this;
    }
    // Apart, and only when text is cut: a face without the ellipsis (the
    // handwriting one) has Qt look up and load its fallback faces for it.
    double ellipsisWidth()
    {
        std::call_once(ellipsisOnce, [this] { ellipsis = metrics.horizontalAdvance(QChar(0x2026)); });
        return ellipsis;
    }
    std::once_flag once;
    std::once_flag ellipsisOnce;
    QFontMetricsF metrics;
    double ascent = 0;
    double descent = 0;
    double leading = 0;
    double lineHeight = 0;
    double ellipsis = 0;
    quint64 key = 0;
    // The font for the device last drawn on, kept so that Qt keeps its engine.
    int deviceDpi = 0;
    QFont deviceFont;
};

namespace {

struct Face {
    QString family;
    QString style;
};

struct Alias {
    const char *name;
    QFont::Weight weight;
    bool italic;
    // Substitute families, best first.
    std::initializer_list<const char *> families;
};

// The fonts the system names, served by free fonts of the same character:
// Open Sans for Myriad Pro, Nimbus Sans for Helvetica, C059 (else DejaVu
// Serif) for Georgia, DejaVu Sans for Lucida Grande, Humor Sans for the
// handwriting font.
const Alias kAliases[] = {
    {"MyriadPro-Regular", QFont::Normal, false, {"Open Sans"}},
    {"MyriadPro-It", QFont::Normal, true, {"Open Sans"}},
    {"MyriadPro-Semibold", QFont::DemiBold, false, {"Open Sans"}},
    {"MyriadPro-SemiboldIt", QFont::DemiBold, true, {"Open Sans"}},
    {"MyriadPro-Bold", QFont::Bold, false, {"Open Sans"}},
    {"MyriadPro-BoldIt", QFont::Bold, true, {"Open Sans"}},
    {"Helvetica", QFont::Normal, false, {"Nimbus Sans", "Nimbus Sans L"}},
    {"Helvetica-Bold", QFont::Bold, false, {"Nimbus Sans", "Nimbus Sans L"}},
    {"Helvetica-Oblique", QFont::Normal, true, {"Nimbus Sans", "Nimbus Sans L"}},
    {"Helvetica-BoldOblique", QFont::Bold, true, {"Nimbus Sans", "Nimbus Sans L"}},
    {"Georgia", QFont::Normal, false, {"C059", "DejaVu Serif"}},
    {"Georgia-Italic", QFont::Normal, true, {"C059", "DejaVu Serif"}},
    {"Georgia-Bold", QFont::Bold, false, {"C059", "DejaVu Serif"}},
    {"Georgia-BoldItalic", QFont::Bold, true, {"C059", "DejaVu Serif"}},
    {"LucidaGrande", QFont::Normal, false, {"DejaVu Sans"}},
    {"LucidaGrande-Bold", QFont::Bold, false, {"DejaVu Sans"}},
    {"Blokletters-Viltstift", QFont::Normal, false, {"Humor Sans"}},
};

QString squeezed(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            out.append(c.toLower());
    return out;
}

// Whether a style of a family leans: italic, and oblique too (Qt's italic()
// answers no for an oblique style, such as DejaVu Sans Oblique).
bool isSlanted(const QString &family, const QString &style)
{
    return QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal;
}

// How wide a style of a family is, as fontconfig's width (100 is normal):
// a family can hold condensed faces under its own name, DejaVu Sans does, and
// one of them is no face for a name that means the family's plain one.
int widthOf(const QString &family, const QString &style)
{
    const QByteArray familyName = family.toUtf8();
    const QByteArray styleName = style.toUtf8();
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(familyName.constData()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(styleName.constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_STYLE, FC_WIDTH, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
    int width = FC_WIDTH_NORMAL;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        // A face answers to every style name it lists ("Condensed,Book"); the
        // style is the one it gives first, as the font database names it.
        FcChar8 *first = nullptr;
        int faceWidth = FC_WIDTH_NORMAL;
        if (FcPatternGetString(fonts->fonts[i], FC_STYLE, 0, &first) != FcResultMatch
            || QString::fromUtf8(reinterpret_cast<const char *>(first)) != style)
            continue;
        if (FcPatternGetInteger(fonts->fonts[i], FC_WIDTH, 0, &faceWidth) == FcResultMatch)
            width = faceWidth;
        break;
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return width;
}

// The style of a family with the weight and slant, or nothing; of several
// near ones, the one of the width nearest normal, then of the weight nearest.
std::optional<QString> styleWith(const QString &family, int weight, bool italic)
{
    // A family that is not there has no styles. (Not hasFamily: that asks
    // fontconfig to resolve the name as an alias first, a substitution through
    // every rule of its configuration for each call, and its answer would not
    // change what is chosen here.)
    std::vector<std::pair<QString, int>> near; // style, weight distance
    for (const QString &style : QFontDatabase::styles(family)) {
        const int distance = std::abs(QFontDatabase::weight(family, style) - weight);
        // A face a step away is another font (semibold is not bold): only near matches count.
        if (distance <= 50 && isSlanted(family, style) == italic)
            near.emplace_back(style, distance);
    }
    if (near.empty())
        return std::nullopt;
    if (near.size() == 1)
        return near.front().first;
    // Widths are asked only here: most families have one face per weight and slant.
    const auto rank = [&family](const std::pair<QString, int> &candidate) {
        return std::make_pair(std::abs(widthOf(family, candidate.first) - FC_WIDTH_NORMAL), candidate.second);
    };
    auto best = near.cbegin();
    auto bestRank = rank(*best);
    for (auto it = std::next(near.cbegin()); it != near.cend(); ++it) {
        const auto itRank = rank(*it);
        if (itRank < bestRank) {
            best = it;
            bestRank = itRank;
        }
    }
    return best->first;
}

std::optional<Face> resolveAlias(const Alias &alias)
{
    for (const char *family : alias.families) {
        const QString name = QString::fromLatin1(family);
        if (auto style = styleWith(name, alias.weight, alias.italic))
            return Face{name, *style};
    }
    return std::nullopt;
}

// "DejaVuSans-Bold", "OpenSans-SemiboldItalic", "C059-Roman", "NimbusSans".
std::optional<Face> resolvePostScript(const QString &name)
{
    const int dash = name.indexOf(QLatin1Char('-'));
    const QString familyKey = squeezed(dash < 0 ? name : name.left(dash));
    const QString styleKey = dash < 0 ? QString() : squeezed(name.mid(dash + 1));
    if (familyKey.isEmpty())
        return std::nullopt;
    for (const QString &family : QFontDatabase::families()) {
        if (squeezed(family) != familyKey)
            continue;
        const QStringList styles = QFontDatabase::styles(family);
        for (const QString &style : styles) {
            const QString key = squeezed(style);
            if (styleKey.isEmpty() ? (key == u"regular" || key == u"book" || key == u"roman" || key == u"normal")
                                   : key == styleKey)
                return Face{family, style};
        }
        if (styleKey.isEmpty())
            if (auto style = styleWith(family, QFont::Normal, false))
                return Face{family, *style};
    }
    return std::nullopt;
}

QHash<QString, std::optional<Face>> &faceCache()
{
    static QHash<QString, std::optional<Face>> cache;
    return cache;
}

// The fonts Font::named made on the main thread, by name and size.
QHash<QString, Font> &namedFontCache()
{
    static QHash<QString, Font> cache;
    return cache;
}

std::optional<Face> resolve(const QString &name)
{
    auto &cache = faceCache();
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return found.value();
    std::optional<Face> face;
    for (const Alias &alias : kAliases) {
        if (name == QLatin1String(alias.name)) {
            face = resolveAlias(alias);
            break;
        }
    }
    if (!face)
        face = resolvePostScript(name);
    cache.insert(name, face);
    return face;
}

QFont preparedFont(QFont font, double pointSize)
{
    font.setPointSizeF(pointSize > 0 ? pointSize : 12.0);
    // Unhinted outlines measure the same on every device, so that text
    // measured for layout fits when drawn on a screen, an image or a PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    // No optional ligatures: a PDF maps a ligature glyph back to its own
    // character (U+FB00 for "ff"), so "Offset" on a sent invoice could not be
    // found or copied as typed. Qt 6.4 has no switch for the feature itself,
    // but it leaves ligatures out of any font with a letter spacing of its
    // own; at 100 % the spacing moves nothing. Kerning and the shaping that
    // scripts need are kept.
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    return font;
}

} // namespace

const QPaintDevice *Font::referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 72 dots per inch: one pixel per point.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

Font Font::named(const QString &postScriptName, double pointSize)
{
    if (postScriptName.isEmpty())
        return Font();
    // Views ask for the same few fonts over and over (every cell of a list
    // that refills as the user types); on the main thread the made font is
    // kept. Copies share their metrics, whose device cache is not for
    // several threads, so other threads make their own.
    const bool mainThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    QHash<QString, Font> &made = namedFontCache();
    const QString key = postScriptName + QLatin1Char('\x1f') + QString::number(pointSize, 'g', 17);
    if (mainThread) {
        const auto found = made.constFind(key);
        if (found != made.constEnd())
            return found.value();
    }
    Font font = namedUncached(postScriptName, pointSize);
    if (mainThread && font.m_valid)
        made.insert(key, font);
    return font;
}

Font Font::namedUncached(const QString &postScriptName, double pointSize)
{
    const std::optional<Face> face = resolve(postScriptName);
    if (!face)
        return Font();
    QFont qfont(face->family);
    qfont.setStyleName(face->style);
    // The face is chosen by its style name; weight and slant describe it to
    // whoever reads the Qt font (HTML, the font database).
    const int weight = QFontDatabase::weight(face->family, face->style);
    if (weight > 0)
        qfont.setWeight(QFont::Weight(weight));
    qfont.setItalic(isSlanted(face->family, face->style));
    Font font;
    font.m_font = preparedFont(qfont, pointSize);
    font.m_name = postScriptName;
    font.m_size = pointSize;
    font.m_valid = true;
    font.prepareMetrics();
    return font;
}

Font Font::fromQFont(const QFont &qfont, double pointSize)
{
    const QString family = qfont.family();
    const int weight = qfont.weight();
    const bool italic = qfont.italic();
    for (const Alias &alias : kAliases) {
        if (alias.italic != italic || std::abs(int(alias.weight) - weight) > 50)
            continue;
        for (const char *substitute : alias.families) {
            if (family.compare(QLatin1String(substitute), Qt::CaseInsensitive) == 0) {
                const Font font = named(QString::fromLatin1(alias.name), pointSize);
                if (!font.isNull())
                    return font;
            }
        }
    }
    if (QFontDatabase::hasFamily(family)) {
        QString style = styleWith(family, weight, italic).value_or(QString());
        if (style.isEmpty())
            style = styleWith(family, QFont::Normal, false).value_or(QString());
        QString name = family;
        name.remove(QLatin1Char(' '));
        name.remove(QLatin1Char('-'));
        if (!style.isEmpty())
            name += QLatin1Char('-') + QString(style).remove(QLatin1Char(' '));
        const Font font = named(name, pointSize);
        if (!font.isNull())
            return font;
    }
    return (weight >= QFont::Bold) ? boldSystemFont(pointSize) : systemFont(pointSize);
}

Font Font::systemFont(double pointSize)
{
    Font font;
    QFont qfont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    qfont.setStyleName(QString());
    qfont.setWeight(QFont::Normal);
    qfont.setItalic(false);
    font.m_font = preparedFont(qfont, pointSize);
    font.m_name = qfont.family();
    font.m_size = pointSize;
    font.m_valid = true;
    font.m_system = true;
    font.prepareMetrics();
    return font;
}

Font Font::boldSystemFont(double pointSize)
{
    Font font = systemFont(pointSize);
    font.m_font.setWeight(QFont::Bold);
    font.m_name += QStringLiteral("-Bold");
    font.prepareMetrics();
    return font;
}

bool Font::isAvailable(const QString &postScriptName)
{
    return !postScriptName.isEmpty() && resolve(postScriptName).has_value();
}

bool Font::addFontFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(folder);
    return FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8 *>(path.constData())) == FcTrue;
}

void Font::clearCache()
{
    faceCache().clear();
    namedFontCache().clear();
}

bool Font::isBold() const
{
    if (!m_valid)
        return false;
    if (!m_font.styleName().isEmpty())
        return QFontDatabase::weight(m_font.family(), m_font.styleName()) >= QFont::Bold;
    return m_font.weight() >= QFont::Bold;
}

bool Font::isItalic() const
{
    if (!m_valid)
        return false;
    if (!m_font.styleName().isEmpty())
        return isSlanted(m_font.family(), m_font.styleName());
    return m_font.italic();
}

Font Font::withSize(double pointSize) const
{
    if (!m_valid)
        return Font();
    Font font = *this;
    font.m_size = pointSize;
    font.m_font.setPointSizeF(pointSize > 0 ? pointSize : 12.0);
    font.prepareMetrics();
    return font;
}

void Font::prepareMetrics()
{
    m_metrics = m_valid ? std::make_shared<Metrics>(m_font) : nullptr;
    if (!m_metrics)
        return;
    // One number per distinct face and size, handed out in order of first use.
    static QMutex mutex;
    static QHash<QString, quint64> keys;
    const QMutexLocker lock(&mutex);
    const QString descriptor = m_font.key() + QLatin1Char('|') + m_font.styleName();
    auto found = keys.constFind(descriptor);
    if (found == keys.constEnd())
        found = keys.insert(descriptor, quint64(keys.size()) + 1);
    m_metrics->key = found.value();
}

quint64 Font::cacheKey() const
{
    return m_metrics ? m_metrics->key : 0;
}

QFont Font::qfontForDevice(const QPaintDevice *device) const
{
    const int dpi = device ? device->logicalDpiY() : 72;
    if (dpi <= 0 || dpi == 72 || !m_metrics)
        return m_font;
    if (m_metrics->deviceDpi != dpi) {
        m_metrics->deviceFont = m_font;
        m_metrics->deviceFont.setPointSizeF(m_font.pointSizeF() * 72.0 / dpi);
        m_metrics->deviceDpi = dpi;
    }
    return m_metrics->deviceFont;
}

double Font::ascender() const
{
    return m_metrics ? m_metrics->measured().ascent : 0.0;
}

double Font::descender() const
{
    return m_metrics ? -m_metrics->measured().descent : 0.0;
}

double Font::leading() const
{
    return m_metrics ? m_metrics->measured().leading : 0.0;
}

double Font::lineHeight() const
{
    return m_metrics ? m_metrics->measured().lineHeight : 0.0;
}

double Font::capHeight() const
{
    return m_metrics ? m_metrics->measured().metrics.capHeight() : 0.0;
}

double Font::xHeight() const
{
    return m_metrics ? m_metrics->measured().metrics.xHeight() : 0.0;
}

double Font::ellipsisWidth() const
{
    return m_metrics ? m_metrics->ellipsisWidth() : 0.0;
}

double Font::widthOfString(const QString &text) const
{
    if (!m_metrics || text.isEmpty())
        return 0.0;
    return ShapedTextCache::line(*this, text)->width;
}

bool Font::operator==(const Font &other) const
{
    if (m_valid != other.m_valid)
        return false;
    if (!m_valid)
        return true;
    return m_name == other.m_name && m_size == other.m_size && m_system == other.m_system
        && m_font.family() == other.m_font.family() && m_font.styleName() == other.m_font.styleName()
        && m_font.weight() == other.m_font.weight();
}

} // namespace platform
