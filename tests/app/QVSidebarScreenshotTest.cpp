// The document window of the sample document, drawn offscreen: the sidebar's
// rows with their texts, icons and overdue markers, and the bottom bar as
// the invoices screen fills it.

#include "SampleDocumentFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "app/QVSearchable.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVStatusBarView.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "platform/ui/TabView.h"
#include "platform/ui/TextField.h"

#include <QDir>
#include <QImage>

namespace {

using Item = QVGroupsController::Item;

// The invoices screen's categories, as its list offers them.
class InvoiceList : public platform::View, public QVSearchable {
public:
    std::optional<QStringList> searchCategories() const override
    {
        return QStringList{QStringLiteral("All"), QStringLiteral("Invoice ID"), QStringLiteral("Invoice Client"),
                           QStringLiteral("Invoice Purchase Order")};
    }
    void doSearch(QVStatusBarSearchButton *) override {}
};

bool reddish(QRgb p)
{
    return qRed(p) > 150 && qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60;
}

int reddishPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && reddish(image.pixel(x, y)))
                ++count;
    return count;
}

// How far the pixels of the area stray from one colour.
int strayFrom(const QImage &image, const QRect &area, QRgb colour)
{
    int worst = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            worst = std::max(worst, std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour))
                                        + std::abs(qBlue(p) - qBlue(colour)));
        }
    return worst;
}

class SidebarScreenshotTest : public SampleDocumentFixture {
protected:
};

TEST_F(SidebarScreenshotTest, TheSampleDocumentsWindowShowsItsScreensAndOpenProjects)
{
    QVWindow *window = document->mainWindow();
    QVGroupsController *groups = document->groupsController();
    QVGroupsOutlineView *outline = window->groupsOutlineView();
    // One project of the sample's client is late.
    QVProject *late = document->database()->createProject();
    late->setName(QStringLiteral("Label reprint"));
    late->setStatus(QVProjectStatusActive);
    late->setDueDate(platform::now().addingSeconds(-5 * 86400));
    // The sample's own projects are due when it was built (one by default,
    // with no date of its own): a build a day old would make them late too.
    for (QVProject *project : document->database()->getProjects())
        if (project != late)
            project->setDueDate(platform::now().addingSeconds(30 * 86400));
    document->preferences()->setGroupsExpandedProjects(true);
    window->setFrame(QRectF(60, 60, 1000, 660));
    window->show();
    window->makeKeyWindow();
    groups->reloadGroups();
    groups->selectInvoices();
    window->makeFirstResponder(outline);

    // The bar as the invoices screen fills it.
    QVStatusBarController *bar = document->statusBarController();
    InvoiceList list;
    bar->setSearchEnabled(true);
    bar->searchButton()->setTarget(&list);
    bar->setLeftViewsCenterViewsRightViews({}, {},
                                           {bar->addButton(), bar->payButton(), bar->sendButton(), bar->printButton(),
                                            bar->previewButton(), bar->styleButton()});
    bar->payButton()->setDisabled(true);

    const QStringList expected = {
        QStringLiteral("MANAGE"),
        QStringLiteral("Invoices"),
        QStringLiteral("Recurring"),
        QStringLiteral("Inventory"),
        QStringLiteral("Clients"),
        QStringLiteral("Projects"),
        QStringLiteral("Brightline website"),
        QStringLiteral("Harbor Coffee brand refresh"),
        QStringLiteral("Label reprint"),
        QStringLiteral("Portrait session"),
        QStringLiteral("Reports"),
    };
    QStringList texts;
    for (int row = 0; row < outline->numberOfRows(); ++row) {
        const Item item = outline->itemAtRow(row);
        QVGroupsCell cell;
        groups->outlineViewWillDisplayCellForTableColumnItem(outline, &cell, 0, item);
        texts.append(item.isHeader() ? cell.titleText()
                                     : groups->outlineViewObjectValueForTableColumnByItem(outline, 0, item).toString());
        // No count badge ever shows.
        EXPECT_EQ(cell.count(), 0) << row;
    }
    EXPECT_EQ(texts, expected);

    QCoreApplication::processEvents();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = testsupport::ScreenshotFolder::filePath(QStringLiteral("billwright-sidebar-window.png"));
    EXPECT_TRUE(shot.save(path));
    const double scale = shot.width() / window->frame().width();

    auto inShot = [&](const QRectF &inOutline) {
        const QRectF r = outline->convertRectToView(inOutline, nullptr);
        return QRect(int(r.x() * scale), int(r.y() * scale), int(r.width() * scale), int(r.height() * scale));
    };
    // The overdue marker shows on the late project alone.
    for (int row = 6; row <= 9; ++row) {
        const QRectF cell = outline->frameOfCellAtRow(row);
        const QRect marker = inShot(QRectF(cell.right() - 27, cell.y() + 2, 14, 14));
        const bool isLate = outline->itemAtRow(row).project == late;
        if (isLate)
            EXPECT_GT(reddishPixels(shot, marker), 20) << texts.value(row).toStdString();
        else
            EXPECT_EQ(reddishPixels(shot, marker), 0) << texts.value(row).toStdString();
    }
    // Where a badge would be, unselected rows show only the sidebar's colour.
    const QRgb sidebar = qRgb(234, 238, 243);
    for (const QString &group : {QStringLiteral("Recurring"), QStringLiteral("Projects")}) {
        const int row = outline->rowForItem(Item::group(group));
        const QRectF cell = outline->frameOfCellAtRow(row);
        const QRect badge = inShot(QRectF(cell.right() - 7 - 24, cell.y() + 3, 24, 13));
        EXPECT_LE(strayFrom(shot, badge, sidebar), 6) << group.toStdString();
    }
    // The selected row's bar is blue; the bottom bar lies under everything.
    const QRect selected = inShot(outline->rectOfRow(1).adjusted(4, 4, -4, -4));
    const QRgb selection = shot.pixel(selected.topLeft());
    EXPECT_GT(qBlue(selection), qRed(selection) + 60);
    const QRectF barFrame = window->statusBarView()->convertRectToView(window->statusBarView()->bounds(), nullptr);
    EXPECT_NEAR(barFrame.bottom(), window->frame().height(), 0.5);
    EXPECT_EQ(barFrame.height(), QVWindow::BottomBarHeight);
    EXPECT_EQ(bar->addButton()->convertRectToView(bar->addButton()->bounds(), nullptr).right(), 1000 - 30);
}

} // namespace
