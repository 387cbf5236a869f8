// The editor's inspector: its controls right after construction, the
// background controls each type shows, the background menu, the scaling,
// the four ways of setting the gradient angle, the colour wells, the table
// style, and the row of templates above the canvas.

#include "TemplateEditorTestSupport.h"

#include "templates/FHArchivedValues.h"
#include "templates/FHImageChooserView.h"
#include "templates/FHTemplateMatrixCell.h"
#include "templates/QVTemplateBackgroundView.h"
#include "templates/QVTemplateBlueTextField.h"
#include "templates/QVTemplateColorView.h"
#include "templates/QVTemplateColorViewBig.h"
#include "templates/QVTemplateEditorInspector.h"
#include "templates/QVTemplateMatrix.h"
#include "templates/QVTemplatePreview.h"
#include "templates/QVTemplatePreviewView.h"

#include "kit/QVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVSpinner.h"
#include "kit/ZVTextField.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/OpenPanel.h"

#include <QColorDialog>
#include <QPainter>

using namespace editortest;

namespace {

// The fixture for tests that need an editor with a document. They act on the inspector, or on the
// controller behind it, then read both the controls and the template's stored values, since either
// can change without the other.
class InspectorTest : public EditorTest {
protected:
    QVTemplateEditorInspector *bar() const { return controller->inspector(); }

    // The type is stored before the template is shown, so the refresh that comes with showing
    // already finds it. Each call adds another template and leaves the earlier ones, so a test
    // calling it in a loop works on the newest.
    FHInvoiceTemplateClass *shown(int backgroundType)
    {
        FHInvoiceTemplateClass *t = newTemplate(1);
        t->setValueForKey(backgroundType, QStringLiteral("backgroundType"));
        show(t);
        return t;
    }

    // Which of the background controls show: colour, start, end, angle, picture.
    QString visible() const
    {
        // One character per control or group, in a fixed order, with a dash for what is hidden. A
        // gradient background gives "-12A-": no single colour, both gradient colours, the angle
        // group, no picture.
        QString seen;
        seen += bar()->colorView()->isHidden() ? '-' : 'C';
        seen += bar()->colorView1()->isHidden() ? '-' : '1';
        seen += bar()->colorView2()->isHidden() ? '-' : '2';
        // The spinner stands for the whole angle group. The checks below fail if one of the group
        // is hidden differently from it, so the single letter A can be trusted to mean all of
        // them.
        const bool angle = !bar()->spinner()->isHidden();
        EXPECT_EQ(angle, !bar()->angleField()->isHidden());
        EXPECT_EQ(angle, !bar()->swapButton()->isHidden());
        EXPECT_EQ(angle, !bar()->gradientDownButton()->isHidden());
        EXPECT_EQ(angle, !bar()->gradientRightButton()->isHidden());
        seen += angle ? 'A' : '-';
        const bool picture = !bar()->backgroundImage()->isHidden();
        EXPECT_EQ(picture, !bar()->backgroundImageView()->isHidden());
        EXPECT_EQ(picture, !bar()->scaleBackgroundButton()->isHidden());
        EXPECT_EQ(picture, !bar()->chooseBackgroundButton()->isHidden());
        seen += picture ? 'P' : '-';
        return seen;
    }

    // Reads the template and not a control, so a test can tell a value that was stored from one
    // that is merely displayed.
    static int storedAngle(FHInvoiceTemplateClass *t)
    {
        return t->valueForKey(QStringLiteral("backgroundGradientAngle")).toInt();
    }
};

// The body makes and shows no template, so what is read here is the state the controls start in,
// before any background type has been applied to them.
TEST_F(InspectorTest, RightAfterConstructionOnlyTheNameBackgroundAndStyleRowsShow)
{
    EXPECT_FALSE(bar()->nameField()->isHidden());
    EXPECT_FALSE(bar()->backgroundTypeButton()->isHidden());
    EXPECT_FALSE(bar()->styleButton()->isHidden());
    EXPECT_EQ(visible(), QStringLiteral("-----"));
    EXPECT_EQ(bar()->styleButton()->label()->text(), QStringLiteral("Style 1"));
    EXPECT_EQ(bar()->tableStylesPopupIndex(), 0);
    EXPECT_EQ(bar()->styleMenu()->itemAtIndex(0)->state(), platform::MenuItem::OnState);
    // Compared with the text field's own set of integer characters, so the test holds if that set
    // changes but fails if the angle field stops using it.
    EXPECT_EQ(bar()->angleField()->field()->availableCharacters(), ZVTextField::intCharacters());
    QStringList scalings;
    for (platform::MenuItem *item : bar()->scaleMenu()->items())
        scalings << item->title();
    EXPECT_EQ(scalings, (QStringList{QStringLiteral("Center"), QStringLiteral("Scale To Fit"),
                                     QStringLiteral("Scale To Fit Inside"), QStringLiteral("Stretch To Fit")}));
}

// A background with controls of its own needs a taller bar: 666 without them, 732 with them, a
// difference of 66. The types are applied one after another to the same bar, so controls left over
// from the previous type would show up in the string.
TEST_F(InspectorTest, EachBackgroundTypeShowsItsControlsAndTheBarItsHeight)
{
    const struct {
        int type;
        QString controls;
        double height;
        QString title;
    } cases[] = {
        {0, QStringLiteral("-----"), 666, QStringLiteral("None")},
        {1, QStringLiteral("C----"), 732, QStringLiteral("Color")},
        {2, QStringLiteral("-12A-"), 732, QStringLiteral("Gradient")},
        {3, QStringLiteral("----P"), 732, QStringLiteral("Image")},
    };
    // The type doubles as the index in the background menu: type 2 must switch on the item at
    // index 2. Reordering the menu without changing the stored numbers breaks this.
    for (const auto &c : cases) {
        shown(c.type);
        EXPECT_EQ(visible(), c.controls) << c.type;
        EXPECT_EQ(bar()->barHeight(), c.height) << c.type;
        EXPECT_EQ(bar()->backgroundTypeButton()->label()->text(), c.title);
        EXPECT_EQ(bar()->backgroundMenu()->itemAtIndex(c.type)->state(), platform::MenuItem::OnState);
    }
    shown(1);
    // The single colour well takes the full 66 of height, the gradient's start colour only 30.
    // Both end at the same edge, 19 + 66 = 85 and 55 + 30 = 85, so the lower part of the frame
    // stays put when the type changes.
    EXPECT_EQ(bar()->backgroundColorFrame(), QRectF(20, 19, 66, 66));
    shown(2);
    EXPECT_EQ(bar()->backgroundColorFrame(), QRectF(20, 55, 66, 30));
    // The table-style group follows the bar's bottom edge.
    EXPECT_EQ(bar()->styleButton()->frame().y(), 450 + 66);
}

TEST_F(InspectorTest, ChoosingABackgroundStoresItAndNoneLeavesThePreviousControlsUpUntilTheNextRefresh)
{
    FHInvoiceTemplateClass *t = shown(3);
    // The colour is set through the canvas while the picture background is still current. Choosing
    // the colour background afterwards has to bring the stored colour into the well, not start
    // from a default.
    canvas()->changeBackground1(platform::Color::fromBytes(200, 10, 10));
    bar()->backgroundColorSelected();
    EXPECT_EQ(t->valueForKey(QStringLiteral("backgroundType")).toInt(), 1);
    EXPECT_EQ(visible(), QStringLiteral("C----"));
    // rgb() leaves out the alpha and the colour's internal format, so only the red, green and blue
    // bytes are compared.
    EXPECT_EQ(bar()->colorView()->color()->toQColor().rgb(), QColor(200, 10, 10).rgb());
    EXPECT_EQ(bar()->barHeight(), 732);

    // The gradient is chosen first so that there are controls to leave up. None then stores 0 and
    // shrinks the bar to 666 at once, while "-12A-" stays until the interface is updated.
    bar()->backgroundGradientSelected();
    bar()->backgroundNoneSelected();
    EXPECT_EQ(t->valueForKey(QStringLiteral("backgroundType")).toInt(), 0);
    EXPECT_EQ(bar()->barHeight(), 666);
    EXPECT_EQ(visible(), QStringLiteral("-12A-"));
    // This refresh reads the stored type 0 again and hides the gradient's controls, which choosing
    // None did not do by itself.
    controller->updateInterface();
    EXPECT_EQ(visible(), QStringLiteral("-----"));
}

TEST_F(InspectorTest, ScalingStoresTheItemsTagAndTitlesTheButton)
{
    FHInvoiceTemplateClass *t = shown(3);
    const struct {
        int tag;
        QString title;
    } cases[] = {{0, QStringLiteral("Center")},
                 {1, QStringLiteral("Scale To Fit")},
                 {2, QStringLiteral("Fit Inside")},
                 {3, QStringLiteral("Strech")}};
    // The tag is at once the stored number and the index in the scale menu. The button's title is
    // separate from the item's: tag 2 is "Scale To Fit Inside" in the menu but "Fit Inside" on the
    // button.
    for (const auto &c : cases) {
        bar()->scaleSelected(c.tag);
        EXPECT_EQ(t->valueForKey(QStringLiteral("backgroundImageType")).toInt(), c.tag);
        EXPECT_EQ(bar()->scaleBackgroundButton()->label()->text(), c.title);
        EXPECT_EQ(bar()->scaleMenu()->itemAtIndex(c.tag)->state(), platform::MenuItem::OnState);
    }
}

TEST_F(InspectorTest, TheSliderRunsAgainstTheAngle)
{
    // The slider value is 90 minus the angle, with 360 added when that is negative. Angle 45 gives
    // 45, 180 gives -90 and so 270, and 359 gives -269 and so 91.
    const int table[][2] = {{0, 90}, {90, 0}, {180, 270}, {270, 180}, {359, 91}, {45, 45}, {360, 90}};
    for (const auto &row : table)
        EXPECT_EQ(QVTemplateEditorInspector::sliderValueForAngle(row[0]), row[1]) << row[0];
    // The way back uses the same rule, so 0 and 360 share a slider position. Angle 360 goes to
    // slider 90, which comes back as 0: a full turn does not survive the round trip.
    const int back[][2] = {{0, 90}, {90, 0}, {180, 270}, {270, 180}, {360, 90}};
    for (const auto &row : back)
        EXPECT_EQ(QVTemplateEditorInspector::angleForSliderValue(row[0]), row[1]) << row[0];
}

TEST_F(InspectorTest, EveryWayOfSettingTheAngleStoresItAndMovesTheOthers)
{
    FHInvoiceTemplateClass *t = shown(2);
    // The angle is written straight into the template after it was shown, so the controls know
    // nothing of it until the update on the next line.
    t->setValueForKey(45, QStringLiteral("backgroundGradientAngle"));
    controller->updateInterface();
    EXPECT_EQ(bar()->gradientSliderValue(), 45);
    EXPECT_EQ(bar()->gradientText(), QStringLiteral("45\u00b0"));
    EXPECT_EQ(bar()->angleField()->field()->stringValue(), QStringLiteral("45"));

    // An entry beyond a full turn becomes 0; it is neither cut to 360 nor wrapped to 40. The
    // spinner, slider and text follow the stored 0, but the field keeps the typed 400.
    bar()->angleField()->field()->setStringValue(QStringLiteral("400"));
    bar()->angleEntered();
    EXPECT_EQ(storedAngle(t), 0);
    EXPECT_EQ(bar()->spinner()->angle(), 0);
    EXPECT_EQ(bar()->gradientSliderValue(), 90);
    EXPECT_EQ(bar()->gradientText(), QStringLiteral("0\u00b0"));
    EXPECT_EQ(bar()->angleField()->field()->stringValue(), QStringLiteral("400"));

    // 360 is stored as it is, not folded to 0. The slider stands at 90 for both, so only the
    // stored value shows the difference.
    bar()->gradientTFChanged(360);
    EXPECT_EQ(storedAngle(t), 360);
    EXPECT_EQ(bar()->gradientSliderValue(), 90);

    // Down is 270, for which the slider gives 90 - 270 = -180, plus 360, so 180. Right is stored
    // as 0, not 360, and is written into the entry field as well.
    bar()->gradientDown();
    EXPECT_EQ(storedAngle(t), 270);
    EXPECT_EQ(bar()->spinner()->angle(), 270);
    EXPECT_EQ(bar()->gradientSliderValue(), 180);
    bar()->gradientRight();
    EXPECT_EQ(storedAngle(t), 0);
    EXPECT_EQ(bar()->angleField()->field()->stringValue(), QStringLiteral("0"));

    // The spinner's fraction is rounded, not cut off: 359.6 becomes 360, where cutting would give
    // 359. The result is not folded to 0 either.
    bar()->spinner()->setAngle(359.6);
    bar()->spinnerChanged();
    EXPECT_EQ(storedAngle(t), 360);
    EXPECT_EQ(bar()->angleField()->field()->stringValue(), QStringLiteral("360"));
}

TEST_F(InspectorTest, TheStartColourIsTheColourBackgroundsColourAndSwappingReadsAnUnsetColourAsWhite)
{
    FHInvoiceTemplateClass *t = shown(2);
    // Both wells stand for the same stored colour, so a change made in one must reach the template
    // and also repaint the other. The check is made in both directions.
    bar()->colorView1()->changeColor(platform::Color::fromBytes(10, 20, 200));
    EXPECT_EQ(t->bgColor().toQColor().rgb(), QColor(10, 20, 200).rgb());
    EXPECT_EQ(bar()->colorView()->color()->toQColor().rgb(), QColor(10, 20, 200).rgb());
    bar()->colorView()->changeColor(platform::Color::fromBytes(0, 90, 0));
    EXPECT_EQ(t->bgColor().toQColor().rgb(), QColor(0, 90, 0).rgb());
    EXPECT_EQ(bar()->colorView1()->color()->toQColor().rgb(), QColor(0, 90, 0).rgb());

    // The end colour was never set in this test. The swap moves (0, 90, 0) to the end and has to
    // put white, not an invalid colour, at the start.
    bar()->swapGradientColors();
    EXPECT_EQ(t->bgColor().toQColor().rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(t->bgColor2().toQColor().rgb(), QColor(0, 90, 0).rgb());
    EXPECT_EQ(bar()->colorView2()->color()->toQColor().rgb(), QColor(0, 90, 0).rgb());
}

TEST_F(InspectorTest, AStyleGoesToEveryTableOfThePageAndShowsOnTheButton)
{
    FHInvoiceTemplateClass *t = newTemplate(2);
    FHInvoiceElementClass *items = addElement(pageOf(t, 0), FHInvoiceElementClass::InvoiceItems, QRectF(20, 200, 500, 200), 1);
    FHInvoiceElementClass *totals = addElement(pageOf(t, 0), FHInvoiceElementClass::TotalAmounts, QRectF(300, 420, 220, 80), 2);
    // The table on the second page is there for contrast. The first page is the one being edited,
    // so this one must keep style 0 while both tables on the first page change.
    FHInvoiceElementClass *other = addElement(pageOf(t, 1), FHInvoiceElementClass::InvoiceItems, QRectF(20, 200, 500, 200), 1);
    show(t);
    // The index counts from 0 and the title from 1, so index 2 reads "Style 3". The loop below
    // also checks that the previously marked item was switched off.
    controller->selectStyleAtIndex(2);
    EXPECT_EQ(items->style(), 2);
    EXPECT_EQ(totals->style(), 2);
    EXPECT_EQ(other->style(), 0);
    EXPECT_EQ(bar()->styleButton()->label()->text(), QStringLiteral("Style 3"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar()->styleMenu()->itemAtIndex(i)->state() == platform::MenuItem::OnState, i == 2) << i;
}

TEST_F(InspectorTest, RenamingStoresExactlyTheTypedText)
{
    FHInvoiceTemplateClass *t = shown(0);
    // The field starts with the template's cover title, whereas entering a name writes the plain
    // name attribute, which is what the loop reads back.
    EXPECT_EQ(bar()->nameField()->field()->stringValue(), t->coverTitle());
    // The empty name is a case of its own: it must be stored as typed, with no default put in its
    // place. A null and an empty QString compare equal, so either form passes.
    for (const QString &typed : {QStringLiteral("Mine"), QString()}) {
        bar()->nameField()->field()->setStringValue(typed);
        bar()->nameEntered();
        EXPECT_EQ(t->valueForKey(QStringLiteral("name")).toString(), typed);
    }
}

TEST_F(InspectorTest, TheRowOfTemplatesHasOneFramedCellPerTemplate)
{
    // The widths fit 102 for each column plus 2: one gives 104, three give 308. No columns are
    // measured as one, so the row never shrinks to nothing.
    EXPECT_EQ(QVTemplateMatrix::widthForColumns(0), 104);
    EXPECT_EQ(QVTemplateMatrix::widthForColumns(1), 104);
    EXPECT_EQ(QVTemplateMatrix::widthForColumns(3), 308);
    FHInvoiceTemplateClass *a = newTemplate(1, QStringLiteral("A"));
    newTemplate(1, QStringLiteral("B"));
    FHInvoiceTemplateClass *c = newTemplate(1, QStringLiteral("C"));
    show(a);
    QVTemplateMatrix *matrix = controller->templateMatrix();
    ASSERT_EQ(matrix->numberOfColumns(), 3);
    EXPECT_EQ(matrix->frame().width(), 308);
    EXPECT_EQ(matrix->cellAtColumn(2)->title(), QStringLiteral("C"));
    EXPECT_EQ(matrix->selectedColumn(), 0);
    // The click is sent through the window, at the cell's centre converted to window coordinates,
    // so it takes the route of a real click: the matrix must find the cell and the controller must
    // change the current template.
    window->sendEvent(platform::Event::mouseEvent(platform::Event::LeftMouseDown,
                                                  matrix->convertPointToView(matrix->cellFrame(2).center(), nullptr), 0,
                                                  window.get()));
    EXPECT_EQ(controller->currentTemplate(), c);
    EXPECT_EQ(matrix->selectedColumn(), 2);
    EXPECT_TRUE(matrix->cellAtColumn(2)->isHighlighted());
    EXPECT_FALSE(matrix->cellAtColumn(0)->isHighlighted());
    // A click beside every cell keeps the current template.
    controller->templateSelectionDidChange(-1);
    EXPECT_EQ(controller->currentTemplate(), c);
    EXPECT_EQ(matrix->selectedColumn(), 2);
}

TEST_F(InspectorTest, ThePagesMenuRemovesASelectedPagesTagAndInsertsAtAnOtherOne)
{
    FHInvoiceTemplateClass *t = newTemplate(2);
    show(t);
    controller->choosePages(1, false);
    EXPECT_EQ(t->getSortedPages().size(), 3);
    // Page 0 is removed from the three now there. The pages left keep nonzero tags, so they are
    // not numbered again from 0 at this point.
    controller->choosePages(0, true);
    ASSERT_EQ(t->getSortedPages().size(), 2);
    for (FHInvoiceTemplatePageClass *page : t->getSortedPages())
        EXPECT_NE(page->tag(), 0);
}

TEST_F(InspectorTest, TheRowOfTemplatesScrollsToTheCurrentOne)
{
    FHInvoiceTemplateClass *last = nullptr;
    for (int i = 0; i < 9; ++i)
        last = newTemplate(1, QStringLiteral("T%1").arg(i));
    show(last);
    QVTemplateMatrix *matrix = controller->templateMatrix();
    // Only the centre of the last cell has to be in view, so the test allows a cell cut off at the
    // edge but not a row left at its start.
    const QRectF visible = matrix->visibleRect();
    EXPECT_TRUE(visible.contains(matrix->cellFrame(8).center())) << visible.x() << " " << visible.width();
}

TEST_F(InspectorTest, ThePreviewStripsFollowTheTemplates)
{
    newTemplate(1, QStringLiteral("A"));
    controller->templates().setManagedObjectContext(context.get());
    auto *strip = new QVTemplatePreview(QRectF(0, 0, 284, 39));
    window->contentView()->addSubview(strip);
    strip->setController(controller.get());
    // The strip is filled by hand once. The template added next must appear without a second
    // reload, so the strip has to be following the controller's list itself.
    strip->reload();
    ASSERT_EQ(strip->list()->items().size(), 1);
    controller->addNewTemplate();
    EXPECT_EQ(strip->list()->items().size(), 2);
}

// Draws a cell with no window or view. drawWithFrame is given no painter, so the scope has to make
// the context current first. The white ground lets callers recognise untouched pixels.
QImage drawnCell(FHInvoiceImageAndTextCell &cell, const QSize &size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    platform::GraphicsContext gc(&painter, true, false);
    platform::GraphicsContext::Scope scope(&gc);
    cell.drawWithFrame(QRectF(QPointF(0, 0), QSizeF(size)));
    return picture;
}

TEST(TemplateMatrixCell, FramesOnlyTheHighlightedPictureAndCentresItUnscaled)
{
    QImage cover(40, 60, QImage::Format_ARGB32_Premultiplied);
    cover.fill(Qt::black);
    FHTemplateMatrixCell cell;
    cell.setImage(platform::Image::fromQImage(cover));
    cell.setTitle(QStringLiteral("Sky"));
    const QRectF frame(0, 0, 100, 120);
    // The picture keeps its 40 by 60 size: (100 - 40) / 2 = 30 from the left, and (90 - 60) / 2 =
    // 15 from the top of a band 90 high that starts at 7.
    EXPECT_EQ(cell.pictureRect(frame), QRectF(30, 7 + 15, 40, 60));
    EXPECT_EQ(cell.imageRectForBounds(frame), QRectF(0, 25, 100, 90));
    EXPECT_EQ(cell.titleRectForBounds(frame), QRectF(0, 93, 100, 22));
    const QRgb orange = FHTemplateMatrixCell::selectionColor().toQColor().rgb();
    // Tested before highlighting, so that the orange found at the same pixel afterwards can only
    // come from the highlight.
    EXPECT_NE(drawnCell(cell, QSize(100, 120)).pixel(31, 23), orange);
    cell.setHighlighted(true);
    const QImage lit = drawnCell(cell, QSize(100, 120));
    // The frame is drawn over the picture's own edge, two pixels wide: (30, 22) and (31, 23) are
    // orange, and (32, 24) is the black picture again.
    EXPECT_EQ(lit.pixel(30, 22), orange);
    EXPECT_EQ(lit.pixel(31, 23), orange);
    EXPECT_EQ(lit.pixel(32, 24), QColor(Qt::black).rgb());
    // Without a picture the title still has its band.
    FHTemplateMatrixCell bare;
    bare.setTitle(QStringLiteral("Sky"));
    EXPECT_EQ(bare.imageRectForBounds(frame), QRectF());
    const QImage titled = drawnCell(bare, QSize(100, 120));
    // One pixel that is not white is enough. The scan covers the title's rows, 93 up to 93 + 22 =
    // 115, and does not ask for a colour, since smoothed glyphs may hold only shades.
    bool inked = false;
    for (int x = 0; x < 100 && !inked; ++x)
        for (int y = 93; y < 115 && !inked; ++y)
            inked = titled.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(inked);
}

TEST(TemplateColorWell, OpensThePanelOnlyForAReleaseInsideAndTakesItsColours)
{
    platform::Window host(QRectF(0, 0, 200, 200));
    auto *well = new QVTemplateColorView(QRectF(10, 10, 62, 24));
    host.contentView()->addSubview(well);
    int told = 0;
    QObject counter;
    ZVAction::Selector selector;
    selector.name = "told";
    selector.call = [&told](QObject *, QObject *) {
        ++told;
        return true;
    };
    well->colorChangedAction()->addAction(ZVAction::actionFromTarget(&counter, selector));
    // Whether the panel exists is asked first, so that the question itself does not call for the
    // panel when there is none.
    const bool panelWasOpen = QVTemplateColorView::colorPanelExists() && QVTemplateColorView::colorPanel()->isVisible();
    EXPECT_FALSE(panelWasOpen);
    // The point is in the well's coordinates, and (70, 30) lies outside its 62 by 24. The release
    // at (5, 5) further down is inside and opens the panel.
    well->mouseUp(platform::Event::mouseEvent(platform::Event::LeftMouseUp, well->convertPointToView(QPointF(70, 30), nullptr),
                                              0, &host));
    EXPECT_FALSE(QVTemplateColorView::colorPanelExists() && QVTemplateColorView::colorPanel()->isVisible());
    well->setColor(platform::Color::fromBytes(1, 2, 3));
    well->mouseUp(platform::Event::mouseEvent(platform::Event::LeftMouseUp, well->convertPointToView(QPointF(5, 5), nullptr),
                                              0, &host));
    QColorDialog *panel = QVTemplateColorView::colorPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->currentColor().rgb(), QColor(1, 2, 3).rgb());
    EXPECT_EQ(QVTemplateColorView::panelClient(), well);
    // A colour picked in the panel goes to the well that opened it and is reported once.
    panel->setCurrentColor(QColor(50, 60, 70));
    EXPECT_EQ(well->color()->toQColor().rgb(), QColor(50, 60, 70).rgb());
    EXPECT_EQ(told, 1);
    // The other direction: a colour set by code is passed on to the open panel, whose own change
    // must not come back as a user's choice. The count therefore stays at 1.
    well->setColor(platform::Color::fromBytes(9, 9, 9));
    EXPECT_EQ(panel->currentColor().rgb(), QColor(9, 9, 9).rgb());
    EXPECT_EQ(told, 1);
    // The panel is reached through static functions and outlives this well, so leaving it open
    // would upset a later check that it is closed.
    panel->hide();
}

// Needs no editor or document. The settings are sent to a temporary folder, so the remembered
// picture folder neither comes from the user's real settings nor ends up in them.
class ImageWellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("config")));
    }
    void TearDown() override
    {
        // The responder and the settings folder are global. The test's responder also refers to
        // its local variables, so it must not stay installed once the test has returned.
        platform::SavePanel::setResponderForTesting({});
        platform::UserDefaults::setStandardFolder(QString());
    }
    QTemporaryDir dir;
};

TEST_F(ImageWellTest, AChosenPictureIsShownAndReportedAndItsFolderRemembered)
{
    // QImage does not create folders when it saves, so this one has to exist first.
    QDir(dir.path()).mkpath(QStringLiteral("pictures"));
    const QString picture = dir.filePath(QStringLiteral("pictures/p.png"));
    QImage pixels(8, 6, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    ASSERT_TRUE(pixels.save(picture));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    FHImageChooserView well(QRectF(0, 0, 54, 44));
    int reported = 0;
    QObject counter;
    ZVAction::Selector selector;
    selector.name = "reported";
    selector.call = [&reported](QObject *, QObject *) {
        ++reported;
        return true;
    };
    well.imageChosenActions()->addAction(ZVAction::actionFromTarget(&counter, selector));

    QString answer = text;
    QUrl startedIn;
    // The file to answer with is read at each opening, because it is held by reference: the text
    // file first, the picture after the assignment below. The panel's starting folder is noted
    // before the answer is given.
    platform::SavePanel::setResponderForTesting([&](const platform::SavePanel &panel) {
        startedIn = panel.directoryUrl();
        return QList<QUrl>{QUrl::fromLocalFile(answer)};
    });
    // The two presses differ only in the last argument. With 1 nothing opens; with 2 the panel
    // runs and gets the text file as its answer.
    well.mouseDown(platform::Event::mouseEvent(platform::Event::LeftMouseDown, QPointF(5, 5), 0, nullptr, 1));
    EXPECT_EQ(well.openPanel(), nullptr);
    well.mouseDown(platform::Event::mouseEvent(platform::Event::LeftMouseDown, QPointF(5, 5), 0, nullptr, 2));
    // A file that is no picture leaves the well empty and reports nothing, yet its folder is
    // remembered all the same.
    EXPECT_FALSE(well.image().isValid());
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("FHAddImageDirectory")),
              QDir(dir.path()).absolutePath());

    answer = picture;
    well.showOpenPanel();
    // The second opening starts where the first one ended, in the text file's folder. The
    // remembered folder moves to "pictures" only once the picture has been chosen.
    EXPECT_EQ(startedIn, QUrl::fromLocalFile(QDir(dir.path()).absolutePath()));
    EXPECT_TRUE(well.image().isValid());
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("FHAddImageDirectory")),
              QDir(dir.filePath(QStringLiteral("pictures"))).absolutePath());
}

} // namespace
