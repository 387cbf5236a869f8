#include "model/QVContextDatabase.h"

#include "model/QVAccount.h"
#include "model/QVClient.h"
#include "model/QVContextDatabaseException.h"
#include "model/QVCurrency.h"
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
#include "model/QVRecurringInvoice.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"

#include "kit/ZVFunctions.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/store/Context.h"
#include "platform/store/Model.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"

#include <unicode/ucurr.h>

using platform::Context;
using platform::Decimal;
using platform::ObjectList;

namespace {

template <typename T>
T *insert(const char *entityName, Context *context)
{
    if (!context)
        return nullptr;
    return dynamic_cast<T *>(context->insertNewObjectForEntityForName(QString::fromLatin1(entityName)));
}

template <typename T>
QList<T *> typed(const ObjectList &objects)
{
    QList<T *> result;
    result.reserve(objects.size());
    for (platform::ManagedObject *object : objects) {
        if (auto *member = dynamic_cast<T *>(object))
            result.append(member);
    }
    return result;
}

// The English name of a currency ("US Dollar"), as the currency list shows it.
QString englishCurrencyName(const QString &code)
{
    if (code.size() != 3)
        return code;
    const std::u16string iso = code.toStdU16String();
    UChar isoCode[4] = {UChar(iso[0]), UChar(iso[1]), UChar(iso[2]), 0};
    UErrorCode status = U_ZERO_ERROR;
    UBool isChoiceFormat = false;
    int32_t length = 0;
    const UChar *name = ucurr_getName(isoCode, "en_US", UCURR_LONG_NAME, &isChoiceFormat, &length, &status);
    if (U_FAILURE(status) || !name)
        return code;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(name), length);
}

} // namespace

// ---- Template fetches ------------------------------------------------------------

ObjectList QVContextDatabase::fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                     const QVariantMap &substitutionVariables, bool withSubEntities,
                                                     Context *context)
{
    if (!context)
        return ObjectList();
    const platform::EntityDescription *entity = context->model().entityNamed(entityName);
    std::optional<platform::FetchRequest> request =
        context->model().fetchRequestFromTemplateWithName(requestName, substitutionVariables);
    if (!entity || !request)
        return ObjectList();
    request->setIncludesSubentities(withSubEntities);
    request->setEntity(entity);
    platform::StoreError error;
    ObjectList result = context->executeFetchRequest(*request, &error);
    return error ? ObjectList() : result;
}

ObjectList QVContextDatabase::fetchEntityWithRequest(const QString &entityName, const QString &requestName,
                                                     const QVariantMap &substitutionVariables, Context *context)
{
    return fetchEntityWithRequest(entityName, requestName, substitutionVariables, false, context);
}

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
    if (!context)
        return ObjectList();
    const platform::EntityDescription *entity = context->model().entityNamed(entityName);
    if (!entity)
        return ObjectList();
    platform::FetchRequest request(entityName);
    request.setEntity(entity);
    if (predicate)
        request.setPredicate(predicate);
    if (!sort.isEmpty())
        request.setSortDescriptors(sort);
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

// ---- Creation --------------------------------------------------------------------------

QVHistory *QVContextDatabase::createHistoryInContext(Context *context)
{
    if (!context)
        throw QVContextDatabaseException::noContext();
    return insert<QVHistory>("History", context);
}

QVHistory *QVContextDatabase::createHistoryWithCurrentDateInContext(Context *context)
{
    QVHistory *record = createHistoryInContext(context);
    if (record)
        record->setDate(platform::Clock::now());
    return record;
}

QVClient *QVContextDatabase::createClientInContext(Context *context) { return insert<QVClient>("Client", context); }
QVPayment *QVContextDatabase::createPaymentInContext(Context *context) { return insert<QVPayment>("Payment", context); }
QVTimer *QVContextDatabase::createTimerInContext(Context *context) { return insert<QVTimer>("Timer", context); }
QVMaterial *QVContextDatabase::createMaterialInContext(Context *context) { return insert<QVMaterial>("Material", context); }

QVInventory *QVContextDatabase::createInventoryInContext(Context *context)
{
    QVInventory *entry = insert<QVInventory>("Inventory", context);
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

// ---- Queries ----------------------------------------------------------------------------

QList<QVInvoice *> QVContextDatabase::getInvoicesInContext(Context *context)
{
    return typed<QVInvoice>(fetchEntityWithRequest(QStringLiteral("Invoice"), QStringLiteral("allInvoices"), context));
}

QList<QVRecurringInvoice *> QVContextDatabase::getRecurringInvoicesInContext(Context *context)
{
    return typed<QVRecurringInvoice>(
        fetchEntityWithRequest(QStringLiteral("RecurringInvoice"), QStringLiteral("allRecurringInvoices"), context));
}

QList<QVCurrency *> QVContextDatabase::getCurrenciesInContext(Context *context)
{
    return typed<QVCurrency>(fetchEntityWithRequest(QStringLiteral("Currency"), QStringLiteral("allCurrencies"), context));
}

QVCurrency *QVContextDatabase::getCurrencyWithCode(const QString &code, Context *context)
{
    if (code.isNull())
        return nullptr;
    for (QVCurrency *currency : getCurrenciesInContext(context)) {
        if (currency->code() == code)
            return currency;
    }
    return nullptr;
}

// ---- Lookups that create what is missing -------------------------------------------------

QVPreferences *QVContextDatabase::getPreferencesInContext(Context *context)
{
    const ObjectList found = fetchEntityWithRequest(QStringLiteral("Preferences"), QStringLiteral("allPreferences"), context);
    if (!found.isEmpty())
        return dynamic_cast<QVPreferences *>(found.first());
    if (!context)
        return nullptr;
    disableUndoRegistrationInContext(context);
    QVPreferences *preferences = insert<QVPreferences>("Preferences", context);
    enableUndoRegistrationInContext(context);
    return preferences;
}

QVCurrency *QVContextDatabase::getDefaultCurrencyInContext(Context *context)
{
    if (!context)
        throw QVContextDatabaseException::noContext();
    const ObjectList found = fetchEntityWithRequest(QStringLiteral("Currency"), QStringLiteral("defaultCurrency"), context);
    if (!found.isEmpty())
        return dynamic_cast<QVCurrency *>(found.first());
    disableUndoRegistrationInContext(context);
    QVCurrency *currency = insert<QVCurrency>("Currency", context);
    if (currency) {
        QString code = platform::NumberFormatter::localeCurrencyCode();
        if (ZVFunctions::isEmptyString(code))
            code = QStringLiteral("USD");
        currency->setCode(code);
        currency->setTitle(englishCurrencyName(code));
        currency->setIsDefault(true);
    }
    enableUndoRegistrationInContext(context);
    return currency;
}

QVCurrencyRate *QVContextDatabase::getCurrencyRateFromCurrency(QVCurrency *fromCurrency, QVCurrency *toCurrency,
                                                               Context *context)
{
    if (!fromCurrency || !toCurrency || fromCurrency == toCurrency || !context)
        return nullptr;
    const QVariantMap variables{{QStringLiteral("param1"), platform::StoreValues::fromObject(fromCurrency)},
                                {QStringLiteral("param2"), platform::StoreValues::fromObject(toCurrency)}};
    const ObjectList found =
        fetchEntityWithRequest(QStringLiteral("CurrencyRate"), QStringLiteral("currencyRateSearch"), variables, context);
    if (!found.isEmpty())
        return dynamic_cast<QVCurrencyRate *>(found.first());
    // The rates themselves are left for the exchange-rate update or the user to fill in.
    QVCurrencyRate *rate = insert<QVCurrencyRate>("CurrencyRate", context);
    if (rate) {
        rate->setCurrFrom(fromCurrency);
        rate->setCurrTo(toCurrency);
    }
    return rate;
}

Decimal QVContextDatabase::getDecimalNumber(const Decimal &amount, QVCurrency *fromCurrency, QVCurrency *toCurrency,
                                            Context *context)
{
    const QVCurrencyRate *rate = getCurrencyRateFromCurrency(fromCurrency, toCurrency, context);
    const std::optional<Decimal> factor = rate ? rate->oneFromInTo() : std::nullopt;
    if (!factor)
        return amount;
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(toCurrency->code());
    return amount.multiply(*factor, &behavior);
}

// ---- Undo ---------------------------------------------------------------------------------

void QVContextDatabase::disableUndoRegistrationInContext(Context *context)
{
    if (!context)
        return;
    context->processPendingChanges();
    if (platform::UndoManager *undo = context->undoManager())
        undo->disableUndoRegistration();
}

void QVContextDatabase::enableUndoRegistrationInContext(Context *context)
{
    if (!context)
        return;
    context->processPendingChanges();
    if (platform::UndoManager *undo = context->undoManager())
        undo->enableUndoRegistration();
    if (QVDocumentService *document = QVModelServices::documentByContext(context))
        document->updateChangeCount();
}

void QVContextDatabase::beginUndoGroupingWithName(const QString &name, Context *context)
{
    if (!context)
        return;
    context->processPendingChanges();
    platform::UndoManager *undo = context->undoManager();
    if (!undo)
        return;
    undo->beginUndoGrouping();
    if (!name.isNull())
        undo->setActionName(name);
}

void QVContextDatabase::endUndoGroupingInContext(Context *context)
{
    if (!context)
        return;
    if (platform::UndoManager *undo = context->undoManager())
        undo->endUndoGrouping();
    context->processPendingChanges();
}
