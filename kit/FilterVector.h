#pragma once

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QString>

// The vectors the image filters take: centres and points (x, y), points in
// space (x, y, z) and rectangles (x, y, width, height). Components beyond the
// count read as 0.
class FilterVector {
public:
    // The vector of no components.
    FilterVector() = default;
    explicit FilterVector(QList<double> values) : m_values(std::move(values)) {}

    static FilterVector vectorWithX(double x, double y) { return FilterVector({x, y}); }
    static FilterVector vectorWithX(double x, double y, double z) { return FilterVector({x, y, z}); }
    static FilterVector vectorWithX(double x, double y, double z, double w) { return FilterVector({x, y, z, w}); }
    static FilterVector fromRect(const QRectF &rect)
    {
        return FilterVector({rect.x(), rect.y(), rect.width(), rect.height()});
    }
    // The vector written as numbers separated by white space, in brackets or
    // not ("[10 20 30 40]", "0 0 300.000000 200.000000"); reading stops at the
    // first part that is no number.
    static FilterVector vectorWithString(const QString &text);

    int count() const { return int(m_values.size()); }
    double valueAtIndex(int index) const
    {
        return index >= 0 && index < m_values.size() ? m_values[index] : 0.0;
    }
    double X() const { return valueAtIndex(0); }
    double Y() const { return valueAtIndex(1); }
    double Z() const { return valueAtIndex(2); }
    double W() const { return valueAtIndex(3); }
    QPointF point() const { return QPointF(X(), Y()); }
    // The first four components as (x, y, width, height).
    QRectF rect() const { return QRectF(X(), Y(), Z(), W()); }
    const QList<double> &values() const { return m_values; }
    // "[x y ...]", as the filters' vectors print themselves.
    QString stringRepresentation() const;

    bool operator==(const FilterVector &other) const { return m_values == other.m_values; }
    bool operator!=(const FilterVector &other) const { return !(*this == other); }

private:
    QList<double> m_values;
};

Q_DECLARE_METATYPE(FilterVector)
