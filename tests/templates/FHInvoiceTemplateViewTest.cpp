// The canvas in the editor: element views in stacking order, selection,
// moving and deleting with the mouse and keys, placement by palette clicks,
// drops and paste, the one-table rule, thumbnails and the page list.

#include "TemplateEditorTestSupport.h"

#include "templates/FHDraggableTemplateTableView.h"
#include "templates/FHDraggableTableViewContainer.h"
#include "templates/FHDraggableView.h"
#include "templates/FHTemplateDescriptions.h"
#include "templates/QVTemplateHeadersTableView.h"

#include "platform/foundation/Archive.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/ui/Menu.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QSet>
#include <QUrl>

using namespace editortest;

namespace {

class CanvasTest : public EditorTest {};

// Counts the posts of one notification.
class NotificationRecorder {
public:
    // The observer keeps this object's address, so a recorder has to stay where it was made until
    // its destructor removes the observer.
    explicit NotificationRecorder(const QString &name)
    {
        m_token = platform::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [this](const platform::Notification &n) { senders.append(n.sender); });
    }
    ~NotificationRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(m_token); }
    // One entry for each post, in order. The addresses are kept for counting and are not followed,
    // so a sender may be gone by then.
    QList<const void *> senders;

private:
    platform::NotificationCenter::Token m_token = 0;
};

TEST_F(CanvasTest, ShowsVisibleElementsInOrderAndThePageAtPaperSize)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceTemplatePageClass *page = pageOf(t, 0);
    FHInvoiceElementClass *back = addElement(page, FHInvoiceElementClass::Rectangle, QRectF(10, 10, 100, 60), 0);
    FHInvoiceElementClass *hidden = addElement(page, FHInvoiceElementClass::CustomText, QRectF(20, 20, 80, 40), 1);
    // The hidden element lies between the two visible ones, so the front one is expected at place
    // 1 of the views although its order number is 2.
    hidden->setIsHidden(true);
    FHInvoiceElementClass *front = addElement(page, FHInvoiceElementClass::InvoiceNumber, QRectF(30, 30, 250, 22), 2);
    show(t);
    const QList<FHDraggableContainer *> views = canvas()->elementViews();
    ASSERT_EQ(views.size(), 2);
    EXPECT_EQ(views.at(0)->element(), back);
    EXPECT_EQ(views.at(1)->element(), front);
    EXPECT_EQ(views.at(1)->frame(), QRectF(30, 30, 250, 22));
    EXPECT_EQ(canvas()->frame().size(), QSizeF(595, 842));
    EXPECT_EQ(canvas()->rectForPage(1), QRectF(0, 0, 595, 842));
    // A canvas 20 wider and 11 taller puts the page at (10, 5).
    canvas()->setFrameSize(QSizeF(615, 853));
    // The page is centred: (615 - 595) / 2 is 10, and (853 - 842) / 2 is 5.5, of which the half is
    // dropped.
    EXPECT_EQ(canvas()->rectForPage(1), QRectF(10, 5, 595, 842));
}

TEST_F(CanvasTest, AClickSelectsAndTheColumnInspectorFollowsTables)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *text = addElement(pageOf(t, 0), FHInvoiceElementClass::InvoiceDate, QRectF(10, 10, 120, 22), 0);
    FHInvoiceElementClass *items = addElement(pageOf(t, 0), FHInvoiceElementClass::InvoiceItems, QRectF(20, 200, 500, 75), 1);
    // A style other than zero, so that the controller's answer below can be told from a default.
    items->setStyle(3);
    show(t);
    mouse(platform::Event::LeftMouseDown, QPointF(40, 20));
    mouse(platform::Event::LeftMouseUp, QPointF(40, 20));
    EXPECT_TRUE(viewOf(text)->isSelected());
    EXPECT_EQ(controller->headersTableView()->element(), nullptr);
    // This point lies in the table, which covers x 20 to 520 and y 200 to 275, and well below the
    // date, so the selection has to pass from one to the other.
    mouse(platform::Event::LeftMouseDown, QPointF(300, 230));
    mouse(platform::Event::LeftMouseUp, QPointF(300, 230));
    EXPECT_FALSE(viewOf(text)->isSelected());
    EXPECT_TRUE(viewOf(items)->isSelected());
    EXPECT_EQ(controller->headersTableView()->element(), items);
    EXPECT_EQ(controller->selectedTableStyle(), 3);
    // A click on the empty page deselects everything.
    mouse(platform::Event::LeftMouseDown, QPointF(500, 700));
    // The table ends at y 275, so nothing but the page lies under this point.
    mouse(platform::Event::LeftMouseUp, QPointF(500, 700));
    EXPECT_FALSE(viewOf(items)->isSelected());
    EXPECT_EQ(controller->headersTableView()->element(), nullptr);
}

TEST_F(CanvasTest, DraggingMovesWithinTheMarginAndWritesTheFrameAtMouseUp)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *shape = addElement(pageOf(t, 0), FHInvoiceElementClass::Rectangle, QRectF(50, 50, 100, 60));
    show(t);
    mouse(platform::Event::LeftMouseDown, QPointF(60, 60));
    // The pointer moves by (-200, 10). The frame would go to x -150, but it may stand out by 4 at
    // most, so x stops at -4 while y follows from 50 to 60.
    mouse(platform::Event::LeftMouseDragged, QPointF(-140, 70));
    EXPECT_EQ(viewOf(shape)->frame(), QRectF(-4, 60, 100, 60));
    EXPECT_EQ(shape->frame(), QRectF(50, 50, 100, 60)) << "written only when the mouse goes up";
    mouse(platform::Event::LeftMouseUp, QPointF(-140, 70));
    EXPECT_EQ(shape->frame(), QRectF(-4, 60, 100, 60));
    // Far to the right on a canvas 595 wide: x = 595 + 4 - 100.
    drag(QPointF(0, 70), QPointF(2000, 70));
    EXPECT_EQ(shape->frame(), QRectF(499, 60, 100, 60));
}

TEST_F(CanvasTest, ResizingWithAHandleOnceTheViewWasDrawnSelected)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *shape = addElement(pageOf(t, 0), FHInvoiceElementClass::Rectangle, QRectF(50, 50, 100, 60));
    show(t);
    // A press and release at one point selects the shape and leaves its frame alone.
    mouse(platform::Event::LeftMouseDown, QPointF(100, 80));
    mouse(platform::Event::LeftMouseUp, QPointF(100, 80));
    ASSERT_TRUE(viewOf(shape)->isSelected());
    viewOf(shape)->imageOfBounds(); // drawn selected: the handles are known
    ASSERT_EQ(viewOf(shape)->allCornerRects().size(), 8);
    // The top-left handle, dragged 200 right and down: the minimum size.
    drag(QPointF(51, 51), QPointF(251, 251));
    // The opposite corner stays at (150, 110). A move of 200 would turn the rectangle inside out,
    // so it stops at 15 by 15, which puts the origin at (150 - 15, 110 - 15).
    EXPECT_EQ(shape->frame(), QRectF(135, 95, 15, 15));
}

TEST_F(CanvasTest, DeleteKeysHideTheElementWithoutAnUndoStep)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *first = addElement(pageOf(t, 0), FHInvoiceElementClass::Rectangle, QRectF(50, 50, 100, 60), 0);
    FHInvoiceElementClass *second = addElement(pageOf(t, 0), FHInvoiceElementClass::Oval, QRectF(300, 50, 100, 100), 1);
    FHInvoiceElementClass *third = addElement(pageOf(t, 0), FHInvoiceElementClass::InvoiceNumber, QRectF(50, 300, 250, 22), 2);
    show(t);
    context->processPendingChanges();
    // Building the page may have left undo steps; they are cleared so that canUndo() at the end
    // tells of the deletions alone.
    context->undoManager()->removeAllActions();
    const struct {
        FHInvoiceElementClass *element;
        unsigned short key;
    } cases[] = {{first, platform::Event::KeyDelete}, {third, platform::Event::KeyForwardDelete}};
    for (const auto &c : cases) {
        // The centre is taken from the element's frame before each deletion, while its view is
        // still on the canvas to be clicked.
        const QPointF inside = c.element->frame().center();
        mouse(platform::Event::LeftMouseDown, inside);
        mouse(platform::Event::LeftMouseUp, inside);
        key(c.key);
        // No event loop runs in the test, so views given to deleteLater() go when these events are
        // sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(c.element->isHidden());
        EXPECT_EQ(viewOf(c.element), nullptr);
    }
    EXPECT_FALSE(second->isHidden());
    // The oval started with 1 and moves to 0 because the rectangle below it is gone.
    EXPECT_EQ(second->orderNr(), 0) << "the views left are numbered again";
    // Pending changes are taken in before the question, so that an undo step recorded with them
    // would be seen.
    context->processPendingChanges();
    EXPECT_FALSE(context->undoManager()->canUndo());
}

TEST_F(CanvasTest, TheContextMenuRestacksTheViews)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    QList<FHInvoiceElementClass *> elements;
    // Three rectangles of 40 at x 10, 60 and 110 do not overlap; the test looks at their place in
    // the list alone.
    for (int i = 0; i < 3; ++i)
        elements << addElement(pageOf(t, 0), FHInvoiceElementClass::Rectangle, QRectF(10 + 50 * i, 10, 40, 40), i);
    show(t);
    // Reads the stacking from the views, bottom first. The elements' own order numbers are still
    // the old ones until the canvas takes its views down.
    auto order = [this] {
        QList<FHInvoiceElementClass *> list;
        for (FHDraggableContainer *view : canvas()->elementViews())
            list << view->element();
        return list;
    };
    viewOf(elements[0])->sendBackward();
    viewOf(elements[2])->sendForward();
    EXPECT_EQ(order(), elements) << "the ends stay";
    // One step up swaps the middle view with the one above it: 0 1 2 becomes 0 2 1. The calls
    // after this work on from that result, so their order matters.
    viewOf(elements[1])->sendForward();
    EXPECT_EQ(order(), (QList<FHInvoiceElementClass *>{elements[0], elements[2], elements[1]}));
    viewOf(elements[1])->sendBack();
    EXPECT_EQ(order(), (QList<FHInvoiceElementClass *>{elements[1], elements[0], elements[2]}));
    // From 1 0 2 the view goes past both others to the top, which gives 0 2 1 again.
    viewOf(elements[1])->sendFront();
    EXPECT_EQ(order(), (QList<FHInvoiceElementClass *>{elements[0], elements[2], elements[1]}));
    // The order reaches the elements when the canvas takes its views down.
    canvas()->reloadAllSubviews();
    // The views stood as 0 2 1, and the numbers follow the places: element 2 gets 1 and element 1
    // gets 2.
    EXPECT_EQ(elements[2]->orderNr(), 1);
    EXPECT_EQ(elements[1]->orderNr(), 2);
    // The reload made new views, so the view is looked up again here. The menu belongs to the
    // caller, hence the unique_ptr.
    std::unique_ptr<platform::Menu> menu(viewOf(elements[0])->menuForEvent(platform::Event()));
    ASSERT_NE(menu, nullptr);
    // As many entries as there are moves used above: forward, backward, to the front and to the
    // back.
    EXPECT_EQ(menu->numberOfItems(), 4);
}

// Counts the views moved from one parent widget to another.
class ReparentCounter : public QObject {
public:
    // Counts ParentChange events, which Qt sends to a widget after its parent was changed.
    int moves = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange)
            ++moves;
        // The filter watches and lets the event go on to the view.
        return false;
    }
};

TEST_F(CanvasTest, TakingAPageDownMovesNoViewOutOfTheWindowAndKeepsTheStackingOrder)
{
    // Moving a view out of its window walks the window's whole focus chain:
    // done for each view of a big page, that never ended.
    FHInvoiceTemplateClass *t = newTemplate(1);
    // Enough views to make a cost that grows with the square of the page show. The last rectangle
    // lies at (399, 399), so the whole lot fits on the page.
    constexpr int Count = 400;
    QList<FHInvoiceElementClass *> elements;
    for (int i = 0; i < Count; ++i)
        elements << addElement(pageOf(t, 0), FHInvoiceElementClass::Rectangle, QRectF(i % 500, i % 800, 20, 10), i);
    show(t);
    const QList<FHDraggableContainer *> views = canvas()->elementViews();
    ASSERT_EQ(views.size(), Count);
    // The first view goes to the top: the stacking order reaches the elements.
    views.first()->sendFront();
    // The filters go in after sendFront(), so that parent changes from the restacking, if there
    // are any, do not count against the reload.
    ReparentCounter counter;
    for (FHDraggableContainer *view : views)
        view->installEventFilter(&counter);
    canvas()->reloadAllSubviews();
    EXPECT_EQ(counter.moves, 0);
    // The first element went from place 0 to 399 and the other views each moved down by one:
    // element 1 from 1 to 0, the last from 399 to 398.
    EXPECT_EQ(elements.first()->orderNr(), Count - 1);
    EXPECT_EQ(elements.at(1)->orderNr(), 0);
    EXPECT_EQ(elements.last()->orderNr(), Count - 2);
    // These are newly made views, stacked by the numbers just written; the first element on top
    // shows that the order made it to the elements and back.
    ASSERT_EQ(canvas()->elementViews().size(), Count);
    EXPECT_EQ(canvas()->elementViews().last()->element(), elements.first());
}

// Notes which of the events Qt queues for every widget (a polish request when
// it is made, a repaint when it is shown) reached each element view, and how
// many views of a canvas other than `shown` took their polish request.
class QueuedViewEvents : public QObject {
public:
    // `shown` is compared by address, so that views on it can be told from those on another
    // canvas.
    explicit QueuedViewEvents(const FHInvoiceTemplateView *shown) : m_shown(shown)
    {
        // A filter on the application sees the events of every object in its thread, so it also
        // catches views made later on a canvas the test cannot reach.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~QueuedViewEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    // Keyed by the address as a number, because the views are deleted before the test reads this
    // and must not be followed any more.
    QHash<quintptr, QSet<int>> reached;
    int polishedElsewhere = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter is called for each event of the program, so the other types leave before the
        // costlier cast.
        if (event->type() != QEvent::PolishRequest && event->type() != QEvent::UpdateLater)
            return false;
        if (auto *view = dynamic_cast<FHDraggableContainer *>(watched)) {
            reached[quintptr(view)].insert(event->type());
            // The view still has its superview when the event arrives, which is how its canvas is
            // known. Repaint events are not counted here, as an offscreen canvas is not shown.
            if (event->type() == QEvent::PolishRequest && view->superview() != m_shown)
                ++polishedElsewhere;
        }
        // Not swallowed: the view has to receive the event, for the test is about events being
        // delivered before the deletion.
        return false;
    }

private:
    const FHInvoiceTemplateView *m_shown;
};

TEST_F(CanvasTest, TakingAPageDownLeavesNoEventQueuedForItsViews)
{
    // Qt searches its whole queue of posted events for every widget deleted
    // while an event of its is still queued, and the queue holds two for
    // each view of a page built since the event loop last ran: a page closed
    // or reloaded before then would cost the square of its size.
    window->makeKeyAndOrderFront();
    FHInvoiceTemplateClass *t = newTemplate(1);
    constexpr int Count = 300;
    for (int i = 0; i < Count; ++i)
        addElement(pageOf(t, 0), FHInvoiceElementClass::Rectangle, QRectF(i % 500, i % 800, 20, 10), i);
    show(t);
    // A repaint is queued for shown widgets. On a canvas that is not visible the test would wait
    // for events that were never posted.
    ASSERT_TRUE(canvas()->isVisible());
    QList<quintptr> views;
    // The addresses are noted now, since the views are gone after removeAllSubviews().
    for (FHDraggableContainer *view : canvas()->elementViews())
        views.append(quintptr(view));
    ASSERT_EQ(views.size(), Count);
    // No event loop has run since show(), so the events of the new views are still in the queue
    // when the watching begins.
    QueuedViewEvents events(canvas());
    canvas()->removeAllSubviews();
    int wentWithEventsQueued = 0;
    // A view passes when both kinds of event reached it. One with no entry yields an empty set and
    // is counted as well.
    for (quintptr view : std::as_const(views))
        if (events.reached.value(view) != QSet<int>{QEvent::PolishRequest, QEvent::UpdateLater})
            ++wentWithEventsQueued;
    EXPECT_EQ(wentWithEventsQueued, 0);
}

TEST_F(CanvasTest, TheThumbnailsOffscreenCanvasLeavesNoEventQueuedForItsViews)
{
    // The canvas a thumbnail is drawn on builds its views and takes them
    // down again before the event loop runs.
    FHInvoiceTemplateClass *t = newTemplate(1);
    constexpr int Count = 300;
    for (int i = 0; i < Count; ++i)
        addElement(pageOf(t, 0), FHInvoiceElementClass::Rectangle, QRectF(i % 500, i % 800, 20, 10), i);
    show(t);
    // Views of the controller's own canvas do not count for polishedElsewhere, so what is left
    // comes from the canvas the thumbnails are drawn on.
    QueuedViewEvents events(canvas());
    canvas()->updateAllPreviewImages();
    // The template has one page, so one set of 300 offscreen views is built, and each must take
    // its polish request once.
    EXPECT_EQ(events.polishedElsewhere, Count) << "views of the offscreen canvas went with their polish request queued";
}

TEST_F(CanvasTest, OneVisibleTableOfEachKindPerTemplate)
{
    FHInvoiceTemplateClass *t = newTemplate(2);
    FHInvoiceElementClass *hidden = addElement(pageOf(t, 0), FHInvoiceElementClass::InvoiceItems, QRectF(10, 100, 400, 75));
    hidden->setIsHidden(true);
    show(t);
    // A hidden table does not use up the one place for its kind.
    EXPECT_TRUE(canvas()->canAddElementWithTag(FHInvoiceElementClass::InvoiceItems));
    addElement(pageOf(t, 1), FHInvoiceElementClass::InvoiceItems, QRectF(10, 100, 400, 75));
    // A hidden one met first in page order lets nobody past a visible one.
    EXPECT_FALSE(canvas()->canAddElementWithTag(FHInvoiceElementClass::InvoiceItems));
    // The items table on the second page blocks neither a table of another kind nor an element
    // that is no table.
    EXPECT_TRUE(canvas()->canAddElementWithTag(FHInvoiceElementClass::TotalAmounts));
    EXPECT_TRUE(canvas()->canAddElementWithTag(FHInvoiceElementClass::InvoiceNumber));
    const int before = pageOf(t, 0)->relatedObjectCount(QStringLiteral("elements"));
    // The refused call has two ways to go wrong: showing the hidden table again or making a new
    // one. The flag and the count below cover both.
    canvas()->addElementWithTag(FHInvoiceElementClass::InvoiceItems);
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_EQ(pageOf(t, 0)->relatedObjectCount(QStringLiteral("elements")), before);
}

TEST_F(CanvasTest, PaletteClicksBringBackTheHiddenElementAtItsClampedPlace)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *items = addElement(pageOf(t, 0), FHInvoiceElementClass::InvoiceItems, QRectF(20, 200, 400, 75));
    show(t);
    FHDraggableView *item = controller->elementsView()->itemWithTag(FHInvoiceElementClass::InvoiceItems);
    ASSERT_NE(item, nullptr);
    // A palette item is active while a visible element of its type exists, so a click takes the
    // element away and the next one brings it back.
    EXPECT_TRUE(item->isActive());
    item->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(items->isHidden());
    EXPECT_FALSE(item->isActive());
    // The frame is remembered in the template under the element's type when the element is hidden.
    EXPECT_EQ(t->positionWithTag(FHInvoiceElementClass::InvoiceItems), QRectF(20, 200, 400, 75));
    // Replaces the remembered place by one off the page, as it could come from a larger paper.
    t->addPosition(QRectF(-30, 900, 400, 75), FHInvoiceElementClass::InvoiceItems);
    item->click();
    EXPECT_FALSE(items->isHidden());
    ASSERT_NE(viewOf(items), nullptr);
    // Both sides are held to the margin of 4: x goes from -30 to -4, and y from 900 to 842 + 4 -
    // 75 = 771. The size is kept.
    EXPECT_EQ(items->frame(), QRectF(-4, 771, 400, 75));
    EXPECT_TRUE(item->isActive());
    EXPECT_EQ(items->orderNr(), 0);
    // A type without an element comes new, in the middle of the canvas.
    controller->elementsView()->itemWithTag(FHInvoiceElementClass::PageNumber)->click();
    // New elements go on top, so the last view is the one just made.
    FHInvoiceElementClass *number = canvas()->elementViews().constLast()->element();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->type(), FHInvoiceElementClass::PageNumber);
    // Centred, with the half dropped: (595 - 50) / 2 is 272.5 and becomes 272, and (842 - 22) / 2
    // is 410.
    EXPECT_EQ(number->frame(), QRectF(272, 410, 50, 22));
    EXPECT_EQ(number->orderNr(), 1);
}

TEST_F(CanvasTest, DropsPlacePaletteElementsAndPictures)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    show(t);
    // Builds what a palette drag carries: the element type as decimal text under the palette's own
    // data type. takeMimeData() gives the object away, so the unique_ptr frees it after the drop.
    auto dropOf = [](int type) {
        platform::Pasteboard pasteboard;
        pasteboard.declareTypes({FHInvoiceTemplateView::ElementsDragType}, nullptr);
        pasteboard.setData(QByteArray::number(type), FHInvoiceTemplateView::ElementsDragType);
        return std::unique_ptr<QMimeData>(pasteboard.takeMimeData());
    };
    // At the right edge the element stays whole on the canvas.
    ASSERT_TRUE(canvas()->performDragOperation(dropOf(FHInvoiceElementClass::InvoiceDate).get(), QPointF(590, 5)));
    // Centred on the pointer, 120 by 22 would start at (530, -6). It is pushed back to x 595 - 120
    // = 475 and y 0, without the margin of 4 that dragging allows.
    EXPECT_EQ(canvas()->elementViews().constLast()->element()->frame(), QRectF(475, 0, 120, 22));
    ASSERT_TRUE(canvas()->performDragOperation(dropOf(FHInvoiceElementClass::TotalAmounts).get(), QPointF(300, 300)));
    // The same drop a second time is turned down, as a visible totals table is there by now.
    EXPECT_FALSE(canvas()->performDragOperation(dropOf(FHInvoiceElementClass::TotalAmounts).get(), QPointF(300, 300)));
    // A picture file of 300 x 200 dropped at (400, 300).
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = m_dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(picture.save(path));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    ASSERT_TRUE(canvas()->performDragOperation(&files, QPointF(400, 300)));
    FHInvoiceElementClass *image = canvas()->elementViews().constLast()->element();
    EXPECT_EQ(image->type(), FHInvoiceElementClass::ImageElement);
    // The picture keeps its size in pixels and is centred on the pointer: 400 - 150 is 250 and 300
    // - 100 is 200.
    EXPECT_EQ(image->frame(), QRectF(250, 200, 300, 200));
    EXPECT_TRUE(image->imageToDraw().isValid());
    // Picture data decoded by the drop.
    QMimeData data;
    data.setImageData(picture);
    ASSERT_TRUE(canvas()->performDragOperation(&data, QPointF(100, 100)));
    // Pictures may hang over the edge, unlike the palette's elements: 100 - 150 gives x -50, and
    // it stays so.
    EXPECT_EQ(canvas()->elementViews().constLast()->element()->frame(), QRectF(-50, 0, 300, 200));
}

TEST_F(CanvasTest, PasteLandsFivePointsFromTheCopiedElementEveryTime)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *copied = addElement(pageOf(t, 0), FHInvoiceElementClass::Oval, QRectF(100, 100, 80, 80));
    show(t);
    // The copy holds a description of the element with its frame at (100, 100). Pasting does not
    // change it, so the second paste lands where the first did instead of 5 further on.
    viewOf(copied)->copy();
    canvas()->paste();
    canvas()->paste();
    const QList<FHDraggableContainer *> views = canvas()->elementViews();
    ASSERT_EQ(views.size(), 3);
    // Place 0 is the original; the pasted views lie above it.
    for (int i : {1, 2}) {
        EXPECT_EQ(views.at(i)->element()->frame(), QRectF(105, 105, 80, 80));
        EXPECT_EQ(views.at(i)->element()->type(), FHInvoiceElementClass::Oval);
    }
    QVariantMap sizeless = copied->getDescriptionDict();
    sizeless.remove(QStringLiteral("frame"));
    canvas()->addElementFromDict(sizeless);
    // Without a frame the oval starts from (0, 0) with a size of 100 by 100, not the 80 by 80 of
    // the copied one, and is then moved by the usual 5.
    EXPECT_EQ(canvas()->elementViews().constLast()->element()->frame(), QRectF(5, 5, 100, 100));
}

TEST_F(CanvasTest, AHostileClipboardPayloadChangesNothing)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    addElement(pageOf(t, 0), FHInvoiceElementClass::InvoiceItems, QRectF(10, 100, 400, 75));
    show(t);
    context->processPendingChanges();
    // The count is taken from the page's relation, not from the views, so an element added without
    // a view would be noticed too.
    const int before = pageOf(t, 0)->relatedObjectCount(QStringLiteral("elements"));
    QVariantMap table;
    table.insert(QStringLiteral("type"), FHInvoiceElementClass::InvoiceItems);
    // This description is well formed. It is refused because the page already shows an items
    // table, not because it cannot be read.
    table.insert(QStringLiteral("frame"), QStringLiteral("{{0, 0}, {10, 10}}"));
    QVariantMap unknown;
    // Names another entity; what is made is still a template element, as the checks at the end of
    // the test show.
    unknown.insert(QStringLiteral("entity"), QStringLiteral("Preferences"));
    unknown.insert(QStringLiteral("type"), QStringLiteral("drop table"));
    const QList<QByteArray> payloads = {
        QByteArray("not an archive at all"),
        QByteArray(),
        platform::Archive::encode(QVariant(QStringLiteral("a text, no dictionary"))),
        FHTemplateDescriptions::archivedDescription(table), // a second items table
        platform::Archive::encode(QVariantList{1, 2, 3}),
    };
    for (const QByteArray &payload : payloads) {
        platform::Pasteboard pasteboard;
        pasteboard.declareTypes({FHTemplateDescriptions::ElementCopyType}, nullptr);
        pasteboard.setData(payload, FHTemplateDescriptions::ElementCopyType);
        // The clipboard takes over the mime data, so nothing here frees it.
        QGuiApplication::clipboard()->setMimeData(pasteboard.takeMimeData());
        canvas()->paste();
        context->processPendingChanges();
        EXPECT_EQ(pageOf(t, 0)->relatedObjectCount(QStringLiteral("elements")), before) << payload.left(20).toStdString();
    }
    // Unknown keys and values of the wrong kind are dropped.
    canvas()->addElementFromDict(unknown);
    FHInvoiceElementClass *pasted = canvas()->elementViews().constLast()->element();
    // The text is no usable type, so the element keeps type 0. It also has no frame and gets 150
    // by 80 at the offset of 5.
    EXPECT_EQ(pasted->type(), 0);
    EXPECT_EQ(pasted->frame(), QRectF(5, 5, 150, 80));
}

TEST_F(CanvasTest, ThreeBackgroundChangesRenderAllPagesOnce)
{
    // Holds the postponed work until runAll(), so the test decides when the thumbnails are drawn.
    FakeScheduler scheduler;
    FHInvoiceTemplateClass *t = newTemplate(3);
    show(t);
    context->processPendingChanges();
    context->undoManager()->removeAllActions();
    NotificationRecorder renders(FHTemplateNotifications::NeedsReloadInvoiceStylesMenu);
    canvas()->changeBackground1(platform::Color::fromBytes(200, 0, 0));
    canvas()->swapBackgroundGradientColors(); // two requests
    // One request from the first colour and two from the swap, still waiting.
    EXPECT_EQ(canvas()->pendingUpdates(), 3);
    EXPECT_TRUE(renders.senders.isEmpty());
    scheduler.runAll();
    // The three requests end in a single post, though three pages are drawn.
    EXPECT_EQ(renders.senders.size(), 1);
    EXPECT_EQ(canvas()->pendingUpdates(), 0);
    for (FHInvoiceTemplatePageClass *page : t->getSortedPages()) {
        const platform::Image thumbnail = platform::Image::fromData(page->valueForKey(QStringLiteral("previewImageData")).toByteArray());
        ASSERT_TRUE(thumbnail.isValid());
        // The page is scaled to a height of 90: 595 * 90 / 842 is about 63.6, cut to 63.
        EXPECT_EQ(thumbnail.size(), QSizeF(63, 90));
    }
    // The red was set as the first background colour, and the swap moved it to the second.
    EXPECT_EQ(t->bgColor2().toQColor(), QColor(200, 0, 0));
    // The colours were one change each; the thumbnails none.
    int steps = 0;
    // Undoes until nothing is left, to count the steps. Thumbnails stored with undo for the three
    // pages could take it past the limit.
    while (context->undoManager()->canUndo()) {
        context->undoManager()->undo();
        ++steps;
    }
    EXPECT_LE(steps, 3);
}

TEST_F(CanvasTest, APageThumbnailIsStoredWithoutUndo)
{
    FHInvoiceTemplateClass *t = newTemplate(2);
    FHInvoiceElementClass *shape = addElement(pageOf(t, 1), FHInvoiceElementClass::Rectangle, QRectF(50, 50, 100, 60));
    show(t);
    // The canvas shows the selected page, so the shape on the second page has a view from here on.
    controller->pagesTableView()->selectRow(1);
    ASSERT_NE(viewOf(shape), nullptr);
    context->processPendingChanges();
    context->undoManager()->removeAllActions();
    NotificationRecorder cover(FHTemplateNotifications::NeedsReloadInvoiceStylesMenu);
    // The view stands for the page it lies on: the second page's thumbnail is stored and the first
    // page's stays empty.
    canvas()->updatePreviewImage(viewOf(shape));
    context->processPendingChanges();
    EXPECT_FALSE(context->undoManager()->canUndo());
    EXPECT_FALSE(pageOf(t, 1)->valueForKey(QStringLiteral("previewImageData")).toByteArray().isEmpty());
    EXPECT_TRUE(pageOf(t, 0)->valueForKey(QStringLiteral("previewImageData")).toByteArray().isEmpty());
    EXPECT_TRUE(cover.senders.isEmpty()) << "only the first page is the cover";
    // A notice from a view of another canvas renders nothing.
    FHInvoiceTemplateView other(QRectF(0, 0, 595, 842));
    auto *stranger = new FHDraggableContainer(QRectF(0, 0, 10, 10));
    other.addSubview(stranger);
    // Clears the thumbnail drawn above, so that a new one would show up in the check.
    pageOf(t, 1)->setValueForKey(QVariant(), QStringLiteral("previewImageData"));
    canvas()->updatePreviewImage(stranger);
    EXPECT_TRUE(pageOf(t, 1)->valueForKey(QStringLiteral("previewImageData")).toByteArray().isEmpty());
}

TEST_F(CanvasTest, PagesReorderAsTheExamplesSay)
{
    // `above` counts rows before the page is taken out. Moving 0 above 3 therefore ends at row 2
    // (BCAD), and above 4 at row 3 (BCDA); moving 3 up above 1 needs no correction and ends at row
    // 1 (ADBC).
    const struct {
        int from;
        int above;
        QString order;
        int selected;
    } cases[] = {{0, 3, QStringLiteral("BCAD"), 2}, {3, 1, QStringLiteral("ADBC"), 1}, {0, 4, QStringLiteral("BCDA"), 3}};
    for (const auto &c : cases) {
        FHInvoiceTemplateClass *t = newTemplate(4);
        // One element for each page, whose style 0 to 3 serves as the page's letter, A to D. It
        // moves along with the page, while the tags are given anew.
        for (int i = 0; i < 4; ++i)
            addElement(pageOf(t, i), FHInvoiceElementClass::CustomText, QRectF(0, 0, 10, 10))->setStyle(i);
        show(t);
        ASSERT_TRUE(canvas()->validatePageDrop(c.from, c.above, false));
        ASSERT_TRUE(canvas()->movePage(c.from, c.above));
        QString order;
        const QString names = QStringLiteral("ABCD");
        QList<qint64> tags;
        for (FHInvoiceTemplatePageClass *page : t->getSortedPages()) {
            order += names.at(page->getSortedElements().constFirst()->style());
            tags << page->tag();
        }
        EXPECT_EQ(order, c.order);
        // Tags follow the places after the move, without gaps.
        EXPECT_EQ(tags, (QList<qint64>{0, 1, 2, 3}));
        EXPECT_EQ(controller->pagesTableView()->selectedRow(), c.selected);
    }
    // Row 1 dropped above itself or above row 2 would stay where it is, so both are refused. These
    // checks run on the four pages of the last case.
    EXPECT_FALSE(canvas()->validatePageDrop(1, 1, false));
    EXPECT_FALSE(canvas()->validatePageDrop(1, 2, false));
    EXPECT_TRUE(canvas()->validatePageDrop(1, 0, false));
    // The same move as in the line before, refused because of the last argument alone.
    EXPECT_FALSE(canvas()->validatePageDrop(1, 0, true));
}

TEST_F(CanvasTest, PageDropsComeOnlyFromTheListWithARowInRange)
{
    FHInvoiceTemplateClass *t = newTemplate(3);
    show(t);
    // The payload is the row of the dragged page as decimal text.
    auto dragOf = [](const QByteArray &row) {
        platform::Pasteboard pasteboard;
        pasteboard.declareTypes({FHInvoiceTemplateView::PageDragType}, nullptr);
        pasteboard.setData(row, FHInvoiceTemplateView::PageDragType);
        return std::unique_ptr<QMimeData>(pasteboard.takeMimeData());
    };
    QObject stranger;
    // Row 0 to the end is a proper move, so it is the source that gets these two drops refused:
    // another object, and none.
    EXPECT_FALSE(canvas()->acceptPageDrop(dragOf("0").get(), &stranger, 3));
    EXPECT_FALSE(canvas()->acceptPageDrop(dragOf("0").get(), nullptr, 3));
    // Rows 0 to 2 exist. The four payloads are one past the end, below zero, no number, and a
    // number too large for 32 bits.
    for (const QByteArray &row : {QByteArray("3"), QByteArray("-1"), QByteArray("x"), QByteArray("99999999999")})
        EXPECT_FALSE(canvas()->acceptPageDrop(dragOf(row).get(), controller->pagesTableView(), 1)) << row.toStdString();
    EXPECT_EQ(canvas()->numberOfPageRows(), 3);
    // With the list as source and a row in range the drop is taken, so the refusals above are not
    // due to the way the data was packed.
    EXPECT_TRUE(canvas()->acceptPageDrop(dragOf("2").get(), controller->pagesTableView(), 0));
}

TEST_F(CanvasTest, DeletingPagesNeverTheLast)
{
    FHInvoiceTemplateClass *t = newTemplate(3);
    show(t);
    FHInvoicePagesTableView *list = controller->pagesTableView();
    FHInvoiceTemplatePageClass *second = pageOf(t, 1);
    list->selectRow(2);
    canvas()->removeSelectedPage();
    EXPECT_EQ(canvas()->numberOfPageRows(), 2);
    // The removed page was the last row, so the selection moves up to the new last one.
    EXPECT_EQ(list->selectedRow(), 1);
    list->selectRow(0);
    canvas()->removeSelectedPage();
    EXPECT_EQ(canvas()->numberOfPageRows(), 1);
    EXPECT_EQ(list->selectedRow(), 0);
    // Row 0 stays selected, and the former second page has moved up into it.
    EXPECT_EQ(canvas()->selectedPage(), second);
    canvas()->removeSelectedPage();
    // The one page left is not removed.
    EXPECT_EQ(canvas()->numberOfPageRows(), 1);
    // The title follows the row: this page was made as the second one.
    EXPECT_EQ(canvas()->titleForPageRow(0), QStringLiteral("Page 1"));
}

TEST_F(CanvasTest, CopiedPagesArriveWithTheirElementsInAnotherTemplate)
{
    FHInvoiceTemplateClass *source = newTemplate(1, QStringLiteral("A"));
    addElement(pageOf(source, 0), FHInvoiceElementClass::Oval, QRectF(1, 2, 30, 40));
    addElement(pageOf(source, 0), FHInvoiceElementClass::InvoiceNumber, QRectF(5, 6, 250, 22), 1);
    FHInvoiceTemplateClass *target = newTemplate(3, QStringLiteral("B"));
    show(source);
    // The copy has to outlast the change of template, as the next lines show another one before
    // pasting.
    canvas()->copyPage();
    show(target);
    controller->pagesTableView()->selectRow(1);
    canvas()->pastePage();
    context->processPendingChanges();
    ASSERT_EQ(target->getSortedPages().size(), 4);
    // The paste goes below the selected row 1, so the new page is at row 2 and the old third page
    // at row 3.
    FHInvoiceTemplatePageClass *pasted = pageOf(target, 2);
    EXPECT_EQ(pasted->getSortedElements().size(), 2);
    EXPECT_EQ(controller->pagesTableView()->selectedRow(), 2);
    QList<qint64> tags;
    for (FHInvoiceTemplatePageClass *page : target->getSortedPages())
        tags << page->tag();
    // The pages after the pasted one are numbered on: the old third page goes from 2 to 3.
    EXPECT_EQ(tags, (QList<qint64>{0, 1, 2, 3}));
}

TEST_F(CanvasTest, TablesShowSampleRowsAndKeepTheWidthsOfKeptColumns)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *items = addElement(pageOf(t, 0), FHInvoiceElementClass::InvoiceItems, QRectF(20, 200, 412, 112));
    QStringList shown = {QStringLiteral("_description_"), QStringLiteral("_quantity_"), QStringLiteral("_unitprice_"),
                         QStringLiteral("_cost_")};
    // Four visible columns of 100 fill the table's width of 400, so no widths need fitting at the
    // start.
    for (FHInvoiceTemplateColumnClass *column : items->getColsArray()) {
        column->setVisible(shown.contains(column->colID()));
        column->setWidth(100);
    }
    show(t);
    auto *container = dynamic_cast<FHDraggableTableViewContainer *>(viewOf(items));
    ASSERT_NE(container, nullptr);
    FHDraggableTemplateTableView *table = container->tableView();
    ASSERT_EQ(table->columns().size(), 4);
    // The container is 412 by 112 and the table 12 less each way.
    EXPECT_EQ(table->frame().size(), QSizeF(400, 100));
    // The arguments are column and row. Row 0 is the header, so the first sample item is in row 1.
    EXPECT_EQ(table->objectValue(0, 1).string(), QStringLiteral("Item 1"));
    EXPECT_EQ(table->objectValue(0, 2).string(), QStringLiteral("Item 2"));
    EXPECT_EQ(table->objectValue(1, 1).string(), QStringLiteral("0.00"));
    EXPECT_TRUE(table->objectValue(0, 0).attributesAt(0).font.isBold());
    table->setColumnWidth(1, 80);
    // The width is read back instead of taken to be 80, because the test is about reload() leaving
    // it alone.
    const double kept = table->columns().at(1).width;
    table->reload();
    EXPECT_EQ(table->columns().at(1).width, kept) << "a kept column keeps its width";
    // Hiding removes it; showing it again takes its stored width.
    FHInvoiceTemplateColumnClass *quantity = table->columnWithIdentifier(QStringLiteral("_quantity_"));
    quantity->setVisible(false);
    table->reload();
    EXPECT_EQ(table->columns().size(), 3);
    // Changed while the column is hidden. A stored width of 3 is too narrow to use, so the column
    // comes back with 80 instead.
    quantity->setWidth(3);
    quantity->setVisible(true);
    table->reload();
    ASSERT_EQ(table->columns().size(), 4);
    // The column returns to its old place, second, and not to the end.
    EXPECT_EQ(table->columns().at(1).identifier, QStringLiteral("_quantity_"));
    EXPECT_EQ(table->columns().at(1).width, 80) << "a fifth of the holder's 400";
    // Dragging the first column's edge 20 to the right.
    const double first = table->columns().at(0).width;
    const double second = table->columns().at(1).width;
    // The first column's right edge lies at x `first`, so this position moves it by 20. The
    // neighbour gives up the same 20, and the table's total width stays.
    table->dragColumnEdge(0, first + 20);
    EXPECT_EQ(table->columns().at(0).width, first + 20);
    EXPECT_EQ(table->columns().at(1).width, second - 20);
    // The new width is also in the column's record, where a later showing of the table can find
    // it.
    EXPECT_EQ(table->columnWithIdentifier(QStringLiteral("_description_"))->width(), first + 20);
    // Right alignment of the selected column is stored in its record.
    table->selectColumn(0);
    table->setAlignment(platform::TextAlignment::Right);
    EXPECT_EQ(table->columnWithIdentifier(QStringLiteral("_description_"))->getColumnAttributes().alignment,
              platform::TextAlignment::Right);
}

} // namespace
