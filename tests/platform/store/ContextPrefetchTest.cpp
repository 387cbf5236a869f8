// Reading a to-many relationship of many objects at once, and the answers a
// context keeps while they cannot have changed.
#include "TestModel.h"

#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace platform;
using namespace storetest;

namespace {

QSet<ManagedObject *> membersOf(ManagedObject *object, const QString &key)
{
    const ObjectList list = object->relatedObjects(key);
    return QSet<ManagedObject *>(list.cbegin(), list.cend());
}

ObjectList allOf(Context &context, const QString &entity)
{
    return context.executeFetchRequest(FetchRequest(entity));
}

} // namespace

// Saved invoices with 0 to 2 payments each, read again in a fresh context,
// then changed there before the relationship is read: a prefetched
// relationship answers what reading it one invoice at a time answers.
TEST(ContextPrefetch, EachObjectReadsTheMembersItWouldHaveReadAlone)
{
    TestStore t;
    ASSERT_TRUE(t.context);
    for (int i = 0; i < 450; ++i) {
        ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
        invoice->setValueForKey(QString::number(i), QStringLiteral("identification"));
        for (int p = 0; p < i % 3; ++p) {
            ManagedObject *payment = t.insert(QStringLiteral("Payment"));
            payment->setValueForKey(QVariant::fromValue(Decimal(i * 10 + p)), QStringLiteral("amount"));
            payment->setRelatedObject(invoice, QStringLiteral("invoice"));
        }
    }
    ASSERT_TRUE(t.context->save());

    auto alone = Context::create(t.store, Context::ConcurrencyType::Confinement);
    auto together = Context::create(t.store, Context::ConcurrencyType::Confinement);
    const ObjectList aloneInvoices = allOf(*alone, QStringLiteral("Invoice"));
    const ObjectList togetherInvoices = allOf(*together, QStringLiteral("Invoice"));
    ASSERT_EQ(aloneInvoices.size(), 450);
    ASSERT_EQ(togetherInvoices.size(), 450);
    // Unsaved changes in both: a payment moved to another invoice, a new one.
    for (Context *context : {alone.get(), together.get()}) {
        const ObjectList invoices = allOf(*context, QStringLiteral("Invoice"));
        const ObjectList payments = allOf(*context, QStringLiteral("Payment"));
        payments.first()->setRelatedObject(invoices.last(), QStringLiteral("invoice"));
        ManagedObject *added = context->insertNewObjectForEntityForName(QStringLiteral("Payment"));
        added->setValueForKey(QVariant::fromValue(Decimal(99999)), QStringLiteral("amount"));
        added->setRelatedObject(invoices.at(3), QStringLiteral("invoice"));
    }
    together->prefetchToManyRelationship(togetherInvoices, QStringLiteral("payments"));
    for (qsizetype i = 0; i < aloneInvoices.size(); ++i) {
        const QSet<ManagedObject *> expected = membersOf(aloneInvoices[i], QStringLiteral("payments"));
        const QSet<ManagedObject *> found = membersOf(togetherInvoices[i], QStringLiteral("payments"));
        ASSERT_EQ(found.size(), expected.size()) << "invoice " << i;
        // Told apart by their amounts (a new payment's key differs between
        // the contexts).
        QStringList expectedAmounts;
        QStringList foundAmounts;
        for (ManagedObject *payment : expected)
            expectedAmounts.append(payment->valueForKey(QStringLiteral("amount")).value<Decimal>().toString());
        for (ManagedObject *payment : found)
            foundAmounts.append(payment->valueForKey(QStringLiteral("amount")).value<Decimal>().toString());
        expectedAmounts.sort();
        foundAmounts.sort();
        EXPECT_EQ(foundAmounts, expectedAmounts) << "invoice " << i;
    }
}

// A relationship already loaded as keys gets its members' rows, in the
// order it has them; and the stored values of one object's members come in
// that order too, without making an object.
TEST(ContextPrefetch, MembersLoadedAsKeysAreReadAndStoredValuesComeInTheirOrder)
{
    TestStore t;
    ASSERT_TRUE(t.context);
    for (int i = 0; i < 5; ++i) {
        ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
        for (int p = 0; p < 4; ++p) {
            ManagedObject *payment = t.insert(QStringLiteral("Payment"));
            payment->setValueForKey(QVariant::fromValue(Decimal(i * 10 + p)), QStringLiteral("amount"));
            payment->setRelatedObject(invoice, QStringLiteral("invoice"));
        }
    }
    ASSERT_TRUE(t.context->save());
    auto context = Context::create(t.store, Context::ConcurrencyType::Confinement);
    const ObjectList invoices = allOf(*context, QStringLiteral("Invoice"));
    ASSERT_EQ(invoices.size(), 5);
    // Only the first two relationships are read, as keys.
    const ObjectList first = invoices[0]->relatedObjects(QStringLiteral("payments"));
    invoices[1]->relatedObjects(QStringLiteral("payments"));
    ASSERT_EQ(first.size(), 4);
    ASSERT_TRUE(first[0]->isFault());
    QStringList stored;
    ASSERT_TRUE(context->readStoredValuesOfMembers(invoices[0], QStringLiteral("payments"), {QStringLiteral("amount")},
                                                   [&](const Context::StoredRow &row) {
                                                       EXPECT_EQ(row.registeredObject(), first[stored.size()]);
                                                       stored.append(row.decimal(0).value_or(Decimal()).toString());
                                                   }));
    EXPECT_EQ(stored, QStringList({"0", "1", "2", "3"}));
    EXPECT_TRUE(first[0]->isFault()) << "no object is loaded by reading stored values";
    context->prefetchToManyRelationship(invoices, QStringLiteral("payments"));
    for (ManagedObject *invoice : invoices) {
        const ObjectList members = invoice->relatedObjects(QStringLiteral("payments"));
        ASSERT_EQ(members.size(), 4);
        for (ManagedObject *member : members)
            EXPECT_FALSE(member->isFault());
    }
    EXPECT_EQ(invoices[0]->relatedObjects(QStringLiteral("payments")), first) << "the same members in the same order";
    QStringList amounts;
    for (ManagedObject *member : first)
        amounts.append(member->valueForKey(QStringLiteral("amount")).value<Decimal>().toString());
    EXPECT_EQ(amounts, stored);
}

// Faults given together are read in a few readings, more than one batch of
// keys among them; each then holds its stored values. What is not a fault of
// this context (another context's, one already loaded) is left alone.
TEST(ContextPrefetch, FaultsLoadTogetherWithTheirStoredValues)
{
    TestStore t;
    ASSERT_TRUE(t.context);
    ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
    for (int p = 0; p < 450; ++p) {
        ManagedObject *payment = t.insert(QStringLiteral("Payment"));
        payment->setValueForKey(QVariant::fromValue(Decimal(p)), QStringLiteral("amount"));
        payment->setRelatedObject(invoice, QStringLiteral("invoice"));
    }
    ASSERT_TRUE(t.context->save());
    auto context = Context::create(t.store, Context::ConcurrencyType::Confinement);
    auto other = Context::create(t.store, Context::ConcurrencyType::Confinement);
    const ObjectList invoices = allOf(*context, QStringLiteral("Invoice"));
    ASSERT_EQ(invoices.size(), 1);
    ObjectList payments = invoices[0]->relatedObjects(QStringLiteral("payments"));
    ASSERT_EQ(payments.size(), 450);
    ASSERT_TRUE(payments[7]->isFault());
    const Decimal loaded = payments[3]->valueForKey(QStringLiteral("amount")).value<Decimal>();
    ObjectList elsewhere = allOf(*other, QStringLiteral("Invoice"))[0]->relatedObjects(QStringLiteral("payments"));
    ASSERT_TRUE(elsewhere[0]->isFault());

    context->loadFaults(payments + ObjectList{elsewhere[0], nullptr});
    QSet<QString> amounts;
    for (ManagedObject *payment : payments) {
        EXPECT_FALSE(payment->isFault());
        amounts.insert(payment->valueForKey(QStringLiteral("amount")).value<Decimal>().toString());
    }
    EXPECT_EQ(amounts.size(), 450);
    EXPECT_TRUE(amounts.contains(QStringLiteral("449")));
    EXPECT_EQ(payments[3]->valueForKey(QStringLiteral("amount")).value<Decimal>().compare(loaded), 0);
    EXPECT_TRUE(elsewhere[0]->isFault()) << "another context's object";
    EXPECT_TRUE(context->updatedObjects().isEmpty()) << "loading is no change";
}

// A kept answer is dropped by a change of the context, its save, or the end
// of the read it came from; never handed out stale.
TEST(ContextRemembered, AnyChangeOrNewReadDropsTheKeptAnswer)
{
    TestStore t;
    ASSERT_TRUE(t.context);
    ManagedObject *first = t.insert(QStringLiteral("Invoice"));
    ManagedObject *second = t.insert(QStringLiteral("Invoice"));
    ASSERT_TRUE(t.context->save());
    const QString key = QStringLiteral("chosen");

    const auto remember = [&](ManagedObject *object) {
        allOf(*t.context, QStringLiteral("Invoice")); // inside a read, as a lookup is
        t.context->rememberObject(key, object);
        return t.context->rememberedObject(key);
    };
    EXPECT_EQ(remember(first), first);
    second->setValueForKey(QStringLiteral("changed"), QStringLiteral("identification"));
    EXPECT_EQ(t.context->rememberedObject(key), nullptr) << "a change";

    EXPECT_EQ(remember(first), first);
    ASSERT_TRUE(t.context->save());
    EXPECT_EQ(t.context->rememberedObject(key), nullptr) << "a save";

    EXPECT_EQ(remember(first), first);
    auto other = Context::create(t.store, Context::ConcurrencyType::Confinement);
    other->insertNewObjectForEntityForName(QStringLiteral("Invoice"));
    ASSERT_TRUE(other->save());
    EXPECT_EQ(t.context->rememberedObject(key), nullptr) << "another context's commit";

    EXPECT_EQ(remember(first), first);
    t.context->processPendingChanges(); // ends the read
    EXPECT_EQ(t.context->rememberedObject(key), nullptr) << "the end of the read";

    EXPECT_EQ(remember(first), first);
    t.context->deleteObject(first);
    EXPECT_EQ(t.context->rememberedObject(key), nullptr) << "a deletion";
}
