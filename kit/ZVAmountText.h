#pragma once

#include <QString>

#include "platform/graphics/Font.h"

// Amounts on screen. An amount is drawn whole, never cut (its digits cut
// would read as another amount), and never smaller than SmallestPointSize,
// below which its digits no longer read. An amount that does not fit its
// room at that size is given more: a label showing one grows over text
// beside it that can be cut, a column of them widens. Every place that
// draws amounts (labels, table cells, report columns) fits them through
// this class.
class ZVAmountText {
public:
    ZVAmountText() = delete;

    // In points, which the screen draws one to a pixel.
    static constexpr double SmallestPointSize = 8;

    // The smallest size the text may shrink to in the font: SmallestPointSize,
    // or the font's own size when that is smaller already.
    static double smallestSizeFor(const platform::Font &font);
    // The width the text needs at that size, rounded up to a whole point.
    static double widthAtSmallest(const QString &text, const platform::Font &font);
};
