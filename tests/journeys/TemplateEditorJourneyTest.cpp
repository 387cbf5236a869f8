// The template editor as the user meets it in the sample document: the page
// of the chosen template with its page list and inspector, covers that show
// the templates, and an element dragged with the mouse that lands in the
// template and in its page's thumbnail.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "screens/invoices/QVInvoicesController.h"
#include "templates/FHDraggableContainer.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoicePagesTableView.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplateEditorInspector.h"

namespace {

class TemplateEditorJourney : public JourneyFixture {
protected:
    // Whether the picture holds more than its white page and frame.
    static bool showsSomething(const platform::Image &image)
    {
        const QImage pixels = image.toQImage().convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        for (int y = 2; y < pixels.height() - 2; ++y)
            for (int x = 2; x < pixels.width() - 2; ++x)
                inked += qGray(pixels.pixel(x, y)) < 200;
        return inked > 20;
    }
};

TEST_F(TemplateEditorJourney, TheEditorShowsTheTemplateAndADraggedElementMovesInItsThumbnail)
{
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToTemplateEditor();
    settle();
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    FHInvoiceTemplateView *canvas = editor->templateView();
    FHInvoiceTemplateClass *shown = editor->currentTemplate();
    ASSERT_NE(shown, nullptr);

    // The page, the page list and the inspector are on screen, the page at its size.
    for (QWidget *part : std::initializer_list<QWidget *>{canvas, editor->pagesTableView(), editor->inspector()}) {
        ASSERT_TRUE(part->isVisible());
        EXPECT_FALSE(part->visibleRegion().isEmpty());
    }
    EXPECT_EQ(canvas->frame().size(), shown->pageSize());
    EXPECT_EQ(editor->pagesTableView()->numberOfRows(), int(shown->getSortedPages().size()));
    // Every template's cover shows its page, not a blank sheet.
    for (platform::ManagedObject *object : editor->templates().arrangedObjects())
        EXPECT_TRUE(showsSomething(dynamic_cast<FHInvoiceTemplateClass *>(object)->coverImage()))
            << object->valueForKey(QStringLiteral("name")).toString().toStdString();

    // Drag the first fixed text in sight 30 points across and 20 down,
    // towards the middle of the page.
    FHDraggableContainer *dragged = nullptr;
    for (FHDraggableContainer *view : canvas->elementViews())
        if (view->element()->type() == FHInvoiceElementClass::CustomText
            && view->visibleRegion().contains(view->rect().center())) {
            dragged = view;
            break;
        }
    ASSERT_NE(dragged, nullptr);
    FHInvoiceElementClass *element = dragged->element();
    const QRectF before = element->frame();
    FHInvoiceTemplatePageClass *page = shown->getSortedPages().constFirst();
    const QByteArray thumbnailBefore = page->valueForKey(QStringLiteral("previewImageData")).toByteArray();
    const int across = before.center().x() < canvas->frame().width() / 2 ? 30 : -30;
    QWindow *handle = handleOf(canvas);
    const QPoint start = inWindow(dragged, dragged->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(handle, start + QPoint(across * step / 10, 2 * step));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, start + QPoint(across, 20));
    settle();

    EXPECT_EQ(canvas->selectedElementView(), dragged);
    EXPECT_EQ(element->frame().topLeft(), before.topLeft() + QPointF(across, 20));
    EXPECT_EQ(dragged->frame().topLeft(), before.topLeft() + QPointF(across, 20));
    const QByteArray thumbnailAfter = page->valueForKey(QStringLiteral("previewImageData")).toByteArray();
    EXPECT_NE(thumbnailAfter, thumbnailBefore) << "the page's thumbnail is drawn again";
    EXPECT_TRUE(showsSomething(page->previewImageFlipped(false)));
}

} // namespace
