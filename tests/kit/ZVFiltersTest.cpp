/*
 * Checks the static ZVFilters wrappers and the FilterImage conversions around them on small
 * synthetic pictures. Helper functions paint a picture through a QImage, a wrapper turns its plain
 * numbers into the inputs of named filters, and the tests read the resulting pixels or the inputs
 * themselves. To see the inputs, a test installs a RecordingBackend through a
 * FilterBackend::Scope, which must be alive while the wrapper runs; the backend logs each request
 * and then lets the shared renderer do the work, so one call yields both a log and a real picture.
 * Lookups in the log return the first filter of a name, so tests that repeat a filter make a new
 * backend for each run.
 */
#include "kit/ZVFilters.h"

#include "kit/FilterBackend.h"
#include "kit/FilterRenderer.h"
#include "kit/ZVConvert.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using Pixel = FilterImage::Pixel;
using platform::Color;

namespace {

// ---- Fixtures ------------------------------------------------------------

// Pixels given by a function of their bottom-left corner in the y-up space.
FilterImage picture(int width, int height, const std::function<QColor(int x, int y)> &color)
{
    // The QImage constructor leaves its pixels uninitialised; the loops below write each one, so
    // no stray memory reaches the filters.
    QImage pixels(width, height, QImage::Format_ARGB32);
    // QImage counts rows from the top, hence the row height - 1 - y: in a picture 5 high, y = 0 is
    // written to row 4, the lowest one.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixelColor(x, height - 1 - y, color(x, y));
    return FilterImage::fromQImage(pixels);
}

FilterImage solid(int width, int height, const QColor &color)
{
    // The lambda holds color by reference, which works because picture has called it for the last
    // time before it returns.
    return picture(width, height, [&](int, int) { return color; });
}

// Each pixel says where it came from: red is x, green is y (in 255ths).
FilterImage coordinates(int width, int height)
{
    // QColor accepts components from 0 to 255 only, so neither side may be longer than 256 pixels.
    // The largest picture made this way here is 100 by 50.
    return picture(width, height, [](int x, int y) { return QColor(x, y, 0); });
}

// Reads back the source position that coordinates() wrote into a pixel. The answer is exact only
// where a filter moved pixels whole; where it blended neighbours, the result is a rounded mix of
// their positions.
QPoint origin(const FilterImage &image, int x, int y)
{
    const QColor c = image.colorAt(x, y);
    return QPoint(c.red(), c.green());
}

// A single white pixel in the middle of a transparent field.
FilterImage impulse(int size)
{
    // size / 2 is the true middle only for an odd size: 41 gives 20, with 20 pixels on either
    // side. The symmetry checks on the blurs depend on that, so keep the sizes odd.
    return picture(size, size, [size](int x, int y) {
        return x == size / 2 && y == size / 2 ? QColor(Qt::white) : QColor(0, 0, 0, 0);
    });
}

FilterImage noise(int width, int height, unsigned seed)
{
    // The C++ standard fixes the number sequence of mt19937 for a given seed, so repeated runs see
    // the same picture and a failure can be reproduced.
    std::mt19937 random(seed);
    return picture(width, height, [&](int, int) { return QColor(int(random() % 256), int(random() % 256), int(random() % 256)); });
}

// The checksum PNG chunks carry (CRC-32 of the type and data).
quint32 crc32(const QByteArray &bytes)
{
    // The register starts with all bits set and is inverted at the end, as PNG prescribes; leaving
    // out either step gives a checksum that a PNG reader rejects.
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        // char may be signed. Without the cast a byte such as 0x89 would be extended to 0xFFFFFF89
        // and disturb the upper 24 bits of the register.
        crc ^= quint8(byte);
        // Handles one bit per turn, lowest first. 0u - (crc & 1u) is all ones when the low bit is
        // set and zero otherwise, so the polynomial is mixed in only for a set bit, without a
        // branch.
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Compares channel by channel with an absolute tolerance of 1e-4, about a fortieth of an 8-bit
// step (1/255 is 0.0039). It absorbs rounding in computed sample positions but still tells apart
// two neighbouring 8-bit colours.
bool near(const Pixel &a, const Pixel &b)
{
    return std::abs(a.r - b.r) < 1e-4 && std::abs(a.g - b.g) < 1e-4 && std::abs(a.b - b.b) < 1e-4
           && std::abs(a.a - b.a) < 1e-4;
}

QRectF extentOf(double x, double y, double w, double h)
{
    return QRectF(x, y, w, h);
}

// ---- A back end that records what the wrappers hand to the filters ------------

class RecordingBackend : public FilterBackend {
public:
    // One request for output: the filter's name and the steps that had been applied to it, in the
    // order they were made.
    struct Call {
        QString name;
        QList<ImageFilter::Step> steps;
    };

    // Passes on the renderer's real defaults, so a filter is configured under recording just as
    // the shared renderer would configure it.
    Defaults defaultsForFilter(const QString &name) const override
    {
        return FilterRenderer::shared().defaultsForFilter(name);
    }

    FilterImage outputImage(const ImageFilter &filter) override
    {
        // The entry is added before rendering starts, so the log follows the order in which output
        // was asked for and keeps an entry even when the result is a null picture.
        calls.append({filter.name(), filter.steps()});
        return FilterRenderer::shared().outputImage(filter);
    }

    // Returns the first call of that name, not the latest, so a second run of the same filter on
    // this backend stays hidden. The pointer leads into the calls list and may dangle once another
    // call is appended; use it at once and don't store it.
    const Call *find(const QString &name) const
    {
        for (const Call &call : calls) {
            if (call.name == name)
                return &call;
        }
        // A null result is expected by the callers: input() then yields an invalid QVariant and
        // order() an empty list.
        return nullptr;
    }

    // The last value the filter of that name had set for the key.
    QVariant input(const QString &name, const QString &key) const
    {
        const Call *call = find(name);
        QVariant value;
        if (call) {
            // The walk goes on after a match so that a later setting of the same key replaces an
            // earlier one. Steps that apply the defaults are passed over, so a value that came
            // only from the defaults is not found here.
            for (const auto &step : call->steps) {
                if (step.kind == ImageFilter::Step::Kind::Input && step.key == key)
                    value = step.value;
            }
        }
        return value;
    }

    // The keys set, in order, with "defaults" where the defaults went in.
    QStringList order(const QString &name) const
    {
        // An empty list has two meanings: the filter ran without any steps, or no filter of that
        // name ran at all.
        QStringList keys;
        if (const Call *call = find(name)) {
            for (const auto &step : call->steps)
                keys.append(step.kind == ImageFilter::Step::Kind::Defaults ? QStringLiteral("defaults") : step.key);
        }
        return keys;
    }

    // Grows with each request and is never cleared, which is why loops over several cases create
    // the backend inside the loop body.
    QList<Call> calls;
};

float floatInput(const RecordingBackend &backend, const char *name, const char *key)
{
    const QVariant value = backend.input(QString::fromLatin1(name), QString::fromLatin1(key));
    // QVariant would silently convert a double to float in value<float>(), so the stored type is
    // checked first: the wrapper itself must have narrowed the number. A missing filter or key
    // fails here too, since an invalid QVariant has no type. EXPECT rather than ASSERT, because
    // ASSERT can't be used in a function that returns a value.
    EXPECT_EQ(value.metaType(), QMetaType::fromType<float>()) << name << " " << key;
    return value.value<float>();
}

// Unlike floatInput this does not check the stored type; a missing filter or key comes back as a
// default-constructed FilterVector and shows up only in the caller's comparison.
FilterVector vectorInput(const RecordingBackend &backend, const char *name, const char *key)
{
    return backend.input(QString::fromLatin1(name), QString::fromLatin1(key)).value<FilterVector>();
}

// Serves the tests that look at recorded inputs, or at transitions at their two ends, where the
// place of the centre does not affect what is asserted.
const FilterVector Centre = FilterVector::vectorWithX(10, 10);

} // namespace

// ==== Frame ======================================================================

TEST(ZVFiltersFrameTest, CropWithDirectionKeepsTheAnchoredPart)
{
    struct Case {
        int imageWidth, imageHeight, direction, width, height;
        QRect kept; // in the source, y up
    };
    // Directions run from 0 to 8 row by row, starting at the top left: the column is direction %
    // 3, the row from the top direction / 3. Direction 5 is the right column of the middle row, so
    // a 40 by 20 part of 100 by 50 starts at x = 100 - 40 = 60 and y = (50 - 20) / 2 = 15. For the
    // odd surplus, 11 cut to 4 leaves 7, of which 3 go on each side, so 5 columns stay.
    const Case cases[] = {
        {100, 50, 0, 40, 20, QRect(0, 30, 40, 20)},
        {100, 50, 1, 40, 20, QRect(30, 30, 40, 20)},
        {100, 50, 2, 40, 20, QRect(60, 30, 40, 20)},
        {100, 50, 3, 40, 20, QRect(0, 15, 40, 20)},
        {100, 50, 4, 40, 20, QRect(30, 15, 40, 20)},
        {100, 50, 5, 40, 20, QRect(60, 15, 40, 20)},
        {100, 50, 6, 40, 20, QRect(0, 0, 40, 20)},
        {100, 50, 7, 40, 20, QRect(30, 0, 40, 20)},
        {100, 50, 8, 40, 20, QRect(60, 0, 40, 20)},
        // An odd surplus in the centre column keeps one pixel more.
        {11, 6, 1, 4, 6, QRect(3, 0, 5, 6)},
        {11, 7, 4, 11, 4, QRect(0, 1, 11, 5)},
        // A size beyond the picture is limited to it.
        {20, 10, 4, 300, 4, QRect(0, 3, 20, 4)},
        {20, 10, 8, 5, 300, QRect(15, 0, 5, 10)},
    };
    for (const Case &c : cases) {
        // Adds the case to the message of any failure in this turn of the loop, as the assertions
        // alone would not tell which row of the table they belong to.
        SCOPED_TRACE(testing::Message() << c.imageWidth << "x" << c.imageHeight << " direction " << c.direction);
        const FilterImage source = coordinates(c.imageWidth, c.imageHeight);
        const FilterImage cropped = ZVFilters::filterCropWithDirection(source, c.direction, c.width, c.height);
        // The extent has to start at (0, 0) whichever part was kept, so the cropped part must also
        // have been moved back to the origin.
        EXPECT_EQ(cropped.extent(), QRectF(0, 0, c.kept.width(), c.kept.height()));
        // QRect::topLeft() is the corner with the smallest x and y, which in this y-up space is
        // the bottom-left one. Checking it together with the opposite corner fixes both the offset
        // and the scale of the part.
        EXPECT_EQ(origin(cropped, 0, 0), c.kept.topLeft());
        EXPECT_EQ(origin(cropped, c.kept.width() - 1, c.kept.height() - 1),
                  c.kept.topLeft() + QPoint(c.kept.width() - 1, c.kept.height() - 1));
    }
}

TEST(ZVFiltersFrameTest, CropWithDirectionOutsideTheGridOrOfNothing)
{
    const FilterImage source = coordinates(30, 20);
    // Only 0 to 8 name a place in the grid. For any of these three values the wrapper hands the
    // source back uncropped, even though the size asked for is smaller.
    for (int direction : {-1, 9, 100})
        EXPECT_EQ(ZVFilters::filterCropWithDirection(source, direction, 5, 5), source) << direction;

    // Empty and null are different results: a width of 0 leaves a picture that exists but has no
    // area, while null stands for no picture at all. The negative height below ends up empty as
    // well.
    const FilterImage none = ZVFilters::filterCropWithDirection(source, 4, 0, 10);
    EXPECT_FALSE(none.isNull());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(ZVFilters::filterCropWithDirection(source, 4, 10, -3).isEmpty());
    // A missing picture has no size: everything is limited to nothing.
    EXPECT_TRUE(ZVFilters::filterCropWithDirection(FilterImage(), 4, 10, 10).isEmpty());
}

TEST(ZVFiltersFrameTest, CropWithDirectionHandsTheRectangleAndTheShiftToTheFilters)
{
    RecordingBackend backend;
    // Declared after the backend on purpose: locals are destroyed in reverse order, so the scope
    // ends while the backend it refers to still exists. Keep this order in each test that records.
    FilterBackend::Scope scope(backend);
    ZVFilters::filterCropWithDirection(coordinates(100, 50), 4, 40, 20);
    // Direction 4 is the centre, so the rectangle starts at ((100 - 40) / 2, (50 - 20) / 2) = (30,
    // 15).
    EXPECT_EQ(vectorInput(backend, "CICrop", "inputRectangle"), FilterVector({30, 15, 40, 20}));
    // Cropping leaves the part at its old coordinates, so a shift by the negative corner has to
    // follow to bring it to the origin.
    EXPECT_EQ(backend.input("CIAffineTransform", "inputTransform").value<QTransform>(),
              QTransform::fromTranslate(-30, -15));
    // Pins the order of the steps: defaults first, so that they can't overwrite the rectangle, and
    // the picture last.
    EXPECT_EQ(backend.order("CICrop"), QStringList({"defaults", "inputRectangle", "inputImage"}));
}

TEST(ZVFiltersFrameTest, CanvasPlacesTheCropAtTheAnchor)
{
    struct Case {
        int imageWidth, imageHeight, direction;
        QPoint at;
    };
    // The offset is the gap between canvas and picture, halved in the middle row and column and
    // rounded down: 10 - 4 = 6 gives 3, while 10 - 5 = 5 gives 2. As y points up, the top row of
    // directions has the full gap of 6 below the picture.
    const Case cases[] = {
        {4, 4, 4, QPoint(3, 3)}, {4, 4, 0, QPoint(0, 6)}, {4, 4, 8, QPoint(6, 0)},
        {4, 4, 2, QPoint(6, 6)}, {4, 4, 6, QPoint(0, 0)}, {5, 4, 1, QPoint(2, 6)},
        {5, 4, 7, QPoint(2, 0)},
    };
    const QColor red(255, 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction);
        const FilterImage canvas =
            ZVFilters::filterCanvas(coordinates(c.imageWidth, c.imageHeight), c.direction, 10, 10, Color::red());
        EXPECT_EQ(canvas.extent(), QRectF(0, 0, 10, 10));
        EXPECT_EQ(origin(canvas, c.at.x(), c.at.y()), QPoint(0, 0));
        // The far corner is checked as well, so a picture that was scaled or mirrored on its way
        // onto the canvas would not pass.
        EXPECT_EQ(origin(canvas, c.at.x() + c.imageWidth - 1, c.at.y() + c.imageHeight - 1),
                  QPoint(c.imageWidth - 1, c.imageHeight - 1));
        // Around the picture the canvas shows its colour.
        const QPoint outside = c.at.x() > 0 ? c.at - QPoint(1, 0) : c.at + QPoint(c.imageWidth, 0);
        // The probe is the pixel just left of the picture, or just right of it when the picture
        // touches the left edge: for direction 0 at (0, 6) it is (4, 6). Pure red can't come from
        // the small coordinate picture, whose red channel stops at 4.
        EXPECT_EQ(canvas.colorAt(outside.x(), outside.y()), red);
    }
}

TEST(ZVFiltersFrameTest, CanvasSmallerThanThePictureCropsAndMayOverhangByOne)
{
    // 11 wide into 10: the centre column keeps 11 (an odd surplus of 1), the
    // gap is -1, the offset 0, so the part overhangs the canvas by a pixel.
    const FilterImage canvas = ZVFilters::filterCanvas(coordinates(11, 4), 4, 10, 10, Color::clear());
    // The result covers canvas and picture together and is not cut back to the canvas, hence 11
    // wide although 10 was asked for.
    EXPECT_EQ(canvas.extent(), QRectF(0, 0, 11, 10));
    // Vertically the picture is smaller than the canvas, so its lowest row lies at (10 - 4) / 2 =
    // 3.
    EXPECT_EQ(origin(canvas, 0, 3), QPoint(0, 0));
    EXPECT_EQ(origin(canvas, 10, 3), QPoint(10, 0));

    // Larger on both axes: the bottom-right part of 6 by 6 fills the canvas.
    const FilterImage corner = ZVFilters::filterCanvas(coordinates(20, 20), 8, 6, 6, Color::clear());
    EXPECT_EQ(corner.extent(), QRectF(0, 0, 6, 6));
    // Direction 8 keeps the right end and the bottom: the part starts at x = 20 - 6 = 14 and y =
    // 0.
    EXPECT_EQ(origin(corner, 0, 0), QPoint(14, 0));
}

TEST(ZVFiltersFrameTest, SimpleCanvasAndColouredImage)
{
    const FilterImage canvas = ZVFilters::filterSimpleCanvas(solid(3, 2, Qt::blue), 8, 5);
    // No direction is given here: the picture stays at the origin and the canvas extends to the
    // right and upward, clear wherever the picture does not reach.
    EXPECT_EQ(canvas.extent(), QRectF(0, 0, 8, 5));
    EXPECT_EQ(canvas.colorAt(0, 0), QColor(Qt::blue));
    EXPECT_EQ(canvas.colorAt(7, 4).alpha(), 0);

    const platform::Image filled = ZVFilters::nsimageWithColor(6, 4, Color::green());
    EXPECT_EQ(filled.size(), QSizeF(6, 4));
    const QImage pixels = filled.toQImage();
    EXPECT_EQ(pixels.pixelColor(0, 0), QColor(0, 255, 0));
    // Takes the last pixel from the QImage's own width and height, not from 6 by 4, so the check
    // holds whatever number of pixels stands behind the image's size.
    EXPECT_EQ(pixels.pixelColor(pixels.width() - 1, pixels.height() - 1), QColor(0, 255, 0));
}

TEST(ZVFiltersFrameTest, ResizeScalesAboutTheOrigin)
{
    const FilterImage source = solid(300, 200, Qt::red);
    EXPECT_EQ(ZVFilters::filterResizeWithSize(source, 150, 100).extent(), extentOf(0, 0, 150, 100));
    // Each axis has its own scale, 600 / 300 = 2 and 50 / 200 = 0.25, so the proportions are not
    // kept.
    EXPECT_EQ(ZVFilters::filterResizeWithSize(source, 600, 50).extent(), extentOf(0, 0, 600, 50));
    // Sizes of 0 or less keep the scale 1.
    EXPECT_EQ(ZVFilters::filterResizeWithSize(source, 0, 100).extent(), source.extent());
    // One bad side switches off the scaling of both: the width of 100 is ignored too and the
    // extent stays 300 by 200.
    EXPECT_EQ(ZVFilters::filterResizeWithSize(source, 100, -4).extent(), source.extent());
    EXPECT_TRUE(ZVFilters::filterResizeWithSize(FilterImage(), 10, 10).isNull());

    // Halving averages each two by two block.
    const FilterImage stripes = picture(4, 2, [](int x, int) { return x % 2 ? QColor(Qt::white) : QColor(Qt::black); });
    // The columns alternate between black and white, so each block averages to one half. The
    // tolerance of 0.01 leaves room for 8-bit rounding, where a half becomes 127 or 128 of 255.
    const QColor grey = ZVFilters::filterResizeWithSize(stripes, 2, 1).colorAt(0, 0);
    EXPECT_NEAR(grey.redF(), 0.5, 0.01);
}

TEST(ZVFiltersFrameTest, CropCutsFromTheOriginOfTheSpace)
{
    const FilterImage source = coordinates(7, 5);
    const FilterImage cropped = ZVFilters::filterCrop(source, 3, 2);
    EXPECT_EQ(cropped.extent(), extentOf(0, 0, 3, 2));
    // The pixel keeps its own coordinates, which shows that the part is taken from the lower left
    // and not from the middle.
    EXPECT_EQ(origin(cropped, 2, 1), QPoint(2, 1));
    EXPECT_TRUE(ZVFilters::filterCrop(FilterImage(), 3, 2).isNull());
    EXPECT_TRUE(ZVFilters::filterCrop(source, 0, 2).isEmpty());

    RecordingBackend backend;
    FilterBackend::Scope scope(backend);
    // A fractional width must reach the filter as it is; rounding to whole pixels in the wrapper
    // would change the recorded rectangle to 3 or 4.
    ZVFilters::filterCrop(source, 3.5, 2);
    EXPECT_EQ(vectorInput(backend, "CICrop", "inputRectangle"), FilterVector({0, 0, 3.5, 2}));
}

TEST(ZVFiltersFrameTest, MissingPictureHasNoSize)
{
    RecordingBackend backend;
    FilterBackend::Scope scope(backend);
    EXPECT_TRUE(ZVFilters::filterGaussian(FilterImage(), 4).isNull());
    // Even without a picture the wrapper runs its usual chain. The crop rectangle comes from the
    // extent of the source, and that of a null picture is all zeros.
    EXPECT_EQ(vectorInput(backend, "CICrop", "inputRectangle"), FilterVector({0, 0, 0, 0}));
    EXPECT_EQ(FilterImage().extent(), QRectF());
}

// ==== The fixed contract =============================================================

TEST(ZVFiltersContractTest, AnglesUseTheirOwnFactors)
{
    // The wrappers turn degrees into radians with three different factors: 3.14 / 180, 0.0174 and
    // pi / 180. For 90 degrees they give 1.57, 1.566 and 1.5708. The comparisons are exact, so
    // bringing the wrappers to one common factor would fail here.
    RecordingBackend backend;
    FilterBackend::Scope scope(backend);
    const FilterImage source = solid(20, 20, Qt::gray);
    ZVFilters::filterMotion(source, 3, 90);
    ZVFilters::filterTwirl(source, 3, 90, Centre);
    ZVFilters::filterBumpLinear(source, 3, 90, 50, Centre);
    EXPECT_EQ(floatInput(backend, "CIMotionBlur", "inputAngle"), float(90 * 3.14 / 180));
    EXPECT_EQ(floatInput(backend, "CITwirlDistortion", "inputAngle"), float(90 * 0.0174));
    EXPECT_FLOAT_EQ(floatInput(backend, "CITwirlDistortion", "inputAngle"), 1.566f);
    EXPECT_EQ(floatInput(backend, "CIBumpDistortionLinear", "inputAngle"), float(std::numbers::pi / 2));
}

TEST(ZVFiltersContractTest, NumbersAreConvertedThenNarrowed)
{
    const FilterImage source = solid(12, 12, Qt::gray);
    const Color c = Color::white();
    struct Case {
        const char *filter;
        const char *key;
        std::function<void()> call;
        double expected; // in double precision, before narrowing
    };
    // The divisor depends on the input and not just on the filter: noise reduction turns the same
    // 20 into 20 / 1000 = 0.02 for the noise level and 20 / 50 = 0.4 for the sharpness. The
    // arithmetic is expected in double with one narrowing at the end. For numbers without an exact
    // float, such as 25.8 or 0.2, narrowing earlier could change the last bit, and the comparison
    // below allows no difference.
    const Case cases[] = {
        {"CIBumpDistortion", "inputScale", [&] { ZVFilters::filterBump(source, 5, 33, Centre); }, 33.0 / 100},
        {"CIGlassLozenge", "inputRefraction",
         [&] { ZVFilters::filterGlassLozenge(source, 5, 17, Centre, Centre); }, 17.0 / 10},
        {"CITorusLensDistortion", "inputRefraction",
         [&] { ZVFilters::filterTorusLens(source, 5, 2, 34, Centre); }, 34.0 / 20},
        {"CINoiseReduction", "inputNoiseLevel", [&] { ZVFilters::filterNoiseReduction(source, 20, 20); }, 20.0 / 1000},
        {"CINoiseReduction", "inputSharpness", [&] { ZVFilters::filterNoiseReduction(source, 20, 20); }, 20.0 / 50},
        {"CISharpenLuminance", "inputSharpness", [&] { ZVFilters::filterSharpenLuminance(source, 7); }, 7.0 / 50},
        {"CIUnsharpMask", "inputIntensity", [&] { ZVFilters::filterUnsharpMask(source, 1, 7); }, 7.0 / 100},
        {"CIEdgeWork", "inputRadius", [&] { ZVFilters::filterEdgeWork(source, 7); }, 7 * 0.2},
        {"CIEdges", "inputIntensity", [&] { ZVFilters::filterEdges(source, 7); }, 7.0 / 10},
        {"CIHeightFieldFromMask", "inputRadius", [&] { ZVFilters::filterHeightFieldFromMask(source, 0.7); }, 0.7 * 3},
        {"CILineOverlay", "inputNRNoiseLevel", [&] { ZVFilters::filterLineOverlay(source, 7, 71, 1, 10, 50); },
         7.0 / 100},
        {"CILineOverlay", "inputContrast", [&] { ZVFilters::filterLineOverlay(source, 7, 71, 1, 10, 50); }, 50.0},
        {"CISpotLight", "inputBrightness",
         [&] { ZVFilters::filterSpotLight(source, 33, 7, c, Centre, Centre); }, 33.0 / 10},
        {"CISpotLight", "inputConcentration",
         [&] { ZVFilters::filterSpotLight(source, 33, 7, c, Centre, Centre); }, 7.0 / 100},
        {"CICMYKHalftone", "inputGCR", [&] { ZVFilters::filterCMYKHalftone(source, 0, 6, 70, 33, 7, Centre); },
         33.0 / 100},
        {"CIOpTile", "inputScale", [&] { ZVFilters::filterOp(source, 0, 28, 6, Centre); }, 28.0 / 10},
        {"CIStarShineGenerator", "inputCrossWidth",
         [&] { ZVFilters::filterStarShine(source, 5, 15, 34, -200, 25, -200, c, Centre); }, 25.0 / 10},
        {"CIStarShineGenerator", "inputCrossAngle",
         [&] { ZVFilters::filterStarShine(source, 5, 15, 34, -200, 25, -200, c, Centre); }, 34 * 0.0174},
        {"CISunbeamsGenerator", "inputMaxStriationRadius",
         [&] { ZVFilters::filterSunbeams(source, 4, 25.8, 50, 137.5, 0, c, Centre); }, 25.8 / 10},
        {"CIColorMonochrome", "inputIntensity", [&] { ZVFilters::filterColorMonochrome(source, 33, c); }, 33.0 / 100},
        {"CIGammaAdjust", "inputPower", [&] { ZVFilters::filterGammaAdjust(source, 1.1); }, 1.1},
        {"CIFlashTransition", "inputFadeThreshold",
         [&] { ZVFilters::filterFlash(source, 0, 25.8, 50, 137.5, 85, c, Centre); }, 85.0 / 100},
        {"CIModTransition", "inputAngle", [&] { ZVFilters::filterMod(source, 0, 90, 150, 300); }, 90 * 0.0174},
        {"CIEightfoldReflectedTile", "inputAngle",
         [&] { ZVFilters::filterEightfoldReflected(source, 30, 5, Centre); }, 30 * std::numbers::pi / 180},
        {"CIParallelogramTile", "inputAcuteAngle",
         [&] { ZVFilters::filterParallelogram(source, 0, 60, 5, Centre); }, 60 * 0.0174},
    };
    // This c hides the Color c declared above. The lambdas in the table captured the colour, so
    // they are not affected.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.filter << " " << c.key);
        // Several cases use the same filter, and find() returns the first call of a name, so each
        // case needs an empty log.
        RecordingBackend backend;
        FilterBackend::Scope scope(backend);
        // The pictures returned inside the lambdas are thrown away; only the recorded inputs
        // count.
        c.call();
        EXPECT_EQ(floatInput(backend, c.filter, c.key), float(c.expected));
    }
}

TEST(ZVFiltersContractTest, SpotColourSetsColoursThenNumbers)
{
    RecordingBackend backend;
    FilterBackend::Scope scope(backend);
    ZVFilters::filterSpotColor(solid(4, 4, Qt::gray), 50, 50, 50, 50, 50, 50, Color::red(), Color::green(),
                               Color::blue(), Color::white(), Color::black(), Color::gray());
    // The colours go in as pairs of centre and replacement, followed by pairs of closeness and
    // contrast, and the picture comes last. The whole list is compared, so an added, missing or
    // moved input fails.
    EXPECT_EQ(backend.order("CISpotColor"),
              QStringList({"defaults", "inputCenterColor1", "inputReplacementColor1", "inputCenterColor2",
                           "inputReplacementColor2", "inputCenterColor3", "inputReplacementColor3",
                           "inputCloseness1", "inputContrast1", "inputCloseness2", "inputContrast2",
                           "inputCloseness3", "inputContrast3", "inputImage"}));
    for (const char *key : {"inputCloseness1", "inputContrast1", "inputCloseness2", "inputContrast2",
                            "inputCloseness3", "inputContrast3"})
        EXPECT_EQ(floatInput(backend, "CISpotColor", key), 0.5f) << key;
    // The six colours are passed in the same pairs, so the second centre colour is the third
    // colour argument, blue.
    EXPECT_EQ(backend.input("CISpotColor", "inputCenterColor2").value<Color>(), Color::blue());
}

TEST(ZVFiltersContractTest, KaleidoscopeCountIsTruncatedTowardZero)
{
    // 6.9 tells truncation from rounding, which would give 7, and -2.5 tells it from rounding
    // down, which would give -3. The count loses its fraction but is still stored as a float.
    for (const auto &[count, expected] : {std::pair{6.9, 6.0f}, {-2.5, -2.0f}, {3.0, 3.0f}}) {
        RecordingBackend backend;
        FilterBackend::Scope scope(backend);
        ZVFilters::filterKaleidoscope(solid(10, 10, Qt::gray), count, 0, Centre);
        EXPECT_EQ(floatInput(backend, "CIKaleidoscope", "inputCount"), expected) << count;
    }
}

TEST(ZVFiltersContractTest, AffineTransformFromValues)
{
    struct Case {
        double angle, scaleExponent, stretchExponent, skew;
        QTransform expected;
    };
    // The tile and clamp wrappers turn degrees with the factor 0.0174, so 30 degrees become 0.522
    // and not pi / 6 = 0.5236. With a tolerance of 1e-9 the exact value would fail.
    const double a = 30 * 0.0174;
    // Scale and stretch are exponents of ten: 0 means a factor of 1 and 1 a factor of 10. Scale
    // acts on both axes, stretch on x only. With scale, stretch and skew all 1, m11 is 10 * 10 =
    // 100, m22 is 10, and the skew brings m12 to 100.
    const Case cases[] = {
        {0, 0, 0, 0, QTransform(1, 0, 0, 1, 5, 7)},
        {0, 1, 0, 0, QTransform(10, 0, 0, 10, 5, 7)},
        {0, 0, 1, 0, QTransform(10, 0, 0, 1, 5, 7)},
        {0, 0, 0, 1, QTransform(1, 1, 0, 1, 5, 7)},
        {0, 1, 1, 1, QTransform(100, 100, 0, 10, 5, 7)},
        {30, 0, 0, 0, QTransform(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 5, 7)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.scaleExponent << " " << c.stretchExponent << " "
                                        << c.skew);
        // Both wrappers take the same values and must build the same transform, so each case runs
        // through the two of them.
        for (const char *name : {"CIAffineTile", "CIAffineClamp"}) {
            RecordingBackend backend;
            FilterBackend::Scope scope(backend);
            const FilterVector translation = FilterVector::vectorWithX(5, 7);
            // The QByteArray makes this a comparison of text; comparing the const char pointer
            // with the literal directly would compare addresses.
            if (QByteArray(name) == "CIAffineTile")
                ZVFilters::filterAffine(solid(8, 8, Qt::gray), c.angle, c.scaleExponent, c.stretchExponent, c.skew,
                                        translation);
            else
                ZVFilters::filterAffineClamp(solid(8, 8, Qt::gray), c.angle, c.scaleExponent, c.stretchExponent,
                                             c.skew, translation);
            const QTransform t = backend.input(QString::fromLatin1(name), "inputTransform").value<QTransform>();
            EXPECT_NEAR(t.m11(), c.expected.m11(), 1e-9);
            EXPECT_NEAR(t.m12(), c.expected.m12(), 1e-9);
            EXPECT_NEAR(t.m21(), c.expected.m21(), 1e-9);
            EXPECT_NEAR(t.m22(), c.expected.m22(), 1e-9);
            // The translation passes through without arithmetic and is compared exactly, while the
            // other entries involve powers, sines and cosines and get a tolerance.
            EXPECT_EQ(t.dx(), 5);
            EXPECT_EQ(t.dy(), 7);
        }
    }
    // A point maps as m11·x + m21·y + tx, m12·x + m22·y + ty.
    const platform::AffineTransform t = ZVFilters::getAffineTransformFromValues(2, 0, 1, 1, 1, 2);
    // Here m11, m12 and m22 are 2, m21 is 0 and the shift is (1, 2), so the point (1, 1) lands on
    // (3, 6). The first argument acts as a plain factor; the power of ten of the wrappers above is
    // not applied here, or 2 would have become 100.
    EXPECT_EQ(t.transformPoint(QPointF(1, 1)), QPointF(2 + 0 + 1, 2 + 2 + 2));
}

TEST(ZVFiltersContractTest, InputsGoInTheOrderWrittenAfterTheDefaults)
{
    RecordingBackend backend;
    FilterBackend::Scope scope(backend);
    const FilterImage source = solid(30, 20, Qt::gray);
    // Both vectors carry a z of 9 that must not reach the filter: the assertions expect 150 for
    // the position of the light and 0 for the point it is aimed at, with x and y unchanged.
    ZVFilters::filterSpotLight(source, 30, 10, Color::white(), FilterVector::vectorWithX(1, 2, 9),
                               FilterVector::vectorWithX(3, 4, 9));
    EXPECT_EQ(backend.order("CISpotLight"),
              QStringList({"defaults", "inputColor", "inputLightPosition", "inputLightPointsAt", "inputBrightness",
                           "inputConcentration", "inputImage"}));
    EXPECT_EQ(vectorInput(backend, "CISpotLight", "inputLightPosition"), FilterVector({1, 2, 150}));
    EXPECT_EQ(vectorInput(backend, "CISpotLight", "inputLightPointsAt"), FilterVector({3, 4, 0}));

    ZVFilters::filterColorMap(source, solid(8, 1, Qt::red));
    // The only order checked in these tests where an input goes in before the defaults.
    EXPECT_EQ(backend.order("CIColorMap"), QStringList({"inputGradientImage", "defaults", "inputImage"}));

    ZVFilters::filterConstantColor(source, Color::red());
    // A generator has no picture input and this one gets no defaults either, so the colour is its
    // single step. The source matters only for the size of the result.
    EXPECT_EQ(backend.order("CIConstantColorGenerator"), QStringList({"inputColor"}));

    ZVFilters::filterRandomGenerator(source);
    EXPECT_TRUE(backend.order("CIRandomGenerator").isEmpty());

    ZVFilters::filterCrystallize(source, 5);
    // The wrapper takes no centre argument and uses the middle of the source: (30 / 2, 20 / 2).
    EXPECT_EQ(vectorInput(backend, "CICrystallize", "inputCenter"), FilterVector({15, 10}));
    EXPECT_EQ(backend.order("CICrystallize"), QStringList({"defaults", "inputCenter", "inputRadius", "inputImage"}));
}

TEST(ZVFiltersContractTest, TransitionsLeadToNothingOverTheSourceExtent)
{
    const FilterImage source = solid(300, 200, Qt::gray);
    const Color c = Color::white();
    struct Case {
        const char *filter;
        std::function<FilterImage(double time)> call;
        bool hasExtent;
    };
    const Case cases[] = {
        {"CIBarsSwipeTransition", [&](double t) { return ZVFilters::filterBarsSwipe(source, t, 180, 30, 10); }, false},
        {"CICopyMachineTransition", [&](double t) { return ZVFilters::filterCopyMachine(source, t, 0, 200, 130, c); },
         true},
        {"CIFlashTransition",
         [&](double t) { return ZVFilters::filterFlash(source, t, 25.8, 50, 137.5, 85, c, Centre); }, true},
        {"CIModTransition", [&](double t) { return ZVFilters::filterMod(source, t, 115, 150, 300); }, false},
        {"CISwipeTransition", [&](double t) { return ZVFilters::filterSwipe(source, t, 0, 300, 50, c); }, true},
    };
    // As in the conversion test, this c hides the colour, which the lambdas have already captured.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        // Time is given in percent, so these two values reach the filter as 0 and 1, the ends of
        // the transition.
        for (double time : {0.0, 100.0}) {
            RecordingBackend backend;
            FilterBackend::Scope scope(backend);
            const FilterImage result = c.call(time);
            EXPECT_EQ(floatInput(backend, c.filter, "inputTime"), float(time / 100));
            const QStringList order = backend.order(c.filter);
            // Stops the test if the filter never ran, since the order is then empty. Three is the
            // least possible: defaults, target and one further input.
            ASSERT_GE(order.size(), 3);
            EXPECT_EQ(order.mid(0, 2), QStringList({"defaults", "inputTargetImage"}));
            const FilterImage target =
                backend.input(QString::fromLatin1(c.filter), "inputTargetImage").value<FilterImage>();
            // The target is an unbounded clear picture. The probe at (123, -45) lies below the
            // source on purpose, to show that the target is not limited to the source's extent.
            EXPECT_TRUE(target.isInfinite());
            EXPECT_EQ(target.pixelAt(123, -45), Pixel());
            if (c.hasExtent) {
                EXPECT_EQ(vectorInput(backend, c.filter, "inputExtent"), FilterVector({0, 0, 300, 200}));
            }
            // At 0 the source, at 100 nothing.
            EXPECT_EQ(result.extent(), QRectF(0, 0, 300, 200));
            // Takes in two opposite corner pixels, the middle and a point near the top left, so a
            // bar or fold left over at either end of the transition has several places to show up.
            for (const QPoint &p : {QPoint(0, 0), QPoint(150, 100), QPoint(299, 199), QPoint(10, 180)}) {
                if (time == 0) {
                    EXPECT_EQ(result.colorAt(p.x(), p.y()), QColor(Qt::gray)) << p.x() << "," << p.y();
                } else {
                    EXPECT_EQ(result.colorAt(p.x(), p.y()).alpha(), 0) << p.x() << "," << p.y();
                }
            }
        }
    }
}

TEST(ZVFiltersContractTest, CheckerboardIsCentredOnTheSourceAndShowsOnlyItself)
{
    RecordingBackend backend;
    FilterBackend::Scope scope(backend);
    const FilterImage result = ZVFilters::filterCheckerboard(solid(200, 100, Qt::red), 20, 100, Color::white(),
                                                             Color::black());
    // The wrapper has no centre argument; the pattern is centred on the middle of the source, (200
    // / 2, 100 / 2).
    EXPECT_EQ(vectorInput(backend, "CICheckerboardGenerator", "inputCenter"), FilterVector({100, 50}));
    EXPECT_EQ(vectorInput(backend, "CICrop", "inputRectangle"), FilterVector({0, 0, 200, 100}));
    EXPECT_EQ(result.extent(), QRectF(0, 0, 200, 100));
    // With squares of 20 and a corner at (100, 50), the square right of and above the corner
    // covers x from 100 to 119 and y from 50 to 69 and has the first colour. One square to the
    // right or to the left is black, and the square diagonally opposite, at (95, 45), is white
    // again.
    EXPECT_EQ(result.colorAt(105, 55), QColor(Qt::white));
    EXPECT_EQ(result.colorAt(125, 55), QColor(Qt::black));
    EXPECT_EQ(result.colorAt(95, 55), QColor(Qt::black));
    EXPECT_EQ(result.colorAt(95, 45), QColor(Qt::white));
    // No red anywhere on this grid means that the pattern covers the source completely and nothing
    // was composited on top of it.
    for (int x = 0; x < 200; x += 7)
        for (int y = 0; y < 100; y += 7)
            EXPECT_NE(result.colorAt(x, y), QColor(Qt::red));
}

TEST(ZVFiltersContractTest, LightGeneratorsLieOverTheSource)
{
    const FilterImage source = solid(120, 80, Qt::blue);
    const Color white = Color::white();
    const std::function<FilterImage()> calls[] = {
        [&] { return ZVFilters::filterSunbeams(source, 10, 2, 50, 137.5, 0, white, FilterVector::vectorWithX(20, 20)); },
        [&] {
            return ZVFilters::filterLenticularHalo(source, 10, 8, 77, 50, 100, 0, white,
                                                   FilterVector::vectorWithX(20, 20));
        },
        [&] {
            return ZVFilters::filterStarShine(source, 5, 3, 34, -200, 25, -200, white,
                                              FilterVector::vectorWithX(20, 20));
        },
    };
    for (const auto &call : calls) {
        RecordingBackend backend;
        FilterBackend::Scope scope(backend);
        const FilterImage result = call();
        // The source must go in as the background; were the two inputs swapped, the opaque source
        // would hide the light.
        EXPECT_EQ(backend.input("CISourceOverCompositing", "inputBackgroundImage").value<FilterImage>(), source);
        EXPECT_EQ(result.extent(), QRectF(0, 0, 120, 80));
        // Far from the light the source shows; at the light it is brighter.
        const QColor far = result.colorAt(119, 79);
        EXPECT_NEAR(far.blueF(), 1.0, 0.02);
        EXPECT_LT(far.redF(), 0.1);
        // The source is pure blue, so red at these points can come only from the white light. Two
        // points are added up because a light may be brightest at its centre or 10 pixels away
        // from it, and either will do.
        EXPECT_GT(result.colorAt(20, 20).redF() + result.colorAt(30, 20).redF(), 0.3);
    }
}

TEST(ZVFiltersContractTest, ConstantColourAndRandomKeepTheSourceSize)
{
    // Red source, green colour: nothing of the source may show in the result except its size.
    const FilterImage constant = ZVFilters::filterConstantColor(solid(50, 40, Qt::red), Color::green());
    EXPECT_EQ(constant.extent(), QRectF(0, 0, 50, 40));
    EXPECT_EQ(constant.colorAt(0, 0), QColor(0, 255, 0));
    EXPECT_EQ(constant.colorAt(49, 39), QColor(0, 255, 0));

    const FilterImage random = ZVFilters::filterRandomGenerator(solid(30, 20, Qt::black));
    EXPECT_EQ(random.extent(), QRectF(0, 0, 30, 20));
    // The same on every call, and not the same everywhere.
    EXPECT_EQ(random.colorAt(3, 4), ZVFilters::filterRandomGenerator(solid(30, 20, Qt::black)).colorAt(3, 4));
    // Neighbouring pixels are compared, so a generator that returned one constant colour would
    // pass the repeat check above but fail here.
    EXPECT_NE(random.colorAt(3, 4), random.colorAt(4, 4));
}

TEST(ZVFiltersContractTest, EveryWrapperUsesAKnownFilterAndKeepsTheSourceSize)
{
    // All wrappers share this small picture. Its size of 24 by 16 is repeated in the extent check
    // below, and the centre (12, 8) is its middle, so change the three together.
    const FilterImage source = noise(24, 16, 3);
    const FilterImage other = noise(24, 16, 4);
    const Color c = Color::deviceRGB(0.8, 0.4, 0.2);
    const FilterVector centre = FilterVector::vectorWithX(12, 8);
    using Z = ZVFilters;
    const std::vector<std::pair<const char *, std::function<FilterImage()>>> wrappers = {
        {"Bump", [&] { return Z::filterBump(source, 6, 50, centre); }},
        {"CircleSplash", [&] { return Z::filterCircleSplash(source, 5, centre); }},
        {"CircularWrap", [&] { return Z::filterCircularWrap(source, 10, 0, centre); }},
        {"GlassLozenge", [&] { return Z::filterGlassLozenge(source, 5, 17, centre, FilterVector::vectorWithX(18, 8)); }},
        {"Hole", [&] { return Z::filterHole(source, 4, centre); }},
        {"Pinch", [&] { return Z::filterPinch(source, 8, 50, centre); }},
        {"TorusLens", [&] { return Z::filterTorusLens(source, 6, 4, 34, centre); }},
        {"Twirl", [&] { return Z::filterTwirl(source, 8, 180, centre); }},
        {"Vortex", [&] { return Z::filterVortex(source, 8, 360, centre); }},
        {"Box", [&] { return Z::filterBox(source, 2); }},
        {"Gaussian", [&] { return Z::filterGaussian(source, 2); }},
        {"Motion", [&] { return Z::filterMotion(source, 3, 45); }},
        {"NoiseReduction", [&] { return Z::filterNoiseReduction(source, 20, 20); }},
        {"Zoom", [&] { return Z::filterZoom(source, 20, centre); }},
        {"Median", [&] { return Z::filterMedian(source); }},
        {"SharpenLuminance", [&] { return Z::filterSharpenLuminance(source, 20); }},
        {"UnsharpMask", [&] { return Z::filterUnsharpMask(source, 2, 50); }},
        {"Bloom", [&] { return Z::filterBloom(source, 3, 50); }},
        {"Crystallize", [&] { return Z::filterCrystallize(source, 4); }},
        {"EdgeWork", [&] { return Z::filterEdgeWork(source, 10); }},
        {"Edges", [&] { return Z::filterEdges(source, 10); }},
        {"Gloom", [&] { return Z::filterGloom(source, 3, 50); }},
        {"HeightField", [&] { return Z::filterHeightFieldFromMask(source, 2); }},
        {"HexagonalPixellate", [&] { return Z::filterHexagonalPixellate(source, 4, centre); }},
        {"LineOverlay", [&] { return Z::filterLineOverlay(source, 7, 71, 1, 10, 50); }},
        {"Pixellate", [&] { return Z::filterPixellate(source, 4); }},
        {"Pointillize", [&] { return Z::filterPointillize(source, 4); }},
        {"ShadedMaterial", [&] { return Z::filterShadedMaterial(source, 10, other); }},
        {"SpotColor",
         [&] { return Z::filterSpotColor(source, 20, 98, 15, 98, 50, 99, c, c, c, c, c, c); }},
        {"SpotLight", [&] { return Z::filterSpotLight(source, 30, 10, c, centre, centre); }},
        {"ComicEffect", [&] { return Z::filterComicEffect(source); }},
        {"CircularScreen", [&] { return Z::filterCircularScreen(source, 4, 70, centre); }},
        {"CMYKHalftone", [&] { return Z::filterCMYKHalftone(source, 0, 4, 70, 100, 50, centre); }},
        {"DotScreen", [&] { return Z::filterDotScreen(source, 0, 4, 70, centre); }},
        {"HatchedScreen", [&] { return Z::filterHatchedScreen(source, 0, 4, 70, centre); }},
        {"LineScreen", [&] { return Z::filterLineScreen(source, 0, 4, 70, centre); }},
        {"AffineClamp", [&] { return Z::filterAffineClamp(source, 10, 0, 0, 0, FilterVector::vectorWithX(2, 3)); }},
        {"Affine", [&] { return Z::filterAffine(source, 10, 0, 0, 0, FilterVector::vectorWithX(2, 3)); }},
        {"EightfoldReflected", [&] { return Z::filterEightfoldReflected(source, 0, 6, centre); }},
        {"FourfoldReflected", [&] { return Z::filterFourfoldReflected(source, 0, 90, 6, centre); }},
        {"FourfoldRotated", [&] { return Z::filterFourfoldRotated(source, 0, 6, centre); }},
        {"FourfoldTranslated", [&] { return Z::filterFourfoldTranslated(source, 0, 80, 6, centre); }},
        {"GlideReflected", [&] { return Z::filterGlideReflected(source, 0, 6, centre); }},
        {"Kaleidoscope", [&] { return Z::filterKaleidoscope(source, 6, 0, centre); }},
        {"Op", [&] { return Z::filterOp(source, 0, 28, 6, centre); }},
        {"Parallelogram", [&] { return Z::filterParallelogram(source, 0, 60, 6, centre); }},
        {"Perspective",
         [&] {
             return Z::filterPerspective(source, FilterVector::vectorWithX(2, 14), FilterVector::vectorWithX(20, 15),
                                         FilterVector::vectorWithX(3, 2), FilterVector::vectorWithX(21, 1));
         }},
        {"SixfoldReflected", [&] { return Z::filterSixfoldReflected(source, 0, 6, centre); }},
        {"SixfoldRotated", [&] { return Z::filterSixfoldRotated(source, 0, 6, centre); }},
        {"Triangle", [&] { return Z::filterTriangle(source, 6, 0, centre); }},
        {"TwelvefoldReflected", [&] { return Z::filterTwelvefoldReflected(source, 0, 6, centre); }},
        {"ColorMap", [&] { return Z::filterColorMap(source, other); }},
        {"ColorMonochrome", [&] { return Z::filterColorMonochrome(source, 100, c); }},
        {"GammaAdjust", [&] { return Z::filterGammaAdjust(source, 2); }},
        {"SepiaTone", [&] { return Z::filterSepiaTone(source, 100); }},
        {"FalseColor", [&] { return Z::filterFalseColor(source, c, Color::white()); }},
        {"MaskToAlpha", [&] { return Z::filterMaskToAlpha(source); }},
        {"Checkerboard", [&] { return Z::filterCheckerboard(source, 4, 100, c, Color::white()); }},
        {"LenticularHalo", [&] { return Z::filterLenticularHalo(source, 6, 4, 77, 50, 100, 0, c, centre); }},
        {"StarShine", [&] { return Z::filterStarShine(source, 4, 15, 34, -200, 25, -200, c, centre); }},
        {"Stripes", [&] { return Z::filterStripes(source, 4, 100, c, Color::white(), centre); }},
        {"Sunbeams", [&] { return Z::filterSunbeams(source, 4, 25.8, 50, 137.5, 0, c, centre); }},
        {"ConstantColor", [&] { return Z::filterConstantColor(source, c); }},
        {"RandomGenerator", [&] { return Z::filterRandomGenerator(source); }},
        {"BarsSwipe", [&] { return Z::filterBarsSwipe(source, 50, 180, 5, 2); }},
        {"CopyMachine", [&] { return Z::filterCopyMachine(source, 50, 0, 6, 130, c); }},
        {"Flash", [&] { return Z::filterFlash(source, 50, 25.8, 50, 137.5, 85, c, centre); }},
        {"Mod", [&] { return Z::filterMod(source, 50, 115, 6, 300); }},
        {"Swipe", [&] { return Z::filterSwipe(source, 50, 0, 6, 50, c); }},
    };
    // The two wrappers whose result is the filter's output as it is.
    const std::vector<std::pair<const char *, std::function<FilterImage()>>> asIs = {
        {"BumpLinear", [&] { return Z::filterBumpLinear(source, 6, 30, 50, centre); }},
        {"Displacement", [&] { return Z::filterDisplacement(source, 5, other); }},
    };
    // Guards against entries being dropped from the two lists. A new wrapper needs its own entry
    // and a higher number here.
    EXPECT_EQ(wrappers.size() + asIs.size(), 71u);

    const QStringList known = FilterRenderer::filterNames();
    // Both vectors must keep the same type, because the braces form one initializer list; that
    // copies them, lambdas included, which is fine as the captured pictures are still in scope.
    for (const auto &list : {wrappers, asIs}) {
        for (const auto &[name, call] : list) {
            SCOPED_TRACE(name);
            RecordingBackend backend;
            FilterBackend::Scope scope(backend);
            const FilterImage result = call();
            // Checked before the extent, as a null picture has an empty one. A failure here ends
            // the whole test, so the wrappers further down the lists are then not run.
            ASSERT_FALSE(result.isNull());
            EXPECT_EQ(result.extent(), QRectF(0, 0, 24, 16));
            // Without this the loop below would pass for a wrapper that never asked the backend
            // for anything.
            ASSERT_FALSE(backend.calls.isEmpty());
            for (const auto &made : backend.calls)
                EXPECT_TRUE(known.contains(made.name)) << made.name.toStdString();
        }
    }
}

// ==== What the filters do =====================================================================

namespace {

// Index 0 is red, 1 green and 2 blue, on a scale from 0 to 1. The variance is divided by the
// number of pixels, not by one less.
struct Stats {
    double mean[3] = {0, 0, 0};
    double variance[3] = {0, 0, 0};
};

// Channel means and variances over the rectangle.
Stats statsOf(const FilterImage &image, const QRect &area)
{
    Stats s;
    const int n = area.width() * area.height();
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence <=:
    // QRect(25, 25, 30, 30) covers 25 to 54.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.colorAt(x, y);
            s.mean[0] += c.redF() / n;
            s.mean[1] += c.greenF() / n;
            s.mean[2] += c.blueF() / n;
        }
    // A second pass is needed because the deviations are taken from the finished means.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.colorAt(x, y);
            const double v[3] = {c.redF(), c.greenF(), c.blueF()};
            for (int i = 0; i < 3; ++i)
                s.variance[i] += (v[i] - s.mean[i]) * (v[i] - s.mean[i]) / n;
        }
    return s;
}

} // namespace

TEST(ZVFiltersEffectTest, BlursSpreadAPixelSymmetrically)
{
    const std::pair<const char *, std::function<FilterImage(const FilterImage &)>> blurs[] = {
        {"gaussian", [](const FilterImage &i) { return ZVFilters::filterGaussian(i, 3); }},
        {"box", [](const FilterImage &i) { return ZVFilters::filterBox(i, 2); }},
        {"median then gaussian", [](const FilterImage &i) { return ZVFilters::filterGaussian(i, 1.5); }},
    };
    // The middle is 20 pixels from each border, more than six times the largest radius used here,
    // so practically nothing of the spread is cut off and the alpha can add up to 1.
    const int size = 41;
    const int m = size / 2;
    for (const auto &[name, blur] : blurs) {
        SCOPED_TRACE(name);
        const FilterImage blurred = blur(impulse(size));
        double total = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                total += blurred.pixelAt(x, y).a;
        // Nothing is lost or made: the alpha of one pixel is spread.
        EXPECT_NEAR(total, 1.0, 1e-3);
        EXPECT_LT(blurred.pixelAt(m, m).a, 0.5f);
        // Compares the four directions at each distance and requires that the values never rise
        // outward. The check is <= and not <, because a box blur is level inside its radius and
        // zero beyond it.
        for (int d = 1; d < 8; ++d) {
            const float right = blurred.pixelAt(m + d, m).a;
            EXPECT_NEAR(blurred.pixelAt(m - d, m).a, right, 1e-6);
            EXPECT_NEAR(blurred.pixelAt(m, m + d).a, right, 1e-6);
            EXPECT_NEAR(blurred.pixelAt(m, m - d).a, right, 1e-6);
            EXPECT_LE(right, blurred.pixelAt(m + d - 1, m).a);
        }
        // Together with the limit of 0.5 at the middle this makes sure the pixel was really
        // spread; an untouched picture would satisfy the symmetry and the total.
        EXPECT_GT(blurred.pixelAt(m + 1, m).a, 0.0f);
    }
}

TEST(ZVFiltersEffectTest, GaussianSpreadMatchesItsRadius)
{
    // The variance of the spread pixel along x is the radius squared.
    for (double sigma : {2.0, 5.0, 10.0}) {
        // Leaves 50 pixels on each side of the middle, five times the largest radius, so the
        // cut-off tails hardly lower the measured variance.
        const int size = 101;
        const FilterImage blurred = ZVFilters::filterGaussian(impulse(size), sigma);
        // Sums alpha times the squared distance along x. There is no division by the total,
        // because a blur spreads an alpha of 1 without changing its sum.
        double variance = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                variance += blurred.pixelAt(x, y).a * (x - size / 2) * (x - size / 2);
        // The tolerance is relative: for a radius of 10 the measured spread may lie between 8.5
        // and 11.5.
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.15 * sigma) << sigma;
    }
}

TEST(ZVFiltersEffectTest, BlurKeepsTheMeanAwayFromTheEdgesAndLowersTheVariance)
{
    const FilterImage source = noise(80, 80, 7);
    // Covers 25 to 54 of 80 pixels and so stays 25 away from each edge, beyond the reach of these
    // blurs. Nearer the border the clear surroundings would mix in and shift the mean.
    const QRect inside(25, 25, 30, 30);
    const Stats before = statsOf(source, inside);
    for (const FilterImage &blurred :
         {ZVFilters::filterGaussian(source, 3), ZVFilters::filterBox(source, 3), ZVFilters::filterMedian(source),
          ZVFilters::filterMotion(source, 4, 30)}) {
        EXPECT_EQ(blurred.extent(), source.extent());
        const Stats after = statsOf(blurred, inside);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(after.mean[c], before.mean[c], 0.03);
            // The pixels of the noise are independent, so averaging just two of them would already
            // halve the variance; a filter that stays above 0.6 has hardly smoothed anything.
            EXPECT_LT(after.variance[c], before.variance[c] * 0.6);
        }
    }
}

TEST(ZVFiltersEffectTest, MotionBlurSpreadsOnlyAlongItsDirection)
{
    // The picture is 31 wide, so the white pixel sits at (15, 15). At angle 0 the blur runs along
    // x, and the probes at 10 and 20 lie one radius of 5 to each side.
    const FilterImage blurred = ZVFilters::filterMotion(impulse(31), 5, 0);
    EXPECT_GT(blurred.pixelAt(20, 15).a, 0.05f);
    EXPECT_NEAR(blurred.pixelAt(10, 15).a, blurred.pixelAt(20, 15).a, 1e-6);
    // Exactly zero is required: at angle 0 no sample may leave the row, not even by a fraction
    // that interpolation would turn into a faint trace.
    EXPECT_EQ(blurred.pixelAt(15, 16).a, 0.0f);
    EXPECT_EQ(blurred.pixelAt(15, 14).a, 0.0f);
}

TEST(ZVFiltersEffectTest, MedianRemovesAStrayPixel)
{
    const FilterImage speck = picture(9, 9, [](int x, int y) { return x == 4 && y == 4 ? Qt::white : Qt::black; });
    // One white pixel is a minority among its neighbours, so the middle value is pure black. An
    // averaging filter would leave a grey spot here.
    EXPECT_EQ(ZVFilters::filterMedian(speck).colorAt(4, 4), QColor(Qt::black));
}

TEST(ZVFiltersEffectTest, SharpeningRaisesContrastAtAnEdge)
{
    // The step lies between x = 9 and x = 10. The greys 64 and 192 leave room below and above, so
    // the overshoot on both sides can show without being clipped at black or white.
    const FilterImage edge = picture(20, 6, [](int x, int) { return x < 10 ? QColor(64, 64, 64) : QColor(192, 192, 192); });
    for (const FilterImage &sharp : {ZVFilters::filterUnsharpMask(edge, 2, 100), ZVFilters::filterSharpenLuminance(edge, 50)}) {
        EXPECT_LT(sharp.colorAt(9, 3).redF(), 64 / 255.0 - 0.01);
        EXPECT_GT(sharp.colorAt(10, 3).redF(), 192 / 255.0 + 0.01);
        // Far from the edge nothing changes.
        EXPECT_NEAR(sharp.colorAt(1, 3).redF(), 64 / 255.0, 0.005);
    }
}

TEST(ZVFiltersEffectTest, GammaThereAndBackReturnsThePicture)
{
    const FilterImage source = noise(16, 16, 11);
    for (double power : {2.0, 0.4, 3.3}) {
        // The intermediate picture has to stay in floating point. With a power of 3.3 a dark value
        // of 10/255 becomes about 0.00002, which 8 bits would round to 0, and the inverse power
        // could not bring it back.
        const FilterImage back = ZVFilters::filterGammaAdjust(ZVFilters::filterGammaAdjust(source, power), 1 / power);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const Pixel a = source.pixelAt(x, y);
                const Pixel b = back.pixelAt(x, y);
                ASSERT_NEAR(a.r, b.r, 1e-4);
                ASSERT_NEAR(a.g, b.g, 1e-4);
                ASSERT_NEAR(a.b, b.b, 1e-4);
            }
    }
    // A power above 1 darkens the middle grey: 0.5² is 0.25.
    const QColor darker = ZVFilters::filterGammaAdjust(solid(2, 2, QColor::fromRgbF(0.5, 0.5, 0.5)), 2).colorAt(0, 0);
    // The fixture stores the grey in 8 bits as 128/255, whose square is 0.252, so the tolerance
    // has to be wider than that small shift.
    EXPECT_NEAR(darker.redF(), 0.25, 0.003);
}

TEST(ZVFiltersEffectTest, ColourControls)
{
    const FilterImage source = noise(12, 12, 5);
    // Monochrome in a neutral colour, and sepia at 0, keep or drop colour as they should.
    const FilterImage grey = ZVFilters::filterColorMonochrome(source, 100, Color::white());
    const FilterImage unchanged = ZVFilters::filterSepiaTone(source, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const Pixel p = grey.pixelAt(x, y);
            ASSERT_FLOAT_EQ(p.r, p.g);
            ASSERT_FLOAT_EQ(p.g, p.b);
            // Exact equality: at 0 percent the sepia filter must leave the pixel values untouched,
            // without even a rounding difference.
            ASSERT_EQ(unchanged.pixelAt(x, y), source.pixelAt(x, y));
        }
    // Monochrome keeps the luminance.
    const QColor green = ZVFilters::filterColorMonochrome(solid(1, 1, Qt::green), 100, Color::white()).colorAt(0, 0);
    // Pure green has no red or blue, so the grey that comes out is the weight of green in the
    // luminance.
    EXPECT_NEAR(green.redF(), 0.7154, 0.002);

    // Sepia turns grey brown: red over green over blue.
    const QColor sepia = ZVFilters::filterSepiaTone(solid(1, 1, QColor(100, 100, 100)), 100).colorAt(0, 0);
    EXPECT_GT(sepia.red(), sepia.green());
    EXPECT_GT(sepia.green(), sepia.blue());

    // False colour: black gives the first colour, white the second.
    EXPECT_EQ(ZVFilters::filterFalseColor(solid(1, 1, Qt::black), Color::red(), Color::blue()).colorAt(0, 0),
              QColor(Qt::red));
    EXPECT_EQ(ZVFilters::filterFalseColor(solid(1, 1, Qt::white), Color::red(), Color::blue()).colorAt(0, 0),
              QColor(Qt::blue));

    // Mask to alpha: white stays opaque white, black becomes clear.
    EXPECT_EQ(ZVFilters::filterMaskToAlpha(solid(1, 1, Qt::white)).colorAt(0, 0), QColor(Qt::white));
    EXPECT_EQ(ZVFilters::filterMaskToAlpha(solid(1, 1, Qt::black)).colorAt(0, 0).alpha(), 0);

    // A colour map from red (left) to blue (right): black maps to red.
    const FilterImage gradient = picture(2, 1, [](int x, int) { return x == 0 ? Qt::red : Qt::blue; });
    EXPECT_EQ(ZVFilters::filterColorMap(solid(1, 1, Qt::black), gradient).colorAt(0, 0), QColor(Qt::red));
    // The gradient is only two pixels wide, yet both ends must give a pure colour. Sampling that
    // blended the neighbours at the ends would return a purple.
    EXPECT_EQ(ZVFilters::filterColorMap(solid(1, 1, Qt::white), gradient).colorAt(0, 0), QColor(Qt::blue));
}

TEST(ZVFiltersEffectTest, GeneratorsGiveTheAskedSizeAndColours)
{
    const FilterImage stripes =
        ZVFilters::filterStripes(solid(40, 10, Qt::red), 10, 100, Color::white(), Color::black(),
                                 FilterVector::vectorWithX(20, 0));
    EXPECT_EQ(stripes.extent(), QRectF(0, 0, 40, 10));
    // The stripes are 10 wide and counted from x = 20: 20 to 29 is white, 30 to 39 and 10 to 19
    // are black, and 0 to 9 is white again. The centre's y has no influence, as the probe at y = 9
    // shows.
    EXPECT_EQ(stripes.colorAt(25, 3), QColor(Qt::white));
    EXPECT_EQ(stripes.colorAt(35, 3), QColor(Qt::black));
    EXPECT_EQ(stripes.colorAt(15, 3), QColor(Qt::black));
    EXPECT_EQ(stripes.colorAt(5, 9), QColor(Qt::white));

    // A soft checkerboard blends at the borders, not in the squares' middles.
    const FilterImage soft = ZVFilters::filterCheckerboard(solid(40, 40, Qt::red), 20, 0, Color::white(), Color::black());
    // The pattern is centred on (20, 20), so the points (30, 30) and (30, 10) are the middles of a
    // white square and of the black one below it.
    EXPECT_GT(soft.colorAt(30, 30).redF(), 0.99);
    EXPECT_LT(soft.colorAt(30, 10).redF(), 0.01);
    // The pixel's centre is at 20.5, which is 0.5 into a border of 10: the smoothstep of 0.05 is
    // 0.007, which gives 0.504 and stays inside the tolerance.
    EXPECT_NEAR(soft.colorAt(20, 30).redF(), 0.5, 0.01);
    // 5.5 into a soft border of 10: halfway grey plus half the smoothstep of 0.55.
    EXPECT_NEAR(soft.colorAt(25, 30).redF(), 0.5 + 0.5 * (0.55 * 0.55 * (3 - 2 * 0.55)), 0.005);
}

TEST(ZVFiltersEffectTest, DistortionsLeaveWhatLiesBeyondTheirRadius)
{
    const FilterImage source = coordinates(60, 60);
    const FilterVector centre = FilterVector::vectorWithX(30, 30);
    const std::function<FilterImage()> calls[] = {
        [&] { return ZVFilters::filterTwirl(source, 10, 180, centre); },
        [&] { return ZVFilters::filterVortex(source, 10, 720, centre); },
        [&] { return ZVFilters::filterBump(source, 10, 50, centre); },
        [&] { return ZVFilters::filterPinch(source, 10, 50, centre); },
        [&] { return ZVFilters::filterTorusLens(source, 8, 4, 34, centre); },
    };
    for (const auto &call : calls) {
        const FilterImage result = call();
        // (5, 5) is about 35 and (50, 30) is 20 away from the centre, outside the reach of each
        // distortion in the list, so the pixels must still carry their own coordinates.
        EXPECT_EQ(origin(result, 5, 5), QPoint(5, 5));
        EXPECT_EQ(origin(result, 50, 30), QPoint(50, 30));
        // About 8 from the centre and so inside the radius of 10, and on the ring of the torus
        // with its radius of 8. It shows that the distortion did something at all.
        EXPECT_NE(result.pixelAt(37, 33), source.pixelAt(37, 33));
    }
    // The hole is empty at its centre; the splash repeats the circle's edge outward.
    EXPECT_EQ(ZVFilters::filterHole(source, 8, centre).colorAt(30, 30).alpha(), 0);
    // Beyond it the picture is pushed outward: a point shows what lay nearer the centre.
    const QPoint pushed = origin(ZVFilters::filterHole(source, 8, centre), 10, 10);
    // The centre of the hole lies at (30, 30), so a larger coordinate means nearer to it. The
    // probe is on the diagonal through the centre, and a purely radial push keeps it there, hence
    // x equals y.
    EXPECT_GT(pushed.x(), 10);
    EXPECT_EQ(pushed.x(), pushed.y());
    // The centre is set to 30.5 because that is the middle of pixel 30; the pixels of row 30 then
    // lie exactly on one ray from the centre.
    const FilterImage splash = ZVFilters::filterCircleSplash(source, 5, FilterVector::vectorWithX(30.5, 30.5));
    EXPECT_EQ(origin(splash, 31, 31), QPoint(31, 31));
    // Both points lie on that ray outside the radius of 5, at distances of 25 and 15, so they
    // repeat the same point on the edge of the circle.
    EXPECT_EQ(splash.colorAt(55, 30), splash.colorAt(45, 30));
}

TEST(ZVFiltersEffectTest, TilesRepeatTheirCell)
{
    const FilterImage source = noise(64, 64, 9);
    const FilterVector centre = FilterVector::vectorWithX(32, 32);
    // Translated and rotated tiles repeat every 2 × width (rotation) or width.
    const FilterImage translated = ZVFilters::filterFourfoldTranslated(source, 0, 90, 8, centre);
    const FilterImage rotated = ZVFilters::filterFourfoldRotated(source, 0, 8, centre);
    const FilterImage reflected = ZVFilters::filterEightfoldReflected(source, 0, 8, centre);
    // The largest probe is (37, 39). With the period of up to 16 added it reaches (53, 55) and is
    // still inside the 64 by 64 picture.
    for (int y = 4; y < 40; y += 5)
        for (int x = 4; x < 40; x += 3) {
            // The comparison goes through near() since the two positions are mapped back to the
            // cell separately and may differ by rounding.
            ASSERT_TRUE(near(translated.pixelAt(x, y), translated.pixelAt(x + 8, y + 16))) << x << "," << y;
            ASSERT_TRUE(near(rotated.pixelAt(x, y), rotated.pixelAt(x + 16, y + 16))) << x << "," << y;
            ASSERT_TRUE(near(reflected.pixelAt(x, y), reflected.pixelAt(x + 16, y))) << x << "," << y;
        }
    // Mirrors of the eightfold tile: each cell is symmetric about its middle.
    EXPECT_TRUE(near(reflected.pixelAt(33, 34), reflected.pixelAt(30, 34)));

    // The kaleidoscope is the same after a mirror through its centre.
    const FilterImage kaleidoscope = ZVFilters::filterKaleidoscope(source, 4, 0, centre);
    EXPECT_EQ(kaleidoscope.extent(), QRectF(0, 0, 64, 64));
    // Pixels 32 + d and 31 - d mirror each other about the line x = 32, because their middles lie
    // half a pixel further on: d = 1 compares 33.5 with 30.5.
    for (int d = 1; d < 20; d += 3)
        EXPECT_TRUE(near(kaleidoscope.pixelAt(32 + d, 40), kaleidoscope.pixelAt(31 - d, 40))) << d;
}

TEST(ZVFiltersEffectTest, PixellateAndCellsShowTheSourcesColours)
{
    const FilterImage source = noise(32, 32, 13);
    const FilterImage blocks = ZVFilters::filterPixellate(source, 8);
    // Cells of 8 anchored at the centre (16, 16): one colour per cell.
    for (int y = 16; y < 24; ++y)
        for (int x = 16; x < 24; ++x)
            ASSERT_EQ(blocks.pixelAt(x, y), blocks.pixelAt(16, 16));
    // The cell covers 16 to 23 in both directions and takes the colour of the source at its
    // middle, (20, 20), not the average of its 64 pixels.
    EXPECT_EQ(blocks.pixelAt(16, 16), source.pixelAt(20, 20));
    EXPECT_NE(blocks.pixelAt(16, 16), blocks.pixelAt(24, 16));

    // Crystals take a colour of the source.
    const FilterImage crystals = ZVFilters::filterCrystallize(source, 6);
    // Holds each colour of the source in 8 bits. A crystal has to match one of them exactly, so
    // averaging or interpolating between source pixels would be noticed.
    QSet<QRgb> palette;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            palette.insert(source.colorAt(x, y).rgba());
    for (int y = 0; y < 32; y += 3)
        for (int x = 0; x < 32; x += 3)
            EXPECT_TRUE(palette.contains(crystals.colorAt(x, y).rgba()));
}

TEST(ZVFiltersEffectTest, EdgesAndScreens)
{
    // A flat picture has no edges; a step has them at the step.
    const FilterImage flat = ZVFilters::filterEdges(solid(10, 10, Qt::gray), 10);
    EXPECT_EQ(flat.colorAt(5, 5), QColor(Qt::black));
    const FilterImage step = picture(10, 10, [](int x, int) { return x < 5 ? Qt::black : Qt::white; });
    // The step lies between x = 4 and x = 5, so the probe is the first white pixel beside it.
    EXPECT_GT(ZVFilters::filterEdges(step, 10).colorAt(5, 5).redF(), 0.5);

    // Screens print black and white only: black stays black, white stays white.
    const FilterVector centre = FilterVector::vectorWithX(0, 0);
    // The three wrappers are static and share one signature, so their plain function pointers fit
    // into one list. The arguments are the same for all: angle 0, width 6, sharpness 100 and the
    // centre at the origin.
    for (const auto &screen : {&ZVFilters::filterDotScreen, &ZVFilters::filterLineScreen, &ZVFilters::filterHatchedScreen}) {
        const FilterImage dark = screen(solid(10, 10, Qt::black), 0, 6, 100, centre);
        const FilterImage light = screen(solid(10, 10, Qt::white), 0, 6, 100, centre);
        EXPECT_EQ(dark.colorAt(3, 3), QColor(Qt::black));
        EXPECT_EQ(light.colorAt(3, 3), QColor(Qt::white));
        const FilterImage mid = screen(solid(12, 12, Qt::gray), 0, 6, 100, centre);
        for (int x = 0; x < 12; ++x) {
            const QColor c = mid.colorAt(x, 5);
            // For the middle grey only neutrality is checked: the three channels must agree,
            // whatever tone the pattern has at that pixel.
            EXPECT_EQ(c.red(), c.green());
            EXPECT_EQ(c.green(), c.blue());
        }
    }
}

// ==== Pictures in and out ===========================================================================

TEST(ZVFiltersConvertTest, ImagesToAndFromFilterPictures)
{
    // A null picture stays null in both directions, so callers can pass a missing picture through
    // without a check of their own.
    EXPECT_TRUE(ZVConvert::imageFromCIImage(FilterImage()).isNull());
    EXPECT_TRUE(ZVConvert::ciimageFromImage(platform::Image()).isNull());

    const platform::Image image = ZVConvert::imageFromCIImage(coordinates(7, 5));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSizeF(7, 5));
    // The top row of the picture is the side of larger y.
    EXPECT_EQ(image.toQImage().pixelColor(0, 0), QColor(0, 4, 0));

    const FilterImage back = ZVConvert::ciimageFromImage(image);
    EXPECT_EQ(back.extent(), QRectF(0, 0, 7, 5));
    // The last pixel tests both axes at once: if one of the two conversions failed to turn the
    // rows over, this would read (6, 0) and not (6, 4).
    EXPECT_EQ(origin(back, 6, 4), QPoint(6, 4));
}

TEST(ZVFiltersConvertTest, EncodedPicturesAreReadThroughTheGuardedDecoder)
{
    QImage pixels(5, 3, QImage::Format_ARGB32);
    pixels.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes into png and has to be open for writing before save() can use it.
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    const FilterImage read = FilterImage::fromData(png);
    EXPECT_EQ(read.extent(), QRectF(0, 0, 5, 3));
    EXPECT_EQ(read.colorAt(4, 2), QColor(Qt::blue));

    // Bytes that are no picture format give a null picture rather than an empty one.
    EXPECT_TRUE(FilterImage::fromData(QByteArray("not a picture")).isNull());
    // A header that claims a vast picture is refused before decoding.
    QByteArray huge = png;
    // A PNG starts with 8 bytes of signature, then the 4-byte length and the 4-byte type of the
    // header chunk; its data begins at byte 16 with the width, followed at 20 by the height, both
    // big-endian. Calling data() detaches huge from png first, so the original bytes stay as they
    // were.
    qToBigEndian<quint32>(100000, reinterpret_cast<uchar *>(huge.data()) + 16);
    qToBigEndian<quint32>(100000, reinterpret_cast<uchar *>(huge.data()) + 20);
    // The checksum covers the type and the 13 data bytes, 17 bytes from offset 12, and is stored
    // right behind them at 29. Without renewing it the file could be rejected for a wrong
    // checksum, and the test would say nothing about the size.
    qToBigEndian<quint32>(crc32(huge.mid(12, 17)), reinterpret_cast<uchar *>(huge.data()) + 29);
    // At 4 bytes a pixel, 100000 by 100000 would need 40 GB, so the refusal has to rest on the
    // header alone.
    EXPECT_TRUE(FilterImage::fromData(huge).isNull());
}
