/*
 * Exercises the copy dictionaries that the database layer writes from an object and reads back to
 * paste, duplicate or convert it. Most tests build a small object graph, have the writer turn it
 * into a QVariantMap, hand that map, sometimes altered, to a reader, and check the new objects,
 * their links and the untouched source. Links to existing objects are resolved through a cache in
 * the database object, so clearing it at the right moment is part of many setups. Number, date and
 * status rules are checked through the preferences' counter and recurring invoices. The later
 * tests reach the same behaviour through the model objects' own copy methods, and the last one
 * puts a paste through undo and redo.
 */
#include "DatabaseTestFixture.h"

#include "model/QVCopyDictionary.h"

#include "platform/foundation/Archive.h"
#include "platform/foundation/Calendar.h"

#include <QMap>
#include <algorithm>

using namespace databasetest;
using modeltest::dec;

namespace {

// Keeps the linked objects of the latest richInvoice() call in members, so that a test can compare
// a copy's links with the very same pointers. Each further call replaces them with new objects.
class CopyDictionaryTest : public DatabaseTest {
protected:
    // An invoice with a client, project, account and two items.
    QVInvoice *richInvoice()
    {
        // These three are linked to the invoice but not contained in it: a paste is expected to
        // point at the same objects again, while the two items below have to be made anew.
        client = make<QVClient>("Client");
        client->setValueForKey(QStringLiteral("Ann"), QStringLiteral("fullName"));
        project = make<QVProject>("Project");
        account = make<QVAccount>("Account");
        QVInvoice *i = db.createInvoice();
        i->setIdentification(QStringLiteral("INV-7"));
        i->setClient(client);
        i->setProject(project);
        i->setRelatedObject(account, QStringLiteral("account"));
        material("2.50", "3", nullptr, i);
        // The second item is a timer with an interval of its own, which gives the dictionary a
        // third level: invoice, item, interval. The interval has a start and no end.
        QVTimer *t = make<QVTimer>("Timer");
        t->setInvoice(i);
        QVTimerInterval *run = make<QVTimerInterval>("TimerInterval");
        run->setStart(platform::Date(100));
        run->setRelatedObject(t, QStringLiteral("timer"));
        return i;
    }

    // Counts what the context has registered, so that equal counts before and after a refused
    // dictionary show that no half-made object stayed behind.
    qsizetype objectCount() { return context->registeredObjects().size(); }

    QVClient *client = nullptr;
    QVProject *project = nullptr;
    QVAccount *account = nullptr;
};

} // namespace

// Fixes the written form the readers depend on: every attribute has a key even when unset, and
// relationships are lists, whether they lead to one object or to many.
TEST_F(CopyDictionaryTest, TheWriterCarriesEveryAttributeAndEmptyLists)
{
    // Nothing is set on this project, so its name must come out as the null marker and its client
    // and items as empty lists.
    QVProject *p = make<QVProject>("Project");
    const QVariantMap d = db.copyDictionaryForObject(p);
    EXPECT_EQ(d.value(QStringLiteral("entity")).toString(), QStringLiteral("Project"));
    EXPECT_EQ(d.value(QStringLiteral("URIRepresentation")).toUrl(), p->objectID().URIRepresentation());
    for (const QString &attribute : p->entity()->attributeNames())
        EXPECT_TRUE(d.contains(attribute)) << attribute.toStdString();
    EXPECT_TRUE(QVCopyDictionary::isNull(d.value(QStringLiteral("name"))));
    EXPECT_TRUE(d.value(QStringLiteral("name")).isValid()); // the null marker, not a missing value
    EXPECT_EQ(d.value(QStringLiteral("items")).toList().size(), 0);
    EXPECT_EQ(d.value(QStringLiteral("client")).toList().size(), 0);
    EXPECT_FALSE(d.contains(QStringLiteral("history")));
    // Encoding succeeds only if each value in the map, the null marker included, is of a type the
    // archive can take.
    EXPECT_FALSE(platform::Archive::encode(d).isNull());
}

TEST_F(CopyDictionaryTest, AnInvoicePastedIntoItsOwnDocumentKeepsItemsAndLinksAndTakesAFreeNumber)
{
    // The test holds on to the preferences object because the counter in it supplies the numbers
    // for copies and is checked again at the end.
    QVPreferences *preferences = db.getPreferences();
    doc.settings = preferences;
    preferences->setNextInvoiceNumber(QStringLiteral("N-1"));
    QVInvoice *source = richInvoice();
    // Through the archive, as a paste does.
    const QVariantMap d = platform::Archive::decode(platform::Archive::encode(db.copyDictionaryForObject(source))).toMap();
    // Links are looked up in the cache, and a cache filled before the client, project and account
    // existed would not find them. Clearing it makes the reader look afresh.
    db.clearCache();
    // The second argument names the entities the caller accepts. The same dictionary offered to a
    // list holding only Client yields null at the end of this test.
    auto *copy = dynamic_cast<QVInvoice *>(db.objectFromCopyDictionary(d, {QStringLiteral("Invoice")}));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    // Its number is the source's: the copy takes the next one.
    EXPECT_EQ(copy->identification(), QStringLiteral("N-1"));
    EXPECT_EQ(source->identification(), QStringLiteral("INV-7"));
    // Pointer equality is meant here: the copy shares the source's client, project and account
    // instead of getting duplicates of them.
    EXPECT_EQ(copy->client(), client);
    EXPECT_EQ(copy->project(), project);
    EXPECT_EQ(copy->relatedObject(QStringLiteral("account")), account);
    EXPECT_EQ(templateName(copy->relatedObject(QStringLiteral("template"))), QStringLiteral("Stock A"));
    ASSERT_EQ(copy->items().size(), 2);
    for (QVItem *item : copy->items()) {
        EXPECT_EQ(item->invoice(), copy);
        EXPECT_FALSE(source->items().contains(item));
        // Only the timer has intervals; the material fails the cast and is covered by the checks
        // above. The single interval shows that children of children are copied too.
        if (auto *t = dynamic_cast<QVTimer *>(item)) {
            EXPECT_EQ(t->timerIntervals().size(), 1);
        }
    }
    EXPECT_EQ(source->items().size(), 2);

    // Without a number, or with one no invoice bears, as the cases say;
    // each number taken moves the counter on.
    struct Case {
        QVariant number; // invalid: none in the dictionary
        const char *expected;
    };
    // The copy above took N-1, so the counter stands at N-2. A missing number takes N-2 and a null
    // one N-3. N-1 is now borne by that first copy, so the third case takes N-4. INV-99 is free
    // and is kept. The order of the rows matters, since each expectation builds on the rows before
    // it.
    const Case cases[] = {
        {QVariant(), "N-2"},
        {QVCopyDictionary::nullValue(), "N-3"},
        {QStringLiteral("N-1"), "N-4"},
        {QStringLiteral("INV-99"), "INV-99"},
    };
    for (const Case &c : cases) {
        QVariantMap numbered = d;
        // The null marker is itself a valid QVariant, so it is inserted as a value; only the
        // default-constructed one removes the key. That keeps "null" and "absent" apart as two
        // cases.
        if (c.number.isValid())
            numbered.insert(QStringLiteral("identification"), c.number);
        else
            numbered.remove(QStringLiteral("identification"));
        EXPECT_EQ(dynamic_cast<QVInvoice *>(db.objectFromCopyDictionary(numbered))->identification(),
                  QString::fromLatin1(c.expected));
    }
    // Of the four cases only the first three drew on the counter, from N-2 to N-4. Keeping INV-99
    // must not move it.
    EXPECT_EQ(preferences->nextInvoiceNumber(), QStringLiteral("N-5"));
    // The paste list accepts only its own entity.
    EXPECT_EQ(db.objectFromCopyDictionary(d, {QStringLiteral("Client")}), nullptr);
}

// Object IDs belong to one store. Pasting into a second one has to keep the contained items but
// drop every link to the first, or objects of two contexts would be joined.
TEST_F(CopyDictionaryTest, PastedIntoAnotherDocumentNothingLinksBack)
{
    const QVariantMap d = db.copyDictionaryForObject(richInvoice());
    QTemporaryDir otherDir;
    platform::StoreError error;
    // A separate store file with the same model and a context of its own, so that entities and
    // attributes match and only the identity of the objects differs.
    auto otherStore = platform::PersistentStore::open(otherDir.filePath(QStringLiteral("o.qvdb")), QVDocModel::model(), &error);
    auto other = platform::Context::create(otherStore, platform::Context::ConcurrencyType::MainQueue, &error);
    QVDatabase otherDb;
    otherDb.setContext(other.get());
    auto *copy = dynamic_cast<QVInvoice *>(otherDb.objectFromCopyDictionary(d));
    ASSERT_NE(copy, nullptr);
    // No invoice in the new document bears INV-7, so the number is free there and is kept.
    EXPECT_EQ(copy->identification(), QStringLiteral("INV-7"));
    EXPECT_EQ(copy->client(), nullptr);
    EXPECT_EQ(copy->project(), nullptr);
    EXPECT_EQ(copy->items().size(), 2);
    // Goes through everything registered in the second context, not just the invoice, so that an
    // object brought in through a nested item would be noticed as well.
    for (platform::ManagedObject *object : other->registeredObjects())
        EXPECT_EQ(object->owningContext(), other.get());
    for (QVItem *item : copy->items())
        EXPECT_EQ(item->project(), nullptr);
    // A link naming an object of the first store by hand resolves to nothing.
    QVariantMap forged = d;
    // The ID is real and well formed, and the client still exists in the first context. It must be
    // the lookup in the second store that fails, not the parsing of the record.
    forged.insert(QStringLiteral("client"),
                  QVariantList{QVariantMap{{"id", client->objectID().URIText()}, {"entity", "Client"}}});
    EXPECT_EQ(dynamic_cast<QVInvoice *>(otherDb.objectFromCopyDictionary(forged))->client(), nullptr);
}

// Two levels of refusal are told apart: a dictionary of the wrong shape, type or size makes
// nothing at all, while a well-formed link that leads nowhere costs only that link.
TEST_F(CopyDictionaryTest, HostileDictionariesMakeNothing)
{
    // A dictionary the reader accepts serves as the base, and each case below spoils one part of
    // it, so that a refusal can be put down to that part.
    const QVariantMap good = db.copyDictionaryForObject(richInvoice());
    // Returns a changed copy and leaves the captured base as it was, so the cases do not affect
    // one another.
    auto with = [&good](const char *key, const QVariant &value) {
        QVariantMap d = good;
        d.insert(QString::fromLatin1(key), value);
        return d;
    };
    // The top level stays a valid invoice here and only its first item claims to be a Project. The
    // reader has to check entities against the relationship that holds them, not just at the top.
    QVariantMap nestedWrongEntity = good;
    QVariantList items = good.value(QStringLiteral("items")).toList();
    QVariantMap item = items.first().toMap();
    item.insert(QStringLiteral("entity"), QStringLiteral("Project"));
    items[0] = item;
    nestedWrongEntity.insert(QStringLiteral("items"), items);
    // Again the fault sits one level down: the item's entity is right, but its price is text where
    // a decimal belongs.
    QVariantMap nestedBadType = good;
    item = good.value(QStringLiteral("items")).toList().first().toMap();
    item.insert(QStringLiteral("price"), QStringLiteral("a lot"));
    nestedBadType.insert(QStringLiteral("items"), QVariantList{item});
    QVariantMap tooDeep = with("items", QVariantList());
    {
        // A chain of items nested far deeper than any real copy.
        QVariantMap leaf = good.value(QStringLiteral("items")).toList().first().toMap();
        // Each pass wraps the previous dictionary in the timerIntervals list of a new one. After
        // twenty passes the innermost item lies twenty levels below the entry in the invoice's
        // items.
        for (int i = 0; i < 20; ++i) {
            QVariantMap timer = leaf;
            timer.insert(QStringLiteral("entity"), QStringLiteral("Timer"));
            timer.insert(QStringLiteral("timerIntervals"), QVariantList{leaf});
            leaf = timer;
        }
        tooDeep.insert(QStringLiteral("items"), QVariantList{leaf});
    }
    QVariantList many;
    // One entry more than the limit, before the invoice itself is counted. The entries carry
    // nothing but an entity, so it is their number that is excessive, not their content.
    for (int i = 0; i < QVCopyDictionary::MaxObjects + 1; ++i)
        many.append(QVariantMap{{"entity", "Material"}});

    // Values are not converted to fit: the number 42 is no identification, the text 0.1 no
    // discount, and 2.5 is not rounded to a status. Shifting 1 by 40 gives 1,099,511,627,776,
    // which fits a qint64 but not a 32-bit integer. History, Preferences and InvoiceTemplate are
    // refused as entities for a paste, and Item because it is abstract.
    const QList<QPair<const char *, QVariantMap>> cases = {
        {"empty", QVariantMap()},
        {"entity not text", with("entity", 5)},
        {"unknown entity", with("entity", "Spaceship")},
        {"history", with("entity", "History")},
        {"settings", with("entity", "Preferences")},
        {"template", with("entity", "InvoiceTemplate")},
        {"abstract item", with("entity", "Item")},
        {"date as text", with("date", "tomorrow")},
        {"number as number", with("identification", 42)},
        {"decimal as text", with("discount", "0.1")},
        {"integer as double", with("status", 2.5)},
        {"integer out of range", with("status", QVariant::fromValue(qint64(1) << 40))},
        {"non-finite date", with("date", QVariant::fromValue(platform::Date(qInf())))},
        {"huge text", with("notes", QString(QVCopyDictionary::MaxTextLength + 1, QLatin1Char('x')))},
        {"items not a list", with("items", "x")},
        {"items of numbers", with("items", QVariantList{1, 2})},
        {"link not a list", with("client", QVariantMap())},
        {"link record without id", with("client", QVariantList{QVariantMap{{"entity", "Client"}}})},
        {"link id not text", with("client", QVariantList{QVariantMap{{"id", 3}, {"entity", "Client"}}})},
        {"nested wrong entity", nestedWrongEntity},
        {"nested bad type", nestedBadType},
        {"too deep", tooDeep},
        {"too many", with("items", many)},
    };
    // Taken after the base invoice was built, so its objects are part of the count and only
    // additions made by the readers can change it.
    const qsizetype before = objectCount();
    for (const auto &[name, d] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(db.objectFromCopyDictionary(d), nullptr);
        EXPECT_EQ(db.createInvoiceFromRecurringCopyDictionary(d), nullptr);
        // This reader is given the map only when it says Invoice; for other entities it gets an
        // empty map, which it has to refuse too.
        EXPECT_EQ(db.createRecurringFromInvoiceCopyDictionary(d.value("entity") == QStringLiteral("Invoice") ? d : QVariantMap()),
                  nullptr);
    }
    // Matters most for the nested cases, where the fault shows up below an invoice that is valid
    // at its own level: that outer invoice must not be left in the context.
    EXPECT_EQ(objectCount(), before);
    // The readers that convert between items and inventory entries are held to the same
    // strictness: a price as text, a name as number and an entity that is no item each give null.
    EXPECT_EQ(db.createItemFromInventoryCopyDictionary(QVariantMap{{"entity", "Inventory"}, {"price", "1"}}), nullptr);
    EXPECT_EQ(db.createInvetoryFromItemCopyDictionary(QVariantMap{{"entity", "Timer"}, {"name", 1}}), nullptr);
    EXPECT_EQ(db.createInvetoryFromItemCopyDictionary(QVariantMap{{"entity", "Client"}}), nullptr);
    EXPECT_EQ(objectCount(), before);

    // Links that are well formed but wrong: foreign, malformed, or of the
    // wrong kind, are dropped; the rest of the object is made.
    QVInvoice *other = invoice("other", 1);
    // Cleared after the extra invoice was made, so that a lookup can find it. Its link then has to
    // be dropped for being an invoice in a client's place, not for being unknown.
    db.clearCache();
    // In order: an ID from another store, text that is no URI, an existing invoice where a client
    // belongs, and an existing client filed under an entity the model does not have.
    const QVariantList badLinks = {
        QVariantMap{{"id", "x-qvdb://00000000-0000-0000-0000-000000000000/Client/p1"}, {"entity", "Client"}},
        QVariantMap{{"id", "not a uri %%%"}, {"entity", "Client"}},
        QVariantMap{{"id", other->objectID().URIText()}, {"entity", "Invoice"}},
        QVariantMap{{"id", client->objectID().URIText()}, {"entity", "NoSuchEntity"}},
    };
    auto *linked = dynamic_cast<QVInvoice *>(db.objectFromCopyDictionary(with("client", badLinks)));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->client(), nullptr);
    // An archive of garbage is no dictionary at all.
    EXPECT_FALSE(platform::Archive::decode(QByteArray("garbage")).isValid());
    // This reader goes by the URI stored in the dictionary. A text that names no object and a URL
    // of another store both lead to null, though the rest of the map is a valid invoice.
    EXPECT_EQ(db.objectFromCopyDictionaryByURIRepresentation(with("URIRepresentation", QStringLiteral("x"))), nullptr);
    EXPECT_EQ(db.objectFromCopyDictionaryByURIRepresentation(
                  with("URIRepresentation", QUrl(QStringLiteral("x-qvdb://other/Invoice/p1")))),
              nullptr);
}

// Pins down how long the cache lives: it is not refreshed when objects are created, so callers
// have to clear it before a paste that may link to new ones.
TEST_F(CopyDictionaryTest, ASecondPasteWithoutClearingTheCacheDoesNotFindNewObjects)
{
    QVInvoice *source = richInvoice();
    db.clearCache();
    // This lookup is more than a check: it fills the cache for Client before the second client
    // exists, which the next steps depend on.
    EXPECT_EQ(db.cachedObjectForEntity(QStringLiteral("Client"), client->objectID().URIText()), client);
    QVClient *later = make<QVClient>("Client");
    source->setClient(later);
    const QVariantMap d = db.copyDictionaryForObject(source);
    // The dictionary names the new client correctly, but the cache filled above does not know it.
    // The link is dropped and the invoice is still made.
    EXPECT_EQ(dynamic_cast<QVInvoice *>(db.objectFromCopyDictionary(d))->client(), nullptr);
    db.clearCache();
    // The same dictionary finds the client once the cache is cleared, so the missing link came
    // from the stale cache alone.
    EXPECT_EQ(dynamic_cast<QVInvoice *>(db.objectFromCopyDictionary(d))->client(), later);
    // An entity that is not looked up this way and an empty entity name both give null.
    EXPECT_EQ(db.cachedObjectForEntity(QStringLiteral("History"), QStringLiteral("x")), nullptr);
    EXPECT_EQ(db.cachedObjectForEntity(QString(), QStringLiteral("x")), nullptr);
}

// Making an invoice from a recurring one also changes the recurring one: its date moves on by one
// interval and its due date lies one interval after that.
TEST_F(CopyDictionaryTest, RecurringInvoicesStepToTheirNextDate)
{
    const platform::Calendar calendar;
    QVPreferences *preferences = db.getPreferences();
    doc.settings = preferences;
    preferences->setNextInvoiceNumber(QStringLiteral("INV-0042"));

    // The start is given as month and day in 2026, followed by the month and day expected for the
    // next date and for the due date.
    struct Case {
        qint64 interval;
        int month, day;
        int nextMonth, nextDay, dueMonth, dueDay;
    };
    // The due date is counted from the next date, not from the start. January 31 is clamped to
    // February 28, and a month later is March 28, not March 31. For four weeks, March 1 plus 28
    // days is March 29, and 28 more give April 26.
    const Case cases[] = {
        {4, 3, 1, 3, 29, 4, 26},  // four weeks
        {5, 1, 31, 2, 28, 3, 28}, // a month, clamped to the month's end
        {1, 3, 1, 3, 2, 3, 3},
        {9, 2, 28, 2, 28, 2, 28}, // a year (2027 and 2028)
        {42, 1, 15, 2, 15, 3, 15}, // unknown intervals step a month
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.interval);
        QVRecurringInvoice *recurring = db.createRecurringInvoice();
        recurring->setRepeatInterval(c.interval);
        recurring->setIdentification(QStringLiteral("R"));
        const platform::Date start = *calendar.date(2026, c.month, c.day);
        recurring->setDate(start);
        material("10", "1", nullptr, recurring);
        // The dictionary is a snapshot taken before the date moves, so the new invoice bears the
        // old date while the recurring invoice itself is advanced.
        QVInvoice *made = db.createInvoiceFromRecurringCopyDictionary(db.copyDictionaryForObject(recurring));
        ASSERT_NE(made, nullptr);
        // A recurring invoice is also a QVInvoice, so a non-null result is not enough; the failing
        // cast proves that a plain invoice was made.
        EXPECT_EQ(dynamic_cast<QVRecurringInvoice *>(made), nullptr);
        EXPECT_EQ(made->date(), start);
        EXPECT_EQ(made->items().size(), 1);
        const platform::DateComponents next = calendar.components(*recurring->date());
        const platform::DateComponents due = calendar.components(*recurring->dueDate());
        EXPECT_EQ(next.month, c.nextMonth);
        EXPECT_EQ(next.day, c.nextDay);
        EXPECT_EQ(due.month, c.dueMonth);
        EXPECT_EQ(due.day, c.dueDay);
    }
    // Each new invoice took the next number, which then advanced.
    EXPECT_EQ(preferences->nextInvoiceNumber(), QStringLiteral("INV-0047"));
}

TEST_F(CopyDictionaryTest, AnInvoiceMadeThroughARecurringOneStartsAsADraftWithNothingPaid)
{
    QVPreferences *preferences = db.getPreferences();
    doc.settings = preferences;
    preferences->setNextInvoiceNumber(QStringLiteral("INV-0042"));
    // Runs the whole way from invoice to recurring invoice to new invoice for each status, with a
    // fresh source every time. The status has to be reset in the first step already.
    for (const qint64 status : {qint64(QVInvoiceStatusDraft), qint64(QVInvoiceStatusSent), qint64(QVInvoiceStatusPaid)}) {
        SCOPED_TRACE(status);
        QVInvoice *source = richInvoice();
        source->setStatus(status);
        auto *recurring = db.createRecurringFromInvoiceCopyDictionary(db.copyDictionaryForObject(source));
        ASSERT_NE(recurring, nullptr);
        EXPECT_EQ(recurring->statusValue(), QVInvoiceStatusDraft);
        QVInvoice *made = db.createInvoiceFromRecurringCopyDictionary(db.copyDictionaryForObject(recurring));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->statusValue(), QVInvoiceStatusDraft);
        EXPECT_TRUE(made->payments().isEmpty());
    }
    // An older file may hold a recurring invoice that is itself Sent or
    // Paid: what it makes starts as a draft all the same.
    for (const qint64 status : {qint64(QVInvoiceStatusSent), qint64(QVInvoiceStatusPaid)}) {
        SCOPED_TRACE(status);
        QVRecurringInvoice *stored = db.createRecurringInvoice();
        stored->setIdentification(QStringLiteral("R"));
        stored->setStatus(status);
        material("10", "1", nullptr, stored);
        // Makes sure that the dictionary really carries the Sent or Paid status. Otherwise the
        // draft below could come from the writer losing it, and the reader's reset would go
        // untested.
        ASSERT_EQ(db.copyDictionaryForObject(stored).value(QStringLiteral("status")).toLongLong(), status);
        QVInvoice *made = db.createInvoiceFromRecurringCopyDictionary(db.copyDictionaryForObject(stored));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->statusValue(), QVInvoiceStatusDraft);
        EXPECT_TRUE(made->payments().isEmpty());
        // Only the invoice that is made becomes a draft; the recurring one it came from keeps its
        // stored status.
        EXPECT_EQ(stored->statusValue(), status);
    }
}

TEST_F(CopyDictionaryTest, ConvertingReaders)
{
    QVInvoice *source = richInvoice();
    QVRecurringInvoice *recurring = db.createRecurringFromInvoiceCopyDictionary(db.copyDictionaryForObject(source));
    ASSERT_NE(recurring, nullptr);
    // Interval 5 is the monthly step, as the date test shows with January 31 going to February 28.
    EXPECT_EQ(recurring->repeatInterval(), 5);
    EXPECT_EQ(recurring->reminderType(), std::nullopt);
    // Unlike a pasted invoice, the recurring one keeps INV-7 although the source still bears it.
    EXPECT_EQ(recurring->identification(), QStringLiteral("INV-7"));
    // The conversion takes plain invoices only, so the dictionary of a recurring invoice is
    // refused.
    EXPECT_EQ(db.createRecurringFromInvoiceCopyDictionary(db.copyDictionaryForObject(recurring)), nullptr);

    QVInventory *entry = db.createInventory();
    entry->setName(QStringLiteral("Design"));
    // This flag decides which kind of item the entry becomes: false gives a timer. On the way the
    // entry's custom tax becomes the tax of the item.
    entry->setIsMaterial(false);
    entry->setCustomTax(dec("0.07"));
    entry->setPrice(dec("80"));
    auto *timer = dynamic_cast<QVTimer *>(db.createItemFromInventoryCopyDictionary(db.copyDictionaryForObject(entry)));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->tax(), dec("0.07"));
    EXPECT_EQ(timer->name(), QStringLiteral("Design"));
    EXPECT_EQ(timer->project(), nullptr);
    EXPECT_TRUE(timer->sku().isEmpty());

    // The opposite direction: a material line gives an entry with the flag set, and its tax of
    // 0.19 comes back as the custom tax.
    QVMaterial *line = material("5", "2", "0.19");
    QVInventory *back = db.createInvetoryFromItemCopyDictionary(db.copyDictionaryForObject(line));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->isMaterial(), true);
    EXPECT_EQ(back->customTax(), dec("0.19"));
    EXPECT_EQ(back->discount(), dec("0"));
    EXPECT_EQ(back->name(), QString(QLatin1String("")));
}

TEST_F(CopyDictionaryTest, APastedInvoiceWithoutADiscountGetsNoneAsZero)
{
    QVInvoice *source = richInvoice();
    // The source gets a discount other than zero before the dictionary's value is replaced by
    // null, so the zero expected below cannot have been taken from the source.
    source->setDiscount(dec("0.1"));
    QVariantMap d = db.copyDictionaryForObject(source);
    d.insert(QStringLiteral("discount"), QVCopyDictionary::nullValue());
    auto *copy = dynamic_cast<QVInvoice *>(db.objectFromCopyDictionary(d, {QStringLiteral("Invoice")}));
    ASSERT_NE(copy, nullptr);
    // The discount is an optional and is dereferenced on the next line, so the test has to stop
    // here if it is empty.
    ASSERT_TRUE(copy->discount());
    EXPECT_EQ(*copy->discount(), dec("0"));
    // Other absent values stay absent.
    EXPECT_EQ(copy->taxes(), std::nullopt);
}

TEST_F(CopyDictionaryTest, AnInvoiceMakesAMonthlyRecurringCopyOfItselfAndStaysAsItWas)
{
    QVInvoice *source = richInvoice();
    source->setDiscount(dec("0.1"));
    source->setNotes(QStringLiteral("Thanks"));
    source->setDate(platform::Date(1'700'000'000));
    // Settles the changes made to the source before the snapshot is taken, so that the later
    // comparison shows only what the copying did.
    context->processPendingChanges();
    const QVariantMap before = db.copyDictionaryForObject(source);
    const qsizetype recurringBefore = db.getRecurringInvoices().size();

    QVRecurringInvoice *recurring = source->copyAsRecurring();
    ASSERT_NE(recurring, nullptr);
    EXPECT_EQ(db.getRecurringInvoices().size(), recurringBefore + 1);
    EXPECT_EQ(recurring->repeatInterval(), 5);
    EXPECT_EQ(recurring->reminderType(), std::nullopt);
    EXPECT_EQ(recurring->identification(), QStringLiteral("INV-7"));
    EXPECT_EQ(recurring->discount(), dec("0.1"));
    EXPECT_EQ(recurring->notes(), QStringLiteral("Thanks"));
    EXPECT_EQ(recurring->date(), source->date());
    EXPECT_EQ(recurring->client(), client);
    EXPECT_EQ(recurring->project(), project);
    EXPECT_EQ(recurring->relatedObject(QStringLiteral("account")), account);
    ASSERT_EQ(recurring->items().size(), 2);
    for (QVItem *item : recurring->items())
        EXPECT_FALSE(source->items().contains(item));

    // The invoice is left exactly as it was.
    const QVariantMap after = db.copyDictionaryForObject(source);
    EXPECT_EQ(after.keys(), before.keys());
    for (const QString &key : before.keys()) {
        // Relationship lists are compared by length alone, the other values by equality. An item
        // moved from the source to the copy would show up as a shorter list.
        if (before.value(key).metaType().id() == QMetaType::QVariantList)
            EXPECT_EQ(after.value(key).toList().size(), before.value(key).toList().size()) << qPrintable(key);
        else
            EXPECT_EQ(after.value(key), before.value(key)) << qPrintable(key);
    }
    EXPECT_EQ(source->items().size(), 2);
    EXPECT_EQ(dynamic_cast<QVRecurringInvoice *>(static_cast<QVInvoice *>(source)), nullptr);

    // A recurring invoice is no invoice to convert, and without a document
    // to make it nothing is made.
    EXPECT_EQ(recurring->copyAsRecurring(), nullptr);
    // The copy is made through the document's data access. With that pointer cleared the method
    // has to return null; the fixture's own database object stays usable for the final count.
    doc.db = nullptr;
    EXPECT_EQ(source->copyAsRecurring(), nullptr);
    EXPECT_EQ(db.getRecurringInvoices().size(), recurringBefore + 1);
}

TEST_F(CopyDictionaryTest, DuplicateGoesThroughTheDocumentsDataAccess)
{
    QVProject *p = db.createProject();
    p->setName(QStringLiteral("Site"));
    p->setClient(make<QVClient>("Client"));
    // The client was made just above, so the cache is cleared to let the duplicate's link find it.
    db.clearCache();
    auto *twin = dynamic_cast<QVProject *>(p->duplicate());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->name(), QStringLiteral("Site"));
    EXPECT_EQ(twin->client(), p->client());
    // The writer leaves history out of the dictionary, so the source's records are not carried
    // over to the twin.
    EXPECT_EQ(twin->history().size(), 1); // its own "created" record

    doc.db = nullptr;
    EXPECT_EQ(p->duplicate(), nullptr);
}

TEST_F(CopyDictionaryTest, ATimerDuplicatesWithNewIntervalsAndTheSameInvoiceAndProject)
{
    QVInvoice *bill = db.createInvoice();
    QVProject *site = db.createProject();
    QVTimer *timer = db.createTimer();
    timer->setName(QStringLiteral("Survey"));
    timer->setPrice(dec("60"));
    timer->setDiscount(dec("0.05"));
    // The closed interval below lasts 4600 - 1000 = 3600 seconds, so 5400 on the copy shows that
    // the stored value was carried over and not worked out from that interval.
    timer->setSeconds(5400);
    timer->setProject(site);
    timer->setInvoice(bill);
    QVTimerInterval *morning = make<QVTimerInterval>("TimerInterval");
    morning->setStart(platform::Date(1000));
    morning->setEnd(platform::Date(4600));
    morning->setTimerRelationship(timer);
    QVTimerInterval *running = make<QVTimerInterval>("TimerInterval");
    running->setStart(platform::Date(9000));
    running->setTimerRelationship(timer);
    // Setting up the timer may already have left entries here. Emptying the list ties the check
    // further down to the copying alone.
    pool.deleted.clear();

    QVTimer *copy = timer->copyAsTimer();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, timer);
    EXPECT_EQ(copy->name(), QStringLiteral("Survey"));
    EXPECT_EQ(copy->price(), dec("60"));
    EXPECT_EQ(copy->discount(), dec("0.05"));
    EXPECT_EQ(copy->seconds(), 5400);
    EXPECT_EQ(copy->invoice(), bill);
    EXPECT_EQ(copy->project(), site);
    EXPECT_TRUE(pool.deleted.contains(copy)); // an invoiced copy does not run
    const QList<QVTimerInterval *> intervals = copy->timerIntervals();
    ASSERT_EQ(intervals.size(), 2);
    // Start and end of each interval as plain numbers, with no end for the one still open, so that
    // the copies can be compared by value while the pointers must differ.
    QList<std::pair<double, std::optional<double>>> spans;
    for (QVTimerInterval *interval : intervals) {
        EXPECT_NE(interval, morning);
        EXPECT_NE(interval, running);
        EXPECT_EQ(interval->timerRelationship(), copy);
        spans.append({interval->start()->secondsSinceEpoch(),
                      interval->end() ? std::optional<double>(interval->end()->secondsSinceEpoch()) : std::nullopt});
    }
    // The order in which a relationship lists its objects is not relied on. Sorting by start puts
    // 1000 before 9000 whichever interval came first.
    std::sort(spans.begin(), spans.end());
    EXPECT_EQ(spans, (QList<std::pair<double, std::optional<double>>>{{1000, 4600}, {9000, std::nullopt}}));
    // The source keeps its own.
    EXPECT_EQ(timer->timerIntervals().size(), 2);
    EXPECT_EQ(morning->timerRelationship(), timer);
    EXPECT_TRUE(bill->items().contains(timer));
    EXPECT_TRUE(bill->items().contains(copy));
}

// A project's duplicate copies every item, invoiced or not. The copies keep
// the links of their sources (an invoiced item's copy is on the same
// invoice) and belong to the new project; the source keeps all its own.
TEST_F(CopyDictionaryTest, AProjectWithInvoicedItemsDuplicatesEveryItem)
{
    QVClient *owner = make<QVClient>("Client");
    QVProject *site = db.createProject();
    site->setName(QStringLiteral("Site"));
    site->setClient(owner);
    QVInvoice *bill = db.createInvoice();
    // The three items differ in what the duplicate must handle: a material on an invoice, one
    // without an invoice, and a timer that has an interval below it.
    QVMaterial *billed = material("10", "3", nullptr, bill);
    billed->setName(QStringLiteral("billed"));
    billed->setProject(site);
    QVMaterial *open = material("4", "2");
    open->setName(QStringLiteral("open"));
    open->setProject(site);
    QVTimer *clock = db.createTimer();
    clock->setName(QStringLiteral("clock"));
    clock->setProject(site);
    make<QVTimerInterval>("TimerInterval")->setTimerRelationship(clock);

    auto *twin = dynamic_cast<QVProject *>(site->duplicate());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->name(), QStringLiteral("Site"));
    EXPECT_EQ(twin->client(), owner);
    const QList<QVItem *> items = twin->items();
    ASSERT_EQ(items.size(), 3);
    // Keyed by name, so the three names have to differ, or one item would replace another. QMap
    // keeps its keys sorted, which is why the expected list is alphabetical.
    QMap<QString, QVItem *> byName;
    for (QVItem *item : items) {
        EXPECT_FALSE(site->items().contains(item));
        EXPECT_EQ(item->project(), twin);
        byName.insert(item->name(), item);
    }
    ASSERT_EQ(byName.keys(), QStringList({"billed", "clock", "open"}));
    EXPECT_EQ(byName.value(QStringLiteral("billed"))->invoice(), bill);
    EXPECT_EQ(dynamic_cast<QVMaterial *>(byName.value(QStringLiteral("billed")))->quantity(), dec("3"));
    EXPECT_EQ(byName.value(QStringLiteral("open"))->invoice(), nullptr);
    EXPECT_EQ(byName.value(QStringLiteral("clock"))->invoice(), nullptr);
    EXPECT_EQ(dynamic_cast<QVTimer *>(byName.value(QStringLiteral("clock")))->timerIntervals().size(), 1);

    EXPECT_EQ(site->items().size(), 3);
    for (QVItem *item : site->items())
        EXPECT_EQ(item->project(), site);
    EXPECT_EQ(bill->items().size(), 2); // the source line and its copy
    EXPECT_EQ(billed->invoice(), bill);
}

namespace {
// Global because Qt's message handler is a plain function pointer and cannot carry state of its
// own.
QStringList g_warnings;
// While this is installed, warnings are collected and messages of other types are dropped, so it
// should stay in place only for the steps under test.
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
}
} // namespace

// Undoing a paste takes everything it made back in the one step, leaving no
// change behind for the undo manager to drop, and redo brings it all back.
TEST_F(CopyDictionaryTest, UndoingAPasteLeavesNothingBehindAndRedoBringsItBack)
{
    // With grouping by event off, the explicit begin and end calls below mark the limits of the
    // paste's undo step.
    context->undoManager()->setGroupsByEvent(false);
    QVInvoice *source = richInvoice();
    // Processes the changes from building the source before the group is opened, so that they do
    // not end up in the step that is undone.
    context->processPendingChanges();
    const QVariantMap d = db.copyDictionaryForObject(source);
    const qsizetype before = db.getInvoices().size();

    db.beginUndoGroupingWithName(QStringLiteral("Paste"));
    db.clearCache();
    ASSERT_NE(db.objectFromCopyDictionary(d, {QStringLiteral("Invoice")}), nullptr);
    db.endUndoGrouping();
    EXPECT_EQ(db.getInvoices().size(), before + 1);

    g_warnings.clear();
    // The previous handler is put back before any expectation runs. An ASSERT between the two
    // calls would leave the function on failure with the recording handler still installed.
    QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    context->undoManager()->undo();
    // Belongs to the recorded stretch: changes left over from the undo are processed here, and a
    // warning about them has to be caught.
    context->processPendingChanges();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << qPrintable(g_warnings.join(QLatin1Char('\n')));
    EXPECT_EQ(db.getInvoices().size(), before);

    context->undoManager()->redo();
    context->processPendingChanges();
    const QList<QVInvoice *> after = db.getInvoices();
    ASSERT_EQ(after.size(), before + 1);
    // Checks the source as well as the restored invoice: redo has to bring back the two items
    // along with the invoice, and the source must not have lost or gained one.
    for (QVInvoice *invoice : after)
        EXPECT_EQ(invoice->items().size(), 2);
}
