/*
 * Builds the projects report from the projects whose due date falls in the period. entries() works
 * out the time and price of all of them together and keeps the result in m_figures, by project
 * pointer. The entry itself carries only the price, for the sums, while makeRow() and fillRow()
 * get both figures through figuresOf(). So entries() has to run before rows are made, and the rows
 * show the figures as they were at that reading.
 */
#include "screens/reports/QVProjectsReport.h"

#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVProject.h"
#include "platform/store/Context.h"
#include "screens/reports/QVReportsProjectItemView.h"
#include "screens/reports/QVReportsProjectsOverallTotalView.h"

QVariantList QVProjectsReport::defaultColumns() const
{
    return columnRecords({
        {QStringLiteral("name"), "Project Name", 130, 80, 0, QStringLiteral("name"), true, true, 10.0},
        {QStringLiteral("client"), "Client", 100, 80, 0, QStringLiteral("client.displayName")},
        {QStringLiteral("timeSpent"), "Time Spent", 116, 100, 1, QStringLiteral("projectTime")},
        {QStringLiteral("dueDate"), "Due Date", 90, 80, 0, QStringLiteral("dueDate")},
        {QStringLiteral("notes"), "Notes", 120, 80, 0, QStringLiteral("notes")},
        {QStringLiteral("price"), "Price (excl. tax)", 100, 90, 1, QStringLiteral("projectPrice"), false, true},
    });
}

std::vector<QVReport::Entry> QVProjectsReport::entries()
{
    std::vector<Entry> result;
    const QList<platform::ManagedObject *> projects =
        fetchInPeriod(QStringLiteral("Project"), QStringLiteral("dueDate"),
                      {platform::SortDescriptor(QStringLiteral("dueDate"))});
    // Each price and time adds up the project's lines: all of them are read
    // at once, as stored values.
    QList<QVProject *> own;
    // Other objects are dropped before the figures are read, so the figures and the entries come
    // from the same list.
    for (platform::ManagedObject *object : projects) {
        if (auto *project = dynamic_cast<QVProject *>(object))
            own.append(project);
    }
    // Replaces the whole map, so nothing stays behind from an earlier period.
    m_figures = QVProject::figuresOfProjects(own);
    // The cast makes the variant hold a ManagedObject pointer, the type the other methods ask the
    // entry for. A project missing from m_figures still gets an entry, with the price of a default
    // Figures.
    for (QVProject *project : std::as_const(own))
        result.push_back(Entry{QVariant::fromValue(static_cast<platform::ManagedObject *>(project)), project->currency(),
                               {m_figures.value(project).price}});
    return result;
}

// Gives nothing, rather than figures of zero, when none were read for the entry's project, so the
// row's view can tell the two cases apart.
std::optional<QVProject::Figures> QVProjectsReport::figuresOf(const Entry &entry) const
{
    const auto *project = dynamic_cast<const QVProject *>(entry.object.value<platform::ManagedObject *>());
    const auto found = m_figures.constFind(project);
    if (found == m_figures.cend())
        return std::nullopt;
    return found.value();
}

QVReportsItemView *QVProjectsReport::makeRow(const Entry &entry)
{
    auto *row = new QVReportsProjectItemView();
    row->setProject(dynamic_cast<QVProject *>(entry.object.value<platform::ManagedObject *>()), figuresOf(entry));
    return row;
}

QVReportsTotalView *QVProjectsReport::makeTotalRow(bool overall)
{
    if (overall)
        return new QVReportsProjectsOverallTotalView();
    return new QVReportsProjectsTotalView();
}

QRectF QVProjectsReport::adjustedColumnRect(const QString &identifier, const QRectF &r) const
{
    // Name is inset by 11 on both sides, so a header 130 wide leaves 108. Client and notes use the
    // full width, and timeSpent and price fall through to the last line.
    if (identifier == QLatin1String("name"))
        return r.adjusted(11, 0, -11, 0);
    if (identifier == QLatin1String("client") || identifier == QLatin1String("notes"))
        return r;
    if (identifier == QLatin1String("dueDate"))
        return r.adjusted(5, 0, -5, 0);
    return r.adjusted(4, 0, -4, 0);
}

// The keys are column identifiers from defaultColumns(). A project without a client gives an empty
// client text, and an entry that holds no project gives no texts at all.
QHash<QString, QString> QVProjectsReport::wrappingTexts(const Entry &entry) const
{
    auto *project = dynamic_cast<QVProject *>(entry.object.value<platform::ManagedObject *>());
    if (!project)
        return {};
    QVClient *client = project->client();
    return {{QStringLiteral("name"), project->name()},
            {QStringLiteral("client"), client ? client->displayName() : QString()},
            {QStringLiteral("notes"), project->notes()}};
}

bool QVProjectsReport::fillRow(QVReportsItemView *row, const Entry &entry)
{
    auto *view = qobject_cast<QVReportsProjectItemView *>(row);
    if (!view)
        return false;
    // The figures are looked up again for this entry, since a reused row may have shown another
    // project before.
    view->setProject(dynamic_cast<QVProject *>(entry.object.value<platform::ManagedObject *>()), figuresOf(entry));
    return true;
}
