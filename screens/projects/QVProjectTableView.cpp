#include "screens/projects/QVProjectTableView.h"

#include "app/QVDocument.h"
#include "app/QVExchangeRates.h"
#include "app/QVGlobal.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "kit/HXScrollView.h"
#include "kit/QVDragImage.h"
#include "kit/QVEditCommands.h"
#include "kit/QVTableViewArchiveLine.h"
#include "kit/ZVConvert.h"
#include "kit/ZVDate.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVTableView.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVContextDatabase.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVItem.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/SortDescriptor.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVEditMenuCheck.h"
#include "screens/projects/QVProjectArtwork.h"
#include "screens/projects/QVProjectGridViewItem.h"
#include "screens/projects/QVProjectTableHeaderView.h"
#include "screens/projects/QVProjectTableViewCell.h"
#include "screens/projects/QVProjectTableViewCornerView.h"
#include "screens/projects/QVProjectTableViewImageCell.h"
#include "screens/projects/QVProjectsController.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <QPainter>
#include <algorithm>
#include <unicode/coll.h>

using platform::Pasteboard;

namespace {

const QString ArchiveRow = QStringLiteral("archive");

struct ColumnLayout {
    const char *identifier;
    const char *title;
    double minWidth;
    double maxWidth;
    int menuTag;
    const char *action;
};

// In creation order.
const ColumnLayout kColumns[] = {
    {"Icon", " ", 21, 21, 0, nullptr},
    {"Status", "Status", 70, 0, 1201, "showStatus:"},
    {"Project Name", "Project Name", 100, 0, 1202, "showProjectName:"},
    {"Client", "Client", 70, 0, 1203, "showClient:"},
    {"Time Spent", "Time Spent", 100, 0, 1204, "showTimeSpend:"},
    {"Due Date", "Due Date", 70, 0, 1205, "showDueDate:"},
    {"Price", "Price", 70, 0, 1206, "showPrice:"},
    {"PriceInDefault", "Price (%@)", 70, 0, 1207, "showPriceInDefault:"},
    {"Notes", "Notes", 70, 0, 1208, "showNotes:"},
};

// The order a reset gives the columns.
const char *const kDefaultOrder[] = {"Icon",           "Status",     "Project Name", "Client", "Price",
                                     "PriceInDefault", "Time Spent", "Due Date",     "Notes"};

QVariant projectItem(QVProject *project)
{
    return QVariant::fromValue(static_cast<platform::ManagedObject *>(project));
}

QVProject *projectOfItem(const QVariant &item)
{
    return item.canConvert<platform::ManagedObject *>() ? dynamic_cast<QVProject *>(item.value<platform::ManagedObject *>())
                                                        : nullptr;
}

QString fillCurrency(const QString &format, const QString &code)
{
    QString text = format;
    return text.replace(QStringLiteral("%@"), code);
}

} // namespace

QVProjectTableView::QVProjectTableView(const QRectF &frame) : platform::View(frame)
{
    m_archive = new QVTableViewArchiveLine(QRectF(0, -100, frame.width(), RowPitch));
    m_archive->setAutoresizingMask(WidthSizable);
    m_archive->changeActions()->addTarget(this, &QVProjectTableView::archiveChanged);

    // Scrollers that stay while the columns or rows do not fit, as in the
    // invoices table: floating ones fade away, and a mouse without a
    // sideways wheel could then never reach the columns past the edge.
    auto *scrollView = new HXScrollView(bounds());
    scrollView->awakeFromNib();
    m_scrollView = scrollView;
    m_scrollView->setAutoresizingMask(WidthSizable | HeightSizable);
    m_scrollView->setHasVerticalScroller(true);
    m_scrollView->setHasHorizontalScroller(true);
    m_scrollView->setAutohidesScrollers(true);
    m_table = new ZVTableView(QRectF(0, 0, frame.width(), frame.height()));
    m_table->setRowHeight(RowPitch);
    m_table->setIntercellSpacing(QSizeF(0, 0));
    m_table->setAllowsMultipleSelection(true);
    m_table->setAllowsEmptySelection(true);
    m_table->setAllowsColumnReordering(true);
    m_scrollView->setDocumentView(m_table);
    addSubview(m_scrollView);
    m_table->addSubview(m_archive);

    const auto projects = [this]() -> platform::Responder * { return controller(); };
    QVEditCommands::forward(this, projects);
    QVEditCommands::forward(m_table, projects);
}

QVProjectTableView::~QVProjectTableView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_table)
        m_table->removeEventFilter(this);
}

void QVProjectTableView::awakeFromNib()
{
    if (m_awake)
        return;
    m_awake = true;
    m_table->removeAllTableColumns();
    m_table->setTrackMouse(true);
    for (const ColumnLayout &layout : kColumns) {
        const QString identifier = QString::fromLatin1(layout.identifier);
        platform::TableColumn *column = m_table->addTableColumn(identifier, 100);
        if (identifier == QLatin1String("Icon"))
            column->setTitle(QStringLiteral(" "));
        else if (identifier == QLatin1String("PriceInDefault"))
            column->setTitle(fillCurrency(platform::localized(QString::fromLatin1(layout.title)), QString()));
        else
            column->setTitle(platform::localized(QString::fromLatin1(layout.title)));
        column->setMinWidth(layout.minWidth);
        if (layout.maxWidth > 0)
            column->setMaxWidth(layout.maxWidth);
    }
    auto *header = new QVProjectTableHeaderView(QRectF(0, 0, 20, 20));
    header->setTableView(m_table);
    m_table->setHeaderView(header);
    const double scrollerWidth = platform::Scroller::scrollerWidth();
    m_table->setCornerView(new QVProjectTableViewCornerView(QRectF(0, 0, scrollerWidth, 20)));

    m_headerMenu = std::make_unique<platform::Menu>(QString());
    QList<const ColumnLayout *> byTag;
    for (const ColumnLayout &layout : kColumns)
        if (layout.menuTag)
            byTag.append(&layout);
    std::sort(byTag.begin(), byTag.end(), [](const ColumnLayout *a, const ColumnLayout *b) { return a->menuTag < b->menuTag; });
    for (const ColumnLayout *layout : byTag) {
        const QString title = layout->menuTag == 1207 ? m_table->tableColumnWithIdentifier(QStringLiteral("PriceInDefault"))->title()
                                                    : platform::localized(QString::fromLatin1(layout->title));
        auto *item = new platform::MenuItem(title, QByteArray(layout->action));
        item->setTag(layout->menuTag);
        item->setTarget(this);
        item->setRepresentedObject(QString::fromLatin1(layout->identifier));
        m_headerMenu->addItem(item);
        registerAction(QByteArray(layout->action),
                       [this](QObject *sender) { toggleColumn(qobject_cast<platform::MenuItem *>(sender)); });
    }
    header->setMenu(m_headerMenu.get());

    m_table->reloadData();
    enableAtleastOneColumn();

    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setDoubleAction([this](platform::ViewTableView *table) { doubleClicked(table->clickedRow()); });
    m_table->installEventFilter(this);
    m_table->deleteActions()->addTarget(this, &QVProjectTableView::deleteClicked);
    m_table->enterActions()->addTarget(this, &QVProjectTableView::enter);
    m_table->escActions()->addTarget(this, &QVProjectTableView::esc);
    m_table->registerForDraggedTypes({QVProjectsController::clientDragType(), QVProjectsController::invoiceDragType(),
                                      QVProjectsController::invoiceItemsDragType(),
                                      QVProjectsController::inventoryItemsDragType(),
                                      QVProjectsController::projectDragType(),
                                      QVProjectsController::projectItemsDragType()});
}

void QVProjectTableView::viewDidMoveToWindow()
{
    platform::View::viewDidMoveToWindow();
    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : QVGlobal::documentForView(this);
    if (!document || m_observedDocument == static_cast<const void *>(document))
        return;
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    m_observedDocument = static_cast<const void *>(document);
    QPointer<QVProjectTableView> self(this);
    center.addObserver(this, QVExchangeRates::CurrenciesChangedNotification, m_observedDocument,
                       [self](const platform::Notification &) {
                           if (self)
                               self->currenciesChanged();
                       });
    currenciesChanged();
}

QString QVProjectTableView::priceInDefaultTitle() const
{
    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : QVGlobal::documentForView(this);
    QVDatabase *database = document ? document->database() : nullptr;
    QVCurrency *currency = database ? database->getDefaultCurrency() : nullptr;
    return fillCurrency(platform::localized(QStringLiteral("Price (%@)")), currency ? currency->code() : QString());
}

void QVProjectTableView::currenciesChanged()
{
    const QString title = priceInDefaultTitle();
    if (platform::TableColumn *column = m_table->tableColumnWithIdentifier(QStringLiteral("PriceInDefault")))
        column->setTitle(title);
    if (platform::MenuItem *item = m_headerMenu ? m_headerMenu->itemWithTag(1207) : nullptr)
        item->setTitle(title);
    if (platform::View *header = m_table->headerView())
        header->setNeedsDisplay(true);
    reload();
}

bool QVProjectTableView::isInVersionsBrowsing() const
{
    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : nullptr;
    return document && document->isInVersionsBrowsing();
}

std::optional<QStringList> QVProjectTableView::searchCategories() const
{
    return QVProjectsController::projectSearchCategories();
}

void QVProjectTableView::doSearch(QVStatusBarSearchButton *)
{
    reload();
}

void QVProjectTableView::sortProjects(QList<QVProject *> &projects, const QString &identifier, bool ascending)
{
    using platform::SortDescriptor;
    SortDescriptor::Comparison comparison = SortDescriptor::Comparison::Plain;
    if (identifier == QLatin1String("Project Name"))
        comparison = SortDescriptor::Comparison::LocalizedStandard;
    else if (identifier == QLatin1String("Client"))
        comparison = SortDescriptor::Comparison::CaseInsensitive;
    const SortDescriptor descriptor(identifier, ascending, comparison);
    // A price is the sum of the project's items rounded in the project's
    // currency: the client's, else the document's default, which is looked
    // up once for the whole sort rather than once per project.
    std::optional<QVCurrency *> defaultCurrency;
    QHash<QString, QVDecimalNumberBehavior> behaviors;
    const auto priceOf = [&](QVProject *project) {
        QVClient *client = project->client();
        QVCurrency *currency = client ? client->currencyRelationship() : nullptr;
        if (!currency) {
            if (!defaultCurrency) {
                platform::Context *context = project->managedObjectContext();
                defaultCurrency = context ? QVContextDatabase::getDefaultCurrencyInContext(context) : nullptr;
            }
            currency = *defaultCurrency;
        }
        const QString code = currency ? currency->code() : QString();
        auto behavior = behaviors.find(code);
        if (behavior == behaviors.end())
            behavior = behaviors.insert(code, QVDecimalNumberBehavior::behaviorWithCurrencyCode(code));
        platform::Decimal sum;
        for (const QVItem *item : project->items())
            if (item->managedObjectContext())
                sum = sum.add(item->total(), &behavior.value());
        return sum;
    };
    // Each key is computed once: prices and times sum the project's items.
    std::vector<std::pair<QVariant, QVProject *>> keyed;
    keyed.reserve(size_t(projects.size()));
    for (QVProject *project : std::as_const(projects)) {
        QVariant key;
        if (identifier == QLatin1String("Status"))
            key = project->status() ? QVariant::fromValue(*project->status()) : QVariant();
        else if (identifier == QLatin1String("Project Name"))
            key = project->name();
        else if (identifier == QLatin1String("Client"))
            key = project->client() ? QVariant(project->client()->displayName()) : QVariant();
        else if (identifier == QLatin1String("Price"))
            key = QVariant::fromValue(priceOf(project));
        else if (identifier == QLatin1String("PriceInDefault"))
            key = QVariant::fromValue(project->projectPriceInDefault());
        else if (identifier == QLatin1String("Time Spent"))
            key = QVariant::fromValue(project->projectTime());
        else if (identifier == QLatin1String("Due Date"))
            key = project->dueDate() ? QVariant::fromValue(project->dueDate()->secondsSinceEpoch()) : QVariant();
        else if (identifier == QLatin1String("Notes"))
            key = project->notes();
        keyed.emplace_back(key, project);
    }
    std::unique_ptr<icu::Collator> collator;
    if (comparison == SortDescriptor::Comparison::LocalizedStandard)
        collator = SortDescriptor::makeLocalizedStandardCollator();
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        return descriptor.compareValues(a.first, b.first, collator.get()) < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        projects[qsizetype(i)] = keyed[i].second;
}

void QVProjectTableView::sortByColumn(const QString &identifier, bool ascending)
{
    m_sortKeyColumn = identifier;
    m_sortAscending = ascending;
    for (platform::TableColumn *column : m_table->tableColumns()) {
        using Indicator = platform::TableColumn::SortIndicator;
        column->setSortIndicator(column->identifier() != identifier ? Indicator::None
                                 : ascending                        ? Indicator::Ascending
                                                                    : Indicator::Descending);
    }
    if (platform::View *header = m_table->headerView())
        header->setNeedsDisplay(true);
    reload();
}

void QVProjectTableView::reload()
{
    QPointer<QVProjectTableView> self(this);
    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : nullptr;
    QVPreferences *preferences = document ? document->preferences() : nullptr;
    m_tableViewItems.clear();
    m_archive->setExpanded(preferences && preferences->projectsTableShowArchived().value_or(false));

    QList<QVProject *> live = m_projects;
    QList<QVProject *> archived = m_archived;
    QVStatusBarController *bar = document ? document->statusBarController() : nullptr;
    QVStatusBarSearchButton *search = bar ? bar->searchButton() : nullptr;
    const QString phrase = search ? search->searchPhrase() : QString();
    if (!phrase.isNull()) {
        const qint64 category = search->selectedCategoryIndex();
        const auto matching = [&](const QList<QVProject *> &list) {
            QList<QVProject *> kept;
            for (QVProject *project : list)
                if (QVProjectsController::projectMatchesSearch(project, phrase, category))
                    kept.append(project);
            return kept;
        };
        live = matching(live);
        archived = matching(archived);
    }
    if (!m_sortKeyColumn.isEmpty())
        sortProjects(live, m_sortKeyColumn, m_sortAscending);
    for (QVProject *project : std::as_const(live))
        m_tableViewItems.append(projectItem(project));

    if (!archived.isEmpty()) {
        const qsizetype liveRows = live.size();
        m_archive->setFrame(QRectF(0, RowPitch * double(liveRows), m_table->frame().width(), RowPitch));
        m_archive->setBackgroundColor(liveRows % 2 ? platform::Color::fromBytes(237, 243, 254)
                                                   : platform::Color::white());
        m_tableViewItems.append(ArchiveRow);
        m_archive->setCount(archived.size());
        m_archive->removeFromSuperview();
        m_table->addSubview(m_archive);
        if (!m_sortKeyColumn.isEmpty())
            sortProjects(archived, m_sortKeyColumn, m_sortAscending);
        if (m_archive->expanded())
            for (QVProject *project : std::as_const(archived))
                m_tableViewItems.append(projectItem(project));
    } else {
        m_archive->setFrame(QRectF(0, -100, m_table->frame().width(), RowPitch));
    }

    m_table->reloadData();
    if (!self)
        return;
    m_table->deselectAll();
    if (!self)
        return;
    const QByteArray layout = preferences ? preferences->projectsTableColumns() : QByteArray();
    bool applied = false;
    {
        // Applying a layout moves columns; that is no move of the user's.
        const QScopedValueRollback<bool> quiet(m_applyingLayout, true);
        applied = m_table->updateColumnsFromInformation(layout);
    }
    if (!applied)
        resetColumns();
    if (!m_archive->superview() || m_archive->superview() != m_table) {
        m_archive->removeFromSuperview();
        m_table->addSubview(m_archive);
    }
}

void QVProjectTableView::resetColumns()
{
    // The default layout is stored only by the user's next change.
    const QScopedValueRollback<bool> quiet(m_applyingLayout, true);
    for (platform::TableColumn *column : m_table->tableColumns()) {
        column->setWidth(column->identifier() == QLatin1String("Project Name") ? 200 : 100);
        column->setHidden(false);
    }
    int position = 0;
    for (const char *identifier : kDefaultOrder) {
        const int from = m_table->columnWithIdentifier(QString::fromLatin1(identifier));
        if (from >= 0 && from != position)
            m_table->moveColumn(from, position);
        ++position;
    }
    m_table->columnsDidChange();
}

QVProject *QVProjectTableView::projectAtRow(int row) const
{
    if (row < 0 || row >= m_tableViewItems.size())
        return nullptr;
    return projectOfItem(m_tableViewItems.at(row));
}

QList<QVProject *> QVProjectTableView::selectedProjects() const
{
    QList<QVProject *> selected;
    for (int row : m_table->selectedRowIndexes())
        if (QVProject *project = projectAtRow(row))
            selected.append(project);
    return selected;
}

void QVProjectTableView::setSelectedProjects(const QList<QVProject *> &projects)
{
    std::set<int> rows;
    for (int row = 0; row < m_tableViewItems.size(); ++row)
        if (QVProject *project = projectAtRow(row); project && projects.contains(project))
            rows.insert(row);
    m_table->selectRowIndexes(rows, false);
    if (!rows.empty())
        m_table->scrollRowToVisible(*rows.begin());
    updateIconCells();
}

void QVProjectTableView::selectAll()
{
    std::set<int> rows;
    for (int row = 0; row < m_tableViewItems.size(); ++row)
        if (projectAtRow(row))
            rows.insert(row);
    m_table->selectRowIndexes(rows, false);
    updateIconCells();
}

void QVProjectTableView::saveArchiveLineStatus()
{
    if (QVProjectsController *projects = controller())
        projects->changeViewPreferences(
            [this](QVPreferences *preferences) { preferences->setProjectsTableShowArchived(m_archive->expanded()); });
}

void QVProjectTableView::archiveChanged(QObject *)
{
    // The line toggled itself before it told us.
    saveArchiveLineStatus();
    reload();
}

void QVProjectTableView::toggleColumn(platform::MenuItem *item)
{
    if (!item)
        return;
    const QString identifier = item->representedObject().toString();
    platform::TableColumn *column = m_table->tableColumnWithIdentifier(identifier);
    if (!column)
        return;
    if (item->state() != 1) {
        column->setHidden(false);
        item->setState(1);
    } else {
        column->setHidden(true);
        item->setState(0);
    }
    m_table->columnsDidChange();
    enableAtleastOneColumn();
    saveColumnInformation();
}

void QVProjectTableView::enableAtleastOneColumn()
{
    const auto columns = m_table->tableColumns();
    if (columns.empty())
        return;
    for (platform::TableColumn *column : columns)
        if (!column->isHidden())
            return;
    // Nothing left to see: the Status column comes back.
    if (platform::MenuItem *first = m_headerMenu ? m_headerMenu->itemAtIndex(0) : nullptr) {
        first->setState(0);
        toggleColumn(first);
    }
}

void QVProjectTableView::saveColumnInformation()
{
    if (QVProjectsController *projects = controller())
        projects->changeViewPreferences(
            [this](QVPreferences *preferences) { preferences->setProjectsTableColumns(m_table->columnsInformation()); });
}

unsigned long QVProjectTableView::cellAlignment(const QString &identifier)
{
    return identifier == QLatin1String("Notes") || identifier == QLatin1String("Icon") ? 0 : 2;
}

QString QVProjectTableView::cellText(QVProject *project, const QString &identifier) const
{
    if (!project || !project->managedObjectContext() || project->isDeleted())
        return QString();
    if (identifier == QLatin1String("Status"))
        return QVProjectGridViewItem::statusText(project);
    if (identifier == QLatin1String("Project Name"))
        return project->name();
    if (identifier == QLatin1String("Client"))
        return project->client() ? project->client()->displayName() : QString();
    if (identifier == QLatin1String("Price")) {
        QVCurrency *currency = project->currency();
        return ZVFunctions::currencyFormatter(project->projectPrice(), currency ? currency->code() : QString());
    }
    if (identifier == QLatin1String("PriceInDefault")) {
        QVProjectsController *projects = controller();
        QVDocument *document = projects ? projects->document() : nullptr;
        QVDatabase *database = document ? document->database() : nullptr;
        QVCurrency *currency = database ? database->getDefaultCurrency() : nullptr;
        return ZVFunctions::currencyFormatter(project->projectPriceInDefault(), currency ? currency->code() : QString());
    }
    if (identifier == QLatin1String("Time Spent"))
        return ZVDate::secondsToHMString(project->projectTime());
    if (identifier == QLatin1String("Due Date"))
        return project->dueDate() ? ZVConvert::stringFromDateDateStyle(project->dueDate(), ZVConvert::DateStyle::Short)
                                  : QString();
    if (identifier == QLatin1String("Notes"))
        return project->notes();
    return QString();
}

int QVProjectTableView::numberOfRowsInTableView(platform::ViewTableView *)
{
    return int(m_tableViewItems.size());
}

platform::View *QVProjectTableView::tableViewViewForTableColumn(platform::ViewTableView *, platform::TableColumn *column,
                                                                int row)
{
    if (!column)
        return nullptr;
    if (column->identifier() == QLatin1String("Icon")) {
        auto *cell = new QVProjectTableViewImageCell(QRectF(0, 0, column->width(), RowPitch));
        cell->setImage(QVProjectArtwork::imageNamed(QStringLiteral("tableViewRowIcon.png")));
        cell->setIconVisible(projectAtRow(row) && m_table->isRowSelected(row));
        return cell;
    }
    auto *cell = new QVProjectTableViewCell(QRectF(0, 0, column->width(), RowPitch));
    cell->setAlignment(cellAlignment(column->identifier()));
    cell->setText(cellText(projectAtRow(row), column->identifier()));
    return cell;
}

bool QVProjectTableView::tableViewShouldSelectRow(platform::ViewTableView *, int row)
{
    return projectAtRow(row) != nullptr;
}

void QVProjectTableView::updateIconCells()
{
    const int iconColumn = m_table->columnWithIdentifier(QStringLiteral("Icon"));
    if (iconColumn < 0)
        return;
    m_table->enumerateAvailableRowViews([&](int row, const std::vector<platform::View *> &views) {
        if (size_t(iconColumn) >= views.size())
            return;
        if (auto *cell = qobject_cast<QVProjectTableViewImageCell *>(views[size_t(iconColumn)]))
            cell->setIconVisible(projectAtRow(row) && m_table->isRowSelected(row));
    });
}

void QVProjectTableView::tableViewSelectionDidChange(platform::ViewTableView *)
{
    // The archive row never joins a selection made by code either.
    for (int row : std::set<int>(m_table->selectedRowIndexes()))
        if (!projectAtRow(row)) {
            m_table->deselectRow(row);
            return;
        }
    updateIconCells();
}

void QVProjectTableView::tableViewWillDisplayCell(ZVTableView *, platform::View *cell, platform::TableColumn *,
                                                  int row)
{
    if (auto *icon = qobject_cast<QVProjectTableViewImageCell *>(cell))
        icon->setIconVisible(projectAtRow(row) && m_table->isRowSelected(row));
}

void QVProjectTableView::tableViewColumnDidMove(platform::ViewTableView *, int oldIndex, int newIndex)
{
    if (m_applyingLayout)
        return;
    // The first column stays first.
    if (oldIndex == 0 || newIndex == 0) {
        const QScopedValueRollback<bool> quiet(m_applyingLayout, true);
        m_table->moveColumn(newIndex, oldIndex);
        return;
    }
    saveColumnInformation();
}

void QVProjectTableView::tableViewColumnDidResize(platform::ViewTableView *, platform::TableColumn *, double)
{
    if (m_applyingLayout)
        return;
    saveColumnInformation();
}

void QVProjectTableView::tableViewDidClickTableColumn(platform::ViewTableView *, platform::TableColumn *column)
{
    if (!column || column->identifier() == QLatin1String("Icon"))
        return;
    const bool ascending = column->identifier() == m_sortKeyColumn ? !m_sortAscending : true;
    sortByColumn(column->identifier(), ascending);
}

bool QVProjectTableView::validateMenuItem(platform::MenuItem *item)
{
    if (!item || isInVersionsBrowsing())
        return false;
    const int tag = item->tag();
    if (tag > 1200) {
        if (tag <= 1208) {
            platform::TableColumn *column = m_table->tableColumnWithIdentifier(item->representedObject().toString());
            item->setState(column && !column->isHidden() ? 1 : 0);
        }
        return true;
    }
    return QVEditMenuCheck::validate(
        tag, [this] { return !selectedProjects().isEmpty(); }, QVProjectsController::projectCopyType(),
        [this] { return !m_tableViewItems.isEmpty(); });
}

void QVProjectTableView::validate(ZVTableView *table, platform::MenuItem *item)
{
    if (table)
        table->setValidateResult(validateMenuItem(item));
}

platform::Menu *QVProjectTableView::menuForRow(ZVTableView *table, int row)
{
    if (!table)
        return nullptr;
    if (platform::Window *w = table->window())
        w->makeFirstResponder(table);
    if (row >= 0 && !table->isRowSelected(row) && projectAtRow(row))
        table->selectRowIndexes({row}, false);
    QVProjectsController *projects = controller();
    return projects ? projects->rightClickMenu() : nullptr;
}

platform::Image QVProjectTableView::dragImageForRows(ZVTableView *, const std::set<int> &rows)
{
    if (rows.size() <= 1)
        return platform::Image();
    const platform::Image badge = QVDragImage::createDragImage(qint64(rows.size()));
    if (!badge.isValid())
        return platform::Image();
    const QSizeF size(badge.size().width() + 24, badge.size().height() + 28);
    QImage pixels((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    QPainter painter(&pixels);
    painter.scale(2, 2);
    painter.drawImage(QRectF(QPointF(24, 0), badge.size()), badge.toQImage());
    painter.end();
    return platform::Image::fromQImage(pixels, 2);
}

bool QVProjectTableView::tableViewWriteRowsWithIndexes(platform::ViewTableView *, const std::set<int> &rows,
                                                       Pasteboard *pasteboard)
{
    m_table->selectRowIndexes(rows, false);
    QVProjectsController *projects = controller();
    if (!pasteboard || !projects)
        return false;
    pasteboard->declareTypes({QVProjectsController::projectDragType()}, this);
    pasteboard->setData(projects->dragPasteboardData(), QVProjectsController::projectDragType());
    return true;
}

unsigned QVProjectTableView::tableViewValidateDrop(platform::ViewTableView *, const platform::DraggingInfo &info,
                                                   int row, platform::TableViewDropOperation operation)
{
    if (isInVersionsBrowsing())
        return Pasteboard::DragOperationNone;
    const Pasteboard pasteboard(info.draggingData());
    QVProject *project = operation == platform::TableViewDropOn ? projectAtRow(row) : nullptr;
    using C = QVProjectsController;
    if (pasteboard.hasType(C::inventoryItemsDragType()))
        return project && project->status().value_or(0) != QVProjectStatusClosed ? Pasteboard::DragOperationCopy
                                                                                  : Pasteboard::DragOperationNone;
    if (pasteboard.hasType(C::invoiceDragType()))
        return project ? Pasteboard::DragOperationMove : Pasteboard::DragOperationNone;
    if (pasteboard.hasType(C::projectItemsDragType()))
        return project ? Pasteboard::DragOperationMove : Pasteboard::DragOperationNone;
    if (pasteboard.hasType(C::projectDragType())) {
        if (operation != platform::TableViewDropAbove)
            return Pasteboard::DragOperationNone;
        // Rows dragged from this very table stay where they are.
        QObject *source = info.draggingSource();
        return source == m_table || source == this ? Pasteboard::DragOperationNone : Pasteboard::DragOperationCopy;
    }
    if (pasteboard.hasType(C::clientDragType()))
        return operation == platform::TableViewDropOn
                       && ZVConvert::noOfItemsInEncodedArrayData(pasteboard.data(C::clientDragType())) == 1
                   ? Pasteboard::DragOperationMove
                   : Pasteboard::DragOperationNone;
    if (pasteboard.hasType(C::invoiceItemsDragType()))
        return operation == platform::TableViewDropOn ? Pasteboard::DragOperationCopy : Pasteboard::DragOperationNone;
    return Pasteboard::DragOperationNone;
}

bool QVProjectTableView::tableViewAcceptDrop(platform::ViewTableView *table, const platform::DraggingInfo &info,
                                             int row, platform::TableViewDropOperation operation)
{
    if (tableViewValidateDrop(table, info, row, operation) == Pasteboard::DragOperationNone)
        return false;
    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    if (!database)
        return false;
    const Pasteboard pasteboard(info.draggingData());
    QVProject *project = projectAtRow(row);
    using C = QVProjectsController;
    using A = QVProjectsController::DropAction;
    struct Drop {
        QString type;
        bool onProject;
        const char *undoName;
        A action;
        bool reloadAfter;
    };
    const Drop drops[] = {
        {C::inventoryItemsDragType(), true, "Add Inventories To Project", A::AddInventories, false},
        {C::invoiceDragType(), true, "Assign Invoices To Project", A::AssignInvoices, false},
        {C::projectItemsDragType(), true, "Add Items To Project", A::AddItems, false},
        {C::projectDragType(), false, "Add Projects", A::AddProjects, false},
        {C::clientDragType(), true, "Assign Client to Project", A::AssignClient, true},
        {C::invoiceItemsDragType(), true, "Add Items To Project", A::AddItems, true},
    };
    for (const Drop &drop : drops) {
        if (!pasteboard.hasType(drop.type))
            continue;
        if (drop.onProject && !project)
            return false;
        QPointer<QVProjectTableView> self(this);
        if (!projects->performDrop(drop.action, project, pasteboard.data(drop.type), drop.undoName))
            return false;
        if (drop.reloadAfter && self)
            m_table->reloadData();
        return true;
    }
    return false;
}

void QVProjectTableView::openProject(int row, int column)
{
    QVProject *project = projectAtRow(row);
    QVProjectsController *projects = controller();
    if (!project || column != 0 || !projects)
        return;
    QPointer<QVProjectsController> guard(projects);
    projects->setProject(project);
    projects->collapseInfoTopView();
    if (guard)
        guard->switchToProjectInfoView(project);
}

void QVProjectTableView::doubleClicked(int row)
{
    QVProject *project = projectAtRow(row);
    QVProjectsController *projects = controller();
    if (!project || !projects)
        return;
    QPointer<QVProjectsController> guard(projects);
    projects->setProject(project);
    projects->collapseInfoTopView();
    if (guard)
        guard->switchToProjectInfoView(project);
}

void QVProjectTableView::enter(QObject *)
{
    const QList<QVProject *> selected = selectedProjects();
    QVProjectsController *projects = controller();
    if (selected.size() != 1 || m_table->numberOfSelectedRows() != 1 || !projects)
        return;
    QPointer<QVProjectsController> guard(projects);
    projects->collapseInfoTopView();
    if (guard)
        guard->switchToProjectInfoView(selected.first());
}

void QVProjectTableView::esc(QObject *)
{
    m_table->deselectAll();
}

void QVProjectTableView::deleteClicked(QObject *sender)
{
    if (QVProjectsController *projects = controller())
        projects->performEditCommand("delete:", sender);
}

bool QVProjectTableView::eventFilter(QObject *watched, QEvent *event)
{
    // A click in the icon column opens the project; elsewhere it only selects.
    if (watched == m_table && event->type() == QEvent::MouseButtonRelease) {
        const int row = m_table->clickedRow();
        const int column = m_table->clickedColumn();
        if (row >= 0 && column == 0) {
            QPointer<QVProjectTableView> self(this);
            QMetaObject::invokeMethod(
                this,
                [self, row, column] {
                    if (self)
                        self->openProject(row, column);
                },
                Qt::QueuedConnection);
        }
    }
    return platform::View::eventFilter(watched, event);
}
