/*
 * Gives model tests a store file of their own and a context on it, and points QVModelServices at
 * fakes for as long as a test runs. The entities reach the fakes through those services; the fakes
 * note calls or hand out values in public members that a test reads and sets. The helper methods
 * insert objects into the current context without saving them. SetUp must have run before any
 * helper, and reopen() swaps the context, which ends the life of the objects made before it.
 */
#pragma once

// A document store of the real model in a temporary folder, with fakes for
// the document and the timers pool that the entities reach.

#include "model/QVAccount.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDocModel.h"
#include "model/QVDocumentService.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVItemListHeaderService.h"
#include "model/QVMaterial.h"
#include "model/QVModelServices.h"
#include "model/QVPayment.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"
#include "model/QVHistory.h"
#include "model/QVTimersPoolService.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/UndoManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace modeltest {

// Takes text because a double cannot hold a value such as 1.005 exactly. A text that does not
// parse fails the test, but the value is still returned.
inline platform::Decimal dec(const char *text)
{
    bool ok = false;
    const platform::Decimal value = platform::Decimal::fromString(QString::fromLatin1(text), &ok);
    EXPECT_TRUE(ok) << text;
    return value;
}

class FakeHeader : public QVItemListHeaderService {
public:
    QList<platform::SortDescriptor> sortDescriptors() const override { return descriptors; }
    QList<platform::SortDescriptor> descriptors;
};

// The two cache calls only note the object ID and compute nothing, so a test sees which invoices
// were announced, in what order and how often.
class FakeDocument : public QVDocumentService {
public:
    bool isLockedOrInReadOnlyMode() const override { return locked; }
    void invoiceForCacheUpdate(const platform::ObjectID &objectID) override { queued.append(objectID); }
    void onMainThreadUpdateInvoiceCacheWithObjectId(const platform::ObjectID &objectID) override
    {
        recomputed.append(objectID);
    }
    QVPreferences *preferences() override { return settings; }
    QVItemListHeaderService *invoicesItemListHeader() override { return &invoicesHeader; }
    QVItemListHeaderService *recurringItemListHeader() override { return &recurringHeader; }
    void updateChangeCount() override { ++changeCount; }

    bool locked = false;
    QList<platform::ObjectID> queued;
    QList<platform::ObjectID> recomputed;
    // Null until a test sets it or calls ModelTest::settings().
    QVPreferences *settings = nullptr;
    FakeHeader invoicesHeader;
    FakeHeader recurringHeader;
    int changeCount = 0;
};

// A timer counts as active while a test keeps it in the running list; no time is measured.
class FakeTimersPool : public QVTimersPoolService {
public:
    bool timerIsActive(QVTimer *timer) override { return running.contains(timer); }
    void removeTimer(QVTimer *timer) override { running.removeAll(timer); }
    void deleteTimer(QVTimer *timer) override
    {
        // Only notes the request and stops the timer; the object itself stays in its context.
        deleted.append(timer);
        removeTimer(timer);
    }
    QList<QVTimer *> running;
    QList<QVTimer *> deleted;
};

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A failed assertion inside open() returns from open() only, but gtest then skips the test
        // body.
        open();
        // Whatever the program had installed is put back afterwards.
        m_previousLookup = QVModelServices::setDocumentLookup([this](platform::Context *c) -> QVDocumentService * {
            // Compares with the context of the moment, so the lookup still fits after reopen() has
            // made a new one.
            return c == context.get() ? &document : nullptr;
        });
        m_previousPool = QVModelServices::setTimersPool(&pool);
    }

    void TearDown() override
    {
        // The installed lookup captures this fixture and the pool is one of its members, so both
        // must be out of the services before the fixture is gone.
        QVModelServices::setDocumentLookup(std::move(m_previousLookup));
        QVModelServices::setTimersPool(m_previousPool);
        context.reset();
        store.reset();
    }

    // Uses the same file name each time, so a second call reads what the first context saved.
    void open()
    {
        platform::StoreError error;
        store = platform::PersistentStore::open(m_dir.filePath(QStringLiteral("doc.qvdb")), QVDocModel::model(), &error);
        ASSERT_TRUE(store) << error.message().toStdString();
        context = platform::Context::create(store, platform::Context::ConcurrencyType::MainQueue, &error);
        ASSERT_TRUE(context) << error.message().toStdString();
    }

    // Saves, drops everything in memory and reads the file again.
    void reopen()
    {
        // Object pointers from before are invalid afterwards, including the preferences held in
        // document.settings; objects have to be fetched again.
        ASSERT_TRUE(context->save());
        context.reset();
        store.reset();
        open();
    }

    // Fails the test when the model creates another class than T for this entity, but still
    // returns null, so a caller may go on with it. The context owns the object.
    template <typename T>
    T *make(const char *entityName)
    {
        auto *object = dynamic_cast<T *>(context->insertNewObjectForEntityForName(QString::fromLatin1(entityName)));
        EXPECT_NE(object, nullptr) << entityName;
        return object;
    }

    // Does not clear the flag on other currencies, so a test can have two defaults.
    QVCurrency *currency(const char *code, bool isDefault = false)
    {
        QVCurrency *c = make<QVCurrency>("Currency");
        c->setCode(QString::fromLatin1(code));
        c->setIsDefault(isDefault);
        return c;
    }

    // Also hands the record to the fake document, so that entities asking the document see the
    // same settings.
    QVPreferences *settings(bool taxesEnabled, bool taxesCombined)
    {
        QVPreferences *p = QVContextDatabase::getPreferencesInContext(context.get());
        p->setTaxesEnabled(taxesEnabled);
        p->setTaxesCombined(taxesCombined);
        document.settings = p;
        return p;
    }

    // A null tax leaves the attribute unset, which is not the same as passing "0".
    QVMaterial *material(const char *price, const char *quantity = "1", const char *tax = nullptr,
                         QVInvoice *invoice = nullptr)
    {
        QVMaterial *m = make<QVMaterial>("Material");
        m->setPrice(dec(price));
        m->setQuantity(dec(quantity));
        if (tax)
            m->setTax(dec(tax));
        if (invoice)
            m->setInvoice(invoice);
        return m;
    }

    QVPayment *payment(QVInvoice *invoice, const char *amount, const char *rate = "1")
    {
        QVPayment *p = make<QVPayment>("Payment");
        p->setAmount(dec(amount));
        p->setRate(dec(rate));
        p->setInvoiceRelationship(invoice);
        return p;
    }

    // Declared before the store and the context, so it is destroyed after them and the folder
    // outlives their use of the file.
    QTemporaryDir m_dir;
    QVModelServices::DocumentLookup m_previousLookup;
    QVTimersPoolService *m_previousPool = nullptr;
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::Context> context;
    FakeDocument document;
    FakeTimersPool pool;
};

} // namespace modeltest
