#pragma once

#include <QString>
#include <QTextLayout>
#include <memory>

namespace platform {

class Font;

// Single lines of text shaped once and kept: shaping (finding glyphs and their
// positions) is by far the dearest part of drawing a label, and the same texts
// are measured, shortened and drawn over and over as lists redraw. A line's
// width, the width of each of its leading parts, and its glyphs for drawing
// all come from one shaping. Kept per thread, a few thousand lines at most.
class ShapedTextCache {
public:
    struct Line {
        Line(const QString &text, const QFont &font);
        QTextLayout layout;
        double width = 0;
        double ascent = 0;
        double height = 0;
        QTextLine line() const { return layout.lineAt(0); }
    };

    // The text (without line breaks) shaped in the font, measured at one unit per point.
    static std::shared_ptr<const Line> line(const Font &font, const QString &text, bool underline = false);
    static void clear();
};

} // namespace platform
