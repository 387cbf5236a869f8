#pragma once

#include "kit/FilterImage.h"

class ImageFilter;

// The stylize filters: glows, cells, edges, relief and lighting.
class FilterStylize {
public:
    FilterStylize() = delete;

    static FilterImage bloom(const ImageFilter &filter);
    static FilterImage gloom(const ImageFilter &filter);
    static FilterImage crystallize(const ImageFilter &filter);
    static FilterImage pointillize(const ImageFilter &filter);
    static FilterImage edges(const ImageFilter &filter);
    static FilterImage edgeWork(const ImageFilter &filter);
    static FilterImage heightFieldFromMask(const ImageFilter &filter);
    static FilterImage hexagonalPixellate(const ImageFilter &filter);
    static FilterImage pixellate(const ImageFilter &filter);
    static FilterImage lineOverlay(const ImageFilter &filter);
    static FilterImage shadedMaterial(const ImageFilter &filter);
    static FilterImage spotColor(const ImageFilter &filter);
    static FilterImage spotLight(const ImageFilter &filter);
    static FilterImage comicEffect(const ImageFilter &filter);

    // Black lines with the strength of the picture's luminance edges: alpha
    // is (edge × intensity − threshold) × contrast, limited to 0 to 1.
    static FilterImage lines(const FilterImage &image, double intensity, double threshold, double contrast);
};
