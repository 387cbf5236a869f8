// The editor's small menus and its stand-alone window: the shapes pop-up,
// the Add Template menu and the template window's first size.

#include "TemplateEditorTestSupport.h"

#include "templates/FHGeometry.h"
#include "templates/FHInvoiceTemplateWindowController.h"
#include "templates/QVTemplateEditorShapesPopUp.h"

#include "controls/QVBlackPopUpMenu.h"
#include "controls/QVBlackPopUpMenuItem.h"
#include "controls/QVBlackPopUpWindow.h"
#include "kit/ZVActionList.h"
#include "kit/ZVButton.h"
#include "kit/ZVVerticalList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/View.h"

using namespace editortest;

namespace {

// Counts how often an action list calls it. It is a QObject so that it can be added as a target,
// and the sender is ignored because only the number of calls matters.
class Counter : public QObject {
public:
    void hit(QObject *) { ++count; }
    int count = 0;
};

// Draws the view offscreen for comparison. QImage equality also compares the pixel format, so both
// pictures are brought to one format first and can then differ only in what was drawn.
QImage look(platform::View *view)
{
    return view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(ShapesPopUp, ListsLineRectangleRoundedRectangleAndCircleInButtonsOfTheirSize)
{
    QVTemplateEditorShapesPopUp shapes;
    // The lists are compared item by item, so this order is the order required on screen, and one
    // more or one fewer subview in the pop-up also fails the test.
    const QList<platform::View *> expected = {shapes.lineButton(), shapes.rectangleButton(),
                                              shapes.roundedRectangleButton(), shapes.circleButton()};
    QList<platform::View *> listed;
    for (platform::View *view : shapes.popUp()->documentView()->subviews())
        listed.append(view);
    EXPECT_EQ(listed, expected);
    for (platform::View *button : expected)
        EXPECT_EQ(button->frame().size(), QSizeF(61, 34));
}

// Each button gets one handler, as an opener would add it. After hide() the lists must be empty,
// or the next opener's click would also reach the previous opener.
TEST(ShapesPopUp, HidingForgetsTheOpenersHandlers)
{
    QVTemplateEditorShapesPopUp shapes;
    Counter counter;
    for (ZVButton *button : {shapes.lineButton(), shapes.rectangleButton(), shapes.roundedRectangleButton(),
                             shapes.circleButton()})
        button->clickActions()->addTarget(&counter, &Counter::hit);
    shapes.hide();
    for (ZVButton *button : {shapes.lineButton(), shapes.rectangleButton(), shapes.roundedRectangleButton(),
                             shapes.circleButton()}) {
        EXPECT_EQ(button->clickActions()->count(), 0u);
        // Fires the list by hand, as a click would. A handler that survived would raise the
        // counter above 0 even if count() reported none.
        button->clickActions()->inform(button);
    }
    EXPECT_EQ(counter.count, 0);
}

TEST(ShapesPopUp, OpensAgainWithoutAButtonLookingHovered)
{
    QVTemplateEditorShapesPopUp shapes;
    platform::Window host(QRectF(0, 0, 300, 300));
    auto *opener = new platform::View(QRectF(100, 200, 40, 20));
    host.contentView()->addSubview(opener);
    shapes.showForView(opener);
    // Taken after the first showing and before the pointer enters, so it is the look that the
    // second showing must match.
    const QImage plain = look(shapes.rectangleButton());
    shapes.rectangleButton()->mouseEntered(platform::Event());
    // Proves that hovering changes the picture; without that, the last comparison would pass even
    // if the hover were never cleared.
    EXPECT_NE(look(shapes.rectangleButton()), plain);
    // No mouse exit is sent before hiding, so closing and reopening alone have to clear the hover.
    shapes.hide();
    shapes.showForView(opener);
    EXPECT_EQ(look(shapes.rectangleButton()), plain);
    // The list keeps its borders around the four buttons.
    const QRectF first = shapes.lineButton()->frame();
    // Checked after the second showing, so a layout that shifted the buttons on reopening would be
    // caught.
    EXPECT_EQ(first.x(), 4);
    shapes.hide();
}

class AddTemplateMenuTest : public EditorTest {};

TEST_F(AddTemplateMenuTest, ListsTheFiveStockTemplatesThenAddTemplate)
{
    QStringList titles;
    // Subviews of other types are skipped, so the test fixes the titles and their order but not
    // what else the menu holds.
    for (platform::View *view : controller->addTemplateMenu()->popUp()->documentView()->subviews())
        if (auto *item = dynamic_cast<QVBlackPopUpMenuItem *>(view))
            titles << item->title();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Add \"Blue Simple\""), QStringLiteral("Add \"Sky\""),
                                   QStringLiteral("Add \"Time\""), QStringLiteral("Add \"Rainbow\""),
                                   QStringLiteral("Add \"Wave\""), QStringLiteral("Add Template")}));
}

TEST_F(AddTemplateMenuTest, ItsItemsImportAStockTemplateOrMakeANewOne)
{
    newTemplate(1, QStringLiteral("Mine"));
    controller->templates().setManagedObjectContext(context.get());
    controller->importTemplateSky(nullptr);
    ASSERT_NE(controller->currentTemplate(), nullptr);
    EXPECT_EQ(controller->currentTemplate()->name(), QStringLiteral("Sky"));
    controller->importTemplate(nullptr);
    ASSERT_NE(controller->currentTemplate(), nullptr);
    EXPECT_EQ(controller->currentTemplate()->name(), QStringLiteral("New Template"));
    // Mine, Sky and New Template make three: both menu actions add to the existing templates and
    // replace none.
    EXPECT_EQ(controller->templates().arrangedObjects().size(), 3);
}

class TemplateWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Window frames are saved in the user defaults. A fresh folder keeps the test away from
        // the user's own settings and ensures no earlier frame decides the first width.
        platform::UserDefaults::setStandardFolder(m_dir.filePath(QStringLiteral("config")));
    }
    void TearDown() override { platform::UserDefaults::setStandardFolder(QString()); }
    QTemporaryDir m_dir;
};

// The toggles alternate: show, hide, show, hide. The first showing sets the width to 1200; the
// second must bring back the 900 by 700 set in between, so the first size may be applied only
// once.
TEST_F(TemplateWindowTest, FirstShowsTwelveHundredWideThenKeepsTheUsersFrame)
{
    FHInvoiceTemplateWindowController windowController;
    EXPECT_EQ(FHInvoiceTemplateWindowController::windowFrameAutosaveName(), QStringLiteral("FHInvoiceTemplateWindow"));
    ASSERT_NE(windowController.templateDelegate(), nullptr);
    EXPECT_FALSE(windowController.buttonsResized());
    windowController.toggleTemplateEditor();
    EXPECT_TRUE(windowController.window()->isVisibleWindow());
    EXPECT_TRUE(windowController.buttonsResized());
    EXPECT_EQ(windowController.window()->frame().width(), 1200);
    windowController.window()->setFrame(QRectF(50, 60, 900, 700));
    windowController.toggleTemplateEditor();
    EXPECT_FALSE(windowController.window()->isVisibleWindow());
    windowController.toggleTemplateEditor();
    EXPECT_EQ(windowController.window()->frame().size(), QSizeF(900, 700));
    windowController.toggleTemplateEditor();
    EXPECT_FALSE(windowController.window()->isVisibleWindow());
    // The key is the prefix "NSWindow Frame " followed by the autosave name checked above, so
    // renaming either would lose the frames users have saved. Only the size is compared, not the
    // position.
    const QString saved = platform::UserDefaults::standardUserDefaults().stringForKey(
        QStringLiteral("NSWindow Frame FHInvoiceTemplateWindow"));
    EXPECT_EQ(FHGeometry::rectFromString(saved).size(), QSizeF(900, 700));
}

} // namespace
