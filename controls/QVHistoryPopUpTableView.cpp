/*
 * Shows history records as rows of date, description and a delete image, acting as its own data
 * source and delegate. The same text function feeds both the width measurement and the cells, so
 * columns fit what they show. One shared value, the row under the mouse, decides which row carries
 * the delete image and an underlined link. It is applied when a cell is built and again when the
 * mouse moves, and the table itself paints the image after its normal drawing.
 */
#include "controls/QVHistoryPopUpTableView.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "controls/QVHistoryPopUpTableCell.h"
#include "controls/QVWhitePopUpTableViewOnelineCell.h"
#include "kit/ZVDate.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFunctions.h"
#include "model/QVClient.h"
#include "model/QVHistory.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "model/QVProject.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Event.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TrackingArea.h"

using platform::localized;

namespace {

const QString DateColumn = QStringLiteral("date");
const QString InfoColumn = QStringLiteral("info");
const QString DeleteColumn = QStringLiteral("delete");

// Used for measuring and for the cells alike; a font changed in only one place would make the
// measured widths wrong.
platform::TextAttributes rowAttributes()
{
    platform::TextAttributes attributes;
    attributes.font = ZVFonts::myriadProRegularWithSize(12);
    attributes.color = platform::Color::fromBytes(102, 120, 138);
    return attributes;
}

// The label is translated without the colon or the detail, so string table keys are the bare
// labels. Both parts are inserted in one pass, so a "%1" inside a name stays as typed. "Created in
// project" with "Website" gives "Created in project: Website" where no translation applies.
QString withDetail(const QString &text, const QString &detail)
{
    return QStringLiteral("%1: %2").arg(localized(text), detail);
}

// The type numbers here are separate from those of invoice records: 6 is "Invoice created" for a
// project but "Assigned to project" for an invoice. A number without a case reads "No info".
QString projectRecordText(QVHistory *record)
{
    switch (record->projectHistoryType()) {
    case 1:
        return localized(QStringLiteral("Created"));
    case 4:
        // The related client may be missing; the record then keeps its label without a name.
        if (QVClient *client = record->relatedClient())
            return withDetail(QStringLiteral("Assigned to client"), client->displayName());
        return localized(QStringLiteral("Assigned to client"));
    case 5:
        return localized(QStringLiteral("Client relationship deleted"));
    case 6:
        return localized(QStringLiteral("Invoice created"));
    case 7:
        return localized(QStringLiteral("Invoice deleted"));
    case 8:
        // A record without a value counts as 0 and so gets the general "Status changed".
        switch (record->intValue().value_or(0)) {
        case 1:
            return localized(QStringLiteral("Status changed to Draft"));
        case 2:
            return localized(QStringLiteral("Status changed to Active"));
        case 3:
            return localized(QStringLiteral("Status changed to Closed"));
        default:
            return localized(QStringLiteral("Status changed"));
        }
    case 9:
        return withDetail(QStringLiteral("Due date changed to"), ZVDate::dateFormatter(record->dateValue()));
    default:
        return localized(QStringLiteral("No info"));
    }
}

QString invoiceRecordText(QVHistory *record)
{
    switch (record->invoiceHistoryType()) {
    case 1:
        return localized(QStringLiteral("Created"));
    case 2:
        if (QVClient *client = record->relatedClient()) {
            QString to = client->emailValue();
            // Only a null address falls back to the display name, and only a null name to
            // "[empty]".
            if (to.isNull())
                to = client->displayName();
            if (to.isNull())
                to = localized(QStringLiteral("[empty]"));
            return withDetail(QStringLiteral("Sent to client"), to);
        }
        return localized(QStringLiteral("Sent to client"));
    case 3:
        // A payment without an amount is formatted as a default Decimal; a record without a
        // payment shows the label alone.
        if (QVPayment *payment = record->relatedPayment())
            return withDetail(QStringLiteral("Payment received"),
                              ZVFunctions::currencyFormatter(payment->amount().value_or(platform::Decimal()),
                                                             payment->currencyCode()));
        return localized(QStringLiteral("Payment received"));
    case 4:
        return localized(QStringLiteral("Paid"));
    case 5:
        if (QVProject *project = record->relatedProject())
            return withDetail(QStringLiteral("Created in project"), project->name());
        return localized(QStringLiteral("Created in project"));
    case 6:
        if (QVProject *project = record->relatedProject())
            return withDetail(QStringLiteral("Assigned to project"), project->name());
        return localized(QStringLiteral("Assigned to project"));
    default:
        return localized(QStringLiteral("No info"));
    }
}

} // namespace

QVHistoryPopUpTableView::QVHistoryPopUpTableView(const QRectF &frame) : QVWhitePopUpTableView(frame)
{
    // The table answers its own data source and delegate calls, so both links are undone in the
    // destructor, before the base class is torn down.
    setDataSource(this);
    setDelegate(this);
    setDrawSelection(false);
    setHeaderView(nullptr);
    addTableColumn(DateColumn, 30)->setMinWidth(30);
    addTableColumn(InfoColumn, 25)->setMinWidth(25);
    // Fixed at 9 points at most; the image drawn for it is wider and reaches left into the
    // description column.
    platform::TableColumn *remove = addTableColumn(DeleteColumn, 9);
    remove->setMaxWidth(9);
    remove->setResizable(false);
    updateTrackingAreas();
}

QVHistoryPopUpTableView::~QVHistoryPopUpTableView()
{
    // The tracking area names this view as its owner, so it is taken off before the view goes.
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
    setDataSource(nullptr);
    setDelegate(nullptr);
}

// Keeps plain pointers and does not own the records, so the list must be replaced or emptied
// before they go away.
void QVHistoryPopUpTableView::setHistoryRecords(const QList<QVHistory *> &records)
{
    m_historyRecords = records;
    reload();
}

void QVHistoryPopUpTableView::reload()
{
    // Keeps the row under the mouse within the new list. With row 4 and three records left it
    // becomes 2; with no records it becomes -1, which means no row.
    m_mouseOverRow = std::min(m_mouseOverRow, int(m_historyRecords.size()) - 1);
    reloadData();
    deselectAll();
    // The rows' height changes with the records; the mouse is followed over
    // all of them.
    updateTrackingAreas();
}

QString QVHistoryPopUpTableView::textForColumn(const QString &identifier, int row) const
{
    // The delete column has no text, and a row outside the list gives a null string instead of an
    // invalid access.
    if (row < 0 || row >= m_historyRecords.size() || identifier == DeleteColumn)
        return QString();
    QVHistory *record = m_historyRecords.at(row);
    // A record with both a project and an invoice is read as a project record; one with neither
    // shows no text, not even its date.
    const bool ofProject = record->project() != nullptr;
    if (!ofProject && !record->invoice())
        return QString();
    if (identifier == DateColumn)
        return ZVDate::fullDateFormatter(record->date());
    if (identifier == InfoColumn)
        return ofProject ? projectRecordText(record) : invoiceRecordText(record);
    return QString();
}

// True only for a project's record of type 6, the one that reads "Invoice created", whose invoice
// still exists. The underline and the opening of the invoice both depend on it, so what looks like
// a link is what opens.
bool QVHistoryPopUpTableView::isInvoiceLink(int row) const
{
    if (row < 0 || row >= m_historyRecords.size())
        return false;
    QVHistory *record = m_historyRecords.at(row);
    return record->project() && record->projectHistoryType() == 6 && record->relatedInvoice();
}

double QVHistoryPopUpTableView::autosizePopUpWidth()
{
    const platform::TextAttributes attributes = rowAttributes();
    double total = 0;
    for (platform::TableColumn *column : tableColumns()) {
        const QString id = column->identifier();
        if (id == DateColumn || id == InfoColumn) {
            // Starts again from 40 on each call, so columns can shrink when the new records have
            // shorter texts.
            column->setMinWidth(40);
            for (int row = 0; row < m_historyRecords.size(); ++row) {
                // With the cell's inset on both sides, so that no text is cut.
                const double width =
                    std::ceil(platform::StyledText(textForColumn(id, row), attributes).size().width()) + 4;
                // A text 83.2 wide rounds up to 84 and needs 88 with the inset. One 36 wide needs
                // exactly 40 and leaves the minimum as it is.
                if (width > column->minWidth())
                    column->setMinWidth(width);
            }
            column->setWidth(column->minWidth());
        }
        // The delete column is not measured, but its minimum width still counts towards the total.
        total += column->minWidth();
    }
    return total;
}

int QVHistoryPopUpTableView::numberOfRowsInTableView(platform::ViewTableView *)
{
    return int(m_historyRecords.size());
}

platform::View *QVHistoryPopUpTableView::tableViewViewForTableColumn(platform::ViewTableView *,
                                                                     platform::TableColumn *column, int row)
{
    if (!column || row < 0)
        return nullptr;
    if (column->identifier() == DeleteColumn) {
        auto *cell = new QVHistoryPopUpTableCell();
        // A reload builds new cells, so the mouse state has to be applied here as well as in
        // refreshRow.
        if (row == m_mouseOverRow)
            cell->setButtonImage(platform::Image::named(QStringLiteral("whitePopUpTableDelete.png")));
        return cell;
    }
    const platform::TextAttributes attributes = rowAttributes();
    auto *cell = new QVWhitePopUpTableViewOnelineCell(textForColumn(column->identifier(), row));
    cell->setFont(attributes.font);
    cell->setTextColor(attributes.color);
    if (column->identifier() == InfoColumn) {
        cell->setAlignment(platform::TextAlignment::Right);
        cell->setAdjustWidthBy(-7);
        // The link is underlined only while the mouse is over its row.
        cell->setUnderlined(row == m_mouseOverRow && isInvoiceLink(row));
    }
    return cell;
}

void QVHistoryPopUpTableView::setMouseOverRow(int row)
{
    if (row == m_mouseOverRow)
        return;
    // The new row is stored before either refresh, because refreshRow compares against it. Going
    // from row 2 to row 4 clears 2 and marks 4.
    const int before = m_mouseOverRow;
    m_mouseOverRow = row;
    refreshRow(before);
    refreshRow(row);
}

void QVHistoryPopUpTableView::refreshRow(int row)
{
    // Also takes in -1, so setMouseOverRow can pass it on when the mouse enters or leaves the
    // rows.
    if (row < 0 || row >= numberOfRows())
        return;
    const bool over = row == m_mouseOverRow;
    // A cell that does not exist is skipped; it gets the right state when it is built.
    if (auto *info = qobject_cast<QVWhitePopUpTableViewCell *>(viewAtColumn(columnWithIdentifier(InfoColumn), row, false)))
        info->setUnderlined(over && isInvoiceLink(row));
    if (auto *remove = qobject_cast<QVHistoryPopUpTableCell *>(viewAtColumn(columnWithIdentifier(DeleteColumn), row, false)))
        remove->setButtonImage(over ? platform::Image::named(QStringLiteral("whitePopUpTableDelete.png")) : platform::Image());
    // The whole row is redrawn, since the delete image lies partly outside its own cell.
    setNeedsDisplayInRect(rectOfRow(row));
}

void QVHistoryPopUpTableView::mouseDown(const platform::Event &event)
{
    // The table may be gone after the base class has handled the press, so the member is read only
    // if it still exists.
    QPointer<QVHistoryPopUpTableView> self(this);
    const QPointF location = convertPointFromView(event.locationInWindow(), nullptr);
    QVWhitePopUpTableView::mouseDown(event);
    // Comes last because the action may hide the list or replace its records; nothing after it
    // relies on the table's state.
    if (self && m_clickAction)
        m_clickAction(rowAtPoint(location), location);
}

void QVHistoryPopUpTableView::mouseMoved(const platform::Event &event)
{
    setMouseOverRow(rowAtPoint(convertPointFromView(event.locationInWindow(), nullptr)));
}

void QVHistoryPopUpTableView::mouseExited(const platform::Event &)
{
    // No row is under the mouse any more, so the delete image and the underline are taken off the
    // last one.
    setMouseOverRow(-1);
}

void QVHistoryPopUpTableView::updateTrackingAreas()
{
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
    // The area is made with the bounds of this moment, so it has to be replaced whenever the
    // table's size changes; reload() calls this for that reason.
    m_trackingArea = std::make_shared<platform::TrackingArea>(
        bounds(), platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::MouseMoved |
                      platform::TrackingArea::ActiveAlways,
        this);
    addTrackingArea(m_trackingArea);
    QVWhitePopUpTableView::updateTrackingAreas();
}

void QVHistoryPopUpTableView::drawRect(const QRectF &dirtyRect)
{
    // The base class draws first, so that the delete image ends up on top of the rows.
    QVWhitePopUpTableView::drawRect(dirtyRect);
    // The delete image reaches left of its narrow column, so the table draws
    // it rather than the cell's own view.
    const int column = columnWithIdentifier(DeleteColumn);
    if (m_mouseOverRow < 0 || column < 0)
        return;
    // The cell supplies the image and the table the place. A cell frame starting at x = 330 puts
    // the image at x = 325, and a cell without an image draws nothing.
    if (auto *cell = qobject_cast<QVHistoryPopUpTableCell *>(viewAtColumn(column, m_mouseOverRow, false)))
        cell->drawWithFrame(frameOfCellAtColumn(column, m_mouseOverRow), isFlipped());
}
