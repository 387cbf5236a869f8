/*
 * Keeps a filter's inputs in two forms: the current value under each key, and the ordered list of
 * steps that led there. The typed setters turn their argument into a QVariant and end in one
 * setter, which records the step and then updates the value through store. No picture is made
 * until outputImage hands the whole filter to the current backend, and the result is not kept, so
 * each call asks again.
 */
#include "kit/ImageFilter.h"

#include "kit/FilterBackend.h"

ImageFilter ImageFilter::filterWithName(const QString &name)
{
    return ImageFilter(name);
}

void ImageFilter::setDefaults()
{
    // Recorded as a single step; the defaults then go straight to store, so they add no Input
    // steps of their own.
    m_steps.append({Step::Kind::Defaults, QString(), QVariant()});
    for (const auto &[key, value] : FilterBackend::current().defaultsForFilter(m_name))
        store(key, value);
}

void ImageFilter::store(const QString &key, const QVariant &value)
{
    // Invalid values are never kept, which is why hasInput can simply test for the key.
    if (value.isValid())
        m_inputs.insert(key, value);
    else
        m_inputs.remove(key);
}

void ImageFilter::setValue(const QVariant &value, const QString &key)
{
    m_steps.append({Step::Kind::Input, key, value});
    store(key, value);
}

void ImageFilter::setValue(const FilterImage &image, const QString &key)
{
    // A QVariant wrapped around a null image would itself be valid, so an invalid one is passed to
    // clear the input.
    setValue(image.isNull() ? QVariant() : QVariant::fromValue(image), key);
}

void ImageFilter::setValue(const FilterVector &vector, const QString &key)
{
    setValue(QVariant::fromValue(vector), key);
}

void ImageFilter::setValue(const platform::Color &color, const QString &key)
{
    setValue(color.isValid() ? QVariant::fromValue(color) : QVariant(), key);
}

void ImageFilter::setValue(const platform::AffineTransform &transform, const QString &key)
{
    setValue(QVariant::fromValue(transform.qtransform()), key);
}

void ImageFilter::setValue(float number, const QString &key)
{
    setValue(QVariant::fromValue(number), key);
}

QVariant ImageFilter::valueForKey(const QString &key) const
{
    if (key == QLatin1String("outputImage"))
        return QVariant::fromValue(outputImage());
    return m_inputs.value(key);
}

FilterImage ImageFilter::outputImage() const
{
    return FilterBackend::current().outputImage(*this);
}

bool ImageFilter::hasInput(const QString &key) const
{
    return m_inputs.contains(key);
}

double ImageFilter::number(const QString &key, double fallback) const
{
    const QVariant value = m_inputs.value(key);
    bool ok = false;
    // A missing key fails the conversion too and gives the fallback; a string such as "2.5"
    // converts and reads as 2.5.
    const double number = value.toDouble(&ok);
    return ok ? number : fallback;
}

FilterVector ImageFilter::vector(const QString &key) const
{
    return m_inputs.value(key).value<FilterVector>();
}

platform::Color ImageFilter::color(const QString &key) const
{
    return m_inputs.value(key).value<platform::Color>();
}

FilterImage ImageFilter::image(const QString &key) const
{
    return m_inputs.value(key).value<FilterImage>();
}

QTransform ImageFilter::transform(const QString &key) const
{
    // A missing input reads as the identity transform.
    return m_inputs.value(key).value<QTransform>();
}
