/*
 * Looks a line up by text, font key and underline flag; on a miss it lays the text out as one
 * unwrapped line, records its metrics and stores it. The map is thread-local, so lookups take no
 * lock and clear() empties only the calling thread's lines.
 */
#include "platform/graphics/ShapedTextCache.h"

#include <QHash>
#include <cmath>

#include "platform/graphics/Font.h"

namespace platform {

namespace {

constexpr qsizetype kMaxLines = 4096;

struct Key {
    QString text;
    quint64 font = 0;
    bool underline = false;
    bool operator==(const Key &other) const
    {
        return font == other.font && underline == other.underline && text == other.text;
    }
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.underline);
}

QHash<Key, std::shared_ptr<const ShapedTextCache::Line>> &cache()
{
    thread_local QHash<Key, std::shared_ptr<const ShapedTextCache::Line>> lines;
    return lines;
}

} // namespace

// Measured against a 72-dpi device: one unit is one point.
ShapedTextCache::Line::Line(const QString &text, const QFont &font) : layout(text, font, Font::referenceDevice()) {}

std::shared_ptr<const ShapedTextCache::Line> ShapedTextCache::line(const Font &font, const QString &text,
                                                                   bool underline)
{
    auto &lines = cache();
    Key key{text, font.cacheKey(), underline};
    const auto found = lines.constFind(key);
    if (found != lines.constEnd())
        return found.value();

    QFont qfont = font.qfont();
    // The underline becomes part of the laid-out font, which is why the key has to carry the flag
    // too.
    if (underline)
        qfont.setUnderline(true);
    auto shaped = std::make_shared<Line>(text, qfont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    shaped->layout.setTextOption(option);
    shaped->layout.setCacheEnabled(true);
    shaped->layout.beginLayout();
    QTextLine line = shaped->layout.createLine();
    if (line.isValid())
        line.setLeadingIncluded(true);
    shaped->layout.endLayout();
    if (line.isValid()) {
        shaped->width = line.naturalTextWidth();
        shaped->ascent = line.ascent();
        // Rounds up to whole units, less a sliver so that float noise adds none: 14.0000001 gives
        // 14, 14.2 gives 15.
        shaped->height = std::ceil(line.height() - 1e-6);
    }
    // A full cache starts over: cheaper than tracking use, and lists redraw
    // the same few hundred texts.
    if (lines.size() >= kMaxLines)
        lines.clear();
    // Ownership is shared, so lines handed out earlier stay valid after the map is emptied.
    lines.insert(std::move(key), shaped);
    return shaped;
}

void ShapedTextCache::clear()
{
    cache().clear();
}

} // namespace platform
