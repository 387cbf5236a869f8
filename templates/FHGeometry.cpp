/*
 * Converts rectangles and sizes to template text and back, and reads leading integers. Both
 * readers rely on scanNumbers, which pads its result to the wanted count, so they can index it
 * without checking how much the text held.
 */
#include "templates/FHGeometry.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Up to `wanted` finite numbers of the text, in order.
std::vector<double> scanNumbers(const QString &text, size_t wanted)
{
    std::vector<double> numbers;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && numbers.size() < wanted) {
        const QChar c = text.at(i);
        // A sign or point counts only with a digit or point after it, so a lone dash is passed
        // over.
        const bool startsNumber = c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && i + 1 < n
                                                  && (text.at(i + 1).isDigit() || text.at(i + 1) == u'.'));
        if (!startsNumber) {
            ++i;
            continue;
        }
        qsizetype j = i;
        if (text.at(j) == u'-' || text.at(j) == u'+')
            ++j;
        while (j < n && text.at(j).isDigit())
            ++j;
        if (j < n && text.at(j) == u'.') {
            ++j;
            while (j < n && text.at(j).isDigit())
                ++j;
        }
        // The exponent is taken only if a digit follows: "1e5" is 100000, while "12em" still
        // yields 12.
        if (j < n && (text.at(j) == u'e' || text.at(j) == u'E')) {
            qsizetype k = j + 1;
            if (k < n && (text.at(k) == u'-' || text.at(k) == u'+'))
                ++k;
            if (k < n && text.at(k).isDigit()) {
                while (k < n && text.at(k).isDigit())
                    ++k;
                j = k;
            }
        }
        bool ok = false;
        const double value = text.mid(i, j - i).toDouble(&ok);
        // A dropped number leaves no gap, and later ones move up: "{1e999, 5}" read as a size
        // gives width 5 and height 0.
        if (ok && std::isfinite(value))
            numbers.push_back(value);
        // Steps past the scanned characters even when they gave no number, so the loop always
        // advances.
        i = std::max(j, i + 1);
    }
    numbers.resize(wanted, 0.0);
    return numbers;
}

} // namespace

QString FHGeometry::numberText(double value)
{
    if (!std::isfinite(value))
        value = 0;
    if (value == 0)
        value = 0; // no "-0"
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString FHGeometry::stringFromRect(const QRectF &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(numberText(rect.x()), numberText(rect.y()), numberText(rect.width()), numberText(rect.height()));
}

QRectF FHGeometry::rectFromString(const QString &text)
{
    // "{{1, 2}, {3" gives x 1, y 2, width 3 and height 0.
    const std::vector<double> v = scanNumbers(text, 4);
    return QRectF(v[0], v[1], v[2], v[3]);
}

QString FHGeometry::stringFromSize(const QSizeF &size)
{
    return QStringLiteral("{%1, %2}").arg(numberText(size.width()), numberText(size.height()));
}

QSizeF FHGeometry::sizeFromString(const QString &text)
{
    const std::vector<double> v = scanNumbers(text, 2);
    return QSizeF(v[0], v[1]);
}

int FHGeometry::leadingIntValue(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    long long value = 0;
    while (i < n && text.at(i).isDigit()) {
        value = value * 10 + text.at(i).digitValue();
        // Tested after every digit, so the wider type cannot overflow however long the text is.
        // "99999999999" stops at the largest int, and a negative one at the smallest.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        ++i;
    }
    // Stops at the first character that is not a digit: "12abc" is 12, and "- 5" is 0 because of
    // the blank after the sign.
    return int(negative ? -value : value);
}
