// Rebuilding the sidebar of a document window with 500 open projects under
// the Projects row (goal: under 10 ms), with the selection on a screen's row
// and on a project.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "app/QVWindow.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "templates/FHTemplateClasses.h"

namespace {

constexpr int kProjects = 500;

// One document window with its projects, made once for every benchmark.
struct Fixture {
    BenchDocuments documents;
    QVDocument *document = nullptr;
    QList<QVProject *> projects;

    Fixture()
    {
        FHTemplateClasses::registerWithDocumentModel();
        document = documents.openUntitled();
        QVDatabase *database = document->database();
        for (int i = 0; i < kProjects; ++i) {
            QVProject *project = database->createProject();
            project->setName(QStringLiteral("Project %1").arg(kProjects - i, 4, 10, QLatin1Char('0')));
            project->setStatus(i % 3 == 0 ? QVProjectStatusDraft : QVProjectStatusActive);
            projects.append(project);
        }
        // A few closed ones that the sidebar leaves out.
        for (int i = 0; i < 50; ++i)
            database->createProject()->setStatus(QVProjectStatusClosed);
        document->preferences()->setGroupsExpandedProjects(true);
        document->groupsController()->reloadGroups();
        QCoreApplication::processEvents();
    }
};

Fixture *g_fixture = nullptr;

Fixture &fixture()
{
    return *g_fixture;
}

void BM_SidebarRebuildScreenSelected(benchmark::State &state)
{
    Fixture &f = fixture();
    QVGroupsController *groups = f.document->groupsController();
    groups->selectInvoices();
    for (auto _ : state)
        groups->reloadGroups();
    const QVGroupsOutlineView *outline = f.document->mainWindow()->groupsOutlineView();
    state.counters["rows"] = outline->numberOfRows();
    if (outline->numberOfRows() != 1 + 6 + kProjects)
        state.SkipWithError("the sidebar does not list the open projects");
}
BENCHMARK(BM_SidebarRebuildScreenSelected)->Unit(benchmark::kMillisecond);

void BM_SidebarRebuildProjectSelected(benchmark::State &state)
{
    Fixture &f = fixture();
    QVGroupsController *groups = f.document->groupsController();
    groups->selectProject(f.projects.at(kProjects / 2));
    for (auto _ : state)
        groups->reloadGroups();
    if (groups->selectedProject() != f.projects.at(kProjects / 2))
        state.SkipWithError("the selection did not stay on its project");
}
BENCHMARK(BM_SidebarRebuildProjectSelected)->Unit(benchmark::kMillisecond);

// The whole reload the document runs after an undo: rows, the current
// screen, its action menu and the lock.
void BM_SidebarReload(benchmark::State &state)
{
    Fixture &f = fixture();
    QVGroupsController *groups = f.document->groupsController();
    groups->selectProjects();
    for (auto _ : state)
        groups->reload();
}
BENCHMARK(BM_SidebarReload)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv, &g_fixture);
}
