/*
 * Keeps an open state and a count and paints them as one strip. The setters store a value and ask
 * for a repaint, while a press flips the state, informs the targets and then repaints. Painting
 * reads the stored values afresh and takes its words from text(), so no drawn text has to be kept
 * in step.
 */
#include "kit/QVTableViewArchiveLine.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

using platform::Color;

QVTableViewArchiveLine::QVTableViewArchiveLine(const QRectF &frame) : View(frame)
{
    setExpanded(false);
    setCount(0);
    m_changeActions = std::make_unique<ZVActionList>();
}

QVTableViewArchiveLine::~QVTableViewArchiveLine() = default;

void QVTableViewArchiveLine::setExpanded(bool expanded)
{
    m_expanded = expanded;
    update();
}

void QVTableViewArchiveLine::setCount(qint64 count)
{
    m_count = count;
    update();
}

void QVTableViewArchiveLine::setBackgroundColor(const Color &color)
{
    m_backgroundColor = color;
    update();
}

void QVTableViewArchiveLine::mouseDown(const platform::Event &)
{
    m_expanded = !m_expanded;
    // A target may delete this line while it is being informed, so the guarded pointer is tested
    // before the object is touched again.
    QPointer<QVTableViewArchiveLine> self(this);
    m_changeActions->inform(this);
    if (self)
        update();
}

void QVTableViewArchiveLine::rightMouseDown(const platform::Event &)
{
}

QString QVTableViewArchiveLine::text() const
{
    const QString words =
        platform::localized(m_expanded ? QStringLiteral("Hide Archived") : QStringLiteral("Show Archived"));
    // The number is shown even when it is zero: closed with a count of 0 gives "Show Archived
    // (0)".
    return QStringLiteral("%1 (%2)").arg(words).arg(m_count);
}

void QVTableViewArchiveLine::drawRect(const QRectF &)
{
    const QRectF b = bounds();
    // Starting the words 35 points in leaves the left end free for the triangle, drawn at x 22 or
    // 23.
    const QRectF textRect(b.x() + 35, b.y(), b.width() - 35, b.height());
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    // The fill covers the whole bounds, so it has to come before the rule and the words or it
    // would hide them.
    if (context && m_backgroundColor.isValid())
        context->fillRect(b, m_backgroundColor, platform::CompositingOperation::SourceOver);
    if (context)
        context->fillRect(QRectF(0, 0, b.width(), 1), Color::fromBytes(214, 222, 233),
                          platform::CompositingOperation::SourceOver);
    ZVGraphics::drawText(text(), textRect, ZVFonts::myriadProRegularWithSize(12), 0, Color::fromBytes(84, 100, 119),
                         Color(), 0);
    if (m_expanded)
        ZVGraphics::draw(platform::Image::named(QStringLiteral("showArchivedDown.png")), this, QPointF(22, 7));
    else
        ZVGraphics::draw(platform::Image::named(QStringLiteral("showArchivedRight.png")), this, QPointF(23, 6));
}
