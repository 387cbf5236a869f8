/*
 * Builds an object schema in code and opens a store on it, so that a test starts with a ready
 * context. makeTestModel describes the entities and ties the invoice kinds to C++ classes through
 * factories; TestStore opens a store with that model and creates a context on it. Invoices
 * inserted there are TestInvoice objects, which note the hooks called on them for the test to
 * read. Closing and reopening a TestStore goes back to the same file.
 */
#pragma once

// A small model of our own for the store's tests and benchmark, shaped like
// the document model: clients with invoices, invoices with a recurring
// sub-entity, abstract items with two kinds, owned payments, and a to-many
// relationship without an inverse.

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace storetest {

using namespace platform;

// An invoice that records its hooks and answers one computed key.
class TestInvoice : public ManagedObject {
public:
    // Runs, on the freeing thread, as any invoice is freed.
    static inline std::function<void(const TestInvoice *)> freedHook;
    // For a recurring invoice the derived part is already gone when the hook runs, so the hook
    // sees a plain TestInvoice and must not keep the pointer.
    ~TestInvoice() override
    {
        // Calling an empty std::function throws, and a throw out of a destructor ends the process.
        if (freedHook)
            freedHook(this);
    }
    // Grows in call order and is not cleared here, so a test that wants only later events clears
    // it first.
    QStringList events;
    int awakeFromFetchCount = 0;
    unsigned snapshotEvents = 0;

    // "title" is computed from the identification on each call: "A" gives "Invoice A", and an
    // unset one gives "Invoice " with the trailing space.
    QVariant valueForKey(const QString &key) const override
    {
        if (key == QLatin1String("title"))
            return QStringLiteral("Invoice ") + ManagedObject::valueForKey(QStringLiteral("identification")).toString();
        return ManagedObject::valueForKey(key);
    }
    void didChangeValueForKey(const QString &key) override { events.append(QStringLiteral("did:") + key); }
    // The kind of mutation is left out: adding one item and removing one both read "set:items:1".
    void didChangeValueForKeyWithSetMutation(const QString &key, SetMutation, const ObjectList &objects) override
    {
        events.append(QStringLiteral("set:%1:%2").arg(key).arg(objects.size()));
    }
    // A fixed date keeps tests repeatable and can be told from the 2000 that the undo test fills
    // in on waking.
    void awakeFromInsert() override { setPrimitiveValueForKey(QVariant::fromValue(Date(1000.0)), QStringLiteral("date")); }
    void awakeFromFetch() override { ++awakeFromFetchCount; }
    // What the invoice does on waking from a restored state, like the
    // document's objects that fill in what an undo took away.
    std::function<void(TestInvoice *, unsigned)> onSnapshotEvents;
    // Flags of several wakings add up in snapshotEvents, and are stored before the callback so
    // that it can read them.
    void awakeFromSnapshotEvents(unsigned events) override
    {
        snapshotEvents |= events;
        if (onSnapshotEvents)
            onSnapshotEvents(this, events);
    }
};

class TestRecurringInvoice : public TestInvoice {};

// Relationships name their target and inverse by string, often before that entity is added, so
// both sides must spell the names alike. Each entity reference is used only until the next
// addEntity; keep it so when adding entities.
inline std::shared_ptr<Model> makeTestModel(const QString &version = QStringLiteral("2.0"), bool withNotes = true)
{
    auto model = std::make_shared<Model>(version);
    EntityDescription &client = model->addEntity(QStringLiteral("Client"));
    client.addAttribute(QStringLiteral("name"), AttributeType::String);
    client.addAttribute(QStringLiteral("email"), AttributeType::String);
    client.addAttribute(QStringLiteral("isCompany"), AttributeType::Boolean);
    client.addAttribute(QStringLiteral("photo"), AttributeType::Binary);
    client.addRelationship(QStringLiteral("invoices"), QStringLiteral("Invoice"), true, QStringLiteral("client"));

    // Tests cast inserted invoices to TestInvoice with static_cast, which is valid only because of
    // this factory.
    EntityDescription &invoice = model->addEntity(QStringLiteral("Invoice"), [] { return new TestInvoice; });
    invoice.addAttribute(QStringLiteral("identification"), AttributeType::String);
    invoice.addAttribute(QStringLiteral("date"), AttributeType::Date);
    invoice.addAttribute(QStringLiteral("dueDate"), AttributeType::Date);
    invoice.addAttribute(QStringLiteral("status"), AttributeType::Integer32).setDefaultValue(1);
    // The default gives a new invoice a value for this required attribute without the test setting
    // one.
    invoice.addAttribute(QStringLiteral("archived"), AttributeType::Boolean).setDefaultValue(false).setOptional(false);
    invoice.addAttribute(QStringLiteral("discount"), AttributeType::Decimal);
    invoice.addAttribute(QStringLiteral("total"), AttributeType::Decimal);
    // Leaving this attribute out gives a second model that differs in one place.
    if (withNotes)
        invoice.addAttribute(QStringLiteral("notes"), AttributeType::String);
    invoice.addAttribute(QStringLiteral("scratch"), AttributeType::String).setTransient(true);
    invoice.addRelationship(QStringLiteral("client"), QStringLiteral("Client"), false, QStringLiteral("invoices"));
    invoice.addRelationship(QStringLiteral("items"), QStringLiteral("Item"), true, QStringLiteral("invoice"));
    invoice.addRelationship(QStringLiteral("payments"), QStringLiteral("Payment"), true, QStringLiteral("invoice"),
                            DeleteRule::Cascade);

    EntityDescription &recurring = model->addEntity(QStringLiteral("RecurringInvoice"),
                                                    [] { return new TestRecurringInvoice; }, QStringLiteral("Invoice"));
    recurring.addAttribute(QStringLiteral("repeatInterval"), AttributeType::Integer32).setDefaultValue(5);

    EntityDescription &item = model->addEntity(QStringLiteral("Item"));
    item.setAbstract(true);
    item.addAttribute(QStringLiteral("name"), AttributeType::String);
    item.addAttribute(QStringLiteral("price"), AttributeType::Decimal);
    item.addAttribute(QStringLiteral("added"), AttributeType::Date);
    item.addAttribute(QStringLiteral("sortIndex"), AttributeType::Integer32).setDefaultValue(0);
    item.addRelationship(QStringLiteral("invoice"), QStringLiteral("Invoice"), false, QStringLiteral("items"));

    // The empty factory only fills the second argument, so that the parent entity can be given as
    // the third.
    model->addEntity(QStringLiteral("Timer"), ObjectFactory(), QStringLiteral("Item"))
        .addAttribute(QStringLiteral("seconds"), AttributeType::Integer64);
    model->addEntity(QStringLiteral("Material"), ObjectFactory(), QStringLiteral("Item"))
        .addAttribute(QStringLiteral("quantity"), AttributeType::Decimal)
        .setDefaultValue(QVariant::fromValue(Decimal(1)));

    EntityDescription &payment = model->addEntity(QStringLiteral("Payment"));
    payment.addAttribute(QStringLiteral("amount"), AttributeType::Decimal);
    payment.addAttribute(QStringLiteral("date"), AttributeType::Date);
    payment.addRelationship(QStringLiteral("invoice"), QStringLiteral("Invoice"), false, QStringLiteral("payments"));

    // The one entity with Double, Float and Archived attributes.
    EntityDescription &folder = model->addEntity(QStringLiteral("Folder"));
    folder.addAttribute(QStringLiteral("name"), AttributeType::String);
    folder.addAttribute(QStringLiteral("ratio"), AttributeType::Double);
    folder.addAttribute(QStringLiteral("width"), AttributeType::Float);
    folder.addAttribute(QStringLiteral("look"), AttributeType::Archived);
    // Like a template element's rows: no way back from the member.
    folder.addRelationship(QStringLiteral("rows"), QStringLiteral("Item"), true, QString(), DeleteRule::Cascade);

    model->addFetchRequestTemplate(QStringLiteral("allInvoices"), QStringLiteral("Invoice"));
    model->addFetchRequestTemplate(QStringLiteral("allRecurringInvoices"), QStringLiteral("RecurringInvoice"));
    model->addFetchRequestTemplate(QStringLiteral("isArchivedInvoices"), QStringLiteral("Invoice"),
                                   QStringLiteral("archived == $param1"));
    model->addFetchRequestTemplate(QStringLiteral("isArchivedInvoicesByClient"), QStringLiteral("Invoice"),
                                   QStringLiteral("archived == $param1 AND client == $param2"));
    // Comes last, once every entity and template has been added.
    model->finalize();
    return model;
}

// A store in a fresh temporary folder, with its main context.
struct TestStore {
    // Member order matters: path is built from dir, and destruction runs backwards, so the context
    // goes before the store and the folder is removed last.
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<const Model> model;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<Context> context;

    explicit TestStore(std::shared_ptr<const Model> m = makeTestModel())
        : path(dir.filePath(QStringLiteral("test.qvdb"))), model(std::move(m))
    {
        open();
    }
    // A failure is only logged: if the store does not open, context is left as it was, which is
    // null on first use or after close(). Call close() before opening again, so the old context is
    // gone before its store is replaced.
    void open(Context::ConcurrencyType type = Context::ConcurrencyType::MainQueue)
    {
        StoreError error;
        store = PersistentStore::open(path, model, &error);
        if (store)
            context = Context::create(store, type, &error);
        if (error)
            qWarning("store: %s", qPrintable(error.message()));
    }
    // The context goes first because it was created on the store. The model, path and folder stay,
    // ready for another open().
    void close()
    {
        context.reset();
        store.reset();
    }
    // Needs an open context; after close() the pointer is null.
    ManagedObject *insert(const QString &entity) { return context->insertNewObjectForEntityForName(entity); }
};

} // namespace storetest
