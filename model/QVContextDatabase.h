#pragma once

#include "platform/foundation/Decimal.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace platform {
class Context;
}

class QVAccount;
class QVClient;
class QVProject;
class QVCurrency;
class QVCurrencyRate;
class QVHistory;
class QVInventory;
class QVInvoice;
class QVMaterial;
class QVPayment;
class QVPreferences;
class QVRecurringInvoice;
class QVTax;
class QVTimer;
class QVTimerInterval;

// The data access of a document as class operations on an explicit context:
// for entity code, which passes its own context, and for the background
// totals cache, which works on a private context that belongs to no
// document. Fetches report no errors (a failed fetch is an empty list);
// only the lookups of the settings object, the default currency and a rate
// record create what they look for.
class QVContextDatabase {
public:
    QVContextDatabase() = delete;

    // ---- Template fetches: the model's named requests, sub-entities left
    // out unless asked for --------------------------------------------------
    static platform::ObjectList fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                       const QVariantMap &substitutionVariables,
                                                       bool withSubEntities, platform::Context *context);
    static platform::ObjectList fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                       const QVariantMap &substitutionVariables,
                                                       platform::Context *context);
    static platform::ObjectList fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                       bool withSubEntities, platform::Context *context);
    static platform::ObjectList fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                       platform::Context *context);

    // ---- Custom fetches: sub-entities included; limit and offset 0 mean none
    static platform::ObjectList fetchEntity(const QString &entityName, const platform::PredicatePtr &predicate,
                                            const QList<platform::SortDescriptor> &sort, quint64 fetchLimit,
                                            quint64 fetchOffset, platform::Context *context);
    static platform::ObjectList fetchEntity(const QString &entityName, platform::Context *context);
    static platform::ObjectList fetchEntity(const QString &entityName, const platform::PredicatePtr &predicate,
                                            platform::Context *context);
    static platform::ObjectList fetchEntity(const QString &entityName, const platform::PredicatePtr &predicate,
                                            const QList<platform::SortDescriptor> &sort, platform::Context *context);
    static platform::ObjectList fetchEntity(const QString &entityName, const platform::PredicatePtr &predicate,
                                            const QList<platform::SortDescriptor> &sort, quint64 fetchLimit,
                                            platform::Context *context);
    static platform::ObjectList fetchEntity(const QString &entityName, quint64 fetchLimit, platform::Context *context);
    static platform::ObjectList fetchEntity(const QString &entityName, const QList<platform::SortDescriptor> &sort,
                                            platform::Context *context);
    static platform::ObjectList fetchEntity(const QString &entityName, const QList<platform::SortDescriptor> &sort,
                                            quint64 fetchLimit, platform::Context *context);

    // ---- Creation: a new object with the entity's insertion defaults --------
    // With its "created" history record; refreshes the sidebar of the
    // context's document.
    static QVProject *createProjectInContext(platform::Context *context);
    // With the first template and, when the context has a document, that
    // document's next invoice number; refreshes its sidebar.
    static QVInvoice *createInvoiceInContext(platform::Context *context);
    static QVRecurringInvoice *createRecurringInvoiceInContext(platform::Context *context);
    static QVHistory *createHistoryInContext(platform::Context *context);
    static QVHistory *createHistoryWithCurrentDateInContext(platform::Context *context);
    static QVClient *createClientInContext(platform::Context *context);
    static QVPayment *createPaymentInContext(platform::Context *context);
    static QVTimer *createTimerInContext(platform::Context *context);
    static QVMaterial *createMaterialInContext(platform::Context *context);
    // A new entry makes materials.
    static QVInventory *createInventoryInContext(platform::Context *context);
    static QVAccount *createAccountInContext(platform::Context *context);
    static QVCurrency *createCurrencyInContext(platform::Context *context);
    static QVTax *createTaxInContext(platform::Context *context);
    static QVTimerInterval *createTimerIntervalInContext(platform::Context *context);

    // ---- Deletion: as the document's data access does, with the context's
    // document (when it has one) for the sidebar and the template editor ----
    static void deleteObject(platform::ManagedObject *object, platform::Context *context);
    static void deleteObjects(const platform::ObjectList &objects, platform::Context *context);
    static void deleteUnassignedTimersInContext(platform::Context *context);

    // ---- Queries --------------------------------------------------------------
    static QList<QVProject *> getProjectsInContext(platform::Context *context);
    static QList<QVProject *> getProjectsWithClient(QVClient *client, platform::Context *context);
    static QList<QVProject *> getProjectsSortedByNameInContext(platform::Context *context);
    static QList<QVProject *> getProjectsWithStatus(qint32 status, platform::Context *context);
    static QList<QVProject *> getProjectsWithStatus(qint32 status, QVClient *client, platform::Context *context);
    static QList<QVProject *> getActiveProjectsInContext(platform::Context *context);
    // Every invoice, and no recurring invoice.
    static QList<QVInvoice *> getInvoicesInContext(platform::Context *context);
    static QList<QVInvoice *> getInvoicesInArchive(bool archived, platform::Context *context);
    // A relation that is a project or a client narrows the list; anything
    // else is ignored.
    static QList<QVInvoice *> getInvoicesInArchive(bool archived, platform::ManagedObject *relation,
                                                   platform::Context *context);
    static QList<QVInvoice *> getInvoicesInArchiveWithStatus(bool archived, qint64 status, platform::Context *context);
    static QList<QVInvoice *> getInvoicesInArchiveWithStatus(bool archived, qint64 status,
                                                             platform::ManagedObject *relation,
                                                             platform::Context *context);
    // Latest due date first, then by number compared as text.
    static QList<QVInvoice *> getInvoicesSortedByDueDateInContext(platform::Context *context);
    static QList<QVInvoice *> getInvoicesSortedByDueDateInArchive(bool archived, platform::Context *context);
    static QList<QVInvoice *> getInvoicesSortedByDueDateInArchive(bool archived, platform::ManagedObject *relation,
                                                                  platform::Context *context);
    static QList<QVInvoice *> getInvoicesSortedByDueDateInArchiveWithStatus(bool archived, qint64 status,
                                                                            platform::Context *context);
    static QList<QVInvoice *> getInvoicesSortedByDueDateInArchiveWithStatus(bool archived, qint64 status,
                                                                            platform::ManagedObject *relation,
                                                                            platform::Context *context);
    // Whether the sorted fetch above of these arguments (nullopt: any
    // status) would answer `invoice`, asked of the invoice alone.
    static bool isInvoiceInArchive(QVInvoice *invoice, bool archived, std::optional<qint64> status,
                                   platform::ManagedObject *relation, platform::Context *context);
    // Where `invoice` stands in a list in the order of the sorted fetches:
    // after every invoice it does not sort before, found by halving.
    static qsizetype sortedInvoicesInsertionIndex(const QList<QVInvoice *> &sorted, QVInvoice *invoice);
    static QList<QVRecurringInvoice *> getRecurringInvoicesInContext(platform::Context *context);
    static QList<QVRecurringInvoice *> getRecurringInvoicesSortedByDateInContext(platform::Context *context);
    static QList<QVClient *> getClientsInContext(platform::Context *context);
    // Sorted like a file browser (9 before 10, case ignored).
    static QList<QVClient *> getClientsSortedByDisplayNameInContext(platform::Context *context);
    static QList<QVPayment *> getPaymentsInContext(platform::Context *context);
    static QList<QVTimer *> getTimersInContext(platform::Context *context);
    static QList<QVTimer *> getAllTimersByUpdateDateInContext(platform::Context *context);
    static QList<QVTimer *> getAllTimersByUpdateDateWithLimit(quint64 limit, platform::Context *context);
    static QList<QVTimer *> getAllUninvoicedTimersByUpdateDateWithLimit(quint64 limit, platform::Context *context);
    static QList<QVMaterial *> getMaterialsInContext(platform::Context *context);
    static QList<QVInventory *> getInventoriesInContext(platform::Context *context);
    static QList<QVAccount *> getAccountsInContext(platform::Context *context);
    static QList<QVCurrency *> getCurrenciesInContext(platform::Context *context);
    static QList<QVCurrency *> getCurrenciesSortedByTitleInContext(platform::Context *context);
    static QList<QVCurrency *> getCurrenciesSortedByCodeInContext(platform::Context *context);
    static QList<QVTax *> getTaxesInContext(platform::Context *context);
    static QList<QVTax *> getTaxesSortedByNameInContext(platform::Context *context);
    static QList<QVTimerInterval *> getTimerIntervalsInContext(platform::Context *context);
    // The first currency whose code is exactly the given text; null for none.
    static QVCurrency *getCurrencyWithCode(const QString &code, platform::Context *context);
    // The first tax with this rate and name (an absent name counts as
    // empty); null for none or without a value.
    static QVTax *getTaxWithName(const QString &name, const std::optional<platform::Decimal> &value,
                                 platform::Context *context);
    // The stored record of the ordered pair; null when the pair has none, a
    // currency is missing or both are the same. Makes nothing, so showing a
    // converted amount never changes the document.
    static QVCurrencyRate *findCurrencyRateFromCurrency(QVCurrency *fromCurrency, QVCurrency *toCurrency,
                                                        platform::Context *context);

    // ---- Lookups that create what is missing ---------------------------------
    // The templates of the context; a store without any first receives
    // copies of the stock templates (the resource "templates.qvdb").
    static platform::ObjectList getTemplatesInContext(platform::Context *context);
    // The project last chosen in the new-timer window, else the first by
    // name (then remembered in the context's settings object).
    static QVProject *getLastProjectInContext(platform::Context *context);
    // The settings object of the context, made when there is none.
    static QVPreferences *getPreferencesInContext(platform::Context *context);
    // Always a currency: the first marked default, else a new one in the
    // locale's currency. Throws QVContextDatabaseException without a context.
    static QVCurrency *getDefaultCurrencyInContext(platform::Context *context);
    // The record of the ordered pair, made when the pair has none; null when
    // a currency is missing or both are the same.
    static QVCurrencyRate *getCurrencyRateFromCurrency(QVCurrency *fromCurrency, QVCurrency *toCurrency,
                                                       platform::Context *context);
    // The amount in the to currency, rounded in it; unchanged (not rounded)
    // when no rate record can be had.
    static platform::Decimal getDecimalNumber(const platform::Decimal &amount, QVCurrency *fromCurrency,
                                              QVCurrency *toCurrency, platform::Context *context);

    // ---- Undo -------------------------------------------------------------------
    static void disableUndoRegistrationInContext(platform::Context *context);
    // Also marks the context's document, when it has one, as edited when
    // anything changed in between.
    static void enableUndoRegistrationInContext(platform::Context *context);
    // A given name always becomes the action name.
    static void beginUndoGroupingWithName(const QString &name, platform::Context *context);
    static void endUndoGroupingInContext(platform::Context *context);
};
