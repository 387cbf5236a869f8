/*
 * Shows a caption over a background image, on one line or two. Setting the text only stores it,
 * asks for a redraw and emits the signal; the split and the point size are worked out afresh in
 * drawRect from the current bounds, so a resize leaves no stale layout behind. The fitting is
 * static and uses no members: its result rests on the text, the width and the font measurements
 * alone.
 */
#include "screens/invoices/QVInvoiceGridViewTitle.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "screens/invoices/QVInvoiceArtwork.h"

#include "platform/graphics/StyledText.h"

#include <algorithm>

using platform::Color;

namespace {

// The size is cut to a whole number here as it is in drawRect, so that the font measured is the
// font drawn.
double widthIn(const QString &text, double size)
{
    platform::TextAttributes attributes;
    attributes.font = ZVFonts::helveticaWithSize(int(size));
    return platform::StyledText::sizeOfString(text, attributes).width();
}

} // namespace

QVInvoiceGridViewTitle::QVInvoiceGridViewTitle(const QRectF &frame) : View(frame) {}

QVInvoiceGridViewTitle::~QVInvoiceGridViewTitle() = default;

void QVInvoiceGridViewTitle::setText(const QString &text)
{
    m_text = text;
    update();
    emit textSet(text);
}

QVInvoiceGridViewTitle::Layout QVInvoiceGridViewTitle::layoutToFit(const QString &text, double width)
{
    // Smaller by a point at a time, down to the size still read at a glance
    // on one line; past it, two lines read better than one tiny one.
    constexpr double SmallestOnOneLine = 10;
    for (double size = FullSize; size >= SmallestOnOneLine; size -= 1)
        if (widthIn(text, size) <= width)
            return {{text}, size};
    // The break after the comma that balances the two lines best.
    QStringList best{text};
    // The unbroken text is the one to beat: a break is taken only if its wider half is narrower
    // than the whole, and text without a comma and space stays on one line.
    double bestWidth = widthIn(text, SmallestSize);
    for (qsizetype at = text.indexOf(QLatin1String(", ")); at >= 0; at = text.indexOf(QLatin1String(", "), at + 1)) {
        // The comma stays on the first line and the space is dropped: "3 open, 40 due" gives "3
        // open," and "40 due".
        const QStringList lines{text.left(at + 1), text.mid(at + 2)};
        const double widest = std::max(widthIn(lines[0], SmallestSize), widthIn(lines[1], SmallestSize));
        if (widest < bestWidth) {
            best = lines;
            bestWidth = widest;
        }
    }
    // Sizes 12 down to 9 are measured here; 8 is the fallback below and is returned unmeasured.
    for (double size = FullSize; size > SmallestSize; size -= 1) {
        bool fits = true;
        for (const QString &line : std::as_const(best))
            fits = fits && widthIn(line, size) <= width;
        if (fits)
            return {best, size};
    }
    return {best, SmallestSize};
}

void QVInvoiceGridViewTitle::drawRect(const QRectF &)
{
    const platform::Image background = QVInvoiceArtwork::imageNamed(QStringLiteral("selectionBackground.png"));
    if (background.isValid())
        ZVGraphics::draw(background, bounds(), true);
    if (m_text.isNull())
        return;
    // The line keeps a margin from the strip's edges.
    constexpr qreal Margin = 10;
    const QRectF inner = bounds().adjusted(Margin, 0, -Margin, 0);
    const Layout layout = layoutToFit(m_text, inner.width());
    const qsizetype count = layout.lines.size();
    // Two lines lie at most the point size plus 4 apart: at 12 points in a strip 40 high the pitch
    // is min(20, 16) = 16, and the block of 32 starts 4 below the top.
    const double pitch = count > 1 ? std::min(inner.height() / double(count), layout.pointSize + 4) : inner.height();
    const double top = inner.y() + (inner.height() - pitch * double(count)) / 2;
    for (qsizetype i = 0; i < count; ++i)
        ZVGraphics::drawText(layout.lines.at(i), QRectF(inner.x(), top + pitch * double(i), inner.width(), pitch),
                             ZVFonts::helveticaWithSize(int(layout.pointSize)), 2, Color::deviceRGB(1, 1, 1, 1),
                             Color::deviceRGB(0, 0, 0, 0.35), 1.0f);
}
