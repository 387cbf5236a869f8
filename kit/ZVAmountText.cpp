/*
 * Finds the least width an amount needs by measuring it at the smallest size it may shrink to.
 */
#include "kit/ZVAmountText.h"

#include <algorithm>
#include <cmath>

#include "kit/ZVLabel.h"
#include "platform/graphics/FontManager.h"

double ZVAmountText::smallestSizeFor(const platform::Font &font)
{
    const double size = font.pointSize();
    // A 12-point font gives 8, a 6-point one stays at 6, and a size of 0 gives 8.
    return size > 0 ? std::min(size, SmallestPointSize) : SmallestPointSize;
}

double ZVAmountText::widthAtSmallest(const QString &text, const platform::Font &font)
{
    if (text.isEmpty())
        return 0;
    const platform::Font smallest = platform::FontManager::convertFont(font, smallestSizeFor(font));
    return std::ceil(ZVLabel::sizeOfText(text, smallest).width());
}
