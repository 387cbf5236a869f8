// The sample document drawn offscreen: one project's item list with open
// and invoiced lines and a running timer, and the document window on the
// inventory screen. The pictures are kept for a look.

#include "tests/app/SampleDocumentFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include "app/QVGroupsController.h"
#include "controls/QVQuantityField.h"
#include "kit/QVImageToggleButton.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/ScrollView.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVInventoryView.h"
#include "screens/projects/QVProjectView.h"
#include "screens/projects/QVProjectViewItem.h"
#include "screens/projects/QVTimersPool.h"
#include "templates/FHStockTemplates.h"
#include "templates/FHTemplateClasses.h"

#include <QDir>
#include <QWindow>
#include <QImage>

namespace {

// Both pictures go through here, so they land in the one folder the test support chooses.
QString shotPath(const QString &name)
{
    return testsupport::ScreenshotFolder::filePath(name);
}

// Showing a window takes effect through the event loop, so a grab straight after show() could
// catch it unpainted. The wait ends after 50 rounds even if the window is never exposed, so it
// cannot hang.
void settleWindow(platform::Window *window)
{
    // windowHandle() can still be null before the window has its native counterpart, so it is
    // tested before isExposed().
    for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
    // One more round for what the exposure or the last change has queued. On a window already
    // exposed this is the only round, which is how the later calls use it.
    QCoreApplication::processEvents();
}

// Adds to the sample document the one cleanup these tests need: the shared timer pool.
class ProjectItemListScreenshotTest : public SampleDocumentFixture {
protected:
    void TearDown() override
    {
        // The pool outlives the document, so its timers must stop before the base takes the
        // document down.
        QVTimersPool::sharedInstance()->stopTimers();
        SampleDocumentFixture::TearDown();
    }
};

// Counts the rows of the list, checks the running row, and then takes the picture with the first
// row selected.
TEST_F(ProjectItemListScreenshotTest, AProjectsLinesWithInvoicedOnesAndARunningTimer)
{
    QVDatabase *database = document->database();
    QList<QVProject *> projects = database->getProjects();
    ASSERT_FALSE(projects.isEmpty());
    // Picks the project with the most lines for a full picture. The comparison is strict, so the
    // earliest one wins a tie.
    QVProject *project = projects.first();
    for (QVProject *p : projects)
        if (p->items().size() > project->items().size())
            project = p;
    // Two more lines: one timed and running, one already invoiced.
    QVTimer *running = database->createTimer();
    running->setSku(QStringLiteral("T-100"));
    running->setName(QStringLiteral("On-site work"));
    running->setPrice(platform::Decimal(85));
    // 5430 seconds are 1:30 and 30 seconds over; the odd half minute matters for the tick further
    // down.
    running->setSecondsIntegerValue(5430);
    running->setProject(project);
    QVTimer *billed = database->createTimer();
    billed->setSku(QStringLiteral("T-099"));
    billed->setName(QStringLiteral("Survey"));
    billed->setPrice(platform::Decimal(85));
    billed->setSecondsIntegerValue(3600);
    billed->setProject(project);
    QVInvoice *invoice = database->createInvoice();
    // Having an invoice is what moves a line from the open ones to the invoiced ones.
    billed->setInvoice(invoice);
    QVTimersPool::sharedInstance()->addTimer(running);

    auto *window = new platform::Window(QRectF(80, 80, 1000, 420));
    // The window is freed when the test body ends, before TearDown, so the list goes while its
    // document still exists.
    std::unique_ptr<platform::Window> owner(window);
    QVProjectView *list = nullptr;
    // Returns the outer view to put into the window and hands out the list inside it through the
    // last argument.
    platform::View *view = QVProjectView::viewWithList(QRectF(0, 0, 1000, 420), document, &list);
    window->setContentView(view);
    window->show();
    settleWindow(window);
    list->setProject(project);
    list->selectRowIndexes({0}, false);
    settleWindow(window);

    int open = 0;
    int billedCount = 0;
    // The conditional yields the counter itself, so the increment reaches one of the two
    // variables. The sample's own lines are counted too, hence no fixed numbers.
    for (QVItem *line : project->items())
        ++(line->invoice() ? billedCount : open);
    EXPECT_EQ(list->displayItems().size(), open);
    EXPECT_EQ(list->invoicedItems().size(), billedCount);
    // The two ones are the blank row for a new line and the toggle row, between the open and the
    // invoiced lines.
    EXPECT_EQ(list->numberOfRowsInTableView(list), open + 1 + 1 + billedCount);
    EXPECT_EQ(list->archiveLine()->labelText(), QStringLiteral("Hide invoiced items (%1)").arg(billedCount));
    const qsizetype row = list->displayItems().indexOf(platform::StoreValues::fromObject(running));
    ASSERT_GE(row, 0);
    QVProjectViewItem *timerRow = list->itemAtRow(int(row));
    ASSERT_NE(timerRow, nullptr);
    EXPECT_EQ(timerRow->control()->state(), platform::Button::OnState);
    EXPECT_FALSE(timerRow->control()->isHidden());

    // A tick elsewhere shows in the row at once.
    running->setSecondsIntegerValue(5430 + 20 * 9);
    // Delivers the change to the row now instead of at the next turn of the event loop. 5430 + 180
    // is 5610 seconds, or 93.5 minutes, shown as 1:33 with the half minute dropped.
    database->context()->processPendingChanges();
    EXPECT_EQ(timerRow->quantity()->field()->text(), QStringLiteral("1:33"));
    settleWindow(window);

    // A fixed pixel format gives the colour check below plain red, green and blue values.
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shot.save(shotPath(QStringLiteral("billwright-project-items.png"))));
    // The selected row is drawn in the selection colour.
    const QRectF first = list->convertRectToView(list->rectOfRow(0), nullptr);
    // The picture is in device pixels and the frame in points: a 2000 pixel picture of a 1000
    // point window gives 2, and the sampled point is scaled by it.
    const double scale = shot.width() / window->frame().width();
    const QRgb pixel = shot.pixel(int((first.x() + 8) * scale), int((first.y() + 20) * scale));
    EXPECT_EQ(qRed(pixel), 237);
    EXPECT_EQ(qGreen(pixel), 242);
    EXPECT_EQ(qBlue(pixel), 247);
}

// Uses the document's own window and reaches the inventory through the groups controller, the way
// the screen is normally switched.
TEST_F(ProjectItemListScreenshotTest, TheInventoryScreenOfTheSample)
{
    QVWindow *window = document->mainWindow();
    ASSERT_NE(window, nullptr);
    window->setFrame(QRectF(60, 60, 1100, 560));
    window->show();
    document->groupsController()->selectInventory();
    settleWindow(window);
    QVInventoryController *controller = document->inventoryController();
    QVInventoryView *list = controller->inventoryView();
    EXPECT_EQ(list->displayItems().size(), document->database()->getInventories().size());
    // An empty inventory has no row 0 to select; the picture is then taken without a selection.
    if (!list->displayItems().isEmpty())
        list->selectRowIndexes({0}, false);
    settleWindow(window);
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shot.save(shotPath(QStringLiteral("billwright-inventory.png"))));
    // Proves that the picture shows this list and not another screen, since the list could hold
    // its items without being in the window.
    EXPECT_TRUE(list->isDescendantOf(window->contentView()));
}

} // namespace
