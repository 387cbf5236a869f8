#pragma once

#include "kit/FilterImage.h"

class ImageFilter;

// The distortion filters: each moves the picture's points by a map around a
// centre (or a line, a segment, a displacement picture) and reads the colour
// from where the map leads, between pixels by interpolation. Points outside
// the reach of the distortion keep their colour.
class FilterDistortions {
public:
    FilterDistortions() = delete;

    static FilterImage bump(const ImageFilter &filter);
    static FilterImage bumpLinear(const ImageFilter &filter);
    static FilterImage circleSplash(const ImageFilter &filter);
    static FilterImage circularWrap(const ImageFilter &filter);
    static FilterImage displacement(const ImageFilter &filter);
    static FilterImage glassLozenge(const ImageFilter &filter);
    static FilterImage hole(const ImageFilter &filter);
    static FilterImage pinch(const ImageFilter &filter);
    static FilterImage torusLens(const ImageFilter &filter);
    static FilterImage twirl(const ImageFilter &filter);
    static FilterImage vortex(const ImageFilter &filter);
};
