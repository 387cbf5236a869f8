#include "screens/projects/QVProjectsController.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/View.h"

QVProjectsController::QVProjectsController(QObject *parent) : QVController(parent)
{
    setView(new platform::View(QRectF(0, 0, 600, 400)));
}

QVProjectsController::~QVProjectsController() = default;

QVProjectsController *QVProjectsController::controllerWithNib()
{
    return new QVProjectsController();
}

void QVProjectsController::actionNewProject(QObject *)
{
}

void QVProjectsController::actionRemoveProject(QObject *)
{
    QVDocument *doc = document();
    QVGroupsController *groups = doc ? doc->groupsController() : nullptr;
    QVProject *project = groups ? groups->selectedProject() : nullptr;
    QVDatabase *db = database();
    if (!project || !db)
        return;
    if (m_project == project)
        m_project = nullptr;
    db->deleteObject(project);
    groups->reload();
}

void QVProjectsController::actionDuplicateProject(QObject *)
{
    QVDocument *doc = document();
    QVGroupsController *groups = doc ? doc->groupsController() : nullptr;
    QVProject *project = groups ? groups->selectedProject() : nullptr;
    QVDatabase *db = database();
    if (!project || !db)
        return;
    db->beginUndoGroupingWithName(platform::localized(QStringLiteral("Project Duplicating")));
    db->clearCache();
    auto *copy = dynamic_cast<QVProject *>(
        db->objectFromCopyDictionary(db->copyDictionaryForObject(project), {QStringLiteral("Project")}));
    // The copies are not invoiced.
    if (copy) {
        for (QVItem *item : copy->items())
            item->setInvoice(nullptr);
    }
    db->endUndoGrouping();
    QPointer<QVGroupsController> guard(groups);
    groups->reload();
    if (guard && copy)
        guard->selectProject(copy);
}

void QVProjectsController::setProject(QVProject *project)
{
    m_project = project;
}

void QVProjectsController::setClient(QVClient *)
{
}

QList<QVItem *> QVProjectsController::addItemToProject(QVProject *project, const QByteArray &data)
{
    QList<QVItem *> items;
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!project || !db || !dictionaries)
        return items;
    for (const QVariantMap &dictionary : *dictionaries) {
        auto *item = dynamic_cast<QVItem *>(
            db->objectFromCopyDictionary(dictionary, {QStringLiteral("Timer"), QStringLiteral("Material")}));
        if (!item)
            continue;
        item->setInvoice(nullptr);
        items.append(item);
    }
    for (QVItem *item : std::as_const(items))
        item->setProject(project);
    return items;
}

QList<QVItem *> QVProjectsController::addInventoryItemsToProject(QVProject *project, const QByteArray &data)
{
    QList<QVItem *> items;
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!project || !db || !dictionaries)
        return items;
    for (const QVariantMap &dictionary : *dictionaries) {
        if (QVItem *item = db->createItemFromInventoryCopyDictionary(dictionary))
            items.append(item);
    }
    for (QVItem *item : std::as_const(items))
        item->setProject(project);
    return items;
}

void QVProjectsController::assignClientToProject(QVProject *project, const QByteArray &data)
{
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!project || !db || !dictionaries || dictionaries->size() != 1)
        return;
    const QVariantMap &dictionary = dictionaries->first();
    auto *client = dynamic_cast<QVClient *>(db->objectFromCopyDictionaryByURIRepresentation(dictionary));
    if (!client)
        client = dynamic_cast<QVClient *>(db->objectFromCopyDictionary(dictionary, {QStringLiteral("Client")}));
    if (client)
        project->setClient(client);
}

void QVProjectsController::assignInvoicesToProject(QVProject *project, const QByteArray &data)
{
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!project || !db || !dictionaries)
        return;
    for (const QVariantMap &dictionary : *dictionaries) {
        platform::ManagedObject *own = db->objectFromCopyDictionaryByURIRepresentation(dictionary);
        // Only an invoice of this document, never one of its recurring ones.
        auto *invoice = dynamic_cast<QVRecurringInvoice *>(own) ? nullptr : dynamic_cast<QVInvoice *>(own);
        if (!invoice)
            invoice = dynamic_cast<QVInvoice *>(db->objectFromCopyDictionary(dictionary, {QStringLiteral("Invoice")}));
        if (!invoice)
            continue;
        invoice->setProject(project);
        QVHistory::addInvoiceAssignedToProjectRecord(invoice, project);
    }
}

void QVProjectsController::clean()
{
    m_project = nullptr;
}

void QVProjectsController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    if (!m_state.isEmpty())
        coder.insert(QStringLiteral("QVProjectsController"), m_state);
}

void QVProjectsController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(QStringLiteral("QVProjectsController"));
    if (entry != coder.constEnd())
        m_state = entry->toMap();
}
