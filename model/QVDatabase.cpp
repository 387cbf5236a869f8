/*
 * Gives one document a single place to fetch, create, delete and copy the objects of its context.
 * Queries and plain creations go to QVContextDatabase with m_context; this class adds what needs
 * the document, such as sidebar refreshes, the change count, invoice numbers and the stopping of
 * timers. setContext() has to come first, since the work rests on m_context. A paste is checked as
 * a whole, then built recursively by the create methods, and its links are resolved against
 * objects older than the key limits kept in the cache.
 */
#include "model/QVDatabase.h"
#include "model/QVInvoiceNumbersInUse.h"

#include "model/QVAccount.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVCopyDictionary.h"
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
#include "model/QVRecurringInvoice.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"
#include "model/QVTypedObjects.h"
#include "model/QVTimersPoolService.h"

#include "kit/ZVFunctions.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/UndoManager.h"

#include <QFile>
#include <QSet>
#include <QUrl>

using platform::Context;
using platform::Decimal;
using platform::ManagedObject;
using platform::ObjectList;
using platform::SortDescriptor;

namespace {

const QString kEntity = QStringLiteral("entity");
const QString kIdentification = QStringLiteral("identification");
const QString kTemplate = QStringLiteral("template");
const QString kInvoices = QStringLiteral("invoices");
const QString kTemplateEntity = QStringLiteral("InvoiceTemplate");

SortDescriptor caseInsensitive(const char *key)
{
    return SortDescriptor(QString::fromLatin1(key), true, SortDescriptor::Comparison::CaseInsensitive);
}

// The format is read as Latin-1, so it must hold no other characters; text from outside belongs in
// the arguments.
platform::PredicatePtr predicate(const char *format, const QVariantList &arguments)
{
    return platform::Predicate::predicateWithFormat(QString::fromLatin1(format), arguments);
}

// The value of an entry that a converting reader copies: the entry's text
// or number, the given stand-in for the null value, absent when the entry
// is missing. `ok` turns false for a value of the wrong type.
QVariant convertedValue(const QVariantMap &dictionary, const QString &key, const platform::AttributeDescription *attribute,
                        const QVariant &nullStandIn, bool *ok)
{
    // `ok` is set to false on failure and left alone otherwise. One flag can therefore gather the
    // outcome of several calls, provided the caller starts it as true.
    const auto it = dictionary.constFind(key);
    if (it == dictionary.constEnd())
        return QVariant();
    if (QVCopyDictionary::isNull(*it))
        return nullStandIn;
    bool good = false;
    const QVariant value = QVCopyDictionary::attributeValue(*it, attribute, &good);
    if (!good)
        *ok = false;
    return value;
}

} // namespace

QVDatabase::QVDatabase()
{
    // Duplicates are made by the data access of the object's document, so
    // that they go through the same create operations as a paste.
    static const bool installed = [] {
        // Installed once, by the first database made. The handler captures nothing and looks up
        // the document from the object's context at each call, so it serves the objects of other
        // documents too and does not depend on the database that installed it.
        QVObject::setDuplicateHandler([](QVObject *object) -> QVObject * {
            if (!object)
                return nullptr;
            QVDocumentService *document = QVModelServices::documentByContext(object->managedObjectContext());
            QVDatabase *database = document ? document->database() : nullptr;
            if (!database || !database->context())
                return nullptr;
            // Copies through a dictionary in memory, so a duplicate obeys the same checks as a
            // paste and is null when they fail.
            return database->objectFromCopyDictionary(database->copyDictionaryForObject(object));
        });
        return true;
    }();
    Q_UNUSED(installed);
}

QVDatabase::~QVDatabase() = default;

void QVDatabase::setContext(Context *context)
{
    // The cached key limits were read from the store of the previous context and say nothing about
    // another one.
    if (context != m_context)
        clearCache();
    // Also for the same address: a context read anew may take the place of
    // the one before.
    if (!context || context != m_context || !m_numbersInUse)
        m_numbersInUse = context ? std::make_unique<QVInvoiceNumbersInUse>(context) : nullptr;
    m_context = context;
}

// ---- Template fetches ---------------------------------------------------------

ObjectList QVDatabase::fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                              const QVariantMap &substitutionVariables, bool withSubEntities)
{
    // The shorter overloads below end here; they pass an empty map for variables and false for
    // sub-entities where their caller gave none.
    return QVContextDatabase::fetchEntityWithRequest(entityName, requestName, substitutionVariables, withSubEntities,
                                                     m_context);
}

ObjectList QVDatabase::fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                              const QVariantMap &substitutionVariables)
{
    return fetchEntityWithRequest(entityName, requestName, substitutionVariables, false);
}

ObjectList QVDatabase::fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                              bool withSubEntities)
{
    return fetchEntityWithRequest(entityName, requestName, QVariantMap(), withSubEntities);
}

ObjectList QVDatabase::fetchEntityWithRequest(const QString &entityName, const QString &requestName)
{
    return fetchEntityWithRequest(entityName, requestName, QVariantMap(), false);
}

// ---- Custom fetches -------------------------------------------------------------

ObjectList QVDatabase::fetchEntityCustom(const QString &entityName, const platform::PredicatePtr &predicate,
                                         const QList<SortDescriptor> &sort, quint64 fetchLimit, quint64 fetchOffset)
{
    // The shorter overloads below end here as well, with a null predicate, an empty sort and 0 for
    // limit and offset in place of what was left out.
    return QVContextDatabase::fetchEntity(entityName, predicate, sort, fetchLimit, fetchOffset, m_context);
}

ObjectList QVDatabase::fetchEntityCustom(const QString &entityName)
{
    return fetchEntityCustom(entityName, nullptr, {}, 0, 0);
}

ObjectList QVDatabase::fetchEntityCustom(const QString &entityName, const platform::PredicatePtr &predicate)
{
    return fetchEntityCustom(entityName, predicate, {}, 0, 0);
}

ObjectList QVDatabase::fetchEntityCustom(const QString &entityName, const platform::PredicatePtr &predicate,
                                         const QList<SortDescriptor> &sort)
{
    return fetchEntityCustom(entityName, predicate, sort, 0, 0);
}

ObjectList QVDatabase::fetchEntityCustom(const QString &entityName, const platform::PredicatePtr &predicate,
                                         const QList<SortDescriptor> &sort, quint64 fetchLimit)
{
    return fetchEntityCustom(entityName, predicate, sort, fetchLimit, 0);
}

ObjectList QVDatabase::fetchEntityCustom(const QString &entityName, quint64 fetchLimit)
{
    return fetchEntityCustom(entityName, nullptr, {}, fetchLimit, 0);
}

ObjectList QVDatabase::fetchEntityCustom(const QString &entityName, const QList<SortDescriptor> &sort)
{
    return fetchEntityCustom(entityName, nullptr, sort, 0, 0);
}

ObjectList QVDatabase::fetchEntityCustom(const QString &entityName, const QList<SortDescriptor> &sort,
                                         quint64 fetchLimit)
{
    return fetchEntityCustom(entityName, nullptr, sort, fetchLimit, 0);
}

// ---- Queries --------------------------------------------------------------------
// The queries are those of the context data access on the document's
// context; only four sorts differ (plain case-insensitive order here).

QList<QVProject *> QVDatabase::getProjects() { return QVContextDatabase::getProjectsInContext(m_context); }

QList<QVProject *> QVDatabase::getProjectsWithClient(QVClient *client)
{
    return QVContextDatabase::getProjectsWithClient(client, m_context);
}

QList<QVProject *> QVDatabase::getProjectsSortedByName()
{
    return QVContextDatabase::getProjectsSortedByNameInContext(m_context);
}

QList<QVProject *> QVDatabase::getProjectsWithStatus(qint32 status)
{
    return QVContextDatabase::getProjectsWithStatus(status, m_context);
}

QList<QVProject *> QVDatabase::getProjectsWithStatus(qint32 status, QVClient *client)
{
    return QVContextDatabase::getProjectsWithStatus(status, client, m_context);
}

QList<QVProject *> QVDatabase::getActiveProjects() { return QVContextDatabase::getActiveProjectsInContext(m_context); }

QList<QVInvoice *> QVDatabase::getInvoices() { return QVContextDatabase::getInvoicesInContext(m_context); }

QList<QVInvoice *> QVDatabase::getInvoicesInArchive(bool archived)
{
    return QVContextDatabase::getInvoicesInArchive(archived, m_context);
}

QList<QVInvoice *> QVDatabase::getInvoicesInArchive(bool archived, ManagedObject *relation)
{
    return QVContextDatabase::getInvoicesInArchive(archived, relation, m_context);
}

QList<QVInvoice *> QVDatabase::getInvoicesInArchiveWithStatus(bool archived, qint64 status)
{
    return QVContextDatabase::getInvoicesInArchiveWithStatus(archived, status, m_context);
}

QList<QVInvoice *> QVDatabase::getInvoicesInArchiveWithStatus(bool archived, qint64 status, ManagedObject *relation)
{
    return QVContextDatabase::getInvoicesInArchiveWithStatus(archived, status, relation, m_context);
}

QList<QVInvoice *> QVDatabase::getInvoicesSortedByDueDate()
{
    return QVContextDatabase::getInvoicesSortedByDueDateInContext(m_context);
}

QList<QVInvoice *> QVDatabase::getInvoicesSortedByDueDateInArchive(bool archived)
{
    return QVContextDatabase::getInvoicesSortedByDueDateInArchive(archived, m_context);
}

QList<QVInvoice *> QVDatabase::getInvoicesSortedByDueDateInArchive(bool archived, ManagedObject *relation)
{
    return QVContextDatabase::getInvoicesSortedByDueDateInArchive(archived, relation, m_context);
}

QList<QVInvoice *> QVDatabase::getInvoicesSortedByDueDateInArchiveWithStatus(bool archived, qint64 status)
{
    return QVContextDatabase::getInvoicesSortedByDueDateInArchiveWithStatus(archived, status, m_context);
}

QList<QVInvoice *> QVDatabase::getInvoicesSortedByDueDateInArchiveWithStatus(bool archived, qint64 status,
                                                                             ManagedObject *relation)
{
    return QVContextDatabase::getInvoicesSortedByDueDateInArchiveWithStatus(archived, status, relation, m_context);
}

QList<QVRecurringInvoice *> QVDatabase::getRecurringInvoices()
{
    return QVContextDatabase::getRecurringInvoicesInContext(m_context);
}

QList<QVRecurringInvoice *> QVDatabase::getRecurringInvoicesSortedByDate()
{
    return QVContextDatabase::getRecurringInvoicesSortedByDateInContext(m_context);
}

QList<QVClient *> QVDatabase::getClients() { return QVContextDatabase::getClientsInContext(m_context); }

QList<QVClient *> QVDatabase::getClientsSortedByDisplayName()
{
    // The fetched list is sorted again in memory, which replaces the order it came in. Currencies
    // by title and by code and taxes by name are done in the same way.
    return QVTypedObjects::sorted(getClients(), {caseInsensitive("displayName")});
}

QList<QVPayment *> QVDatabase::getPayments() { return QVContextDatabase::getPaymentsInContext(m_context); }
QList<QVTimer *> QVDatabase::getTimers() { return QVContextDatabase::getTimersInContext(m_context); }

QList<QVTimer *> QVDatabase::getAllTimersByUpdateDate()
{
    return QVContextDatabase::getAllTimersByUpdateDateInContext(m_context);
}

QList<QVTimer *> QVDatabase::getAllTimersByUpdateDateWithLimit(quint64 limit)
{
    return QVContextDatabase::getAllTimersByUpdateDateWithLimit(limit, m_context);
}

QList<QVTimer *> QVDatabase::getAllUninvoicedTimersByUpdateDateWithLimit(quint64 limit)
{
    return QVContextDatabase::getAllUninvoicedTimersByUpdateDateWithLimit(limit, m_context);
}

QList<QVMaterial *> QVDatabase::getMaterials() { return QVContextDatabase::getMaterialsInContext(m_context); }
QList<QVInventory *> QVDatabase::getInventories() { return QVContextDatabase::getInventoriesInContext(m_context); }
QList<QVAccount *> QVDatabase::getAccounts() { return QVContextDatabase::getAccountsInContext(m_context); }
QList<QVCurrency *> QVDatabase::getCurrencies() { return QVContextDatabase::getCurrenciesInContext(m_context); }

QList<QVCurrency *> QVDatabase::getCurrenciesSortedByTitle()
{
    return QVTypedObjects::sorted(getCurrencies(), {caseInsensitive("title")});
}

QList<QVCurrency *> QVDatabase::getCurrenciesSortedByCode()
{
    return QVTypedObjects::sorted(getCurrencies(), {caseInsensitive("code")});
}

QList<QVTax *> QVDatabase::getTaxes() { return QVContextDatabase::getTaxesInContext(m_context); }

QList<QVTax *> QVDatabase::getTaxesSortedByName()
{
    return QVTypedObjects::sorted(getTaxes(), {caseInsensitive("name")});
}

QList<QVTimerInterval *> QVDatabase::getTimerIntervals()
{
    return QVContextDatabase::getTimerIntervalsInContext(m_context);
}

QVCurrency *QVDatabase::getCurrencyWithCode(const QString &code)
{
    return QVContextDatabase::getCurrencyWithCode(code, m_context);
}

QVTax *QVDatabase::getTaxWithName(const QString &name, const std::optional<Decimal> &value)
{
    return QVContextDatabase::getTaxWithName(name, value, m_context);
}

// ---- Undo ----------------------------------------------------------------------

void QVDatabase::disableUndoRegistration()
{
    // Needs a matching enableUndoRegistration() on this object, which also tells the document
    // about changes made in between.
    QVContextDatabase::disableUndoRegistrationInContext(m_context);
}

void QVDatabase::enableUndoRegistration()
{
    // Only what changed while registration was off counts as a change.
    const bool changed = !m_context || m_context->enableUndoRegistration();
    // Without a context there is nothing to ask, so `changed` is then true and the document's
    // count is updated.
    if (changed && m_document)
        m_document->updateChangeCount();
}

// Opens a group that must be closed with endUndoGrouping(). Without a context or an undo manager
// neither call does anything to the undo stack.
void QVDatabase::beginUndoGroupingWithName(const QString &name)
{
    if (!m_context)
        return;
    // Changes still pending are settled first, so that they do not slip into the new group.
    m_context->processPendingChanges();
    platform::UndoManager *undo = m_context->undoManager();
    if (!undo)
        return;
    undo->beginUndoGrouping();
    // A name that is already set stays, so a group opened inside a named one does not rename it. A
    // null name means that the group asks for none.
    if (!name.isNull() && undo->undoActionName().isEmpty())
        undo->setActionName(name);
}

void QVDatabase::endUndoGrouping()
{
    if (!m_context)
        return;
    // The pending changes belong to the group and have to be registered before it closes.
    m_context->processPendingChanges();
    if (platform::UndoManager *undo = m_context->undoManager())
        undo->endUndoGrouping();
}

// ---- Creation ------------------------------------------------------------------

namespace {

// Gives null without a context, and also when the entity's object is not of class T; callers test
// the result before use.
template <typename T>
T *insertObject(Context *context, const char *entityName)
{
    if (!context)
        return nullptr;
    return dynamic_cast<T *>(context->insertNewObjectForEntityForName(QString::fromLatin1(entityName)));
}

} // namespace

void QVDatabase::refreshSidebar()
{
    if (m_document)
        m_document->refreshSidebar();
}

// Prefers the preferences the document already holds. The fallback may create a preferences object
// in the context, so this call is not a pure read.
QVPreferences *QVDatabase::documentPreferences()
{
    if (m_document) {
        if (QVPreferences *preferences = m_document->preferences())
            return preferences;
    }
    return getPreferences();
}

// A new project starts with a history record of its creation, which a pasted or duplicated project
// gets too, since both come through here.
QVProject *QVDatabase::createProject()
{
    auto *project = insertObject<QVProject>(m_context, "Project");
    if (project)
        QVHistory::addProjectCreatedRecord(project);
    refreshSidebar();
    return project;
}

QVHistory *QVDatabase::createHistory()
{
    return insertObject<QVHistory>(m_context, "History");
}

// The plain createHistory() sets no date; this one stamps the record with the clock's present
// time.
QVHistory *QVDatabase::createHistoryWithCurrentDate()
{
    QVHistory *history = createHistory();
    if (history)
        history->setDate(platform::Clock::now());
    return history;
}

// Leaves the number open. The builder of copies uses this method, sets the copied number and
// decides afterwards whether a new one is needed; taking one here would move the counter for
// nothing.
QVInvoice *QVDatabase::createUnnumberedInvoice()
{
    auto *invoice = insertObject<QVInvoice>(m_context, "Invoice");
    if (invoice) {
        // Without any template (no stock store to copy from) the invoice
        // simply has none; the renderer lays such an invoice out by its style.
        const ObjectList templates = getTemplates();
        // The first template fetched is the default, for recurring invoices as well.
        if (!templates.isEmpty())
            invoice->setRelatedObject(templates.first(), kTemplate);
    }
    refreshSidebar();
    return invoice;
}

// The number is taken without moving the counter on, so it is a proposal: the counter advances
// here just as far as needed to pass numbers that are in use.
QVInvoice *QVDatabase::createInvoice()
{
    QVInvoice *invoice = createUnnumberedInvoice();
    if (invoice)
        takeNextInvoiceNumber(invoice, false);
    return invoice;
}

// Makes the record of used numbers again when there is none or when it belongs to another context.
// The result is null without a context, and the pointer must not be kept, since a later call may
// replace the object.
QVInvoiceNumbersInUse *QVDatabase::numbersInUse()
{
    if (!m_numbersInUse || m_numbersInUse->context() != m_context)
        m_numbersInUse = m_context ? std::make_unique<QVInvoiceNumbersInUse>(m_context) : nullptr;
    return m_numbersInUse.get();
}

bool QVDatabase::isInvoiceNumberTaken(const QString &number, const QVInvoice *besides)
{
    QVInvoiceNumbersInUse *numbers = numbersInUse();
    // `besides` names an invoice whose own number does not count, so that an invoice does not
    // collide with itself. With no context the number counts as free.
    return numbers && numbers->isTaken(number, besides);
}

bool QVDatabase::hasSeveralInvoices()
{
    QVInvoiceNumbersInUse *numbers = numbersInUse();
    // Two invoices settle the question, so the count is not asked to go further.
    return numbers && numbers->countUpTo(2) > 1;
}

// True for an invoice that lives in this context, is not deleted and is either newly inserted or
// present in the store. Recurring invoices pass as QVInvoice by class and are therefore ruled out
// by name of class.
bool QVDatabase::holdsInvoice(const QVInvoice *invoice) const
{
    return invoice && m_context && invoice->managedObjectContext() == m_context && !invoice->isDeleted()
        && !dynamic_cast<const QVRecurringInvoice *>(invoice) && (invoice->isInserted() || invoice->hasRowInStore());
}

// Takes the counter's number, stepping past those in use. Say the counter goes 7, 8, 9 and other
// invoices bear 7 and 8: the invoice gets 9 and the counter stays at 9, or moves on once more when
// moveCounterOn is set. The counter is read from the document's own preferences; without a
// document nothing happens.
void QVDatabase::takeNextInvoiceNumber(QVInvoice *invoice, bool moveCounterOn)
{
    QVPreferences *preferences = m_document ? m_document->preferences() : nullptr;
    if (!invoice || !preferences)
        return;
    QString number = preferences->nextInvoiceNumber();
    const bool empty = ZVFunctions::isEmptyString(number);
    if (empty) {
        // Without a counter a new invoice gets no number; one that already
        // bears a number another invoice bears (a copy) takes the first
        // free one after it by its pattern, as the save gives one anew.
        const QString own = invoice->identification();
        // An own number that is empty or that no other invoice bears is left as it is.
        if (!ZVFunctions::isEmptyString(own) && isInvoiceNumberTaken(own, invoice))
            invoice->setIdentification(firstFreeInvoiceNumberAfter(own, invoice));
        return;
    }
    // The counter is left alone (and the undo registration too) when its
    // number is free and only proposed.
    const bool counterMoves = moveCounterOn || (!empty && isInvoiceNumberTaken(number, invoice));
    // Counter moves are kept out of undo, so undoing the new invoice does not wind the counter
    // back. The matching call below must be reached, so no return may be put in between.
    if (counterMoves)
        disableUndoRegistration();
    // A counter without digits does not move: it is handed out as it is.
    for (qsizetype tries = 0; !ZVFunctions::isEmptyString(number) && isInvoiceNumberTaken(number, invoice)
         && tries < 1000000;
         ++tries) {
        // The counter itself is advanced, not a local copy, so the numbers passed over are not
        // tried again next time.
        preferences->increaseNextInvoiceNumber();
        const QString next = preferences->nextInvoiceNumber();
        // An unchanged number means the counter cannot go further; without this exit the loop
        // would repeat the same test up to a million times.
        if (next == number)
            break;
        number = next;
    }
    // Runs after the search, so the counter ends one step past the number handed out.
    if (moveCounterOn && !ZVFunctions::isEmptyString(number))
        preferences->increaseNextInvoiceNumber();
    if (counterMoves)
        enableUndoRegistration();
    // A number still taken (a counter past what it can count) is never
    // handed out.
    if (!ZVFunctions::isEmptyString(number) && isInvoiceNumberTaken(number, invoice))
        number.clear();
    // Without a usable number the invoice keeps the one it has, unless another invoice bears it
    // too; then it is cleared, because having no number is preferred to sharing one.
    if (!ZVFunctions::isEmptyString(number))
        invoice->setIdentification(number);
    else if (!ZVFunctions::isEmptyString(invoice->identification())
             && isInvoiceNumberTaken(invoice->identification(), invoice))
        invoice->setIdentification(QString());
}

// Tests the given number first, so a free one comes back unchanged. If 12 and 13 are taken and the
// pattern leads on to 14, the result is 14. The document's counter is neither read nor moved. A
// null string means that the pattern stopped advancing or the tries ran out.
QString QVDatabase::firstFreeInvoiceNumberAfter(const QString &number, const QVInvoice *invoice)
{
    QString next = number;
    for (qsizetype tries = 0; isInvoiceNumberTaken(next, invoice) && tries < 1000000; ++tries) {
        const QString after = QVPreferences::invoiceNumberAfter(next);
        if (after == next)
            break;
        next = after;
    }
    // Tested once more because the loop can also end on a number that is still taken.
    return isInvoiceNumberTaken(next, invoice) ? QString() : next;
}

// Gets a template like an ordinary invoice but no number, and does not touch the counter.
QVRecurringInvoice *QVDatabase::createRecurringInvoice()
{
    auto *invoice = insertObject<QVRecurringInvoice>(m_context, "RecurringInvoice");
    if (invoice) {
        const ObjectList templates = getTemplates();
        if (!templates.isEmpty())
            invoice->setRelatedObject(templates.first(), kTemplate);
    }
    refreshSidebar();
    return invoice;
}

// These kinds need nothing from the document at creation: no sidebar refresh, number or template
// is added here.
QVClient *QVDatabase::createClient() { return QVContextDatabase::createClientInContext(m_context); }
QVPayment *QVDatabase::createPayment() { return QVContextDatabase::createPaymentInContext(m_context); }
QVTimer *QVDatabase::createTimer() { return QVContextDatabase::createTimerInContext(m_context); }
QVMaterial *QVDatabase::createMaterial() { return QVContextDatabase::createMaterialInContext(m_context); }
QVInventory *QVDatabase::createInventory() { return QVContextDatabase::createInventoryInContext(m_context); }
QVAccount *QVDatabase::createAccount() { return QVContextDatabase::createAccountInContext(m_context); }
QVCurrency *QVDatabase::createCurrency() { return QVContextDatabase::createCurrencyInContext(m_context); }
QVTax *QVDatabase::createTax() { return QVContextDatabase::createTaxInContext(m_context); }
QVTimerInterval *QVDatabase::createTimerInterval() { return QVContextDatabase::createTimerIntervalInContext(m_context); }

// ---- Deletion ------------------------------------------------------------------

bool QVDatabase::isTemplate(const ManagedObject *object) const
{
    // Decided by the model's entity and not by a C++ class, so sub-entities of the template entity
    // count as templates too. Without a context the answer is false.
    const platform::EntityDescription *templateEntity =
        m_context ? m_context->model().entityNamed(kTemplateEntity) : nullptr;
    return object && object->entity() && templateEntity && object->entity()->isKindOfEntity(templateEntity);
}

void QVDatabase::stopTimer(QVTimer *timer)
{
    // The pool clears the menu-bar timer when it shows this one and ends the
    // running interval now.
    if (QVTimersPoolService *pool = QVModelServices::timersPool())
        pool->deleteTimer(timer);
}

// Does what must happen before an object goes and returns the objects that have to be deleted with
// it. It has to run while the object still has its relationships, since a project's timers and
// items are read from them. The result is empty for everything but a project.
ObjectList QVDatabase::prepareDeletion(ManagedObject *object)
{
    ObjectList itemsToDelete;
    if (dynamic_cast<QVRecurringInvoice *>(object) || dynamic_cast<QVInvoice *>(object)) {
        refreshSidebar();
    } else if (auto *project = dynamic_cast<QVProject *>(object)) {
        refreshSidebar();
        for (QVTimer *timer : project->activeProjectTimers())
            stopTimer(timer);
        // Items already on an invoice are not in this list, so deleting a project does not ask for
        // their deletion here.
        for (QVItem *item : project->notInvoicedItems())
            itemsToDelete.append(item);
    } else if (auto *timer = dynamic_cast<QVTimer *>(object)) {
        stopTimer(timer);
    }
    return itemsToDelete;
}

void QVDatabase::deleteTemplate(ManagedObject *object)
{
    // Read before the deletion, because afterwards the template can no longer be asked which
    // invoices used it.
    const ObjectList invoices = object->relatedObjects(kInvoices);
    // The editor lets go of the template before the object is deleted.
    if (m_document)
        m_document->removeTemplateFromEditor(object);
    m_context->deleteObject(object);
    // The deletion has to be settled before the next fetch, so that the template just deleted is
    // not chosen as its own replacement.
    m_context->processPendingChanges();
    const ObjectList templates = getTemplates();
    // If that was the last template, the invoices are left with none.
    ManagedObject *first = templates.isEmpty() ? nullptr : templates.first();
    for (ManagedObject *invoice : invoices) {
        if (invoice && !invoice->isDeleted())
            invoice->setRelatedObject(first, kTemplate);
    }
}

// Deletes one object with what depends on it. An object of another context is ignored, as is null.
void QVDatabase::deleteObject(ManagedObject *object)
{
    if (!object || !m_context || object->owningContext() != m_context)
        return;
    const ObjectList items = prepareDeletion(object);
    // Going through this method again gives an item its own preparation, so a timer of the project
    // is stopped as well. The recursion ends there, because prepareDeletion() returns further
    // objects for projects alone.
    for (ManagedObject *item : items)
        deleteObject(item);
    if (isTemplate(object)) {
        deleteTemplate(object);
    } else {
        m_context->deleteObject(object);
        m_context->processPendingChanges();
    }
}

// Deletes a batch and, for ordinary objects, settles the pending changes once at the end instead
// of after each object as deleteObject() does. Objects of other contexts are passed over and the
// rest still go.
void QVDatabase::deleteObjects(const ObjectList &objects)
{
    if (!m_context)
        return;
    for (ManagedObject *object : objects) {
        if (!object || object->owningContext() != m_context)
            continue;
        const ObjectList items = prepareDeletion(object);
        // The items go before their project. Other kinds return an empty list, so there is nothing
        // to delete for them.
        if (dynamic_cast<QVProject *>(object))
            deleteObjects(items);
        if (isTemplate(object))
            deleteTemplate(object);
        else
            m_context->deleteObject(object);
    }
    // Also needed when the loop ended on ordinary objects; deleteTemplate() settles its own
    // deletion.
    m_context->processPendingChanges();
}

void QVDatabase::deleteUnassignedTimers()
{
    // Selected through the lines without an invoice, which are only the work
    // in progress: most invoice lines have no project, so a selection through
    // the lines without one would visit them all at every opening.
    ObjectList unassigned;
    for (ManagedObject *timer : fetchEntityCustom(QStringLiteral("Timer"), predicate("invoice == %@", {QVariant()}))) {
        // The project is tested here in memory, on the short list that the fetch returned.
        if (!timer->relatedObject(QStringLiteral("project")))
            unassigned.append(timer);
    }
    // Deletion starts after the selection is complete and goes through deleteObjects(), so that
    // these timers are stopped first.
    deleteObjects(unassigned);
}

// ---- Lookups that make what they do not find ------------------------------------

QVPreferences *QVDatabase::getPreferences()
{
    // The first record found is the document's; one is made when there is none, so the result is
    // null just when there is no context or the record cannot be made or cast.
    const ObjectList found = fetchEntityWithRequest(QStringLiteral("Preferences"), QStringLiteral("allPreferences"));
    if (!found.isEmpty())
        return dynamic_cast<QVPreferences *>(found.first());
    if (!m_context)
        return nullptr;
    // Making what is missing (here and below) is no step of the user's and no
    // change of theirs: it is done quietly and saved with the document.
    m_context->disableUndoRegistration();
    // Registration is switched on the context directly. This class's own enableUndoRegistration()
    // could also update the document's change count, which a record made on demand should not do.
    auto *preferences = insertObject<QVPreferences>(m_context, "Preferences");
    if (preferences)
        preferences->updateFromAddressBook();
    m_context->enableUndoRegistration();
    return preferences;
}

// Sees to it that one currency is marked as the default. One hit is returned as it is, several are
// reduced to the first, and with none a new currency is made from the locale. A call can therefore
// change the context.
QVCurrency *QVDatabase::getDefaultCurrency()
{
    const QList<QVCurrency *> found =
        QVTypedObjects::of<QVCurrency>(
            fetchEntityWithRequest(QStringLiteral("Currency"), QStringLiteral("defaultCurrency")));
    if (found.size() == 1)
        return found.first();
    if (found.size() > 1 && m_context) {
        m_context->disableUndoRegistration();
        // Starts at 1 to leave the first one marked: of three defaults, the second and third lose
        // the flag.
        for (qsizetype i = 1; i < found.size(); ++i)
            found[i]->setIsDefault(false);
        m_context->enableUndoRegistration();
        return found.first();
    }
    if (found.size() > 1)
        return found.first();
    if (!m_context)
        return nullptr;
    m_context->disableUndoRegistration();
    QVCurrency *currency = insertObject<QVCurrency>(m_context, "Currency");
    if (currency) {
        QString code = platform::NumberFormatter::localeCurrencyCode();
        // A locale without a currency code falls back to US dollars, so that the new default has a
        // code.
        if (ZVFunctions::isEmptyString(code))
            code = QStringLiteral("USD");
        currency->setCode(code);
        // The title is the English name, or the code itself when no name is found.
        currency->setTitle(QVCurrencyNames::englishName(code));
        currency->setIsDefault(true);
    }
    m_context->enableUndoRegistration();
    return currency;
}

QVCurrencyRate *QVDatabase::getCurrencyRateFromCurrency(QVCurrency *fromCurrency, QVCurrency *toCurrency)
{
    return QVContextDatabase::getCurrencyRateFromCurrency(fromCurrency, toCurrency, m_context);
}

ObjectList QVDatabase::getTemplates()
{
    return QVContextDatabase::getTemplatesInContext(m_context);
}

// Looks for the project whose ID the preferences remember. When there is no such ID or its project
// is gone, the first by name is returned and remembered in its place, so a stale ID is replaced at
// the first call. Null means that there are no projects.
QVProject *QVDatabase::getLastProject()
{
    QVPreferences *preferences = documentPreferences();
    const QString lastID = preferences ? preferences->lastProjectID() : QString();
    const QList<QVProject *> projects = getProjectsSortedByName();
    if (!ZVFunctions::isEmptyString(lastID)) {
        for (QVProject *project : projects) {
            // Compared as text, the form in which the preferences keep the ID.
            if (project->objectID().URIText() == lastID)
                return project;
        }
    }
    if (projects.isEmpty())
        return nullptr;
    QVProject *first = projects.first();
    if (preferences && m_context) {
        // Remembering the choice is no step for the user to undo, so it is written with
        // registration off.
        m_context->disableUndoRegistration();
        preferences->setLastProjectID(first->objectID().URIText());
        m_context->enableUndoRegistration();
    }
    return first;
}

// Converts from the first currency into the second. 100 at a stored rate of 0.9 gives 90, rounded
// by the rules of the target currency's code; without a target the empty code is used to pick the
// rules.
Decimal QVDatabase::getDecimalNumber(const Decimal &amount, QVCurrency *fromCurrency, QVCurrency *toCurrency)
{
    const QVCurrencyRate *rate = getCurrencyRateFromCurrency(fromCurrency, toCurrency);
    const QVDecimalNumberBehavior behavior =
        QVDecimalNumberBehavior::behaviorWithCurrencyCode(toCurrency ? toCurrency->code() : QString());
    // A record made on the spot has no rate yet: the amount then stays as it
    // is, rounded to the target currency like every converted amount.
    const std::optional<Decimal> factor = rate ? rate->oneFromInTo() : std::nullopt;
    // The behaviour goes into the multiplication, so the product is rounded in that step and needs
    // no second rounding.
    if (factor)
        return amount.multiply(*factor, &behavior);
    return amount.rounded(behavior);
}

// ---- Copy dictionaries ------------------------------------------------------------

QVariantMap QVDatabase::copyDictionaryForObject(QVObject *object)
{
    return QVCopyDictionary::copyDictionaryForObject(object);
}

// Sends an entity name to its create method, so that a pasted object gets the same defaults and
// side effects as a new one. Covers the names in QVCopyDictionary::creatableEntityNames(); another
// name gives null. An invoice comes without a number, which buildFromCopyDictionary() settles at
// its end.
QVObject *QVDatabase::createObjectForEntityName(const QString &entityName)
{
    if (entityName == QLatin1String("Project"))
        return createProject();
    if (entityName == QLatin1String("Invoice"))
        return createUnnumberedInvoice();
    if (entityName == QLatin1String("RecurringInvoice"))
        return createRecurringInvoice();
    if (entityName == QLatin1String("Client"))
        return createClient();
    if (entityName == QLatin1String("Payment"))
        return createPayment();
    if (entityName == QLatin1String("Timer"))
        return createTimer();
    if (entityName == QLatin1String("Material"))
        return createMaterial();
    if (entityName == QLatin1String("Inventory"))
        return createInventory();
    if (entityName == QLatin1String("Account"))
        return createAccount();
    if (entityName == QLatin1String("Currency"))
        return createCurrency();
    if (entityName == QLatin1String("Tax"))
        return createTax();
    if (entityName == QLatin1String("TimerInterval"))
        return createTimerInterval();
    return nullptr;
}

// An empty list of names admits whatever entity can be created.
QVObject *QVDatabase::objectFromCopyDictionary(const QVariantMap &dictionary)
{
    return objectFromCopyDictionary(dictionary, QStringList());
}

// The dictionary is checked with everything nested in it before the first object is made. A bad
// entry deep inside therefore gives null and leaves no half-built objects in the context.
QVObject *QVDatabase::objectFromCopyDictionary(const QVariantMap &dictionary, const QStringList &acceptedEntities)
{
    if (!m_context || !QVCopyDictionary::isAcceptable(QVariant(dictionary), m_context->model(), acceptedEntities))
        return nullptr;
    return buildFromCopyDictionary(dictionary);
}

// Only called with a dictionary that passed the check, nested ones included.
QVObject *QVDatabase::buildFromCopyDictionary(const QVariantMap &source)
{
    // Builds in a fixed order: attributes, then owned children, then links, and the invoice number
    // last, since it depends on the attributes copied before.
    const QString entityName = source.value(kEntity).toString();
    QVObject *object = createObjectForEntityName(entityName);
    if (!object || !object->entity())
        return object;
    const platform::EntityDescription *entity = object->entity();

    const QVariantMap &dictionary = source;

    // Only the attributes in the object's copy rules are written; others keep what the create
    // method gave them.
    for (const QString &key : object->attributesToCopy()) {
        const platform::AttributeDescription *attribute = entity->attributeNamed(key);
        if (!attribute)
            continue;
        bool ok = false;
        // `ok` is not looked at, because the earlier check already refused values of a wrong type.
        // An invalid result here means null or missing.
        QVariant value = QVCopyDictionary::attributeValue(dictionary.value(key), attribute, &ok);
        // A value that must be there (the archive flag) keeps its default
        // rather than vanish.
        if (!value.isValid() && !attribute->isOptional())
            value = attribute->defaultValue();
        // An optional attribute without a value is written too, which clears a default set at
        // creation.
        object->setValueForKey(value, key);
    }

    for (const QString &key : object->relationshipsToCopy()) {
        const platform::RelationshipDescription *relationship = entity->relationshipNamed(key);
        if (!relationship)
            continue;
        // A null or missing entry turns into an empty list, so no child is made.
        const QVariantList children = dictionary.value(key).toList();
        for (const QVariant &child : children) {
            // The child is complete, with its own children and links, before it is attached to
            // this object.
            QVObject *member = buildFromCopyDictionary(child.toMap());
            if (!member)
                continue;
            // A to-one relationship is set again by each child, so the last one in the list stays.
            if (relationship->isToMany())
                object->addRelatedObject(member, key);
            else
                object->setRelatedObject(member, key);
        }
    }

    for (const QString &key : object->relationshipsToLink()) {
        const platform::RelationshipDescription *relationship = entity->relationshipNamed(key);
        if (!relationship || !relationship->destinationEntity())
            continue;
        // Links are optional extras: a record whose target cannot be used is skipped and the copy
        // stands without it.
        const QVariantList links = dictionary.value(key).toList();
        for (const QVariant &link : links) {
            const QVariantMap record = link.toMap();
            ManagedObject *target =
                cachedObjectForEntity(record.value(kEntity).toString(), record.value(QVCopyDictionary::LinkIDKey).toString());
            // Only a living object of this document, of the kind the
            // relationship holds.
            if (!target || target->isDeleted() || target->managedObjectContext() != object->managedObjectContext()
                || !target->entity()->isKindOfEntity(relationship->destinationEntity()))
                continue;
            if (relationship->isToMany())
                object->addRelatedObject(target, key);
            else
                object->setRelatedObject(target, key);
        }
    }
    // Two invoices of a document never share a number: a copy whose number
    // is taken here (or that has none) gets the next free one.
    if (entityName == QLatin1String("Invoice")) {
        if (auto *invoice = dynamic_cast<QVInvoice *>(object)) {
            const QString number = invoice->identification();
            // The invoice itself is left out of the test, since it already bears the copied number
            // at this point.
            if (ZVFunctions::isEmptyString(number) || isInvoiceNumberTaken(number, invoice))
                takeNextInvoiceNumber(invoice);
        }
    }
    return object;
}

// Finds the target of a link by entity name and URI text, or gives null. The limit stored for a
// kind at its first lookup stays until clearCache(). With a limit of 41, the object with key 40
// can be found, while one that later gets key 41 cannot, so a paste does not link to objects made
// after that first lookup.
ManagedObject *QVDatabase::cachedObjectForEntity(const QString &entityName, const QString &uri)
{
    // The kinds a copy may link to.
    static const QSet<QString> linkable = {
        QStringLiteral("Project"),  QStringLiteral("Invoice"),   QStringLiteral("RecurringInvoice"),
        QStringLiteral("Client"),   QStringLiteral("Payment"),   QStringLiteral("Timer"),
        QStringLiteral("Material"), QStringLiteral("Inventory"), QStringLiteral("Account"),
        QStringLiteral("Currency"), QStringLiteral("Tax"),       QStringLiteral("TimerInterval")};
    if (entityName.isNull() || uri.isNull() || !m_context || !linkable.contains(entityName))
        return nullptr;
    const platform::EntityDescription *entity = m_context->model().entityNamed(entityName);
    platform::PersistentStore *store = m_context->persistentStore();
    if (!entity || !store)
        return nullptr;
    // The objects of the kind as the cache was first asked for it: those
    // with a key below the one the next new object was to get then (keys
    // rise for good). A list of them all would grow with the document, at
    // every paste of an invoice whose items name their invoice.
    auto limit = m_cachedKeyLimits.constFind(entityName);
    if (limit == m_cachedKeyLimits.constEnd())
        limit = m_cachedKeyLimits.insert(entityName, store->nextKey(entity));
    const std::optional<platform::ObjectID> id = m_context->managedObjectIDForURIRepresentation(QUrl(uri));
    // The entity must match exactly, not merely be a relative, and the text must be the very form
    // the ID writes itself, so another spelling of the same URI is refused.
    if (!id || id->entity() != entity || id->key() >= limit.value() || id->URIText() != uri)
        return nullptr;
    // An object already registered in the context is used without asking further. It may be one
    // that was deleted, which is why the caller tests for that.
    if (ManagedObject *registered = m_context->objectRegisteredForID(*id))
        return registered;
    return m_context->existingObjectWithID(*id);
}

// After this, the next lookup of a kind reads a new limit, and objects made in the meantime can be
// linked to.
void QVDatabase::clearCache()
{
    m_cachedKeyLimits.clear();
}

// Finds the object a dictionary was copied from. Null is a normal answer: the dictionary may come
// from another document, or the object may be gone.
ManagedObject *QVDatabase::objectFromCopyDictionaryByURIRepresentation(const QVariantMap &dictionary)
{
    if (!m_context)
        return nullptr;
    const QVariant uri = dictionary.value(QVCopyDictionary::URIRepresentationKey);
    // A URL is required here, not text; link records carry their ID as text and are read by
    // cachedObjectForEntity().
    if (uri.metaType().id() != QMetaType::QUrl)
        return nullptr;
    const std::optional<platform::ObjectID> id = m_context->managedObjectIDForURIRepresentation(uri.toUrl());
    if (!id)
        return nullptr;
    // Only an object that is really there: the URI may come from anywhere.
    return m_context->existingObjectWithID(*id);
}

// Makes a price-list entry from a copied timer or material. The values are converted and checked
// first and the object is created afterwards, so a wrong type leaves nothing behind.
QVInventory *QVDatabase::createInvetoryFromItemCopyDictionary(const QVariantMap &dictionary)
{
    if (!m_context)
        return nullptr;
    const QString entityName = dictionary.value(kEntity).metaType().id() == QMetaType::QString
                                   ? dictionary.value(kEntity).toString()
                                   : QString();
    if (entityName != QLatin1String("Timer") && entityName != QLatin1String("Material"))
        return nullptr;
    const platform::EntityDescription *inventory = m_context->model().entityNamed(QStringLiteral("Inventory"));
    if (!inventory)
        return nullptr;
    // One row per value: the key in the item's dictionary, the attribute of the new entry, and
    // what to write when the dictionary holds null.
    struct Entry {
        const char *from;
        const char *to;
        QVariant nullStandIn;
    };
    const QString empty = QString(QLatin1String(""));
    const Entry entries[] = {
        {"name", "name", empty},
        {"price", "price", QVariant::fromValue(Decimal::zero())},
        {"discount", "discount", QVariant::fromValue(Decimal::zero())},
        {"sku", "sku", empty},
        {"tax", "customTax", QVariant::fromValue(Decimal::zero())},
    };
    bool ok = true;
    QVariantMap values;
    for (const Entry &entry : entries) {
        const QString to = QString::fromLatin1(entry.to);
        // Checked against the attribute that will receive the value, not the one it came from; the
        // item's "tax" must therefore suit "customTax".
        values.insert(to, convertedValue(dictionary, QString::fromLatin1(entry.from), inventory->attributeNamed(to),
                                         entry.nullStandIn, &ok));
    }
    if (!ok)
        return nullptr;
    QVInventory *entry = createInventory();
    if (!entry)
        return nullptr;
    // A key that the dictionary lacked is in this map with an invalid value and is written as
    // such.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        entry->setValueForKey(it.value(), it.key());
    // Keeps the kind of the source, so that createItemFromInventoryCopyDictionary() can make a
    // material or a timer from the entry again.
    entry->setIsMaterial(entityName == QLatin1String("Material"));
    return entry;
}

// The way back: makes a timer or a material from a copied price-list entry, again converting the
// values before anything is created.
QVItem *QVDatabase::createItemFromInventoryCopyDictionary(const QVariantMap &dictionary)
{
    if (!m_context)
        return nullptr;
    const QVariant entityValue = dictionary.value(kEntity);
    if (entityValue.metaType().id() != QMetaType::QString || entityValue.toString() != QLatin1String("Inventory"))
        return nullptr;
    const platform::EntityDescription *item = m_context->model().entityNamed(QStringLiteral("Item"));
    const platform::EntityDescription *inventory = m_context->model().entityNamed(QStringLiteral("Inventory"));
    if (!item || !inventory)
        return nullptr;
    bool ok = true;
    // Null stands for false, and a missing entry gives an invalid value that reads as false below,
    // so without the flag the result is a timer.
    const QVariant isMaterial =
        convertedValue(dictionary, QStringLiteral("isMaterial"), inventory->attributeNamed(QStringLiteral("isMaterial")),
                       QVariant(false), &ok);
    struct Entry {
        const char *from;
        const char *to;
        QVariant nullStandIn;
    };
    const QString empty = QString(QLatin1String(""));
    const Entry entries[] = {
        {"name", "name", empty},
        {"price", "price", QVariant::fromValue(Decimal::zero())},
        {"discount", "discount", QVariant::fromValue(Decimal::zero())},
        {"sku", "sku", empty},
        {"customTax", "tax", QVariant::fromValue(Decimal::zero())},
    };
    QVariantMap values;
    for (const Entry &entry : entries) {
        const QString to = QString::fromLatin1(entry.to);
        // Looked up on the Item entity, whichever of the two kinds will be made. "customTax" goes
        // back to "tax" here.
        values.insert(to, convertedValue(dictionary, QString::fromLatin1(entry.from), item->attributeNamed(to),
                                         entry.nullStandIn, &ok));
    }
    if (!ok)
        return nullptr;
    // The two branches have different pointer types, and the casts give the conditional expression
    // a common one.
    QVItem *result = isMaterial.toBool() ? static_cast<QVItem *>(createMaterial()) : static_cast<QVItem *>(createTimer());
    if (!result)
        return nullptr;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        result->setValueForKey(it.value(), it.key());
    return result;
}

// Moves a date by one repeat step. Codes 1 to 4 add days and 6 to 9 add months. Code 5 has no case
// of its own: like a missing or unknown code it adds one month. From 1 January, code 4 leads to 29
// January and code 5 to 1 February.
platform::Date QVDatabase::dateByAddingRepeatInterval(platform::Date date, std::optional<qint64> repeatInterval)
{
    const platform::Calendar calendar;
    switch (repeatInterval.value_or(0)) {
    case 1:
        return calendar.addingDays(date, 1);
    case 2:
        return calendar.addingDays(date, 7);
    case 3:
        return calendar.addingDays(date, 14);
    case 4:
        return calendar.addingDays(date, 28);
    case 6:
        return calendar.addingMonths(date, 2);
    case 7:
        return calendar.addingMonths(date, 3);
    case 8:
        return calendar.addingMonths(date, 6);
    case 9:
        return calendar.addingMonths(date, 12);
    default:
        return calendar.addingMonths(date, 1);
    }
}

// Makes the next invoice from a copied recurring one and then moves the recurring invoice on by a
// step. If the invoice cannot be made, the schedule stays where it is.
QVInvoice *QVDatabase::createInvoiceFromRecurringCopyDictionary(const QVariantMap &dictionary)
{
    const QVariant entityValue = dictionary.value(kEntity);
    if (entityValue.metaType().id() != QMetaType::QString || entityValue.toString() != QLatin1String("RecurringInvoice"))
        return nullptr;
    QVariantMap invoiceDictionary = dictionary;
    // The copy of the map is relabelled so that the ordinary builder makes an Invoice; the
    // caller's dictionary is unchanged and still leads to the recurring invoice below.
    invoiceDictionary.insert(kEntity, QStringLiteral("Invoice"));
    // With the number removed, the builder finds the invoice without one and takes the next from
    // the counter.
    invoiceDictionary.remove(kIdentification);
    auto *invoice = dynamic_cast<QVInvoice *>(objectFromCopyDictionary(invoiceDictionary, {QStringLiteral("Invoice")}));
    if (!invoice)
        return nullptr;
    // A new invoice starts as a draft with nothing paid, whatever the
    // recurring invoice was copied from.
    invoice->setStatus(qint64(QVInvoiceStatusDraft));
    // Looked up in this document by the URI. When it is not found, or is no recurring invoice, the
    // new invoice is returned and no dates move.
    auto *recurring = dynamic_cast<QVRecurringInvoice *>(objectFromCopyDictionaryByURIRepresentation(dictionary));
    if (recurring && recurring->date()) {
        // The due date is counted from the new date, not from the old due date. With monthly
        // steps, a date of 1 March becomes 1 April and the due date 1 May.
        const platform::Date next = dateByAddingRepeatInterval(*recurring->date(), recurring->repeatInterval());
        recurring->setDate(next);
        recurring->setDueDate(dateByAddingRepeatInterval(next, recurring->repeatInterval()));
    }
    return invoice;
}

// Makes a recurring invoice from a copied ordinary one. The source invoice is neither looked up
// nor changed.
QVRecurringInvoice *QVDatabase::createRecurringFromInvoiceCopyDictionary(const QVariantMap &dictionary)
{
    const QVariant entityValue = dictionary.value(kEntity);
    if (entityValue.metaType().id() != QMetaType::QString || entityValue.toString() != QLatin1String("Invoice"))
        return nullptr;
    QVariantMap recurringDictionary = dictionary;
    // The number stays in the dictionary, unlike in the other direction: the builder's test for
    // shared numbers applies to the entity Invoice alone.
    recurringDictionary.insert(kEntity, QStringLiteral("RecurringInvoice"));

    auto *recurring = dynamic_cast<QVRecurringInvoice *>(
        objectFromCopyDictionary(recurringDictionary, {QStringLiteral("RecurringInvoice")}));
    if (recurring) {
        // In dateByAddingRepeatInterval() this value takes the default branch, so a new recurring
        // invoice repeats monthly until it is set otherwise.
        recurring->setRepeatInterval(5);
        // What it makes starts as a draft: a payment of the invoice it was
        // made from pays none of them.
        recurring->setStatus(qint64(QVInvoiceStatusDraft));
    }
    return recurring;
}
