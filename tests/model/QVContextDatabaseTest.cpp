/*
 * Tests QVContextDatabase and the document model under it on a real store: values that survive a
 * reopen, model defaults, named fetches, the default currency, rate records, what a deletion takes
 * along, and undo grouping. Each test fills the fresh context of ModelTest, calls the static
 * functions with that context and looks at the objects or at the fake document's change count.
 * After a deletion, pending changes are processed before the results are checked.
 */
#include "ModelTestFixture.h"

#include "model/QVContextDatabaseException.h"

#include "TestSupport.h"

#include "platform/store/Model.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"

using namespace modeltest;
using platform::Decimal;

namespace {

class ContextDatabaseTest : public ModelTest {
protected:
    platform::Context *ctx() { return context.get(); }

    // Builds a value from type and seed alone, so the check after a reopen can compute it again
    // instead of keeping it. Seed 3 gives the text "text 3 ü", the integer 5, false, the decimal
    // 3.005 and the double 3.25.
    QVariant sampleValue(platform::AttributeType type, int seed)
    {
        switch (type) {
        case platform::AttributeType::String:
            // The umlaut makes sure that text beyond ASCII survives the store.
            return QStringLiteral("text %1 ü").arg(seed);
        case platform::AttributeType::Integer16:
        case platform::AttributeType::Integer32:
        case platform::AttributeType::Integer64:
            // One small number serves all three widths; it must stay within 16 bits, and the seed
            // grows by one per attribute over the whole model.
            return QVariant::fromValue(qint64(seed + 2));
        case platform::AttributeType::Boolean:
            return QVariant(seed % 2 == 0);
        case platform::AttributeType::Decimal:
            return QVariant::fromValue(Decimal::fromParts(seed * 1000 + 5, -3));
        case platform::AttributeType::Double:
            // A quarter here and a half for floats are exact in binary, so the comparison needs no
            // tolerance.
            return QVariant(seed + 0.25);
        case platform::AttributeType::Float:
            return QVariant(float(seed) + 0.5f);
        case platform::AttributeType::Date:
            // The half second shows whether fractions of a second are kept.
            return QVariant::fromValue(platform::Date(1'600'000'000.5 + seed));
        case platform::AttributeType::Binary:
        case platform::AttributeType::Archived:
            // The literal is split because the hex escape would otherwise swallow the "da" of
            // "data". The length 6 is given because the first byte is zero and would end the
            // string.
            return QVariant(QByteArray("\x00\x01" "data", 6) + QByteArray::number(seed));
        }
        return QVariant();
    }
};

} // namespace

// Fills one object of every concrete entity, saves, reads the file into a new context and compares
// attribute by attribute.
TEST_F(ContextDatabaseTest, EveryEntityKeepsEveryAttributeThroughSaveAndReopen)
{
    const platform::Model &model = *QVDocModel::model();
    EXPECT_EQ(model.versionName(), QStringLiteral("QVDoc_1.3"));
    // Keeps IDs and not pointers, since the objects go with the old context.
    QHash<QString, platform::ObjectID> ids;
    int seed = 0;
    for (const platform::EntityDescription *entity : model.entities()) {
        if (entity->isAbstract())
            continue;
        platform::ManagedObject *object = context->insertNewObjectForEntityForName(entity->name());
        ASSERT_NE(object, nullptr) << entity->name().toStdString();
        for (const platform::AttributeDescription *attribute : entity->attributes())
            object->setPrimitiveValueForKey(sampleValue(attribute->attributeType(), ++seed), attribute->name());
        // The ID is taken before the save, so its URI must still lead to the object afterwards.
        ids.insert(entity->name(), object->objectID());
    }
    reopen();
    // Starts the count again. Both loops have to visit the same entities and attributes in the
    // same order, or every later expected value would be off.
    seed = 0;
    for (const platform::EntityDescription *entity : model.entities()) {
        if (entity->isAbstract())
            continue;
        SCOPED_TRACE(entity->name().toStdString());
        // The old ID belongs to a context that is gone; its URI is turned into an ID for the new
        // one.
        platform::ManagedObject *object = context->existingObjectWithID(
            *context->managedObjectIDForURIRepresentation(ids.value(entity->name()).URIRepresentation()));
        ASSERT_NE(object, nullptr);
        for (const platform::AttributeDescription *attribute : entity->attributes()) {
            const QVariant expected = sampleValue(attribute->attributeType(), ++seed);
            EXPECT_TRUE(platform::StoreValues::equals(object->primitiveValueForKey(attribute->name()), expected))
                << attribute->name().toStdString();
        }
    }
}

TEST_F(ContextDatabaseTest, ModelDefaultsAndEntityClasses)
{
    auto *invoice = make<QVInvoice>("Invoice");
    EXPECT_EQ(invoice->archived(), false);
    EXPECT_EQ(invoice->status(), 1);
    EXPECT_EQ(invoice->calculationType(), 0);
    auto *material = make<QVMaterial>("Material");
    EXPECT_EQ(material->quantity(), Decimal(1));
    EXPECT_EQ(material->sortIndex(), 0);
    EXPECT_EQ(material->invoiceSortIndex(), 0);
    auto *recurring = make<QVRecurringInvoice>("RecurringInvoice");
    EXPECT_EQ(recurring->repeatInterval(), 5);
    EXPECT_EQ(recurring->reminderType(), 0);
    EXPECT_EQ(recurring->archived(), false);
    // The store is empty, so this first call has to make the record; the second call below must
    // return the same one and not make another.
    QVPreferences *prefs = QVContextDatabase::getPreferencesInContext(ctx());
    EXPECT_EQ(prefs->showInvoices(), true);
    EXPECT_EQ(prefs->taxesEnabled(), true);
    EXPECT_EQ(prefs->taxesCombined(), false);
    EXPECT_EQ(QVContextDatabase::getPreferencesInContext(ctx()), prefs);
    // Read by key through the base class, as no class for this entity is used here.
    platform::ManagedObject *column = context->insertNewObjectForEntityForName(QStringLiteral("InvoiceTemplateColumn"));
    EXPECT_EQ(column->valueForKey(QStringLiteral("visible")), QVariant(true));
    // Every stored entity answers the base's copy rules.
    EXPECT_TRUE(invoice->attributesToCopy().contains(QStringLiteral("properties")));
    // Compares whole lists, so the order of the names counts as well.
    EXPECT_EQ(invoice->relationshipsToLink(),
              (QStringList{"account", "client", "project", "template"}));
    EXPECT_EQ(recurring->relationshipsToCopy(), QStringList{"items"});
    EXPECT_EQ(make<QVTimer>("Timer")->relationshipsToCopy(), QStringList{"timerIntervals"});
    EXPECT_TRUE(material->relationshipsToCopy().isEmpty());
}

// A fetch of the Invoice entity also brings recurring invoices, and this pins down which functions
// leave them out.
TEST_F(ContextDatabaseTest, TemplateFetchesLeaveOutRecurringInvoices)
{
    QVInvoice *live = make<QVInvoice>("Invoice");
    QVInvoice *archivedSent = make<QVInvoice>("Invoice");
    archivedSent->setArchived(true);
    archivedSent->setStatus(2);
    make<QVRecurringInvoice>("RecurringInvoice");
    // Three objects exist: the two plain invoices are counted here, the recurring one on the next
    // line, and the bare entity fetch after that returns all 3.
    EXPECT_EQ(QVContextDatabase::getInvoicesInContext(ctx()).size(), 2);
    EXPECT_EQ(QVContextDatabase::getRecurringInvoicesInContext(ctx()).size(), 1);
    EXPECT_EQ(QVContextDatabase::fetchEntity(QStringLiteral("Invoice"), ctx()).size(), 3);
    // param1 is matched with the archived flag and param2 with the status. The live invoice fails
    // on both, being unarchived and of default status 1.
    const platform::ObjectList found = QVContextDatabase::fetchEntityWithRequest(
        QStringLiteral("Invoice"), QStringLiteral("isArchivedInvoicesWithStatus"),
        QVariantMap{{QStringLiteral("param1"), true}, {QStringLiteral("param2"), 2}}, ctx());
    EXPECT_EQ(found, platform::ObjectList{archivedSent});
    // The recurring invoice is not archived either, so it would show up here if the template did
    // not exclude it.
    const platform::ObjectList notArchived = QVContextDatabase::fetchEntityWithRequest(
        QStringLiteral("Invoice"), QStringLiteral("isArchivedInvoices"), QVariantMap{{QStringLiteral("param1"), false}},
        ctx());
    EXPECT_EQ(notArchived, platform::ObjectList{live});
    // An unknown template name gives an empty list and no exception; the same goes for an unknown
    // entity below.
    EXPECT_TRUE(QVContextDatabase::fetchEntityWithRequest(QStringLiteral("Invoice"), QStringLiteral("noSuchTemplate"), ctx())
                    .isEmpty());
    EXPECT_TRUE(QVContextDatabase::fetchEntity(QStringLiteral("NoSuchEntity"), ctx()).isEmpty());

    // "The first template" is the oldest one.
    platform::ManagedObject *newer = context->insertNewObjectForEntityForName(QStringLiteral("InvoiceTemplate"));
    // The older one is inserted second, so a result in order of insertion would fail.
    platform::ManagedObject *older = context->insertNewObjectForEntityForName(QStringLiteral("InvoiceTemplate"));
    newer->setValueForKey(QVariant::fromValue(platform::Date(2000)), QStringLiteral("creationDate"));
    older->setValueForKey(QVariant::fromValue(platform::Date(1000)), QStringLiteral("creationDate"));
    const platform::ObjectList templates =
        QVContextDatabase::fetchEntityWithRequest(QStringLiteral("InvoiceTemplate"), QStringLiteral("allTemplates"), ctx());
    EXPECT_EQ(templates, (platform::ObjectList{older, newer}));
}

TEST_F(ContextDatabaseTest, DefaultCurrencyIsMadeWhenMissingWithoutUndo)
{
    // The inner try looks at name and reason, then throws again so that the outer check still sees
    // the exception and its type.
    EXPECT_THROW(
        {
            try {
                QVContextDatabase::getDefaultCurrencyInContext(nullptr);
            } catch (const QVContextDatabaseException &e) {
                EXPECT_EQ(e.name(), QStringLiteral("QVContextDatabaseNoContext"));
                EXPECT_EQ(e.reason(), QStringLiteral("Context is nil"));
                throw;
            }
        },
        QVContextDatabaseException);
    EXPECT_THROW(QVContextDatabase::createHistoryInContext(nullptr), QVContextDatabaseException);

    // Closing the event group before and after the call means that an undo step made in between
    // would show up in canUndo.
    context->undoManager()->closeEventGroup();
    QVCurrency *made = QVContextDatabase::getDefaultCurrencyInContext(ctx());
    ASSERT_NE(made, nullptr);
    // The code follows the locale, as the German test below shows, so this value holds for the
    // locale the tests run under.
    EXPECT_EQ(made->code(), QStringLiteral("USD"));
    EXPECT_EQ(made->title(), QStringLiteral("US Dollar"));
    EXPECT_EQ(made->isDefault(), true);
    context->undoManager()->closeEventGroup();
    EXPECT_FALSE(context->undoManager()->canUndo());
    EXPECT_EQ(document.changeCount, 0) << "a default made where it is missing is no change of the user's";
    // The second call finds the record and makes no further one.
    EXPECT_EQ(QVContextDatabase::getDefaultCurrencyInContext(ctx()), made);

    // Two defaults: the first is returned and no flag changes.
    QVCurrency *second = currency("CHF", true);
    EXPECT_EQ(QVContextDatabase::getDefaultCurrencyInContext(ctx()), made);
    EXPECT_EQ(second->isDefault(), true);
}

TEST_F(ContextDatabaseTest, DefaultCurrencyFollowsTheLocale)
{
    // Has to be set before the first call, because the currency is made only once and found from
    // then on.
    testsupport::LocaleGuard german(QStringLiteral("de_DE"));
    QVCurrency *made = QVContextDatabase::getDefaultCurrencyInContext(ctx());
    EXPECT_EQ(made->code(), QStringLiteral("EUR"));
    EXPECT_EQ(made->title(), QStringLiteral("Euro"));
}

TEST_F(ContextDatabaseTest, RateRecordsAndConversions)
{
    QVCurrency *euro = currency("EUR", true);
    QVCurrency *usd = currency("USD");
    // One currency on both sides, or none on one side, has no rate: the result is null and nothing
    // is created.
    EXPECT_EQ(QVContextDatabase::getCurrencyRateFromCurrency(euro, euro, ctx()), nullptr);
    EXPECT_EQ(QVContextDatabase::getCurrencyRateFromCurrency(euro, nullptr, ctx()), nullptr);
    EXPECT_EQ(QVContextDatabase::findCurrencyRateFromCurrency(euro, usd, ctx()), nullptr); // finds, never makes
    // Confirms that none of the three calls above left a record behind.
    EXPECT_TRUE(QVContextDatabase::fetchEntity(QStringLiteral("CurrencyRate"), ctx()).isEmpty());

    QVCurrencyRate *there = QVContextDatabase::getCurrencyRateFromCurrency(euro, usd, ctx());
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(there->currFrom(), euro);
    EXPECT_EQ(there->currTo(), usd);
    // A new record has no rate in either direction; the conversion below relies on that to tell
    // "no rate" from a rate.
    EXPECT_FALSE(there->oneFromInTo().has_value());
    EXPECT_FALSE(there->inFromOneTo().has_value());
    EXPECT_EQ(QVContextDatabase::getCurrencyRateFromCurrency(euro, usd, ctx()), there);
    EXPECT_EQ(QVContextDatabase::findCurrencyRateFromCurrency(euro, usd, ctx()), there);
    // The record belongs to a direction, so the reverse pair gets one of its own.
    QVCurrencyRate *back = QVContextDatabase::getCurrencyRateFromCurrency(usd, euro, ctx());
    EXPECT_NE(back, there);

    // Same currency, or a record without a rate: the amount as it was, unrounded.
    EXPECT_EQ(QVContextDatabase::getDecimalNumber(dec("1.005"), euro, euro, ctx()), dec("1.005"));
    // The record exists by now but has no rate, so the third decimal stays.
    EXPECT_EQ(QVContextDatabase::getDecimalNumber(dec("1.005"), euro, usd, ctx()), dec("1.005"));
    there->setOneFromInTo(dec("1.0833"));
    // 10.005 times 1.0833 is 10.8384165, which is rounded to two places; only a real conversion
    // rounds.
    EXPECT_EQ(QVContextDatabase::getDecimalNumber(dec("10.005"), euro, usd, ctx()), dec("10.84"));

    // A currency that goes takes its rate records with it.
    context->deleteObject(usd);
    // Both records, there and back, name the deleted currency, so none is left and neither pointer
    // may be used after this.
    context->processPendingChanges();
    EXPECT_TRUE(QVContextDatabase::fetchEntity(QStringLiteral("CurrencyRate"), ctx()).isEmpty());

    EXPECT_EQ(QVContextDatabase::getCurrencyWithCode(QStringLiteral("EUR"), ctx()), euro);
    // Codes are compared with regard to case.
    EXPECT_EQ(QVContextDatabase::getCurrencyWithCode(QStringLiteral("eur"), ctx()), nullptr);
    EXPECT_EQ(QVContextDatabase::getCurrencyWithCode(QString(), ctx()), nullptr);
}

// Deletes an invoice, a timer and a template in turn and checks which objects go along and which
// only lose their link.
TEST_F(ContextDatabaseTest, OwnedPartsGoWithTheirOwner)
{
    QVInvoice *invoice = make<QVInvoice>("Invoice");
    QVPayment *paid = payment(invoice, "10");
    QVHistory *record = QVContextDatabase::createHistoryWithCurrentDateInContext(ctx());
    // This link makes the invoice the owner of the entry, unlike the related invoice set on the
    // other entry below.
    record->setInvoice(invoice);
    EXPECT_TRUE(record->date().has_value());
    QVHistory *mention = QVContextDatabase::createHistoryInContext(ctx());
    QVProject *project = make<QVProject>("Project");
    mention->setProject(project);
    // The entry belongs to the project and merely mentions the invoice, so it must outlive it with
    // the mention cleared.
    mention->setRelatedInvoice(invoice);
    QVMaterial *line = material("1", "1", nullptr, invoice);
    context->deleteObject(invoice);
    context->processPendingChanges();
    EXPECT_TRUE(paid->isDeleted());
    EXPECT_TRUE(record->isDeleted());
    EXPECT_FALSE(line->isDeleted()); // the screens decide about lines
    EXPECT_EQ(line->invoice(), nullptr);
    EXPECT_EQ(mention->relatedInvoice(), nullptr);

    QVTimer *timer = QVContextDatabase::createTimerInContext(ctx());
    QVTimerInterval *run = QVContextDatabase::createTimerIntervalInContext(ctx());
    run->setTimerRelationship(timer);
    EXPECT_EQ(timer->timerIntervals(), QList<QVTimerInterval *>{run});
    context->deleteObject(timer);
    context->processPendingChanges();
    EXPECT_TRUE(run->isDeleted());

    platform::ManagedObject *tmpl = context->insertNewObjectForEntityForName(QStringLiteral("InvoiceTemplate"));
    platform::ManagedObject *page = context->insertNewObjectForEntityForName(QStringLiteral("InvoiceTemplatePage"));
    platform::ManagedObject *element = context->insertNewObjectForEntityForName(QStringLiteral("InvoiceElement"));
    platform::ManagedObject *column = context->insertNewObjectForEntityForName(QStringLiteral("InvoiceTemplateColumn"));
    platform::ManagedObject *row = context->insertNewObjectForEntityForName(QStringLiteral("InvoiceTemplateColumn"));
    page->setRelatedObject(tmpl, QStringLiteral("template"));
    element->setRelatedObject(page, QStringLiteral("page"));
    column->setRelatedObject(element, QStringLiteral("element"));
    // Joined only through "rows"; its "element" link stays empty, so the deletion can reach it
    // only by way of that relationship.
    element->addRelatedObject(row, QStringLiteral("rows"));
    EXPECT_EQ(row->relatedObject(QStringLiteral("element")), nullptr);
    QVInvoice *drawn = make<QVInvoice>("Invoice");
    drawn->setInvoiceTemplate(tmpl);
    // The deletion has to run down the chain from template to page to element, and from there to
    // both the column and the row.
    context->deleteObject(tmpl);
    context->processPendingChanges();
    for (platform::ManagedObject *part : {page, element, column, row})
        EXPECT_TRUE(part->isDeleted());
    EXPECT_FALSE(drawn->isDeleted());
    // An invoice only uses its template, so it stays and its link becomes null.
    EXPECT_EQ(drawn->invoiceTemplate(), nullptr);
}

TEST_F(ContextDatabaseTest, UndoGroupsAndRegistration)
{
    platform::UndoManager *undo = context->undoManager();
    // Two groups are nested here. The name given last is the one reported, and each begin needs
    // its own end.
    QVContextDatabase::beginUndoGroupingWithName(QStringLiteral("Create Invoice"), ctx());
    QVContextDatabase::beginUndoGroupingWithName(QStringLiteral("Add payment"), ctx());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add payment"));
    // Gives the groups something to undo, which canUndo is asked about after both have ended.
    make<QVInvoice>("Invoice");
    QVContextDatabase::endUndoGroupingInContext(ctx());
    QVContextDatabase::endUndoGroupingInContext(ctx());
    EXPECT_TRUE(undo->canUndo());

    // Switching registration back on marks the document edited when
    // something changed in between, and only then.
    const int before = document.changeCount;
    // The first round makes an invoice and raises the count by one. The second makes none, so the
    // count must still be before + 1 and not before + 2.
    for (bool change : {true, false}) {
        QVContextDatabase::disableUndoRegistrationInContext(ctx());
        EXPECT_FALSE(undo->isUndoRegistrationEnabled());
        if (change)
            make<QVInvoice>("Invoice");
        QVContextDatabase::enableUndoRegistrationInContext(ctx());
        EXPECT_TRUE(undo->isUndoRegistrationEnabled());
        EXPECT_EQ(document.changeCount, before + 1) << change;
    }

    // A context without a document marks nothing.
    QVModelServices::setDocumentLookup({});
    // The empty lookup need not be undone here, because TearDown puts back the one from before the
    // test.
    QVContextDatabase::disableUndoRegistrationInContext(ctx());
    make<QVInvoice>("Invoice");
    QVContextDatabase::enableUndoRegistrationInContext(ctx());
    // An invoice was made in between, but no document is found to be told, so the count stays
    // where the loop left it.
    EXPECT_EQ(document.changeCount, before + 1);
}
