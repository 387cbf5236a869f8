/*
 * Shows projects as a grid of tiles, live ones first and archived ones after them, narrowed by the
 * search phrase of the status bar. reload() derives the display lists from the full lists, and the
 * tile code reads only the display lists, so a change of phrase or lists shows after the next
 * reload(). Tiles come in two steps: the prices of the coming rows are read together, then each
 * cell takes its own. Opening, menus and drops go through the controller, which is held by a
 * QPointer and can be null at any time.
 */
#include "screens/projects/QVProjectGridView.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "kit/QVEditCommands.h"
#include "kit/QVGridViewItem.h"
#include "model/QVDatabase.h"
#include "model/QVProject.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TableColumn.h"
#include "screens/projects/QVEditMenuCheck.h"
#include "screens/projects/QVProjectGridViewItem.h"
#include "screens/projects/QVProjectsController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cmath>

using platform::Pasteboard;

QVProjectGridView::QVProjectGridView(const QRectF &frame) : QVGridView(frame)
{
    // The lambda looks the controller up when it is called: none is set yet while the constructor
    // runs, and it can change or go away later.
    QVEditCommands::forward(this, [this]() -> platform::Responder * { return controller(); });
}

QVProjectGridView::~QVProjectGridView() = default;

void QVProjectGridView::awakeFromNib()
{
    registerForDraggedTypes({QVProjectsController::projectDragType()});
    setArchiveKey(QString::fromLatin1(ArchiveKey));
    setItemSize(QSizeF(QVProjectGridViewItem::Width, QVProjectGridViewItem::Height));
    setMessage(platform::localized(QStringLiteral("Click here to create your first project")));
    // The base class comes last, so it finds the drag type, archive key, tile size and message
    // already set.
    QVGridView::awakeFromNib();
}

QVariant QVProjectGridView::itemForProject(QVProject *project)
{
    // Stored under the base pointer type because projectForItem() asks the variant for exactly
    // that type; the two have to change together.
    return QVariant::fromValue(static_cast<platform::ManagedObject *>(project));
}

QVProject *QVProjectGridView::projectForItem(const QVariant &item)
{
    // Gives null for an empty variant and for a managed object that is not a project, which is why
    // the lists below test each result.
    return dynamic_cast<QVProject *>(item.value<platform::ManagedObject *>());
}

QList<QVProject *> QVProjectGridView::liveProjects() const
{
    QList<QVProject *> projects;
    // Walks the full list rather than the display list, so projects hidden by a search are
    // included.
    for (const QVariant &item : items())
        if (QVProject *project = projectForItem(item))
            projects.append(project);
    return projects;
}

QList<QVProject *> QVProjectGridView::selectedProjects() const
{
    QList<QVProject *> projects;
    for (const QVariant &item : selectedItems())
        if (QVProject *project = projectForItem(item))
            projects.append(project);
    return projects;
}

void QVProjectGridView::setSelectedProjects(const QList<QVProject *> &projects)
{
    QVariantList wanted;
    for (QVProject *project : projects)
        wanted.append(itemForProject(project));
    setSelectedItems(wanted);
}

// Rebuilds both display lists from the full lists before the base class lays out the rows. The
// full lists stay untouched, so clearing the search brings every project back.
void QVProjectGridView::reload()
{
    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : nullptr;
    QVStatusBarController *bar = document ? document->statusBarController() : nullptr;
    // The inset is half the add button's width, rounded: a button 25 wide gives 12.5 and so 13.
    // Without a bar or button it goes back to 0, so no older inset stays behind.
    if (bar && bar->addButton())
        setArrowRightInset(std::round(float(bar->addButton()->frame().width() / 2)));
    else
        setArrowRightInset(0);
    QVStatusBarSearchButton *search = bar ? bar->searchButton() : nullptr;
    const QString phrase = search ? search->searchPhrase() : QString();
    // Only a null phrase means no search; an empty but non-null one still goes through the
    // matching. A non-null phrase can only have come from the search button, so search needs no
    // test of its own here.
    if (!phrase.isNull()) {
        const qint64 category = search->selectedCategoryIndex();
        QVariantList live;
        QVariantList archived;
        for (const QVariant &item : items())
            if (QVProjectsController::projectMatchesSearch(projectForItem(item), phrase, category))
                live.append(item);
        for (const QVariant &item : archivedItems())
            if (QVProjectsController::projectMatchesSearch(projectForItem(item), phrase, category))
                archived.append(item);
        setDisplayItems(live);
        setDisplayArchivedItems(archived);
    } else {
        setDisplayItems(items());
        setDisplayArchivedItems(archivedItems());
    }
    QVGridView::reload();
}

// Finds the project by the same steps as tableViewViewForTableColumn(), live list first and then
// archived. If the two differed, prices would be read ahead for the wrong tiles.
QVProject *QVProjectGridView::projectAt(int row, int position) const
{
    const int live = realIndexFromRow(row, position);
    if (live >= 0 && live < displayItems().size())
        return projectForItem(displayItems().at(live));
    const int archived = realArchiveIndexFromRow(row, position);
    if (archived < 0 || archived >= displayArchivedItems().size())
        return nullptr;
    return projectForItem(displayArchivedItems().at(archived));
}

// Collects the projects of all coming rows and asks for their figures in one call. The returned
// figures are dropped here on purpose; the later call for each single tile is what uses them.
void QVProjectGridView::willMakeViewsForRows(const std::vector<int> &rows)
{
    QList<QVProject *> projects;
    const std::vector<platform::TableColumn *> columns = tableColumns();
    for (int row : rows) {
        for (int position = 0; position < int(columns.size()); ++position) {
            // Spacer columns hold no tile, yet they count in position, just as they do where a
            // tile's position is found from its column.
            if (columns[size_t(position)]->identifier() == QLatin1String("Space"))
                continue;
            if (QVProject *project = projectAt(row, position))
                projects.append(project);
        }
    }
    // Kept by the model for the tiles made next, while nothing changes.
    if (!projects.isEmpty())
        QVProject::figuresOfProjects(projects);
}

platform::View *QVProjectGridView::tableViewViewForTableColumn(platform::ViewTableView *, platform::TableColumn *column,
                                                               int row)
{
    if (!column || column->identifier() == QLatin1String("Space"))
        return nullptr;
    const auto columns = tableColumns();
    const int position = int(std::find(columns.begin(), columns.end(), column) - columns.begin());
    QVariant item;
    int gridIndex = -1;
    const int live = realIndexFromRow(row, position);
    if (live >= 0 && live < displayItems().size()) {
        item = displayItems().at(live);
        gridIndex = live;
    } else {
        const int archived = realArchiveIndexFromRow(row, position);
        if (archived < 0 || archived >= displayArchivedItems().size())
            return nullptr;
        item = displayArchivedItems().at(archived);
        // Grid indexes run on from the live tiles into the archived ones: with 5 live projects
        // shown, archived entry 2 gets index 7. The selection is looked up below by this same
        // number.
        gridIndex = archived + int(displayItems().size());
    }
    const QString identifier = QStringLiteral("ProjectGridItem");
    // A cell made earlier is taken again when there is one; the grid, view class and identifier
    // are set only on a new cell.
    auto *cell = qobject_cast<QVGridViewItem *>(makeViewWithIdentifier(identifier));
    if (!cell) {
        cell = new QVGridViewItem(QRectF(QPointF(0, 0), itemSize()));
        cell->setGrid(this);
        cell->setViewClass(QVGridViewItem::classOf<QVProjectGridViewItem>());
        cell->setObjectName(identifier);
    }
    if (auto *tile = qobject_cast<QVProjectGridViewItem *>(cell->item())) {
        QVProject *project = projectForItem(item);
        // A null project leaves the hash empty, so contains() fails and no price is passed. The
        // tile then works out the price itself if it has a project.
        const QHash<const QVProject *, QVProject::Figures> figures =
            project ? QVProject::figuresOfProjects({project}) : QHash<const QVProject *, QVProject::Figures>();
        tile->setProject(project, figures.contains(project) ? std::optional(figures.value(project).price) : std::nullopt);
    }
    // Set on every pass, since a reused cell may have stood at another place with another
    // selection state.
    cell->setGridIndex(gridIndex);
    cell->setSelected(selection().count(gridIndex) > 0);
    return cell;
}

// Return and Enter open the project when exactly one is selected. The key is then used up even
// without a controller; with none or several selected it goes on to the base class.
void QVProjectGridView::keyDown(const platform::Event &event)
{
    const unsigned short key = event.keyCode();
    if (key == platform::Event::KeyReturn || key == platform::Event::KeyEnter) {
        const QList<QVProject *> chosen = selectedProjects();
        if (chosen.size() == 1) {
            if (QVProjectsController *projects = controller()) {
                // Collapsing the top view may end the controller, so the guard is tested before
                // the second call.
                QPointer<QVProjectsController> guard(projects);
                projects->collapseInfoTopView();
                if (guard)
                    guard->switchToProjectInfoView(chosen.first());
            }
            return;
        }
    }
    QVGridView::keyDown(event);
}

platform::Menu *QVProjectGridView::menuForEvent(const platform::Event &)
{
    QVProjectsController *projects = controller();
    return projects ? projects->rightClickMenu() : nullptr;
}

bool QVProjectGridView::isInVersionsBrowsing() const
{
    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : nullptr;
    return document && document->isInVersionsBrowsing();
}

bool QVProjectGridView::validateMenuItem(platform::MenuItem *item)
{
    if (!item || isInVersionsBrowsing())
        return false;
    // The last check looks at the display lists, so a search that hides every tile counts as an
    // empty grid.
    return QVEditMenuCheck::validate(
        item->tag(), [this] { return !selectedItems().isEmpty(); }, QVProjectsController::projectCopyType(),
        [this] { return !displayItems().isEmpty() || !displayArchivedItems().isEmpty(); });
}

std::optional<QStringList> QVProjectGridView::searchCategories() const
{
    return QVProjectsController::projectSearchCategories();
}

void QVProjectGridView::doSearch(QVStatusBarSearchButton *)
{
    // The sender is not needed, because reload() reads the phrase and category from the status bar
    // itself.
    reload();
}

// The drag source is the grid itself, not a tile, because that is what
// QVProjectGridViewItem::mouseDragged() passes to the session. The kind of data is not looked at
// here; performDragOperation() does that.
unsigned QVProjectGridView::getDragOperation(const platform::DraggingInfo &info) const
{
    if (isInVersionsBrowsing())
        return Pasteboard::DragOperationNone;
    // Projects dragged from these very tiles stay where they are.
    if (info.draggingSource() == this)
        return Pasteboard::DragOperationNone;
    return Pasteboard::DragOperationCopy;
}

unsigned QVProjectGridView::draggingEntered(const platform::DraggingInfo &info)
{
    if (isInVersionsBrowsing())
        return Pasteboard::DragOperationNone;
    return getDragOperation(info);
}

unsigned QVProjectGridView::draggingUpdated(const platform::DraggingInfo &info)
{
    return getDragOperation(info);
}

void QVProjectGridView::draggingExited() {}

bool QVProjectGridView::performDragOperation(const platform::DraggingInfo &info)
{
    if (getDragOperation(info) == Pasteboard::DragOperationNone)
        return false;
    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    if (!database)
        return false;
    const QByteArray data = Pasteboard(info.draggingData()).data(QVProjectsController::projectDragType());
    // Data without copy dictionaries adds nothing and leaves no step to undo.
    if (!QVProjectsController::holdsCopyDictionaries(data))
        return false;
    // Every early return lies before this line, so a group that is begun is also ended, and the
    // whole drop is undone as one step.
    database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Add Projects")));
    projects->addProjectsFromAnotherDocumentFromData(data);
    database->endUndoGrouping();
    return true;
}
