// The projects screen's controller: which projects it lists for a filter and
// a client, walking with previous and next, the header's frames, the status
// commands and their menu items, the header's history records, the window
// state it keeps, and the importers of dropped clients.

#include "ProjectsTestFixture.h"

#include "controls/QVBlueDatePicker.h"
#include "controls/QVBlueTextAreaWithScroll.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVTextView.h"
#include "kit/QVBackButton.h"
#include "kit/QVTableViewArchiveLine.h"
#include "kit/ZVGridList.h"
#include "kit/ZVLabel.h"
#include "screens/projects/QVProjectTitleView.h"
#include "kit/ZVConvert.h"
#include "kit/ZVTextField.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/MenuItem.h"
#include "screens/projects/QVProjectInfoTopView.h"
#include "screens/projects/QVProjectInfoViewContainer.h"
#include "screens/projects/QVProjectStatusButton.h"
#include "screens/projects/QVProjectView.h"
#include "controls/QVBlackPopUpMenu.h"
#include "controls/QVBlackPopUpMenuItem.h"
#include "model/QVMaterial.h"
#include "platform/store/StoreValues.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Shared ground for the tests below. Tests that show the screen fill the store first with
// makeProject and makeClient, then call showProjects and drive the controller through `projects`,
// reading results from its views, the project's fields and the history records. Parameterised
// tests derive from this class once more to add a table of cases. A plain showProjects starts on
// the grid, and showProjects(true) starts on the table.
class ProjectsControllerTest : public ProjectsFixture {
protected:
    // Clients' and open projects of every status, under one client and none.
    void makeCatalogue()
    {
        // Eight projects: four under the client and four without one. A0 stores the odd status 7
        // and N0 stores none, so neither matches the filters 1, 2 or 3, yet both must turn up
        // among the live projects under filter 0.
        acme = makeClient(QStringLiteral("Acme Works"));
        for (const auto &[name, status] : std::initializer_list<std::pair<const char *, std::optional<qint64>>>{
                 {"A1", 1}, {"A2", 2}, {"A3", 3}, {"A0", 7}})
            makeProject(QString::fromLatin1(name), status, acme);
        for (const auto &[name, status] : std::initializer_list<std::pair<const char *, std::optional<qint64>>>{
                 {"N1", 1}, {"N2", 2}, {"N3", 3}, {"N0", std::nullopt}})
            makeProject(QString::fromLatin1(name), status);
    }
    // Null until makeCatalogue has run. A null client means the list of all projects, so a test
    // that passes acme to setClient without building the catalogue would quietly look at the wrong
    // scope.
    QVClient *acme = nullptr;
};

// One row of the filter table: the filter number, whether the list is narrowed to acme, and the
// names expected in the two parts of the list.
struct FetchCase {
    const char *name;
    qint32 filter;
    bool client;
    // Write these names in the grid's order: the test compares them with gridLive as they stand,
    // without sorting either side.
    QStringList live;
    QStringList archived;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside the
// struct. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const FetchCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second Test base next
// to the one the fixture already has.
class ProjectsFetchTable : public ProjectsControllerTest, public ::testing::WithParamInterface<FetchCase> {
};

// Runs one row against both views. The expected lists are the same for grid and table, so a
// project that reaches one view but not the other fails the row.
TEST_P(ProjectsFetchTable, ListsTheFilteredProjectsOfTheClientWithClosedOnesArchivedUnderAll)
{
    const FetchCase &c = GetParam();
    makeCatalogue();
    showProjects();
    // The client has to be set before the filter. Filters are kept per scope, so a filter set
    // first would stay with the previous scope and the client's list would come up with its own.
    projects->setClient(c.client ? acme : nullptr);
    projects->setFilter(c.filter);
    // The grid lists the live projects by name, the archive in the store's order.
    EXPECT_EQ(gridLive(), c.live);
    QStringList archived = gridArchived();
    archived.sort();
    EXPECT_EQ(archived, c.archived);

    // The table gets the same lists.
    projects->switchToTableView();
    // The names are sorted before they are compared, so for the table this checks which projects
    // it holds and not the order it shows them in.
    EXPECT_EQ(sortedNames(projects->tableView()->projects()), c.live);
    EXPECT_EQ(sortedNames(projects->tableView()->archived()), c.archived);
}

// Closed projects count as archived only under filter 0. With client_all, acme's A0, A1 and A2 are
// live and A3 is archived; with client_closed the same A3 moves to the live list and the archive
// is empty.
INSTANTIATE_TEST_SUITE_P(
    Filters, ProjectsFetchTable,
    ::testing::Values(
        FetchCase{"all_projects_all", 0, false, {"A0", "A1", "A2", "N0", "N1", "N2"}, {"A3", "N3"}},
        FetchCase{"client_all", 0, true, {"A0", "A1", "A2"}, {"A3"}},
        FetchCase{"all_projects_draft", 1, false, {"A1", "N1"}, {}},
        FetchCase{"client_draft", 1, true, {"A1"}, {}},
        FetchCase{"all_projects_active", 2, false, {"A2", "N2"}, {}},
        FetchCase{"client_active", 2, true, {"A2"}, {}},
        FetchCase{"all_projects_closed", 3, false, {"A3", "N3"}, {}},
        FetchCase{"client_closed", 3, true, {"A3"}, {}}),
    [](const ::testing::TestParamInfo<FetchCase> &info) { return std::string(info.param.name); });

// Digits are compared as numbers and case is ignored. A plain character comparison would put "Site
// 10" before "site 2", both because '1' is less than '2' and because capitals come before small
// letters.
TEST_F(ProjectsControllerTest, GridSortsNamesWithNumbersByValue)
{
    makeProject(QStringLiteral("Site 10"));
    makeProject(QStringLiteral("site 2"));
    makeProject(QStringLiteral("Brochure"));
    showProjects();
    EXPECT_EQ(gridLive(), (QStringList{"Brochure", "site 2", "Site 10"}));
}

// Follows two filters through a change of scope. All projects get 2, the client starts at 0 and
// gets 3; going back to all projects must give 2 again, and returning to the client must give 3.
TEST_F(ProjectsControllerTest, EachScopeKeepsItsOwnFilterAndTheTitleNamesTheClient)
{
    makeCatalogue();
    showProjects();
    projects->setFilter(2);
    projects->setClient(acme);
    // The client's scope has had no filter set yet, so it starts at 0 and does not inherit the 2
    // chosen for all projects.
    EXPECT_EQ(projects->filter(), 0);
    projects->setFilter(3);
    EXPECT_EQ(projects->title()->label()->text(), QStringLiteral("Acme Works's projects"));
    EXPECT_FALSE(projects->title()->backButton()->isHidden());
    // The filter buttons make room for the back button: they start at 51 while it is shown for a
    // client, and at 0 once it is hidden.
    EXPECT_EQ(projects->title()->filterButtons()->frame().x(), 51);
    projects->setClient(nullptr);
    EXPECT_EQ(projects->filter(), 2);
    EXPECT_TRUE(projects->title()->backButton()->isHidden());
    EXPECT_EQ(projects->title()->filterButtons()->frame().x(), 0);
    EXPECT_EQ(projects->title()->label()->text(), QStringLiteral("Projects"));
    projects->setClient(acme);
    EXPECT_EQ(projects->filter(), 3);
}

// One step through the list. `open` and `expected` are indexes into the projects in the order they
// were made, and only the sign of `step` matters, as it picks previous or next.
struct WalkCase {
    const char *name;
    int count;
    int open;
    int step;
    int expected;
};

void PrintTo(const WalkCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProjectsWalk : public ProjectsControllerTest, public ::testing::WithParamInterface<WalkCase> {
};

TEST_P(ProjectsWalk, PreviousAndNextWrapWithinTheGridsNameOrder)
{
    const WalkCase &c = GetParam();
    QList<QVProject *> made;
    // The names P0, P1, P2 sort in the order of creation, so an index into `made` is also the
    // position in the grid. The indexes in the cases rely on that.
    for (int i = 0; i < c.count; ++i)
        made.append(makeProject(QStringLiteral("P%1").arg(i)));
    showProjects();
    projects->setProject(made.at(c.open));
    projects->collapseInfoTopView();
    projects->switchToProjectInfoView(made.at(c.open));
    ASSERT_EQ(projects->infoProject(), made.at(c.open));
    // The expected indexes assume the grid's order, so the case first makes sure that the info tab
    // was reached from the grid and not from the table.
    ASSERT_EQ(projects->lastSelectedTab(), QVProjectsController::gridTab());
    if (c.step < 0)
        projects->previousClicked(nullptr);
    else
        projects->nextClicked(nullptr);
    EXPECT_EQ(projects->infoProject(), made.at(c.expected));
    EXPECT_EQ(projects->selectedTab(), QVProjectsController::infoTab());
}

// With three projects, next from index 2 goes to 0 and previous from 0 goes to 2. A single project
// wraps onto itself, so the buttons do nothing visible but must not lose the open project.
INSTANTIATE_TEST_SUITE_P(Steps, ProjectsWalk,
                         ::testing::Values(WalkCase{"one_next", 1, 0, 1, 0}, WalkCase{"one_previous", 1, 0, -1, 0},
                                           WalkCase{"middle_next", 3, 1, 1, 2},
                                           WalkCase{"middle_previous", 3, 1, -1, 0},
                                           WalkCase{"last_wraps_to_first", 3, 2, 1, 0},
                                           WalkCase{"first_wraps_to_last", 3, 0, -1, 2}),
                         [](const ::testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });

// Under filter 0 the closed project stands in the archive and so has no place among the live
// projects that the walk goes through. The open project is there as a possible wrong target:
// without it, staying put would prove nothing.
TEST_F(ProjectsControllerTest, AClosedProjectOpenedFromTheArchiveStaysPut)
{
    makeProject(QStringLiteral("Open one"));
    QVProject *closed = makeProject(QStringLiteral("Closed one"), QVProjectStatusClosed);
    showProjects();
    projects->setProject(closed);
    projects->switchToProjectInfoView(closed);
    projects->nextClicked(nullptr);
    EXPECT_EQ(projects->infoProject(), closed);
    projects->previousClicked(nullptr);
    EXPECT_EQ(projects->infoProject(), closed);
}

// Next is clicked between opening and going back, so the project shown last is Second. The list
// must come back with that one selected, not with the one first opened.
TEST_F(ProjectsControllerTest, TheBackButtonReturnsToTheListTheProjectCameFromWithItSelected)
{
    QVProject *first = makeProject(QStringLiteral("First"));
    makeProject(QStringLiteral("Second"));
    showProjects(true);
    ASSERT_EQ(projects->selectedTab(), QVProjectsController::tableTab());
    projects->setProject(first);
    projects->switchToProjectInfoView(first);
    projects->nextClicked(nullptr);
    // One registered action is expected, so that one click goes back once. Informing the list of
    // actions stands in for the click.
    ASSERT_EQ(projects->title()->backButton()->clickActions()->count(), 1u);
    projects->title()->backButton()->clickActions()->inform(projects->title()->backButton());
    EXPECT_EQ(projects->selectedTab(), QVProjectsController::tableTab());
    // Leaving the info tab clears the open project. What was shown lives on as the list's
    // selection instead.
    EXPECT_EQ(projects->project(), nullptr);
    ASSERT_EQ(projects->selectedProjects().size(), 1);
    // There are just two projects and one is selected, so not being First means being Second.
    EXPECT_NE(projects->selectedProjects().first(), first);
}

// Checks the two frames for a collapsed header, then an expanded one, then collapsed again. Header
// and container must change together, or a gap or a wider overlap would appear between them.
TEST_F(ProjectsControllerTest, TheHeaderSitsAtTheTopAndTheContainerReachesThreePointsUnderIt)
{
    QVProject *project = makeProject(QStringLiteral("Framed"));
    showProjects();
    projects->setProject(project);
    projects->collapseInfoTopView();
    projects->switchToProjectInfoView(project);
    QVProjectInfoTopView *header = projects->topView();
    QVProjectInfoViewContainer *container = projects->infoViewContainer();
    // Frames in the pane are measured from the bottom, so a header at the top has y = s - h. In a
    // pane 600 high, a collapsed header of 56 sits at y 544 and the container reaches from 0 to
    // 547, three points under it.
    const double s = projects->infoPane()->frame().height();
    // Makes sure the pane has been given a real size, as the sums below would say little about an
    // empty one.
    ASSERT_GT(s, 200);

    const auto check = [&](double h) {
        EXPECT_EQ(header->frame().height(), h);
        EXPECT_EQ(header->frame().y(), s - h);
        EXPECT_EQ(container->frame().height(), s - h + 3);
        EXPECT_EQ(container->frame().y(), 0);
    };
    check(56);
    EXPECT_TRUE(projects->isTopViewCollapsed());

    projects->expandInfoTopView();
    // The expanded height is not fixed but follows the notes field: its far edge plus a margin of
    // 12. With notes at y 100 and 60 high the header would be 172. Read the frame after expanding,
    // since the layout may have moved it.
    const QRectF notes = header->notesField()->frame();
    EXPECT_EQ(projects->newTopViewHeight(), notes.y() + notes.height() + 12);
    check(notes.y() + notes.height() + 12);
    // The status bar's button and the editing of the name follow the header's state: pressed and
    // editable while expanded, released and locked once collapsed.
    EXPECT_TRUE(document->statusBarController()->infoButton()->buttonDown());
    EXPECT_TRUE(header->projectNameField()->editable());

    // The frames of the other state are offered, not applied.
    const QVariantMap frames = projects->animationNewFrames();
    // The header is expanded at this point, so the frames on offer are those of the collapsed
    // state: a header 56 high and a container of s - 53.
    EXPECT_EQ(frames.value(QStringLiteral("topViewFrame")).toRectF(), QRectF(0, s - 56, header->frame().width(), 56));
    EXPECT_EQ(frames.value(QStringLiteral("infoViewContainerFrame")).toRectF().height(), s - 56 + 3);

    projects->collapseInfoTopView();
    check(56);
    EXPECT_FALSE(document->statusBarController()->infoButton()->buttonDown());
    EXPECT_FALSE(header->projectNameField()->editable());
    // A collapsed header is not refitted.
    projects->updateTopViewFrame();
    check(56);
}

// The statuses of the selected projects, one project for each entry, and what the three status
// items must then look like. Index 0 belongs to tag 1051, 1 to 1052 and 2 to 1053.
struct StatusMenuCase {
    const char *name;
    std::vector<std::optional<qint64>> selected;
    // Enabled and checked for 1051, 1052, 1053.
    std::array<bool, 3> enabled;
    std::array<bool, 3> checked;
};

void PrintTo(const StatusMenuCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProjectsStatusMenu : public ProjectsControllerTest, public ::testing::WithParamInterface<StatusMenuCase> {
};

TEST_P(ProjectsStatusMenu, StatusItemsFollowTheSelectedProjects)
{
    const StatusMenuCase &c = GetParam();
    QList<QVProject *> selected;
    int i = 0;
    for (const std::optional<qint64> &status : c.selected)
        selected.append(makeProject(QStringLiteral("S%1").arg(i++), status));
    // A closed project that is not selected. It must have no influence on the items, which depend
    // on the selection and not on what the list contains.
    makeProject(QStringLiteral("Bystander"), QVProjectStatusClosed);
    showProjects();
    projects->selectProjects(selected);
    ASSERT_EQ(projects->selectedProjects().size(), selected.size());
    for (int k = 0; k < 3; ++k) {
        platform::MenuItem item(QStringLiteral("status"));
        item.setTag(1051 + k);
        // The item starts out checked, so an expected unchecked result shows that validation
        // clears an old mark. Starting from 0 would hide a mark that is merely left as it was.
        item.setState(1);
        EXPECT_EQ(projects->validateMenuItem(&item), c.enabled[size_t(k)]) << 1051 + k;
        EXPECT_EQ(item.state() == 1, c.checked[size_t(k)]) << 1051 + k;
    }
}

// An item is enabled when some selected project has a different status, and checked when some
// selected project has that status. A draft and an active project therefore enable all three and
// check the first two. Status 7 matches none, so all are enabled and none is checked; with no
// selection all are off.
INSTANTIATE_TEST_SUITE_P(
    Selections, ProjectsStatusMenu,
    ::testing::Values(StatusMenuCase{"nothing", {}, {false, false, false}, {false, false, false}},
                      StatusMenuCase{"two_drafts", {1, 1}, {false, true, true}, {true, false, false}},
                      StatusMenuCase{"draft_and_active", {1, 2}, {true, true, true}, {true, true, false}},
                      StatusMenuCase{"one_closed", {3}, {true, true, false}, {false, false, true}},
                      StatusMenuCase{"odd_stored_status", {7}, {true, true, true}, {false, false, false}}),
    [](const ::testing::TestParamInfo<StatusMenuCase> &info) { return std::string(info.param.name); });

// Goes through the tags with two projects selected, then with one, then in the info tab. Tag 102
// needs exactly one project in the list and is off in the info tab, while 103 and 105 also take
// two.
TEST_F(ProjectsControllerTest, OtherMenuTagsFollowTheTab)
{
    QVProject *a = makeProject(QStringLiteral("A"));
    QVProject *b = makeProject(QStringLiteral("B"));
    showProjects();
    platform::MenuItem item(QStringLiteral("x"));
    // The same item is reused, and validation may rewrite its title. The title checks below
    // therefore have to follow directly after enabled(101).
    const auto enabled = [&](int tag) {
        item.setTag(tag);
        return projects->validateMenuItem(&item);
    };
    projects->selectProjects({a, b});
    EXPECT_FALSE(enabled(102));
    EXPECT_TRUE(enabled(103));
    EXPECT_TRUE(enabled(105));
    EXPECT_FALSE(enabled(108));
    EXPECT_FALSE(enabled(999));
    EXPECT_TRUE(enabled(101));
    EXPECT_EQ(item.title(), platform::localized(QStringLiteral("New Project")));
    projects->selectProjects({a});
    EXPECT_TRUE(enabled(102));
    projects->setProject(a);
    projects->switchToProjectInfoView(a);
    EXPECT_FALSE(enabled(102));
    EXPECT_TRUE(enabled(101));
    EXPECT_EQ(item.title(), platform::localized(QStringLiteral("New Item")));
    // The open project has no lines and nothing is selected, so there is nothing to make an
    // invoice from.
    EXPECT_FALSE(enabled(112));
}

// Two projects get the same command, but one is active already. The draft gains a single record
// that carries the new status, while the other gains none, so the history does not fill up with
// changes that changed nothing.
TEST_F(ProjectsControllerTest, AStatusCommandRecordsOnlyRealChanges)
{
    QVProject *draft = makeProject(QStringLiteral("Draft one"), QVProjectStatusDraft);
    QVProject *active = makeProject(QStringLiteral("Active one"), QVProjectStatusActive);
    showProjects();
    projects->selectProjects({draft, active});
    projects->actionStatusActive(nullptr);
    EXPECT_EQ(draft->status(), QVProjectStatusActive);
    const QList<QVHistory *> draftRecords = historyOfType(draft, QVProjectHistoryTypeStatusChanged);
    ASSERT_EQ(draftRecords.size(), 1);
    EXPECT_EQ(draftRecords.first()->intValue(), QVProjectStatusActive);
    EXPECT_TRUE(historyOfType(active, QVProjectHistoryTypeStatusChanged).isEmpty());
    // The same projects stay selected.
    EXPECT_EQ(sortedNames(projects->selectedProjects()), (QStringList{"Active one", "Draft one"}));
}

// One edit made in the header and the records it should leave behind. The two counts are records
// added by the edit, not totals.
struct HeaderEditCase {
    const char *name;
    bool hadDueDate;
    double dueShift;   // days; 0 keeps what the picker shows
    qint64 newStatus;  // 0 keeps the status
    int dueRecords;
    int statusRecords;
};

void PrintTo(const HeaderEditCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProjectHeaderHistory : public ProjectsControllerTest, public ::testing::WithParamInterface<HeaderEditCase> {
};

TEST_P(ProjectHeaderHistory, RecordsOnlyRealDueDateAndStatusChanges)
{
    const HeaderEditCase &c = GetParam();
    QVProject *project = makeProject(QStringLiteral("Edited"), QVProjectStatusActive);
    const platform::Date due = platform::Date(1'800'000'000);
    project->setDueDate(c.hadDueDate ? std::optional<platform::Date>(due) : std::nullopt);
    showProjects();
    QVProjectInfoTopView *header = projects->topView();
    header->setProject(project);
    // Counted before the edit, so records that came from setting up the project do not disturb the
    // result. Only the difference is compared.
    const qsizetype before8 = historyOfType(project, QVProjectHistoryTypeStatusChanged).size();
    const qsizetype before9 = historyOfType(project, QVProjectHistoryTypeDueDateChanged).size();
    // The notes change in all the cases, so dataChanged has something real to store even when date
    // and status stay as they are. Notes by themselves must add neither kind of record.
    header->notesField()->field()->setText(QStringLiteral("New notes"));
    // The shift starts from the date the picker shows, which also works for a project without a
    // due date. A shift of 3 adds 259200 seconds.
    if (c.dueShift != 0)
        header->dueDateField()->setDate(header->dueDateField()->date().addingSeconds(c.dueShift * 86400));
    if (c.newStatus)
        header->statusField()->setStatus(c.newStatus);
    header->dataChanged(nullptr);
    EXPECT_EQ(project->notes(), QStringLiteral("New notes"));
    EXPECT_EQ(project->name(), QStringLiteral("Edited"));
    EXPECT_EQ(historyOfType(project, QVProjectHistoryTypeDueDateChanged).size() - before9, c.dueRecords);
    const QList<QVHistory *> status = historyOfType(project, QVProjectHistoryTypeStatusChanged);
    EXPECT_EQ(status.size() - before8, c.statusRecords);
    if (c.statusRecords) {
        EXPECT_EQ(status.last()->intValue(), c.newStatus);
    }
    // The picker shows a date even when the project has none. Storing an edit of the notes must
    // not turn that displayed date into a due date.
    if (!c.hadDueDate && c.dueShift == 0) {
        EXPECT_FALSE(project->dueDate().has_value());
    }
}

// The same status set again adds no record, while closing an active project adds one. In the last
// row the date moves back by four days and active becomes draft, so a single edit adds one record
// of each type.
INSTANTIATE_TEST_SUITE_P(
    Edits, ProjectHeaderHistory,
    ::testing::Values(HeaderEditCase{"notes_only", true, 0, 0, 0, 0},
                      HeaderEditCase{"no_due_date_before_or_after", false, 0, 0, 0, 0},
                      HeaderEditCase{"first_due_date", false, 3, 0, 1, 0},
                      HeaderEditCase{"moved_due_date", true, 2, 0, 1, 0},
                      HeaderEditCase{"same_status_again", true, 0, QVProjectStatusActive, 0, 0},
                      HeaderEditCase{"closed", true, 0, QVProjectStatusClosed, 0, 1},
                      HeaderEditCase{"due_date_and_status", true, -4, QVProjectStatusDraft, 1, 1}),
    [](const ::testing::TestParamInfo<HeaderEditCase> &info) { return std::string(info.param.name); });

// The named project is shown first on purpose. If its text stayed in the field, storing the notes
// of the unnamed project would also write "Alpha" as its name.
TEST_F(ProjectsControllerTest, AProjectWithoutANameNeverTakesTheNameShownBefore)
{
    QVProject *named = makeProject(QStringLiteral("Alpha"));
    QVProject *unnamed = makeProject(QString());
    showProjects();
    QVProjectInfoTopView *header = projects->topView();
    header->setProject(named);
    EXPECT_EQ(header->projectNameField()->field()->text(), QStringLiteral("Alpha"));
    header->setProject(unnamed);
    EXPECT_EQ(header->projectNameField()->field()->text(), QString());
    header->notesField()->field()->setText(QStringLiteral("only the notes"));
    header->dataChanged(nullptr);
    // An edit that leaves the name empty stores the stock name.
    EXPECT_EQ(unnamed->name(), platform::localized(QStringLiteral("New Project")));
    EXPECT_EQ(named->name(), QStringLiteral("Alpha"));
}

TEST_F(ProjectsControllerTest, AnEditOfTheHeaderKeepsARenameMadeElsewhere)
{
    QVProject *project = makeProject(QStringLiteral("Before"));
    project->setNotes(QStringLiteral("Old notes"));
    showProjects();
    QVProjectInfoTopView *header = projects->topView();
    header->setProject(project);
    // The sidebar renames the project while the header still shows the old name.
    project->setName(QStringLiteral("Renamed in the sidebar"));
    // Only the status is changed here, while the name field still holds "Before". Storing the edit
    // must treat that field as untouched, or it would undo the rename.
    header->statusField()->setStatus(QVProjectStatusDraft);
    header->dataChanged(nullptr);
    EXPECT_EQ(project->name(), QStringLiteral("Renamed in the sidebar"));
    EXPECT_EQ(project->notes(), QStringLiteral("Old notes"));
    EXPECT_EQ(project->projectStatus(), QVProjectStatusDraft);
    // What the user types is written.
    header->projectNameField()->field()->setText(QStringLiteral("Typed"));
    header->dataChanged(nullptr);
    EXPECT_EQ(project->name(), QStringLiteral("Typed"));
}

TEST_F(ProjectsControllerTest, ClosingTheProjectSelectedInTheSidebarKeepsItShown)
{
    QVProject *project = makeProject(QStringLiteral("Closing"), QVProjectStatusActive);
    document->preferences()->setGroupsExpandedProjects(true);
    showProjects();
    groups->selectProject(project);
    settle();
    // Both have to hold before the edit. If the sidebar had selected nothing, the null selection
    // expected after closing would prove nothing.
    ASSERT_EQ(groups->selectedProject(), project);
    ASSERT_EQ(projects->infoProject(), project);
    QVProjectInfoTopView *header = projects->topView();
    header->statusField()->setStatus(QVProjectStatusClosed);
    header->dataChanged(nullptr);
    // Closing the project takes the selection away in the sidebar. That loss must not travel on to
    // the projects screen, which stays on the info tab with the same project, and the change is
    // recorded once and not twice.
    EXPECT_EQ(groups->selectedProject(), nullptr);
    EXPECT_EQ(projects->selectedTab(), QVProjectsController::infoTab());
    EXPECT_EQ(projects->infoProject(), project);
    EXPECT_EQ(historyOfType(project, QVProjectHistoryTypeStatusChanged).size(), 1);
}

TEST_F(ProjectsControllerTest, NewProjectIsDueInThirtyDaysWithTheClientAndAnExpandedHeader)
{
    QVClient *client = makeClient(QStringLiteral("Client of the list"));
    showProjects();
    projects->setClient(client);
    // The due date is held between two readings of the clock: at least 30 days, or 2592000
    // seconds, after this one and at most that long after a later one. The second of slack on
    // either side allows for rounding.
    const platform::Date before = platform::now();
    projects->addClicked(nullptr);
    QVProject *made = projects->infoProject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), platform::localized(QStringLiteral("New Project")));
    EXPECT_EQ(made->projectStatus(), QVProjectStatusDraft);
    EXPECT_EQ(made->client(), client);
    // A new project takes the client of the list, and this counts as a change of client in its
    // history. Pasting a project into a client's list leaves no such record.
    EXPECT_EQ(historyOfType(made, QVProjectHistoryTypeClientChanged).size(), 1);
    ASSERT_TRUE(made->dueDate().has_value());
    EXPECT_GE(made->dueDate()->secondsSince(before), 2592000 - 1);
    EXPECT_LE(made->dueDate()->secondsSince(platform::now()), 2592000 + 1);
    EXPECT_FALSE(projects->isTopViewCollapsed());
    EXPECT_EQ(projects->selectedTab(), QVProjectsController::infoTab());
    EXPECT_EQ(document->undoManager()->undoActionName(), platform::localized(QStringLiteral("Create Project")));
}

// Saves and restores twice, once from a list with a selection and once from the info tab. In
// between, the screen is moved elsewhere, so whatever comes back can only come from the saved map.
TEST_F(ProjectsControllerTest, RestorationBringsBackTheClientAndTheSelection)
{
    QVClient *client = makeClient(QStringLiteral("Kept Client"));
    QVProject *a = makeProject(QStringLiteral("Kept A"), QVProjectStatusActive, client);
    QVProject *b = makeProject(QStringLiteral("Kept B"), QVProjectStatusDraft, client);
    makeProject(QStringLiteral("Other"), QVProjectStatusActive, client);
    showProjects();
    projects->setClient(client);
    projects->selectProjects({a, b});
    QVariantMap coder;
    projects->encodeRestorableStateWithCoder(coder);
    // The controller keeps its state in a nested map under its own key and leaves the rest of the
    // coder to others.
    const QVariantMap state = coder.value(QStringLiteral("QVProjectsController")).toMap();
    EXPECT_EQ(state.value(QStringLiteral("selection")).toList().size(), 2);
    EXPECT_TRUE(state.contains(QStringLiteral("projectsOfClient")));
    EXPECT_FALSE(state.value(QStringLiteral("isInfo")).toBool());
    // The selected lines belong to the info tab, so a state saved from a list does not carry this
    // key.
    EXPECT_FALSE(state.contains(QStringLiteral("infoSelection")));

    projects->setClient(nullptr);
    projects->selectProjects({});
    projects->restoreStateWithCoder(coder);
    EXPECT_EQ(projects->client(), client);
    // The client has a third project, Other. Its absence shows that the saved selection came back
    // and not simply the client's whole list.
    EXPECT_EQ(sortedNames(projects->selectedProjects()), (QStringList{"Kept A", "Kept B"}));

    // The info tab of one project comes back too.
    projects->setClient(nullptr);
    projects->setProject(b);
    projects->switchToProjectInfoView(b);
    QVariantMap infoCoder;
    projects->encodeRestorableStateWithCoder(infoCoder);
    EXPECT_TRUE(infoCoder.value(QStringLiteral("QVProjectsController")).toMap().value(QStringLiteral("isInfo")).toBool());
    projects->setProject(nullptr);
    projects->switchToGridView();
    ASSERT_EQ(projects->selectedTab(), QVProjectsController::gridTab());
    projects->restoreStateWithCoder(infoCoder);
    EXPECT_EQ(projects->selectedTab(), QVProjectsController::infoTab());
    EXPECT_EQ(projects->infoProject(), b);

    // A state of another kind is ignored.
    projects->restoreStateWithCoder({{QStringLiteral("QVProjectsController"), QStringLiteral("garbage")}});
    EXPECT_EQ(projects->infoProject(), b);
}

// Imports a client in four ways: one from another document, one of this document, two at once, and
// unreadable data. Project and client count are checked after the first three, as a refused import
// must not leave stray clients in the store.
TEST_F(ProjectsControllerTest, AClientFromAnotherDocumentArrivesAsACopyAndTwoClientsDoNothing)
{
    QVProject *project = makeProject(QStringLiteral("Target"));
    QVClient *own = makeClient(QStringLiteral("Own Client"));
    QVDocument *other = newDocument();
    ASSERT_NE(other, nullptr);
    QVClient *foreign = other->database()->createClient();
    foreign->setFullNameValue(QStringLiteral("Faraway Traders"));
    QVClient *second = other->database()->createClient();
    second->setFullNameValue(QStringLiteral("Second Foreign"));
    const qsizetype clientsBefore = count(document, QStringLiteral("Client"));

    // The data is an archived list with one copy dictionary for each client. The import goes by
    // the length of that list: a single entry is taken, while two are refused as a whole.
    const QByteArray one =
        ZVConvert::archiveObjectToData(QVariantList{other->database()->copyDictionaryForObject(foreign)});
    projects->assignClientToProject(project, one);
    ASSERT_NE(project->client(), nullptr);
    EXPECT_NE(project->client(), foreign);
    EXPECT_EQ(project->client()->displayName(), QStringLiteral("Faraway Traders"));
    EXPECT_EQ(count(document, QStringLiteral("Client")), clientsBefore + 1);

    // This document's own client is assigned itself.
    const QByteArray mine = ZVConvert::archiveObjectToData(QVariantList{database->copyDictionaryForObject(own)});
    projects->assignClientToProject(project, mine);
    EXPECT_EQ(project->client(), own);
    // Still the one client brought in earlier. Had the document's own client been copied instead
    // of found again, the count would be two above the start.
    EXPECT_EQ(count(document, QStringLiteral("Client")), clientsBefore + 1);

    const QByteArray two = ZVConvert::archiveObjectToData(QVariantList{
        other->database()->copyDictionaryForObject(foreign), other->database()->copyDictionaryForObject(second)});
    projects->assignClientToProject(project, two);
    EXPECT_EQ(project->client(), own);
    EXPECT_EQ(count(document, QStringLiteral("Client")), clientsBefore + 1);
    // Data that is no archive changes nothing either.
    projects->assignClientToProject(project, QByteArray("not an archive"));
    EXPECT_EQ(project->client(), own);
}

TEST_F(ProjectsControllerTest, CopyAndPasteOfProjectsGivesThemTheShownClientWithoutInvoices)
{
    QVClient *client = makeClient(QStringLiteral("Paste Client"));
    // The source has no client, so the client on the pasted project can only have come from the
    // list shown at the time of pasting.
    QVProject *source = makeProject(QStringLiteral("Source"));
    showProjects();
    projects->selectProjects({source});
    projects->copy(nullptr);
    EXPECT_TRUE(QVProjectsController::generalPasteboardHasType(QVProjectsController::projectCopyType()));
    projects->setClient(client);
    const qsizetype before = count(document, QStringLiteral("Project"));
    projects->paste(nullptr);
    EXPECT_EQ(count(document, QStringLiteral("Project")), before + 1);
    // Pasting selects what it made, which is how the test gets hold of the new project.
    const QList<QVProject *> pasted = projects->selectedProjects();
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_NE(pasted.first(), source);
    EXPECT_EQ(pasted.first()->client(), client);
    EXPECT_EQ(pasted.first()->name(), QStringLiteral("Source"));
    EXPECT_TRUE(historyOfType(pasted.first(), QVProjectHistoryTypeClientChanged).isEmpty());
}

// One long walk through the info tab, where the commands that act on projects in a list act on the
// open project's lines instead. The steps build on each other: the line pasted here is the one
// later restored and then deleted.
TEST_F(ProjectsControllerTest, TheInfoTabActsOnTheSelectedItemsOfTheOpenProject)
{
    QVProject *project = makeProject(QStringLiteral("With lines"));
    QVProject *empty = makeProject(QStringLiteral("Without lines"));
    QVMaterial *bolt = database->createMaterial();
    bolt->setName(QStringLiteral("Bolt"));
    bolt->setProject(project);
    QVMaterial *nut = database->createMaterial();
    nut->setName(QStringLiteral("Nut"));
    nut->setProject(project);
    showProjects();
    projects->setProject(project);
    projects->switchToProjectInfoView(project);
    QVProjectView *list = projects->infoView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->project(), project);
    EXPECT_EQ(list->items().size(), 2);
    EXPECT_EQ(projects->header(), list->header());

    platform::MenuItem item(QStringLiteral("x"));
    const auto enabled = [&](int tag) {
        item.setTag(tag);
        return projects->validateMenuItem(&item);
    };
    // Nothing selected: no line to act on, no invoice from the selection.
    EXPECT_FALSE(enabled(103));
    EXPECT_FALSE(enabled(112));
    // The two menu items depend on different things: the first needs selected lines, the second
    // only needs the project to have lines at all. Here there are two lines and no selection, so
    // just the first is disabled.
    projects->showInvoiceMenu(nullptr);
    ASSERT_NE(projects->invoiceMenu(), nullptr);
    EXPECT_TRUE(projects->fromSelectedMenuItem()->disabled());
    EXPECT_FALSE(projects->fromAllMenuItem()->disabled());
    // A hidden menu goes; the next showing builds a fresh one.
    projects->hideInvoiceMenu(nullptr);
    settle();
    EXPECT_EQ(projects->invoiceMenu(), nullptr);

    // The list takes its selection as store values that wrap the objects, and selectedInfoItems
    // gives them back as items.
    list->setSelectedItems({platform::StoreValues::fromObject(bolt)});
    EXPECT_EQ(projects->selectedInfoItems(), (QList<QVItem *>{bolt}));
    EXPECT_TRUE(enabled(103));
    EXPECT_TRUE(enabled(112));
    projects->showInvoiceMenu(nullptr);
    EXPECT_FALSE(projects->fromSelectedMenuItem()->disabled());
    projects->hideInvoiceMenu(nullptr);
    settle();

    // Copy and paste make a new line of the open project, selected.
    projects->copy(nullptr);
    // Lines go to the pasteboard under a type of their own, different from the one for projects,
    // so the two kinds can be told apart when pasting.
    EXPECT_TRUE(QVProjectsController::generalPasteboardHasType(QVProjectsController::projectItemCopyType()));
    EXPECT_EQ(document->undoManager()->undoActionName(), platform::localized(QStringLiteral("Copy Project Items")));
    projects->paste(nullptr);
    EXPECT_EQ(project->items().size(), 3);
    const QList<QVItem *> pasted = projects->selectedInfoItems();
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_NE(pasted.first(), bolt);
    EXPECT_EQ(pasted.first()->name(), QStringLiteral("Bolt"));
    EXPECT_EQ(pasted.first()->project(), project);
    // The new line belongs to the open project but to no invoice.
    EXPECT_EQ(pasted.first()->invoice(), nullptr);

    // The window state keeps the selected line of the info tab.
    QVariantMap coder;
    projects->encodeRestorableStateWithCoder(coder);
    const QVariantMap state = coder.value(QStringLiteral("QVProjectsController")).toMap();
    EXPECT_TRUE(state.value(QStringLiteral("isInfo")).toBool());
    EXPECT_EQ(state.value(QStringLiteral("infoSelection")).toList().size(), 1);
    projects->setProject(nullptr);
    projects->switchToGridView();
    projects->restoreStateWithCoder(coder);
    ASSERT_EQ(projects->selectedTab(), QVProjectsController::infoTab());
    EXPECT_EQ(projects->infoProject(), project);
    // Compares pointers and not names. The pasted line is also called Bolt, so a check by name
    // could not tell it from the original.
    EXPECT_EQ(projects->selectedInfoItems(), pasted);

    // Delete in the info tab removes the selected line only.
    projects->deleteSelection(nullptr);
    // Two lines plus the pasted one made three. The restored selection holds the pasted line
    // alone, so deleting it leaves the first two.
    EXPECT_EQ(project->items().size(), 2);

    // A project without lines offers no invoice at all.
    projects->setProject(empty);
    projects->switchToProjectInfoView(empty);
    projects->showInvoiceMenu(nullptr);
    EXPECT_TRUE(projects->fromSelectedMenuItem()->disabled());
    EXPECT_TRUE(projects->fromAllMenuItem()->disabled());
    projects->hideInvoiceMenu(nullptr);
    settle();
}

// There are two ways to duplicate. The command on the list's selection copies through the
// pasteboard, while the sidebar's command works on the sidebar's project, must not touch the
// pasteboard and has its own undo name.
TEST_F(ProjectsControllerTest, DuplicateGoesThroughThePasteboardAndTheSidebarsDuplicateLeavesItAlone)
{
    QVProject *project = makeProject(QStringLiteral("Twin"));
    document->preferences()->setGroupsExpandedProjects(true);
    showProjects();
    projects->selectProjects({project});
    projects->actionDuplicate(nullptr);
    EXPECT_EQ(document->undoManager()->undoActionName(), platform::localized(QStringLiteral("Duplicate")));
    EXPECT_TRUE(QVProjectsController::generalPasteboardHasType(QVProjectsController::projectCopyType()));
    EXPECT_EQ(count(document, QStringLiteral("Project")), 2);
    // What the event loop does when it next goes idle.
    document->undoManager()->closeEventGroup();

    // The clipboard takes ownership of this object, so it is not deleted here. Setting it also
    // replaces the project copy left by the first duplicate, so any later use of the pasteboard
    // would show.
    auto *marker = new QMimeData;
    marker->setText(QStringLiteral("left alone"));
    QGuiApplication::clipboard()->setMimeData(marker);
    groups->selectProject(project);
    settle();
    ASSERT_EQ(groups->selectedProject(), project);
    projects->actionDuplicateProject(nullptr);
    EXPECT_EQ(count(document, QStringLiteral("Project")), 3);
    EXPECT_EQ(document->undoManager()->undoActionName(),
              platform::localized(QStringLiteral("Project Duplicating")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("left alone"));
    ASSERT_NE(groups->selectedProject(), nullptr);
    // The copy has the same name as the original, so only the pointer tells that the sidebar has
    // moved its selection to the new project.
    EXPECT_NE(groups->selectedProject(), project);
    EXPECT_EQ(groups->selectedProject()->name(), QStringLiteral("Twin"));
}

} // namespace
