#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace platform {
class Context;
}

class QVAccount;
class QVClient;
class QVCurrency;
class QVCurrencyRate;
class QVDocumentService;
class QVHistory;
class QVInventory;
class QVInvoice;
class QVItem;
class QVMaterial;
class QVObject;
class QVPayment;
class QVPreferences;
class QVProject;
class QVRecurringInvoice;
class QVTax;
class QVTimer;
class QVTimerInterval;
class QVInvoiceNumbersInUse;

// The document's data access: every screen reaches the store through it.
// It fetches (through the model's named requests, which leave sub-entities
// out, or through custom requests, which include them), answers the queries
// of the screens, creates and deletes objects with their side effects, finds
// or makes the settings object, the default currency, rate records and the
// templates, groups changes for undo, and writes and reads copy
// dictionaries.
//
// One per document, main thread only. It keeps non-owning references to its
// document and to the document's main context; every operation needs the
// context, which the document sets once its window has loaded.
class QVDatabase {
public:
    QVDatabase();
    ~QVDatabase();
    QVDatabase(const QVDatabase &) = delete;
    QVDatabase &operator=(const QVDatabase &) = delete;

    platform::Context *context() const { return m_context; }
    // A new context empties the paste cache.
    void setContext(platform::Context *context);
    QVDocumentService *document() const { return m_document; }
    void setDocument(QVDocumentService *document) { m_document = document; }

    // ---- Template fetches -------------------------------------------------
    // The model's named request with the variables put in; an unknown
    // request or a failed fetch is an empty list.
    platform::ObjectList fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                const QVariantMap &substitutionVariables, bool withSubEntities);
    platform::ObjectList fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                const QVariantMap &substitutionVariables);
    platform::ObjectList fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                bool withSubEntities);
    platform::ObjectList fetchEntityWithRequest(const QString &entityName, const QString &requestName);

    // ---- Custom fetches (sub-entities included; 0 means no limit) ---------
    platform::ObjectList fetchEntityCustom(const QString &entityName, const platform::PredicatePtr &predicate,
                                           const QList<platform::SortDescriptor> &sort, quint64 fetchLimit,
                                           quint64 fetchOffset);
    platform::ObjectList fetchEntityCustom(const QString &entityName);
    platform::ObjectList fetchEntityCustom(const QString &entityName, const platform::PredicatePtr &predicate);
    platform::ObjectList fetchEntityCustom(const QString &entityName, const platform::PredicatePtr &predicate,
                                           const QList<platform::SortDescriptor> &sort);
    platform::ObjectList fetchEntityCustom(const QString &entityName, const platform::PredicatePtr &predicate,
                                           const QList<platform::SortDescriptor> &sort, quint64 fetchLimit);
    platform::ObjectList fetchEntityCustom(const QString &entityName, quint64 fetchLimit);
    platform::ObjectList fetchEntityCustom(const QString &entityName, const QList<platform::SortDescriptor> &sort);
    platform::ObjectList fetchEntityCustom(const QString &entityName, const QList<platform::SortDescriptor> &sort,
                                           quint64 fetchLimit);

    // ---- Queries (never create anything) ----------------------------------
    QList<QVProject *> getProjects();
    QList<QVProject *> getProjectsWithClient(QVClient *client);
    QList<QVProject *> getProjectsSortedByName();
    QList<QVProject *> getProjectsWithStatus(qint32 status);
    QList<QVProject *> getProjectsWithStatus(qint32 status, QVClient *client);
    // Every project that is not closed.
    QList<QVProject *> getActiveProjects();

    // Invoices never include recurring invoices. A relation that is a
    // project or a client narrows the list to its invoices; anything else is
    // ignored.
    QList<QVInvoice *> getInvoices();
    QList<QVInvoice *> getInvoicesInArchive(bool archived);
    QList<QVInvoice *> getInvoicesInArchive(bool archived, platform::ManagedObject *relation);
    QList<QVInvoice *> getInvoicesInArchiveWithStatus(bool archived, qint64 status);
    QList<QVInvoice *> getInvoicesInArchiveWithStatus(bool archived, qint64 status, platform::ManagedObject *relation);
    // The same, latest due date first, then by number compared as text.
    QList<QVInvoice *> getInvoicesSortedByDueDate();
    QList<QVInvoice *> getInvoicesSortedByDueDateInArchive(bool archived);
    QList<QVInvoice *> getInvoicesSortedByDueDateInArchive(bool archived, platform::ManagedObject *relation);
    QList<QVInvoice *> getInvoicesSortedByDueDateInArchiveWithStatus(bool archived, qint64 status);
    QList<QVInvoice *> getInvoicesSortedByDueDateInArchiveWithStatus(bool archived, qint64 status,
                                                                     platform::ManagedObject *relation);

    QList<QVRecurringInvoice *> getRecurringInvoices();
    QList<QVRecurringInvoice *> getRecurringInvoicesSortedByDate();
    QList<QVClient *> getClients();
    QList<QVClient *> getClientsSortedByDisplayName();
    QList<QVPayment *> getPayments();
    QList<QVTimer *> getTimers();
    QList<QVTimer *> getAllTimersByUpdateDate();
    QList<QVTimer *> getAllTimersByUpdateDateWithLimit(quint64 limit);
    QList<QVTimer *> getAllUninvoicedTimersByUpdateDateWithLimit(quint64 limit);
    QList<QVMaterial *> getMaterials();
    QList<QVInventory *> getInventories();
    QList<QVAccount *> getAccounts();
    QList<QVCurrency *> getCurrencies();
    QList<QVCurrency *> getCurrenciesSortedByTitle();
    QList<QVCurrency *> getCurrenciesSortedByCode();
    QList<QVTax *> getTaxes();
    QList<QVTax *> getTaxesSortedByName();
    QList<QVTimerInterval *> getTimerIntervals();
    // The first currency whose code is exactly the text; null for none.
    QVCurrency *getCurrencyWithCode(const QString &code);
    // The first tax with this rate and name (an absent name counts as
    // empty); null for none or without a value.
    QVTax *getTaxWithName(const QString &name, const std::optional<platform::Decimal> &value);

    // ---- Undo -------------------------------------------------------------
    void disableUndoRegistration();
    // Also marks the document as edited when anything changed in between.
    void enableUndoRegistration();
    // The name becomes the action name unless the group already has one.
    void beginUndoGroupingWithName(const QString &name);
    void endUndoGrouping();

    // ---- Creation ---------------------------------------------------------
    // With its "created" history record; refreshes the sidebar.
    QVProject *createProject();
    QVHistory *createHistory();
    QVHistory *createHistoryWithCurrentDate();
    // With the first template and the next free invoice number, proposed:
    // the counter moves past it once the number is confirmed in the editor;
    // refreshes the sidebar.
    QVInvoice *createInvoice();
    // Gives the invoice the counter's number, or the first one after it that
    // no other invoice of the document bears, and moves the counter onto it
    // (proposed) or past it (taken), outside the undo history: a number
    // handed out stays used. With no counter the invoice gets no number, or,
    // where it bears one another invoice bears (a copy), the first free one
    // after it.
    void takeNextInvoiceNumber(QVInvoice *invoice, bool moveCounterOn = true);
    // The first number from `number` on, stepping its trailing digits, that
    // no invoice besides `invoice` bears; none where there is no such.
    QString firstFreeInvoiceNumberAfter(const QString &number, const QVInvoice *invoice);
    // Whether another invoice of the document (not a recurring one) bears
    // the number.
    bool isInvoiceNumberTaken(const QString &number, const QVInvoice *besides);
    // Whether the document holds more than one invoice (recurring ones not
    // counted), without listing them all.
    bool hasSeveralInvoices();
    // Whether the invoice is one of the document's (not a recurring one,
    // nor one deleted or whose making was undone).
    bool holdsInvoice(const QVInvoice *invoice) const;
    QVRecurringInvoice *createRecurringInvoice();
    QVClient *createClient();
    QVPayment *createPayment();
    QVTimer *createTimer();
    QVMaterial *createMaterial();
    // A new entry makes materials.
    QVInventory *createInventory();
    QVAccount *createAccount();
    QVCurrency *createCurrency();
    QVTax *createTax();
    QVTimerInterval *createTimerInterval();

    // ---- Deletion ---------------------------------------------------------
    // A project takes its uninvoiced items with it (its running timers
    // stopped first); a timer is stopped first; a template hands its
    // invoices to the first remaining template.
    void deleteObject(platform::ManagedObject *object);
    void deleteObjects(const platform::ObjectList &objects);
    // Timers on neither a project nor an invoice.
    void deleteUnassignedTimers();

    // ---- Lookups that make what they do not find --------------------------
    QVPreferences *getPreferences();
    QVCurrency *getDefaultCurrency();
    // Null when a currency is missing or both are the same.
    QVCurrencyRate *getCurrencyRateFromCurrency(QVCurrency *fromCurrency, QVCurrency *toCurrency);
    // The document's templates; a document without any first receives
    // copies of the stock templates.
    platform::ObjectList getTemplates();
    // The project the new-timer window offers first.
    QVProject *getLastProject();
    // The amount in the to currency, rounded to its digits.
    platform::Decimal getDecimalNumber(const platform::Decimal &amount, QVCurrency *fromCurrency,
                                       QVCurrency *toCurrency);

    // ---- Copy dictionaries and the paste cache ----------------------------
    QVariantMap copyDictionaryForObject(QVObject *object);
    // A new object from a dictionary of any creatable entity, or null. The
    // dictionary is checked whole first: one that does not pass makes
    // nothing.
    QVObject *objectFromCopyDictionary(const QVariantMap &dictionary);
    // The same, limited to the entities that the paste accepts.
    QVObject *objectFromCopyDictionary(const QVariantMap &dictionary, const QStringList &acceptedEntities);
    QVInventory *createInvetoryFromItemCopyDictionary(const QVariantMap &dictionary);
    QVItem *createItemFromInventoryCopyDictionary(const QVariantMap &dictionary);
    // The object of this document that the dictionary was made from.
    platform::ManagedObject *objectFromCopyDictionaryByURIRepresentation(const QVariantMap &dictionary);
    // Also advances the next invoice number and the recurring invoice.
    QVInvoice *createInvoiceFromRecurringCopyDictionary(const QVariantMap &dictionary);
    QVRecurringInvoice *createRecurringFromInvoiceCopyDictionary(const QVariantMap &dictionary);
    platform::ManagedObject *cachedObjectForEntity(const QString &entityName, const QString &uri);
    void clearCache();

    // The recurring step of a repeat interval applied to a date, in the
    // user's calendar.
    static platform::Date dateByAddingRepeatInterval(platform::Date date, std::optional<qint64> repeatInterval);

private:
    QVObject *createObjectForEntityName(const QString &entityName);
    QVInvoice *createUnnumberedInvoice();
    // The numbers of the current context's invoices.
    QVInvoiceNumbersInUse *numbersInUse();
    QVObject *buildFromCopyDictionary(const QVariantMap &dictionary);
    void refreshSidebar();
    QVPreferences *documentPreferences();
    void stopTimer(QVTimer *timer);
    // Steps 1 and 2 of a deletion; answers the items to delete as well.
    platform::ObjectList prepareDeletion(platform::ManagedObject *object);
    bool isTemplate(const platform::ManagedObject *object) const;
    void deleteTemplate(platform::ManagedObject *object);

    // The paste cache: by entity name, the key below which its objects
    // were there as the cache was first asked for them.
    QHash<QString, qint64> m_cachedKeyLimits;
    platform::Context *m_context = nullptr;
    QVDocumentService *m_document = nullptr;
    // The numbers the context's invoices bear, for the next free one.
    std::unique_ptr<QVInvoiceNumbersInUse> m_numbersInUse;
};
