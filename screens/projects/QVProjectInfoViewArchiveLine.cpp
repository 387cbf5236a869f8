/*
 * Draws and handles the row that folds the invoiced items of a project away. The row holds only
 * the expanded flag; the item count is read from the list whenever the label or the separator is
 * drawn, so a change in the list shows at the next redraw. A click is either passed on to the
 * registered targets or used to clear the selection, and the row does not flip its own state.
 */
#include "screens/projects/QVProjectInfoViewArchiveLine.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVProjectView.h"

using platform::Color;

namespace {

// Used for both drawing and hit testing, so the visible band and the clickable width change
// together.
constexpr double kBandWidth = 235;
constexpr double kBandTop = 20;
constexpr double kBandHeight = 24;

} // namespace

// The height of the given frame is ignored here and in setFrame, so a caller cannot change it.
QVProjectInfoViewArchiveLine::QVProjectInfoViewArchiveLine(const QRectF &frame)
    : View(QRectF(frame.x(), frame.y(), frame.width(), Height)), m_clickActions(std::make_unique<ZVActionList>())
{
    m_expanded = true;
}

QVProjectInfoViewArchiveLine::~QVProjectInfoViewArchiveLine() = default;

QVProjectView *QVProjectInfoViewArchiveLine::list() const
{
    return m_list.data();
}

void QVProjectInfoViewArchiveLine::setList(QVProjectView *list)
{
    m_list = list;
}

// Changes the label and the separator only; showing or hiding the items is up to the list.
void QVProjectInfoViewArchiveLine::setExpanded(bool expanded)
{
    m_expanded = expanded;
    update();
}

void QVProjectInfoViewArchiveLine::setFrame(const QRectF &frame)
{
    View::setFrame(QRectF(frame.x(), frame.y(), frame.width(), Height));
}

void QVProjectInfoViewArchiveLine::sizeToFit()
{
    // Without a superview the row keeps its present width.
    const double width = superview() ? superview()->frame().width() : frame().width();
    setFrame(QRectF(frame().x(), frame().y(), width, Height));
}

QString QVProjectInfoViewArchiveLine::labelText() const
{
    const QString title = platform::localized(m_expanded ? QStringLiteral("Hide invoiced items")
                                                         : QStringLiteral("Show invoiced items"));
    // No list counts as zero items, giving for instance "Show invoiced items (0)".
    const int count = m_list ? int(m_list->invoicedItems().size()) : 0;
    return QStringLiteral("%1 (%2)").arg(title).arg(count);
}

bool QVProjectInfoViewArchiveLine::isOnBand(const QPointF &point)
{
    // The limits are exclusive: y 21 hits, y 20 and y 45 do not.
    return point.y() > kBandTop && point.y() < 45 && point.x() < kBandWidth;
}

void QVProjectInfoViewArchiveLine::mouseDown(const platform::Event &event)
{
    QPointer<QVProjectInfoViewArchiveLine> self(this);
    // Taking the focus can end an edit elsewhere, and its handlers may destroy this row, hence the
    // check after it.
    if (platform::Window *w = window())
        w->makeFirstResponder(this);
    if (!self)
        return;
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    if (isOnBand(point)) {
        m_clickActions->inform(this);
        return;
    }
    if (QVProjectView *list = m_list.data())
        list->deselectAll(nullptr);
}

void QVProjectInfoViewArchiveLine::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    const platform::Image middle = platform::Image::named(QStringLiteral("lightArchivedButtonMiddle.png"));
    const platform::Image right = platform::Image::named(QStringLiteral("lightArchivedButtonRight.png"));
    const double capWidth = right ? right.size().width() : 0;
    // The middle piece fills what the end cap leaves: a cap 10 wide leaves 225 points, a missing
    // one the full 235.
    if (middle)
        ZVGraphics::draw(middle, QRectF(0, kBandTop, kBandWidth - capWidth, kBandHeight), isFlipped());
    if (right)
        ZVGraphics::draw(right, this, QPointF(kBandWidth - capWidth, kBandTop));
    ZVGraphics::drawText(labelText(), QRectF(0, 0, 200, bounds().height()), ZVFonts::myriadProSemiboldWithSize(12),
                         1, Color::fromBytes(102, 120, 138), Color::white(), 1.0f);
    const int count = m_list ? int(m_list->invoicedItems().size()) : 0;
    // The line separates the row from the items below it, so it is drawn only when some are
    // showing.
    if (m_expanded && count > 0)
        context->fillRect(QRectF(0, bounds().height() - 1, bounds().width(), 1), Color::fromBytes(213, 218, 223),
                          platform::CompositingOperation::SourceOver);
}
