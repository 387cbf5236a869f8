/*
 * Setters for a column's width and its limits; each passes over infinities and NaN, and the
 * minimum wins over a smaller maximum.
 */
#include "platform/ui/TableColumn.h"

#include <algorithm>
#include <cmath>

namespace platform {

TableColumn::TableColumn(const QString &identifier)
    : m_identifier(identifier)
{
}

void TableColumn::setWidth(double width)
{
    if (!std::isfinite(width))
        return;
    // With minimum 80 and maximum 50 both bounds become 80, as std::clamp needs ordered bounds.
    m_width = std::clamp(width, m_minWidth, std::max(m_minWidth, m_maxWidth));
}

void TableColumn::setMinWidth(double width)
{
    if (!std::isfinite(width))
        return;
    m_minWidth = std::max(0.0, width);
    m_width = std::max(m_width, m_minWidth);
}

void TableColumn::setMaxWidth(double width)
{
    if (!std::isfinite(width))
        return;
    m_maxWidth = std::max(0.0, width);
    m_width = std::min(m_width, std::max(m_minWidth, m_maxWidth));
}

} // namespace platform
