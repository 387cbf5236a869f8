// The projects screen of the sample document, drawn offscreen: the grid of
// tiles, the table and one project's info tab, with their texts read back
// from the views and pictures kept for a look.

#include "tests/app/SampleDocumentFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include "app/QVGroupsController.h"
#include "controls/QVBlueTextField.h"
#include "kit/QVGridViewItem.h"
#include "kit/QVViewButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTableView.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "screens/projects/QVProjectGridView.h"
#include "screens/projects/QVProjectGridViewItem.h"
#include "screens/projects/QVProjectInfoTopView.h"
#include "screens/projects/QVProjectTableView.h"
#include "screens/projects/QVProjectTableViewCell.h"
#include "screens/projects/QVProjectTitleView.h"
#include "screens/projects/QVProjectView.h"
#include "model/QVItem.h"
#include "screens/projects/QVProjectsController.h"
#include "templates/FHStockTemplates.h"
#include "templates/FHTemplateClasses.h"

#include <QDir>
#include <QImage>
#include <QWindow>

namespace {

class ProjectsScreenshotTest : public SampleDocumentFixture {
protected:
    void SetUp() override
    {
        SampleDocumentFixture::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so this check keeps
        // the lines below from using a document that was not made.
        if (HasFatalFailure())
            return;
        window = document->mainWindow();
        projects = document->projectsController();
        window->setFrame(QRectF(60, 60, 1180, 720));
        window->show();
        window->makeKeyWindow();
        // Waits for the platform window to be exposed, for at most 50 rounds of events. A window
        // still unexposed by then fails nothing here; the test simply goes on.
        for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents();
    }
    QImage shoot(const QString &name)
    {
        settle();
        // grab() renders the widget itself, so the picture does not depend on what lies over the
        // window on the screen. Format_RGB32 drops the alpha channel.
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shot.save(testsupport::ScreenshotFolder::filePath(name)));
        return shot;
    }
    // Chooses the mode through the stored preference: first the value, with undo registration off
    // around it so that the switch leaves no undo step, then the selection of the projects group,
    // which brings up the screen in that mode.
    void showMode(bool table)
    {
        QVDatabase *database = document->database();
        database->disableUndoRegistration();
        document->preferences()->setTableViewInProjects(table);
        database->enableUndoRegistration();
        document->groupsController()->selectProjects();
        settle();
    }
    QStringList openProjectNames() const
    {
        QStringList names;
        // A project without a status is compared as 0, so it counts as open unless 0 is the closed
        // value.
        for (QVProject *project : document->database()->getProjects())
            if (project->status().value_or(0) != QVProjectStatusClosed)
                names.append(project->name());
        return names;
    }

    QVWindow *window = nullptr;
    QVProjectsController *projects = nullptr;
};

TEST_F(ProjectsScreenshotTest, TheGridTheTableAndAnInfoTabShowTheSamplesProjects)
{
    const QStringList open = openProjectNames();
    // Without an open project the name comparisons below would pass on empty lists and prove
    // nothing.
    ASSERT_FALSE(open.isEmpty());

    // The grid: one tile per open project, in name order.
    showMode(false);
    ASSERT_EQ(projects->selectedTab(), QVProjectsController::gridTab());
    EXPECT_EQ(projects->title()->label()->text(), QStringLiteral("Projects"));
    QStringList tiles;
    QVProjectGridView *grid = projects->projectsGridView();
    for (platform::View *view : grid->subviews()) {
        auto *cell = qobject_cast<QVGridViewItem *>(view);
        auto *tile = cell ? qobject_cast<QVProjectGridViewItem *>(cell->item()) : nullptr;
        // Subviews that hold no project tile, hidden cells and tiles without a project are passed
        // over; the labels are compared for the remaining ones.
        if (!tile || cell->isHidden() || !tile->project())
            continue;
        tiles.append(tile->nameLabel()->text());
        EXPECT_EQ(tile->statusLabel()->text(), QVProjectGridViewItem::statusText(tile->project()));
        EXPECT_FALSE(tile->priceLabel()->text().isEmpty());
        QVClient *client = tile->project()->client();
        // A project without a client must show an empty label: a null QString compares equal to an
        // empty one.
        EXPECT_EQ(tile->clientLabel()->text(), client ? client->shortDisplayName() : QString());
    }
    // Both lists are sorted copies, so the comparison covers which names appear and how often, not
    // the order of the tiles. A missing tile or a doubled one makes it fail.
    QStringList sortedTiles = tiles;
    QStringList sortedOpen = open;
    sortedTiles.sort();
    sortedOpen.sort();
    EXPECT_EQ(sortedTiles, sortedOpen);
    shoot(QStringLiteral("billwright-projects-grid.png"));

    // The table, as the title bar's table button shows it: the names in
    // the name column.
    projects->title()->tableClicked(projects->title()->tableButton());
    settle();
    EXPECT_EQ(document->preferences()->tableViewInProjects(), true);
    ASSERT_EQ(projects->selectedTab(), QVProjectsController::tableTab());
    QVProjectTableView *table = projects->tableView();
    const int nameColumn = table->table()->columnWithIdentifier(QStringLiteral("Project Name"));
    QStringList rows;
    table->table()->enumerateAvailableRowViews([&](int row, const std::vector<platform::View *> &views) {
        // Rows that stand for no project, such as the archive line, give null here and are left
        // out of the names.
        if (!table->projectAtRow(row))
            return;
        if (auto *cell = qobject_cast<QVProjectTableViewCell *>(views.at(size_t(nameColumn))))
            rows.append(cell->text());
    });
    rows.sort();
    EXPECT_EQ(rows, sortedOpen);
    shoot(QStringLiteral("billwright-projects-table.png"));

    // One project's info tab, opened from the table.
    QVProject *shown = table->projectAtRow(0);
    // The pointer is kept to compare the info tab with, so the first row has to be a project.
    ASSERT_NE(shown, nullptr);
    table->doubleClicked(0);
    settle();
    ASSERT_EQ(projects->selectedTab(), QVProjectsController::infoTab());
    EXPECT_EQ(projects->title()->label()->text(), QStringLiteral("Project info"));
    QVProjectInfoTopView *header = projects->topView();
    EXPECT_EQ(header->projectNameField()->field()->text(), shown->name());
    if (QVClient *client = shown->client()) {
        EXPECT_EQ(header->clientField()->field()->text(), client->displayName());
    } else {
        // Without a client the name is absent from the text, so the placeholder is checked
        // instead.
        EXPECT_EQ(header->clientField()->field()->placeholderText(), QStringLiteral("No Client"));
    }
    EXPECT_FALSE(header->priceField()->field()->text().isEmpty());
    // Below the header, the project's item list with its lines not yet invoiced.
    ASSERT_NE(projects->infoView(), nullptr);
    EXPECT_EQ(projects->infoView()->project(), shown);
    // Counts the lines that have no invoice: of five items with two invoiced, three must be
    // listed.
    qsizetype uninvoiced = 0;
    for (QVItem *item : shown->items())
        uninvoiced += item->invoice() ? 0 : 1;
    EXPECT_EQ(projects->infoView()->items().size(), uninvoiced);
    EXPECT_TRUE(projects->infoView()->isDescendantOf(projects->infoViewContainer()));
    shoot(QStringLiteral("billwright-projects-info.png"));
    // Expanded after the first picture is taken, so that both states of the header are kept.
    projects->expandInfoTopView();
    shoot(QStringLiteral("billwright-projects-info-expanded.png"));
}

} // namespace
