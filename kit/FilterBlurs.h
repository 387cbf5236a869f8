#pragma once

#include "kit/FilterImage.h"

#include <QList>
#include <vector>

class ImageFilter;

// The blur and sharpen filters: "CIBoxBlur", "CIGaussianBlur",
// "CIMotionBlur", "CINoiseReduction", "CIZoomBlur", "CIMedianFilter",
// "CISharpenLuminance" and "CIUnsharpMask", and the neighbourhood operations
// other filters build on (3 × 3 medians and Sobel slopes). Beyond the picture's
// edge lies transparency, so blurred edges fade as the picture's colour spreads
// out.
class FilterBlurs {
public:
    FilterBlurs() = delete;

    static FilterImage boxBlur(const ImageFilter &filter);
    static FilterImage gaussianBlur(const ImageFilter &filter);
    static FilterImage motionBlur(const ImageFilter &filter);
    static FilterImage noiseReduction(const ImageFilter &filter);
    static FilterImage zoomBlur(const ImageFilter &filter);
    static FilterImage median(const ImageFilter &filter);
    static FilterImage sharpenLuminance(const ImageFilter &filter);
    static FilterImage unsharpMask(const ImageFilter &filter);

    // The picture blurred with a Gaussian of the standard deviation, made as
    // three box blurs in each direction (a close fit whose cost does not
    // grow with the radius).
    static FilterImage gaussian(const FilterImage &image, double sigma);
    // Box blurs of the radii, one after the other, in each direction.
    static FilterImage boxes(const FilterImage &image, const QList<int> &radii);
    // The median of each channel over the 3 × 3 neighbourhood, cut to the
    // part inside the picture at its border (an even count of values takes
    // the mean of the middle two); with a threshold above 0, only neighbours
    // that close to the centre value take part.
    static FilterImage medianOf(const FilterImage &image, float threshold);
    // Luminance detail (the picture less its blur of the radius) added back
    // with the weight.
    static FilterImage sharpened(const FilterImage &image, double radius, double amount);
    // The size of the slope (Sobel differences, a quarter of the kernel's sum)
    // of values laid out in rows of the width; the edge repeats beyond the border.
    static std::vector<float> sobelMagnitudes(const std::vector<float> &values, int width, int height);
};
