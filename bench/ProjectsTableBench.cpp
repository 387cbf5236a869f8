// The table mode of the projects screen with 2,000 projects of three lines
// each (goal: re-sorted by price in under 30 ms, as a click on the column's
// title does), and the sort of the same projects by price alone.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "app/QVWindow.h"
#include "model/QVDatabase.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "platform/foundation/Decimal.h"
#include "platform/ui/TableColumn.h"
#include "screens/projects/QVProjectTableView.h"
#include "screens/projects/QVProjectsController.h"
#include "templates/FHTemplateClasses.h"
#include "kit/ZVTableView.h"

namespace {

constexpr int kProjects = 2000;

// One document window showing its projects in the table, made once.
struct Fixture {
    BenchDocuments documents;
    QVDocument *document = nullptr;

    Fixture()
    {
        FHTemplateClasses::registerWithDocumentModel();
        document = documents.openUntitled();
        QVDatabase *database = document->database();
        for (int i = 0; i < kProjects; ++i) {
            QVProject *project = database->createProject();
            project->setName(QStringLiteral("Project %1").arg(i));
            project->setStatus(i % 3 == 0 ? QVProjectStatusDraft : QVProjectStatusActive);
            for (int line = 0; line < 3; ++line) {
                QVMaterial *material = database->createMaterial();
                material->setPrice(platform::Decimal::fromInt64((i * 37 + line * 11) % 997));
                material->setQuantity(platform::Decimal::fromInt64(line + 1));
                material->setProject(project);
            }
        }
        document->mainWindow()->setFrame(QRectF(0, 0, 1200, 800));
        document->mainWindow()->show();
        database->disableUndoRegistration();
        document->preferences()->setTableViewInProjects(true);
        database->enableUndoRegistration();
        document->groupsController()->selectProjects();
        QCoreApplication::processEvents();
    }
};

Fixture *g_fixture = nullptr;

// A click on the Price title: the rows sorted again and the table reloaded.
void BM_ProjectsTableSortByPrice(benchmark::State &state)
{
    QVProjectTableView *table = g_fixture->document->projectsController()->tableView();
    bool ascending = true;
    for (auto _ : state) {
        table->sortByColumn(QStringLiteral("Price"), ascending);
        ascending = !ascending;
    }
    state.counters["rows"] = double(table->tableViewItems().size());
    if (table->tableViewItems().size() != kProjects)
        state.SkipWithError("the table does not list every project");
}
BENCHMARK(BM_ProjectsTableSortByPrice)->Unit(benchmark::kMillisecond);

// The sort alone, without the reload of the rows.
void BM_ProjectsSortByPriceOnly(benchmark::State &state)
{
    QList<QVProject *> projects = g_fixture->document->projectsController()->tableView()->projects();
    bool ascending = true;
    for (auto _ : state) {
        QVProjectTableView::sortProjects(projects, QStringLiteral("Price"), ascending);
        ascending = !ascending;
    }
}
BENCHMARK(BM_ProjectsSortByPriceOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QApplication>(argc, argv, &g_fixture);
}
