#pragma once

#include "kit/FilterImage.h"

class ImageFilter;

// The colour filters, each a change of every pixel by itself: a gradient
// map, monochrome, gamma, sepia, false colour and mask to alpha.
class FilterColors {
public:
    FilterColors() = delete;

    static FilterImage colorMap(const ImageFilter &filter);
    static FilterImage colorMonochrome(const ImageFilter &filter);
    static FilterImage gammaAdjust(const ImageFilter &filter);
    static FilterImage sepiaTone(const ImageFilter &filter);
    static FilterImage falseColor(const ImageFilter &filter);
    static FilterImage maskToAlpha(const ImageFilter &filter);
};
