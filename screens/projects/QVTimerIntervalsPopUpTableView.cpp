/*
 * Supplies the rows and cells of a three-column table from a list of timer intervals, acting as
 * its own data source and delegate. setTimerIntervals stores the list and reload copies it into
 * the row list, from which both the row count and the cell texts are read. Each cell is built on
 * request, its text chosen by the column's identifier.
 */
#include "screens/projects/QVTimerIntervalsPopUpTableView.h"

#include "controls/QVWhitePopUpTableViewCell.h"
#include "kit/ZVDate.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFunctions.h"
#include "model/QVCurrency.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"
#include "platform/graphics/Color.h"
#include "platform/ui/TableColumn.h"

namespace {

// These identifiers both create the columns and select the text in textForColumn; a column with
// any other identifier gets empty cells.
const QString StartColumn = QStringLiteral("start");
const QString TimeColumn = QStringLiteral("time");
const QString PriceColumn = QStringLiteral("price");

} // namespace

// The width is recorded once, so frameWidth() keeps the initial value after later resizes.
QVTimerIntervalsPopUpTableView::QVTimerIntervalsPopUpTableView(const QRectF &frame)
    : QVWhitePopUpTableView(frame), m_frameWidth(frame.width())
{
    setDataSource(this);
    setDelegate(this);
    setHeaderView(nullptr);
    setDrawSelection(false);
    addTableColumn(StartColumn, 100);
    addTableColumn(TimeColumn, 100);
    addTableColumn(PriceColumn, 100);
}

QVTimerIntervalsPopUpTableView::~QVTimerIntervalsPopUpTableView()
{
    // Both roles are dropped while this object is still whole, so the base destructor cannot call
    // back into members already gone.
    setDataSource(nullptr);
    setDelegate(nullptr);
}

void QVTimerIntervalsPopUpTableView::setTimerIntervals(const QList<QVTimerInterval *> &intervals)
{
    // The lists are compared by pointer, so equal lists may still hold intervals whose times have
    // changed; hence the reload in either case.
    if (intervals != m_timerIntervals)
        m_timerIntervals = intervals;
    reload();
}

void QVTimerIntervalsPopUpTableView::reload()
{
    // The rows must be replaced before reloadData(), which would otherwise work from the old count
    // and texts.
    m_tableViewItems = m_timerIntervals;
    reloadData();
    deselectAll();
}

void QVTimerIntervalsPopUpTableView::sizeToFit()
{
    QRectF f = frame();
    f.setHeight(100);
    setFrame(f);
}

QString QVTimerIntervalsPopUpTableView::textForColumn(const QString &identifier, int row) const
{
    if (row < 0 || row >= m_tableViewItems.size())
        return QString();
    QVTimerInterval *interval = m_tableViewItems.at(row);
    if (identifier == StartColumn)
        return ZVDate::dateFormatter(interval->start());
    if (identifier == TimeColumn)
        return ZVDate::secondsToHMStringWithSeconds(interval->time());
    if (identifier == PriceColumn) {
        QVTimer *timer = interval->timerRelationship();
        // An interval may have no timer and a timer no currency, so each is checked before use.
        QVCurrency *currency = timer ? timer->currency() : nullptr;
        return ZVFunctions::currencyFormatter(interval->total(), currency ? currency->code() : QString());
    }
    return QString();
}

int QVTimerIntervalsPopUpTableView::numberOfRowsInTableView(platform::ViewTableView *)
{
    return int(m_tableViewItems.size());
}

platform::View *QVTimerIntervalsPopUpTableView::tableViewViewForTableColumn(platform::ViewTableView *,
                                                                            platform::TableColumn *column, int row)
{
    // Only a negative row is refused here. With 3 rows, row 3 still yields a cell, but
    // textForColumn gives it no text.
    if (!column || row < 0)
        return nullptr;
    auto *cell = new QVWhitePopUpTableViewCell(textForColumn(column->identifier(), row));
    cell->setFont(ZVFonts::myriadProRegularWithSize(12));
    cell->setTextColor(platform::Color::fromBytes(102, 120, 138));
    if (column->identifier() == TimeColumn || column->identifier() == PriceColumn)
        cell->setAlignment(platform::TextAlignment::Right);
    if (column->identifier() == PriceColumn)
        cell->setAdjustWidthBy(-7);
    return cell;
}
