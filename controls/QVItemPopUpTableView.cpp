/*
 * Lists catalogue entries in three headerless columns and answers the table's questions about them
 * itself. New entries wait in m_items until reload() copies them to m_tableViewItems, which the
 * row count, the cell texts and the column texts all read. A click goes through the base class
 * first, and the click action runs afterwards if a row is selected.
 */
#include "controls/QVItemPopUpTableView.h"

#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>
#include <utility>

#include "controls/QVWhitePopUpTableViewCell.h"
#include "kit/ZVFonts.h"
#include "model/QVInventory.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/TableColumn.h"

using platform::Color;

namespace {

// The text cut with an ellipsis at its end until it fits the width.
QString fitted(const QString &text, const platform::Font &font, double width)
{
    const QFontMetricsF metrics(font.qfont());
    return metrics.elidedText(text, Qt::ElideRight, width);
}

} // namespace

QVItemPopUpTableView::QVItemPopUpTableView(const QRectF &frame) : QVWhitePopUpTableView(frame)
{
    // The name takes what the SKU and the price leave.
    const double nameWidth = std::max(100.0, frame.width() - 200);
    // With a frame 350 wide the name gets 150; with the default empty frame it falls back to 100,
    // and reload() works it out again.
    for (const auto &[identifier, width] : {std::pair{"sku", 100.0}, {"name", nameWidth}, {"price", 100.0}}) {
        platform::TableColumn *column = addTableColumn(QString::fromLatin1(identifier), width);
        column->setMinWidth(100);
    }
    setHeaderView(nullptr);
    setDataSource(this);
    setDelegate(this);
}

QVItemPopUpTableView::~QVItemPopUpTableView()
{
    // Detached here, while the overrides still exist: the base class is destroyed after this part
    // and must not call back into it.
    setDataSource(nullptr);
    setDelegate(nullptr);
}

void QVItemPopUpTableView::reload()
{
    // The list's width is given after the table is made: the name takes
    // what the SKU and the price leave of it.
    if (platform::TableColumn *name = tableColumnWithIdentifier(QStringLiteral("name")))
        name->setWidth(std::max(100.0, frame().width() - 200 - 3 * intercellSpacing().width()));
    // The width is set before this because each cell shortens its text to the column's width when
    // it is made. A frame 500 wide with a spacing of 3 gives the name 500 - 200 - 9 = 291.
    m_tableViewItems = m_items;
    reloadData();
    deselectAll();
}

QString QVItemPopUpTableView::textForColumn(const QString &identifier, int row) const
{
    // A row out of range, a null entry, an unknown column and an entry without a price all give an
    // empty text.
    if (row < 0 || row >= m_tableViewItems.size() || !m_tableViewItems.at(row))
        return QString();
    const QVInventory *entry = m_tableViewItems.at(row);
    if (identifier == QLatin1String("sku"))
        return entry->sku();
    if (identifier == QLatin1String("name"))
        return entry->name();
    if (identifier == QLatin1String("price")) {
        platform::NumberFormatter formatter;
        formatter.setNumberStyle(platform::NumberFormatter::Style::Currency);
        const std::optional<platform::Decimal> price = entry->price();
        return price ? formatter.stringFromNumber(*price) : QString();
    }
    return QString();
}

int QVItemPopUpTableView::numberOfRowsInTableView(platform::ViewTableView *)
{
    return int(m_tableViewItems.size());
}

platform::View *QVItemPopUpTableView::tableViewViewForTableColumn(platform::ViewTableView *,
                                                                  platform::TableColumn *column, int row)
{
    if (!column)
        return nullptr;
    const platform::Font font = ZVFonts::myriadProRegularWithSize(12);
    const QString text = fitted(textForColumn(column->identifier(), row), font, column->width() - 10);
    auto *cell = new QVWhitePopUpTableViewCell(text);
    cell->setFont(font);
    cell->setTextColor(Color::fromBytes(102, 120, 138));
    if (column->identifier() == QLatin1String("price"))
        cell->setAdjustWidthBy(-5);
    return cell;
}

void QVItemPopUpTableView::mouseDown(const platform::Event &event)
{
    // Handling the click may destroy the table, so the pointer is tested before any member is read
    // again.
    QPointer<QVItemPopUpTableView> self(this);
    QVWhitePopUpTableView::mouseDown(event);
    if (self && selectedRow() >= 0 && m_clickAction)
        m_clickAction();
}
