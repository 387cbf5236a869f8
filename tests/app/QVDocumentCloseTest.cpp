// Closing a document window takes its screens down as they are: the template
// editor's canvas is not rebuilt on the way, however big the template shown.

#include "SampleDocumentFixture.h"

#include "app/QVGroupsController.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoicesController.h"
#include "templates/FHDraggableContainer.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/QVTemplateEditorController.h"

#include <QPointer>

namespace {

// Counts the element views moved from one parent widget to another, and
// the views the canvas gains (a rebuild).
class ElementMoves : public QObject {
public:
    int moves = 0;
    int added = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange)
            ++moves;
        else if (event->type() == QEvent::ChildAdded)
            ++added;
        return false;
    }
};

class DocumentCloseTest : public SampleDocumentFixture {};

TEST_F(DocumentCloseTest, ABigTemplateInTheEditorGoesWithTheWindowWithoutARebuild)
{
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->templates().arrangedObjects().isEmpty());
    auto *big = dynamic_cast<FHInvoiceTemplateClass *>(editor->templates().arrangedObjects().constFirst());
    ASSERT_NE(big, nullptr);
    FHInvoiceTemplatePageClass *page = big->getSortedPages().value(0);
    ASSERT_NE(page, nullptr);
    // Big enough that one rebuild or one pass over the window's focus chain
    // per view shows (bench_TemplateCanvasBench takes 20,000 down).
    constexpr int Count = 2000;
    for (int i = 0; i < Count; ++i) {
        FHInvoiceElementClass *element = page->newElement();
        element->setType(FHInvoiceElementClass::Rectangle);
        element->setFrame(QRectF(i % 500, (i / 500) % 800, 12, 8));
        element->setOrderNr(1000 + i);
    }
    platform::StoreError error;
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();

    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToTemplateEditor();
    editor->templates().setSelectedObjects({big});
    // On screen for a while, as before the user closes the window.
    settle();
    QPointer<FHInvoiceTemplateView> canvas = editor->templateView();
    ASSERT_FALSE(canvas.isNull());
    const QList<FHDraggableContainer *> views = canvas->elementViews();
    ASSERT_GE(views.size(), Count);
    ElementMoves counter;
    for (FHDraggableContainer *view : views)
        view->installEventFilter(&counter);
    canvas->installEventFilter(&counter);
    const int rebuilds = editor->selectionChangeCount();

    document->mainWindow()->performClose();
    EXPECT_EQ(editor->selectionChangeCount(), rebuilds) << "the closing editor was rebuilt";
    ASSERT_FALSE(canvas.isNull());
    EXPECT_TRUE(canvas->elementViews().isEmpty()) << "taken down while their elements exist";
    settle();
    EXPECT_TRUE(canvas.isNull()) << "the canvas went with the window";
    EXPECT_EQ(counter.moves, 0) << "element views were moved out of the window one by one";
    EXPECT_EQ(counter.added, 0) << "the closing canvas was rebuilt";
}

} // namespace
