/*
 * Checks the base class of the model objects against a small model built in code, kept in a store
 * in a temporary directory. Three things are covered: a bag of named values serialised into the
 * binary "properties" attribute, the copying of attributes between entities of different kinds,
 * and duplication through a handler shared by the whole program. An object decodes its bag once
 * and then keeps it, so reading back what was stored takes a fresh object.
 */
#include "model/QVObject.h"

#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Names a relationship to copy, in contrast to the plain QVObject, which answers an empty list.
class Owner : public QVObject {
public:
    QStringList relationshipsToCopy() const override { return {QStringLiteral("parts")}; }
};

// An abstract item with two kinds, as chargeable items have.
struct Fixture {
    // Members are destroyed in reverse order, so the context goes first, then this reference to
    // the store, and the directory with its file last. Keep dir on top.
    QTemporaryDir dir;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<Context> context;

    Fixture()
    {
        // Part refers to Owner by name before Owner is added, so finalize() may run only once all
        // the entities are in, and the store is opened after that.
        auto model = std::make_shared<Model>(QStringLiteral("1"));
        EntityDescription &item = model->addEntity(QStringLiteral("Part"), [] { return new QVObject; });
        item.setAbstract(true);
        item.addAttribute(QStringLiteral("properties"), AttributeType::Binary);
        item.addAttribute(QStringLiteral("name"), AttributeType::String);
        item.addAttribute(QStringLiteral("price"), AttributeType::Decimal);
        // A transient attribute is here to show that copying leaves it out.
        item.addAttribute(QStringLiteral("note"), AttributeType::String).setTransient(true);
        item.addRelationship(QStringLiteral("owner"), QStringLiteral("Owner"), false, QStringLiteral("parts"));
        // The last argument names the parent entity: Timed and Counted inherit Part's attributes
        // and add one each, which gives the copy test both shared and unshared attributes.
        model->addEntity(QStringLiteral("Timed"), [] { return new QVObject; }, QStringLiteral("Part"))
            .addAttribute(QStringLiteral("seconds"), AttributeType::Integer64);
        model->addEntity(QStringLiteral("Counted"), [] { return new QVObject; }, QStringLiteral("Part"))
            .addAttribute(QStringLiteral("quantity"), AttributeType::Decimal);
        EntityDescription &owner = model->addEntity(QStringLiteral("Owner"), [] { return new Owner; });
        owner.addAttribute(QStringLiteral("properties"), AttributeType::Binary);
        owner.addRelationship(QStringLiteral("parts"), QStringLiteral("Part"), true, QStringLiteral("owner"));
        model->finalize();
        store = PersistentStore::open(dir.filePath(QStringLiteral("o.qvdb")), model, nullptr);
        context = Context::create(store, Context::ConcurrencyType::Confinement);
    }
    QVObject *insert(const QString &entity)
    {
        // The unchecked cast holds because each factory above creates a QVObject or a subclass; an
        // entity added here must do the same.
        return static_cast<QVObject *>(context->insertNewObjectForEntityForName(entity));
    }
};

} // namespace

TEST(QVObject, PropertyBagIsStoredAsAPropertyListAndVanishesWhenEmpty)
{
    Fixture f;
    QVObject *o = f.insert(QStringLiteral("Timed"));
    EXPECT_FALSE(o->valueForProperty(QStringLiteral("k")).isValid());
    // Asking for a missing key must not create a bag as a side effect.
    EXPECT_FALSE(o->valueForKey(QStringLiteral("properties")).isValid());
    o->setValueForProperty(QStringLiteral("v"), QStringLiteral("k"));
    o->setValueForProperty(7, QStringLiteral("n"));
    // Each write reaches the attribute at once, before any save.
    const QByteArray stored = o->valueForKey(QStringLiteral("properties")).toByteArray();
    EXPECT_TRUE(stored.contains("<plist")) << stored.constData();
    EXPECT_EQ(o->valueForProperty(QStringLiteral("k")).toString(), QStringLiteral("v"));

    // A fresh object reads the stored bag back.
    ASSERT_TRUE(f.context->save());
    // The ID is taken before reset(), which empties the context that o belongs to.
    const ObjectID id = o->objectID();
    f.context->reset();
    auto *again = static_cast<QVObject *>(f.context->existingObjectWithID(id));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->valueForProperty(QStringLiteral("n")).toLongLong(), 7);

    again->setValueForProperty(QVariant(), QStringLiteral("k")); // no value removes the key
    // This was the last key left, so the attribute itself is cleared.
    again->removeValueForProperty(QStringLiteral("n"));
    EXPECT_FALSE(again->valueForKey(QStringLiteral("properties")).isValid()); // absent, not an empty list
}

TEST(QVObject, UnreadableBagDataGivesAnEmptyBagUntilTheNextWrite)
{
    Fixture f;
    QVObject *o = f.insert(QStringLiteral("Timed"));
    // This is a well-formed property list, but its root is an array, so it can't serve as a bag.
    // Reading treats it as empty and keeps the bytes; the first write replaces them.
    const QByteArray junk("<plist><array><string>not a dictionary</string></array></plist>");
    o->setValueForKey(junk, QStringLiteral("properties"));
    EXPECT_FALSE(o->valueForProperty(QStringLiteral("x")).isValid());
    EXPECT_EQ(o->valueForKey(QStringLiteral("properties")).toByteArray(), junk); // left alone
    o->setValueForProperty(true, QStringLiteral("x"));
    EXPECT_NE(o->valueForKey(QStringLiteral("properties")).toByteArray(), junk);
    // Decoded once: a later change by other means is not seen by this object's bag.
    o->setValueForKey(QVariant(), QStringLiteral("properties"));
    EXPECT_TRUE(o->valueForProperty(QStringLiteral("x")).toBool());
}

TEST(QVObject, CopyRulesAndSharedAttributes)
{
    Fixture f;
    QVObject *timed = f.insert(QStringLiteral("Timed"));
    QVObject *counted = f.insert(QStringLiteral("Counted"));
    QVObject *owner = f.insert(QStringLiteral("Owner"));
    timed->setValueForKey(QStringLiteral("Work"), QStringLiteral("name"));
    timed->setValueForKey(3600, QStringLiteral("seconds"));
    timed->setValueForKey(QStringLiteral("transient"), QStringLiteral("note"));
    timed->setRelatedObject(owner, QStringLiteral("owner"));
    counted->setValueForKey(QVariant::fromValue(Decimal(5)), QStringLiteral("price"));
    counted->setValueForKey(QVariant::fromValue(Decimal(2)), QStringLiteral("quantity"));

    // Only attributes that both entities have are copied. Seconds has no place in Counted, and
    // quantity, unknown to the source, keeps its 2. The price of 5 is lost because the source has
    // the attribute but no value in it.
    counted->copyAttributesFromObject(timed);
    EXPECT_EQ(counted->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Work"));
    EXPECT_FALSE(counted->valueForKey(QStringLiteral("price")).isValid()); // absent in the source clears
    EXPECT_EQ(counted->valueForKey(QStringLiteral("quantity")).value<Decimal>(), Decimal(2));
    EXPECT_FALSE(counted->valueForKey(QStringLiteral("note")).isValid());       // transient: not copied
    EXPECT_EQ(counted->relatedObject(QStringLiteral("owner")), nullptr);         // relationships untouched

    // Inherited attributes come first, then the entity's own. The transient note is listed here
    // even though copyAttributesFromObject() passes over it.
    EXPECT_EQ(timed->attributesToCopy(),
              (QStringList{"properties", "name", "price", "note", "seconds"}));
    EXPECT_TRUE(timed->relationshipsToCopy().isEmpty());
    EXPECT_TRUE(timed->relationshipsToLink().isEmpty());
    EXPECT_EQ(owner->relationshipsToCopy(), QStringList{QStringLiteral("parts")});

    EXPECT_EQ(timed->duplicate(), nullptr); // no data layer for this context
    // The data layer's handler serves the whole program: it is put back.
    const QVObject::DuplicateHandler dataLayer = QVObject::setDuplicateHandler([&](QVObject *source) {
        QVObject *copy = f.insert(source->entity()->name());
        copy->copyAttributesFromObject(source);
        return copy;
    });
    QVObject *copy = timed->duplicate();
    // The handler is restored before the assertion, since a failing ASSERT leaves the test at once
    // and would skip this line.
    QVObject::setDuplicateHandler(dataLayer);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->valueForKey(QStringLiteral("seconds")).toLongLong(), 3600);
}
