#pragma once

#include <QMetaType>
#include <QFont>
#include <QString>
#include <memory>

class QPaintDevice;

namespace platform {

// A font by PostScript name at a size in points. Qt renders and measures text
// at whole pixel sizes, so a fractional size (12.5) is measured and drawn at
// the nearest whole one, consistently on every device.
//
// The system names the fonts of the other platform ("MyriadPro-Regular",
// "Helvetica-Bold", "Georgia"); those are served by free fonts of the same
// kind through an alias table, and any other name is looked for as a
// PostScript-style "Family-Style" name among the fonts the process has.
class Font {
public:
    enum Trait { Bold = 1, Italic = 2 };

    // The absent font.
    Font() = default;

    // Absent when no font of that name is available.
    static Font named(const QString &postScriptName, double pointSize);
    static Font systemFont(double pointSize);
    static Font boldSystemFont(double pointSize);
    // The font of a Qt font description (from HTML, say): the system's name
    // for a face that serves one (Open Sans semibold is "MyriadPro-Semibold"),
    // else a "Family-Style" name; the system font when the family is unknown.
    static Font fromQFont(const QFont &font, double pointSize);
    static bool isAvailable(const QString &postScriptName);
    // Forgets resolved names (after fonts were added to the process).
    static void clearCache();
    // Adds the fonts of a folder, and of its subfolders, to this process
    // through the system's font configuration, which keeps what it read of
    // them in the user's font cache: a later launch reads that cache instead
    // of every font file. Qt lists the fonts once, at the first font request,
    // so fonts added after it stay unseen until fonts are added again another
    // way. False when the folder could not be added.
    static bool addFontFolder(const QString &folder);

    // A paint device of 72 dots per inch: fonts measured against it have one
    // unit per point.
    static const QPaintDevice *referenceDevice();

    bool isNull() const { return !m_valid; }
    explicit operator bool() const { return m_valid; }

    // The PostScript name the font was asked for by (the system font's own
    // family for the system font).
    QString fontName() const { return m_name; }
    QString familyName() const { return m_font.family(); }
    QString styleName() const { return m_font.styleName(); }
    double pointSize() const { return m_size; }
    bool isBold() const;
    bool isItalic() const;
    bool isSystemFont() const { return m_system; }
    int traits() const { return (isBold() ? Bold : 0) | (isItalic() ? Italic : 0); }

    Font withSize(double pointSize) const;

    // The Qt font at one unit per point, for measuring against referenceDevice().
    QFont qfont() const { return m_font; }
    // The Qt font for drawing on the device so that one painter unit is one point.
    QFont qfontForDevice(const QPaintDevice *device) const;
    // The width of the ellipsis character "…".
    double ellipsisWidth() const;
    // Equal for fonts that draw the same glyphs at the same size (0 when absent).
    quint64 cacheKey() const;

    // Metrics in points; the descender is negative (below the baseline).
    double ascender() const;
    double descender() const;
    double leading() const;
    // The height of one line of text: ascender, descender and leading, rounded
    // up to a whole point so that lines and centred labels sit on whole points.
    double lineHeight() const;
    double capHeight() const;
    double xHeight() const;
    double widthOfString(const QString &text) const;

    bool operator==(const Font &other) const;
    bool operator!=(const Font &other) const { return !(*this == other); }

private:
    struct Metrics;
    static Font namedUncached(const QString &postScriptName, double pointSize);
    void prepareMetrics();

    QFont m_font;
    // Measured once per font object and shared by its copies: text is measured
    // many times per label, and Qt's own metrics objects are not cheap to make.
    std::shared_ptr<Metrics> m_metrics;
    QString m_name;
    double m_size = 0;
    bool m_valid = false;
    bool m_system = false;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Font)
