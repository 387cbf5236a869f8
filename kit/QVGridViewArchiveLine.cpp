/*
 * Draws the archive strip and reports presses on it without changing its own state: whoever
 * listens to the click actions has to call setExpanded. The flag and the count meet in text(),
 * which drawRect asks for the caption at each draw. As setInArchive does not redraw, a count set
 * before setExpanded appears with that call's redraw.
 */
#include "kit/QVGridViewArchiveLine.h"

#include "kit/QVDrawnArtwork.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Event.h"

namespace {

// Where the drawn strip ends, and how far the clickable part reaches.
constexpr double kStripEnd = 235;
constexpr double kClickableWidth = 250;

} // namespace

QVGridViewArchiveLine::QVGridViewArchiveLine(const QRectF &frame)
    : ZVView(frame), m_clickActions(std::make_unique<ZVActionList>())
{
}

QVGridViewArchiveLine::~QVGridViewArchiveLine() = default;

void QVGridViewArchiveLine::mouseDown(const platform::Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    if (p.x() < kClickableWidth) {
        m_clickActions->inform(this);
        return;
    }
    ZVView::mouseDown(event);
}

void QVGridViewArchiveLine::setExpanded(bool expanded)
{
    m_expanded = expanded;
    update();
}

void QVGridViewArchiveLine::sizeToFit()
{
    // Without a superview the line keeps its present width.
    const double width = superview() ? superview()->frame().width() : frame().width();
    setFrame(QRectF(frame().topLeft(), QSizeF(width, 25)));
}

QString QVGridViewArchiveLine::text() const
{
    const QString words = platform::localized(m_expanded ? QStringLiteral("Hide Archived")
                                                         : QStringLiteral("Show Archived"));
    // A count of zero or less leaves the words without a number.
    if (m_inArchive > 0)
        return QStringLiteral("%1 (%2)").arg(words).arg(m_inArchive);
    return words;
}

void QVGridViewArchiveLine::drawRect(const QRectF &)
{
    const double h = frame().height();
    const platform::Image middle = QVDrawnArtwork::imageNamed(QStringLiteral("dark_show_archived_middle.png"));
    const platform::Image right = QVDrawnArtwork::imageNamed(QStringLiteral("dark_show_archived_right.png"));
    // The right piece keeps its own width and ends at 235, and the middle fills the rest: a piece
    // 15 wide starts at x 220. Without the right image the middle takes all 235.
    const double rw = right ? right.size().width() : 0;
    const QRectF strip(0, 0, kStripEnd - rw, h);
    if (strip.width() > 0 && strip.height() > 0)
        ZVGraphics::draw(middle, strip, isFlipped());
    ZVGraphics::draw(right, this, QPointF(kStripEnd - rw, 0));
    ZVGraphics::drawText(text(), QRectF(0, 0, 200, h), ZVFonts::myriadProSemiboldWithSize(12), 1,
                         platform::Color::deviceRGB(1, 1, 1, 1), platform::Color::deviceRGB(0, 0, 0, 0.35), 1.0f);
}
