#pragma once

#include "kit/FilterImage.h"

class ImageFilter;

// The generators: pictures without end made from their inputs alone
// (checkerboard, stripes, lenticular halo, star shine, sunbeams, noise).
class FilterGenerators {
public:
    FilterGenerators() = delete;

    static FilterImage checkerboard(const ImageFilter &filter);
    static FilterImage stripes(const ImageFilter &filter);
    static FilterImage lenticularHalo(const ImageFilter &filter);
    static FilterImage starShine(const ImageFilter &filter);
    static FilterImage sunbeams(const ImageFilter &filter);
    static FilterImage random(const ImageFilter &filter);

    // Streaks round a centre: a value from 0 to 1 for the direction (in
    // radians), the same on every run, moving with the time.
    static float striation(double direction, double time, double contrast);
};
