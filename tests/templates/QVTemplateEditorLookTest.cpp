// The editor on each stock template, drawn offscreen: the canvas shows the
// template's background and one view per visible element at the place the
// invoice view lays it out, in stacking order. A picture of each is saved
// for a look (BILLWRIGHT_EDITOR_PICTURES names the folder; the temporary
// folder otherwise).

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

        // The background as the invoice view draws it, where no element lies.
        FHInvoiceView reference(QRectF(QPointF(0, 0), t->pageSize()));
        const QImage canvasPicture = canvas()->renderedImage();
        QImage referencePicture(canvasPicture.size(), QImage::Format_ARGB32_Premultiplied);
        referencePicture.fill(Qt::white);
        {
            QPainter painter(&referencePicture);
            platform::GraphicsContext gc(&painter, true, false);
            platform::GraphicsContext::Scope scope(&gc);
            canvas()->drawBackgroundInRect(QRectF(QPointF(0, 0), t->pageSize()));
        }
        QPoint free(-1, -1);
        for (int y = 5; y < canvasPicture.height() && free.x() < 0; y += 37)
            for (int x = 5; x < canvasPicture.width(); x += 41) {
                bool covered = false;
                for (FHDraggableContainer *view : views)
                    covered = covered || view->frame().adjusted(-2, -2, 2, 2).contains(QPointF(x, y));
                if (!covered) {
                    free = QPoint(x, y);
                    break;
                }
            }
        ASSERT_GE(free.x(), 0);
        const QColor seen = canvasPicture.pixelColor(free);
        const QColor expected = referencePicture.pixelColor(free);
        EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green())
                      + std::abs(seen.blue() - expected.blue()),
                  12)
            << name.toStdString() << " at " << free.x() << ", " << free.y();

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
