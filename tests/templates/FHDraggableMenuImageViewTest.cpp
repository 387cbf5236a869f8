// The palette's shape menu: three entries that drag their shape type onto
// the canvas as soon as they are pressed, lit under the pointer unless
// selected.

#include "TemplateEditorTestSupport.h"

#include "templates/FHDraggableMenuImageView.h"
#include "templates/FHDraggableView.h"

#include "platform/foundation/Pasteboard.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

#include <QDrag>
#include <QMenu>
#include <QMimeData>

using namespace editortest;

namespace {

class ShapeMenuTest : public EditorTest {
protected:
    void TearDown() override
    {
        // The runner is shared by the whole process and the test's lambda holds a reference to a
        // local variable, so it must be gone before another test starts a drag.
        platform::DraggingSession::setRunner({});
        EditorTest::TearDown();
    }
};

TEST_F(ShapeMenuTest, AShapeItemOpensThreeEntriesThatDragTheirTypeAtOnce)
{
    auto *item = new FHDraggableView(FHInvoiceElementsView::itemFrame(11, 200));
    item->setTag(1);
    controller->elementsView()->addSubview(item);
    item->mouseDown(platform::Event::mouseEvent(platform::Event::LeftMouseDown, QPointF(), 0, window.get()));
    platform::Menu *menu = item->shapeMenu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    QList<int> tags;
    for (platform::MenuItem *entry : menu->items()) {
        titles << entry->title();
        auto *view = dynamic_cast<FHDraggableMenuImageView *>(entry->view());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->frame().size(), QSizeF(150, 36));
        tags << view->tag();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Rounded Rectangle"), QStringLiteral("Rectangle"), QStringLiteral("Oval")}));
    EXPECT_EQ(tags, (QList<int>{20, 21, 22}));
    // The press on the item may have opened a real popup; it is closed before an entry is pressed
    // directly.
    if (menu->qMenu())
        menu->qMenu()->hide();

    QByteArray carried;
    // Takes the place of the real drag: it reads the payload and returns at once. The payload is
    // the entry's tag as decimal text, so the third entry, tagged 22, carries "22".
    platform::DraggingSession::setRunner([&carried](QDrag *drag, Qt::DropActions) {
        carried = platform::Pasteboard(drag->mimeData()).data(FHInvoiceTemplateView::ElementsDragType);
        return Qt::IgnoreAction;
    });
    auto *oval = dynamic_cast<FHDraggableMenuImageView *>(menu->items().at(2)->view());
    oval->mouseDown(platform::Event::mouseEvent(platform::Event::LeftMouseDown, QPointF(), 0, nullptr));
    EXPECT_EQ(carried, QByteArray("22"));
}

TEST(ShapeMenuEntry, IsLitUnderThePointerUnlessSelectedAndKeepsItsTitleAfterTheCheckColumn)
{
    FHDraggableMenuImageView entry(QRectF(0, 0, 150, 36));
    entry.setTitle(QStringLiteral("Oval"));
    const QColor blue = platform::Color::calibratedRGB(0.17, 0.42, 0.8).toQColor();
    // The sample point lies 5 from the right edge of the 150 wide entry and at half its height of
    // 36, to the right of the short title, so it shows the background.
    EXPECT_NE(entry.imageForDrag().pixelColor(145, 18).rgb(), blue.rgb());
    entry.mouseEntered(platform::Event());
    EXPECT_TRUE(entry.isPointerInside());
    EXPECT_EQ(entry.imageForDrag().pixelColor(145, 18).rgb(), blue.rgb());
    entry.setSelected(true);
    EXPECT_NE(entry.imageForDrag().pixelColor(145, 18).rgb(), blue.rgb());
    const double check = platform::Image::named(QStringLiteral("stylemnu_varna")).size().width();
    // A picture that could not be loaded would have no width, and the title's place would then be
    // checked against 20 alone.
    ASSERT_GT(check, 0);
    EXPECT_NEAR(entry.titleRect().x(), check + 20, 1);
}

} // namespace
