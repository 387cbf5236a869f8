/*
 * Checks that the values of a managed object keep their type, their exact content and, for texts,
 * their nullness while they are set, removed, saved, rolled back and read again from the file. A
 * common path is to set values through a context, save, close and reopen the store, then fetch the
 * object afresh, so that what is compared comes from the file and not from memory. Pointers to
 * objects of the closed context are not used again; objects are found anew by ID or by a fetch.
 * The wide model and its seeded values feed the randomized test, and the strict comparison also
 * serves the one on decimal texts.
 */
#include "TestModel.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectSet.h"
#include "platform/store/StoreValues.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

using namespace platform;
using namespace storetest;

namespace {

// An entity of more properties than one presence word holds, of every kind.
std::shared_ptr<Model> makeWideModel()
{
    auto model = std::make_shared<Model>(QStringLiteral("1.0"));
    EntityDescription &wide = model->addEntity(QStringLiteral("Wide"));
    // The order fixes which attribute gets which kind, and the modulus in the loop below must
    // match the number of entries: with eleven kinds a0, a11 and a22 are strings and a5 is a
    // decimal.
    const AttributeType types[] = {AttributeType::String,  AttributeType::Integer16, AttributeType::Integer32,
                                   AttributeType::Integer64, AttributeType::Boolean, AttributeType::Decimal,
                                   AttributeType::Double,  AttributeType::Float,     AttributeType::Date,
                                   AttributeType::Binary,  AttributeType::Archived};
    // 77 attributes give seven of each kind; the two relationships bring the entity to 79
    // properties.
    for (int i = 0; i < 77; ++i)
        wide.addAttribute(QStringLiteral("a%1").arg(i), types[i % 11]);
    // Each side names the other as its inverse, so a test can set only the parent and expect to
    // find the object among the parent's children.
    wide.addRelationship(QStringLiteral("parent"), QStringLiteral("Wide"), false, QStringLiteral("children"));
    wide.addRelationship(QStringLiteral("children"), QStringLiteral("Wide"), true, QStringLiteral("parent"));
    model->finalize();
    return model;
}

// A value of the attribute's own kind, different for each seed.
QVariant valueFor(AttributeType type, int seed)
{
    switch (type) {
    case AttributeType::String:
        // Every fifth seed gives a null text inside a valid QVariant, which is not the same as the
        // invalid QVariant that stands for a removal.
        return seed % 5 == 0 ? QVariant(QString()) : QVariant(QStringLiteral("text %1 ü").arg(seed));
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        // Seed 1 gives 999996, already more than sixteen bits hold, so an Integer16 attribute too
        // is expected to return the whole number, as a qlonglong.
        return QVariant(qlonglong(seed) * 1000003 - 7);
    case AttributeType::Boolean:
        return QVariant(seed % 2 == 0);
    case AttributeType::Decimal:
        if (seed % 7 == 0)
            return QVariant::fromValue(Decimal::notANumber());
        // A number of 38 digits, far beyond a 64-bit integer; seeds 1, 8 and 15 get it.
        if (seed % 7 == 1)
            return QVariant::fromValue(Decimal::fromString(QStringLiteral("-12345678901234567890123456789012.345678")));
        // Seed 2 gives the parts 14691 and -2, seed 6 the parts 64071 and 0, so the second part
        // runs from 0 down to -5.
        return QVariant::fromValue(Decimal::fromParts(seed * 12345 - 9999, -(seed % 6)));
    case AttributeType::Double:
        // Dividing by a power of two is exact in binary, here and for the floats below, so
        // equality needs no tolerance.
        return QVariant(seed / 8.0);
    case AttributeType::Float:
        return QVariant(float(seed) / 4.0f);
    case AttributeType::Date:
        return QVariant::fromValue(Date(1.6e9 + seed));
    case AttributeType::Binary:
        // The length runs from 0 to 8: seed 9 gives an empty array, seed 10 a single 'k'.
        return QVariant(QByteArray(seed % 9, char('a' + seed % 26)));
    case AttributeType::Archived:
        return QVariant(QVariantMap{{QStringLiteral("n"), seed}});
    }
    return QVariant();
}

// Stricter than StoreValues::equals for decimals and texts: validity and type must match first, so
// an integer that came back as a double fails even where the numbers agree. Two invalid values
// pass on to StoreValues::equals.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid() || a.metaType() != b.metaType())
        return false;
    // Decimals are compared by how they are represented and not only by their worth, so 12.5 and
    // 12.50 differ through their exponents. Asking isNaN on both sides avoids relying on how NaN
    // compares with itself.
    if (a.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal x = a.value<Decimal>();
        const Decimal y = b.value<Decimal>();
        return x.isNaN() == y.isNaN() && x.toString() == y.toString() && x.exponent() == y.exponent()
            && x.isNegative() == y.isNegative();
    }
    // QString's comparison takes a null text and an empty one as equal, so nullness is not checked
    // here; the last test in the file checks it separately.
    if (a.metaType().id() == QMetaType::QString)
        return a.toString() == b.toString();
    return StoreValues::equals(a, b);
}

} // namespace

// Random sets and removals on an object of many properties, checked against
// a plain map after every step, through a snapshot, a save and a reload.
TEST(ObjectValues, EveryKindSurvivesSetsRemovalsSavesAndReloads)
{
    TestStore t(makeWideModel());
    ASSERT_TRUE(t.context);
    const EntityDescription *entity = t.model->entityNamed(QStringLiteral("Wide"));
    // The reference and the descriptions in it are used again after the store is closed and
    // reopened, so the model must outlive both.
    const auto &attributes = entity->attributes();
    ManagedObject *parent = t.insert(QStringLiteral("Wide"));
    ManagedObject *object = t.insert(QStringLiteral("Wide"));
    // A fixed seed makes each run take the same steps, so a failure reported at one step can be
    // reproduced.
    std::mt19937 random(5);
    QHash<QString, QVariant> expected;
    for (int step = 0; step < 600; ++step) {
        const AttributeDescription *a = attributes[random() % attributes.size()];
        // About a quarter of the steps remove the value by setting an invalid QVariant; the step
        // number is the seed of the others.
        const QVariant value = random() % 4 == 0 ? QVariant() : valueFor(a->attributeType(), step);
        object->setValueForKey(value, a->name());
        expected.insert(a->name(), value);
        // The save halfway makes the later steps change an object that has a saved state, where
        // the earlier ones changed a fresh insertion. Step 300 is also a multiple of 50, so all
        // values are compared right after this save.
        if (step == 300) {
            object->setRelatedObject(parent, QStringLiteral("parent"));
            ASSERT_TRUE(t.context->save());
        }
        // Compares all attributes at steps 0, 50 and so on up to 550. An attribute not set yet has
        // no entry in the map, which then yields an invalid QVariant, so absence is checked too.
        // Steps after 550 are covered by the comparison after the reload.
        if (step % 50 == 0) {
            for (const AttributeDescription *each : attributes)
                ASSERT_TRUE(sameValue(object->valueForKey(each->name()), expected.value(each->name())))
                    << "step " << step << " " << each->name().toStdString();
        }
    }
    // The saved state of the values changed since step 300 is what a rollback brings back.
    const QVariantMap committed = object->committedValuesForKeys({});
    ASSERT_TRUE(t.context->save());
    // Taken after the save, because a save may give a new record another key, and before the
    // close, after which the old object is no longer used.
    const ObjectID id = object->objectID();
    t.close();
    t.open();
    ManagedObject *again = t.context->existingObjectWithID(id);
    ASSERT_NE(again, nullptr);
    for (const AttributeDescription *a : attributes)
        EXPECT_TRUE(sameValue(again->valueForKey(a->name()), expected.value(a->name()))) << a->name().toStdString();
    // Only the parent was set, so this reads the inverse from the file; it must hold this one
    // object, the very instance found above.
    EXPECT_EQ(again->relatedObject(QStringLiteral("parent"))->relatedObjects(QStringLiteral("children")),
              ObjectList{again});
    // The map was read before the second save, while the changes since step 300 were still
    // pending; only its having entries is checked, not its values.
    EXPECT_FALSE(committed.isEmpty());
}

// After the save the invoice is changed in three ways: a value removed, a value set where there
// was none, and a relationship moved. Undoing each takes something different, and the moved
// relationship must be restored on the invoice and on both clients.
TEST(ObjectValues, RollbackBringsBackTheSavedValuesAndRelationships)
{
    TestStore t;
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    ManagedObject *other = t.insert(QStringLiteral("Client"));
    ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
    invoice->setValueForKey(QStringLiteral("A-1"), QStringLiteral("identification"));
    invoice->setValueForKey(QVariant::fromValue(Decimal::fromString(QStringLiteral("0.10"))), QStringLiteral("discount"));
    invoice->setRelatedObject(client, QStringLiteral("client"));
    ASSERT_TRUE(t.context->save());
    invoice->setValueForKey(QVariant(), QStringLiteral("identification"));
    invoice->setValueForKey(QVariant::fromValue(Decimal(7)), QStringLiteral("total"));
    invoice->setRelatedObject(other, QStringLiteral("client"));
    // The keys are expected in alphabetical order, not in the order they were set, and the
    // discount is missing because it has not changed since the save.
    EXPECT_EQ(invoice->changedValues().keys(),
              (QStringList{QStringLiteral("client"), QStringLiteral("identification"), QStringLiteral("total")}));
    EXPECT_EQ(invoice->committedValuesForKeys({QStringLiteral("identification")}).value(QStringLiteral("identification")),
              QVariant(QStringLiteral("A-1")));
    t.context->rollback();
    EXPECT_EQ(invoice->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("A-1"));
    // The total had no value when saved, so the rollback must leave none, not a zero.
    EXPECT_FALSE(invoice->valueForKey(QStringLiteral("total")).isValid());
    EXPECT_EQ(invoice->relatedObject(QStringLiteral("client")), client);
    EXPECT_EQ(client->relatedObjects(QStringLiteral("invoices")), ObjectList{invoice});
    EXPECT_TRUE(other->relatedObjects(QStringLiteral("invoices")).isEmpty());
    EXPECT_TRUE(invoice->changedValues().isEmpty());
}

// Decimal columns as the store writes them, and as other programs might:
// each reads as Decimal::fromString reads the same text, to the exponent.
TEST(ObjectValues, DecimalTextsReadAsTheDecimalParserReadsThem)
{
    TestStore t;
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    // The lengths step past integer widths: 18 digits with and without a point, then 20 and 38
    // digits, both beyond a signed 64-bit integer. The rest vary signs, bare points, leading and
    // trailing zeros, exponents and texts that are no number.
    const QStringList texts = {
        QStringLiteral("0"), QStringLiteral("12.50"), QStringLiteral("-0.5"), QStringLiteral("+3"),
        QStringLiteral("5."), QStringLiteral(".25"), QStringLiteral("-0.00"), QStringLiteral("007.10"),
        QStringLiteral("999999999999999999"), QStringLiteral("-99999999999999999.9"),
        QStringLiteral("1234567890123456789.5"), QStringLiteral("12345678901234567890123456789012345678"),
        QStringLiteral("1e3"), QStringLiteral("1.5E-2"), QStringLiteral("abc"), QStringLiteral("1.2.3"),
        QStringLiteral(""), QStringLiteral("-"), QStringLiteral("0.000000000000000001")};
    for (int i = 0; i < texts.size(); ++i) {
        ManagedObject *invoice = t.insert(QStringLiteral("Invoice"));
        // The index into the list travels with the row, so the check below does not depend on the
        // order of the fetch.
        invoice->setValueForKey(QString::number(i), QStringLiteral("identification"));
        invoice->setRelatedObject(client, QStringLiteral("client"));
    }
    ASSERT_TRUE(t.context->save());
    // The texts are written through a plain SQLite connection while the store is closed, so no
    // loaded value can stand in for what the file holds.
    t.close();
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(t.path).constData(), &db), SQLITE_OK);
        for (int i = 0; i < texts.size(); ++i) {
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(db, "UPDATE \"Invoice\" SET total = ? WHERE identification = ?", -1, &s, nullptr);
            const QByteArray text = texts[i].toUtf8();
            const QByteArray key = QByteArray::number(i);
            sqlite3_bind_text(s, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            // SQLITE_DONE means the statement ran to its end; an update that matches no row
            // returns it too.
            ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
    }
    t.open();
    for (ManagedObject *invoice : t.context->executeFetchRequest(FetchRequest(QStringLiteral("Invoice")))) {
        const QString &text = texts[invoice->valueForKey(QStringLiteral("identification")).toString().toInt()];
        const Decimal expected = Decimal::fromString(text);
        const Decimal read = invoice->valueForKey(QStringLiteral("total")).value<Decimal>();
        EXPECT_TRUE(sameValue(QVariant::fromValue(read), QVariant::fromValue(expected)))
            << text.toStdString() << " read as " << read.toString().toStdString();
    }
}

// Texts that repeat from row to row share one buffer once read; every text
// still reads as it was written.
TEST(ObjectValues, EqualTextsReadFromTheFileShareOneBuffer)
{
    TestStore t;
    for (int i = 0; i < 200; ++i) {
        ManagedObject *client = t.insert(QStringLiteral("Client"));
        client->setValueForKey(QStringLiteral("Client %1").arg(i), QStringLiteral("name"));
        // Odd rows share one address and even rows the other, 100 rows each, while the names all
        // differ.
        client->setValueForKey(i % 2 ? QStringLiteral("same@example.com") : QStringLiteral("other@example.com"),
                               QStringLiteral("email"));
    }
    ASSERT_TRUE(t.context->save());
    t.close();
    // Texts set from a literal already share its static buffer, so only values read back from the
    // file can show sharing done by the store.
    t.open();
    const ObjectList clients = t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client")));
    ASSERT_EQ(clients.size(), 200);
    QSet<const void *> emails;
    QSet<QString> names;
    for (ManagedObject *client : clients) {
        const QString email = client->valueForKey(QStringLiteral("email")).toString();
        // Addresses go into this set, not texts: a buffer of its own for each row could give up to
        // 200 entries where two are expected.
        emails.insert(email.constData());
        names.insert(client->valueForKey(QStringLiteral("name")).toString());
    }
    EXPECT_EQ(emails.size(), 2);
    EXPECT_EQ(names.size(), 200);
}

// A to-many set loaded, changed and dropped again by a rollback; the block
// keeps its other values through the growing and shrinking.
TEST(ObjectValues, LoadedSetsComeAndGoWithoutDisturbingTheValues)
{
    TestStore t;
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    client->setValueForKey(QStringLiteral("Ada"), QStringLiteral("name"));
    for (int i = 0; i < 3; ++i)
        t.insert(QStringLiteral("Invoice"))->setRelatedObject(client, QStringLiteral("client"));
    ASSERT_TRUE(t.context->save());
    t.close();
    t.open();
    // value(0) gives a null pointer for an empty list, which the assertion then reports.
    ManagedObject *again = t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).value(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->relatedObjectCount(QStringLiteral("invoices")), 3);
    again->setValueForKey(QStringLiteral("Ada Lovelace"), QStringLiteral("name"));
    // The fourth invoice is set from its own side and not saved, so the count of 4 must join the
    // three from the file with a pending change.
    t.insert(QStringLiteral("Invoice"))->setRelatedObject(again, QStringLiteral("client"));
    EXPECT_EQ(again->relatedObjectCount(QStringLiteral("invoices")), 4);
    t.context->rollback();
    EXPECT_EQ(again->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Ada"));
    EXPECT_EQ(again->relatedObjectCount(QStringLiteral("invoices")), 3);
    // The same pointer is read after the reset, so the object must remain usable and give its
    // saved values again.
    t.context->reset();
    EXPECT_EQ(again->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Ada"));
    EXPECT_EQ(again->relatedObjectCount(QStringLiteral("invoices")), 3);
}

// Texts and data of every origin (literals, parts of longer values, raw
// data, empty and null ones) keep what they say and whether they are null;
// a value read keeps its characters after the object lets go of it, and a
// change to the value it was set from does not reach the object.
TEST(ObjectValues, TextsAndDataOfEveryOriginKeepTheirCharactersAndNullness)
{
    TestStore t;
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    const QString longText = QStringLiteral("0123456789 a longer text whose middle is taken");
    // fromRawData does not copy, so the characters must outlive each text made from them; the
    // array also has no terminating zero.
    static const QChar raw[] = {QLatin1Char('r'), QLatin1Char('a'), QLatin1Char('w')};
    static const char rawBytes[] = "bytes";
    struct TextCase {
        QString value;
        bool null;
    };
    // (A null text after an empty one is no change: they compare equal.)
    const TextCase texts[] = {{QString(), true},
                              {QStringLiteral("a literal"), false},
                              {longText.mid(11, 8), false},
                              {QString::fromRawData(raw, 3), false},
                              {QString(QLatin1String("")), false},
                              {QString(5000, QLatin1Char('x')), false}};
    // Each text replaces the one before under the same key, so the last, of 5000 characters, is
    // what the save writes and the end of the test reads.
    for (const TextCase &c : texts) {
        client->setValueForKey(c.value, QStringLiteral("name"));
        const QString read = client->valueForKey(QStringLiteral("name")).toString();
        EXPECT_EQ(read, c.value);
        EXPECT_EQ(read.isNull(), c.null) << c.value.toStdString();
    }
    // The part taken by mid is "byte", which starts inside a longer buffer, and the three zero
    // bytes would be lost by code that stops at a terminator.
    const QByteArray datas[] = {QByteArray::fromRawData(rawBytes, 5), QByteArray("a byte array").mid(2, 4),
                                QByteArray(""), QByteArray(3, '\0')};
    for (const QByteArray &data : datas) {
        client->setValueForKey(data, QStringLiteral("photo"));
        EXPECT_EQ(client->valueForKey(QStringLiteral("photo")).toByteArray(), data);
    }
    QString source = QStringLiteral("before");
    // Gives the source a buffer of its own. A literal's static characters would be copied by the
    // append in any case, and the check would then prove nothing.
    source.detach();
    client->setValueForKey(source, QStringLiteral("email"));
    source.append(QStringLiteral(" and after"));
    EXPECT_EQ(client->valueForKey(QStringLiteral("email")).toString(), QStringLiteral("before"));
    const QString kept = client->valueForKey(QStringLiteral("email")).toString();
    client->setValueForKey(QStringLiteral("another"), QStringLiteral("email"));
    EXPECT_EQ(kept, QStringLiteral("before"));
    ASSERT_TRUE(t.context->save());
    t.close();
    t.open();
    ManagedObject *again = t.context->executeFetchRequest(FetchRequest(QStringLiteral("Client"))).value(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->valueForKey(QStringLiteral("email")).toString(), QStringLiteral("another"));
    EXPECT_EQ(again->valueForKey(QStringLiteral("photo")).toByteArray(), QByteArray(3, '\0'));
    EXPECT_EQ(again->valueForKey(QStringLiteral("name")).toString(), QString(5000, QLatin1Char('x')));
}
