#pragma once

#include "kit/FilterImage.h"

class ImageFilter;

// The transitions from the input picture to the target picture as the time
// runs from 0 to 1: at 0 the result is the input, at 1 the target.
class FilterTransitions {
public:
    FilterTransitions() = delete;

    static FilterImage barsSwipe(const ImageFilter &filter);
    static FilterImage copyMachine(const ImageFilter &filter);
    static FilterImage flash(const ImageFilter &filter);
    static FilterImage mod(const ImageFilter &filter);
    static FilterImage swipe(const ImageFilter &filter);
};
