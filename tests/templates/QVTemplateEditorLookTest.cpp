// The editor on each stock template, drawn offscreen: the canvas shows the
// template's background and one view per visible element at the place the
// invoice view lays it out, in stacking order, and looks as the invoice view
// prints the page. A picture of each is saved for a look
// (BILLWRIGHT_EDITOR_PICTURES names the folder; the temporary folder
// otherwise).

#include "TemplateEditorTestSupport.h"

#include "templates/FHDraggableTableViewContainer.h"
#include "templates/FHInvoiceView.h"
#include "templates/FHStockTemplates.h"
#include "templates/QVTemplateBackgroundView.h"
#include "templates/QVTemplateColorView.h"
#include "templates/QVTemplateEditorInspector.h"
#include "templates/QVTemplateHeadersTableView.h"
#include "kit/QVButton.h"
#include "templates/QVTemplateEditorShapesPopUp.h"
#include "templates/QVTemplateMatrix.h"
#include "templates/QVTemplatePreviewWindow.h"
#include "templates/QVTemplateTitle.h"
#include "templates/QVTemplatePreviewWindowList.h"
#include "templates/QVTemplateStylePopUp.h"

#include "controls/QVBlackPopUpWindow.h"
#include "model/QVInvoice.h"
#include "kit/ZVVerticalList.h"

#include "platform/graphics/GraphicsContext.h"

#include <QPainter>

#include <QDir>
#include <QTemporaryDir>

using namespace editortest;

namespace {

class EditorLookTest : public EditorTest {};

QString picturesFolder()
{
    const QString asked = qEnvironmentVariable("BILLWRIGHT_EDITOR_PICTURES");
    return asked.isEmpty() ? QDir::tempPath() : asked;
}

TEST_F(EditorLookTest, EachStockTemplateShowsItsBackgroundAndElementsWhereTheInvoiceViewPutsThem)
{
    controller->templates().setManagedObjectContext(context.get());
    for (const QString &name : QVTemplateEditorController::stockTemplateNames()) {
        FHInvoiceTemplateClass *t = controller->importTemplateNamed(name);
        ASSERT_NE(t, nullptr) << name.toStdString();
        ASSERT_EQ(controller->currentTemplate(), t);
        controller->layoutViews();
        FHInvoiceTemplatePageClass *page = canvas()->selectedPage();
        ASSERT_NE(page, nullptr);

        // The elements as the invoice view visits them: visible, by order number.
        QList<FHInvoiceElementClass *> shown;
        for (FHInvoiceElementClass *element : page->getSortedElements())
            if (!element->isHidden())
                shown << element;
        const QList<FHDraggableContainer *> views = canvas()->elementViews();
        ASSERT_EQ(views.size(), shown.size()) << name.toStdString();
        for (int i = 0; i < views.size(); ++i) {
            EXPECT_EQ(views.at(i)->element(), shown.at(i)) << name.toStdString() << " #" << i;
            EXPECT_EQ(views.at(i)->frame(), shown.at(i)->frame()) << name.toStdString() << " #" << i;
        }
        EXPECT_EQ(canvas()->frame().size(), t->pageSize());

        // Select the first table, else the first element, as a user would.
        FHDraggableContainer *chosen = views.isEmpty() ? nullptr : views.constFirst();
        for (FHDraggableContainer *view : views)
            if (dynamic_cast<FHDraggableTableViewContainer *>(view)) {
                chosen = view;
                break;
            }
        if (chosen)
            window->makeFirstResponder(chosen);

        // The page as the invoice view prints it for an invoice of this
        // template: where no element lies, and inside every element whose
        // drawing needs no invoice (shapes, pictures, fixed texts), the
        // canvas shows the same pixels.
        auto *invoice = insert<QVInvoice>("Invoice");
        invoice->setInvoiceTemplate(t);
        FHInvoiceView printed(QRectF(QPointF(0, 0), t->pageSize()));
        printed.setDocument(&document);
        printed.setInvoiceOverride(invoice);
        printed.setIsRenderOnlyView(true);
        printed.setRenderOnlyPageSize(t->pageSize());
        const QImage printedPicture = printed.imageOfPage(1).convertToFormat(QImage::Format_ARGB32);
        const QImage canvasPicture = canvas()->renderedImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(canvasPicture.size(), printedPicture.size()) << name.toStdString();
        const QString pictures = QDir(picturesFolder()).filePath(QStringLiteral("template-canvas-%1").arg(name).replace(QLatin1Char(' '), QLatin1Char('-')));
        canvasPicture.save(pictures + QStringLiteral(".png"));
        printedPicture.save(pictures + QStringLiteral("-printed.png"));

        QList<QRectF> frames;
        for (FHDraggableContainer *view : views)
            frames << view->frame();
        // Views sit on whole pixels and the two drawings round fractional
        // frames apart, so a pixel counts as the same when the other picture
        // has its colour at most one pixel away, either way round.
        const auto near = [](const QImage &a, const QImage &b, int x, int y) {
            const QRgb colour = a.pixel(x, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int bx = x + dx;
                    const int by = y + dy;
                    if (bx < 0 || by < 0 || bx >= b.width() || by >= b.height())
                        continue;
                    const QRgb other = b.pixel(bx, by);
                    if (std::abs(qRed(colour) - qRed(other)) + std::abs(qGreen(colour) - qGreen(other))
                            + std::abs(qBlue(colour) - qBlue(other))
                        <= 48)
                        return true;
                }
            return false;
        };
        const auto differing = [&](const QRect &area, const std::function<bool(const QPoint &)> &counts) {
            int total = 0;
            int differ = 0;
            for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), canvasPicture.height() - 1); ++y)
                for (int x = std::max(0, area.left()); x <= std::min(area.right(), canvasPicture.width() - 1); ++x) {
                    if (!counts(QPoint(x, y)))
                        continue;
                    ++total;
                    differ += !near(canvasPicture, printedPicture, x, y) || !near(printedPicture, canvasPicture, x, y);
                }
            return total ? double(differ) / total : 0.0;
        };
        const double outside = differing(canvasPicture.rect(), [&](const QPoint &p) {
            for (const QRectF &frame : frames)
                if (frame.adjusted(-3, -3, 3, 3).contains(QPointF(p)))
                    return false;
            return true;
        });
        EXPECT_LT(outside, 0.001) << name.toStdString() << ": the page around the elements";
        // Where the ink of a part of a picture lies, top to bottom.
        const auto inkCentre = [](const QImage &picture, const QRect &area) {
            double weight = 0;
            double sum = 0;
            for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), picture.height() - 1); ++y)
                for (int x = std::max(0, area.left()); x <= std::min(area.right(), picture.width() - 1); ++x) {
                    const QRgb c = picture.pixel(x, y);
                    const double ink = 765 - qRed(c) - qGreen(c) - qBlue(c);
                    weight += ink;
                    sum += ink * y;
                }
            return weight > 0 ? sum / weight : -1.0;
        };
        for (FHDraggableContainer *view : views) {
            FHInvoiceElementClass *element = view->element();
            const int type = element->type();
            const QRect frame = view->frame().toAlignedRect();
            const std::string where = name.toStdString() + ": element of type " + std::to_string(type) + " at "
                + std::to_string(frame.x()) + ", " + std::to_string(frame.y());
            if (type == FHInvoiceElementClass::CustomText && !element->attributedString().string().contains(QLatin1Char('['))) {
                EXPECT_LT(differing(frame, [](const QPoint &) { return true; }), 0.02) << where;
            } else if (type == FHInvoiceElementClass::Shape || type == FHInvoiceElementClass::ImageElement
                       || (type >= FHInvoiceElementClass::RoundedRectangle && type <= FHInvoiceElementClass::Line)) {
                // The canvas insets a shape one point more at the top than
                // the printed page does: the inside of the shape is compared,
                // and of a line, where its ink lies.
                const QRect inside = frame.adjusted(4, 4, -4, -4);
                if (inside.height() > 2 && inside.width() > 2)
                    EXPECT_LT(differing(inside, [](const QPoint &) { return true; }), 0.05) << where;
                else
                    EXPECT_NEAR(inkCentre(canvasPicture, frame.adjusted(0, -2, 0, 2)),
                                inkCentre(printedPicture, frame.adjusted(0, -2, 0, 2)), 1.0)
                        << where;
            }
        }
        const QString file = QDir(picturesFolder()).filePath(QStringLiteral("template-editor-%1.png").arg(name).replace(QLatin1Char(' '), QLatin1Char('-')));
        // Drawn as on screen: dashed borders, handles and shadows.
        EXPECT_TRUE(controller->view()->grab().toImage().save(file)) << file.toStdString();
    }

    // The style pop-up of the invoice screens over these templates.
    QVTemplateStylePopUp *popUp = controller->templateStylePopUp();
    popUp->setSelectedItems({controller->templates().arrangedObjects().value(1)});
    popUp->showForView(nullptr);
    QVBlackPopUpWindow *window = popUp->popUp();
    EXPECT_EQ(window->documentView()->frame().height(), QVTemplateStylePopUp::contentHeight(5));
    EXPECT_TRUE(window->grab().toImage().save(QDir(picturesFolder()).filePath(QStringLiteral("template-style-popup.png"))));

    // The preview window at rest over the bottom of the editor's window.
    QVTemplatePreviewWindow preview(QRectF(0, 0, 400, 114));
    preview.setController(controller.get());
    preview.reloadForWindow(this->window.get());
    EXPECT_EQ(preview.frame().width(), std::min(preview.list()->frame().width() + 40, 690.0));
    EXPECT_EQ(preview.list()->items().size(), 5);
    EXPECT_TRUE(preview.contentView()->grab().toImage().save(
        QDir(picturesFolder()).filePath(QStringLiteral("template-preview-window.png"))));
}

TEST_F(EditorLookTest, TheEditorWithASelectedTableItsInspectorPaletteAndShapesPopUp)
{
    controller->templates().setManagedObjectContext(context.get());
    ASSERT_NE(controller->importTemplateNamed(QStringLiteral("Blue Simple")), nullptr);
    FHInvoiceTemplateClass *t = controller->importTemplateNamed(QStringLiteral("Sky"));
    ASSERT_NE(t, nullptr);
    controller->layoutViews();
    QVTemplateEditorInspector *bar = controller->inspector();
    bar->backgroundGradientSelected();
    bar->colorView1()->changeColor(platform::Color::fromBytes(225, 236, 248));
    bar->colorView2()->changeColor(platform::Color::fromBytes(255, 255, 255));
    for (FHDraggableContainer *view : canvas()->elementViews())
        if (dynamic_cast<FHDraggableTableViewContainer *>(view)) {
            window->makeFirstResponder(view);
            mouse(platform::Event::LeftMouseDown, view->frame().center());
            mouse(platform::Event::LeftMouseUp, view->frame().center());
            break;
        }
    ASSERT_NE(canvas()->selectedElementView(), nullptr);
    EXPECT_FALSE(controller->headersTableView()->isHidden());
    EXPECT_EQ(controller->templateMatrix()->numberOfColumns(), 2);
    EXPECT_EQ(controller->templateMatrix()->selectedColumn(), 1);
    EXPECT_TRUE(controller->view()->grab().toImage().save(
        QDir(picturesFolder()).filePath(QStringLiteral("template-editor-selected.png"))));
    EXPECT_TRUE(bar->grab().toImage().save(QDir(picturesFolder()).filePath(QStringLiteral("template-inspector.png"))));

    // A picture background: its thumbnail, the Choose button and the scaling.
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    QImage pixels(120, 90, QImage::Format_ARGB32);
    pixels.fill(QColor(90, 150, 210));
    {
        QPainter painter(&pixels);
        painter.fillRect(QRect(0, 45, 120, 45), QColor(240, 200, 90));
    }
    const QString file = pictures.filePath(QStringLiteral("background.png"));
    ASSERT_TRUE(pixels.save(file));
    bar->backgroundImageSelected();
    ASSERT_TRUE(bar->chooseBackgroundImageFile(file));
    bar->scaleSelected(3);
    EXPECT_TRUE(bar->backgroundImageView()->image().isValid());
    EXPECT_TRUE(bar->grab().toImage().save(QDir(picturesFolder()).filePath(QStringLiteral("template-inspector-image.png"))));
    EXPECT_TRUE(controller->view()->grab().toImage().save(
        QDir(picturesFolder()).filePath(QStringLiteral("template-editor-image.png"))));

    // The shapes pop-up opened from a button of the editor's strip.
    QVTemplateEditorShapesPopUp *shapes = controller->shapesPopUp();
    shapes->showForView(bar->styleButton());
    EXPECT_TRUE(shapes->popUp()->grab().toImage().save(
        QDir(picturesFolder()).filePath(QStringLiteral("template-shapes-popup.png"))));
    shapes->hide();

    QVTemplateTitle title(QRectF(0, 0, 207, 33));
    EXPECT_TRUE(title.grab().toImage().save(QDir(picturesFolder()).filePath(QStringLiteral("template-title.png"))));
}

TEST_F(EditorLookTest, TheCanvasDrawsAColourBackgroundOnThePage)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    show(t);
    canvas()->changeBackground1(platform::Color::fromBytes(30, 160, 90));
    t->setValueForKey(1, QStringLiteral("backgroundType"));
    const QImage picture = canvas()->renderedImage();
    EXPECT_EQ(picture.pixelColor(300, 400), QColor(30, 160, 90));
    t->setValueForKey(0, QStringLiteral("backgroundType"));
    EXPECT_EQ(canvas()->renderedImage().pixelColor(300, 400), QColor(Qt::white));
}

} // namespace
