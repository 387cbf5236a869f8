/*
 * Draws a window full of fields in their different states and compares single pixels between the
 * drawings. SetUp() lays out a light upper part and a blue lower part with nothing focused; each
 * test then changes a state and calls sheet(), which draws the root at twice its size, may write
 * it to disk and returns the picture. The points to compare are given from the top and doubled by
 * at(). The drawing at rest must be taken first, as the other states are measured against it.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "controls/DWPhotoImage.h"
#include "controls/QVBlueCheckBox.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVBlueTimeField.h"
#include "controls/QVCheckBox.h"
#include "controls/QVQuantityField.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "controls/QVTimeTextField.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVView.h"
#include "tests/controls/ControlsTestSupport.h"

using controlstest::WindowFixture;

// Every field drawn in its three states: at rest, being edited and disabled.
// With BILLWRIGHT_CONTROLS_LOOK_DIR set, the sheets are written there as PNG
// files to be looked at.
namespace {

// The window fixture supplies window and root. The height of 330 given to it is repeated in the
// top-down placement in SetUp(), so the two must change together.
struct LookFixture : ::testing::Test, WindowFixture {
    LookFixture() : WindowFixture(460, 330) {}

    QVTextField *plain = nullptr;
    QVTextField *placeholder = nullptr;
    QVQuantityField *quantity = nullptr;
    QVTaxField *tax = nullptr;
    QVCheckBox *check = nullptr;
    DWPhotoImage *well = nullptr;
    ZVView *blueHeader = nullptr;
    QVBlueTextField *blue = nullptr;
    QVBlueTextField *dashed = nullptr;
    QVBlueTimeField *blueTime = nullptr;
    QVBlueCheckBox *blueCheck = nullptr;

    void SetUp() override
    {
        // Top-down placement in an unflipped root: y counts from the bottom.
        const auto at = [](double x, double top, double w, double h) { return QRectF(x, 330 - top - h, w, h); };
        // Covers 150 to 330 counted from the bottom, the upper part of the window. It is added
        // before the fields so that they are drawn over it.
        auto *paper = new ZVView(QRectF(0, 150, 460, 180));
        paper->setBackgroundColor(platform::Color::deviceRGB(0.96, 0.97, 0.98, 1));
        root->addSubview(paper);
        // 20 from the top with a height of 20 gives y = 330 - 20 - 20 = 290 in the root.
        plain = new QVTextField(at(20, 20, 150, 20));
        plain->setShowBorder(true);
        plain->field()->setText(QStringLiteral("Design work"));
        placeholder = new QVTextField(at(20, 60, 150, 20));
        placeholder->setPlaceholder(QStringLiteral("Description"));
        placeholder->setShowBorder(true);
        quantity = new QVQuantityField(at(190, 20, 120, 20));
        quantity->timeField()->setIntegerValue(5400);
        tax = new QVTaxField(at(190, 60, 80, 20));
        tax->field()->setText(QStringLiteral("20%"));
        check = new QVCheckBox(at(20, 100, 150, 17));
        check->label()->setText(QStringLiteral("Show archived"));
        check->checkBox()->setButtonDown(true);
        well = new DWPhotoImage(at(340, 20, 80, 60));
        for (platform::View *v : std::initializer_list<platform::View *>{plain, placeholder, quantity, tax, check, well})
            root->addSubview(v);

        blueHeader = new ZVView(QRectF(0, 0, 460, 150));
        blueHeader->setBackgroundColor(platform::Color::fromBytes(52, 109, 170));
        root->addSubview(blueHeader);
        // The fields on the blue part are placed directly, from the bottom. This one reaches up to
        // 120, so counted from the top it covers 210 to 240.
        blue = new QVBlueTextField(QRectF(20, 90, 200, 30));
        blue->field()->setText(QStringLiteral("Invoice 2024-17"));
        dashed = new QVBlueTextField(QRectF(20, 50, 200, 30));
        dashed->setDrawsBackground(false);
        dashed->setShowFieldPlaceHolder(true);
        dashed->field()->setText(QStringLiteral("1,250.00"));
        blueTime = new QVBlueTimeField(QRectF(250, 94, 133, 21));
        blueTime->setShowBorder(true);
        // 37 hours and 15 minutes, 134100 seconds: more than a day, so the hours must not start
        // again at 24.
        blueTime->setSeconds(37 * 3600 + 15 * 60);
        blueCheck = new QVBlueCheckBox(QRectF(200, 20, 240, 20));
        blueCheck->label()->setText(QStringLiteral("Create Invoice Automatically"));
        blueCheck->checkBox()->setButtonDown(true);
        for (platform::View *v : std::initializer_list<platform::View *>{blue, dashed, blueTime, blueCheck})
            root->addSubview(v);
        // No field may hold the focus in the drawing at rest, or its ring would be part of what
        // the others are compared with. Pending events are handled before anything is drawn.
        window->makeFirstResponder(nullptr);
        QCoreApplication::processEvents();
    }

    // The picture is returned whether or not it is written, so the comparisons do not depend on
    // the environment variable. The name becomes part of the file name, "normal" giving
    // fields-normal.png.
    QImage sheet(const char *name)
    {
        const QImage image = root->imageOfBounds(2.0);
        const QByteArray dir = qgetenv("BILLWRIGHT_CONTROLS_LOOK_DIR");
        if (!dir.isEmpty()) {
            // Creates the folder with any missing parents, as saving an image does not.
            QDir().mkpath(QString::fromLocal8Bit(dir));
            image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/fields-%1.png").arg(QLatin1String(name)));
        }
        return image;
    }

    // The colour of a point of the root (top-down), in a sheet drawn at twice the size.
    static QColor at(const QImage &sheet, double x, double top) { return sheet.pixelColor(int(x * 2), int(top * 2)); }
};

} // namespace

TEST_F(LookFixture, FieldsAtRestEditedAndDisabled)
{
    const QImage rest = sheet("normal");
    // The white box of a field at rest, and nothing in its ring band.
    EXPECT_EQ(at(rest, 100, 30), QColor(Qt::white));
    // The box starts 20 from the top, so 17 lies 3 above it, where the ring will be drawn, and 5
    // is plain paper.
    EXPECT_EQ(at(rest, 100, 17), at(rest, 100, 5)) << "the ring band shows the paper";

    // An assertion that stops the test: if the field refused the focus, the drawing after it would
    // say nothing about the ring.
    ASSERT_TRUE(window->makeFirstResponder(plain->field()));
    const QImage edited = sheet("focused-plain");
    EXPECT_NE(at(edited, 100, 17), at(rest, 100, 17)) << "the focus ring lies around the box";

    ASSERT_TRUE(window->makeFirstResponder(blue->field()));
    const QImage blueEdited = sheet("focused-blue");
    // The point is 2 in from the left edge of the blue field and halfway down its 210 to 240.
    EXPECT_NE(at(blueEdited, 22, 225), at(rest, 22, 225)) << "the blue ring fills the field's corner";

    ASSERT_TRUE(window->makeFirstResponder(quantity->field()));
    // This drawing and the one of the blue time field are not compared with anything; they are
    // made to be looked at.
    sheet("focused-quantity");
    ASSERT_TRUE(window->makeFirstResponder(blueTime->field()));
    sheet("focused-bluetime");

    // The focus is taken away first, so that the last drawing differs from the one at rest by the
    // disabling and not by a ring.
    window->makeFirstResponder(nullptr);
    for (ZVTextField *f : {plain->field(), placeholder->field(), quantity->field(), tax->field(), blue->field(),
                           blueTime->field()})
        f->setEnabled(false);
    check->checkBox()->setDisabled(true);
    blueCheck->checkBox()->setDisabled(true);
    const QImage disabled = sheet("disabled");
    // Whole pictures are compared, so a difference in a single field is enough to pass.
    EXPECT_NE(disabled, rest) << "disabled text is drawn fainter";
}

TEST_F(LookFixture, PhotoWellAtRestAndHoldingAPhoto)
{
    // The photo has the proportions of the well, 400 by 300 against 80 by 60. Being of one colour,
    // it keeps that colour when scaled down.
    QImage photo(QSize(400, 300), QImage::Format_ARGB32);
    photo.fill(QColor(90, 140, 200));
    well->setCurrentImage(platform::Image::fromQImage(photo));
    const QImage holding = sheet("photo");
    // The well's middle shows the photo's colour.
    EXPECT_EQ(at(holding, 380, 50), QColor(90, 140, 200));
}
