#pragma once

#include "kit/FilterImage.h"

#include <QRect>
#include <QTransform>

class ImageFilter;

// The filters that move, cut and stack pictures: "CICrop",
// "CIAffineTransform", "CIAffineClamp", "CIAffineTile",
// "CISourceOverCompositing" and "CIConstantColorGenerator".
class FilterGeometry {
public:
    FilterGeometry() = delete;

    static FilterImage crop(const ImageFilter &filter);
    static FilterImage affineTransform(const ImageFilter &filter);
    static FilterImage affineClamp(const ImageFilter &filter);
    static FilterImage affineTile(const ImageFilter &filter);
    static FilterImage sourceOver(const ImageFilter &filter);
    static FilterImage constantColor(const ImageFilter &filter);

    // The picture moved by the transform (points map as QTransform maps them).
    static FilterImage transformed(const FilterImage &image, const QTransform &transform);
    // The top picture over the bottom one; the grid covers both.
    static FilterImage composited(const FilterImage &top, const FilterImage &bottom);
};
