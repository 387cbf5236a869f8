/*
 * Keeps a row of owned cells at a fixed pitch and draws those that touch the dirty rectangle. A
 * click is only turned into a column number and passed to onSelect; the selection and the
 * highlights change when selectCellAtColumn is called.
 */
#include "templates/QVTemplateMatrix.h"

#include "platform/ui/Event.h"

QVTemplateMatrix::QVTemplateMatrix(const QRectF &frame) : platform::View(frame) {}

QVTemplateMatrix::~QVTemplateMatrix() = default;

double QVTemplateMatrix::widthForColumns(int columns)
{
    // Three columns give 104 * 3 - 4 = 308. None gives -4 and one gives 100, both raised to 104.
    const float width = float(CellWidth + CellSpacing) * float(columns) - float(CellSpacing);
    return std::max(double(width), CellWidth + CellSpacing);
}

void QVTemplateMatrix::addColumn()
{
    auto cell = std::make_unique<FHTemplateMatrixCell>();
    if (!m_cells.empty())
        *cell = *m_cells.front();
    cell->setHighlighted(false);
    m_cells.push_back(std::move(cell));
    setNeedsDisplay(true);
}

void QVTemplateMatrix::removeColumn(int column)
{
    if (column < 0 || column >= numberOfColumns())
        return;
    m_cells.erase(m_cells.begin() + column);
    // Keeps the number in range: with column 2 of three selected, removing one leaves 1, and
    // removing the last remaining cell leaves -1.
    if (m_selected >= numberOfColumns())
        m_selected = numberOfColumns() - 1;
    setNeedsDisplay(true);
}

FHTemplateMatrixCell *QVTemplateMatrix::cellAtColumn(int column) const
{
    return column >= 0 && column < numberOfColumns() ? m_cells.at(std::size_t(column)).get() : nullptr;
}

void QVTemplateMatrix::selectCellAtColumn(int column)
{
    m_selected = column >= 0 && column < numberOfColumns() ? column : -1;
    for (int i = 0; i < numberOfColumns(); ++i)
        m_cells.at(std::size_t(i))->setHighlighted(i == m_selected);
    setNeedsDisplay(true);
}

QRectF QVTemplateMatrix::cellFrame(int column) const
{
    return QRectF(column * (CellWidth + CellSpacing), 0, CellWidth, bounds().height());
}

void QVTemplateMatrix::mouseDown(const platform::Event &event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    int column = -1;
    // A point in the gap between cells, such as x 102, belongs to no column and reports -1.
    for (int i = 0; i < numberOfColumns(); ++i)
        if (cellFrame(i).contains(point))
            column = i;
    if (onSelect) {
        // Calls a copy, so the handler may replace onSelect while it runs.
        const std::function<void(int)> call = onSelect;
        call(column);
    }
}

void QVTemplateMatrix::drawRect(const QRectF &dirtyRect)
{
    for (int i = 0; i < numberOfColumns(); ++i)
        if (cellFrame(i).intersects(dirtyRect))
            m_cells.at(std::size_t(i))->drawWithFrame(cellFrame(i));
}
