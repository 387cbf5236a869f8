#pragma once

#include "kit/FilterImage.h"

class ImageFilter;

// The tile filters: the part of the picture around the centre, of the
// filter's width, repeated without end by the filter's symmetry (reflections,
// turns, glides, a kaleidoscope's mirrors, a perspective). Each gives a
// picture without end, drawn only where it is cropped.
class FilterTiles {
public:
    FilterTiles() = delete;

    static FilterImage eightfoldReflected(const ImageFilter &filter);
    static FilterImage fourfoldReflected(const ImageFilter &filter);
    static FilterImage fourfoldRotated(const ImageFilter &filter);
    static FilterImage fourfoldTranslated(const ImageFilter &filter);
    static FilterImage glideReflected(const ImageFilter &filter);
    static FilterImage kaleidoscope(const ImageFilter &filter);
    static FilterImage opTile(const ImageFilter &filter);
    static FilterImage parallelogram(const ImageFilter &filter);
    static FilterImage perspective(const ImageFilter &filter);
    static FilterImage sixfoldReflected(const ImageFilter &filter);
    static FilterImage sixfoldRotated(const ImageFilter &filter);
    static FilterImage triangle(const ImageFilter &filter);
    static FilterImage twelvefoldReflected(const ImageFilter &filter);
};
