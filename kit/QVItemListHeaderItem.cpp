/*
 * Starts a title with its sort mark hidden and a width limited only by float's range.
 */
#include "kit/QVItemListHeaderItem.h"

#include <limits>

QVItemListHeaderItem::QVItemListHeaderItem(const QRectF &frame) : QVLabelWithSort(frame)
{
    setSortVisible(false);
    m_maxWidth = double(std::numeric_limits<float>::max());
    m_fixed = false;
}
