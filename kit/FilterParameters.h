#pragma once

// How the filters read their parameters: by the Latin-1 names they are
// stored under, a missing colour giving way to the filter's default.

#include "kit/ImageFilter.h"

#include <QString>

inline QString filterKey(const char *name)
{
    return QString::fromLatin1(name);
}

inline platform::Color filterColorOr(const ImageFilter &filter, const char *name, const platform::Color &fallback)
{
    const platform::Color color = filter.color(filterKey(name));
    return color.isValid() ? color : fallback;
}
