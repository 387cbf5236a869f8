/*
 * Maps filter names to the code that draws them. One table, built on first use and only read after
 * that, holds for each name the default parameter values and a pointer to a drawing function.
 * outputImage looks up the filter's name and passes the whole filter to that function,
 * defaultsForFilter hands out the values, and filterNames lists the keys, so a single row makes a
 * filter known to all three. outputImage does not put the defaults in place: the function gets the
 * filter as the caller left it.
 */
#include "kit/FilterRenderer.h"

#include "kit/FilterBlurs.h"
#include "kit/FilterColors.h"
#include "kit/FilterDistortions.h"
#include "kit/FilterGenerators.h"
#include "kit/FilterGeometry.h"
#include "kit/FilterHalftones.h"
#include "kit/FilterImage.h"
#include "kit/FilterStylize.h"
#include "kit/FilterTiles.h"
#include "kit/FilterTransitions.h"
#include "kit/ImageFilter.h"

#include <QHash>
#include <numbers>

namespace {

using Render = FilterImage (*)(const ImageFilter &);

// One row of the table. The members are filled in order by brace initialisation, so swapping them
// would break the rows. A default-made Entry, with no values and a null function, is what
// QHash::value gives for an unknown name.
struct Entry {
    // Values by parameter name: numbers, vectors, colours and transforms, never a picture. A row
    // may leave this empty, as CIMedianFilter does, and its function still runs.
    FilterBackend::Defaults defaults;
    // A plain function pointer, so a row can name only a static method or free function that takes
    // the filter and returns a picture. The pointer carries no state: what the function needs to
    // know about the call has to come from the filter.
    Render render = nullptr;
};

// Narrows to float before storing, so the QVariant's type is float and not double. 0.7 is kept as
// the nearest float, about 0.699999988, and comparing that with the double 0.7 gives false.
QVariant number(double value)
{
    return QVariant::fromValue(float(value));
}

// The number of arguments picks among the three overloads, and each passes on just the numbers it
// was given. Whole numbers such as 150 turn into doubles on the way.
QVariant vector(double x, double y)
{
    return QVariant::fromValue(FilterVector::vectorWithX(x, y));
}

QVariant vector(double x, double y, double z)
{
    return QVariant::fromValue(FilterVector::vectorWithX(x, y, z));
}

QVariant vector(double x, double y, double z, double w)
{
    return QVariant::fromValue(FilterVector::vectorWithX(x, y, z, w));
}

// Leaving out the last argument gives an alpha of 1, which is what the rows below do. Their red,
// green and blue lie between 0 and 1.
QVariant color(double r, double g, double b, double a = 1.0)
{
    return QVariant::fromValue(platform::Color::deviceRGB(r, g, b, a));
}

// A default-made QTransform is the identity: it maps (x, y) to (x, y). The three affine rows use
// it, so their default neither moves, scales nor turns anything.
QVariant identity()
{
    return QVariant::fromValue(QTransform());
}

// Pairs a value with its parameter name. The Latin-1 conversion is the same as in filterKey, which
// builds the names for looking parameters up. A name here has to be spelt as the drawing function
// spells it, and the compiler does not check that.
std::pair<QString, QVariant> input(const char *key, const QVariant &value)
{
    return {QString::fromLatin1(key), value};
}

// The point (150, 150) that many rows share as their inputCenter. It is made once and returned by
// reference, and input copies it into the row. A row that needs another centre passes its own
// vector, as CIBumpDistortionLinear does with (300, 300).
const QVariant &centre()
{
    static const QVariant value = vector(150, 150);
    return value;
}

// Returns the one table. C++ runs the initialiser of a local static once, even when several
// threads arrive together, and the others wait until it is done. After that the table is const, so
// lookups take no lock. The reference stays good until static objects are destroyed at exit.
const QHash<QString, Entry> &catalogue()
{
    // For the acute angles of the tile rows: Pi / 2 is about 1.5708, a right angle in radians. The
    // twirl and bars swipe rows carry the literal 3.14 instead, so a change here does not reach
    // them.
    constexpr double Pi = std::numbers::pi;
    // Worked out on each call but read only in the first, while the CICrop row is being built. The
    // numbers are copied into that row, so the table does not refer to this local afterwards.
    const QRectF everything = FilterImage::infiniteExtent();
    // Each row gives a name, then the braces with its defaults, then its function. CIGammaAdjust,
    // for example, has the single default inputPower = 0.75 and is drawn by
    // FilterColors::gammaAdjust. Keys must differ: QHash keeps one value a key, so a repeated name
    // would replace the earlier row without a warning. The order of the rows and their group
    // headings have no effect on lookup.
    static const QHash<QString, Entry> entries = {
        // Frame
        {"CICrop", {{input("inputRectangle", vector(everything.x(), everything.y(), everything.width(),
                                                    everything.height()))},
                    &FilterGeometry::crop}},
        {"CIAffineTransform", {{input("inputTransform", identity())}, &FilterGeometry::affineTransform}},
        {"CIAffineClamp", {{input("inputTransform", identity())}, &FilterGeometry::affineClamp}},
        {"CIAffineTile", {{input("inputTransform", identity())}, &FilterGeometry::affineTile}},
        {"CISourceOverCompositing", {{}, &FilterGeometry::sourceOver}},
        {"CIConstantColorGenerator", {{input("inputColor", color(1, 0, 0))}, &FilterGeometry::constantColor}},
        // Distortion
        {"CIBumpDistortion",
         {{input("inputCenter", centre()), input("inputRadius", number(300)), input("inputScale", number(0.5))},
          &FilterDistortions::bump}},
        {"CIBumpDistortionLinear",
         {{input("inputCenter", vector(300, 300)), input("inputRadius", number(300)), input("inputAngle", number(0)),
           input("inputScale", number(0.5))},
          &FilterDistortions::bumpLinear}},
        {"CICircleSplashDistortion",
         {{input("inputCenter", centre()), input("inputRadius", number(150))}, &FilterDistortions::circleSplash}},
        {"CICircularWrap",
         {{input("inputCenter", centre()), input("inputRadius", number(150)), input("inputAngle", number(0))},
          &FilterDistortions::circularWrap}},
        {"CIDisplacementDistortion", {{input("inputScale", number(50))}, &FilterDistortions::displacement}},
        {"CIGlassLozenge",
         {{input("inputPoint0", vector(150, 150)), input("inputPoint1", vector(350, 150)),
           input("inputRadius", number(100)), input("inputRefraction", number(1.7))},
          &FilterDistortions::glassLozenge}},
        {"CIHoleDistortion",
         {{input("inputCenter", centre()), input("inputRadius", number(150))}, &FilterDistortions::hole}},
        {"CIPinchDistortion",
         {{input("inputCenter", centre()), input("inputRadius", number(300)), input("inputScale", number(0.5))},
          &FilterDistortions::pinch}},
        {"CITorusLensDistortion",
         {{input("inputCenter", centre()), input("inputRadius", number(160)), input("inputWidth", number(80)),
           input("inputRefraction", number(1.7))},
          &FilterDistortions::torusLens}},
        {"CITwirlDistortion",
         {{input("inputCenter", centre()), input("inputRadius", number(300)), input("inputAngle", number(3.14))},
          &FilterDistortions::twirl}},
        {"CIVortexDistortion",
         {{input("inputCenter", centre()), input("inputRadius", number(300)), input("inputAngle", number(56.55))},
          &FilterDistortions::vortex}},
        // Blur and sharpen
        {"CIBoxBlur", {{input("inputRadius", number(10))}, &FilterBlurs::boxBlur}},
        {"CIGaussianBlur", {{input("inputRadius", number(10))}, &FilterBlurs::gaussianBlur}},
        {"CIMotionBlur", {{input("inputRadius", number(20)), input("inputAngle", number(0))}, &FilterBlurs::motionBlur}},
        {"CINoiseReduction",
         {{input("inputNoiseLevel", number(0.02)), input("inputSharpness", number(0.4))}, &FilterBlurs::noiseReduction}},
        {"CIZoomBlur", {{input("inputCenter", centre()), input("inputAmount", number(20))}, &FilterBlurs::zoomBlur}},
        {"CIMedianFilter", {{}, &FilterBlurs::median}},
        {"CISharpenLuminance", {{input("inputSharpness", number(0.4))}, &FilterBlurs::sharpenLuminance}},
        {"CIUnsharpMask",
         {{input("inputRadius", number(2.5)), input("inputIntensity", number(0.5))}, &FilterBlurs::unsharpMask}},
        // Stylize
        {"CIBloom", {{input("inputRadius", number(10)), input("inputIntensity", number(0.5))}, &FilterStylize::bloom}},
        {"CICrystallize",
         {{input("inputRadius", number(20)), input("inputCenter", centre())}, &FilterStylize::crystallize}},
        {"CIEdgeWork", {{input("inputRadius", number(3))}, &FilterStylize::edgeWork}},
        {"CIEdges", {{input("inputIntensity", number(1))}, &FilterStylize::edges}},
        {"CIGloom", {{input("inputRadius", number(10)), input("inputIntensity", number(0.5))}, &FilterStylize::gloom}},
        {"CIHeightFieldFromMask", {{input("inputRadius", number(10))}, &FilterStylize::heightFieldFromMask}},
        {"CIHexagonalPixellate",
         {{input("inputCenter", centre()), input("inputScale", number(8))}, &FilterStylize::hexagonalPixellate}},
        {"CILineOverlay",
         {{input("inputNRNoiseLevel", number(0.07)), input("inputNRSharpness", number(0.71)),
           input("inputEdgeIntensity", number(1)), input("inputThreshold", number(0.1)),
           input("inputContrast", number(50))},
          &FilterStylize::lineOverlay}},
        {"CIPixellate", {{input("inputCenter", centre()), input("inputScale", number(8))}, &FilterStylize::pixellate}},
        {"CIPointillize",
         {{input("inputRadius", number(20)), input("inputCenter", centre())}, &FilterStylize::pointillize}},
        {"CIShadedMaterial", {{input("inputScale", number(10))}, &FilterStylize::shadedMaterial}},
        {"CISpotColor",
         {{input("inputCenterColor1", color(0.0784, 0.0627, 0.0706)),
           input("inputReplacementColor1", color(0.4392, 0.1922, 0.1961)), input("inputCloseness1", number(0.22)),
           input("inputContrast1", number(0.98)), input("inputCenterColor2", color(0.5255, 0.3059, 0.3451)),
           input("inputReplacementColor2", color(0.9137, 0.5608, 0.5059)), input("inputCloseness2", number(0.15)),
           input("inputContrast2", number(0.98)), input("inputCenterColor3", color(0.9216, 0.4549, 0.3333)),
           input("inputReplacementColor3", color(0.9098, 0.7529, 0.6078)), input("inputCloseness3", number(0.5)),
           input("inputContrast3", number(0.99))},
          &FilterStylize::spotColor}},
        {"CISpotLight",
         {{input("inputLightPosition", vector(400, 600, 150)), input("inputLightPointsAt", vector(200, 200, 0)),
           input("inputBrightness", number(3)), input("inputConcentration", number(0.1)),
           input("inputColor", color(1, 1, 1))},
          &FilterStylize::spotLight}},
        {"CIComicEffect", {{}, &FilterStylize::comicEffect}},
        // Halftone
        {"CICircularScreen",
         {{input("inputCenter", centre()), input("inputWidth", number(6)), input("inputSharpness", number(0.7))},
          &FilterHalftones::circularScreen}},
        {"CICMYKHalftone",
         {{input("inputCenter", centre()), input("inputWidth", number(6)), input("inputAngle", number(0)),
           input("inputSharpness", number(0.7)), input("inputGCR", number(1)), input("inputUCR", number(0.5))},
          &FilterHalftones::cmykHalftone}},
        {"CIDotScreen",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputWidth", number(6)),
           input("inputSharpness", number(0.7))},
          &FilterHalftones::dotScreen}},
        {"CIHatchedScreen",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputWidth", number(6)),
           input("inputSharpness", number(0.7))},
          &FilterHalftones::hatchedScreen}},
        {"CILineScreen",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputWidth", number(6)),
           input("inputSharpness", number(0.7))},
          &FilterHalftones::lineScreen}},
        // Tile
        {"CIEightfoldReflectedTile",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputWidth", number(100))},
          &FilterTiles::eightfoldReflected}},
        {"CIFourfoldReflectedTile",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputAcuteAngle", number(Pi / 2)),
           input("inputWidth", number(100))},
          &FilterTiles::fourfoldReflected}},
        {"CIFourfoldRotatedTile",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputWidth", number(100))},
          &FilterTiles::fourfoldRotated}},
        {"CIFourfoldTranslatedTile",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputAcuteAngle", number(Pi / 2)),
           input("inputWidth", number(100))},
          &FilterTiles::fourfoldTranslated}},
        {"CIGlideReflectedTile",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputWidth", number(100))},
          &FilterTiles::glideReflected}},
        {"CIKaleidoscope",
         {{input("inputCount", number(6)), input("inputCenter", centre()), input("inputAngle", number(0))},
          &FilterTiles::kaleidoscope}},
        {"CIOpTile",
         {{input("inputCenter", centre()), input("inputScale", number(2.8)), input("inputAngle", number(0)),
           input("inputWidth", number(65))},
          &FilterTiles::opTile}},
        {"CIParallelogramTile",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputAcuteAngle", number(Pi / 2)),
           input("inputWidth", number(100))},
          &FilterTiles::parallelogram}},
        {"CIPerspectiveTile",
         {{input("inputTopLeft", vector(118, 484)), input("inputTopRight", vector(646, 507)),
           input("inputBottomRight", vector(548, 140)), input("inputBottomLeft", vector(155, 153))},
          &FilterTiles::perspective}},
        {"CISixfoldReflectedTile",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputWidth", number(100))},
          &FilterTiles::sixfoldReflected}},
        {"CISixfoldRotatedTile",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputWidth", number(100))},
          &FilterTiles::sixfoldRotated}},
        {"CITriangleTile",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputWidth", number(100))},
          &FilterTiles::triangle}},
        {"CITwelvefoldReflectedTile",
         {{input("inputCenter", centre()), input("inputAngle", number(0)), input("inputWidth", number(100))},
          &FilterTiles::twelvefoldReflected}},
        // Colour
        {"CIColorMap", {{}, &FilterColors::colorMap}},
        {"CIColorMonochrome",
         {{input("inputColor", color(0.6, 0.45, 0.3)), input("inputIntensity", number(1))},
          &FilterColors::colorMonochrome}},
        {"CIGammaAdjust", {{input("inputPower", number(0.75))}, &FilterColors::gammaAdjust}},
        {"CISepiaTone", {{input("inputIntensity", number(1))}, &FilterColors::sepiaTone}},
        {"CIFalseColor",
         {{input("inputColor0", color(0.3, 0, 0)), input("inputColor1", color(1, 0.9, 0.8))},
          &FilterColors::falseColor}},
        {"CIMaskToAlpha", {{}, &FilterColors::maskToAlpha}},
        // Generators
        {"CICheckerboardGenerator",
         {{input("inputCenter", centre()), input("inputColor0", color(1, 1, 1)), input("inputColor1", color(0, 0, 0)),
           input("inputWidth", number(80)), input("inputSharpness", number(1))},
          &FilterGenerators::checkerboard}},
        {"CILenticularHaloGenerator",
         {{input("inputCenter", centre()), input("inputColor", color(1, 0.9, 0.8)), input("inputHaloRadius", number(70)),
           input("inputHaloWidth", number(87)), input("inputHaloOverlap", number(0.77)),
           input("inputStriationStrength", number(0.5)), input("inputStriationContrast", number(1)),
           input("inputTime", number(0))},
          &FilterGenerators::lenticularHalo}},
        {"CIStarShineGenerator",
         {{input("inputCenter", centre()), input("inputColor", color(1, 0.8, 0.6)), input("inputRadius", number(50)),
           input("inputCrossScale", number(15)), input("inputCrossAngle", number(0.6)),
           input("inputCrossOpacity", number(-2)), input("inputCrossWidth", number(2.5)),
           input("inputEpsilon", number(-2))},
          &FilterGenerators::starShine}},
        {"CIStripesGenerator",
         {{input("inputCenter", centre()), input("inputColor0", color(1, 1, 1)), input("inputColor1", color(0, 0, 0)),
           input("inputWidth", number(80)), input("inputSharpness", number(1))},
          &FilterGenerators::stripes}},
        {"CISunbeamsGenerator",
         {{input("inputCenter", centre()), input("inputColor", color(1, 0.5, 0)), input("inputSunRadius", number(40)),
           input("inputMaxStriationRadius", number(2.58)), input("inputStriationStrength", number(0.5)),
           input("inputStriationContrast", number(1.375)), input("inputTime", number(0))},
          &FilterGenerators::sunbeams}},
        {"CIRandomGenerator", {{}, &FilterGenerators::random}},
        // Transitions
        {"CIBarsSwipeTransition",
         {{input("inputAngle", number(3.14)), input("inputWidth", number(30)), input("inputBarOffset", number(10)),
           input("inputTime", number(0))},
          &FilterTransitions::barsSwipe}},
        {"CICopyMachineTransition",
         {{input("inputExtent", vector(0, 0, 300, 300)), input("inputColor", color(0.6, 1, 0.8)),
           input("inputTime", number(0)), input("inputAngle", number(0)), input("inputWidth", number(200)),
           input("inputOpacity", number(1.3))},
          &FilterTransitions::copyMachine}},
        {"CIFlashTransition",
         {{input("inputCenter", centre()), input("inputExtent", vector(0, 0, 300, 300)),
           input("inputColor", color(1, 0.8, 0.6)), input("inputTime", number(0)),
           input("inputMaxStriationRadius", number(2.58)), input("inputStriationStrength", number(0.5)),
           input("inputStriationContrast", number(1.375)), input("inputFadeThreshold", number(0.85))},
          &FilterTransitions::flash}},
        {"CIModTransition",
         {{input("inputCenter", centre()), input("inputTime", number(0)), input("inputAngle", number(2)),
           input("inputRadius", number(150)), input("inputCompression", number(300))},
          &FilterTransitions::mod}},
        {"CISwipeTransition",
         {{input("inputExtent", vector(0, 0, 300, 300)), input("inputColor", color(1, 1, 1)),
           input("inputTime", number(0)), input("inputAngle", number(0)), input("inputWidth", number(300)),
           input("inputOpacity", number(0))},
          &FilterTransitions::swipe}},
    };
    return entries;
}

} // namespace

// One renderer, made on the first call and shared by the callers, who get a reference and do not
// own it. The other methods defined here read no members, only the table, so what they return does
// not depend on the instance.
FilterRenderer &FilterRenderer::shared()
{
    static FilterRenderer renderer;
    return renderer;
}

// An unknown name gives an empty set and no error. So does a known filter without defaults, such
// as CIComicEffect, so an empty answer does not tell whether the name exists; filterNames does.
// The result is returned by value and stays valid on its own.
FilterBackend::Defaults FilterRenderer::defaultsForFilter(const QString &name) const
{
    return catalogue().value(name).defaults;
}

// For a filter named CIDotScreen the lookup finds the row with FilterHalftones::dotScreen, the
// call becomes dotScreen(filter), and its result is returned unchanged. Nothing is kept between
// calls, so asking twice runs the function twice.
FilterImage FilterRenderer::outputImage(const ImageFilter &filter)
{
    const auto found = catalogue().constFind(filter.name());
    // An unknown name gives the missing picture, whose isNull is true, not the empty one. The end
    // test must come first, since an end iterator may not be dereferenced; the null test covers a
    // row written without a function.
    if (found == catalogue().constEnd() || !found->render)
        return FilterImage();
    return found->render(filter);
}

QStringList FilterRenderer::filterNames()
{
    QStringList names = catalogue().keys();
    // QHash gives its keys in no fixed order, which can change from run to run. The sort is
    // case-sensitive and puts capitals before small letters, so CICMYKHalftone stands ahead of
    // CICheckerboardGenerator.
    names.sort();
    return names;
}
