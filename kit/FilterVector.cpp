/*
 * Turns text into vectors and vectors into text, in forms that fit each other.
 */
#include "kit/FilterVector.h"

#include <QRegularExpression>
#include <QStringList>

FilterVector FilterVector::vectorWithString(const QString &text)
{
    QString body = text.trimmed();
    if (body.startsWith(QLatin1Char('[')))
        body.remove(0, 1);
    if (body.endsWith(QLatin1Char(']')))
        body.chop(1);
    // Commas separate as well as white space, so "1, 2" and "1 2" give the same vector.
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    QList<double> values;
    for (const QString &part : body.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok)
            break;
        values.append(value);
    }
    return FilterVector(std::move(values));
}

QString FilterVector::stringRepresentation() const
{
    QStringList parts;
    // Seventeen significant digits are enough for vectorWithString to read back the same finite
    // double.
    for (double value : m_values)
        parts.append(QString::number(value, 'g', 17));
    return QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
}
