#pragma once

#include "platform/foundation/Decimal.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace platform {
class Context;
}

class QVAccount;
class QVClient;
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

    // ---- Creation: a new object with the entity's insertion defaults --------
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

    // ---- Queries --------------------------------------------------------------
    // Every invoice, and no recurring invoice.
    static QList<QVInvoice *> getInvoicesInContext(platform::Context *context);
    static QList<QVRecurringInvoice *> getRecurringInvoicesInContext(platform::Context *context);
    static QList<QVCurrency *> getCurrenciesInContext(platform::Context *context);
    // The first currency whose code is exactly the given text; null for none.
    static QVCurrency *getCurrencyWithCode(const QString &code, platform::Context *context);

    // ---- Lookups that create what is missing ---------------------------------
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
    // Also marks the context's document, when it has one, as edited.
    static void enableUndoRegistrationInContext(platform::Context *context);
    // A given name always becomes the action name.
    static void beginUndoGroupingWithName(const QString &name, platform::Context *context);
    static void endUndoGroupingInContext(platform::Context *context);
};
