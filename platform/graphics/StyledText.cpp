#include "platform/graphics/StyledText.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/graphics/GraphicsArchiveTypes.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ShapedTextCache.h"

namespace platform {

// Archives can carry the graphics types wherever they are linked in.
[[maybe_unused]] static const bool kStyledTextArchiveTypesRegistered = GraphicsArchiveTypes::registerAll();

namespace {

const QChar kEllipsis(0x2026);
// Measured widths carry float noise; a text this close to its rectangle fits.
constexpr double kFitTolerance = 0.01;

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029);
}

Font effectiveFont(const TextAttributes &attributes)
{
    return attributes.font.isNull() ? StyledText::defaultFont() : attributes.font;
}

Color effectiveColor(const TextAttributes &attributes)
{
    return attributes.color.isValid() ? attributes.color : Color::black();
}

bool truncates(LineBreakMode mode)
{
    return mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateTail
        || mode == LineBreakMode::TruncateMiddle;
}

double alignedX(std::optional<TextAlignment> alignment, double containerWidth, double lineWidth)
{
    switch (alignment.value_or(TextAlignment::Left)) {
    case TextAlignment::Right: return containerWidth - lineWidth;
    case TextAlignment::Center: return (containerWidth - lineWidth) / 2.0;
    default: return 0.0;
    }
}

// Shortens a single-paragraph text to the width the way the mode asks, keeping
// as many characters as fit beside the ellipsis.
StyledText truncatedStyled(const StyledText &text, double width, LineBreakMode mode)
{
    const int length = text.length();
    auto candidate = [&](int keep) {
        const TextAttributes ellipsisAttributes =
            text.attributesAt(std::clamp(mode == LineBreakMode::TruncateHead ? length - keep : keep - 1, 0,
                                         std::max(0, length - 1)));
        StyledText result;
        const StyledText ellipsis(QString(kEllipsis), ellipsisAttributes);
        if (mode == LineBreakMode::TruncateHead) {
            result = ellipsis;
            result.append(text.mid(length - keep, keep));
        } else if (mode == LineBreakMode::TruncateMiddle) {
            const int head = (keep + 1) / 2;
            result = text.mid(0, head);
            result.append(ellipsis);
            result.append(text.mid(length - (keep - head), keep - head));
        } else {
            result = text.mid(0, keep);
            result.append(ellipsis);
        }
        return result;
    };
    int low = 0;
    int high = length;
    int best = 0;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const double w = candidate(middle).size().width();
        if (w <= width + kFitTolerance) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return candidate(best);
}

struct LineBox {
    QTextLayout *layout = nullptr;
    int line = -1;        // index in the layout; -1 for an empty paragraph
    double y = 0;         // top, from the text's top
    double height = 0;
    double width = 0;
    double x = 0;
    std::optional<TextAlignment> alignment;
};

// Text laid out in lines, positioned from the top-left of its box.
struct Layout {
    // A layout made only to be measured keeps no lines: a text of millions of
    // short lines is measured in the memory of one.
    bool keepLines = true;
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    std::vector<LineBox> lines;
    double widest = 0;
    QSizeF size;
};

// A paragraph this long is laid out for a box from a leading part first.
constexpr int kLongParagraph = 16384;
// Lines that end this close to where a leading part is cut are not trusted:
// the break rules and the shaping look a few characters ahead.
constexpr int kCutContext = 256;

// Whether the text holds a character that can change the order of characters
// before it (right-to-left letters, Arabic digits, direction controls).
bool mayReorder(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        switch (QChar::direction(c)) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirNSM:
        case QChar::DirBN:
        case QChar::DirB:
        case QChar::DirS:
        case QChar::DirWS:
        case QChar::DirON:
            break;
        default:
            return true;
        }
    }
    return false;
}

std::unique_ptr<QTextLayout> newLayout(const StyledText &paragraph, const QTextOption &option)
{
    auto layout = std::make_unique<QTextLayout>(paragraph.string(), effectiveFont(paragraph.attributesAt(0)).qfont(),
                                                Font::referenceDevice());
    QList<QTextLayout::FormatRange> formats;
    for (const StyledText::Run &run : paragraph.runs()) {
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.length;
        range.format.setFont(effectiveFont(run.attributes).qfont());
        range.format.setForeground(effectiveColor(run.attributes).toQColor());
        if (run.attributes.underlineStyle.value_or(0) != 0)
            range.format.setFontUnderline(true);
        formats.append(range);
    }
    layout->setFormats(formats);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    return layout;
}

// Makes lines while they start above maxY (lines below the box are never
// shown). Returns whether the text ran out first.
bool addLines(QTextLayout &layout, double width, bool unlimited, double y, double maxY)
{
    bool ranOut = false;
    layout.beginLayout();
    double bottom = y;
    while (bottom <= maxY) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            ranOut = true;
            break;
        }
        line.setLeadingIncluded(true);
        line.setLineWidth(unlimited ? 1.0e7 : width + kFitTolerance);
        bottom += std::ceil(line.height() - 1e-6);
    }
    layout.endLayout();
    return ranOut;
}

// Lines are made while they start above maxY: a box shows its first lines
// only. A text of a million characters without a space would otherwise be
// broken into lines to its end, each line searching the rest of the text for
// a place to break; and a paragraph far longer than the box holds is laid out
// from a leading part that is long enough, so that its tail is never even
// shaped.
void layoutParagraph(const StyledText &paragraph, const TextAttributes &paragraphAttributes, double width,
                     bool unlimited, double maxY, Layout &out, double &y)
{
    const LineBreakMode mode = paragraphAttributes.lineBreakMode.value_or(LineBreakMode::WordWrap);
    if (paragraph.length() == 0) {
        LineBox box;
        box.y = y;
        box.height = effectiveFont(paragraphAttributes).lineHeight();
        box.alignment = paragraphAttributes.alignment;
        if (out.keepLines)
            out.lines.push_back(box);
        y += box.height;
        return;
    }
    QTextOption option;
    option.setAlignment(Qt::AlignLeft);
    if (unlimited || mode == LineBreakMode::Clip || truncates(mode))
        option.setWrapMode(QTextOption::NoWrap);
    else if (mode == LineBreakMode::CharWrap)
        option.setWrapMode(QTextOption::WrapAnywhere);
    else
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    std::unique_ptr<QTextLayout> layout;
    if (option.wrapMode() != QTextOption::NoWrap && std::isfinite(maxY) && paragraph.length() > kLongParagraph
        && !mayReorder(paragraph.string())) {
        // The lines of a leading part are the paragraph's own up to shortly
        // before the cut: a part is taken when its lines pass the box's bottom
        // well before that.
        for (qsizetype part = kLongParagraph; part < paragraph.length(); part *= 4) {
            auto candidate = newLayout(paragraph.mid(0, int(part)), option);
            const bool ranOut = addLines(*candidate, width, unlimited, y, maxY);
            const int lines = candidate->lineCount();
            if (ranOut || lines == 0)
                continue;
            const QTextLine last = candidate->lineAt(lines - 1);
            if (last.textStart() + last.textLength() <= part - kCutContext) {
                layout = std::move(candidate);
                break;
            }
        }
    }
    if (!layout) {
        layout = newLayout(paragraph, option);
        addLines(*layout, width, unlimited, y, maxY);
    }

    if (!unlimited && truncates(mode) && layout->lineCount() > 0
        && layout->lineAt(0).naturalTextWidth() > width + kFitTolerance) {
        // Laid out again, shortened, as one line that is no longer shortened.
        TextAttributes noTruncation = paragraphAttributes;
        noTruncation.lineBreakMode = LineBreakMode::Clip;
        layoutParagraph(truncatedStyled(paragraph, width, mode), noTruncation, width, false, maxY, out, y);
        return;
    }

    QTextLayout *raw = layout.get();
    if (out.keepLines)
        out.layouts.push_back(std::move(layout));
    for (int i = 0; i < raw->lineCount(); ++i) {
        QTextLine line = raw->lineAt(i);
        LineBox box;
        box.layout = raw;
        box.line = i;
        box.y = y;
        box.height = std::ceil(line.height() - 1e-6);
        box.width = line.naturalTextWidth();
        box.alignment = paragraphAttributes.alignment;
        out.widest = std::max(out.widest, box.width);
        if (out.keepLines)
            out.lines.push_back(box);
        y += box.height;
    }
}

// The text's lines from its top; with a maxY, no further than the first line
// that ends below it.
Layout layoutText(const StyledText &text, double width, bool unlimited,
                  double maxY = std::numeric_limits<double>::infinity(), bool keepLines = true)
{
    Layout out;
    out.keepLines = keepLines;
    double y = 0;
    const QString string = text.string();
    int start = 0;
    const int length = int(string.size());
    for (int i = 0; i <= length && y <= maxY; ++i) {
        if (i < length && !isLineBreak(string.at(i)))
            continue;
        const int paragraphLength = i - start;
        // Paragraph attributes come from its first character (from the break for an empty one).
        const TextAttributes attributes = text.attributesAt(std::min(start, std::max(0, length - 1)));
        layoutParagraph(text.mid(start, paragraphLength), attributes, width, unlimited, maxY, out, y);
        if (i < length && string.at(i) == QLatin1Char('\r') && i + 1 < length && string.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
        if (i >= length - 1 && i < length) {
            // A text that ends in a line break ends there: no empty line is added.
            break;
        }
    }
    const double maxWidth = out.widest;
    out.size = QSizeF(maxWidth, y);
    // Alignment: within the rectangle, or within the widest line when there is none.
    const double container = unlimited ? maxWidth : width;
    for (LineBox &box : out.lines)
        box.x = alignedX(box.alignment, container, box.width);
    return out;
}

} // namespace

void TextAttributes::merge(const TextAttributes &other)
{
    if (!other.font.isNull())
        font = other.font;
    if (other.color.isValid())
        color = other.color;
    if (other.alignment)
        alignment = other.alignment;
    if (other.lineBreakMode)
        lineBreakMode = other.lineBreakMode;
    if (other.underlineStyle)
        underlineStyle = other.underlineStyle;
    if (other.shadow)
        shadow = other.shadow;
}

bool TextAttributes::operator==(const TextAttributes &other) const
{
    return font == other.font && color == other.color && alignment == other.alignment
        && lineBreakMode == other.lineBreakMode && underlineStyle == other.underlineStyle && shadow == other.shadow;
}

StyledText::StyledText(const QString &text, const TextAttributes &attributes)
    : m_text(text), m_null(text.isNull())
{
    if (!m_text.isEmpty())
        m_runs.push_back(Run{0, int(m_text.size()), attributes});
    else if (!m_null)
        m_runs.push_back(Run{0, 0, attributes});
}

void StyledText::append(const StyledText &other)
{
    if (other.m_null)
        return;
    const int offset = length();
    if (m_null || m_text.isEmpty()) {
        // An empty text keeps no run of its own once something is appended.
        m_runs.clear();
    }
    m_null = false;
    m_text += other.m_text;
    for (Run run : other.m_runs) {
        if (run.length == 0 && offset > 0)
            continue;
        run.start += offset;
        m_runs.push_back(run);
    }
    coalesce();
}

void StyledText::appendString(const QString &text, const TextAttributes &attributes)
{
    append(StyledText(text.isNull() ? QString(QLatin1String("")) : text, attributes));
}

void StyledText::split(int at)
{
    for (size_t i = 0; i < m_runs.size(); ++i) {
        Run &run = m_runs[i];
        if (at > run.start && at < run.start + run.length) {
            Run tail = run;
            tail.start = at;
            tail.length = run.start + run.length - at;
            run.length = at - run.start;
            m_runs.insert(m_runs.begin() + long(i) + 1, tail);
            return;
        }
    }
}

void StyledText::coalesce()
{
    std::vector<Run> merged;
    for (const Run &run : m_runs) {
        if (run.length == 0 && !(m_text.isEmpty() && merged.empty()))
            continue;
        if (!merged.empty() && merged.back().attributes == run.attributes
            && merged.back().start + merged.back().length == run.start)
            merged.back().length += run.length;
        else
            merged.push_back(run);
    }
    m_runs = std::move(merged);
}

void StyledText::setAttributes(const TextAttributes &attributes, int start, int length)
{
    changeAttributes(start, length, [&attributes](TextAttributes &run) { run = attributes; });
}

void StyledText::addAttributes(const TextAttributes &attributes, int start, int length)
{
    changeAttributes(start, length, [&attributes](TextAttributes &run) { run.merge(attributes); });
}

void StyledText::changeAttributes(int start, int length, const std::function<void(TextAttributes &)> &change)
{
    if (m_null)
        return;
    // An empty text keeps the attributes a later insertion takes.
    if (m_text.isEmpty()) {
        if (!m_runs.empty())
            change(m_runs.front().attributes);
        return;
    }
    const int from = std::clamp(start, 0, this->length());
    const int to = std::clamp(start + std::max(0, length), from, this->length());
    if (from == to)
        return;
    split(from);
    split(to);
    for (Run &run : m_runs)
        if (run.start >= from && run.start + run.length <= to)
            change(run.attributes);
    coalesce();
}

void StyledText::removeUnderline(int start, int length)
{
    const int from = std::clamp(start, 0, this->length());
    const int to = std::clamp(start + std::max(0, length), from, this->length());
    if (from == to)
        return;
    split(from);
    split(to);
    for (Run &run : m_runs)
        if (run.start >= from && run.start + run.length <= to)
            run.attributes.underlineStyle.reset();
    coalesce();
}

TextAttributes StyledText::attributesAt(int index, int *runStart, int *runLength) const
{
    // Runs follow each other in order: the one holding the index is found by
    // halving (a text of many paragraphs asks once for each of them).
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                                        [](int at, const Run &run) { return at < run.start; });
    for (auto it = after == m_runs.begin() ? after : after - 1; it != m_runs.end() && it->start <= index; ++it) {
        const Run &run = *it;
        if ((index >= run.start && index < run.start + run.length) || (run.length == 0 && index == run.start)) {
            if (runStart)
                *runStart = run.start;
            if (runLength)
                *runLength = run.length;
            return run.attributes;
        }
    }
    if (runStart)
        *runStart = 0;
    if (runLength)
        *runLength = 0;
    return TextAttributes();
}

StyledText StyledText::mid(int start, int length) const
{
    if (m_null)
        return StyledText();
    const int from = std::clamp(start, 0, this->length());
    const int to = std::clamp(start + std::max(0, length), from, this->length());
    StyledText result(m_text.mid(from, to - from), attributesAt(from));
    if (to > from) {
        result.m_runs.clear();
        // From the last run that starts at or before the part, up to its end.
        auto it = std::upper_bound(m_runs.begin(), m_runs.end(), from,
                                   [](int at, const Run &run) { return at < run.start; });
        if (it != m_runs.begin())
            --it;
        for (; it != m_runs.end() && it->start < to; ++it) {
            const Run &run = *it;
            const int a = std::max(run.start, from);
            const int b = std::min(run.start + run.length, to);
            if (a < b)
                result.m_runs.push_back(Run{a - from, b - a, run.attributes});
        }
    }
    return result;
}

bool StyledText::isSimple() const
{
    if (m_runs.size() > 1)
        return false;
    for (QChar c : m_text)
        if (isLineBreak(c) || c == QLatin1Char('\t'))
            return false;
    return true;
}

Font StyledText::defaultFont()
{
    static const Font font = [] {
        const Font helvetica = Font::named(QStringLiteral("Helvetica"), 12);
        return helvetica.isNull() ? Font::systemFont(12) : helvetica;
    }();
    return font;
}

QSizeF StyledText::sizeOfString(const QString &text, const TextAttributes &attributes)
{
    return StyledText(text.isNull() ? QString(QLatin1String("")) : text, attributes).size();
}

StyledText StyledText::shrunkToWidth(const QString &text, const TextAttributes &attributes, double maxWidth,
                                     double smallestPointSize)
{
    StyledText shown(text.isNull() ? QString(QLatin1String("")) : text, attributes);
    const Font font = effectiveFont(attributes);
    const double width = shown.size().width();
    if (text.isEmpty() || width <= maxWidth + kFitTolerance || !(maxWidth > 0) || font.pointSize() <= smallestPointSize)
        return shown;
    // The width follows the size nearly in proportion: start from the size
    // that proportion gives, on the half-point grid, and step down from
    // there while hinting keeps it a little too wide.
    double size = std::floor(font.pointSize() * maxWidth / width * 2) / 2;
    size = std::clamp(size, smallestPointSize, font.pointSize() - 0.5);
    TextAttributes smaller = attributes;
    for (;;) {
        smaller.font = font.withSize(size);
        shown = StyledText(text, smaller);
        if (shown.size().width() <= maxWidth + kFitTolerance || size <= smallestPointSize)
            return shown;
        size = std::max(smallestPointSize, size - 0.5);
    }
}

QString StyledText::truncatedString(const QString &text, const TextAttributes &attributes, double maxWidth)
{
    if (text.isEmpty())
        return text;
    const Font font = effectiveFont(attributes);
    bool singleLine = true;
    for (QChar c : text)
        singleLine = singleLine && !isLineBreak(c) && c != QLatin1Char('\t');

    // A single line is shaped once; the width of every leading part, with the
    // kerning inside it, is then read off that one shaping.
    std::shared_ptr<const ShapedTextCache::Line> shaped;
    QTextLine line;
    double fullWidth = 0;
    // Text of several lines is measured line by line, each line once: a
    // leading part is as wide as the widest line it holds whole, or as its
    // last line, cut, with the ellipsis.
    std::vector<int> breaks;
    std::vector<double> widest{0.0}; // of the lines before each break
    auto lineWidth = [&attributes](const QString &part) {
        return layoutText(StyledText(part.isNull() ? QString(QLatin1String("")) : part, attributes), 0, true,
                          std::numeric_limits<double>::infinity(), false)
            .size.width();
    };
    if (singleLine) {
        shaped = ShapedTextCache::line(font, text);
        line = shaped->line();
        fullWidth = shaped->width;
    } else {
        int from = 0;
        for (int i = 0; i < int(text.size()); ++i) {
            if (!isLineBreak(text.at(i)))
                continue;
            widest.push_back(std::max(widest.back(), lineWidth(text.mid(from, i - from))));
            breaks.push_back(i);
            from = i + 1;
        }
        fullWidth = breaks.empty() ? sizeOfString(text, attributes).width()
                                   : std::max(widest.back(), lineWidth(text.mid(from)));
    }
    if (fullWidth <= maxWidth)
        return text;

    auto candidateWidth = [&](int length) -> float {
        if (line.isValid())
            return float(line.cursorToX(length) + font.ellipsisWidth());
        const size_t whole = size_t(std::lower_bound(breaks.begin(), breaks.end(), length) - breaks.begin());
        if (whole == 0)
            return float(sizeOfString(text.left(length) + kEllipsis, attributes).width());
        const int from = breaks[whole - 1] + 1;
        return float(std::max(widest[whole], lineWidth(text.mid(from, length - from) + kEllipsis)));
    };
    const float limit = float(maxWidth);
    int low = 0;
    int high = int(text.size());
    int best = -1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const float width = candidateWidth(middle);
        if (width == limit) {
            best = middle;
            break;
        }
        if (width < limit) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (best <= 0)
        return QString(kEllipsis);
    // Never cut a character in half: a lone surrogate would be broken text.
    if (text.at(best - 1).isHighSurrogate())
        --best;
    return text.left(best) + kEllipsis;
}

QSizeF StyledText::size() const
{
    if (m_text.isEmpty())
        return QSizeF(0, 0);
    if (isSimple()) {
        const Font font = effectiveFont(m_runs.front().attributes);
        return QSizeF(font.widthOfString(m_text), font.lineHeight());
    }
    return layoutText(*this, 0, true, std::numeric_limits<double>::infinity(), false).size;
}

QSizeF StyledText::boundingSize(double width) const
{
    if (m_text.isEmpty())
        return QSizeF(0, 0);
    return layoutText(*this, std::max(0.0, width), false, std::numeric_limits<double>::infinity(), false).size;
}

QSizeF StyledText::boundingSize(double width, double maxHeight) const
{
    if (m_text.isEmpty())
        return QSizeF(0, 0);
    return layoutText(*this, std::max(0.0, width), false, std::max(0.0, maxHeight), false).size;
}

void StyledText::drawAtPoint(const QPointF &point) const
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || m_text.isEmpty())
        return;
    const QSizeF size = this->size();
    draw(QRectF(point, size), true);
}

void StyledText::drawInRect(const QRectF &rect) const
{
    draw(rect, false);
}

void StyledText::draw(const QRectF &rect, bool unlimitedWidth) const
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !context->painter() || m_text.isEmpty())
        return;
    QPainter *painter = context->painter();
    const double width = rect.width();

    const LineBreakMode firstMode = m_runs.front().attributes.lineBreakMode.value_or(LineBreakMode::WordWrap);
    // A long text that wraps goes to the lines below, which stop at the box's
    // bottom: shaping all of it as one line, only to find it too wide, would
    // cost what they save.
    const bool longWrapped = !unlimitedWidth && length() > kLongParagraph
        && (firstMode == LineBreakMode::WordWrap || firstMode == LineBreakMode::CharWrap);
    if (!longWrapped && isSimple()) {
        const TextAttributes &attributes = m_runs.front().attributes;
        const LineBreakMode mode = attributes.lineBreakMode.value_or(LineBreakMode::WordWrap);
        const Font font = effectiveFont(attributes);
        QString text = m_text;
        double textWidth = font.widthOfString(text);
        const bool tooWide = !unlimitedWidth && textWidth > width + kFitTolerance;
        if (!tooWide || mode == LineBreakMode::Clip || truncates(mode)) {
            const bool underline = attributes.underlineStyle.value_or(0) != 0;
            std::shared_ptr<const ShapedTextCache::Line> shaped = ShapedTextCache::line(font, text, underline);
            if (tooWide && truncates(mode)) {
                text = truncatedStyled(*this, width, mode).string();
                shaped = ShapedTextCache::line(font, text, underline);
                textWidth = shaped->width;
            }
            const double x = unlimitedWidth ? 0.0 : alignedX(attributes.alignment, width, textWidth);
            const QTextLine line = shaped->line();
            context->beginUpright(rect);
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
            if (tooWide && mode == LineBreakMode::Clip)
                painter->setClipRect(QRectF(0, 0, width, rect.height() + font.lineHeight()), Qt::IntersectClip);
            // The shadow copy and the text come from the same shaping.
            if (attributes.shadow) {
                const Shadow &shadow = *attributes.shadow;
                painter->setPen(shadow.color().toQColor());
                line.draw(painter, QPointF(x + shadow.offset().width(), -shadow.offset().height()) - line.position());
            }
            painter->setPen(effectiveColor(attributes).toQColor());
            line.draw(painter, QPointF(x, 0) - line.position());
            context->endUpright();
            return;
        }
    }

    // Lines that end below the rectangle are not drawn (the first always is), so none
    // past the first of them is laid out.
    const double maxY = unlimitedWidth ? std::numeric_limits<double>::infinity() : rect.height() + 0.5;
    Layout layout = layoutText(*this, width, unlimitedWidth, maxY);

    bool anyShadow = false;
    for (const Run &run : m_runs)
        anyShadow = anyShadow || run.attributes.shadow.has_value();

    context->beginUpright(rect);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    auto drawLines = [&](const Layout &lines, const QPointF &offset) {
        for (size_t i = 0; i < lines.lines.size(); ++i) {
            const LineBox &box = lines.lines[i];
            if (i > 0 && box.y + box.height > maxY)
                break;
            if (!box.layout)
                continue;
            const QTextLine line = box.layout->lineAt(box.line);
            line.draw(painter, QPointF(box.x, box.y) + offset - line.position());
        }
    };
    if (anyShadow) {
        // The shadow copy: shadowed runs in their shadow colour, the rest invisible.
        StyledText shadowText = *this;
        QSizeF offset;
        for (Run &run : shadowText.m_runs) {
            if (run.attributes.shadow) {
                offset = run.attributes.shadow->offset();
                run.attributes.color = run.attributes.shadow->color();
            } else {
                run.attributes.color = Color::clear();
            }
            run.attributes.shadow.reset();
        }
        Layout shadowLayout = layoutText(shadowText, width, unlimitedWidth, maxY);
        for (size_t i = 0; i < shadowLayout.lines.size() && i < layout.lines.size(); ++i)
            shadowLayout.lines[i].x = layout.lines[i].x;
        drawLines(shadowLayout, QPointF(offset.width(), -offset.height()));
    }
    drawLines(layout, QPointF(0, 0));
    context->endUpright();
}

QByteArray StyledText::toHtml() const
{
    if (m_null)
        return QByteArray();
    QTextDocument document;
    QTextCursor cursor(&document);
    int paragraphStart = 0;
    auto setBlockAlignment = [&](int at) {
        const TextAttributes attributes = attributesAt(std::min(at, std::max(0, length() - 1)));
        QTextBlockFormat block;
        switch (attributes.alignment.value_or(TextAlignment::Natural)) {
        case TextAlignment::Right: block.setAlignment(Qt::AlignRight); break;
        case TextAlignment::Center: block.setAlignment(Qt::AlignHCenter); break;
        case TextAlignment::Justified: block.setAlignment(Qt::AlignJustify); break;
        case TextAlignment::Left: block.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
        case TextAlignment::Natural: break;
        }
        cursor.setBlockFormat(block);
    };
    setBlockAlignment(0);
    for (const Run &run : m_runs) {
        const Font font = effectiveFont(run.attributes);
        QTextCharFormat format;
        format.setFontFamilies({font.familyName()});
        if (!font.styleName().isEmpty())
            format.setFontStyleName(font.styleName());
        format.setFontPointSize(font.pointSize());
        format.setFontWeight(font.qfont().weight());
        format.setFontItalic(font.isItalic());
        format.setForeground(effectiveColor(run.attributes).toQColor());
        format.setFontUnderline(run.attributes.underlineStyle.value_or(0) != 0);
        const QString part = m_text.mid(run.start, run.length);
        int from = 0;
        for (int i = 0; i <= part.size(); ++i) {
            if (i < part.size() && !isLineBreak(part.at(i)))
                continue;
            cursor.insertText(part.mid(from, i - from), format);
            if (i < part.size()) {
                paragraphStart = run.start + i + 1;
                cursor.insertBlock();
                setBlockAlignment(paragraphStart);
            }
            from = i + 1;
        }
    }
    return document.toHtml().toUtf8();
}

StyledText StyledText::fromHtml(const QByteArray &html)
{
    // Larger data than this is not a text anyone pasted or stored.
    constexpr qsizetype kMaxHtml = 16 * 1024 * 1024;
    if (html.isEmpty() || html.size() > kMaxHtml)
        return StyledText();
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    StyledText result(QLatin1String(""));
    bool first = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        std::optional<TextAlignment> alignment;
        const QTextBlockFormat blockFormat = block.blockFormat();
        if (blockFormat.hasProperty(QTextFormat::BlockAlignment)) {
            const Qt::Alignment a = blockFormat.alignment();
            if (a & Qt::AlignRight)
                alignment = TextAlignment::Right;
            else if (a & Qt::AlignHCenter)
                alignment = TextAlignment::Center;
            else if (a & Qt::AlignJustify)
                alignment = TextAlignment::Justified;
            else
                alignment = TextAlignment::Left;
        }
        if (!first)
            result.appendString(QStringLiteral("\n"), result.length() > 0 ? result.attributesAt(result.length() - 1)
                                                                          : TextAttributes());
        first = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QString text = fragment.text();
            // Embedded objects (pictures) have no place in styled text here.
            text.remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            TextAttributes attributes;
            const double size = format.fontPointSize() > 0 ? format.fontPointSize() : 12.0;
            attributes.font = Font::fromQFont(format.font(), size);
            if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
                attributes.color = Color::fromQColor(format.foreground().color());
            if (format.fontUnderline())
                attributes.underlineStyle = 1;
            attributes.alignment = alignment;
            result.appendString(text, attributes);
        }
    }
    return result;
}

bool StyledText::operator==(const StyledText &other) const
{
    if (m_null != other.m_null)
        return false;
    if (m_text != other.m_text || m_runs.size() != other.m_runs.size())
        return false;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        const Run &a = m_runs[i];
        const Run &b = other.m_runs[i];
        if (a.start != b.start || a.length != b.length || a.attributes != b.attributes)
            return false;
    }
    return true;
}

} // namespace platform
