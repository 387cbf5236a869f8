#pragma once

#include "kit/FilterImage.h"

class ImageFilter;

// The halftone filters: the picture's lightness printed as a screen of dots,
// lines, hatching or rings (black on white), or as four screens of cyan,
// magenta, yellow and black. The sharpness sets how hard the screen's edges are.
class FilterHalftones {
public:
    FilterHalftones() = delete;

    static FilterImage circularScreen(const ImageFilter &filter);
    static FilterImage dotScreen(const ImageFilter &filter);
    static FilterImage hatchedScreen(const ImageFilter &filter);
    static FilterImage lineScreen(const ImageFilter &filter);
    static FilterImage cmykHalftone(const ImageFilter &filter);
};
