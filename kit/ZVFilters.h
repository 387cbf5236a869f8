#pragma once

#include "kit/FilterImage.h"
#include "kit/FilterVector.h"
#include "kit/ImageFilter.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

// The kit's ready-made image effects. Each wrapper builds one named filter,
// sets its inputs from its own arguments (percentages, tenths and degrees
// turned into the filter's units, in double precision, then handed over as
// floats), applies it to the source picture and as a rule cuts the result back
// to the source's size. The frame functions below are what every wrapper uses.
//
// Pictures live in a space whose origin is at the bottom left, y upward. The
// source size is the width and height of the source's extent; a missing
// picture counts as 0 by 0. Nothing is checked: missing arguments reach the
// filters as they are. Directions name an anchor on a three-by-three grid in
// reading order (0 top left ... 4 centre ... 8 bottom right).
class ZVFilters {
public:
    ZVFilters() = delete;

    // ---- Frame --------------------------------------------------------------

    // Sets the filter's "inputImage" to the picture and gives its "outputImage".
    static FilterImage applyFilterForCIImage(const FilterImage &image, ImageFilter &filter);
    // The part from the origin of the space with that width and height.
    static FilterImage filterCrop(const FilterImage &image, double width, double height);
    // The part of that size at the anchor, moved to the origin. A direction
    // outside 0 to 8 gives the picture unchanged; a size beyond the picture's is
    // limited to it; a size below 1 gives the empty picture.
    static FilterImage filterCropWithDirection(const FilterImage &image, int direction, int width, int height);
    // A picture of that size in points filled with the colour.
    static platform::Image nsimageWithColor(int width, int height, const platform::Color &color);
    // The picture cropped at the anchor and placed at the same anchor on a
    // canvas of that size and colour; nothing outside the canvas is cut.
    static FilterImage filterCanvas(const FilterImage &image, int direction, int width, int height,
                                    const platform::Color &color);
    // The picture over a transparent canvas of that size.
    static FilterImage filterSimpleCanvas(const FilterImage &image, int width, int height);
    // The picture scaled about the origin to that size; a size of 0 or less
    // keeps the scale 1, a picture with no size is scaled by 0.
    static FilterImage filterResizeWithSize(const FilterImage &image, int width, int height);

    // ---- Distortion ---------------------------------------------------------

    static FilterImage filterBump(const FilterImage &image, double radius, double scale, const FilterVector &center);
    static FilterImage filterBumpLinear(const FilterImage &image, double radius, double angle, double scale,
                                        const FilterVector &center);
    static FilterImage filterCircleSplash(const FilterImage &image, double radius, const FilterVector &center);
    static FilterImage filterCircularWrap(const FilterImage &image, double radius, double angle,
                                          const FilterVector &center);
    static FilterImage filterDisplacement(const FilterImage &image, double scale, const FilterImage &displacementImage);
    static FilterImage filterGlassLozenge(const FilterImage &image, double radius, double refraction,
                                          const FilterVector &point0, const FilterVector &point1);
    static FilterImage filterHole(const FilterImage &image, double radius, const FilterVector &center);
    static FilterImage filterPinch(const FilterImage &image, double radius, double scale, const FilterVector &center);
    static FilterImage filterTorusLens(const FilterImage &image, double radius, double width, double refraction,
                                       const FilterVector &center);
    static FilterImage filterTwirl(const FilterImage &image, double radius, double angle, const FilterVector &center);
    static FilterImage filterVortex(const FilterImage &image, double radius, double angle, const FilterVector &center);

    // ---- Blur and sharpen -----------------------------------------------------

    static FilterImage filterBox(const FilterImage &image, double radius);
    static FilterImage filterGaussian(const FilterImage &image, double radius);
    static FilterImage filterMotion(const FilterImage &image, double radius, double angle);
    static FilterImage filterNoiseReduction(const FilterImage &image, double noiseLevel, double sharpness);
    static FilterImage filterZoom(const FilterImage &image, double amount, const FilterVector &center);
    static FilterImage filterMedian(const FilterImage &image);
    static FilterImage filterSharpenLuminance(const FilterImage &image, double sharpness);
    static FilterImage filterUnsharpMask(const FilterImage &image, double radius, double intensity);

    // ---- Stylize ----------------------------------------------------------------

    static FilterImage filterBloom(const FilterImage &image, double radius, double intensity);
    static FilterImage filterCrystallize(const FilterImage &image, double radius);
    static FilterImage filterEdgeWork(const FilterImage &image, double radius);
    static FilterImage filterEdges(const FilterImage &image, double intensity);
    static FilterImage filterGloom(const FilterImage &image, double radius, double intensity);
    static FilterImage filterHeightFieldFromMask(const FilterImage &image, double radius);
    static FilterImage filterHexagonalPixellate(const FilterImage &image, double scale, const FilterVector &center);
    static FilterImage filterLineOverlay(const FilterImage &image, double noiseLevel, double sharpness,
                                         double edgeIntensity, double threshold, double contrast);
    static FilterImage filterPixellate(const FilterImage &image, double scale);
    static FilterImage filterPointillize(const FilterImage &image, double radius);
    static FilterImage filterShadedMaterial(const FilterImage &image, double scale, const FilterImage &shadingImage);
    static FilterImage filterSpotColor(const FilterImage &image, double closeness1, double contrast1,
                                       double closeness2, double contrast2, double closeness3, double contrast3,
                                       const platform::Color &centerColor1, const platform::Color &replacementColor1,
                                       const platform::Color &centerColor2, const platform::Color &replacementColor2,
                                       const platform::Color &centerColor3, const platform::Color &replacementColor3);
    static FilterImage filterSpotLight(const FilterImage &image, double brightness, double concentration,
                                       const platform::Color &color, const FilterVector &lightPosition,
                                       const FilterVector &lightTarget);
    static FilterImage filterComicEffect(const FilterImage &image);

    // ---- Halftone -----------------------------------------------------------------

    static FilterImage filterCircularScreen(const FilterImage &image, double width, double sharpness,
                                            const FilterVector &center);
    static FilterImage filterCMYKHalftone(const FilterImage &image, double angle, double width, double sharpness,
                                          double greyComponentReplacement, double underColorRemoval,
                                          const FilterVector &center);
    static FilterImage filterDotScreen(const FilterImage &image, double angle, double width, double sharpness,
                                       const FilterVector &center);
    static FilterImage filterHatchedScreen(const FilterImage &image, double angle, double width, double sharpness,
                                           const FilterVector &center);
    static FilterImage filterLineScreen(const FilterImage &image, double angle, double width, double sharpness,
                                        const FilterVector &center);

    // ---- Tile -----------------------------------------------------------------------

    // The transform of scale s, angle a (radians), stretch t, skew k and a
    // translation: m11 = (cos a − k sin a)·t·s, m12 = (k cos a + sin a)·t·s,
    // m21 = −sin a·s, m22 = cos a·s.
    static platform::AffineTransform getAffineTransformFromValues(double scale, double angle, double stretch,
                                                                  double skew, double xTranslation,
                                                                  double yTranslation);
    static FilterImage filterAffineClamp(const FilterImage &image, double angle, double scaleExponent,
                                         double stretchExponent, double skew, const FilterVector &translation);
    static FilterImage filterAffine(const FilterImage &image, double angle, double scaleExponent,
                                    double stretchExponent, double skew, const FilterVector &translation);
    static FilterImage filterEightfoldReflected(const FilterImage &image, double angle, double width,
                                                const FilterVector &center);
    static FilterImage filterFourfoldReflected(const FilterImage &image, double angle, double acuteAngle,
                                               double width, const FilterVector &center);
    static FilterImage filterFourfoldRotated(const FilterImage &image, double angle, double width,
                                             const FilterVector &center);
    static FilterImage filterFourfoldTranslated(const FilterImage &image, double angle, double acuteAngle,
                                                double width, const FilterVector &center);
    static FilterImage filterGlideReflected(const FilterImage &image, double angle, double width,
                                            const FilterVector &center);
    static FilterImage filterKaleidoscope(const FilterImage &image, double count, double angle,
                                          const FilterVector &center);
    static FilterImage filterOp(const FilterImage &image, double angle, double scale, double width,
                                const FilterVector &center);
    static FilterImage filterParallelogram(const FilterImage &image, double angle, double acuteAngle, double width,
                                           const FilterVector &center);
    static FilterImage filterPerspective(const FilterImage &image, const FilterVector &topLeft,
                                         const FilterVector &topRight, const FilterVector &bottomLeft,
                                         const FilterVector &bottomRight);
    static FilterImage filterSixfoldReflected(const FilterImage &image, double angle, double width,
                                              const FilterVector &center);
    static FilterImage filterSixfoldRotated(const FilterImage &image, double angle, double width,
                                            const FilterVector &center);
    static FilterImage filterTriangle(const FilterImage &image, double width, double angle,
                                      const FilterVector &center);
    static FilterImage filterTwelvefoldReflected(const FilterImage &image, double angle, double width,
                                                 const FilterVector &center);

    // ---- Colour ---------------------------------------------------------------------

    static FilterImage filterColorMap(const FilterImage &image, const FilterImage &gradientImage);
    static FilterImage filterColorMonochrome(const FilterImage &image, double intensity, const platform::Color &color);
    static FilterImage filterGammaAdjust(const FilterImage &image, double power);
    static FilterImage filterSepiaTone(const FilterImage &image, double intensity);
    static FilterImage filterFalseColor(const FilterImage &image, const platform::Color &color0,
                                        const platform::Color &color1);
    static FilterImage filterMaskToAlpha(const FilterImage &image);

    // ---- Generators (the source gives only its size, or lies under the light) ----

    static FilterImage filterCheckerboard(const FilterImage &image, double width, double sharpness,
                                          const platform::Color &color0, const platform::Color &color1);
    static FilterImage filterLenticularHalo(const FilterImage &image, double haloRadius, double haloWidth,
                                            double haloOverlap, double striationStrength, double striationContrast,
                                            double time, const platform::Color &color, const FilterVector &center);
    static FilterImage filterStarShine(const FilterImage &image, double radius, double crossScale, double crossAngle,
                                       double crossOpacity, double crossWidth, double epsilon,
                                       const platform::Color &color, const FilterVector &center);
    static FilterImage filterStripes(const FilterImage &image, double width, double sharpness,
                                     const platform::Color &color0, const platform::Color &color1,
                                     const FilterVector &center);
    static FilterImage filterSunbeams(const FilterImage &image, double sunRadius, double maxStriationRadius,
                                      double striationStrength, double striationContrast, double time,
                                      const platform::Color &color, const FilterVector &center);
    static FilterImage filterConstantColor(const FilterImage &image, const platform::Color &color);
    static FilterImage filterRandomGenerator(const FilterImage &image);

    // ---- Transitions (from the source to transparency; time in percent) ------------

    static FilterImage filterBarsSwipe(const FilterImage &image, double time, double angle, double width,
                                       double barOffset);
    static FilterImage filterCopyMachine(const FilterImage &image, double time, double angle, double width,
                                         double opacity, const platform::Color &color);
    static FilterImage filterFlash(const FilterImage &image, double time, double maxStriationRadius,
                                   double striationStrength, double striationContrast, double fadeThreshold,
                                   const platform::Color &color, const FilterVector &center);
    static FilterImage filterMod(const FilterImage &image, double time, double angle, double radius,
                                 double compression);
    static FilterImage filterSwipe(const FilterImage &image, double time, double angle, double width, double opacity,
                                   const platform::Color &color);
};
