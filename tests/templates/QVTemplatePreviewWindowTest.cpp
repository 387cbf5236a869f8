// The preview strip of the bottom bar and the preview window that grows out
// of it: placement, the growth's geometry, the delete button, deleting and
// choosing templates there.

#include "TemplateEditorTestSupport.h"

#include "templates/QVTemplatePreview.h"
#include "templates/QVTemplatePreviewView.h"
#include "templates/QVTemplatePreviewWindow.h"
#include "templates/QVTemplatePreviewWindowContentView.h"
#include "templates/QVTemplatePreviewWindowList.h"
#include "templates/QVTemplatePreviewWindowListItem.h"
#include "templates/QVTemplatePreviewWindowListSelector.h"

#include "model/QVInvoice.h"

#include "platform/ui/Alert.h"

#include <QElapsedTimer>
#include <QTest>

using namespace editortest;

namespace {

// Every alert raised during a test ends in the lambda set here, which notes its text in `asked`
// and returns `answer`, so no dialog waits for a user. Tests that must prove no question was asked
// look at `asked` afterwards.
class PreviewTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The covers' delete asks nothing, whatever uses the template.
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            asked << alert.messageText();
            return answer;
        });
    }

    void TearDown() override
    {
        // The responder captures `this`, so it is cleared before the fixture goes; an alert raised
        // after that would otherwise write into a destroyed `asked`.
        platform::Alert::setResponderForTesting({});
        EditorTest::TearDown();
    }

    QStringList asked;
    int answer = platform::Alert::FirstButtonReturn;

    // Makes one-page templates in the order of `names`. The loop selects each in turn, so the last
    // one is left as the current template: after {"A", "B"}, B is current. Tests that need another
    // one select it themselves afterwards.
    QList<FHInvoiceTemplateClass *> makeTemplates(const QStringList &names)
    {
        QList<FHInvoiceTemplateClass *> list;
        for (const QString &name : names)
            list << newTemplate(1, name);
        // The context is handed over after the inserts and before anything is selected; the tests
        // then read the new templates back through arrangedObjects().
        controller->templates().setManagedObjectContext(context.get());
        // Covers, so that every item has a width.
        canvas()->updateAllPreviewImages();
        // Each template is made the selected one before the covers are updated again, since the
        // canvas works on what the controller has selected.
        for (FHInvoiceTemplateClass *t : list) {
            controller->templates().setSelectedObjects({t});
            canvas()->updateAllPreviewImages();
        }
        return list;
    }
};

// The frame is the list plus 40, centred on the document window: a list of 300 gives a width of
// 340 and x = 100 + (1000 - 340) / 2 = 430. The width stops at 690, so lists of 650 and 800 get
// the same frame. Vertically it ends at 643 + 114 = 757, which is 7 beyond the window's 750. In
// the rounding case, (1001 - 340) / 2 = 330.5 becomes 331.
TEST(PreviewWindowGeometry, PlacementOverTheDocumentWindow)
{
    const QRectF documentWindow(100, 50, 1000, 700);
    const struct {
        double list;
        QRectF frame;
    } cases[] = {{300, {430, 643, 340, 114}}, {650, {255, 643, 690, 114}}, {800, {255, 643, 690, 114}}};
    for (const auto &c : cases)
        EXPECT_EQ(QVTemplatePreviewWindow::placement(documentWindow, c.list), c.frame) << c.list;
    // Odd differences round half away from zero.
    EXPECT_EQ(QVTemplatePreviewWindow::placement(QRectF(0, 0, 1001, 700), 300).x(), 331);
}

// At progress 0 the rectangle is the strip enlarged by 8 each way, 128 x 47, centred across the
// content: (400 - 128) / 2 = 136. At 1 it has the content's full size, raised by 2. Values between
// are linear and rounded: halfway the height is (47 + 114) / 2 = 80.5, giving 81, and y is (7 - 2)
// / 2 = 2.5, giving 3.
TEST(PreviewWindowGeometry, TheSnapshotGrowsFromTheStripToTheWindow)
{
    const QSizeF strip(120, 39);
    const QSizeF content(400, 114);
    EXPECT_EQ(QVTemplatePreviewWindowContentView::animationRect(strip, content, 0), QRectF(136, 7, 128, 47));
    EXPECT_EQ(QVTemplatePreviewWindowContentView::animationRect(strip, content, 1), QRectF(0, -2, 400, 114));
    EXPECT_EQ(QVTemplatePreviewWindowContentView::animationRect(strip, content, 0.5), QRectF(68, 3, 264, 81));
}

TEST_F(PreviewTest, TheDeleteButtonSitsInTheHoveredCoverWhileTwoAreLeft)
{
    makeTemplates({QStringLiteral("A"), QStringLiteral("B")});
    QVTemplatePreviewWindow window(QRectF(0, 0, 400, 114));
    window.setController(controller.get());
    window.reloadForWindow(nullptr);
    QVTemplatePreviewWindowList *list = window.list();
    ASSERT_EQ(list->items().size(), 2);
    QVTemplatePreviewWindowListItem *second = list->items().at(1);
    EXPECT_EQ(second->frame().height(), 71);
    EXPECT_EQ(second->frame().width(), 50) << "an A4 cover of 63 x 90 fitted into 100 x 71";
    // The first cover starts at 0 and is 50 wide, and a gap of 12 separates it from the second.
    EXPECT_EQ(second->frame().x(), 50 + 12);
    // Calling itemEntered() directly stands in for the pointer, so this test needs no window on
    // the screen.
    list->itemEntered(second);
    EXPECT_EQ(list->deleteButton()->frame().topLeft(), QPointF(second->frame().right() - 14, second->frame().top()));
    list->itemExited(second);
    // The button is parked at x = -100, left of the list, while no cover is hovered. The test with
    // a single template looks for the same value.
    EXPECT_EQ(list->deleteButton()->frame().x(), -100);
    EXPECT_EQ(list->frame().height(), 80);
    EXPECT_EQ(list->selector()->frame(), list->items().at(1)->frame()) << "B is current";
}

TEST_F(PreviewTest, DeletingChoosesTheTemplateThatFollowed)
{
    // The three rules for what is current afterwards: deleting the current B moves on to C,
    // deleting the current C, which has no follower, falls back to B, and deleting A while B is
    // current leaves B alone.
    const struct {
        int current;
        int deleted;
        QString after;
    } cases[] = {{1, 1, QStringLiteral("C")}, {2, 2, QStringLiteral("B")}, {1, 0, QStringLiteral("B")}};
    // Each case starts by deleting the templates of the one before, and the changes are processed
    // before new ones are made, so that the indexes of `t` match the covers in the list.
    for (const auto &c : cases) {
        for (platform::ManagedObject *object : controller->templates().arrangedObjects())
            context->deleteObject(object);
        context->processPendingChanges();
        const QList<FHInvoiceTemplateClass *> t = makeTemplates({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        auto *invoice = insert<QVInvoice>("Invoice");
        // The invoice uses the very template that gets deleted, so its relation has to be moved.
        // When A goes, the first one left is B; in the other two cases it is A.
        invoice->setRelatedObject(t.at(c.deleted), QStringLiteral("template"));
        controller->templates().setSelectedObjects({t.at(c.current)});
        context->processPendingChanges();
        // Dropping the setup's undo actions leaves the deletion as the only thing to undo, which
        // the canUndo() check at the end depends on.
        context->undoManager()->removeAllActions();
        QVTemplatePreviewWindow window(QRectF(0, 0, 400, 114));
        window.setController(controller.get());
        window.reloadForWindow(nullptr);
        QVTemplatePreviewWindowList *list = window.list();
        // deleteClicked() takes no argument: the cover entered last decides which template is
        // deleted, so the order of these two calls matters.
        list->itemEntered(list->items().at(c.deleted));
        list->deleteClicked();
        EXPECT_TRUE(t.at(c.deleted)->isDeleted());
        EXPECT_EQ(controller->currentTemplate()->name(), c.after) << "deleted " << c.deleted;
        EXPECT_EQ(invoice->relatedObject(QStringLiteral("template")), controller->templates().arrangedObjects().value(0))
            << "the invoice gets the first template left";
        EXPECT_EQ(list->items().size(), 2) << "the list is rebuilt";
        EXPECT_EQ(context->undoManager()->undoActionName(), QStringLiteral("Delete Template"));
        // The controller is disabled while the undo brings the template back. It gets the context
        // again before it is enabled, and arrangedObjects() then counts three.
        controller->disable();
        context->undoManager()->undo();
        context->processPendingChanges();
        controller->templates().setManagedObjectContext(context.get());
        controller->enable();
        // A single undo has emptied the stack, so deleting the template and giving the invoice
        // another one belong to the same step.
        EXPECT_FALSE(context->undoManager()->canUndo()) << "one step";
        EXPECT_EQ(controller->templates().arrangedObjects().size(), 3);
    }
}

// Polls the condition for up to about three seconds. It is tested before the first wait, so one
// that already holds costs no time, and qWait() runs the event loop in between, without which the
// window's events would not arrive. False means the time ran out.
bool waitForPreview(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 3000)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// The pointer onto a cover shows its delete mark, and a click on the mark,
// as the window system hands them to the window, deletes that template: at
// once and without a question, also when an invoice uses it (that invoice
// takes the first template left).
TEST_F(PreviewTest, AClickOnACoversDeleteMarkDeletesItsTemplate)
{
    // In the unused case the invoice still has a template, A, so what differs is whether the
    // deleted B is the one it refers to.
    const struct {
        const char *name;
        bool used;
    } cases[] = {{"unused", false}, {"used", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (platform::ManagedObject *object : controller->templates().arrangedObjects())
            context->deleteObject(object);
        context->processPendingChanges();
        const QList<FHInvoiceTemplateClass *> t = makeTemplates({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        auto *invoice = insert<QVInvoice>("Invoice");
        invoice->setRelatedObject(c.used ? t.at(1) : t.at(0), QStringLiteral("template"));
        // C is neither the deleted template nor the first one left, so the last check can tell an
        // untouched selection from a newly chosen one.
        controller->templates().setSelectedObjects({t.at(2)});
        context->processPendingChanges();
        // Both cases share the fixture, so questions noted earlier must not count against this
        // one.
        asked.clear();

        QVTemplatePreviewWindow covers(QRectF(0, 0, 400, 114));
        covers.setController(controller.get());
        covers.reloadForWindow(nullptr);
        covers.setFrameOrigin(QPointF(40, 40));
        covers.orderFront();
        // The native handle is fetched after orderFront(), because a widget has no QWindow until
        // its native window has been created, and the simulated mouse events need one.
        QWindow *handle = covers.windowHandle();
        ASSERT_NE(handle, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(handle));
        QVTemplatePreviewWindowList *list = covers.list();
        ASSERT_EQ(list->items().size(), 3);
        QVTemplatePreviewWindowListItem *cover = list->items().at(1);
        QTest::mouseMove(handle, cover->mapTo(&covers, cover->rect().center()));
        // Hovering is reported through events, so the test waits until the list knows the cover
        // before it goes on.
        ASSERT_TRUE(waitForPreview([list, cover] { return list->overItem() == cover; })) << "the pointer is on B";
        platform::View *mark = list->deleteButton();
        // The position is taken only now because the mark moves to the hovered cover; read
        // earlier, it would still give the parked place outside the list.
        const QPoint onMark = mark->mapTo(&covers, mark->rect().center());
        QTest::mouseMove(handle, onMark);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, onMark);

        EXPECT_TRUE(asked.isEmpty()) << asked.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(t.at(1)->isDeleted());
        EXPECT_EQ(controller->templates().arrangedObjects().size(), 2);
        EXPECT_EQ(list->items().size(), 2) << "the covers show what is left";
        if (c.used) {
            EXPECT_EQ(invoice->relatedObject(QStringLiteral("template")), t.at(0)) << "the invoice takes the first template left";
        }
        EXPECT_EQ(controller->currentTemplate(), t.at(2)) << "C stays current";
        covers.orderOut();
    }
}

TEST_F(PreviewTest, AClickGlidesTheMarkerAndChoosesTheTemplateAMomentLater)
{
    // Holds each delay with its call instead of running it, so the test can look at the state
    // between the click and the choice.
    std::vector<std::pair<int, std::function<void()>>> pending;
    QVTemplatePreviewWindowList::setScheduler(
        [&pending](int ms, QObject *, std::function<void()> call) { pending.emplace_back(ms, call); });
    const QList<FHInvoiceTemplateClass *> t = makeTemplates({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    controller->templates().setSelectedObjects({t.at(0)});
    QVTemplatePreviewWindow window(QRectF(0, 0, 400, 114));
    window.setController(controller.get());
    window.reloadForWindow(nullptr);
    QVTemplatePreviewWindowList *list = window.list();
    list->itemClicked(list->items().at(2));
    EXPECT_EQ(controller->currentTemplate(), t.at(0)) << "not yet";
    // The marker's destination is set by the click itself, while its frame gets there through the
    // animation, which the next line carries to its end by hand.
    EXPECT_EQ(list->selector()->endRect(), list->items().at(2)->frame());
    list->selector()->animateProgress(1);
    EXPECT_EQ(list->selector()->frame(), list->items().at(2)->frame());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.front().first, 200);
    pending.front().second();
    EXPECT_EQ(controller->currentTemplate(), t.at(2));
    QVTemplatePreviewWindowList::setScheduler({});
}

TEST_F(PreviewTest, WithOneTemplateNoDeleteButtonAndTheStripStaysSmall)
{
    makeTemplates({QStringLiteral("Only")});
    QVTemplatePreview strip;
    strip.setController(controller.get());
    strip.reload();
    EXPECT_EQ(strip.frame().height(), 39);
    EXPECT_EQ(strip.list()->frame().width(), 4 + 22 + 4) << "an A4 cover 31 high is 22 wide";
    EXPECT_EQ(strip.frame().width(), strip.list()->frame().width());
    QVTemplatePreviewWindowList *list = strip.previewWindow()->list();
    list->reload();
    // Hovering the only cover must leave the button parked, and deleteClicked(), called
    // regardless, must delete nothing, so one template is left in any event.
    list->itemEntered(list->items().constFirst());
    EXPECT_EQ(list->deleteButton()->frame().x(), -100);
    list->deleteClicked();
    EXPECT_EQ(controller->templates().arrangedObjects().size(), 1);
    // Many templates: the strip stops at 284 points.
    for (int i = 0; i < 20; ++i)
        newTemplate(1, QStringLiteral("More %1").arg(i));
    controller->templates().setManagedObjectContext(context.get());
    canvas()->updateAllPreviewImages();
    // As in makeTemplates(), every template is selected once to get its cover. With 21 covers of
    // 22 the covers alone need 462, well over the limit of 284.
    for (platform::ManagedObject *object : controller->templates().arrangedObjects()) {
        controller->templates().setSelectedObjects({object});
        canvas()->updateAllPreviewImages();
    }
    strip.reload();
    EXPECT_EQ(strip.frame().width(), 284);
}

} // namespace
