#pragma once

#include "kit/FilterImage.h"
#include "kit/FilterVector.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTransform>
#include <QVariant>

// One named image filter: a set of named inputs and the output "outputImage",
// made by the current FilterBackend. Filters, names and input keys are those
// of the filter catalogue ("CIGaussianBlur", "inputRadius"...).
//
// Values are kept as given: images as FilterImage, vectors as FilterVector,
// colours as platform::Color, transforms as QTransform, numbers as the
// QVariant type they were set with (the wrappers hand over floats). A missing
// value (an invalid QVariant, a null image, an invalid colour) clears the input.
class ImageFilter {
public:
    // One thing done to the filter, in order: the defaults applied, or one input set.
    struct Step {
        enum class Kind { Defaults, Input };
        Kind kind = Kind::Input;
        QString key;
        QVariant value;
    };

    static ImageFilter filterWithName(const QString &name);

    QString name() const { return m_name; }

    // Sets every input that has a default to that default.
    void setDefaults();
    void setValue(const QVariant &value, const QString &key);
    void setValue(const FilterImage &image, const QString &key);
    void setValue(const FilterVector &vector, const QString &key);
    void setValue(const platform::Color &color, const QString &key);
    void setValue(const platform::AffineTransform &transform, const QString &key);
    void setValue(float number, const QString &key);

    // The input under the key; "outputImage" gives the filtered picture.
    QVariant valueForKey(const QString &key) const;
    FilterImage outputImage() const;

    const QList<Step> &steps() const { return m_steps; }
    bool hasInput(const QString &key) const;

    // Typed readings of the inputs for the filters' implementations; a
    // missing or other-typed input reads as the fallback or as missing.
    double number(const QString &key, double fallback = 0.0) const;
    FilterVector vector(const QString &key) const;
    platform::Color color(const QString &key) const;
    FilterImage image(const QString &key) const;
    QTransform transform(const QString &key) const;

private:
    explicit ImageFilter(QString name) : m_name(std::move(name)) {}
    void store(const QString &key, const QVariant &value);

    QString m_name;
    QHash<QString, QVariant> m_inputs;
    QList<Step> m_steps;
};
