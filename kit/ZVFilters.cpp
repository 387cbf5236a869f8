/*
 * Builds pictures with Core Image filters looked up by name: a wrapper creates its filter, usually
 * loads the defaults, sets inputs under string keys and hands back the output picture. Angles are
 * converted from degrees and many settings are divided down to the filter's own range on the way
 * in. Filters that change a picture mostly end in a crop to the source's size, generators take
 * just the size from the source and may then be laid over it, and transitions run towards a
 * transparent target. Crop and canvas helpers place pictures by a direction from 0 to 8, counted
 * row by row from the top left. No filter is kept between calls, and positions assume that the
 * source's lower left corner lies at 0,0.
 */
#include "kit/ZVFilters.h"

#include "kit/ZVConvert.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"

#include <QSizeF>
#include <cmath>
#include <numbers>

namespace {

// Three ways of turning degrees into radians are in use, each kept exactly:
// with π, with the fixed factor 0.0174, and (for the motion blur) with 3.14.
constexpr double Pi = std::numbers::pi;
// Slightly below π / 180, so 180 degrees become 3.132 instead of 3.14159. Swapping one factor for
// the other would change the pictures of the filters that use it.
constexpr double FixedRadiansPerDegree = 0.0174;

// Serves the reflected, rotated and acute tiles, the triangle tile, the linear bump, the circular
// wrap and the bars swipe. 90 degrees give 1.5708.
double radians(double degrees)
{
    return degrees * Pi / 180.0;
}

// Serves the halftone screens, the affine, kaleidoscope, op and parallelogram tiles, twirl,
// vortex, the star shine and three of the transitions. 90 degrees give 1.566, so a quarter turn
// falls a little short of the one from radians().
double fixedRadians(double degrees)
{
    return degrees * FixedRadiansPerDegree;
}

// Numbers reach the filters in single precision, after the conversion.
float single(double value)
{
    // Division and angle conversion run in double first and are narrowed once here. Narrowing the
    // argument before the arithmetic could change the last digits that the filter gets.
    return float(value);
}

// Turns a literal into the string used for filter names and for input names alike. A misspelt
// literal still compiles, so the spelling has to match the filter's own exactly.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A new filter of the name with its defaults applied.
ImageFilter withDefaults(const char *name)
{
    // The defaults go in first so that the values a wrapper sets afterwards replace them; inputs
    // that a wrapper leaves alone keep their default.
    ImageFilter filter = ImageFilter::filterWithName(key(name));
    filter.setDefaults();
    return filter;
}

// Takes the width and height of the extent and drops its origin. The centre, extent and crop
// helpers build on this, which is why they measure from 0,0.
QSizeF sourceSize(const FilterImage &image)
{
    return image.extent().size();
}

// Half the size on both axes, for filters whose wrapper takes no centre from the caller: a source
// of 200 by 100 gives (100, 50).
FilterVector sourceCentre(const FilterImage &image)
{
    const QSizeF size = sourceSize(image);
    return FilterVector::vectorWithX(size.width() / 2, size.height() / 2);
}

// The source's rectangle as x, y, width, height, for transitions that must be told the area they
// work on: 200 by 100 gives (0, 0, 200, 100).
FilterVector sourceExtent(const FilterImage &image)
{
    const QSizeF size = sourceSize(image);
    return FilterVector::vectorWithX(0, 0, size.width(), size.height());
}

// The filter applied to the source and cut back to the source's size.
FilterImage sourceSized(const FilterImage &image, ImageFilter &filter)
{
    // The size is read from the source and not from the filter's output, because a blur spreads
    // past the edges and the tile filters fill an endless plane.
    const QSizeF size = sourceSize(image);
    return ZVFilters::filterCrop(ZVFilters::applyFilterForCIImage(image, filter), size.width(), size.height());
}

// A generator's picture cut to the source's size; the source gives only that.
FilterImage generated(const FilterImage &image, const ImageFilter &filter)
{
    // A generator has no input picture, so its output is read directly instead of through
    // applyFilterForCIImage. Its plane is endless and needs the crop before it can serve as a
    // picture of definite size.
    const QSizeF size = sourceSize(image);
    return ZVFilters::filterCrop(filter.outputImage(), size.width(), size.height());
}

// As generated, laid over the source.
FilterImage generatedOverSource(const FilterImage &image, const ImageFilter &filter)
{
    // The generated picture is cropped first and then becomes the upper layer, with the source as
    // background. The source shows through wherever the generated picture is transparent.
    const FilterImage light = generated(image, filter);
    ImageFilter compositing = withDefaults("CISourceOverCompositing");
    compositing.setValue(image, key("inputBackgroundImage"));
    return ZVFilters::applyFilterForCIImage(light, compositing);
}

// The target of every transition: nothing at all.
FilterImage transparentImage()
{
    // No defaults are loaded, since the colour is the one input this generator has and it is set
    // on the next line. The picture has no edges, so it fits a source of any size as a target.
    ImageFilter generator = ImageFilter::filterWithName(key("CIConstantColorGenerator"));
    generator.setValue(platform::Color::deviceRGB(0, 0, 0, 0), key("inputColor"));
    return generator.outputImage();
}

// Starts a transition from the source to nothing. The wrappers divide their time by 100, so 0
// shows the untouched source, 25 becomes 0.25, and 100 becomes 1, where the source has given way
// to the transparent target.
ImageFilter transition(const char *name)
{
    ImageFilter filter = withDefaults(name);
    filter.setValue(transparentImage(), key("inputTargetImage"));
    return filter;
}

// Moves the picture together with its extent. The vertical axis points up, so a positive dy lifts
// the picture and negative values bring a cropped part back to the origin.
FilterImage translatedBy(const FilterImage &image, double dx, double dy)
{
    platform::AffineTransform transform;
    transform.translate(dx, dy);
    ImageFilter filter = withDefaults("CIAffineTransform");
    filter.setValue(transform, key("inputTransform"));
    return ZVFilters::applyFilterForCIImage(image, filter);
}

// Puts the first picture on top of the second without moving or cropping either one; callers have
// to bring them into the same coordinates beforehand.
FilterImage overBackground(const FilterImage &image, const FilterImage &background)
{
    ImageFilter compositing = withDefaults("CISourceOverCompositing");
    compositing.setValue(background, key("inputBackgroundImage"));
    return ZVFilters::applyFilterForCIImage(image, compositing);
}

// Paints the canvas as an ordinary image and converts it, which gives a picture of definite size
// at once, unlike the constant colour generator, whose output would need a crop.
FilterImage canvasOf(int width, int height, const platform::Color &color)
{
    return ZVConvert::ciimageFromImage(ZVFilters::nsimageWithColor(width, height, color));
}

// The wrappers of the tile filters that share a row of the table.
FilterImage reflectedTile(const char *name, const FilterImage &image, double angle, double width,
                          const FilterVector &center)
{
    // The angle goes through the exact π conversion here. Tiles that use the 0.0174 factor, such
    // as filterOp and filterParallelogram, therefore cannot be moved to this helper without a
    // change in their output.
    ImageFilter filter = withDefaults(name);
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(radians(angle)), key("inputAngle"));
    filter.setValue(single(width), key("inputWidth"));
    return sourceSized(image, filter);
}

// Same as reflectedTile with a second angle, the acute one of the tile's parallelogram, which is
// also given in degrees and converted with π.
FilterImage acuteTile(const char *name, const FilterImage &image, double angle, double acuteAngle, double width,
                      const FilterVector &center)
{
    ImageFilter filter = withDefaults(name);
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(radians(angle)), key("inputAngle"));
    filter.setValue(single(radians(acuteAngle)), key("inputAcuteAngle"));
    filter.setValue(single(width), key("inputWidth"));
    return sourceSized(image, filter);
}

// Common body of the dot, hatched and line screens, which differ in the filter's name alone.
// Sharpness arrives as a percentage, so 70 becomes 0.7, while the width is passed on unscaled.
FilterImage screen(const char *name, const FilterImage &image, double angle, double width, double sharpness,
                   const FilterVector &center)
{
    ImageFilter filter = withDefaults(name);
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(fixedRadians(angle)), key("inputAngle"));
    filter.setValue(single(width), key("inputWidth"));
    filter.setValue(single(sharpness / 100), key("inputSharpness"));
    return sourceSized(image, filter);
}

// Scale and stretch arrive as powers of ten, so 0 leaves the size alone, 1 means ten times and -1
// a tenth. They can therefore never reach zero or turn negative for ordinary values, whatever the
// sign of the exponent.
FilterImage affineWrapper(const char *name, const FilterImage &image, double angle, double scaleExponent,
                          double stretchExponent, double skew, const FilterVector &translation)
{
    ImageFilter filter = withDefaults(name);
    // The angle must be in radians by the time it reaches getAffineTransformFromValues. Skew and
    // translation are handed over as they are, and just the first two values of the translation
    // vector are read.
    filter.setValue(ZVFilters::getAffineTransformFromValues(std::pow(10.0, scaleExponent), fixedRadians(angle),
                                                            std::pow(10.0, stretchExponent), skew,
                                                            translation.valueAtIndex(0), translation.valueAtIndex(1)),
                    key("inputTransform"));
    return sourceSized(image, filter);
}

// The anchor of a direction: its column and row on the three-by-three grid.
int columnOf(int direction)
{
    // 0 is left, 1 the middle, 2 right. Direction 5 gives 5 % 3 = 2, the right column.
    return direction % 3;
}

// 0 is the top row, 1 the middle, 2 the bottom. Direction 5 gives 5 / 3 = 1, so together with
// column 2 it names the middle of the right edge.
int rowOf(int direction)
{
    return direction / 3;
}

} // namespace

// ==== Frame ===================================================================

FilterImage ZVFilters::applyFilterForCIImage(const FilterImage &image, ImageFilter &filter)
{
    // The caller's filter object is changed: it keeps this picture as its input afterwards. The
    // input has to be in place before outputImage is asked for, so wrappers set their other values
    // before they come here.
    filter.setValue(image, key("inputImage"));
    return filter.outputImage();
}

// Keeps the rectangle that starts at 0,0, whatever the origin of the picture's own extent. Parts
// to the left of or below the origin are cut away, and a smaller picture is not enlarged.
FilterImage ZVFilters::filterCrop(const FilterImage &image, double width, double height)
{
    ImageFilter filter = withDefaults("CICrop");
    // The sizes are written as text with six decimals, so fractions of a pixel survive: 100.5
    // becomes 100.500000.
    filter.setValue(FilterVector::vectorWithString(QString::asprintf("0 0 %f %f", width, height)),
                    key("inputRectangle"));
    return applyFilterForCIImage(image, filter);
}

// Cuts the picture down to the size asked for, keeping the part that the direction names, and
// moves that part to the origin. For a picture of 100 by 80, direction 5 and 40 by 20 keep the
// rectangle at (60, 30) and shift it to (0, 0).
FilterImage ZVFilters::filterCropWithDirection(const FilterImage &image, int direction, int width, int height)
{
    // An unknown direction gives the picture back uncropped. filterCanvas relies on no more than
    // that and works out a position for such a direction itself.
    if (direction < 0 || direction > 8)
        return image;
    const QRectF extent = image.extent();
    // A crop cannot enlarge, so a size above the picture's own is lowered to it. The surplus below
    // is then zero on that axis and nothing is cut there.
    if (width > extent.width())
        width = int(extent.width());
    if (height > extent.height())
        height = int(extent.height());
    // Checked after the lowering, so this catches both a zero or negative request and a source
    // that is less than one pixel wide or high.
    if (width < 1 || height < 1)
        return FilterImage::emptyImage();

    // The surplus is what must go on each axis. Column and row then decide how it is shared
    // between the two opposite edges.
    const int horizontalSurplus = int(extent.width()) - width;
    const int verticalSurplus = int(extent.height()) - height;
    int left = 0;
    int right = 0;
    int bottom = 0;
    int top = 0;
    // Column 0 keeps the left part by cutting everything on the right, column 2 does the reverse.
    // The middle column halves the surplus in whole pixels: a surplus of 60 takes 30 from both
    // sides, a surplus of 5 takes 2 from both.
    switch (columnOf(direction)) {
    case 0: right = horizontalSurplus; break;
    case 1: left = right = horizontalSurplus / 2; break;
    default: left = horizontalSurplus; break;
    }
    // The vertical axis points up, so keeping the top row means cutting at the bottom. Swapping
    // these two cases would turn the choice upside down.
    switch (rowOf(direction)) {
    case 0: bottom = verticalSurplus; break; // the top part remains
    case 1: bottom = top = verticalSurplus / 2; break;
    default: top = verticalSurplus; break; // the bottom part remains
    }

    // The rectangle is given as left, bottom, width and height. The last two are what remains of
    // the extent after both cuts, so they follow from the edges and not directly from the width
    // and height asked for.
    ImageFilter crop = withDefaults("CICrop");
    crop.setValue(FilterVector::vectorWithString(QString::asprintf("[%d %d %d %d]", left, bottom,
                                                                   int(extent.width()) - left - right,
                                                                   int(extent.height()) - bottom - top)),
                  key("inputRectangle"));
    // A crop leaves the kept part where it was in the plane, so it is shifted back by the cut on
    // the left and at the bottom. Without that, filterCanvas would add its offsets to a picture
    // that does not start at 0,0.
    const FilterImage cropped = applyFilterForCIImage(image, crop);
    return translatedBy(cropped, -left, -bottom);
}

// Paints a rectangle of one colour into a new image. The graphics state is saved before and
// restored after, so the fill colour set here does not stay behind for the caller's later drawing.
platform::Image ZVFilters::nsimageWithColor(int width, int height, const platform::Color &color)
{
    platform::GraphicsContext::saveGraphicsState();
    platform::Image image(QSizeF(width, height));
    // Drawing goes into the image just between lockFocus and unlockFocus, so the colour must be
    // set and the path filled inside this pair.
    image.lockFocus();
    // An invalid colour is not set, and the fill then uses whatever colour the context currently
    // holds.
    if (color.isValid())
        color.set();
    // Both corner radii are zero, which makes this a plain rectangle over the whole image.
    platform::BezierPath::roundedRect(QRectF(0, 0, width, height), 0, 0).fill();
    image.unlockFocus();
    platform::GraphicsContext::restoreGraphicsState();
    return image;
}

// Changes the canvas size without scaling the picture: what does not fit is cropped, what is left
// over is filled with the colour. The direction decides both which part survives and where it
// sits.
FilterImage ZVFilters::filterCanvas(const FilterImage &image, int direction, int width, int height,
                                    const platform::Color &color)
{
    const FilterImage background = canvasOf(width, height, color);
    // Cropping comes first so that for directions 0 to 8 the picture is no larger than the canvas,
    // apart from a pixel left by halving. The gaps are then measured on the cropped picture and
    // not on the source.
    const FilterImage cropped = filterCropWithDirection(image, direction, width, height);
    const QRectF croppedExtent = cropped.extent();
    // A picture of 100 by 80 on a canvas of 200 by 100 leaves gaps of 100 and 20. Direction 1, the
    // middle of the top row, then moves it by 50 to the right and 20 up.
    const int horizontalGap = width - int(croppedExtent.width());
    const int verticalGap = height - int(croppedExtent.height());

    // A direction outside 0 to 8 still names a column and a row here.
    int dx = 0;
    int dy = 0;
    // -1 gives column -1 and row 0, which ends up at the left and the top; 9 gives column 0 and
    // row 3, which ends up at the left and the bottom. The picture was not cropped in these cases,
    // so the gaps may be negative.
    const int column = columnOf(direction);
    const int row = rowOf(direction);
    if (column == 1)
        dx = horizontalGap / 2;
    else if (column == 2)
        dx = horizontalGap;
    // Row 2 needs no case, because a picture with dy 0 already stands on the bottom edge; the same
    // goes for column 0 and the left edge.
    if (row == 1)
        dy = verticalGap / 2;
    else if (row == 0)
        dy = verticalGap; // the picture goes to the top
    return overBackground(translatedBy(cropped, dx, dy), background);
}

// Lays the picture over a clear canvas where it is, without crop or shift. It makes the result
// cover at least the given size, with transparent pixels where the picture has none.
FilterImage ZVFilters::filterSimpleCanvas(const FilterImage &image, int width, int height)
{
    return overBackground(image, canvasOf(width, height, platform::Color::clear()));
}

// Stretches the picture to the given size. The axes are scaled separately, so proportions are not
// kept: 200 by 100 to 50 by 50 uses 0.25 and 0.5.
FilterImage ZVFilters::filterResizeWithSize(const FilterImage &image, int width, int height)
{
    const QSizeF size = sourceSize(image);
    double sx = 1;
    double sy = 1;
    // Unless both numbers are positive the factors stay 1 and the picture keeps its size; a zero
    // width does not mean "derive it from the height".
    if (width > 0 && height > 0) {
        // Guards the divisions below: a source without width or height gets the factor 0 on both
        // axes.
        if (size.width() == 0 || size.height() == 0) {
            sx = sy = 0;
        } else {
            sx = double(float(width)) / size.width();
            sy = double(float(height)) / size.height();
        }
    }
    platform::AffineTransform transform;
    transform.scale(sx, sy);
    ImageFilter filter = withDefaults("CIAffineTransform");
    filter.setValue(transform, key("inputTransform"));
    return applyFilterForCIImage(image, filter);
}

// ==== Distortion ================================================================

FilterImage ZVFilters::filterBump(const FilterImage &image, double radius, double scale, const FilterVector &center)
{
    ImageFilter filter = withDefaults("CIBumpDistortion");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(radius), key("inputRadius"));
    // A percentage: 50 becomes 0.5. A negative scale keeps its sign and reaches the filter as
    // such.
    filter.setValue(single(scale / 100), key("inputScale"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterBumpLinear(const FilterImage &image, double radius, double angle, double scale,
                                        const FilterVector &center)
{
    ImageFilter filter = withDefaults("CIBumpDistortionLinear");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(radius), key("inputRadius"));
    filter.setValue(single(radians(angle)), key("inputAngle"));
    filter.setValue(single(scale / 100), key("inputScale"));
    // The output is returned uncropped, unlike filterBump, so its extent is whatever the filter
    // gives and may differ from the source's.
    return applyFilterForCIImage(image, filter);
}

FilterImage ZVFilters::filterCircleSplash(const FilterImage &image, double radius, const FilterVector &center)
{
    ImageFilter filter = withDefaults("CICircleSplashDistortion");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(radius), key("inputRadius"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterCircularWrap(const FilterImage &image, double radius, double angle,
                                          const FilterVector &center)
{
    ImageFilter filter = withDefaults("CICircularWrap");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(radius), key("inputRadius"));
    filter.setValue(single(radians(angle)), key("inputAngle"));
    const QSizeF size = sourceSize(image);
    // Direction 6 is the left column and the bottom row, so both the crop and the placement start
    // at 0,0. The clear canvas fills the places the wrapped picture does not reach, which a plain
    // crop would leave outside the extent. Fractions of the source's size are dropped by the
    // conversion to int.
    return filterCanvas(applyFilterForCIImage(image, filter), 6, int(size.width()), int(size.height()),
                        platform::Color::clear());
}

FilterImage ZVFilters::filterDisplacement(const FilterImage &image, double scale, const FilterImage &displacementImage)
{
    // The scale is passed on unscaled, and the result is not cut back to the source's size. A
    // caller that needs the source's size has to crop it.
    ImageFilter filter = withDefaults("CIDisplacementDistortion");
    filter.setValue(single(scale), key("inputScale"));
    filter.setValue(displacementImage, key("inputDisplacementImage"));
    return applyFilterForCIImage(image, filter);
}

FilterImage ZVFilters::filterGlassLozenge(const FilterImage &image, double radius, double refraction,
                                          const FilterVector &point0, const FilterVector &point1)
{
    ImageFilter filter = withDefaults("CIGlassLozenge");
    filter.setValue(point0, key("inputPoint0"));
    filter.setValue(point1, key("inputPoint1"));
    filter.setValue(single(radius), key("inputRadius"));
    // Given in tenths: 17 becomes a refraction of 1.7. The two points are the ends of the
    // lozenge's axis and stay in the picture's coordinates.
    filter.setValue(single(refraction / 10), key("inputRefraction"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterHole(const FilterImage &image, double radius, const FilterVector &center)
{
    ImageFilter filter = withDefaults("CIHoleDistortion");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(radius), key("inputRadius"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterPinch(const FilterImage &image, double radius, double scale, const FilterVector &center)
{
    ImageFilter filter = withDefaults("CIPinchDistortion");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(radius), key("inputRadius"));
    // Uses the same percentage as filterBump, so 50 becomes 0.5.
    filter.setValue(single(scale / 100), key("inputScale"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterTorusLens(const FilterImage &image, double radius, double width, double refraction,
                                       const FilterVector &center)
{
    ImageFilter filter = withDefaults("CITorusLensDistortion");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(radius), key("inputRadius"));
    filter.setValue(single(width), key("inputWidth"));
    // The divisor is 20 here but 10 in filterGlassLozenge, so the same refraction needs a number
    // twice as large: 34 gives 1.7.
    filter.setValue(single(refraction / 20), key("inputRefraction"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterTwirl(const FilterImage &image, double radius, double angle, const FilterVector &center)
{
    ImageFilter filter = withDefaults("CITwirlDistortion");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(radius), key("inputRadius"));
    // Uses the 0.0174 factor, so 360 degrees become 6.264, just short of the full turn of 6.283.
    // filterVortex converts its angle in the same way.
    filter.setValue(single(fixedRadians(angle)), key("inputAngle"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterVortex(const FilterImage &image, double radius, double angle, const FilterVector &center)
{
    ImageFilter filter = withDefaults("CIVortexDistortion");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(radius), key("inputRadius"));
    filter.setValue(single(fixedRadians(angle)), key("inputAngle"));
    return sourceSized(image, filter);
}

// ==== Blur and sharpen ============================================================

FilterImage ZVFilters::filterBox(const FilterImage &image, double radius)
{
    ImageFilter filter = withDefaults("CIBoxBlur");
    filter.setValue(single(radius), key("inputRadius"));
    // A blur reaches past the source's edges by an amount that depends on the radius; the crop
    // keeps the picture's size independent of it.
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterGaussian(const FilterImage &image, double radius)
{
    ImageFilter filter = withDefaults("CIGaussianBlur");
    filter.setValue(single(radius), key("inputRadius"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterMotion(const FilterImage &image, double radius, double angle)
{
    ImageFilter filter = withDefaults("CIMotionBlur");
    filter.setValue(single(radius), key("inputRadius"));
    // The third conversion, with 3.14 written out: 90 degrees give 1.57. It lies between the
    // results of fixedRadians() and radians(), so neither can stand in for it exactly.
    filter.setValue(single(angle * 3.14 / 180), key("inputAngle"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterNoiseReduction(const FilterImage &image, double noiseLevel, double sharpness)
{
    ImageFilter filter = withDefaults("CINoiseReduction");
    // The two divisors differ: a noise level of 20 becomes 0.02, while a sharpness of 20 becomes
    // 0.4.
    filter.setValue(single(noiseLevel / 1000), key("inputNoiseLevel"));
    filter.setValue(single(sharpness / 50), key("inputSharpness"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterZoom(const FilterImage &image, double amount, const FilterVector &center)
{
    ImageFilter filter = withDefaults("CIZoomBlur");
    filter.setValue(center, key("inputCenter"));
    // The amount goes through unscaled, in contrast to the percentages of many other wrappers.
    filter.setValue(single(amount), key("inputAmount"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterMedian(const FilterImage &image)
{
    ImageFilter filter = withDefaults("CIMedianFilter");
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterSharpenLuminance(const FilterImage &image, double sharpness)
{
    ImageFilter filter = withDefaults("CISharpenLuminance");
    // Divides by 50, as in filterNoiseReduction, so 50 means 1 and 100 means 2.
    filter.setValue(single(sharpness / 50), key("inputSharpness"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterUnsharpMask(const FilterImage &image, double radius, double intensity)
{
    ImageFilter filter = withDefaults("CIUnsharpMask");
    filter.setValue(single(radius), key("inputRadius"));
    // The intensity is a percentage, while the radius above it is passed on as it is; bloom and
    // gloom use the same pair of rules.
    filter.setValue(single(intensity / 100), key("inputIntensity"));
    return sourceSized(image, filter);
}

// ==== Stylize =======================================================================

FilterImage ZVFilters::filterBloom(const FilterImage &image, double radius, double intensity)
{
    ImageFilter filter = withDefaults("CIBloom");
    filter.setValue(single(radius), key("inputRadius"));
    filter.setValue(single(intensity / 100), key("inputIntensity"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterCrystallize(const FilterImage &image, double radius)
{
    ImageFilter filter = withDefaults("CICrystallize");
    // The cells are laid out from the middle of the source, as the caller gives no centre.
    // filterPixellate and filterPointillize do the same, but filterHexagonalPixellate takes its
    // centre from the caller.
    filter.setValue(sourceCentre(image), key("inputCenter"));
    filter.setValue(single(radius), key("inputRadius"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterEdgeWork(const FilterImage &image, double radius)
{
    ImageFilter filter = withDefaults("CIEdgeWork");
    // The filter gets a fifth of the number given: 15 becomes a radius of 3.
    filter.setValue(single(radius * 0.2), key("inputRadius"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterEdges(const FilterImage &image, double intensity)
{
    ImageFilter filter = withDefaults("CIEdges");
    // Divided by 10 and not by 100 as for bloom and gloom, so the same number has ten times the
    // effect on the value passed.
    filter.setValue(single(intensity / 10), key("inputIntensity"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterGloom(const FilterImage &image, double radius, double intensity)
{
    ImageFilter filter = withDefaults("CIGloom");
    filter.setValue(single(radius), key("inputRadius"));
    filter.setValue(single(intensity / 100), key("inputIntensity"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterHeightFieldFromMask(const FilterImage &image, double radius)
{
    ImageFilter filter = withDefaults("CIHeightFieldFromMask");
    // This setting is enlarged instead of reduced: 10 becomes a radius of 30.
    filter.setValue(single(radius * 3), key("inputRadius"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterHexagonalPixellate(const FilterImage &image, double scale, const FilterVector &center)
{
    ImageFilter filter = withDefaults("CIHexagonalPixellate");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(scale), key("inputScale"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterLineOverlay(const FilterImage &image, double noiseLevel, double sharpness,
                                         double edgeIntensity, double threshold, double contrast)
{
    ImageFilter filter = withDefaults("CILineOverlay");
    // Noise level, sharpness and threshold are percentages, but edge intensity and contrast reach
    // the filter unscaled. Treating the five alike would change two of them by a factor of 100.
    filter.setValue(single(noiseLevel / 100), key("inputNRNoiseLevel"));
    filter.setValue(single(sharpness / 100), key("inputNRSharpness"));
    filter.setValue(single(edgeIntensity), key("inputEdgeIntensity"));
    filter.setValue(single(threshold / 100), key("inputThreshold"));
    filter.setValue(single(contrast), key("inputContrast"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterPixellate(const FilterImage &image, double scale)
{
    ImageFilter filter = withDefaults("CIPixellate");
    filter.setValue(sourceCentre(image), key("inputCenter"));
    filter.setValue(single(scale), key("inputScale"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterPointillize(const FilterImage &image, double radius)
{
    ImageFilter filter = withDefaults("CIPointillize");
    filter.setValue(sourceCentre(image), key("inputCenter"));
    filter.setValue(single(radius), key("inputRadius"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterShadedMaterial(const FilterImage &image, double scale, const FilterImage &shadingImage)
{
    ImageFilter filter = withDefaults("CIShadedMaterial");
    filter.setValue(single(scale), key("inputScale"));
    // The shading picture is passed on as given and has no influence on the size of the result,
    // which follows the source.
    filter.setValue(shadingImage, key("inputShadingImage"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterSpotColor(const FilterImage &image, double closeness1, double contrast1,
                                       double closeness2, double contrast2, double closeness3, double contrast3,
                                       const platform::Color &centerColor1, const platform::Color &replacementColor1,
                                       const platform::Color &centerColor2, const platform::Color &replacementColor2,
                                       const platform::Color &centerColor3, const platform::Color &replacementColor3)
{
    ImageFilter filter = withDefaults("CISpotColor");
    // Three pairs of colours: pixels near a centre colour are replaced by its partner. Closeness
    // and contrast of a pair share its number, and the twelve values of the two parameter groups
    // must keep their order, since the compiler cannot tell neighbours of the same type apart.
    filter.setValue(centerColor1, key("inputCenterColor1"));
    filter.setValue(replacementColor1, key("inputReplacementColor1"));
    filter.setValue(centerColor2, key("inputCenterColor2"));
    filter.setValue(replacementColor2, key("inputReplacementColor2"));
    filter.setValue(centerColor3, key("inputCenterColor3"));
    filter.setValue(replacementColor3, key("inputReplacementColor3"));
    filter.setValue(single(closeness1 / 100), key("inputCloseness1"));
    filter.setValue(single(contrast1 / 100), key("inputContrast1"));
    filter.setValue(single(closeness2 / 100), key("inputCloseness2"));
    filter.setValue(single(contrast2 / 100), key("inputContrast2"));
    filter.setValue(single(closeness3 / 100), key("inputCloseness3"));
    filter.setValue(single(contrast3 / 100), key("inputContrast3"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterSpotLight(const FilterImage &image, double brightness, double concentration,
                                       const platform::Color &color, const FilterVector &lightPosition,
                                       const FilterVector &lightTarget)
{
    ImageFilter filter = withDefaults("CISpotLight");
    filter.setValue(color, key("inputColor"));
    // The caller chooses the place in the picture's plane only. The height is fixed at 150 for the
    // lamp and at 0 for the point it shines at, and a third value in either vector is ignored.
    filter.setValue(FilterVector::vectorWithX(lightPosition.X(), lightPosition.Y(), 150), key("inputLightPosition"));
    filter.setValue(FilterVector::vectorWithX(lightTarget.X(), lightTarget.Y(), 0), key("inputLightPointsAt"));
    // Brightness is given in tenths and concentration in hundredths: 30 and 10 become 3 and 0.1.
    filter.setValue(single(brightness / 10), key("inputBrightness"));
    filter.setValue(single(concentration / 100), key("inputConcentration"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterComicEffect(const FilterImage &image)
{
    ImageFilter filter = withDefaults("CIComicEffect");
    return sourceSized(image, filter);
}

// ==== Halftone ========================================================================

FilterImage ZVFilters::filterCircularScreen(const FilterImage &image, double width, double sharpness,
                                            const FilterVector &center)
{
    ImageFilter filter = withDefaults("CICircularScreen");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(width), key("inputWidth"));
    filter.setValue(single(sharpness / 100), key("inputSharpness"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterCMYKHalftone(const FilterImage &image, double angle, double width, double sharpness,
                                          double greyComponentReplacement, double underColorRemoval,
                                          const FilterVector &center)
{
    ImageFilter filter = withDefaults("CICMYKHalftone");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(fixedRadians(angle)), key("inputAngle"));
    filter.setValue(single(width), key("inputWidth"));
    filter.setValue(single(sharpness / 100), key("inputSharpness"));
    // Both replacement settings are percentages like the sharpness. This filter does not use
    // screen() because of these two extra inputs, though its angle is converted with the same
    // factor.
    filter.setValue(single(greyComponentReplacement / 100), key("inputGCR"));
    filter.setValue(single(underColorRemoval / 100), key("inputUCR"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterDotScreen(const FilterImage &image, double angle, double width, double sharpness,
                                       const FilterVector &center)
{
    return screen("CIDotScreen", image, angle, width, sharpness, center);
}

FilterImage ZVFilters::filterHatchedScreen(const FilterImage &image, double angle, double width, double sharpness,
                                           const FilterVector &center)
{
    return screen("CIHatchedScreen", image, angle, width, sharpness, center);
}

FilterImage ZVFilters::filterLineScreen(const FilterImage &image, double angle, double width, double sharpness,
                                        const FilterVector &center)
{
    return screen("CILineScreen", image, angle, width, sharpness, center);
}

// ==== Tile ==============================================================================

platform::AffineTransform ZVFilters::getAffineTransformFromValues(double scale, double angle, double stretch,
                                                                  double skew, double xTranslation,
                                                                  double yTranslation)
{
    // The angle is expected in radians. The x axis takes on skew, stretch, scale and rotation,
    // while the y axis is just rotated and scaled. With angle 0, scale 2, stretch 3 and skew 0.5
    // the point (1, 0) goes to (6, 3) and (0, 1) to (0, 2). The translation is added last and is
    // not scaled.
    const double c = std::cos(angle);
    const double n = std::sin(angle);
    return platform::AffineTransform(QTransform((c - skew * n) * stretch * scale, (skew * c + n) * stretch * scale,
                                                -n * scale, c * scale, xTranslation, yTranslation));
}

FilterImage ZVFilters::filterAffineClamp(const FilterImage &image, double angle, double scaleExponent,
                                         double stretchExponent, double skew, const FilterVector &translation)
{
    // Continues the border pixels outwards without end, while filterAffine repeats the whole
    // picture. Both get the same matrix and the same crop, so what the transform leaves empty
    // inside the source's area is filled in different ways.
    return affineWrapper("CIAffineClamp", image, angle, scaleExponent, stretchExponent, skew, translation);
}

FilterImage ZVFilters::filterAffine(const FilterImage &image, double angle, double scaleExponent,
                                    double stretchExponent, double skew, const FilterVector &translation)
{
    return affineWrapper("CIAffineTile", image, angle, scaleExponent, stretchExponent, skew, translation);
}

FilterImage ZVFilters::filterEightfoldReflected(const FilterImage &image, double angle, double width,
                                                const FilterVector &center)
{
    return reflectedTile("CIEightfoldReflectedTile", image, angle, width, center);
}

FilterImage ZVFilters::filterFourfoldReflected(const FilterImage &image, double angle, double acuteAngle,
                                               double width, const FilterVector &center)
{
    // The acute angle comes before the width in the parameters. All three numbers are doubles, so
    // a mix-up would compile.
    return acuteTile("CIFourfoldReflectedTile", image, angle, acuteAngle, width, center);
}

FilterImage ZVFilters::filterFourfoldRotated(const FilterImage &image, double angle, double width,
                                             const FilterVector &center)
{
    return reflectedTile("CIFourfoldRotatedTile", image, angle, width, center);
}

FilterImage ZVFilters::filterFourfoldTranslated(const FilterImage &image, double angle, double acuteAngle,
                                                double width, const FilterVector &center)
{
    return acuteTile("CIFourfoldTranslatedTile", image, angle, acuteAngle, width, center);
}

FilterImage ZVFilters::filterGlideReflected(const FilterImage &image, double angle, double width,
                                            const FilterVector &center)
{
    return reflectedTile("CIGlideReflectedTile", image, angle, width, center);
}

FilterImage ZVFilters::filterKaleidoscope(const FilterImage &image, double count, double angle,
                                          const FilterVector &center)
{
    ImageFilter filter = withDefaults("CIKaleidoscope");
    filter.setValue(center, key("inputCenter"));
    // The count is cut to a whole number towards zero, so 6.9 gives 6 segments.
    filter.setValue(single(std::trunc(count)), key("inputCount"));
    filter.setValue(single(fixedRadians(angle)), key("inputAngle"));
    const QSizeF size = sourceSize(image);
    const float width = float(size.width());
    const float height = float(size.height());
    // The crop has to come before the canvas, because the canvas step does not cut anything. The
    // clear canvas then makes the result as large as the source even where the kaleidoscope leaves
    // gaps.
    const FilterImage cropped = filterCrop(applyFilterForCIImage(image, filter), width, height);
    return filterSimpleCanvas(cropped, int(width), int(height));
}

FilterImage ZVFilters::filterOp(const FilterImage &image, double angle, double scale, double width,
                                const FilterVector &center)
{
    ImageFilter filter = withDefaults("CIOpTile");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(fixedRadians(angle)), key("inputAngle"));
    // Given in tenths: 28 becomes a scale of 2.8. The width stays as it is.
    filter.setValue(single(scale / 10), key("inputScale"));
    filter.setValue(single(width), key("inputWidth"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterParallelogram(const FilterImage &image, double angle, double acuteAngle, double width,
                                           const FilterVector &center)
{
    // Sets the same inputs as acuteTile, but with both angles converted by 0.0174. Calling
    // acuteTile instead would turn 90 degrees into 1.5708 where 1.566 is passed now.
    ImageFilter filter = withDefaults("CIParallelogramTile");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(fixedRadians(angle)), key("inputAngle"));
    filter.setValue(single(fixedRadians(acuteAngle)), key("inputAcuteAngle"));
    filter.setValue(single(width), key("inputWidth"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterPerspective(const FilterImage &image, const FilterVector &topLeft,
                                         const FilterVector &topRight, const FilterVector &bottomLeft,
                                         const FilterVector &bottomRight)
{
    ImageFilter filter = withDefaults("CIPerspectiveTile");
    // The corners are points in the picture's coordinates, with the vertical axis pointing up, so
    // the top corners normally have the larger y. They are not checked or reordered.
    filter.setValue(topLeft, key("inputTopLeft"));
    filter.setValue(topRight, key("inputTopRight"));
    filter.setValue(bottomLeft, key("inputBottomLeft"));
    filter.setValue(bottomRight, key("inputBottomRight"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterSixfoldReflected(const FilterImage &image, double angle, double width,
                                              const FilterVector &center)
{
    return reflectedTile("CISixfoldReflectedTile", image, angle, width, center);
}

FilterImage ZVFilters::filterSixfoldRotated(const FilterImage &image, double angle, double width,
                                            const FilterVector &center)
{
    return reflectedTile("CISixfoldRotatedTile", image, angle, width, center);
}

// Width comes before angle here, the reverse of the tile wrappers around it. Both are doubles, so
// a call copied from a neighbour would compile with the two swapped.
FilterImage ZVFilters::filterTriangle(const FilterImage &image, double width, double angle,
                                      const FilterVector &center)
{
    ImageFilter filter = withDefaults("CITriangleTile");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(single(width), key("inputWidth"));
    filter.setValue(single(radians(angle)), key("inputAngle"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterTwelvefoldReflected(const FilterImage &image, double angle, double width,
                                                 const FilterVector &center)
{
    return reflectedTile("CITwelvefoldReflectedTile", image, angle, width, center);
}

// ==== Colour ==============================================================================

FilterImage ZVFilters::filterColorMap(const FilterImage &image, const FilterImage &gradientImage)
{
    // The gradient goes in before the defaults, which leave it in place.
    ImageFilter filter = ImageFilter::filterWithName(key("CIColorMap"));
    // The brightness of a source pixel picks the colour from this gradient picture. The size of
    // the result still follows the source.
    filter.setValue(gradientImage, key("inputGradientImage"));
    filter.setDefaults();
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterColorMonochrome(const FilterImage &image, double intensity, const platform::Color &color)
{
    ImageFilter filter = withDefaults("CIColorMonochrome");
    // A percentage that sets how strongly the tint replaces the source's colours: 100 becomes 1.
    filter.setValue(single(intensity / 100), key("inputIntensity"));
    filter.setValue(color, key("inputColor"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterGammaAdjust(const FilterImage &image, double power)
{
    ImageFilter filter = withDefaults("CIGammaAdjust");
    // The power is used unscaled, so 1 leaves the picture as it is.
    filter.setValue(single(power), key("inputPower"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterSepiaTone(const FilterImage &image, double intensity)
{
    ImageFilter filter = withDefaults("CISepiaTone");
    filter.setValue(single(intensity / 100), key("inputIntensity"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterFalseColor(const FilterImage &image, const platform::Color &color0,
                                        const platform::Color &color1)
{
    ImageFilter filter = withDefaults("CIFalseColor");
    // The two colours are the ends of a ramp: dark parts of the source move towards the first and
    // bright parts towards the second.
    filter.setValue(color0, key("inputColor0"));
    filter.setValue(color1, key("inputColor1"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterMaskToAlpha(const FilterImage &image)
{
    ImageFilter filter = withDefaults("CIMaskToAlpha");
    return sourceSized(image, filter);
}

// ==== Generators ============================================================================

FilterImage ZVFilters::filterCheckerboard(const FilterImage &image, double width, double sharpness,
                                          const platform::Color &color0, const platform::Color &color1)
{
    const QSizeF size = sourceSize(image);
    ImageFilter filter = withDefaults("CICheckerboardGenerator");
    // The pattern is centred on the source, since the caller gives no centre. The point is written
    // as text with six decimals: a source of 101 by 50 gives "[50.500000 25.000000]".
    filter.setValue(FilterVector::vectorWithString(QString::asprintf("[%f %f]", size.width() / 2, size.height() / 2)),
                    key("inputCenter"));
    filter.setValue(color0, key("inputColor0"));
    filter.setValue(color1, key("inputColor1"));
    filter.setValue(single(width), key("inputWidth"));
    filter.setValue(single(sharpness / 100), key("inputSharpness"));
    // The source's pixels do not appear in the result; it lends its size alone. filterStripes and
    // filterConstantColor work the same way.
    return generated(image, filter);
}

FilterImage ZVFilters::filterLenticularHalo(const FilterImage &image, double haloRadius, double haloWidth,
                                            double haloOverlap, double striationStrength, double striationContrast,
                                            double time, const platform::Color &color, const FilterVector &center)
{
    ImageFilter filter = withDefaults("CILenticularHaloGenerator");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(color, key("inputColor"));
    filter.setValue(single(haloRadius), key("inputHaloRadius"));
    filter.setValue(single(haloWidth), key("inputHaloWidth"));
    // Overlap, both striation settings and the time are hundredths, while halo radius and width
    // pass through unscaled.
    filter.setValue(single(haloOverlap / 100), key("inputHaloOverlap"));
    filter.setValue(single(striationStrength / 100), key("inputStriationStrength"));
    filter.setValue(single(striationContrast / 100), key("inputStriationContrast"));
    filter.setValue(single(time / 100), key("inputTime"));
    // The halo is laid over the source, so the picture stays visible around it, as with the star
    // shine and the sunbeams.
    return generatedOverSource(image, filter);
}

FilterImage ZVFilters::filterStarShine(const FilterImage &image, double radius, double crossScale, double crossAngle,
                                       double crossOpacity, double crossWidth, double epsilon,
                                       const platform::Color &color, const FilterVector &center)
{
    ImageFilter filter = withDefaults("CIStarShineGenerator");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(color, key("inputColor"));
    filter.setValue(single(radius), key("inputRadius"));
    filter.setValue(single(crossScale), key("inputCrossScale"));
    // Converted with 0.0174. The cross settings have separate scales: opacity and epsilon are
    // divided by 100, the cross width by 10 and the cross scale not at all.
    filter.setValue(single(fixedRadians(crossAngle)), key("inputCrossAngle"));
    filter.setValue(single(crossOpacity / 100), key("inputCrossOpacity"));
    filter.setValue(single(crossWidth / 10), key("inputCrossWidth"));
    filter.setValue(single(epsilon / 100), key("inputEpsilon"));
    return generatedOverSource(image, filter);
}

FilterImage ZVFilters::filterStripes(const FilterImage &image, double width, double sharpness,
                                     const platform::Color &color0, const platform::Color &color1,
                                     const FilterVector &center)
{
    ImageFilter filter = withDefaults("CIStripesGenerator");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(color0, key("inputColor0"));
    filter.setValue(color1, key("inputColor1"));
    filter.setValue(single(width), key("inputWidth"));
    filter.setValue(single(sharpness / 100), key("inputSharpness"));
    return generated(image, filter);
}

FilterImage ZVFilters::filterSunbeams(const FilterImage &image, double sunRadius, double maxStriationRadius,
                                      double striationStrength, double striationContrast, double time,
                                      const platform::Color &color, const FilterVector &center)
{
    ImageFilter filter = withDefaults("CISunbeamsGenerator");
    filter.setValue(center, key("inputCenter"));
    filter.setValue(color, key("inputColor"));
    filter.setValue(single(sunRadius), key("inputSunRadius"));
    // Divided by 10 while the striation settings below are divided by 100: 25 becomes a radius of
    // 2.5. filterFlash follows the same scheme.
    filter.setValue(single(maxStriationRadius / 10), key("inputMaxStriationRadius"));
    filter.setValue(single(striationStrength / 100), key("inputStriationStrength"));
    filter.setValue(single(striationContrast / 100), key("inputStriationContrast"));
    filter.setValue(single(time / 100), key("inputTime"));
    return generatedOverSource(image, filter);
}

FilterImage ZVFilters::filterConstantColor(const FilterImage &image, const platform::Color &color)
{
    // Loading defaults is not needed, because the colour set next is the generator's one input.
    ImageFilter filter = ImageFilter::filterWithName(key("CIConstantColorGenerator"));
    filter.setValue(color, key("inputColor"));
    return generated(image, filter);
}

FilterImage ZVFilters::filterRandomGenerator(const FilterImage &image)
{
    // This generator has no inputs to set, so the filter can be const. Its noise is cropped to the
    // source's size and laid over the source.
    const ImageFilter filter = ImageFilter::filterWithName(key("CIRandomGenerator"));
    return generatedOverSource(image, filter);
}

// ==== Transitions ============================================================================

FilterImage ZVFilters::filterBarsSwipe(const FilterImage &image, double time, double angle, double width,
                                       double barOffset)
{
    ImageFilter filter = transition("CIBarsSwipeTransition");
    filter.setValue(single(time / 100), key("inputTime"));
    // The exact π conversion is used here, while the copy machine, mod and swipe transitions use
    // the 0.0174 factor.
    filter.setValue(single(radians(angle)), key("inputAngle"));
    filter.setValue(single(width), key("inputWidth"));
    // Width and bar offset are passed on unscaled; the time alone is a percentage.
    filter.setValue(single(barOffset), key("inputBarOffset"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterCopyMachine(const FilterImage &image, double time, double angle, double width,
                                         double opacity, const platform::Color &color)
{
    ImageFilter filter = transition("CICopyMachineTransition");
    // The extent tells the transition which area to sweep. It is rebuilt from the source's size,
    // so it must match the rectangle that sourceSized keeps at the end.
    filter.setValue(sourceExtent(image), key("inputExtent"));
    filter.setValue(color, key("inputColor"));
    filter.setValue(single(time / 100), key("inputTime"));
    filter.setValue(single(fixedRadians(angle)), key("inputAngle"));
    filter.setValue(single(width), key("inputWidth"));
    filter.setValue(single(opacity / 100), key("inputOpacity"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterFlash(const FilterImage &image, double time, double maxStriationRadius,
                                   double striationStrength, double striationContrast, double fadeThreshold,
                                   const platform::Color &color, const FilterVector &center)
{
    ImageFilter filter = transition("CIFlashTransition");
    filter.setValue(center, key("inputCenter"));
    // Besides the centre of the flash, the filter needs the area it covers, which is again the
    // source's rectangle from 0,0.
    filter.setValue(sourceExtent(image), key("inputExtent"));
    filter.setValue(color, key("inputColor"));
    filter.setValue(single(time / 100), key("inputTime"));
    filter.setValue(single(maxStriationRadius / 10), key("inputMaxStriationRadius"));
    filter.setValue(single(striationStrength / 100), key("inputStriationStrength"));
    filter.setValue(single(striationContrast / 100), key("inputStriationContrast"));
    filter.setValue(single(fadeThreshold / 100), key("inputFadeThreshold"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterMod(const FilterImage &image, double time, double angle, double radius,
                                 double compression)
{
    ImageFilter filter = transition("CIModTransition");
    // The caller cannot choose the centre: the holes spread from the middle of the source. Radius
    // and compression go in unscaled.
    filter.setValue(sourceCentre(image), key("inputCenter"));
    filter.setValue(single(time / 100), key("inputTime"));
    filter.setValue(single(fixedRadians(angle)), key("inputAngle"));
    filter.setValue(single(radius), key("inputRadius"));
    filter.setValue(single(compression), key("inputCompression"));
    return sourceSized(image, filter);
}

FilterImage ZVFilters::filterSwipe(const FilterImage &image, double time, double angle, double width, double opacity,
                                   const platform::Color &color)
{
    ImageFilter filter = transition("CISwipeTransition");
    filter.setValue(sourceExtent(image), key("inputExtent"));
    filter.setValue(color, key("inputColor"));
    // Time and opacity are percentages: 40 and 80 become 0.4 and 0.8. The width between them stays
    // in the picture's units.
    filter.setValue(single(time / 100), key("inputTime"));
    filter.setValue(single(fixedRadians(angle)), key("inputAngle"));
    filter.setValue(single(width), key("inputWidth"));
    filter.setValue(single(opacity / 100), key("inputOpacity"));
    return sourceSized(image, filter);
}
