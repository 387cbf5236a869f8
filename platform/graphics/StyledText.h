#pragma once

#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Shadow.h"

namespace platform {

// Horizontal alignment, numbered as the system stores it.
enum class TextAlignment { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

// What happens to a line that is wider than its rectangle.
enum class LineBreakMode { WordWrap = 0, CharWrap = 1, Clip = 2, TruncateHead = 3, TruncateTail = 4, TruncateMiddle = 5 };

// The attributes of a run of styled text. Every field may be absent; absent
// fields take the defaults when drawn (Helvetica 12, black, left aligned,
// word-wrapped, no underline, no shadow).
struct TextAttributes {
    Font font;
    Color color;
    std::optional<TextAlignment> alignment;
    std::optional<LineBreakMode> lineBreakMode;
    // 0 none, 1 a single line.
    std::optional<int> underlineStyle;
    std::optional<Shadow> shadow;

    // Gives this every field that the other has.
    void merge(const TextAttributes &other);
    bool operator==(const TextAttributes &other) const;
    bool operator!=(const TextAttributes &other) const { return !(*this == other); }
};

// Text with runs of attributes; measured and drawn in the current graphics
// context. A rectangle's text starts at its visual top, so in flipped and
// unflipped contexts alike the first line is at the top, and text is upright.
class StyledText {
public:
    struct Run {
        int start = 0;
        int length = 0;
        TextAttributes attributes;
    };

    // The absent styled text.
    StyledText() = default;
    explicit StyledText(const QString &text, const TextAttributes &attributes = TextAttributes());

    bool isNull() const { return m_null; }
    QString string() const { return m_text; }
    int length() const { return int(m_text.size()); }
    const std::vector<Run> &runs() const { return m_runs; }

    void append(const StyledText &other);
    void appendString(const QString &text, const TextAttributes &attributes);
    // Replaces the attributes of the range, or adds the given fields to them.
    void setAttributes(const TextAttributes &attributes, int start, int length);
    void addAttributes(const TextAttributes &attributes, int start, int length);
    // Clears one kind of attribute over the range.
    void removeUnderline(int start, int length);
    TextAttributes attributesAt(int index, int *runStart = nullptr, int *runLength = nullptr) const;
    StyledText mid(int start, int length) const;

    // The size of the text laid out without a width limit (lines end only at line breaks).
    QSizeF size() const;
    // The size of the text laid out in the width (word-wrapped as its attributes say).
    QSizeF boundingSize(double width) const;
    // The same, laid out no further than the first line that ends below
    // maxHeight: a height above maxHeight says the text does not fit, and a
    // text of any length is measured in the time its first lines take.
    QSizeF boundingSize(double width, double maxHeight) const;

    // Draws with the text's visual top-left corner at the point (flipped) or its
    // bottom-left corner at the point (unflipped), without a width limit.
    void drawAtPoint(const QPointF &point) const;
    // Draws laid out in the rectangle, from its visual top; lines that do not fit
    // the height are left out (the first line is always drawn).
    void drawInRect(const QRectF &rect) const;

    // The default font of text that names none.
    static Font defaultFont();
    // The size of a plain text with the attributes.
    static QSizeF sizeOfString(const QString &text, const TextAttributes &attributes);
    // The text shortened at its end with "…" until it measures no wider than the
    // width: the longest leading part that fits with the ellipsis, found by
    // halving; the ellipsis alone when nothing fits. A text that fits is kept.
    static QString truncatedString(const QString &text, const TextAttributes &attributes, double maxWidth);
    // The text in its attributes, the font made smaller by half points until
    // the text measures no wider than the width (never below the smallest
    // size): for a number, whose digits cut would read as another number.
    // A text that fits keeps its size.
    static StyledText shrunkToWidth(const QString &text, const TextAttributes &attributes, double maxWidth,
                                    double smallestPointSize = 1);

    // HTML of the whole text (UTF-8), and styled text read from HTML (absent
    // for empty or oversized data). Fonts go by family, weight and slant.
    QByteArray toHtml() const;
    static StyledText fromHtml(const QByteArray &html);

    bool operator==(const StyledText &other) const;
    bool operator!=(const StyledText &other) const { return !(*this == other); }

private:
    void changeAttributes(int start, int length, const std::function<void(TextAttributes &)> &change);
    void split(int at);
    void coalesce();
    bool isSimple() const;
    void draw(const QRectF &rect, bool unlimitedWidth) const;

    QString m_text;
    std::vector<Run> m_runs;
    bool m_null = true;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::StyledText)
