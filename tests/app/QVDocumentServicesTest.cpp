/*
 * Takes real documents through the work they do beside editing: cached invoice totals, the mark
 * that stored totals are current, project figures, recurring invoices, the calendar check and
 * exchange rates. Most tests change something, let the cache queue and the event loop run dry with
 * settleCache, and then compare what the background stored with what the main thread computes.
 * Tests that need a file save the document, close it and open the path again, since some work
 * starts only at opening. Defaults, calendars, alerts and test hooks belong to the whole process,
 * so the fixtures and scope guards put them back.
 */
#include "FileDamage.h"
#include "LocalQuoteServer.h"
#include "QVDocumentTestFixture.h"

#include "app/QVExchangeRates.h"
#include "app/QVGroupsController.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVProjectFiguresWork.h"
#include "model/QVRecurringInvoice.h"
#include "model/QVTimer.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/CalendarStore.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Alert.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/recurring/QVRecurringController.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimeZone>

#include <functional>
#include <sqlite3.h>

using platform::Date;
using platform::Decimal;

namespace {

// Amounts are written as decimal text, so that 0.07 or 19.99 enters the checks exactly and not as
// the nearest binary fraction. The text has to be plain Latin-1.
Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

// Dates are built at noon in one fixed time zone, so that an instant means the same calendar day
// whatever zone the machine is set to. Two such dates a day apart differ by whole Berlin days,
// which the counts of recurring invoices rely on.
Date local(int year, int month, int day, int hour = 12)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone("Europe/Berlin")));
}

// The six cached totals of an invoice, as text.
QStringList totals(const QVInvoice *invoice)
{
    // A total that was never set becomes "-", so it compares as different from a total of zero.
    // The order is fixed, and two lists compare place by place: subtotal, item taxes, discount,
    // second tax, total, all taxes.
    QStringList values;
    for (const std::optional<Decimal> &value : {invoice->subTotal(), invoice->itemTaxes(), invoice->totalDiscount(),
                                                invoice->totalTax2(), invoice->total(), invoice->totalTaxes()})
        values.append(value ? value->toString() : QStringLiteral("-"));
    return values;
}

// Gives a test documents whose settings and calendars live in the test's own folder and whose
// alerts answer themselves. The static helpers take the document as a parameter, because a test
// may hold first a new document and later the one reopened from its file.
class DocumentServicesTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        // The base comes first, then the folders and the responder, all before a test makes its
        // first document. The responder notes the informative text and presses the first button,
        // so no alert waits for a person and a test can count what was told.
        QVDocumentFixture::SetUp();
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("config")));
        platform::CalendarStore::defaultCalendarStore().setFolder(dir.filePath(QStringLiteral("calendars")));
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            alerts.append(alert.informativeText());
            return int(platform::Alert::FirstButtonReturn);
        });
    }
    void TearDown() override
    {
        // The base tears down while the responder is still in place, so an alert raised by that is
        // still answered. The responder captures this fixture and must be gone before it is. The
        // calendar store stops watching before its folder changes back to the default.
        QVDocumentFixture::TearDown();
        platform::Alert::setResponderForTesting({});
        platform::CalendarStore::defaultCalendarStore().stopWatching();
        platform::CalendarStore::defaultCalendarStore().setFolder(platform::CalendarStore::defaultFolder());
        platform::UserDefaults::setStandardFolder(QString());
    }

    // Lets the totals cache finish: the worker's operations, the results
    // they send and the drains they cause.
    static void settleCache(QVDocument *document)
    {
        // Work goes round in a circle: pending changes queue invoices, the queue's threads
        // compute, their results come back as posted events, and handling those may queue more.
        // One turn is therefore not enough, and the loop repeats until the document says it is
        // idle. After ten seconds it returns in any case, and the caller's checks show whether the
        // totals arrived.
        QElapsedTimer timer;
        timer.start();
        // The body runs before the condition is asked: changes not yet processed may not count as
        // cache work yet, so asking first could end the wait before it began.
        do {
            document->managedObjectContext()->processPendingChanges();
            QCoreApplication::processEvents();
            // Waiting for the threads does not deliver what they computed. The results are events
            // for this thread, which is why the two calls below have to follow the wait.
            if (QThreadPool *queue = document->cacheOperationsQueue())
                queue->waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        } while (document->isUpdatingCache() && timer.elapsed() < 10000);
    }

    // An invoice of a few lines with taxes and a discount.
    static QVInvoice *invoiceWithLines(QVDocument *document, int n)
    {
        // The number n decides the invoice. For n = 4 the discount is 0, as 4 % 3 is 1, the second
        // tax is 0.075, as 4 % 4 is 0, and there are five lines, priced 21.47, 21.58 and so on in
        // steps of 0.11, with quantities 1 to 5 and taxes of 0.07 and 0.19 in turn.
        QVDatabase *db = document->database();
        QVInvoice *invoice = db->createInvoice();
        invoice->setDiscount(dec(n % 3 == 0 ? "0.05" : "0"));
        invoice->setTaxes(dec(n % 4 == 0 ? "0.075" : "0"));
        // The bound is inclusive, so an invoice gets one to five lines and never none: n = 0 and n
        // = 5 both give a single line. Tests that take the first line of an invoice count on that.
        for (int line = 0; line <= n % 5; ++line) {
            QVMaterial *material = db->createMaterial();
            material->setPrice(Decimal::fromParts(1999 + 37 * n + 11 * line, -2));
            material->setQuantity(Decimal(1 + line));
            material->setTax(dec(line % 2 ? "0.19" : "0.07"));
            material->setInvoice(invoice);
        }
        return invoice;
    }

    // Every invoice's totals, as the main thread computes them now, without
    // changing the document.
    static QList<QStringList> mainThreadTotals(QVDocument *document, const QList<QVInvoice *> &invoices)
    {
        // The recomputation writes into the same invoices, so the totals are read before and after
        // it and have to agree. The check sits in here, which is why callers may ignore the
        // result; they also have to settle the cache first, or totals still on their way would
        // count as wrong.
        const QList<QStringList> before = allTotals(invoices);
        document->onMainThreadUpdateInvoicesCache();
        const QList<QStringList> computed = allTotals(invoices);
        EXPECT_EQ(before, computed) << "the main thread found other totals";
        return computed;
    }
    static QList<QStringList> allTotals(const QList<QVInvoice *> &invoices)
    {
        QList<QStringList> all;
        for (QVInvoice *invoice : invoices)
            all.append(totals(invoice));
        return all;
    }

    // Nothing done so far can be undone.
    static void forgetUndo(QVDocument *document)
    {
        // Changes still pending are processed before the history is emptied. In the other order
        // they could enter the history afterwards, and a later check of canUndo would see them.
        document->managedObjectContext()->processPendingChanges();
        document->undoManager()->removeAllActions();
    }

    // The informative texts of the alerts shown since SetUp, oldest first.
    QStringList alerts;
};

// ---- Totals cache ------------------------------------------------------------------

TEST_F(DocumentServicesTest, TheBackgroundTotalsAreTheMainThreadsTotals)
{
    // Twenty-four invoices cover the four mixtures of discount and second tax: n = 0 has both, n =
    // 3 only the discount, n = 4 only the tax and n = 1 neither. The recurring invoice beside them
    // shows that the same pass takes in that kind too.
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QVDatabase *db = document->database();
    QList<QVInvoice *> invoices;
    for (int n = 0; n < 24; ++n)
        invoices.append(invoiceWithLines(document, n));
    QVRecurringInvoice *recurring = db->createRecurringInvoice();
    QVMaterial *line = db->createMaterial();
    line->setPrice(dec("12.34"));
    line->setQuantity(dec("3"));
    line->setInvoice(recurring);
    invoices.append(recurring);
    settleCache(document);

    // Wrong totals everywhere, then the whole cache again in the background.
    db->disableUndoRegistration();
    // All six totals of all 25 invoices get a value their lines do not give, so a total the pass
    // left out would still read 999. Undo is off for these writes and the history is emptied after
    // them, so that canUndo at the end speaks for the background's writes alone.
    for (QVInvoice *invoice : invoices)
        for (auto setter : {&QVInvoice::setSubTotal, &QVInvoice::setItemTaxes, &QVInvoice::setTotalDiscount,
                            &QVInvoice::setTotalTax2, &QVInvoice::setTotal, &QVInvoice::setTotalTaxes})
            (invoice->*setter)(dec("999"));
    db->enableUndoRegistration();
    forgetUndo(document);
    QList<platform::ObjectID> written;
    QObject::connect(document, &QVDocument::invoiceCacheUpdated,
                     [&written](const platform::ObjectID &id) { written.append(id); });
    document->updateInvoicesCache();
    settleCache(document);

    // One signal for each invoice: 24 ordinary ones and the recurring one make 25. The recurring
    // invoice has a single line without tax or discount, so its subtotal and its total are both 3
    // times 12.34, which is 37.02.
    EXPECT_EQ(written.size(), invoices.size());
    EXPECT_EQ(recurring->subTotal(), dec("37.02"));
    EXPECT_EQ(recurring->total(), dec("37.02"));
    const QList<QStringList> background = allTotals(invoices);
    EXPECT_EQ(background, mainThreadTotals(document, invoices));
    // The writes are no step of the undo history.
    document->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(document->undoManager()->canUndo());
}

// The pass over every invoice (as at every opening) finds the stored totals
// right: it writes nothing and tells of nothing; a wrong one it puts right.
TEST_F(DocumentServicesTest, AWholePassOverRightTotalsChangesNothing)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QList<QVInvoice *> invoices;
    for (int n = 0; n < 6; ++n)
        invoices.append(invoiceWithLines(document, n));
    settleCache(document);
    QList<platform::ObjectID> written;
    QObject::connect(document, &QVDocument::invoiceCacheUpdated,
                     [&written](const platform::ObjectID &id) { written.append(id); });
    platform::Context *context = document->managedObjectContext();
    // The serial is taken after the cache has settled, so that the writes from creating the
    // invoices are not counted. Signal and serial are checked separately: the one tells what was
    // announced, the other whether the context was changed.
    const quint64 serial = context->changeSerial();
    document->updateInvoicesCache();
    settleCache(document);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(context->changeSerial(), serial) << "no total written";

    // Only one of the six totals of one invoice is spoiled. The pass still visits all six invoices
    // but announces this one alone, and afterwards its whole row of totals is as before.
    const QStringList right = totals(invoices[2]);
    context->disableUndoRegistration();
    invoices[2]->setTotal(dec("999"));
    context->enableUndoRegistration();
    document->updateInvoicesCache();
    settleCache(document);
    EXPECT_EQ(written, QList{invoices[2]->objectID()});
    EXPECT_EQ(totals(invoices[2]), right);
}

TEST_F(DocumentServicesTest, TheCacheSurvivesEditsWhileItsWorkerRuns)
{
    // Edits and deletions fall between the start of a pass and its end, so the worker may have
    // read lines that no longer hold. Whatever it sends back, the totals after settling have to be
    // those of the lines as they are now.
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QList<QVInvoice *> invoices;
    for (int n = 0; n < 40; ++n)
        invoices.append(invoiceWithLines(document, n));
    settleCache(document);
    ASSERT_TRUE(document->cacheUpdaterEnabled());

    for (int round = 0; round < 5; ++round) {
        // The call returns while the pass is still to be done, and nothing waits for it until
        // settleCache below. The edits that follow therefore compete with the worker's reading.
        document->updateInvoicesCache();
        // Meanwhile the user changes lines and discounts, and deletes an invoice.
        for (int i = round; i < invoices.size(); i += 7) {
            // An empty list gives a null pointer here instead of an access out of range, and the
            // assertion then ends the test with a clear message.
            QVItem *item = invoices[i]->items().value(0);
            ASSERT_NE(item, nullptr);
            item->setPrice(Decimal::fromParts(500 + 13 * round + i, -2));
            invoices[i]->setDiscount(dec(round % 2 ? "0.1" : "0"));
        }
        // The invoice leaves the list before it is deleted, as the list is read again below and
        // must not hold a dead pointer. In round 2 the list has 38 entries and the loop above
        // edits 2, 9 and so on up to 37, so the invoice deleted there is one that was edited a
        // moment before.
        QVInvoice *gone = invoices.takeLast();
        document->database()->deleteObject(gone);
        document->managedObjectContext()->processPendingChanges();
        settleCache(document);
        EXPECT_EQ(allTotals(invoices), mainThreadTotals(document, invoices)) << "round " << round;
    }
    // The main context wins over what the workers read: the document saves.
    platform::StoreError error;
    EXPECT_TRUE(document->managedObjectContext()->save(&error)) << error.message().toStdString();
}

TEST_F(DocumentServicesTest, TheQueueTakesEachInvoiceOnceNewestFirst)
{
    // Asks for single invoices by their identifiers and looks into the queue before it is worked
    // off. The cache is settled first, so that the queue holds nothing left from creating the
    // invoices.
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QVInvoice *a = invoiceWithLines(document, 1);
    QVInvoice *b = invoiceWithLines(document, 2);
    QVInvoice *c = invoiceWithLines(document, 3);
    settleCache(document);
    ASSERT_TRUE(document->invoicesForCacheUpdate().isEmpty());

    QList<platform::ObjectID> written;
    QObject::connect(document, &QVDocument::invoiceCacheUpdated,
                     [&written](const platform::ObjectID &id) { written.append(id); });
    for (QVInvoice *invoice : {a, b, c, a, b})
        document->invoiceForCacheUpdate(invoice->objectID());
    // A repeated request is dropped and does not move the invoice: a, b, c, a, b leaves a, b, c.
    // The work is then taken from the end, which is why the signals below come as c, b, a.
    EXPECT_EQ(document->invoicesForCacheUpdate(), (QList{a->objectID(), b->objectID(), c->objectID()}));
    EXPECT_TRUE(document->needsUpdateCache());
    document->doCacheUpdate();
    settleCache(document);
    EXPECT_EQ(written, (QList{c->objectID(), b->objectID(), a->objectID()}));
    EXPECT_TRUE(document->invoicesForCacheUpdate().isEmpty());
    EXPECT_FALSE(document->needsUpdateCache());

    // Two changes of the discount in one event: one recomputation.
    written.clear();
    // The queue is checked right after the two setters, with no event run between: a change of
    // discount queues its invoice at once, and the second finds it already there.
    a->setDiscount(dec("0.1"));
    a->setDiscount(dec("0.2"));
    EXPECT_EQ(document->invoicesForCacheUpdate(), QList{a->objectID()});
    settleCache(document);
    EXPECT_EQ(written, QList{a->objectID()});
    mainThreadTotals(document, {a});

    // Switched off, a change queues nothing; on again, nothing runs until
    // the next change.
    written.clear();
    document->setCacheUpdaterEnabled(false);
    b->setDiscount(dec("0.3"));
    EXPECT_TRUE(document->invoicesForCacheUpdate().isEmpty());
    settleCache(document);
    document->setCacheUpdaterEnabled(true);
    settleCache(document);
    EXPECT_TRUE(written.isEmpty());
    b->setDiscount(dec("0.4"));
    settleCache(document);
    EXPECT_EQ(written, QList{b->objectID()});
}

TEST_F(DocumentServicesTest, AReadOnlyDocumentRecomputesOnTheMainThreadOnly)
{
    // The file has to be read-only before it is opened, as the document is expected to be in
    // read-only mode from then on. The copy is therefore saved and closed first, and its
    // permissions changed while no document has it open.
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    invoiceWithLines(document, 4);
    settleCache(document);
    const QString path = saveAs(document, QStringLiteral("read-only.qvdb"));
    closeWindow(document);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QVDocument *opened = open(path);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->isLockedOrInReadOnlyMode());
    // Whatever opening itself sets going is finished before the counter is connected, so written
    // counts only what follows from the change and from the pass asked for below.
    settleCache(opened);
    int written = 0;
    QObject::connect(opened, &QVDocument::invoiceCacheUpdated, [&written](const platform::ObjectID &) { ++written; });

    QVInvoice *invoice = opened->database()->getInvoices().value(0);
    ASSERT_NE(invoice, nullptr);
    const QStringList before = totals(invoice);
    // The invoice was made with n = 4 and so has no discount; half off is sure to change its
    // totals. They are compared without running the event loop, so only a recomputation inside the
    // setter can pass.
    invoice->setDiscount(dec("0.5"));
    // At once, on this thread: the totals follow the change.
    EXPECT_NE(totals(invoice), before);
    EXPECT_TRUE(opened->invoicesForCacheUpdate().isEmpty());
    opened->updateInvoicesCache();
    settleCache(opened);
    EXPECT_EQ(written, 0) << "no background operation";
    EXPECT_EQ(opened->cacheOperationsQueue()->activeThreadCount(), 0);
    mainThreadTotals(opened, {invoice});
}

// ---- Totals mark -------------------------------------------------------------------

// The file's mark that its stored totals are current, as the last save wrote it.
bool markedCurrent(QVDocument *document)
{
    return document->managedObjectContext()->persistentStore()->documentValue(QVDocument::TotalsCurrentKey)
        == QVDocument::TotalsCurrentVersion;
}

// The end of an event: its changes make one undo step.
void endEvent(QVDocument *document)
{
    // The changes are processed first, so that they belong to the group that is then closed. With
    // the group closed, the next change starts an undo step of its own, and one undo takes back
    // one change and not several.
    document->managedObjectContext()->processPendingChanges();
    QCoreApplication::processEvents();
    document->undoManager()->closeEventGroup();
}

// The failure is reported here with the store's own message. The result is returned as well, so
// that a test can stop where later checks would make no sense without the save.
bool saveContext(QVDocument *document)
{
    platform::StoreError error;
    const bool saved = document->managedObjectContext()->save(&error);
    EXPECT_TRUE(saved) << error.message().toStdString();
    return saved;
}

// Whatever the stored totals follow from clears the mark in the very save
// that writes the change; once the invoices concerned are recomputed the
// totals are current again, except after a change that concerns many
// invoices at once, which leaves them for the next opening's pass. A change
// of anything else keeps the mark.
TEST_F(DocumentServicesTest, AChangeOfWhatTotalsFollowFromClearsTheMarkUntilTheyAreRecomputed)
{
    // All cases run in order on one document and build on each other. The currency created by one
    // is deleted by the next, and invoice 5 gives its only line to invoice 0, so a later case
    // could not ask for its first line. A new case has to fit the state that those before it leave
    // behind.
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QVDatabase *db = document->database();
    QList<QVInvoice *> invoices;
    for (int n = 0; n < 6; ++n)
        invoices.append(invoiceWithLines(document, n));
    QVClient *alice = db->createClient();
    QVClient *bob = db->createClient();
    QVCurrency *yen = db->createCurrency();
    yen->setCode(QStringLiteral("JPY"));
    invoices[1]->setClient(alice);
    QVTimer *timer = db->createTimer();
    timer->setPrice(dec("80"));
    timer->setSecondsIntegerValue(3600);
    timer->setInvoice(invoices[2]);
    QVCurrency *krona = nullptr;
    settleCache(document);
    // The new currency above is a change that recomputing single invoices does not settle, as the
    // cases below show. A whole pass is needed before the save can write the mark, and without the
    // mark at the start the first cases would prove nothing.
    document->updateInvoicesCache();
    settleCache(document);
    ASSERT_TRUE(saveContext(document));
    ASSERT_TRUE(markedCurrent(document));

    // An invoice's items can be timers as well as materials, so the first material is looked for
    // by type. It is null for an invoice without one, and the cases use the result unchecked.
    auto firstLine = [&invoices](int i) -> QVMaterial * {
        for (QVItem *item : invoices[i]->items())
            if (auto *material = dynamic_cast<QVMaterial *>(item))
                return material;
        return nullptr;
    };
    // The two flags give three kinds of change. False and true: single invoices are recomputed,
    // and the next save marks the file again. False and false: the change reaches many invoices
    // and waits for a whole pass. True and true: totals do not depend on it.
    const struct {
        const char *change;
        std::function<void()> make;
        bool markedAfterSave;
        bool markedOnceRecomputed;
    } cases[] = {
        {"a line's price", [&] { firstLine(0)->setPrice(dec("12.5")); }, false, true},
        {"a line's quantity", [&] { firstLine(1)->setQuantity(dec("7")); }, false, true},
        {"a line's tax", [&] { firstLine(2)->setTax(dec("0.16")); }, false, true},
        {"a line's discount", [&] { firstLine(3)->setDiscount(dec("0.1")); }, false, true},
        {"a timer's time", [&] { timer->setSecondsIntegerValue(5400); }, false, true},
        {"an invoice's discount", [&] { invoices[2]->setDiscount(dec("0.25")); }, false, true},
        {"an invoice's second tax", [&] { invoices[3]->setTaxes(dec("0.1")); }, false, true},
        {"an invoice's calculation",
         [&] { invoices[4]->setCalculationType(1 - invoices[4]->calculationType().value_or(0)); }, false, true},
        {"a new line",
         [&] {
             QVMaterial *line = db->createMaterial();
             line->setPrice(dec("3.3"));
             line->setInvoice(invoices[3]);
         },
         false, true},
        {"a line deleted", [&] { db->deleteObject(firstLine(4)); }, false, true},
        {"an invoice's client", [&] { invoices[5]->setClient(bob); }, false, true},
        {"a line moved to another invoice", [&] { firstLine(5)->setInvoice(invoices[0]); }, false, true},
        {"a new invoice", [&] { invoices.append(invoiceWithLines(document, 9)); }, false, true},
        {"undo of a price change",
         [&] {
             // The price change is recomputed and saved before it is undone, so the file is marked
             // again by then. What clears the mark in this case is the undo alone. Closing the
             // event first makes sure that the undo takes back this price and nothing else.
             firstLine(2)->setPrice(dec("44"));
             endEvent(document);
             settleCache(document);
             saveContext(document);
             document->undoManager()->undo();
         },
         false, true},
        {"a client's currency", [&] { alice->setCurrencyRelationship(yen); }, false, false},
        {"the default currency's code", [&] { db->getDefaultCurrency()->setCode(QStringLiteral("CHF")); }, false,
         false},
        {"another default currency",
         [&] {
             // The old default gives up its flag before the new one gets it, so there are never
             // two defaults at a time.
             db->getDefaultCurrency()->setIsDefault(false);
             yen->setIsDefault(true);
         },
         false, false},
        {"a new currency",
         [&] {
             // The pointer is kept outside the case, because the next one deletes this very
             // currency.
             krona = db->createCurrency();
             krona->setCode(QStringLiteral("SEK"));
         },
         false, false},
        {"a currency deleted", [&] { db->deleteObject(krona); }, false, false},
        {"taxes combined or not",
         [&] { document->preferences()->setTaxesCombined(!document->preferences()->taxesCombined().value_or(false)); },
         false, false},
        {"taxes on or off",
         [&] { document->preferences()->setTaxesEnabled(!document->preferences()->taxesEnabled().value_or(false)); },
         false, false},
        {"an invoice's notes", [&] { invoices[0]->setNotes(QStringLiteral("Thanks")); }, true, true},
        {"a client's e-mail", [&] { bob->setEmailValue(QStringLiteral("bob@example.com")); }, true, true},
    };
    forgetUndo(document);
    for (const auto &c : cases) {
        // Ends the undo step of the previous case. Between the change and the first save only
        // pending changes are processed and no events are run, so the worker's results are not yet
        // in and the save finds the totals outstanding.
        endEvent(document);
        c.make();
        document->managedObjectContext()->processPendingChanges();
        ASSERT_TRUE(saveContext(document));
        EXPECT_EQ(markedCurrent(document), c.markedAfterSave) << c.change;
        settleCache(document);
        saveContext(document);
        EXPECT_EQ(markedCurrent(document), c.markedOnceRecomputed) << c.change;
        // After a change that reaches many invoices the stored totals may rightly lag behind, so
        // they are compared only where single invoices were recomputed.
        if (c.markedOnceRecomputed) {
            EXPECT_EQ(allTotals(invoices), mainThreadTotals(document, invoices)) << c.change;
        }
        // The pass of the next opening, now.
        document->updateInvoicesCache();
        // Brings the mark back whatever the case did. The next case can only show that a change
        // clears the mark if it was set before, hence the assertion and not a mere expectation.
        settleCache(document);
        saveContext(document);
        ASSERT_TRUE(markedCurrent(document)) << c.change;
    }
}

// A file without the mark (written by an earlier version, or saved while
// totals were pending), or changed by another program since we marked it,
// gets the pass over every invoice at opening, and the mark once it is done;
// a file with it is opened without the pass.
TEST_F(DocumentServicesTest, OnlyAFileWithoutTheMarkIsRecomputedAtOpening)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    for (int n = 0; n < 5; ++n)
        invoiceWithLines(document, n);
    settleCache(document);
    const QString path = saveAs(document, QStringLiteral("marked.qvdb"));
    closeWindow(document);
    // A new document's default currency came after its first pass: the
    // next opening runs one, and closing at once keeps its work.
    QVDocument *reopened = open(path);
    ASSERT_NE(reopened, nullptr);
    closeWindow(reopened);
    // Reads the mark from the closed file itself, without a document, so that nothing held in
    // memory can stand in for what was written.
    ASSERT_EQ(platform::PersistentStore::metadataForFile(path).value_or(QVariantMap())
                  .value(QStringLiteral("document.totalsCurrent")),
              QVDocument::TotalsCurrentVersion)
        << "closing keeps the work of the pass";

    // Every stored total made wrong, as by a write of ours (our connections
    // fire no triggers) or by another program's; then, from the cases,
    // another change.
    const struct {
        // The total 999 serves as a probe. A file that keeps its mark is opened without a pass and
        // still shows 999 afterwards; a pass replaces it. So recomputed = false expects the wrong
        // total to stay, which looks odd but proves that nothing was recomputed.
        const char *change;
        bool ours;
        const char *sql;
        bool recomputed;
    } cases[] = {
        {"a write of ours", true, "", false},
        {"the mark removed", true, "DELETE FROM zmeta WHERE key = 'document.totalsCurrent'", true},
        {"another program's change of the tax settings", false, "UPDATE \"Preferences\" SET taxesEnabled = 0", true},
        {"another program's new line",
         false,
         "CREATE TEMP TABLE line AS SELECT * FROM \"Item\" WHERE invoice IS NOT NULL LIMIT 1;"
         "UPDATE line SET z_pk = z_pk + 1000, price = '500';"
         "INSERT INTO \"Item\" SELECT * FROM line",
         true},
        {"another program's write, then a trigger of ours dropped", true,
         "DROP TRIGGER \"zlog_Item_update\"", true},
    };
    // Each case works on the file as the one before left it, marked again by closing. In the case
    // of the new line, 1000 is added to the copied key so that it does not collide with the line
    // it came from, and the temporary table vanishes with the connection.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // Triggers are switched off for this connection only, so its writes leave no trace such as
        // another program's writes would. In the last case the 999 is therefore not noticed by
        // itself; the missing trigger has to be what sets off the pass.
        if (c.ours)
            sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE \"Invoice\" SET total = '999'", nullptr, nullptr, nullptr), SQLITE_OK);
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        // Freeing a null pointer is allowed, so this also fits the case without an error. The
        // connection is closed before the document opens the same file.
        sqlite3_free(message);
        sqlite3_close(db);

        QVDocument *opened = open(path);
        ASSERT_NE(opened, nullptr);
        settleCache(opened);
        const QList<QVInvoice *> invoices = opened->database()->getInvoices();
        ASSERT_EQ(invoices.size(), 5);
        // Both sides are truth values: for a case with a pass no invoice may still show 999, for
        // one without a pass all five have to.
        for (QVInvoice *invoice : invoices)
            EXPECT_EQ(invoice->total() == dec("999"), !c.recomputed);
        if (c.recomputed) {
            EXPECT_EQ(allTotals(invoices), mainThreadTotals(opened, invoices));
        }
        EXPECT_TRUE(markedCurrent(opened));
        closeWindow(opened);
    }
}

// An opened document works its projects' figures out on its cache queue,
// from the file, for the reports and projects screens: they are the figures
// the lines give, and a change made before they arrive (or after) leaves
// them unused.
TEST_F(DocumentServicesTest, ProjectFiguresWorkedOutInTheBackgroundHoldOnlyForTheDocumentAsSaved)
{
    // The material comes to 19.99 times 3 less a tenth, which is 53.97. The timer runs 1234
    // seconds, 20 minutes and 34 seconds, and counts as 26.67, which is 20 minutes at 80 an hour.
    // Together that is the 80.64 expected below; with a price of 25 the material gives 67.50 and
    // the sum is 94.17.
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QVDatabase *db = document->database();
    QVProject *site = db->createProject();
    site->setName(QStringLiteral("Site"));
    QVMaterial *bricks = db->createMaterial();
    bricks->setPrice(dec("19.99"));
    bricks->setQuantity(dec("3"));
    bricks->setDiscount(dec("0.1"));
    bricks->setProject(site);
    QVTimer *work = db->createTimer();
    work->setPrice(dec("80"));
    work->setSecondsIntegerValue(1234);
    work->setProject(site);
    settleCache(document);
    const QString path = saveAs(document, QStringLiteral("figures.qvdb"));
    closeWindow(document);

    // The gate holds the cache queue's tasks until the test lets them go, so that the line can be
    // changed for certain before the figures arrive. The flag is read on another thread and so is
    // atomic, and the wait ends by itself after ten seconds.
    std::atomic<bool> released{false};
    QVDocument::setCacheTaskGateForTesting([&released](const std::atomic<bool> &) {
        QElapsedTimer waited;
        waited.start();
        while (!released.load() && waited.elapsed() < 10000)
            QThread::msleep(1);
    });
    // The gate refers to a local variable of this test and applies to the whole process. The guard
    // removes it on every way out, a failed assertion included.
    const auto ungate = qScopeGuard([] { QVDocument::setCacheTaskGateForTesting({}); });
    for (const bool changedBeforeTheyArrive : {false, true}) {
        SCOPED_TRACE(changedBeforeTheyArrive ? "changed before they arrive" : "as saved");
        released = false;
        QVDocument *opened = open(path);
        ASSERT_NE(opened, nullptr);
        QVProject *project = opened->database()->getProjects().value(0);
        ASSERT_NE(project, nullptr);
        QVMaterial *line = nullptr;
        for (QVItem *item : project->items())
            if (auto *material = dynamic_cast<QVMaterial *>(item))
                line = material;
        ASSERT_NE(line, nullptr);
        // Done while the queue is still held: the worker reads the saved price of 19.99, and the
        // document already has 25. Figures taken over without a check would then give 80.64
        // instead of 94.17.
        if (changedBeforeTheyArrive)
            line->setPrice(dec("25"));
        released = true;
        settleCache(opened);
        // Asks anew at each call, so the same check serves before and after the last change. The
        // project's own price and time are the measure.
        const auto figuresNow = [project] { return QVProject::figuresOfProjects({project}).value(project); };
        EXPECT_EQ(figuresNow().price.toString(), project->projectPrice().toString());
        EXPECT_EQ(figuresNow().seconds, project->projectTime());
        EXPECT_EQ(figuresNow().price.toString(), changedBeforeTheyArrive ? QStringLiteral("94.17") : QStringLiteral("80.64"));
        // A change after they arrived.
        line->setQuantity(dec("4"));
        EXPECT_EQ(figuresNow().price.toString(), project->projectPrice().toString());
        // Both rounds open the same file. If the quantity of 4 were saved on closing, the second
        // round would no longer come to 94.17, so the changes are dropped first.
        opened->managedObjectContext()->rollback();
        closeWindow(opened);
    }
}

// A screen that wants the projects' figures while the document still works
// them out on its queue (the first switch to Reports or Projects after
// opening) takes them from that work rather than reading every line a
// second time beside it: the project under way once it is done, those done
// at once. A document changed meanwhile, or a work not yet begun (its queue
// may be busy for long, or held until the screen acts), reads its own.
TEST_F(DocumentServicesTest, ProjectFiguresUnderWayOnTheQueueAreTakenRatherThanReadAgain)
{
    // Two projects with the same lines, so that the work can be held in one while the other has
    // not begun. As both come to 80.64, the checks need not know which of them the worker takes
    // first.
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QVDatabase *db = document->database();
    for (const char *name : {"Site", "Roof"}) {
        QVProject *project = db->createProject();
        project->setName(QString::fromLatin1(name));
        QVMaterial *bricks = db->createMaterial();
        bricks->setPrice(dec("19.99"));
        bricks->setQuantity(dec("3"));
        bricks->setDiscount(dec("0.1"));
        bricks->setProject(project);
        QVTimer *work = db->createTimer();
        work->setPrice(dec("80"));
        work->setSecondsIntegerValue(1234);
        work->setProject(project);
    }
    settleCache(document);
    const QString path = saveAs(document, QStringLiteral("figures-taken.qvdb"));
    closeWindow(document);

    // The state the background work is in when the document asks for figures. It is held inside a
    // project for three of them, finished with its results not yet handled for one, and kept from
    // starting at all for the last.
    enum class Moment { UnderWay, UnderWayBesideOneNotBegun, DoneNotDelivered, ChangedMeanwhile, NotBegun };
    const struct {
        const char *name;
        Moment moment;
        // How many reads of lines the asking thread may do itself. Where the work has not begun,
        // both projects are asked for and one read is expected, so a read serves several projects
        // at once.
        int ownReads;
    } cases[] = {
        {"the project under way", Moment::UnderWay, 0},
        {"the project under way and one not begun, read here", Moment::UnderWayBesideOneNotBegun, 1},
        {"done, not yet posted back", Moment::DoneNotDelivered, 0},
        {"a line changed meanwhile", Moment::ChangedMeanwhile, 1},
        {"the work not yet begun", Moment::NotBegun, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The work holds at its first project until the document waits for
        // it (or the case is done); the queue, before the work begins.
        std::atomic<qint64> heldAt{0};
        std::atomic<bool> released{false};
        // Held up for good, the queue would leave a document that waits for
        // it hanging: it lets go after a while, and says so.
        std::atomic<bool> gaveUpHolding{false};
        // Holds the queue before the work begins. The document must not wait in that state, and
        // released is set only after it has its figures. Should it wait after all, the hold ends
        // after ten seconds and the flag makes the test fail instead of hang.
        const auto waitForRelease = [&released, &gaveUpHolding] {
            QElapsedTimer waited;
            waited.start();
            while (!released.load() && waited.elapsed() < 10000)
                QThread::msleep(1);
            if (!released.load())
                gaveUpHolding = true;
        };
        const bool holdsAProject = c.moment == Moment::UnderWay || c.moment == Moment::UnderWayBesideOneNotBegun
            || c.moment == Moment::ChangedMeanwhile;
        if (holdsAProject) {
            QVProjectFiguresWork::setProjectBegunHookForTesting(
                [&heldAt, &released](const QVProjectFiguresWork &work, qint64 key) {
                    // Only the first project is held: exchange returns 0 for it and a key for
                    // those after it. It also stores the later key, so heldAt names the held
                    // project only as long as the hold lasts, and the test reads it before asking
                    // for figures.
                    if (heldAt.exchange(key) != 0)
                        return;
                    QElapsedTimer waited;
                    waited.start();
                    // The hold ends as soon as somebody waits for the work, which is what the
                    // document does in the cases under way. Without that condition the two threads
                    // would wait for each other. When the line was changed nobody waits, and
                    // released ends the hold.
                    while (work.waiting() == 0 && !released.load() && waited.elapsed() < 10000)
                        QThread::msleep(1);
                });
        }
        if (c.moment == Moment::NotBegun)
            QVDocument::setCacheTaskGateForTesting([&waitForRelease](const std::atomic<bool> &) { waitForRelease(); });
        // The flag is set first, so that a worker still held gets out, and only then are the hooks
        // taken away. The guard is declared after the variables the hooks refer to and so runs
        // before they go, also when an assertion ends the test early.
        const auto unhook = qScopeGuard([&released] {
            released = true;
            QVProjectFiguresWork::setProjectBegunHookForTesting({});
            QVDocument::setCacheTaskGateForTesting({});
        });

        QVDocument *opened = open(path);
        ASSERT_NE(opened, nullptr);
        const QList<QVProject *> projects = opened->database()->getProjects();
        ASSERT_EQ(projects.size(), 2);
        QList<QVProject *> asked = projects;
        // Opening only starts the work, so the test waits until the worker has reached the hook.
        // Asking sooner could find the work not yet begun, which is a case of its own.
        if (holdsAProject) {
            QElapsedTimer waited;
            waited.start();
            while (heldAt.load() == 0 && waited.elapsed() < 10000)
                QThread::msleep(1);
            ASSERT_NE(heldAt.load(), 0) << "the work holds at one of the projects";
        }
        // Which project comes first is left open, so the list is cut down to the one actually
        // held. In the case beside one not begun both stay in the list: one is taken from the
        // work, the other read here.
        if (c.moment == Moment::UnderWay || c.moment == Moment::ChangedMeanwhile) {
            asked.removeIf([&heldAt](const QVProject *project) { return project->objectID().key() != heldAt.load(); });
            ASSERT_EQ(asked.size(), 1) << "the work holds at one of the projects";
        }
        // Waits for the threads but runs no events, so the figures are complete while the message
        // that would hand them over is still lying in this thread's queue.
        if (c.moment == Moment::DoneNotDelivered)
            opened->cacheOperationsQueue()->waitForDone();
        if (c.moment == Moment::ChangedMeanwhile) {
            for (QVItem *item : asked[0]->items())
                if (auto *material = dynamic_cast<QVMaterial *>(item))
                    material->setPrice(dec("25"));
        }

        // The counter belongs to this thread and keeps growing, so the difference is what counts.
        // It is checked before the projects' own prices are asked for below, as those might read
        // lines too.
        const int readsBefore = QVProject::figureReadsOnThisThread();
        const QHash<const QVProject *, QVProject::Figures> figures = QVProject::figuresOfProjects(asked);
        EXPECT_EQ(QVProject::figureReadsOnThisThread() - readsBefore, c.ownReads);
        EXPECT_FALSE(gaveUpHolding.load()) << "the document waited for a work held up before it began";
        // Has to come before settleCache, which waits for the threads: a worker still held would
        // keep it there until the hold runs out.
        released = true;
        for (QVProject *project : std::as_const(asked)) {
            EXPECT_EQ(figures.value(project).price.toString(), project->projectPrice().toString());
            EXPECT_EQ(figures.value(project).seconds, project->projectTime());
            EXPECT_EQ(figures.value(project).price.toString(),
                      c.moment == Moment::ChangedMeanwhile ? QStringLiteral("94.17") : QStringLiteral("80.64"));
        }
        settleCache(opened);
        // The next case opens the same file and expects 80.64 again, so the price of 25 must not
        // reach it.
        opened->managedObjectContext()->rollback();
        closeWindow(opened);
    }
}

// Lines that can no longer be read (the disk failed under the open file)
// are not lines that add up to nothing: the invoice keeps the totals it had.
TEST_F(DocumentServicesTest, TotalsAreNeverWorkedOutFromLinesThatFailedToRead)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    for (int n = 0; n < 3; ++n)
        invoiceWithLines(document, n + 1);
    settleCache(document);
    const QString path = saveAs(document, QStringLiteral("failing.qvdb"));
    closeWindow(document);

    QVDocument *opened = open(path);
    ASSERT_NE(opened, nullptr);
    // Opening and its work are finished while the file is still whole, so the totals noted next
    // are good ones and the damage below hits nothing but the recomputation.
    settleCache(opened);
    const QList<QVInvoice *> invoices = opened->database()->getInvoices();
    ASSERT_EQ(invoices.size(), 3);
    const QList<QStringList> before = allTotals(invoices);
    // Were the total zero from the start, keeping it and wrongly adding up no lines would look the
    // same.
    ASSERT_NE(invoices[0]->total(), dec("0"));

    // SQLite counts pages from 1, so page p starts at byte (p - 1) times 4096 for pages of that
    // size: page 5 would start at 16384. Overwriting the root page of the table of lines makes its
    // rows unreachable and leaves the table of invoices alone.
    const qint64 page = testsupport::sqliteNumber(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'Item'");
    ASSERT_GT(page, 0);
    ASSERT_TRUE(testsupport::overwriteBytes(path, (page - 1) * 4096, QByteArray(4096, '\x6B')));
    // Replaces the fixture's responder, so alerts about the damage are answered but not noted. The
    // guard is still pending when the window closes, so alerts raised then are answered as well.
    platform::Alert::setResponderForTesting([](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });
    auto noResponder = qScopeGuard([] { platform::Alert::setResponderForTesting({}); });
    // The totals are asked for in both ways, for several invoices together and for one alone. Each
    // of them must leave the old values when reading fails.
    QVInvoice::updateCachedValuesOfInvoices(invoices);
    invoices[1]->updateCachedValues();
    EXPECT_TRUE(opened->isStoreDamaged());
    EXPECT_EQ(allTotals(invoices), before);
    closeWindow(opened);
}

// ---- Recurring invoices ------------------------------------------------------------

class RecurringGenerationTest : public DocumentServicesTest {
protected:
    // Makes a recurring invoice whose next date and due date are the same. The default interval
    // moves the date on by a month; the test of the bounded pass uses 1 for a day. The caller
    // keeps the result to look at the date afterwards.
    QVRecurringInvoice *monthly(QVDocument *document, Date next, bool automatic = true, qint64 interval = 5)
    {
        QVRecurringInvoice *r = document->database()->createRecurringInvoice();
        r->setDate(next);
        r->setDueDate(next);
        r->setRepeatInterval(interval);
        r->setCreateAutomatically(automatic);
        return r;
    }
    static int invoiceCount(QVDocument *document) { return int(document->database()->getInvoices().size()); }
};

TEST_F(RecurringGenerationTest, EveryMissedIntervalMakesOneInvoiceOnce)
{
    // The clock stands still for the whole test, so how many dates have passed does not depend on
    // when it runs or how long it takes.
    platform::ScopedFixedClock clock(local(2024, 5, 15));
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QVRecurringInvoice *behind = monthly(document, local(2024, 1, 31));
    QVRecurringInvoice *manual = monthly(document, local(2023, 1, 1), false);
    QVRecurringInvoice *now = monthly(document, local(2024, 5, 15));
    const int before = invoiceCount(document);
    forgetUndo(document);

    document->updateRecurringInvoices();
    // January to April: four invoices, and the next date in the future.
    EXPECT_EQ(invoiceCount(document), before + 4);
    ASSERT_TRUE(behind->date().has_value());
    // Only a range is checked, because the start on the 31st has no equal in shorter months and
    // the day may shift on the way.
    EXPECT_GT(*behind->date(), local(2024, 5, 15));
    EXPECT_LT(*behind->date(), local(2024, 6, 15));
    EXPECT_EQ(manual->date(), local(2023, 1, 1)) << "not created automatically";
    EXPECT_EQ(now->date(), local(2024, 5, 15)) << "due right now: the next pass";
    // Not undoable.
    document->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(document->undoManager()->canUndo());

    document->updateRecurringInvoices();
    EXPECT_EQ(invoiceCount(document), before + 4);
    // The smallest step forward lets the date of the third invoice lie in the past and so makes
    // one more, five in all. The first one's next date is still ahead and adds nothing.
    clock.advance(1);
    document->updateRecurringInvoices();
    EXPECT_EQ(invoiceCount(document), before + 5);

    // Opened again, nothing is made twice.
    const QString path = saveAs(document, QStringLiteral("recurring.qvdb"));
    closeWindow(document);
    QVDocument *again = open(path);
    ASSERT_NE(again, nullptr);
    // Both the new invoices and the moved dates have to be in the file. The clock has not moved
    // since the last pass, so a date that was not saved would show up here as an extra invoice.
    again->updateRecurringInvoices();
    EXPECT_EQ(invoiceCount(again), before + 5);
}

TEST_F(RecurringGenerationTest, APassIsBoundedAndStopsWhileARecurringInvoiceIsEdited)
{
    platform::ScopedFixedClock clock(local(2024, 5, 15));
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    // Daily, far behind: more than a pass may make.
    QVRecurringInvoice *daily = monthly(document, local(2020, 11, 1), true, 1);
    // From 1 November 2020 to 15 May 2024 there are 1291 days, thus 1291 invoices to make. The
    // first pass stops at its limit with the date still in the past, and two more passes have to
    // be enough for the rest.
    const int before = invoiceCount(document);

    // While the recurring screen is current and edits one, nothing at all.
    QVRecurringController *screen = document->recurringController();
    document->groupsController()->setCurrentController(screen);
    // Two things have to come together to hold a pass back: the recurring screen is the current
    // one and it is editing. The flag stays set when the screen is changed below, so that the
    // second condition alone is tried.
    screen->setEditingInvoice(true);
    document->updateRecurringInvoices();
    EXPECT_EQ(invoiceCount(document), before);
    // Editing on a screen that is not shown stops nothing.
    document->groupsController()->setCurrentController(document->invoicesController());
    document->updateRecurringInvoices();
    EXPECT_EQ(invoiceCount(document), before + QVDocument::MaxInvoicesPerPass);
    ASSERT_TRUE(daily->date().has_value());
    EXPECT_LT(*daily->date(), local(2024, 5, 15));
    screen->setEditingInvoice(false);
    // The next passes catch up the rest, and then stop.
    document->updateRecurringInvoices();
    document->updateRecurringInvoices();
    const int caughtUp = invoiceCount(document);
    // One invoice for each day the clock passed since the first date (the
    // instant of now itself is not yet passed). Counted in Berlin, where both
    // instants are at noon: in the time zone the test runs in they can fall
    // on other days, so its calendar days between them may be one fewer.
    EXPECT_EQ(caughtUp, before + int(QDate(2020, 11, 1).daysTo(QDate(2024, 5, 15))));
    document->updateRecurringInvoices();
    EXPECT_EQ(invoiceCount(document), caughtUp);

    // A recurring invoice without a date makes nothing and ends its run.
    QVRecurringInvoice *dateless = monthly(document, local(2024, 1, 1));
    // The date is taken away after the invoice was made complete, so it is otherwise due and set
    // to be created automatically. The pass has to end without looping on a date that cannot move
    // on.
    dateless->setDate(std::nullopt);
    document->updateRecurringInvoices();
    EXPECT_EQ(invoiceCount(document), caughtUp);
}

// ---- Calendar check ----------------------------------------------------------------

TEST_F(DocumentServicesTest, AMissingOrReadOnlyCalendarSwitchesSyncOffOnce)
{
    platform::CalendarStore &store = platform::CalendarStore::defaultCalendarStore();
    const std::optional<platform::CalendarStoreCalendar> calendar = store.createCalendar(QStringLiteral("Billing"));
    ASSERT_TRUE(calendar.has_value());
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    QVPreferences *settings = document->preferences();
    // The check needs both: sync switched on and the identifier of a calendar. The first call
    // finds the calendar present and writable and changes nothing, so the alert further down comes
    // from the change of permissions.
    settings->setICalSyncEnabled(true);
    settings->setICalUID(calendar->uid);

    document->calendarsDidChange();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(settings->iCalSyncEnabled().value_or(false));

    // Another program makes it read-only: the store tells, the document checks.
    QFile::setPermissions(calendar->path, QFile::ReadOwner);
    // The news of the changed file arrives through the event loop, at a moment the test cannot
    // know. Events are run until the first alert, for five seconds at the most, and the comparison
    // below fails if none came.
    QElapsedTimer timer;
    timer.start();
    while (alerts.isEmpty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Cannot find calendar. Sync with iCal disabled")});
    EXPECT_FALSE(settings->iCalSyncEnabled().value_or(true));
    EXPECT_TRUE(settings->iCalUID().isEmpty());
    // Sync is off and the identifier empty by now, so another check has nothing to complain about
    // and the user is not told twice.
    document->calendarsDidChange();
    EXPECT_EQ(alerts.size(), 1);

    // Sync on, nothing chosen: nothing to check.
    settings->setICalSyncEnabled(true);
    document->calendarsDidChange();
    EXPECT_EQ(alerts.size(), 1);
    // A calendar that is gone.
    settings->setICalUID(QStringLiteral("gone"));
    document->calendarsDidChange();
    EXPECT_EQ(alerts.size(), 2);
}

// ---- Exchange rates ----------------------------------------------------------------

class ExchangeRatesTest : public DocumentServicesTest {
protected:
    void SetUp() override
    {
        // The base sets the folder of the defaults, so it has to run before the address of the
        // local server is stored there. The document is made after that and finds the service in
        // place.
        DocumentServicesTest::SetUp();
        ASSERT_TRUE(server.isListening());
        platform::UserDefaults::standardUserDefaults().setObject(server.url().toString(),
                                                                 QVExchangeRates::QuoteServiceUrlKey);
        document = newDocument();
        ASSERT_NE(document, nullptr);
        QVDatabase *db = document->database();
        // A new document may already have this currency, and a second one of the same code would
        // blur the pairs. It is therefore looked up first and created only if absent.
        usd = db->getCurrencyWithCode(QStringLiteral("USD"));
        if (!usd) {
            usd = db->createCurrency();
            usd->setCode(QStringLiteral("USD"));
        }
        eur = db->createCurrency();
        eur->setCode(QStringLiteral("EUR"));
        chf = db->createCurrency();
        chf->setCode(QStringLiteral("CHF"));
        // Two of the three currencies take part in the download. The franc stays out, so the exact
        // request expected below also shows that no pair is asked for it.
        for (QVCurrency *c : {usd, eur})
            c->setAutomaticallyDownload(true);
        // Listens for this document only and counts. The count is how update() knows that the
        // answers have been dealt with, whether or not they brought any rates.
        observer = platform::NotificationCenter::defaultCenter().addObserver(
            QVExchangeRates::CurrenciesChangedNotification, document,
            [this](const platform::Notification &) { ++notified; });
    }
    void TearDown() override
    {
        // The observer refers to this fixture, so it is taken off before the base tears the rest
        // down.
        platform::NotificationCenter::defaultCenter().removeObserver(observer);
        DocumentServicesTest::TearDown();
    }
    // Runs one update and waits for its answers to be stored.
    void update()
    {
        // An update has to notify exactly once, also when the answer is useless or no server is
        // there. The replies need the event loop, which is run for up to twenty seconds. A failed
        // assertion here leaves only this helper, and the test itself goes on.
        const int expected = notified + 1;
        document->updateCurrencies();
        QElapsedTimer timer;
        timer.start();
        while (notified < expected && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(notified, expected);
    }
    QString rate(QVCurrency *from, QVCurrency *to, bool forward)
    {
        // A pair has a record for each direction, and each record holds two numbers. The answer
        // for USDEUR appears as the forward number of the record from dollar to euro and as the
        // other number of the record from euro to dollar. A missing record and a missing number
        // both read "-".
        QVCurrencyRate *record = document->database()->getCurrencyRateFromCurrency(from, to);
        const std::optional<Decimal> value = record ? (forward ? record->oneFromInTo() : record->inFromOneTo())
                                                    : std::nullopt;
        return value ? value->toString() : QStringLiteral("-");
    }

    LocalQuoteServer server;
    QVDocument *document = nullptr;
    QVCurrency *usd = nullptr;
    QVCurrency *eur = nullptr;
    QVCurrency *chf = nullptr;
    int notified = 0;
    platform::NotificationCenter::Token observer = 0;
};

TEST_F(ExchangeRatesTest, AGoodAnswerSetsBothRecordsOfEachPair)
{
    server.answer(200, "\"USDEUR=X\",0.7642,\"5/3/2024\",\r\n"   // four fields: left out
                       "\"USDEUR=X\",0.7642,\"5/3/2024\"\r\n"
                       "\"EURUSD=X\",1.3085,\"5/3/2024\"\r\n");
    // Creating the currencies left steps in the history; they are removed so that canUndo below
    // can only be true because of the rates.
    forgetUndo(document);
    update();
    ASSERT_EQ(server.requests().size(), 1);
    // Both directions go into one request, each pair followed by a plus sign, the last one too.
    EXPECT_EQ(server.requests()[0], QByteArray("/d/quotes.csv?s=USDEUR=X+EURUSD=X+&f=sl1d1&e=.csv"));
    EXPECT_EQ(rate(usd, eur, true), QStringLiteral("0.7642"));
    EXPECT_EQ(rate(eur, usd, false), QStringLiteral("0.7642"));
    // The two rates are not exact inverses: 1 divided by 0.7642 is about 1.30856, not 1.3085. So
    // this shows that each direction comes from its own line of the answer and is not worked out
    // from the other.
    EXPECT_EQ(rate(eur, usd, true), QStringLiteral("1.3085"));
    EXPECT_EQ(rate(usd, eur, false), QStringLiteral("1.3085"));
    // Not part of the undo history.
    document->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(document->undoManager()->canUndo());
}

TEST_F(ExchangeRatesTest, BadAnswersChangeNothing)
{
    server.answer(200, "\"USDEUR=X\",0.7642,x\r\n\"EURUSD=X\",1.3085,x\r\n");
    // Good rates are stored first. The later checks could not tell a rate that was kept from one
    // that was never there otherwise.
    update();
    QStringList logged;
    platform::setLogSink([&logged](platform::LogLevel, const QString &line) { logged.append(line); });

    // Malformed: the stored rates stay, and the log says why.
    server.answer(200, "<html>Service moved</html>\r\n\"USDEUR=X\",N/A,x\r\n\"EURUSD=X\",-1,x\r\n\"USDEUR=X\",abc,x\r\n");
    update();
    EXPECT_EQ(rate(usd, eur, true), QStringLiteral("0.7642"));
    EXPECT_EQ(rate(eur, usd, true), QStringLiteral("1.3085"));
    // None of the four lines gives a rate: no quote at all, no number, a negative one and a word.
    // They are reported together in one entry with their count.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("4 line(s)"))) << logged[0].toStdString();
    EXPECT_FALSE(logged[0].contains(server.url().toString())) << "no address in the log";

    // A server error, even with a body of rates.
    server.answer(500, "\"USDEUR=X\",0.5,x\r\n");
    update();
    EXPECT_EQ(rate(usd, eur, true), QStringLiteral("0.7642"));

    // Nobody answering.
    auto gone = std::make_unique<LocalQuoteServer>();
    // The address is stored while the server still lives and the server is then destroyed, so the
    // request goes to a port where nobody listens any more. update() still expects its
    // notification.
    platform::UserDefaults::standardUserDefaults().setObject(gone->url().toString(), QVExchangeRates::QuoteServiceUrlKey);
    gone.reset();
    update();
    EXPECT_EQ(rate(usd, eur, true), QStringLiteral("0.7642"));
    // The sink writes into a local list, so it has to be gone before the test returns.
    platform::setLogSink({});
}

TEST_F(ExchangeRatesTest, NothingIsAskedWithoutTwoCurrenciesOrAService)
{
    // Leaves the dollar as the only currency that downloads, and a single currency makes no pair.
    // Neither a request nor a notification may follow, so update(), which waits for one, cannot be
    // used here.
    eur->setAutomaticallyDownload(false);
    document->updateCurrencies();
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(notified, 0);

    eur->setAutomaticallyDownload(true);
    // Now there are two currencies again but no address to ask, so the result has to be the same
    // for the other reason.
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(QVExchangeRates::QuoteServiceUrlKey);
    document->updateCurrencies();
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(notified, 0);

    // Two currencies of one code: no request, but the (empty) answers still
    // reach the document.
    platform::UserDefaults::standardUserDefaults().setObject(server.url().toString(),
                                                             QVExchangeRates::QuoteServiceUrlKey);
    eur->setCode(QStringLiteral("USD"));
    // Unlike the two cases above, this one does notify, and update() fails if it does not. What is
    // missing is only the request, as a currency has no rate against its own code.
    update();
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
