/*
 * Lists the columns or lines of one invoice element and lets a click switch their visibility. The
 * view keeps no copy of the rows: counts, titles and check marks are read from the element at each
 * redraw, and a toggle is written back through it. View and element point at each other, so
 * setElement, elementWillGoAway and the destructor keep both ends in step.
 */
#include "templates/QVTemplateHeadersTableView.h"

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Event.h"

#include <cmath>

QVTemplateHeadersTableView::QVTemplateHeadersTableView(const QRectF &frame) : platform::View(frame) {}

QVTemplateHeadersTableView::~QVTemplateHeadersTableView()
{
    // Unhooks the element, which would otherwise keep a pointer to a destroyed view.
    setElement(nullptr);
}

void QVTemplateHeadersTableView::setElement(FHInvoiceElementClass *element)
{
    if (m_element == element)
        return;
    // The old element is released only if it still points here; another view may have taken it
    // over meanwhile.
    if (m_element && m_element->tableView() == this)
        m_element->setTableView(nullptr);
    m_element = element;
    if (m_element)
        m_element->setTableView(this);
    reloadData();
}

void QVTemplateHeadersTableView::elementWillGoAway(FHInvoiceElementClass *element)
{
    // Only the pointer is dropped; unlike in setElement, the departing element is not called
    // again.
    if (element == m_element) {
        m_element = nullptr;
        reloadData();
    }
}

void QVTemplateHeadersTableView::reloadData()
{
    setNeedsDisplay(true);
}

int QVTemplateHeadersTableView::numberOfRows() const
{
    return m_element ? m_element->numberOfRowsInTableView() : 0;
}

QString QVTemplateHeadersTableView::titleOfRow(int row) const
{
    if (!m_element)
        return QString();
    // A totals element lists its rows, other types their columns. isRowVisible makes the same
    // choice, so title and check mark of a row come from one record.
    const QList<FHInvoiceTemplateColumnClass *> records =
        m_element->type() == FHInvoiceElementClass::TotalAmounts ? m_element->getRowsArray() : m_element->getColsArray();
    return row >= 0 && row < records.size() ? records.at(row)->name() : QString();
}

bool QVTemplateHeadersTableView::isRowVisible(int row) const
{
    if (!m_element)
        return false;
    const QList<FHInvoiceTemplateColumnClass *> records =
        m_element->type() == FHInvoiceElementClass::TotalAmounts ? m_element->getRowsArray() : m_element->getColsArray();
    return row >= 0 && row < records.size() && records.at(row)->visible();
}

void QVTemplateHeadersTableView::toggleRow(int row)
{
    if (!m_element || row < 0 || row >= numberOfRows())
        return;
    // The element can refuse the edit, and then nothing changes.
    if (!m_element->tableViewShouldEditTableColumn(QStringLiteral("visible"), row))
        return;
    m_element->tableViewSetObjectValue(!isRowVisible(row), QStringLiteral("visible"), row);
    reloadData();
}

void QVTemplateHeadersTableView::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    const int rows = numberOfRows();
    platform::TextAttributes attributes;
    attributes.font = platform::Font::systemFont(11);
    attributes.color = platform::Color::white();
    for (int row = 0; row < rows; ++row) {
        const double y = row * RowHeight;
        // A 10 point box in an 18 point row leaves 4 above and below; the mark inside is 6 by 6.
        const QRectF box(6, y + 4, 10, 10);
        gc->fillRect(box, platform::Color::white(), platform::CompositingOperation::SourceOver);
        if (isRowVisible(row))
            gc->fillRect(box.adjusted(2, 2, -2, -2), platform::Color::fromBytes(40, 90, 160),
                         platform::CompositingOperation::SourceOver);
        platform::StyledText(titleOfRow(row), attributes).drawInRect(QRectF(22, y + 2, bounds().width() - 26, RowHeight));
    }
}

void QVTemplateHeadersTableView::mouseDown(const platform::Event &event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    // Rounds down, so y 40 gives row 2, and y -5 gives -1, which toggleRow ignores. A plain cast
    // would turn -5 into row 0.
    toggleRow(int(std::floor(point.y() / RowHeight)));
}
