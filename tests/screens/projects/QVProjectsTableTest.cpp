// The projects table: the archive line under the live rows, the column
// header's menu, the stored column layout and the sort by a column.

#include "ProjectsTestFixture.h"

#include "model/QVMaterial.h"
#include "platform/foundation/Decimal.h"

#include "kit/QVTableViewArchiveLine.h"
#include "kit/ZVTableView.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TableColumn.h"
#include "screens/projects/QVProjectTableViewImageCell.h"

namespace {

// The helpers look the table up through the controller on each call and hold no pointers of their
// own, so they can be used before and after a reload.
class ProjectsTableTest : public ProjectsFixture {
protected:
    QVProjectTableView *table() const { return projects->tableView(); }
    // Gives the identifiers in the order the table holds its columns now, so a moved column shows
    // up at its new index.
    QStringList columnOrder() const
    {
        QStringList order;
        for (platform::TableColumn *column : table()->table()->tableColumns())
            order.append(column->identifier());
        return order;
    }
    // Finds a column by its identifier, which can differ from its title: the column PriceInDefault
    // has a title that begins with "Price (".
    platform::TableColumn *column(const char *identifier) const
    {
        return table()->table()->tableColumnWithIdentifier(QString::fromLatin1(identifier));
    }
    platform::MenuItem *menuItem(int tag) const { return table()->headerMenu()->itemWithTag(tag); }
};

// One set of projects with the layout it must give. The row count is the live rows, plus one for
// the line if anything is archived, plus the archived rows if the line is expanded.
struct ArchiveCase {
    const char *name;
    int live;
    int archived;
    bool expanded;
    // Rows are 19 high, so the line lies at 19 times the live count: 3 live give 57, 4 give 76.
    // With nothing archived it is parked at -100, outside the table.
    double lineY;
    // The line takes the stripe of the row it lies on. Its row index equals the live count, so an
    // odd count gives blue and an even one, 0 included, gives white.
    bool blue;
    int rows;
};

// GoogleTest finds this overload by the type of its argument and prints the case's name in
// messages instead of the raw bytes of the struct.
void PrintTo(const ArchiveCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProjectsTableArchive : public ProjectsTableTest, public ::testing::WithParamInterface<ArchiveCase> {
};

TEST_P(ProjectsTableArchive, TheLineLiesUnderTheLiveRowsInTheColourOfItsRow)
{
    const ArchiveCase &c = GetParam();
    for (int i = 0; i < c.live; ++i)
        makeProject(QStringLiteral("Live %1").arg(i));
    for (int i = 0; i < c.archived; ++i)
        makeProject(QStringLiteral("Closed %1").arg(i), QVProjectStatusClosed);
    // Undo registration is off while the preferences are set, so that they add no undo step to the
    // document; both calls must stay paired.
    database->disableUndoRegistration();
    // The table takes the grid's state when the screen shows it.
    document->preferences()->setProjectsTableShowArchived(c.expanded);
    document->preferences()->setProjectsGridShowArchived(c.expanded);
    database->enableUndoRegistration();
    showProjects(true);
    QVTableViewArchiveLine *line = table()->archive();
    EXPECT_EQ(line->frame().y(), c.lineY);
    EXPECT_EQ(line->frame().height(), 19);
    EXPECT_EQ(table()->tableViewItems().size(), c.rows);
    EXPECT_EQ(table()->table()->numberOfRows(), c.rows);
    // Without archived projects there is no row at index c.live: with 3 live ones the list ends at
    // index 2, and reading at(3) would go past its end.
    if (c.archived) {
        EXPECT_EQ(line->count(), c.archived);
        // Both comparisons have to agree with the flag, so a line in some third colour fails in
        // either case.
        EXPECT_EQ(line->backgroundColor() == platform::Color::fromBytes(237, 243, 254), c.blue);
        EXPECT_EQ(line->backgroundColor() == platform::Color::white(), !c.blue);
        // The line occupies a row of its own right after the live ones. That row holds a marker
        // string instead of a project, so it yields no project and refuses selection.
        EXPECT_EQ(table()->tableViewItems().at(c.live).toString(), QStringLiteral("archive"));
        EXPECT_EQ(table()->projectAtRow(c.live), nullptr);
        EXPECT_FALSE(table()->tableViewShouldSelectRow(table()->table(), c.live));
        EXPECT_TRUE(line->text().contains(QString::number(c.archived)));
    }
}

// The last argument names each test after its case. Such names must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Counts, ProjectsTableArchive,
    ::testing::Values(ArchiveCase{"three_live_odd", 3, 2, false, 57, true, 4},
                      ArchiveCase{"four_live_even", 4, 2, false, 76, false, 5},
                      ArchiveCase{"none_live", 0, 1, false, 0, false, 1},
                      ArchiveCase{"expanded_adds_the_archived", 1, 3, true, 19, true, 5},
                      ArchiveCase{"no_archive", 3, 0, false, -100, false, 3}),
    [](const ::testing::TestParamInfo<ArchiveCase> &info) { return std::string(info.param.name); });

TEST_F(ProjectsTableTest, TheClosedFilterListsClosedProjectsAsRowsWithoutALine)
{
    makeProject(QStringLiteral("Open"));
    makeProject(QStringLiteral("Shut"), QVProjectStatusClosed);
    showProjects(true);
    // Under this filter closed projects are ordinary rows. The line is parked at -100, as it is
    // when nothing is archived, and one row is left: the closed project.
    projects->setFilter(3);
    EXPECT_EQ(table()->archive()->frame().y(), -100);
    ASSERT_EQ(table()->tableViewItems().size(), 1);
    EXPECT_EQ(table()->projectAtRow(0)->name(), QStringLiteral("Shut"));
}

TEST_F(ProjectsTableTest, ClickingTheLineStoresItsStateAndShowsTheArchivedRows)
{
    makeProject(QStringLiteral("Open"));
    makeProject(QStringLiteral("Shut"), QVProjectStatusClosed);
    showProjects(true);
    // Two rows are the open project and the line; expanding adds the closed project as the third.
    ASSERT_EQ(table()->tableViewItems().size(), 2);
    table()->archive()->setExpanded(true);
    // The state is set first and the line's change actions are informed after it, with the line as
    // sender, since the handler has to find the new state there.
    table()->archive()->changeActions()->inform(table()->archive());
    EXPECT_EQ(document->preferences()->projectsTableShowArchived(), true);
    EXPECT_EQ(table()->tableViewItems().size(), 3);
    // The grid takes the same state when the screen switches to it.
    projects->switchToGridView();
    EXPECT_TRUE(projects->projectsGridView()->archiveLine()->expanded());
    EXPECT_EQ(document->preferences()->projectsGridShowArchived(), true);
}

TEST_F(ProjectsTableTest, TheHeaderMenuShowsAndHidesColumnsAndKeepsOneVisible)
{
    makeProject(QStringLiteral("Any"));
    showProjects(true);
    // Items in tag order, titled like their columns.
    QList<int> tags;
    for (platform::MenuItem *item : table()->headerMenu()->items())
        tags.append(item->tag());
    EXPECT_EQ(tags, (QList<int>{1201, 1202, 1203, 1204, 1205, 1206, 1207, 1208}));
    EXPECT_EQ(menuItem(1207)->title(), column("PriceInDefault")->title());
    EXPECT_TRUE(column("PriceInDefault")->title().startsWith(QStringLiteral("Price (")));

    // At the start each column of the menu is visible, so each item must be enabled and ticked.
    for (platform::MenuItem *item : table()->headerMenu()->items()) {
        EXPECT_TRUE(table()->validateMenuItem(item));
        EXPECT_EQ(item->state(), 1) << item->tag();
    }
    table()->toggleColumn(menuItem(1208));
    EXPECT_TRUE(column("Notes")->isHidden());
    EXPECT_EQ(menuItem(1208)->state(), 0);
    // Validating again must leave the item unticked, since the state follows the column's
    // visibility.
    table()->validateMenuItem(menuItem(1208));
    EXPECT_EQ(menuItem(1208)->state(), 0);
    // The layout is stored at once.
    EXPECT_FALSE(document->preferences()->projectsTableColumns().isEmpty());

    // Hiding every column of the menu leaves the icon column.
    for (platform::MenuItem *item : table()->headerMenu()->items())
        if (item->state() == 1)
            table()->toggleColumn(item);
    EXPECT_FALSE(column("Icon")->isHidden());
    EXPECT_TRUE(column("Status")->isHidden());

    // With the icon column hidden too (a stored layout), Status comes back.
    column("Icon")->setHidden(true);
    table()->enableAtleastOneColumn();
    EXPECT_FALSE(column("Status")->isHidden());
    EXPECT_EQ(menuItem(1201)->state(), 1);
}

TEST_F(ProjectsTableTest, AMissingOrUnreadableLayoutGivesTheDefaultOne)
{
    makeProject(QStringLiteral("Any"));
    // Nine columns against eight menu items: the icon column is the one without an item.
    const QStringList defaultOrder = {"Icon",           "Status",     "Project Name", "Client", "Price",
                                      "PriceInDefault", "Time Spent", "Due Date",     "Notes"};
    showProjects(true);
    EXPECT_EQ(columnOrder(), defaultOrder);
    EXPECT_EQ(column("Project Name")->width(), 200);
    EXPECT_EQ(column("Client")->width(), 100);
    EXPECT_EQ(column("Icon")->width(), 21);

    // A stored layout is applied as it stands.
    table()->table()->moveColumn(8, 1);
    column("Client")->setWidth(140);
    column("Due Date")->setHidden(true);
    // The changes above were made on the columns themselves, so they are stored here before
    // reload() reads the layout back.
    table()->saveColumnInformation();
    table()->reload();
    EXPECT_EQ(columnOrder().at(1), QStringLiteral("Notes"));
    EXPECT_EQ(column("Client")->width(), 140);
    EXPECT_TRUE(column("Due Date")->isHidden());

    // An unreadable one is replaced by the default layout, and nothing is stored.
    database->disableUndoRegistration();
    document->preferences()->setProjectsTableColumns(QByteArray("\x01\x02 not a property list"));
    database->enableUndoRegistration();
    table()->reload();
    // The move, the width of 140 and the hidden column from the stored layout must all be gone,
    // while the unreadable bytes stay in the preference: reading a layout does not write one.
    EXPECT_EQ(columnOrder(), defaultOrder);
    EXPECT_EQ(column("Client")->width(), 100);
    EXPECT_FALSE(column("Due Date")->isHidden());
    EXPECT_EQ(document->preferences()->projectsTableColumns(), QByteArray("\x01\x02 not a property list"));
}

TEST_F(ProjectsTableTest, AClickOnATitleSortsAndASecondOneReverses)
{
    makeProject(QStringLiteral("Beta"));
    // The lower-case name tells the two kinds of sort apart: by character code "alpha" would come
    // after "Gamma", without regard to case it comes first.
    makeProject(QStringLiteral("alpha"));
    makeProject(QStringLiteral("Gamma"));
    showProjects(true);
    table()->tableViewDidClickTableColumn(table()->table(), column("Project Name"));
    QStringList shown;
    for (int row = 0; row < 3; ++row)
        shown.append(table()->projectAtRow(row)->name());
    EXPECT_EQ(shown, (QStringList{"alpha", "Beta", "Gamma"}));
    EXPECT_EQ(column("Project Name")->sortIndicator(), platform::TableColumn::SortIndicator::Ascending);
    // The same column again, so the order turns round and the arrow with it; a column that was not
    // clicked keeps no arrow.
    table()->tableViewDidClickTableColumn(table()->table(), column("Project Name"));
    EXPECT_EQ(table()->projectAtRow(0)->name(), QStringLiteral("Gamma"));
    EXPECT_EQ(column("Project Name")->sortIndicator(), platform::TableColumn::SortIndicator::Descending);
    EXPECT_EQ(column("Status")->sortIndicator(), platform::TableColumn::SortIndicator::None);
    // The controller's list keeps the fetched order for previous and next.
    EXPECT_EQ(table()->projects().size(), 3);
}

TEST_F(ProjectsTableTest, APriceSortFollowsTheProjectsPrices)
{
    // The order by price, Free, Cheap, Middle, Dear, differs from both the order of creation and
    // the order by name, so neither of those can pass for it.
    const std::pair<const char *, int> priced[] = {{"Middle", 50}, {"Cheap", 5}, {"Dear", 500}, {"Free", 0}};
    for (const auto &[name, price] : priced) {
        QVProject *project = makeProject(QString::fromLatin1(name));
        // Free gets no line at all, so its price is that of an empty project. The others get one
        // line with quantity 1, which makes the line's amount its price.
        if (!price)
            continue;
        QVMaterial *line = database->createMaterial();
        line->setPrice(platform::Decimal::fromInt64(price));
        line->setQuantity(platform::Decimal::fromInt64(1));
        line->setProject(project);
    }
    showProjects(true);
    table()->tableViewDidClickTableColumn(table()->table(), column("Price"));
    QStringList shown;
    for (int row = 0; row < 4; ++row)
        shown.append(table()->projectAtRow(row)->name());
    EXPECT_EQ(shown, (QStringList{"Free", "Cheap", "Middle", "Dear"}));
    // Compares neighbours by the value the projects report, so the rows are checked against the
    // prices themselves and not just against the expected names.
    for (int row = 1; row < 4; ++row)
        EXPECT_LE(table()->projectAtRow(row - 1)->projectPrice().compare(table()->projectAtRow(row)->projectPrice()), 0);
}

TEST_F(ProjectsTableTest, TheIconShowsOnlyInSelectedRows)
{
    QVProject *first = makeProject(QStringLiteral("First"));
    makeProject(QStringLiteral("Second"));
    showProjects(true);
    table()->setSelectedProjects({first});
    const int iconColumn = table()->table()->columnWithIdentifier(QStringLiteral("Icon"));
    int shown = 0;
    table()->table()->enumerateAvailableRowViews([&](int row, const std::vector<platform::View *> &views) {
        auto *cell = qobject_cast<QVProjectTableViewImageCell *>(views.at(size_t(iconColumn)));
        // A fatal assertion returns from the lambda alone; the enumeration goes on with the next
        // row.
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->isIconVisible(), table()->projectAtRow(row) == first) << row;
        shown += cell->isIconVisible() ? 1 : 0;
    });
    // If no row views were handed out, the checks in the lambda would not run at all; the count
    // catches that.
    EXPECT_EQ(shown, 1);
    // A frame 21 wide and a picture 15 wide: 1 point right of the frame's edge.
    QVProjectTableViewImageCell probe(QRectF(0, 0, 21, 19));
    probe.setImage(platform::Image(QSizeF(15, 15)));
    probe.setIconVisible(true);
    // Centred, the picture would start at (21 - 15) / 2 = 3; the expected 1 shows that it is set
    // against the left edge.
    EXPECT_EQ(probe.imageOrigin(QRectF(0, 0, 21, 19)).x(), 1);
    probe.setIconVisible(false);
    // A hidden icon gives the point (0, 0), which differs from the x of 1 above.
    EXPECT_TRUE(probe.imageOrigin(QRectF(0, 0, 21, 19)).isNull());
}

} // namespace
