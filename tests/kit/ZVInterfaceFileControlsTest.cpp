/*
 * Checks the kit's small controls and views by building them in memory and reading back frames,
 * fonts, flags and rendered pixels. Most controls are constructed directly and given their
 * settings, then awakeFromNib is called, because that is where they derive fonts and artwork from
 * those settings; the factory test instead lets the factory do both. Views are rendered through
 * imageOfBounds, and the helpers below turn pixels into numbers that can be compared with the grey
 * fractions a view is expected to paint. Tests that depend on main-window state or on editing put
 * the view into a real window first and delete that window at the end.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "../platform/ui/UiTestSupport.h"
#include "kit/DWSheetButton.h"
#include "kit/FHCheckboxButton.h"
#include "kit/FHGradientView.h"
#include "kit/FHInvoiceTemplateChooserView.h"
#include "kit/FHMyriadProSemiTextField.h"
#include "kit/FHMyriadProTextField.h"
#include "kit/FHNoBackgroundTextFieldCell.h"
#include "kit/FHResizingGradientView.h"
#include "kit/FHRoundedInvoiceContentView.h"
#include "kit/QVColorView.h"
#include "kit/QVEmptyView.h"
#include "kit/QVFlippedView.h"
#include "kit/QVImageCell.h"
#include "kit/QVImageView.h"
#include "kit/QVWelcomeBackground.h"
#include "kit/QVWelcomeSheetButton.h"
#include "kit/QVWhiteContainer.h"
#include "kit/QVWhiteView.h"
#include "kit/ZVControlFactory.h"
#include "kit/ZVFonts.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

using platform::Image;
using platform::View;

namespace {

// A picture whose every column has a colour of its own (red = column).
Image columnsImage(int width, int height)
{
    // Red carries the column number, so a stretched copy reveals which source column each pixel
    // came from. This works for widths up to 256, the range of one colour channel.
    QImage pixels(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            pixels.setPixelColor(x, y, QColor(x, 100, 200));
    return Image::fromQImage(pixels);
}

Image solid(const QColor &color, int width, int height)
{
    QImage pixels(width, height, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(color);
    return Image::fromQImage(pixels);
}

// Rows are counted from the bottom, while QImage counts them from the top: in a picture 40 high,
// row 0 reads y 39. A fully transparent pixel gives -1, which keeps "nothing drawn" apart from
// black, whose value is 0.
int greyOf(const QImage &image, int x, int rowFromBottom)
{
    const QColor c = image.pixelColor(x, image.height() - 1 - rowFromBottom);
    return c.alpha() == 0 ? -1 : c.red();
}

// Rounds to the nearest level, so 0.404 becomes 103 and 0.87 becomes 222.
int byte(double grey)
{
    return int(std::lround(grey * 255));
}

} // namespace

// --- interface-file buttons and fields ----------------------------------------------------------------

TEST(SheetButton, StretchesItsArtworkByRepeatingTheMiddleColumn)
{
    // The button is 30 high and the artwork 25. The result takes its width from the button and its
    // height from the artwork.
    DWSheetButton button(QRectF(0, 0, 100, 30));
    const QImage made = button.get3PartsImageFrom(columnsImage(40, 25)).toQImage();
    ASSERT_EQ(made.size(), QSize(100, 25));
    for (int x = 0; x < 100; ++x) {
        // Each end is 12 columns wide and copied unscaled. On the right, x 88 shows source column
        // 28 and x 99 shows column 39. Everything between repeats column 20, the middle of the 40.
        const int expected = x < 12 ? x : x >= 88 ? x - 60 : 20;
        EXPECT_EQ(made.pixelColor(x, 12).red(), expected) << x;
    }
    // 24 points or narrower: no middle; narrower still, the ends overlap.
    const QImage narrow = button.get3PartsImageFrom(columnsImage(40, 25), QRectF(0, 0, 20, 30), 12).toQImage();
    EXPECT_EQ(narrow.pixelColor(0, 5).red(), 0);
    EXPECT_EQ(narrow.pixelColor(19, 5).red(), 39);
    // In 20 points the right end starts at 20 - 12 = 8, so columns 8 to 11 belong to both ends.
    // Column 28 at x 8 shows that the right end is painted last.
    EXPECT_EQ(narrow.pixelColor(8, 5).red(), 28) << "the right end drawn over the left";
}

TEST(SheetButton, TagChoosesTheArtworkAndTheButtonTakesItsHeight)
{
    DWSheetButton button(QRectF(0, 0, 100, 40));
    EXPECT_EQ(button.buttonType(), platform::Button::ButtonType::MomentaryChange);
    // Compares pixels, so two separately composed pictures count as equal when they look the same.
    const auto same = [](const Image &a, const Image &b) { return a.toQImage() == b.toQImage(); };
    const Image done = button.get3PartsImageFrom(Image::named("sheet_button_done"));
    const Image cancel = button.get3PartsImageFrom(Image::named("sheet_button_cancel"));
    // If both pieces of artwork looked alike, the tag checks below would pass whatever the tag
    // chose.
    ASSERT_FALSE(same(done, cancel));
    EXPECT_TRUE(same(button.backgroundImageForTag(1), done));
    EXPECT_TRUE(same(button.backgroundImageForTag(0), cancel));
    // Only tag 1 is seen to select the "done" artwork; 2 falls back to "cancel" just as 0 does.
    EXPECT_TRUE(same(button.backgroundImageForTag(2), cancel));
    // The tag has to be set before awakeFromNib, which composes the image from it and also cuts
    // the frame from 40 to the artwork's 25 points.
    button.setTag(1);
    button.awakeFromNib();
    EXPECT_EQ(button.frame(), QRectF(0, 0, 100, 25));
    EXPECT_TRUE(same(button.image(), done));
    // Narrower than a point: the image it had stays.
    DWSheetButton thin(QRectF(0, 0, 0.5, 20));
    const Image given = solid(Qt::red, 4, 4);
    thin.setImage(given);
    thin.refreshImages();
    EXPECT_EQ(thin.image(), given);
}

TEST(WelcomeSheetButton, IconCentredOnBothBackgrounds)
{
    const Image background = solid(Qt::white, 101, 60);
    const Image icon = solid(Qt::red, 32, 32);
    const QImage made = QVWelcomeSheetButton::getImageWithBackgoundImage(background, icon).toQImage();
    // Pixels per point of the result. The positions below are in points and are multiplied by
    // this, so the checks hold at any backing scale.
    const double s = made.width() / 101.0;
    // Exact centring would put the icon at (101 - 32) / 2 = 34.5 across; it lands on the whole
    // point 34 and ends at 66. Down, it starts at (60 - 32) / 2 = 14. The side probes use row 30,
    // which crosses the icon, so they test its left and right edges alone.
    EXPECT_EQ(made.pixelColor(int(34 * s), int(14 * s)), QColor(Qt::red));
    EXPECT_EQ(made.pixelColor(int(34 * s) - 1, int(30 * s)), QColor(Qt::white));
    EXPECT_EQ(made.pixelColor(int(66 * s) - 1, int(45 * s) - 1), QColor(Qt::red));
    EXPECT_EQ(made.pixelColor(int(66 * s), int(30 * s)), QColor(Qt::white));

    QVWelcomeSheetButton button(QRectF(0, 0, 101, 60));
    button.setImage(icon);
    button.awakeFromNib();
    ASSERT_TRUE(button.image().isValid());
    ASSERT_TRUE(button.alternateImage().isValid());
    // The icon is the same in both states, so a difference can only come from the background
    // behind it.
    EXPECT_NE(button.image().toQImage(), button.alternateImage().toQImage());
    // Without an icon the button still receives a background, at that artwork's own size.
    QVWelcomeSheetButton bare(QRectF(0, 0, 101, 60));
    bare.awakeFromNib();
    EXPECT_EQ(bare.image().size(), Image::named("welcome_button").size());
}

TEST(InterfaceFileFields, MyriadProAtTheWholePointSizeGiven)
{
    FHMyriadProTextField regular;
    // The size is read from the font already set, so setFont must come before awakeFromNib. The
    // fraction is cut, not rounded: 13.5 gives 13.
    regular.setFont(platform::Font::systemFont(13.5));
    regular.awakeFromNib();
    EXPECT_EQ(regular.font().pointSize(), 13);
    EXPECT_EQ(regular.font().cacheKey(), ZVFonts::myriadProRegularWithSize(13).cacheKey());
    FHMyriadProSemiTextField semi;
    semi.setFont(platform::Font::systemFont(11));
    semi.awakeFromNib();
    EXPECT_EQ(semi.font().cacheKey(), ZVFonts::myriadProSemiboldWithSize(11).cacheKey());
}

TEST(InterfaceFileButtons, CheckBoxShowsItsOwnBoxes)
{
    FHCheckboxButton box(QRectF(0, 0, 100, 18));
    box.awakeFromNib();
    EXPECT_EQ(box.buttonType(), platform::Button::ButtonType::Toggle);
    EXPECT_EQ(box.image(), Image::named("checkbox_off_regular"));
    EXPECT_EQ(box.alternateImage(), Image::named("checkbox_on"));
    EXPECT_EQ(box.imageToDraw(), Image::named("checkbox_off_regular"));
    // A click on a toggle switches the state to on, and imageToDraw then changes from the normal
    // to the alternate image.
    box.performClick();
    EXPECT_EQ(box.state(), platform::Button::OnState);
    EXPECT_EQ(box.imageToDraw(), Image::named("checkbox_on"));
}

TEST(ControlFactory, MakesGivesAndAwakesInLoadOrder)
{
    View root(QRectF(0, 0, 400, 300));
    using D = ZVControlFactory::Description;
    // Descriptions are filled by position: class, frame, resizing mask, tag, text, font size, a
    // string left empty here, and the parent's index in the list, where -1 means the root. Each
    // parent here stands before its children.
    D sheet{"DWSheetButton", QRectF(10, 10, 90, 40), View::MinXMargin, 1, "Done", 0, QString(), -1};
    D field{"FHMyriadProTextField", QRectF(10, 60, 200, 20), View::WidthSizable, 4, "Caption", 13.5, QString(), -1};
    // The factory does not know this class. It is listed in the middle so that the test can show
    // the later indices do not shift.
    D unknown{"NSMysteryView", QRectF(0, 0, 10, 10), 0, 0, QString(), 0, QString(), -1};
    D box{"QVFlippedView", QRectF(0, 100, 300, 100), 0, 0, QString(), 0, QString(), -1};
    D inside{"QVWhiteView", QRectF(5, 5, 50, 50), 0, 0, QString(), 0, QString(), 3};
    // Its parent index, 2, points at the unknown entry, so there is no view to put it in.
    D lost{"QVWhiteView", QRectF(5, 5, 50, 50), 0, 0, QString(), 0, QString(), 2};
    const QList<View *> made = ZVControlFactory::load({sheet, field, unknown, box, inside, lost}, &root);
    // The result has one entry per description, null where nothing was made. Callers can therefore
    // use the same index in both lists.
    ASSERT_EQ(made.size(), 6);
    auto *button = qobject_cast<DWSheetButton *>(made[0]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->superview(), &root);
    EXPECT_EQ(button->tag(), 1);
    EXPECT_EQ(button->title(), QStringLiteral("Done"));
    EXPECT_EQ(button->autoresizingMask(), unsigned(View::MinXMargin));
    EXPECT_EQ(button->frame(), QRectF(10, 10, 90, 25)) << "awoken: the artwork's height";
    auto *caption = qobject_cast<FHMyriadProTextField *>(made[1]);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->stringValue(), QStringLiteral("Caption"));
    EXPECT_EQ(caption->font().pointSize(), 13);
    EXPECT_EQ(made[2], nullptr);
    ASSERT_NE(made[4], nullptr);
    EXPECT_EQ(made[4]->superview(), made[3]);
    EXPECT_EQ(made[5], nullptr) << "inside a view that was not made";
    EXPECT_TRUE(ZVControlFactory::buildsClass("FHRoundedInvoiceContentView"));
    // Adding a class to the factory or removing one changes this count.
    EXPECT_EQ(ZVControlFactory::classNames().size(), 18);
}

// --- the rounded content view ---------------------------------------------------------------------------

TEST(RoundedContentView, ActiveLookRowByRow)
{
    platform::Application::shared();
    platform::Window *window = uitest::makeWindow(100, 40);
    auto *view = new FHRoundedInvoiceContentView(QRectF(0, 0, 100, 40));
    window->setContentView(view);
    // The active look needs a main window, so the window is brought forward before the view is
    // asked or rendered.
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(view->drawsActiveLook());
    const QImage drawn = view->imageOfBounds();
    ASSERT_EQ(drawn.size(), QSize(100, 40));
    // One level of tolerance absorbs differences in rounding between the painter and byte().
    const auto near = [](int value, int expected) { return std::abs(value - expected) <= 1; };
    for (int x : {0, 50, 99})
        EXPECT_PRED2(near, greyOf(drawn, x, 23), byte(0.404)) << x;
    // From the top, the 24-row bar has a dark line in row 23, a light line in row 22, then a
    // gradient that starts at 0.71 in row 21.
    EXPECT_PRED2(near, greyOf(drawn, 50, 22), byte(0.87));
    EXPECT_PRED2(near, greyOf(drawn, 50, 21), byte(0.71));
    // The gradient loses 0.12 over 21 rows. Row 11 lies (21 - 11) / 21 of the way down, giving
    // about 0.653, or level 166; row 1 gives about 0.596, or level 152.
    EXPECT_PRED2(near, greyOf(drawn, 50, 11), byte(0.71 - (1 - 11 / 21.0) * 0.12));
    EXPECT_PRED2(near, greyOf(drawn, 50, 1), byte(0.71 - (20 / 21.0) * 0.12));
    // Row 1 runs from x 2 to 97, row 2 from 1 to 98, row 3 across.
    EXPECT_PRED2(near, greyOf(drawn, 2, 1), byte(0.71 - (20 / 21.0) * 0.12));
    EXPECT_PRED2(near, greyOf(drawn, 97, 1), byte(0.71 - (20 / 21.0) * 0.12));
    EXPECT_PRED2(near, greyOf(drawn, 1, 2), byte(0.71 - (19 / 21.0) * 0.12));
    EXPECT_PRED2(near, greyOf(drawn, 0, 3), byte(0.71 - (18 / 21.0) * 0.12));
    // The outline of the rounded lower edge.
    for (int x : {2, 50, 97})
        EXPECT_PRED2(near, greyOf(drawn, x, 0), byte(0.48)) << x;
    // Pixels outside the rounded corners must stay transparent, not merely dark, which is why
    // these compare exactly with -1.
    EXPECT_EQ(greyOf(drawn, 0, 0), -1);
    EXPECT_EQ(greyOf(drawn, 1, 0), -1);
    EXPECT_EQ(greyOf(drawn, 98, 0), -1);
    // The outline climbs each corner diagonally: (2, 0), (1, 1), (0, 2) on the left and (97, 0),
    // (98, 1), (99, 2) on the right.
    EXPECT_PRED2(near, greyOf(drawn, 1, 1), byte(0.48));
    EXPECT_PRED2(near, greyOf(drawn, 0, 2), byte(0.48));
    EXPECT_PRED2(near, greyOf(drawn, 98, 1), byte(0.48));
    EXPECT_PRED2(near, greyOf(drawn, 99, 2), byte(0.48));
    EXPECT_EQ(greyOf(drawn, 0, 1), -1);
    EXPECT_EQ(greyOf(drawn, 99, 1), -1);
    // Nothing above the bar.
    for (int row = 24; row < 40; ++row)
        EXPECT_EQ(greyOf(drawn, 50, row), -1) << row;
    delete window;
}

TEST(RoundedContentView, InactiveLookWithoutMainWindowOrWithASheet)
{
    platform::Application::shared();
    // This view is 30 high and the one in the window below is 40. The same row checks serve both
    // because the bar is measured from the bottom.
    FHRoundedInvoiceContentView loose(QRectF(0, 0, 100, 30));
    EXPECT_FALSE(loose.drawsActiveLook()) << "no window";
    const auto near = [](int value, int expected) { return std::abs(value - expected) <= 1; };
    const auto expectInactive = [&near](const QImage &drawn) {
        EXPECT_PRED2(near, greyOf(drawn, 50, 23), byte(0.404));
        EXPECT_PRED2(near, greyOf(drawn, 50, 22), byte(0.87));
        // The inactive gradient starts at 0.87 in row 22 itself, with no separate light line, and
        // loses only 0.05 over 22 rows. Row 12 gives about 0.847, or level 216.
        EXPECT_PRED2(near, greyOf(drawn, 50, 12), byte(0.87 - (1 - 12 / 22.0) * 0.05));
        EXPECT_PRED2(near, greyOf(drawn, 50, 1), byte(0.87 - (21 / 22.0) * 0.05));
        EXPECT_PRED2(near, greyOf(drawn, 50, 0), byte(0.48));
    };
    expectInactive(loose.imageOfBounds());

    platform::Window *window = uitest::makeWindow(100, 40);
    auto *view = new FHRoundedInvoiceContentView(QRectF(0, 0, 100, 40));
    window->setContentView(view);
    window->makeKeyAndOrderFront();
    auto *sheet = new platform::Window(QRectF(0, 0, 60, 30));
    window->beginSheet(sheet);
    // The window is still main, so the attached sheet alone is what turns the active look off.
    EXPECT_TRUE(window->isMainWindow());
    EXPECT_FALSE(view->drawsActiveLook()) << "a main window with a sheet";
    expectInactive(view->imageOfBounds());
    // The sheet is detached before it is deleted, and both happen before its parent window goes.
    window->endSheet(sheet);
    delete sheet;
    delete window;
}

// --- background and fill views ---------------------------------------------------------------------------

TEST(FillViews, WhatEachDrawsAndWhetherItMovesTheWindow)
{
    // Renders the view anew on each call, so a colour set between two calls shows in the second.
    // Here y counts from the top.
    const auto colourAt = [](View &view, int x, int y) { return view.imageOfBounds().pixelColor(x, y); };
    QVWhiteView white(QRectF(0, 0, 20, 20));
    EXPECT_EQ(colourAt(white, 10, 10), QColor(Qt::white));
    QVWhiteContainer container(QRectF(0, 0, 20, 20));
    EXPECT_EQ(colourAt(container, 0, 19), QColor(Qt::white));
    QVEmptyView empty(QRectF(0, 0, 20, 20));
    // Compares red, green and blue only; alpha is left out.
    EXPECT_EQ(colourAt(empty, 5, 5).rgb(), QVEmptyView::controlHighlightColor().toQColor().rgb());
    QVColorView colour(QRectF(0, 0, 20, 20));
    // An invalid colour means no fill at all. Setting a default-constructed Color later brings the
    // view back to that transparent state.
    EXPECT_FALSE(colour.backgroundColor().isValid());
    EXPECT_EQ(colourAt(colour, 5, 5).alpha(), 0);
    colour.setBackgroundColor(platform::Color::red());
    EXPECT_EQ(colourAt(colour, 5, 5), QColor(Qt::red));
    colour.setBackgroundColor(platform::Color());
    EXPECT_EQ(colourAt(colour, 5, 5).alpha(), 0);

    EXPECT_TRUE(QVFlippedView().isFlipped());
    EXPECT_FALSE(QVWhiteView().isFlipped());
    EXPECT_FALSE(FHGradientView().mouseDownCanMoveWindow());
    EXPECT_FALSE(FHResizingGradientView().mouseDownCanMoveWindow());
    EXPECT_TRUE(FHResizingGradientView().isFlipped());
    EXPECT_TRUE(QVImageView().mouseDownCanMoveWindow());

    FHInvoiceTemplateChooserView chooser(QRectF(0, 0, 10, 100));
    const QImage drawn = chooser.imageOfBounds();
    // Two levels are allowed because the gradient changes by about half a level per row and no
    // pixel row lies exactly at an end or in the middle. The halfway value is 0.8575, or level
    // 219.
    const auto near = [](int value, int expected) { return std::abs(value - expected) <= 2; };
    EXPECT_PRED2(near, drawn.pixelColor(5, 99).red(), byte(0.765)) << "the bottom row";
    EXPECT_PRED2(near, drawn.pixelColor(5, 0).red(), byte(0.95)) << "the top row";
    EXPECT_PRED2(near, drawn.pixelColor(5, 50).red(), byte((0.765 + 0.95) / 2));

    QVWelcomeBackground welcome(QRectF(0, 0, 300, 200));
    const QImage backdrop = welcome.imageOfBounds();
    // Opposite corners are tested, since a backdrop drawn at its natural size could leave one of
    // them uncovered.
    EXPECT_EQ(backdrop.pixelColor(0, 0).alpha(), 255);
    EXPECT_EQ(backdrop.pixelColor(299, 199).alpha(), 255) << "stretched over the whole view";
}

// --- the two cells ------------------------------------------------------------------------------------------

TEST(ShadowedTextCell, WhiteShadowedTextThatEditsBlackOnWhite)
{
    platform::Application::shared();
    platform::Window *window = uitest::makeWindow(300, 100);
    window->setContentView(new QVFlippedView(QRectF(0, 0, 300, 100)));
    auto *field = new FHNoBackgroundTextFieldCell(QRectF(10, 10, 200, 22));
    window->contentView()->addSubview(field);
    EXPECT_TRUE(field->stringValue().isEmpty());
    EXPECT_FALSE(field->isBordered());
    EXPECT_FALSE(field->isBezeled());
    // Alignment and text are set separately, yet the attributed string must carry both, along with
    // the font, colour and shadow the cell supplies.
    field->setAlignment(platform::TextAlignment::Center);
    field->setStringValue(QStringLiteral("Invoice 42"));
    const platform::TextAttributes a = field->attributedStringValue().attributesAt(0);
    EXPECT_EQ(a.color, platform::Color::deviceWhite(1, 1));
    ASSERT_TRUE(a.shadow.has_value());
    EXPECT_EQ(a.shadow->offset(), QSizeF(0, -1));
    EXPECT_EQ(a.shadow->color(), platform::Color::black());
    EXPECT_EQ(a.alignment, platform::TextAlignment::Center);
    EXPECT_EQ(a.font.cacheKey(), ZVFonts::myriadProRegularWithSize(12).cacheKey());
    // The field does not adopt the colour given; its background stays white.
    field->setBackgroundColor(platform::Color::red());
    EXPECT_EQ(field->backgroundColor(), platform::Color::deviceWhite(1, 1));

    field->selectText();
    ASSERT_TRUE(field->isEditing());
    QLineEdit *editor = field->currentEditor();
    ASSERT_NE(editor, nullptr);
    // The editor's rectangle is relative to the field, hence x 0 although the field stands at 10.
    // It is 16 high in a field of 22, which leaves 3 points above and below.
    EXPECT_EQ(editor->geometry(), QRect(0, 3, 200, 16));
    // The field's own white text would vanish on the editor's white base, so editing switches to
    // black and drops the shadow.
    EXPECT_EQ(editor->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(editor->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_FALSE(field->editorShadow().has_value());
    editor->setText(QStringLiteral("Invoice 43"));
    // Taking the first responder away ends editing and stores the editor's text in the field. The
    // white look returns with it.
    window->makeFirstResponder(nullptr);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->stringValue(), QStringLiteral("Invoice 43"));
    EXPECT_EQ(field->attributedStringValue().attributesAt(0).color, platform::Color::deviceWhite(1, 1));
    delete window;
}

TEST(HideableImageCell, DrawsItsImageOnlyWhileVisible)
{
    QVImageCell cell(QRectF(0, 0, 61, 50));
    cell.setImage(solid(Qt::red, 16, 16));
    EXPECT_FALSE(cell.isCellVisible());
    // The origin follows the rectangle passed in, not the cell's 61 by 50 frame. Down, 20 + (30 -
    // 16) / 2 = 27 is exactly centred; across, the image sits 11 points in, a little left of the
    // exact 12.5.
    EXPECT_EQ(cell.imageOriginInFrame(QRectF(10, 20, 41, 30)), QPointF(21, 27));
    // The frame now has the size of the rectangle probed above, so the 16-point image covers x 11
    // to 26 and y 7 to 22. The checks below touch both sides of its left and right edges.
    cell.setFrame(QRectF(0, 0, 41, 30));
    EXPECT_EQ(cell.imageOfBounds().pixelColor(20, 15).alpha(), 0) << "not visible: nothing";
    cell.setCellVisible(true);
    const QImage drawn = cell.imageOfBounds();
    EXPECT_EQ(drawn.pixelColor(11, 7), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(26, 22), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(10, 7).alpha(), 0);
    EXPECT_EQ(drawn.pixelColor(27, 22).alpha(), 0);
    EXPECT_TRUE(cell.image().isFlipped()) << "the mark stays on the image";
}
