/*
 * Fetches, creates and deletes the objects of a document through the store context passed to each
 * call, which also keeps the objects remembered between calls. Lists come from the model's named
 * request templates or from predicates built here, and QVTypedObjects turns them into lists of one
 * class. Some lookups also write: asking for templates, preferences, the default currency or an
 * exchange rate inserts what is missing, so creating an invoice can bring in the stock templates.
 * Deletion stops timers and takes a project's uninvoiced items along first. Undo calls pair up:
 * off with on, begin with end.
 */
#include "model/QVContextDatabase.h"

#include "model/QVAccount.h"
#include "model/QVClient.h"
#include "model/QVContextDatabaseException.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyNames.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVDocumentService.h"
#include "model/QVHistory.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVModelServices.h"
#include "model/QVPayment.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVTimersPoolService.h"
#include "model/ZVVersionManager.h"
#include "model/QVRecurringInvoice.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"
#include "model/QVTypedObjects.h"

#include "kit/ZVFunctions.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Resources.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"

#include <QFile>
#include <QSet>
#include <QUrl>

#include <algorithm>

using platform::Context;
using platform::Decimal;
using platform::ManagedObject;
using platform::ObjectList;

namespace {

// Answers null without a context, and also when the object the context made is not a T, so callers
// check the result before they set anything on it.
template <typename T>
T *insert(const char *entityName, Context *context)
{
    if (!context)
        return nullptr;
    return dynamic_cast<T *>(context->insertNewObjectForEntityForName(QString::fromLatin1(entityName)));
}

} // namespace

// ---- Template fetches ------------------------------------------------------------

ObjectList QVContextDatabase::fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                     const QVariantMap &substitutionVariables, bool withSubEntities,
                                                     Context *context)
{
    // This is the form the other template fetches end in. A missing context, an unknown entity and
    // an unknown template each give an empty list rather than an error.
    if (!context)
        return ObjectList();
    const platform::EntityDescription *entity = context->model().entityNamed(entityName);
    std::optional<platform::FetchRequest> request =
        context->model().fetchRequestFromTemplateWithName(requestName, substitutionVariables);
    if (!entity || !request)
        return ObjectList();
    // With false the answer holds objects of the named entity itself and none of the entities
    // derived from it.
    request->setIncludesSubentities(withSubEntities);
    // The entity asked for takes the place of the one in the template, so the template supplies
    // the condition and the caller decides what is searched.
    request->setEntity(entity);
    platform::StoreError error;
    ObjectList result = context->executeFetchRequest(*request, &error);
    // A failed fetch looks the same to the caller as one that found nothing.
    return error ? ObjectList() : result;
}

// Leaves derived entities out.
ObjectList QVContextDatabase::fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                     const QVariantMap &substitutionVariables, Context *context)
{
    return fetchEntityWithRequest(entityName, requestName, substitutionVariables, false, context);
}

// For templates that have no variables to fill in.
ObjectList QVContextDatabase::fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                     bool withSubEntities, Context *context)
{
    return fetchEntityWithRequest(entityName, requestName, QVariantMap(), withSubEntities, context);
}

ObjectList QVContextDatabase::fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                     Context *context)
{
    return fetchEntityWithRequest(entityName, requestName, QVariantMap(), false, context);
}

// ---- Custom fetches -----------------------------------------------------------------

ObjectList QVContextDatabase::fetchEntity(const QString &entityName, const platform::PredicatePtr &predicate,
                                          const QList<platform::SortDescriptor> &sort, quint64 fetchLimit,
                                          quint64 fetchOffset, Context *context)
{
    // The shorter overloads below all end here with null, empty or 0 for what they leave out.
    // Unlike the template fetches, this does not touch the request's setting for derived entities.
    if (!context)
        return ObjectList();
    const platform::EntityDescription *entity = context->model().entityNamed(entityName);
    if (!entity)
        return ObjectList();
    platform::FetchRequest request(entityName);
    request.setEntity(entity);
    // Each option is set on the request when it is given. No predicate means every object of the
    // entity, and no sort leaves the order to the store.
    if (predicate)
        request.setPredicate(predicate);
    if (!sort.isEmpty())
        request.setSortDescriptors(sort);
    // 0 stands for no limit, not for an empty answer: a caller that passes 0 gets all the objects.
    if (fetchLimit)
        request.setFetchLimit(fetchLimit);
    if (fetchOffset)
        request.setFetchOffset(fetchOffset);
    platform::StoreError error;
    ObjectList result = context->executeFetchRequest(request, &error);
    return error ? ObjectList() : result;
}

ObjectList QVContextDatabase::fetchEntity(const QString &entityName, Context *context)
{
    return fetchEntity(entityName, nullptr, {}, 0, 0, context);
}

ObjectList QVContextDatabase::fetchEntity(const QString &entityName, const platform::PredicatePtr &predicate,
                                          Context *context)
{
    return fetchEntity(entityName, predicate, {}, 0, 0, context);
}

ObjectList QVContextDatabase::fetchEntity(const QString &entityName, const platform::PredicatePtr &predicate,
                                          const QList<platform::SortDescriptor> &sort, Context *context)
{
    return fetchEntity(entityName, predicate, sort, 0, 0, context);
}

ObjectList QVContextDatabase::fetchEntity(const QString &entityName, const platform::PredicatePtr &predicate,
                                          const QList<platform::SortDescriptor> &sort, quint64 fetchLimit,
                                          Context *context)
{
    return fetchEntity(entityName, predicate, sort, fetchLimit, 0, context);
}

ObjectList QVContextDatabase::fetchEntity(const QString &entityName, quint64 fetchLimit, Context *context)
{
    return fetchEntity(entityName, nullptr, {}, fetchLimit, 0, context);
}

ObjectList QVContextDatabase::fetchEntity(const QString &entityName, const QList<platform::SortDescriptor> &sort,
                                          Context *context)
{
    return fetchEntity(entityName, nullptr, sort, 0, 0, context);
}

ObjectList QVContextDatabase::fetchEntity(const QString &entityName, const QList<platform::SortDescriptor> &sort,
                                          quint64 fetchLimit, Context *context)
{
    return fetchEntity(entityName, nullptr, sort, fetchLimit, 0, context);
}

// ---- Creation --------------------------------------------------------------------------

namespace {

// A context that belongs to no open document has no sidebar, and nothing happens.
void refreshSidebarOf(Context *context)
{
    if (QVDocumentService *document = QVModelServices::documentByContext(context))
        document->refreshSidebar();
}

// Looking for the first template can insert the stock ones, because getTemplatesInContext copies
// them into a context that has none. Null is still possible when that copying brings nothing.
ManagedObject *firstTemplate(Context *context)
{
    const ObjectList templates = QVContextDatabase::getTemplatesInContext(context);
    return templates.isEmpty() ? nullptr : templates.first();
}

} // namespace

// The history record is written here, so a project inserted by another way has no "created" entry
// from this function.
QVProject *QVContextDatabase::createProjectInContext(Context *context)
{
    QVProject *project = insert<QVProject>("Project", context);
    if (project)
        QVHistory::addProjectCreatedRecord(project);
    refreshSidebarOf(context);
    return project;
}

// A new invoice starts with the first template and the next number from the document's
// preferences. Both are optional: without a template the relation is not set, and without a
// document, preferences or a number the identification keeps the value it was inserted with.
QVInvoice *QVContextDatabase::createInvoiceInContext(Context *context)
{
    QVInvoice *invoice = insert<QVInvoice>("Invoice", context);
    if (invoice) {
        if (ManagedObject *first = firstTemplate(context))
            invoice->setRelatedObject(first, QStringLiteral("template"));
        QVDocumentService *document = QVModelServices::documentByContext(context);
        QVPreferences *preferences = document ? document->preferences() : nullptr;
        // The number comes from the preferences of the open document, not from
        // getPreferencesInContext, so a context without a document gets no number and no
        // preferences are made for it.
        const QString number = preferences ? preferences->nextInvoiceNumber() : QString();
        if (!ZVFunctions::isEmptyString(number))
            invoice->setIdentification(number);
    }
    refreshSidebarOf(context);
    return invoice;
}

// Gets a template like an ordinary invoice but is given no number here.
QVRecurringInvoice *QVContextDatabase::createRecurringInvoiceInContext(Context *context)
{
    QVRecurringInvoice *invoice = insert<QVRecurringInvoice>("RecurringInvoice", context);
    if (invoice) {
        if (ManagedObject *first = firstTemplate(context))
            invoice->setRelatedObject(first, QStringLiteral("template"));
    }
    refreshSidebarOf(context);
    return invoice;
}

QVHistory *QVContextDatabase::createHistoryInContext(Context *context)
{
    // Throws where the other creators answer null, so a caller without a context has to be ready
    // for the exception.
    if (!context)
        throw QVContextDatabaseException::noContext();
    return insert<QVHistory>("History", context);
}

// The date is set here and not in createHistoryInContext, which leaves it to callers that record
// another moment. The exception for a missing context passes through.
QVHistory *QVContextDatabase::createHistoryWithCurrentDateInContext(Context *context)
{
    QVHistory *record = createHistoryInContext(context);
    if (record)
        record->setDate(platform::Clock::now());
    return record;
}

// These creators insert the bare object and set nothing on it; they answer null without a context.
QVClient *QVContextDatabase::createClientInContext(Context *context) { return insert<QVClient>("Client", context); }
QVPayment *QVContextDatabase::createPaymentInContext(Context *context) { return insert<QVPayment>("Payment", context); }
QVTimer *QVContextDatabase::createTimerInContext(Context *context) { return insert<QVTimer>("Timer", context); }
QVMaterial *QVContextDatabase::createMaterialInContext(Context *context) { return insert<QVMaterial>("Material", context); }

QVInventory *QVContextDatabase::createInventoryInContext(Context *context)
{
    QVInventory *entry = insert<QVInventory>("Inventory", context);
    // Entries start out as material; a caller that wants another kind has to change the flag
    // afterwards.
    if (entry)
        entry->setIsMaterial(true);
    return entry;
}

QVAccount *QVContextDatabase::createAccountInContext(Context *context) { return insert<QVAccount>("Account", context); }
QVCurrency *QVContextDatabase::createCurrencyInContext(Context *context) { return insert<QVCurrency>("Currency", context); }
QVTax *QVContextDatabase::createTaxInContext(Context *context) { return insert<QVTax>("Tax", context); }
QVTimerInterval *QVContextDatabase::createTimerIntervalInContext(Context *context)
{
    return insert<QVTimerInterval>("TimerInterval", context);
}

// ---- Deletion --------------------------------------------------------------------------------

namespace {

// Decided by entity rather than by class, since templates are handled here as plain ManagedObject.
// Objects of an entity derived from InvoiceTemplate count as templates too.
bool isTemplateObject(const ManagedObject *object, Context *context)
{
    const platform::EntityDescription *templateEntity =
        context ? context->model().entityNamed(QStringLiteral("InvoiceTemplate")) : nullptr;
    return object && object->entity() && templateEntity && object->entity()->isKindOfEntity(templateEntity);
}

void stopTimer(QVTimer *timer)
{
    // The pool clears the menu-bar timer when it shows this one and ends the
    // running interval now.
    if (QVTimersPoolService *pool = QVModelServices::timersPool())
        pool->deleteTimer(timer);
}

// What a deletion does before the object goes: the sidebar, the timers to
// stop; answers the items that go with a project.
ObjectList prepareDeletion(ManagedObject *object, Context *context)
{
    // Stays empty for everything but a project, which is what ends the recursion in deleteObject.
    ObjectList items;
    if (dynamic_cast<QVInvoice *>(object)) {
        refreshSidebarOf(context);
    } else if (auto *project = dynamic_cast<QVProject *>(object)) {
        refreshSidebarOf(context);
        // Timers are stopped while the project still exists, since the pool works on the live
        // objects.
        for (QVTimer *timer : project->activeProjectTimers())
            stopTimer(timer);
        // The items already on an invoice are not in this list, so deleting a project does not ask
        // for their deletion here.
        for (QVItem *item : project->notInvoicedItems())
            items.append(item);
    } else if (auto *timer = dynamic_cast<QVTimer *>(object)) {
        stopTimer(timer);
    }
    return items;
}

// Deletes a template and moves its invoices to the first one that remains. With templates A and B,
// deleting A leaves the invoices of A on B. When the last template goes, firstTemplate brings in
// the stock ones and the invoices get the first of those.
void deleteTemplate(ManagedObject *object, Context *context)
{
    // Read before the deletion, because afterwards the template can no longer be asked for its
    // invoices.
    const ObjectList invoices = object->relatedObjects(QStringLiteral("invoices"));
    // The editor has to let go of the template while the object is still there.
    if (QVDocumentService *document = QVModelServices::documentByContext(context))
        document->removeTemplateFromEditor(object);
    context->deleteObject(object);
    // The deletion is processed before the first template is looked up, so that the lookup answers
    // from what is left.
    context->processPendingChanges();
    ManagedObject *first = firstTemplate(context);
    for (ManagedObject *invoice : invoices) {
        // With no template left at all, `first` is null and the relation is cleared.
        if (invoice && !invoice->isDeleted())
            invoice->setRelatedObject(first, QStringLiteral("template"));
    }
}

} // namespace

// Objects of another context are ignored, as are null ones: a context may delete only what it
// owns.
void QVContextDatabase::deleteObject(ManagedObject *object, Context *context)
{
    if (!object || !context || object->owningContext() != context)
        return;
    // The items of a project go before the project, each through this same function, so that an
    // item that is a timer is stopped on its way out as well.
    for (ManagedObject *item : prepareDeletion(object, context))
        deleteObject(item, context);
    if (isTemplateObject(object, context)) {
        deleteTemplate(object, context);
    } else {
        context->deleteObject(object);
        context->processPendingChanges();
    }
}

// Works like deleteObject for a whole list. Ordinary objects are deleted first and processed
// together at the end, which spares a round of processing for each one.
void QVContextDatabase::deleteObjects(const ObjectList &objects, Context *context)
{
    if (!context)
        return;
    for (ManagedObject *object : objects) {
        // A foreign or null object is skipped and the rest of the list is still deleted.
        if (!object || object->owningContext() != context)
            continue;
        const ObjectList items = prepareDeletion(object, context);
        // For other objects the list of items is empty, and the call would do no more than process
        // the pending changes once per object.
        if (dynamic_cast<QVProject *>(object))
            deleteObjects(items, context);
        if (isTemplateObject(object, context))
            deleteTemplate(object, context);
        else
            context->deleteObject(object);
    }
    context->processPendingChanges();
}

void QVContextDatabase::deleteUnassignedTimersInContext(Context *context)
{
    // Through the lines without an invoice (the work in progress), not
    // through those without a project, which most invoice lines are.
    ObjectList unassigned;
    for (ManagedObject *timer : fetchEntity(QStringLiteral("Timer"),
                                            platform::Predicate::predicateWithFormat(QStringLiteral("invoice == %@"),
                                                                                     {QVariant()}),
                                            context)) {
        // What remains are timers with neither an invoice nor a project, which belong to nothing
        // the user could open to find them.
        if (!timer->relatedObject(QStringLiteral("project")))
            unassigned.append(timer);
    }
    deleteObjects(unassigned, context);
}

// ---- Queries ----------------------------------------------------------------------------

namespace {

// A null object becomes an empty QVariant, which a predicate reads as "has none": "client == %@"
// with it finds the objects without a client.
QVariant objectValue(ManagedObject *object)
{
    return object ? platform::StoreValues::fromObject(object) : QVariant();
}

// The arguments fill the %@ places in order, so the list must follow the order of the text.
platform::PredicatePtr predicate(const char *format, const QVariantList &arguments)
{
    return platform::Predicate::predicateWithFormat(QString::fromLatin1(format), arguments);
}

// Latest due date first, then by number ascending. The sorted fetches and
// sortedInvoicesInsertionIndex share this order; if one of them used another, a new invoice would
// be put in the wrong place of a fetched list.
QList<platform::SortDescriptor> invoiceSort()
{
    // Numbers compare as text, character by character: "10" before "9".
    return {platform::SortDescriptor(QStringLiteral("dueDate"), false),
            platform::SortDescriptor(QStringLiteral("identification"), true, platform::SortDescriptor::Comparison::Plain)};
}

platform::SortDescriptor localized(const char *key)
{
    return platform::SortDescriptor(QString::fromLatin1(key), true, platform::SortDescriptor::Comparison::LocalizedStandard);
}

// Chooses the template name by the class of the relation. Null, for no relation or one that is
// neither a project nor a client, tells the callers to use the request without a relation, so such
// a relation does not narrow the list.
const char *relationRequest(ManagedObject *relation, const char *byProject, const char *byClient)
{
    if (dynamic_cast<QVProject *>(relation))
        return byProject;
    if (dynamic_cast<QVClient *>(relation))
        return byClient;
    return nullptr;
}

// The invoices of a fetch template in the order of `sort`. The store sorts
// them while the context has no unsaved invoices, and the context sorts
// them in memory otherwise; both give the order of the sort descriptors.
constexpr quint64 ListBatchSize = 200;

// Differs from fetchEntityWithRequest in that the entity is fixed to Invoice and the request
// carries the order, which saves sorting the whole answer after it has been loaded.
ObjectList fetchSortedWithRequest(const QString &requestName, const QVariantMap &substitutionVariables,
                                  const QList<platform::SortDescriptor> &sort, Context *context)
{
    if (!context)
        return ObjectList();
    const platform::EntityDescription *entity = context->model().entityNamed(QStringLiteral("Invoice"));
    std::optional<platform::FetchRequest> request =
        context->model().fetchRequestFromTemplateWithName(requestName, substitutionVariables);
    if (!entity || !request)
        return ObjectList();
    // Keeps the objects of entities derived from Invoice out of the lists.
    request->setIncludesSubentities(false);
    request->setEntity(entity);
    request->setSortDescriptors(sort);
    // A list shows a screenful of a long answer at a time.
    request->setFetchBatchSize(ListBatchSize);
    platform::StoreError error;
    ObjectList result = context->executeFetchRequest(*request, &error);
    return error ? ObjectList() : result;
}

} // namespace

QList<QVProject *> QVContextDatabase::getProjectsInContext(Context *context)
{
    return QVTypedObjects::of<QVProject>(
        fetchEntityWithRequest(QStringLiteral("Project"), QStringLiteral("allProjects"), context));
}

// A null client asks for the projects that have no client, not for all projects.
QList<QVProject *> QVContextDatabase::getProjectsWithClient(QVClient *client, Context *context)
{
    return QVTypedObjects::of<QVProject>(
        fetchEntity(QStringLiteral("Project"), predicate("client == %@", {objectValue(client)}), context));
}

// The order is made in memory from the complete list, after the fetch.
QList<QVProject *> QVContextDatabase::getProjectsSortedByNameInContext(Context *context)
{
    return QVTypedObjects::sorted(getProjectsInContext(context), {localized("name")});
}

// The status is widened to 64 bits before it goes into the predicate, the same width the invoice
// queries use for theirs.
QList<QVProject *> QVContextDatabase::getProjectsWithStatus(qint32 status, Context *context)
{
    return QVTypedObjects::of<QVProject>(
        fetchEntity(QStringLiteral("Project"), predicate("status == %@", {QVariant::fromValue(qint64(status))}), context));
}

QList<QVProject *> QVContextDatabase::getProjectsWithStatus(qint32 status, QVClient *client, Context *context)
{
    return QVTypedObjects::of<QVProject>(fetchEntity(
        QStringLiteral("Project"),
        predicate("status == %@ && client == %@", {QVariant::fromValue(qint64(status)), objectValue(client)}), context));
}

// Everything that is not closed counts as active, whatever its status, including a project with no
// status at all. The closed ones are taken out of the full list, which keeps its order.
QList<QVProject *> QVContextDatabase::getActiveProjectsInContext(Context *context)
{
    QList<QVProject *> projects = getProjectsInContext(context);
    const QList<QVProject *> closed = getProjectsWithStatus(QVProjectStatusClosed, context);
    // Compares pointers, which relies on the context giving the same object for the same record in
    // both fetches. The set keeps the removal from searching the closed list again for each
    // project.
    const QSet<QVProject *> closedSet(closed.cbegin(), closed.cend());
    projects.removeIf([&closedSet](QVProject *project) { return closedSet.contains(project); });
    return projects;
}

QList<QVInvoice *> QVContextDatabase::getInvoicesInArchive(bool archived, Context *context)
{
    return QVTypedObjects::of<QVInvoice>(
        fetchEntityWithRequest(QStringLiteral("Invoice"), QStringLiteral("isArchivedInvoices"),
                               {{QStringLiteral("param1"), QVariant(archived)}}, context));
}

// The relation may be a project or a client. With null or any other object the answer is the
// unfiltered list of the overload above.
QList<QVInvoice *> QVContextDatabase::getInvoicesInArchive(bool archived, ManagedObject *relation, Context *context)
{
    const char *request = relationRequest(relation, "isArchivedInvoicesByProject", "isArchivedInvoicesByClient");
    if (!request)
        return getInvoicesInArchive(archived, context);
    return QVTypedObjects::of<QVInvoice>(fetchEntityWithRequest(
        QStringLiteral("Invoice"), QString::fromLatin1(request),
        {{QStringLiteral("param1"), QVariant(archived)}, {QStringLiteral("param2"), objectValue(relation)}}, context));
}

QList<QVInvoice *> QVContextDatabase::getInvoicesInArchiveWithStatus(bool archived, qint64 status, Context *context)
{
    return QVTypedObjects::of<QVInvoice>(fetchEntityWithRequest(
        QStringLiteral("Invoice"), QStringLiteral("isArchivedInvoicesWithStatus"),
        {{QStringLiteral("param1"), QVariant(archived)}, {QStringLiteral("param2"), QVariant::fromValue(status)}},
        context));
}

// With a status in the request the relation moves from param2 to param3. The numbers belong to the
// templates, so each request has to be filled with its own layout.
QList<QVInvoice *> QVContextDatabase::getInvoicesInArchiveWithStatus(bool archived, qint64 status,
                                                                     ManagedObject *relation, Context *context)
{
    const char *request =
        relationRequest(relation, "isArchivedInvoicesWithStatusByProject", "isArchivedInvoicesWithStatusByClient");
    if (!request)
        return getInvoicesInArchiveWithStatus(archived, status, context);
    return QVTypedObjects::of<QVInvoice>(fetchEntityWithRequest(QStringLiteral("Invoice"), QString::fromLatin1(request),
                                                   {{QStringLiteral("param1"), QVariant(archived)},
                                                    {QStringLiteral("param2"), QVariant::fromValue(status)},
                                                    {QStringLiteral("param3"), objectValue(relation)}},
                                                   context));
}

// Archived and current invoices together, in the order of invoiceSort.
QList<QVInvoice *> QVContextDatabase::getInvoicesSortedByDueDateInContext(Context *context)
{
    return QVTypedObjects::of<QVInvoice>(
        fetchSortedWithRequest(QStringLiteral("allInvoices"), QVariantMap(), invoiceSort(), context));
}

QList<QVInvoice *> QVContextDatabase::getInvoicesSortedByDueDateInArchive(bool archived, Context *context)
{
    return QVTypedObjects::of<QVInvoice>(fetchSortedWithRequest(
        QStringLiteral("isArchivedInvoices"), {{QStringLiteral("param1"), QVariant(archived)}}, invoiceSort(), context));
}

// The sorted counterpart of getInvoicesInArchive with a relation, with the same templates and the
// same fallback to the list without one.
QList<QVInvoice *> QVContextDatabase::getInvoicesSortedByDueDateInArchive(bool archived, ManagedObject *relation,
                                                                          Context *context)
{
    const char *request = relationRequest(relation, "isArchivedInvoicesByProject", "isArchivedInvoicesByClient");
    if (!request)
        return getInvoicesSortedByDueDateInArchive(archived, context);
    return QVTypedObjects::of<QVInvoice>(fetchSortedWithRequest(
        QString::fromLatin1(request),
        {{QStringLiteral("param1"), QVariant(archived)}, {QStringLiteral("param2"), objectValue(relation)}},
        invoiceSort(), context));
}

QList<QVInvoice *> QVContextDatabase::getInvoicesSortedByDueDateInArchiveWithStatus(bool archived, qint64 status,
                                                                                    Context *context)
{
    return QVTypedObjects::of<QVInvoice>(fetchSortedWithRequest(
        QStringLiteral("isArchivedInvoicesWithStatus"),
        {{QStringLiteral("param1"), QVariant(archived)}, {QStringLiteral("param2"), QVariant::fromValue(status)}},
        invoiceSort(), context));
}

// Param2 is the status and param3 the relation, as in the unsorted version; the two have to stay
// alike for isInvoiceInArchive to agree with both.
QList<QVInvoice *> QVContextDatabase::getInvoicesSortedByDueDateInArchiveWithStatus(bool archived, qint64 status,
                                                                                    ManagedObject *relation,
                                                                                    Context *context)
{
    const char *request =
        relationRequest(relation, "isArchivedInvoicesWithStatusByProject", "isArchivedInvoicesWithStatusByClient");
    if (!request)
        return getInvoicesSortedByDueDateInArchiveWithStatus(archived, status, context);
    return QVTypedObjects::of<QVInvoice>(fetchSortedWithRequest(QString::fromLatin1(request),
                                                                {{QStringLiteral("param1"), QVariant(archived)},
                                                                 {QStringLiteral("param2"), QVariant::fromValue(status)},
                                                                 {QStringLiteral("param3"), objectValue(relation)}},
                                                                invoiceSort(), context));
}

// Tells whether an invoice belongs in the list the matching query would give, without running the
// query: it fills the same template and tests its predicate on the object in memory. Together with
// sortedInvoicesInsertionIndex a caller can keep a shown list up to date one invoice at a time.
bool QVContextDatabase::isInvoiceInArchive(QVInvoice *invoice, bool archived, std::optional<qint64> status,
                                           ManagedObject *relation, Context *context)
{
    // A deleted invoice belongs to no list, even while its values would still match.
    if (!invoice || !context || invoice->isDeleted())
        return false;
    // The same template and values the fetch uses, so that the answer is the fetch's.
    QVariantMap variables{{QStringLiteral("param1"), QVariant(archived)}};
    const char *request = nullptr;
    // An absent status means any status and takes the templates without one. Both branches end
    // with a template name, since a relation that is neither a project nor a client falls back to
    // the general request, as the fetches do.
    if (status) {
        request = relationRequest(relation, "isArchivedInvoicesWithStatusByProject",
                                  "isArchivedInvoicesWithStatusByClient");
        variables.insert(QStringLiteral("param2"), QVariant::fromValue(*status));
        if (request)
            variables.insert(QStringLiteral("param3"), objectValue(relation));
        else
            request = "isArchivedInvoicesWithStatus";
    } else {
        request = relationRequest(relation, "isArchivedInvoicesByProject", "isArchivedInvoicesByClient");
        if (request)
            variables.insert(QStringLiteral("param2"), objectValue(relation));
        else
            request = "isArchivedInvoices";
    }
    const std::optional<platform::FetchRequest> fetch =
        context->model().fetchRequestFromTemplateWithName(QString::fromLatin1(request), variables);
    // A template that is missing or has no predicate answers false.
    return fetch && fetch->predicate() && fetch->predicate()->evaluateWithObject(invoice);
}

// Finds the place by binary search, so `sorted` must already be in the order of invoiceSort. The
// answer lies between 0 and the size of the list, and nothing is inserted here. With due dates 3,
// 2 and 1 May and a new invoice for 2 May with the same number as the second, the search passes
// the first two and answers 2.
qsizetype QVContextDatabase::sortedInvoicesInsertionIndex(const QList<QVInvoice *> &sorted, QVInvoice *invoice)
{
    const QList<platform::SortDescriptor> sort = invoiceSort();
    const QVariant value = objectValue(invoice);
    // A fetch keeps the store's order among equal keys, and a new invoice
    // comes last in the store: it goes after its equals.
    const auto before = [&sort](const QVariant &a, QVInvoice *b) {
        const QVariant other = objectValue(b);
        for (const platform::SortDescriptor &descriptor : sort) {
            // The first descriptor that tells the two apart decides, and the number is looked at
            // only for equal due dates. The sign has to include the descriptor's direction, as a
            // later due date comes first.
            if (const int c = descriptor.compareObjects(a, other))
                return c < 0;
        }
        // Full equality is "not before", which makes the search go on past the equals.
        return false;
    };
    return std::upper_bound(sorted.cbegin(), sorted.cend(), value, before) - sorted.cbegin();
}

// Oldest date first, the reverse of the due-date lists, and sorted in memory. The number settles
// equal dates with the descriptor's default comparison instead of the plain one of invoiceSort.
QList<QVRecurringInvoice *> QVContextDatabase::getRecurringInvoicesSortedByDateInContext(Context *context)
{
    return QVTypedObjects::sorted(getRecurringInvoicesInContext(context),
                                  {platform::SortDescriptor(QStringLiteral("date"), true),
                   platform::SortDescriptor(QStringLiteral("identification"), true)});
}

QList<QVClient *> QVContextDatabase::getClientsInContext(Context *context)
{
    return QVTypedObjects::of<QVClient>(
        fetchEntityWithRequest(QStringLiteral("Client"), QStringLiteral("allClients"), context));
}

// The display name is made from the client's names and is not one of its stored fields, so the
// clients are fetched first and sorted in memory.
QList<QVClient *> QVContextDatabase::getClientsSortedByDisplayNameInContext(Context *context)
{
    return QVTypedObjects::sorted(getClientsInContext(context), {localized("displayName")});
}

QList<QVPayment *> QVContextDatabase::getPaymentsInContext(Context *context)
{
    return QVTypedObjects::of<QVPayment>(
        fetchEntityWithRequest(QStringLiteral("Payment"), QStringLiteral("allPayments"), context));
}

QList<QVTimer *> QVContextDatabase::getTimersInContext(Context *context)
{
    return QVTypedObjects::of<QVTimer>(
        fetchEntityWithRequest(QStringLiteral("Timer"), QStringLiteral("allTimers"), context));
}

QList<QVTimer *> QVContextDatabase::getAllTimersByUpdateDateInContext(Context *context)
{
    // 0 means no limit here.
    return getAllTimersByUpdateDateWithLimit(0, context);
}

// Most recently updated first, so a limit of 5 gives the five timers touched last.
QList<QVTimer *> QVContextDatabase::getAllTimersByUpdateDateWithLimit(quint64 limit, Context *context)
{
    return QVTypedObjects::of<QVTimer>(fetchEntity(QStringLiteral("Timer"),
                                      {platform::SortDescriptor(QStringLiteral("updateDate"), false)}, limit, context));
}

// The condition is part of the fetch, so the limit counts uninvoiced timers alone. Filtering a
// limited list afterwards could give fewer than asked for.
QList<QVTimer *> QVContextDatabase::getAllUninvoicedTimersByUpdateDateWithLimit(quint64 limit, Context *context)
{
    return QVTypedObjects::of<QVTimer>(fetchEntity(QStringLiteral("Timer"), predicate("invoice == %@", {QVariant()}),
                                      {platform::SortDescriptor(QStringLiteral("updateDate"), false)}, limit, context));
}

QList<QVMaterial *> QVContextDatabase::getMaterialsInContext(Context *context)
{
    return QVTypedObjects::of<QVMaterial>(
        fetchEntityWithRequest(QStringLiteral("Material"), QStringLiteral("allMaterials"), context));
}

QList<QVInventory *> QVContextDatabase::getInventoriesInContext(Context *context)
{
    return QVTypedObjects::of<QVInventory>(
        fetchEntityWithRequest(QStringLiteral("Inventory"), QStringLiteral("allInventories"), context));
}

QList<QVAccount *> QVContextDatabase::getAccountsInContext(Context *context)
{
    return QVTypedObjects::of<QVAccount>(
        fetchEntityWithRequest(QStringLiteral("Account"), QStringLiteral("allAccounts"), context));
}

// Sorted in memory, like the list by code below.
QList<QVCurrency *> QVContextDatabase::getCurrenciesSortedByTitleInContext(Context *context)
{
    return QVTypedObjects::sorted(getCurrenciesInContext(context), {localized("title")});
}

QList<QVCurrency *> QVContextDatabase::getCurrenciesSortedByCodeInContext(Context *context)
{
    return QVTypedObjects::sorted(getCurrenciesInContext(context), {localized("code")});
}

QList<QVTax *> QVContextDatabase::getTaxesInContext(Context *context)
{
    return QVTypedObjects::of<QVTax>(
        fetchEntityWithRequest(QStringLiteral("Tax"), QStringLiteral("allTaxes"), context));
}

QList<QVTax *> QVContextDatabase::getTaxesSortedByNameInContext(Context *context)
{
    return QVTypedObjects::sorted(getTaxesInContext(context), {localized("name")});
}

QList<QVTimerInterval *> QVContextDatabase::getTimerIntervalsInContext(Context *context)
{
    return QVTypedObjects::of<QVTimerInterval>(
        fetchEntityWithRequest(QStringLiteral("TimerInterval"), QStringLiteral("allTimerIntervals"), context));
}

// Finds the first tax whose rate and name both match. Rates are compared as numbers and names
// exactly, including upper and lower case.
QVTax *QVContextDatabase::getTaxWithName(const QString &name, const std::optional<Decimal> &value, Context *context)
{
    // NaN and a missing value match no tax, not even one whose own rate is missing.
    if (!value || value->isNaN())
        return nullptr;
    // QString treats an absent text as equal to the empty one.
    for (QVTax *tax : getTaxesInContext(context)) {
        const std::optional<Decimal> rate = tax->value();
        if (rate && !rate->isNaN() && rate->compare(*value) == 0 && tax->name() == name)
            return tax;
    }
    return nullptr;
}

QList<QVInvoice *> QVContextDatabase::getInvoicesInContext(Context *context)
{
    return QVTypedObjects::of<QVInvoice>(
        fetchEntityWithRequest(QStringLiteral("Invoice"), QStringLiteral("allInvoices"), context));
}

QList<QVRecurringInvoice *> QVContextDatabase::getRecurringInvoicesInContext(Context *context)
{
    return QVTypedObjects::of<QVRecurringInvoice>(
        fetchEntityWithRequest(QStringLiteral("RecurringInvoice"), QStringLiteral("allRecurringInvoices"), context));
}

QList<QVCurrency *> QVContextDatabase::getCurrenciesInContext(Context *context)
{
    return QVTypedObjects::of<QVCurrency>(
        fetchEntityWithRequest(QStringLiteral("Currency"), QStringLiteral("allCurrencies"), context));
}

// An unknown code is not remembered, so each question for it goes through all the currencies
// again.
QVCurrency *QVContextDatabase::getCurrencyWithCode(const QString &code, Context *context)
{
    // A null code is refused, while an empty one is looked up like any other text.
    if (code.isNull())
        return nullptr;
    // Asked for every payment a list or report shows.
    const QString rememberedKey = QStringLiteral("QVCurrencyWithCode:") + code;
    // The key includes the code, so each currency is remembered separately in its context.
    if (context) {
        if (auto *kept = dynamic_cast<QVCurrency *>(context->rememberedObject(rememberedKey)))
            return kept;
    }
    for (QVCurrency *currency : getCurrenciesInContext(context)) {
        if (currency->code() == code) {
            // Without a context the list is empty, so this line is not reached with a null one.
            context->rememberObject(rememberedKey, currency);
            return currency;
        }
    }
    return nullptr;
}

// Looks for the rate in the given direction and creates nothing. A rate stored from the second
// currency to the first is not tried, and a currency has no rate to itself.
QVCurrencyRate *QVContextDatabase::findCurrencyRateFromCurrency(QVCurrency *fromCurrency, QVCurrency *toCurrency,
                                                                Context *context)
{
    if (!fromCurrency || !toCurrency || fromCurrency == toCurrency || !context)
        return nullptr;
    const QVariantMap variables{{QStringLiteral("param1"), platform::StoreValues::fromObject(fromCurrency)},
                                {QStringLiteral("param2"), platform::StoreValues::fromObject(toCurrency)}};
    const ObjectList found =
        fetchEntityWithRequest(QStringLiteral("CurrencyRate"), QStringLiteral("currencyRateSearch"), variables, context);
    return found.isEmpty() ? nullptr : dynamic_cast<QVCurrencyRate *>(found.first());
}

// ---- Lookups that create what is missing -------------------------------------------------

QVPreferences *QVContextDatabase::getPreferencesInContext(Context *context)
{
    // Read for every invoice's totals: kept, like the default currency, while
    // it cannot have changed.
    static const QString rememberedKey = QStringLiteral("QVPreferences");
    // A null context passes through to the fetch, which answers an empty list for it.
    if (context) {
        if (auto *kept = dynamic_cast<QVPreferences *>(context->rememberedObject(rememberedKey)))
            return kept;
    }
    const ObjectList found = fetchEntityWithRequest(QStringLiteral("Preferences"), QStringLiteral("allPreferences"), context);
    // With several objects in the store the first one fetched is used.
    if (!found.isEmpty()) {
        auto *preferences = dynamic_cast<QVPreferences *>(found.first());
        if (preferences)
            context->rememberObject(rememberedKey, preferences);
        return preferences;
    }
    if (!context)
        return nullptr;
    // Making what is missing (here and below) is no step of the user's and no
    // change of theirs: it is done quietly and saved with the document.
    context->disableUndoRegistration();
    // The new object is not remembered yet. The next call finds it by the fetch and remembers it
    // then.
    QVPreferences *preferences = insert<QVPreferences>("Preferences", context);
    if (preferences)
        preferences->updateFromAddressBook();
    // Calls the context directly and not enableUndoRegistrationInContext, which would have the
    // document count the new preferences as a change.
    context->enableUndoRegistration();
    return preferences;
}

// Throws without a context, unlike getPreferencesInContext, which answers null.
QVCurrency *QVContextDatabase::getDefaultCurrencyInContext(Context *context)
{
    if (!context)
        throw QVContextDatabaseException::noContext();
    // Asked for every amount shown in it, so the answer is kept while it
    // cannot have changed.
    static const QString rememberedKey = QStringLiteral("QVDefaultCurrency");
    if (auto *kept = dynamic_cast<QVCurrency *>(context->rememberedObject(rememberedKey)))
        return kept;
    const ObjectList found = fetchEntityWithRequest(QStringLiteral("Currency"), QStringLiteral("defaultCurrency"), context);
    if (!found.isEmpty()) {
        auto *currency = dynamic_cast<QVCurrency *>(found.first());
        if (currency)
            context->rememberObject(rememberedKey, currency);
        return currency;
    }
    context->disableUndoRegistration();
    QVCurrency *currency = insert<QVCurrency>("Currency", context);
    if (currency) {
        // The first currency follows the locale. Where that names none, USD is used, so that the
        // default currency has a code to round and format with.
        QString code = platform::NumberFormatter::localeCurrencyCode();
        if (ZVFunctions::isEmptyString(code))
            code = QStringLiteral("USD");
        currency->setCode(code);
        currency->setTitle(QVCurrencyNames::englishName(code));
        // Marks the new currency as the document's default for the lookups that follow.
        currency->setIsDefault(true);
    }
    context->enableUndoRegistration();
    return currency;
}

// Finds the rate or makes an empty one, so a call that looks like a question can add an object to
// the context. Use findCurrencyRateFromCurrency where nothing may be added.
QVCurrencyRate *QVContextDatabase::getCurrencyRateFromCurrency(QVCurrency *fromCurrency, QVCurrency *toCurrency,
                                                               Context *context)
{
    if (!fromCurrency || !toCurrency || fromCurrency == toCurrency || !context)
        return nullptr;
    if (QVCurrencyRate *found = findCurrencyRateFromCurrency(fromCurrency, toCurrency, context))
        return found;
    // The rates themselves are left for the exchange-rate update or the user to fill in.
    QVCurrencyRate *rate = insert<QVCurrencyRate>("CurrencyRate", context);
    if (rate) {
        // The direction matters: oneFromInTo of this record tells what one unit of `fromCurrency`
        // is in `toCurrency`.
        rate->setCurrFrom(fromCurrency);
        rate->setCurrTo(toCurrency);
    }
    return rate;
}

// Converts an amount and rounds it as the target currency asks. With a factor of 0.5, an amount of
// 100 becomes 50. Asking can create the missing rate record, which then waits for its value.
Decimal QVContextDatabase::getDecimalNumber(const Decimal &amount, QVCurrency *fromCurrency, QVCurrency *toCurrency,
                                            Context *context)
{
    const QVCurrencyRate *rate = getCurrencyRateFromCurrency(fromCurrency, toCurrency, context);
    const std::optional<Decimal> factor = rate ? rate->oneFromInTo() : std::nullopt;
    // Without a factor the amount comes back as it was, neither converted nor rounded. That covers
    // equal currencies, a missing currency or context, and a rate not filled in yet; a caller that
    // needs to tell these apart has to look up the rate itself.
    if (!factor)
        return amount;
    // A factor exists only with a rate, and a rate only with both currencies, so `toCurrency` is
    // not null here.
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(toCurrency->code());
    return amount.multiply(*factor, &behavior);
}

namespace {

// Copies the stock templates into `context` from a temporary copy of the
// stock store (brought up to the current model first, so the installed file
// is never touched), and removes the copy afterwards.
void copyStockTemplates(Context *context)
{
    const QString stock = platform::Resources::path(QStringLiteral("templates.qvdb"));
    if (stock.isEmpty())
        return;
    // In the private temporary folder; without one there is no copy.
    const QString name = ZVFunctions::generateTemporaryFilePath();
    if (name.isNull())
        return;
    const QString copy = name + QStringLiteral(".qvdb");
    if (QFile::copy(stock, copy)) {
        // QFile::copy takes over the permissions of the source. An installed file may be
        // read-only, and its copy could then not be upgraded.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        // Made at the first copying and kept for later ones.
        static const std::unique_ptr<ZVVersionManager> manager = ZVVersionManager::documentFormatManager();
        const QUrl url = QUrl::fromLocalFile(copy);
        // Has to come before the context is opened, since the objects are read with the current
        // model.
        manager->upgradeToTheLatestVersionURL(url);
        // The source context lives until the end of this block, so the store is closed before its
        // files are removed below.
        if (std::unique_ptr<Context> source = manager->managedObjectContextForURL(url)) {
            // The pages, elements and columns are named along with the templates, because a
            // template without its parts would have nothing to draw.
            ZVVersionManager::copyObjectsWithEntities(
                QStringList{QStringLiteral("InvoiceTemplate"), QStringLiteral("InvoiceTemplatePage"),
                            QStringLiteral("InvoiceElement"), QStringLiteral("InvoiceTemplateColumn")},
                source.get(), context);
        }
    }
    // SQLite may leave its log, shared-memory and journal files beside the store, so they go too.
    // Removing a file that does not exist does nothing, and the loop can run even when the copying
    // failed.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(copy + QLatin1String(suffix));
}

} // namespace

// A first look into a context without templates fills it with the stock ones and asks again. When
// the copying brings nothing the list stays empty, and the next call tries once more.
ObjectList QVContextDatabase::getTemplatesInContext(Context *context)
{
    ObjectList templates =
        fetchEntityWithRequest(QStringLiteral("InvoiceTemplate"), QStringLiteral("allTemplates"), context);
    if (!templates.isEmpty() || !context)
        return templates;
    copyStockTemplates(context);
    return fetchEntityWithRequest(QStringLiteral("InvoiceTemplate"), QStringLiteral("allTemplates"), context);
}

// Answers the project used last, or else the first by name, which is then stored as the last one.
// If the stored ID belongs to a project that is gone and "Alpha" and "Beta" remain, the answer is
// "Alpha". Null means there are no projects.
QVProject *QVContextDatabase::getLastProjectInContext(Context *context)
{
    QVPreferences *preferences = getPreferencesInContext(context);
    const QString lastID = preferences ? preferences->lastProjectID() : QString();
    const QList<QVProject *> projects = getProjectsSortedByNameInContext(context);
    if (!ZVFunctions::isEmptyString(lastID)) {
        for (QVProject *project : projects) {
            if (project->objectID().URIText() == lastID)
                return project;
        }
    }
    // Also the way out for a null context, which has no projects, so the lines below can use the
    // context unchecked.
    if (projects.isEmpty())
        return nullptr;
    QVProject *first = projects.first();
    if (preferences) {
        // The choice was not made by the user, so it must not show up as a step to undo.
        context->disableUndoRegistration();
        preferences->setLastProjectID(first->objectID().URIText());
        context->enableUndoRegistration();
    }
    return first;
}

// ---- Undo ---------------------------------------------------------------------------------

void QVContextDatabase::disableUndoRegistrationInContext(Context *context)
{
    // Each call needs a later enableUndoRegistrationInContext, or the user's following changes
    // cannot be undone.
    if (context)
        context->disableUndoRegistration();
}

void QVContextDatabase::enableUndoRegistrationInContext(Context *context)
{
    if (!context)
        return;
    // What was changed meanwhile is the user's data all the same: the
    // document counts it as changed. Switching back on after nothing
    // changed leaves the document as it was.
    if (!context->enableUndoRegistration())
        return;
    // Changes made with undo off leave no undo step by which the document could notice them, so it
    // is told here.
    if (QVDocumentService *document = QVModelServices::documentByContext(context))
        document->updateChangeCount();
}

// Opens a group whose changes are undone in one step; endUndoGroupingInContext has to close it.
void QVContextDatabase::beginUndoGroupingWithName(const QString &name, Context *context)
{
    if (!context)
        return;
    // Earlier changes are processed before the group opens, so that they do not become part of it.
    context->processPendingChanges();
    platform::UndoManager *undo = context->undoManager();
    if (!undo)
        return;
    undo->beginUndoGrouping();
    // A null name leaves the action name alone, while an empty one is set like any other.
    if (!name.isNull())
        undo->setActionName(name);
}

void QVContextDatabase::endUndoGroupingInContext(Context *context)
{
    if (!context)
        return;
    // A context without an undo manager opened no group, so there is none to close, but its
    // pending changes are still processed.
    if (platform::UndoManager *undo = context->undoManager())
        undo->endUndoGrouping();
    context->processPendingChanges();
}
