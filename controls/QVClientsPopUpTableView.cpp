/*
 * Presents a list of clients as table rows, followed by one row for creating a client.
 * setClients() stores the list and reload() derives the rows from it; the table then asks this
 * same object for the row count and the cells. A click is first handled by the base class, then
 * reported through the click action.
 */
#include "controls/QVClientsPopUpTableView.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPointer>

#include "controls/QVWhitePopUpTableViewCell.h"
#include "kit/ZVFonts.h"
#include "model/QVClient.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/TableColumn.h"

QVClientsPopUpTableView::QVClientsPopUpTableView(const QRectF &frame) : QVWhitePopUpTableView(frame)
{
    setDataSource(this);
    setDelegate(this);
    setHeaderView(nullptr);
    addTableColumn(QStringLiteral("name"), std::max(10.0, frame.width() - 3));
}

QVClientsPopUpTableView::~QVClientsPopUpTableView()
{
    // Detached here because the data source and delegate parts are already destroyed when the base
    // table's destructor runs.
    setDataSource(nullptr);
    setDelegate(nullptr);
}

void QVClientsPopUpTableView::setClients(const QList<QVClient *> &clients)
{
    m_clients = clients;
    reload();
}

void QVClientsPopUpTableView::reload()
{
    // The column follows the frame's current width but never drops below 10, even in an empty
    // frame.
    if (platform::TableColumn *name = tableColumnWithIdentifier(QStringLiteral("name")))
        name->setWidth(std::max(10.0, frame().width() - intercellSpacing().width()));
    // Row numbers index this copy without nulls, not m_clients, which keeps the list as handed in.
    m_tableViewItems = m_clients;
    m_tableViewItems.removeAll(nullptr);
    reloadData();
    deselectAll();
}

QString QVClientsPopUpTableView::textForRow(int row) const
{
    if (row >= 0 && row < m_tableViewItems.size())
        return m_tableViewItems.at(row)->displayName();
    return QCoreApplication::translate("QVClientsPopUp", "Create New Client");
}

int QVClientsPopUpTableView::numberOfRowsInTableView(platform::ViewTableView *)
{
    // An empty list therefore gives 1 row, and two clients give 3.
    return int(m_tableViewItems.size()) + 1;
}

platform::View *QVClientsPopUpTableView::tableViewViewForTableColumn(platform::ViewTableView *,
                                                                     platform::TableColumn *column, int row)
{
    if (!column)
        return nullptr;
    const platform::Font font = ZVFonts::myriadProRegularWithSize(12);
    const QFontMetricsF metrics(font.qfont());
    // The text is shortened to 10 less than the column's width: in a column of 150 it gets 140
    // before the ellipsis sets in.
    auto *cell = new QVWhitePopUpTableViewCell(metrics.elidedText(textForRow(row), Qt::ElideRight, column->width() - 10));
    cell->setFont(font);
    cell->setTextColor(platform::Color::fromBytes(102, 120, 138));
    return cell;
}

void QVClientsPopUpTableView::mouseDown(const platform::Event &event)
{
    QPointer<QVClientsPopUpTableView> self(this);
    QVWhitePopUpTableView::mouseDown(event);
    // The base class's handling may delete the table, so the guard comes first. The create row
    // counts as a choice too; a click that leaves nothing selected calls nothing.
    if (self && selectedRow() >= 0 && m_clickAction)
        m_clickAction();
}
