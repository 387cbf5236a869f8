#include "screens/projects/QVProjectTableHeaderView.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/TableColumn.h"
#include "screens/projects/QVProjectArtwork.h"

using platform::Color;

QVProjectTableHeaderView::QVProjectTableHeaderView(const QRectF &frame) : platform::TableHeaderView(frame) {}

QVProjectTableHeaderView::~QVProjectTableHeaderView() = default;

QString QVProjectTableHeaderView::backgroundImageName(bool sortColumn)
{
    return sortColumn ? QStringLiteral("tableViewSortBackgroundDown.png") : QStringLiteral("tableViewSortBackground.png");
}

QPointF QVProjectTableHeaderView::sortIndicatorOrigin(const QRectF &frame, const QSizeF &imageSize)
{
    return QPointF(frame.x() + frame.width() - imageSize.width() - 8, (frame.height() - imageSize.height()) / 2 + 1);
}

void QVProjectTableHeaderView::drawHeaderOfColumn(platform::TableColumn *column, const QRectF &rect, bool)
{
    if (!column)
        return;
    const bool sortColumn = column->sortIndicator() != platform::TableColumn::SortIndicator::None;
    ZVGraphics::draw(QVProjectArtwork::imageNamed(backgroundImageName(sortColumn)), rect, true);
    if (platform::GraphicsContext *context = platform::GraphicsContext::current()) {
        const Color line = Color::fromBytes(162, 170, 174);
        context->fillRect(QRectF(rect.x(), rect.y() + rect.height() - 1, rect.width(), 1), line,
                          platform::CompositingOperation::SourceOver);
        context->fillRect(QRectF(rect.x(), rect.y() + 1, rect.width(), 1), line,
                          platform::CompositingOperation::SourceOver);
    }
    const platform::Font font = ZVFonts::myriadProRegularWithSize(12);
    const QRectF titleRect(rect.x() + 4, rect.y() + 1, rect.width() - 8, rect.height() - 2);
    // The light copy one point below gives the title its engraved look.
    ZVGraphics::drawText(column->title(), titleRect, font, 2, Color::fromBytes(84, 100, 119),
                         Color::deviceRGB(1, 1, 1, 0.3), 1);
    if (sortColumn) {
        const bool ascending = column->sortIndicator() == platform::TableColumn::SortIndicator::Ascending;
        const platform::Image arrow = QVProjectArtwork::imageNamed(
            ascending ? QStringLiteral("cTableViewHeaderSortUp.png") : QStringLiteral("cTableViewHeaderSortDown.png"));
        if (arrow.isValid())
            ZVGraphics::draw(arrow, this, sortIndicatorOrigin(rect, arrow.size()));
    }
    if (!column->title().isEmpty())
        ZVGraphics::draw(QVProjectArtwork::imageNamed(QStringLiteral("tableViewSeparator.png")), this,
                         QPointF(rect.x() + rect.width() - 1, 0));
}
