#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

// The text forms in which templates keep rectangles and sizes:
// "{{x, y}, {width, height}}" and "{width, height}", numbers in their
// shortest decimal form. Reading is lenient: the numbers are taken in order
// wherever they stand, missing ones are 0, and anything that is not a finite
// number is skipped, so a damaged text never yields NaN or infinity.
class FHGeometry {
public:
    FHGeometry() = delete;

    static QString stringFromRect(const QRectF &rect);
    static QRectF rectFromString(const QString &text);
    static QString stringFromSize(const QSizeF &size);
    static QSizeF sizeFromString(const QString &text);

    // The shortest decimal text that reads back as the same number.
    static QString numberText(double value);
    // A leading integer as the old string-to-int conversion read it: leading
    // blanks, an optional sign, then digits; 0 when there are none.
    static int leadingIntValue(const QString &text);
};
