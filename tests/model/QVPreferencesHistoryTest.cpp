/*
 * Tests the settings object with its invoice numbering, own data and hashed lock password, then
 * the history records and the static data access functions that work on a context. One fixture
 * gives the tests a fresh document, its settings object and a defaults folder inside the test's
 * own directory. The settings tests write through one route, such as a setter or a key, and read
 * back through another to show that both reach the same stored value. The history tests call a
 * factory and look at what appears in the owner's history, under a fixed clock where the record's
 * own time matters. Later steps in a test build on the state left by earlier ones, so their order
 * counts.
 */
#include "DatabaseTestFixture.h"

#include "model/QVContextDatabaseException.h"
#include "model/QVHistory.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/services/AddressBook.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <functional>
#include <vector>

using namespace databasetest;

namespace {

// Shares the document set up by the base fixture and adds the settings object. The pointer is
// fetched from the document and not deleted here.
class PreferencesTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The base set-up must come first, because the folder path is built from its directory.
        // With the folder redirected, the address book test can store its card path without
        // touching the defaults of the user who runs the tests.
        platform::UserDefaults::setStandardFolder(m_dir.filePath(QStringLiteral("config")));
        prefs = db.getPreferences();
    }
    void TearDown() override
    {
        // The folder is set through a static function, so it would outlast this fixture and leak
        // into later tests. It is put back before the base class takes down the document.
        platform::UserDefaults::setStandardFolder(QString());
        DatabaseTest::TearDown();
    }
    QVPreferences *prefs = nullptr;
};

} // namespace

TEST_F(PreferencesTest, NextInvoiceNumberAdvances)
{
    // Only the digits at the end count. After a prefix the zero padding stays (INV-0042 gives
    // INV-0043) and the width grows on a carry (INV-99 gives INV-100). Text made of digits alone
    // loses its padding, so 0041 gives 42. With no digits at the end a 1 is appended: A7B becomes
    // A7B1, since its 7 is not last. The row of nines is longer than a 64-bit integer can hold, so
    // the increment cannot go through a plain integer conversion.
    const QList<QPair<QString, QString>> cases = {
        {"INV-0042", "INV-0043"}, {"INV-0041", "INV-0042"}, {"INV-0099", "INV-0100"}, {"INV-99", "INV-100"},
        {"INV-999", "INV-1000"},  {"INV", "INV1"},           {"2012-007", "2012-008"}, {"A7B", "A7B1"},
        {"A7B1", "A7B2"},         {"41", "42"},              {"0041", "42"},           {"099", "100"},
        {"X99999999999999999999", "X100000000000000000000"},
    };
    for (const auto &[from, to] : cases) {
        prefs->setNextInvoiceNumber(from);
        prefs->increaseNextInvoiceNumber();
        EXPECT_EQ(prefs->nextInvoiceNumber(), to) << from.toStdString();
    }
    // With no number set there is nothing to count from, and the result stays empty. This differs
    // from INV above, which has text but no digits and gets a 1.
    prefs->setNextInvoiceNumber(QString());
    prefs->increaseNextInvoiceNumber();
    EXPECT_TRUE(prefs->nextInvoiceNumber().isEmpty());
}

TEST_F(PreferencesTest, CustomFieldsNamesAndAddress)
{
    // The comma splits a name from its value and the bar splits entries, so both characters are
    // dropped from the input before it is stored. Without that, the name "a,b|c" would read back
    // as parts of several entries.
    prefs->addCustomWithColumn(QStringLiteral("a,b|c"), QStringLiteral("x|y"));
    EXPECT_EQ(prefs->infoCustoms(), QStringLiteral("abc,xy"));
    prefs->addCustomWithColumn(QStringLiteral("Bank"), QStringLiteral("First"));
    // A second name that differs only in case is added as a further entry and does not replace the
    // first. Lookup ignores case and returns the first match, hence "First" for BANK.
    prefs->addCustomWithColumn(QStringLiteral("bank"), QStringLiteral(""));
    EXPECT_EQ(prefs->infoCustomValueForColumn(QStringLiteral("BANK")), QStringLiteral("First"));
    EXPECT_TRUE(prefs->infoCustomValueForColumn(QStringLiteral("IBAN")).isNull());
    const QList<QVariantMap> values = prefs->infoCustomValues();
    // The three entries are abc, Bank and bank. The last one has an empty value and is still
    // listed. The size is asserted because the next line indexes the list.
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[2].value("value").toString(), QString(""));
    // An entry needs exactly one name and one value. "Bank" has no comma and "Bank,1,2" has two,
    // so both are skipped and the list comes out empty.
    prefs->setInfoCustoms(QStringLiteral("Bank|Bank,1,2"));
    EXPECT_TRUE(prefs->infoCustomValues().isEmpty());
    prefs->deleteCustoms();
    EXPECT_TRUE(prefs->infoCustoms().isNull());

    EXPECT_EQ(prefs->fullName(), QString(""));
    // The space is placed only between two names that are present, so a last name alone has no
    // leading blank.
    prefs->setInfoLastName(QStringLiteral("Doe"));
    EXPECT_EQ(prefs->fullName(), QStringLiteral("Doe"));
    prefs->setInfoFirstName(QStringLiteral("Jane"));
    EXPECT_EQ(prefs->valueForKey(QStringLiteral("fullName")).toString(), QStringLiteral("Jane Doe"));
    EXPECT_EQ(prefs->fullAddress(), QString(""));
    // The country is set first but ends up last: the order is fixed as street, city, country,
    // whatever the order of the calls. Absent parts leave no stray comma.
    prefs->setInfoAddressCountry(QStringLiteral("Germany"));
    EXPECT_EQ(prefs->fullAddress(), QStringLiteral("Germany"));
    prefs->setInfoAddressStreet(QStringLiteral("Main St 1"));
    prefs->setInfoAddressCity(QStringLiteral("Berlin"));
    EXPECT_EQ(prefs->fullAddress(), QStringLiteral("Main St 1, Berlin, Germany"));
}

namespace {
// Whether the settings offer a way to store the lock's text as it is.
template <typename T>
concept StoresPasswordAsGiven = requires(T *settings) { settings->setPassword(QString()); };
// Checked at compile time. If a callable setPassword that takes a QString were added to the
// settings, the concept would become true and the build would stop here. When the call does not
// compile, the concept is simply false and not an error.
static_assert(!StoresPasswordAsGiven<QVPreferences>, "only the hashing lock operations may write the password");
} // namespace

TEST_F(PreferencesTest, LockPasswordIsKeptOnlyAsAHash)
{
    const QString key = QStringLiteral("password");
    // Reads the stored text itself through its key, so the test can see what would end up in the
    // file and not just whether a password matches.
    const auto stored = [&] { return prefs->valueForKey(key).toString(); };
    EXPECT_FALSE(prefs->hasLockPassword());
    // With no lock set, a null password passes and any real text such as "x" fails. Callers
    // therefore need not ask hasLockPassword first.
    EXPECT_TRUE(prefs->testLockPassword(QString()));
    EXPECT_FALSE(prefs->testLockPassword(QStringLiteral("x")));

    // The password holds a space and a non-ASCII letter, and the checks below try it without them,
    // so a match on the leading part alone would be noticed.
    ASSERT_TRUE(prefs->setLockPassword(QStringLiteral("s3cret ü")));
    EXPECT_TRUE(stored().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored().contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(prefs->testLockPassword(QStringLiteral("s3cret ü")));
    EXPECT_FALSE(prefs->testLockPassword(QStringLiteral("s3cret")));
    EXPECT_FALSE(prefs->testLockPassword(QString()));

    // A password an older version stored as typed opens once, then is hashed.
    prefs->setPrimitiveValueForKey(QStringLiteral("old"), key);
    // A failed try must leave the stored text alone. If it were hashed at this point, the next
    // check would no longer see the plain "old".
    EXPECT_FALSE(prefs->testLockPassword(QStringLiteral("olD")));
    EXPECT_EQ(stored(), QStringLiteral("old"));
    EXPECT_TRUE(prefs->testLockPassword(QStringLiteral("old")));
    EXPECT_TRUE(stored().startsWith(QStringLiteral("$argon2id$")));
    // Tested a second time because the check now runs against the new hash and no longer against
    // the plain text.
    EXPECT_TRUE(prefs->testLockPassword(QStringLiteral("old")));

    // Setting a null password is how the lock is removed. It succeeds, and no hash of an empty
    // text is left behind.
    ASSERT_TRUE(prefs->setLockPassword(QString()));
    EXPECT_FALSE(prefs->hasLockPassword());
}

TEST_F(PreferencesTest, KeyValueWritesOfThePasswordStoreNoTextInTheClear)
{
    const QString key = QStringLiteral("password");
    // The generic key route has to hash as setLockPassword does, since it could otherwise put
    // typed text straight into the store. The dictionary form below is checked separately as a
    // second way in.
    prefs->setValueForKey(QStringLiteral("typed"), key);
    EXPECT_TRUE(prefs->valueForKey(key).toString().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(prefs->testLockPassword(QStringLiteral("typed")));
    prefs->setValuesForKeysWithDictionary({{key, QStringLiteral("other")}});
    EXPECT_TRUE(prefs->testLockPassword(QStringLiteral("other")));
    EXPECT_FALSE(prefs->valueForKey(key).toString().contains(QStringLiteral("other")));

    // A copy of the settings carries the hash, which stays the same lock.
    const QVariant hash = prefs->valueForKey(key);
    QVPreferences *copy = make<QVPreferences>("Preferences");
    // A value already in hash form is stored unchanged. Hashing it again would give a text that
    // "other" no longer matches, and the copied settings would be locked under an unknown
    // password.
    copy->setValueForKey(hash, key);
    EXPECT_EQ(copy->valueForKey(key), hash);
    EXPECT_TRUE(copy->testLockPassword(QStringLiteral("other")));

    // An invalid variant clears the lock, as a null password does through setLockPassword.
    prefs->setValueForKey(QVariant(), key);
    EXPECT_FALSE(prefs->hasLockPassword());
}

TEST_F(PreferencesTest, FillsTheOwnDataFromTheUsersCard)
{
    prefs->updateFromAddressBook(); // no card named: nothing changes
    EXPECT_TRUE(prefs->infoFirstName().isNull());

    // The picture is deliberately not square. The square logo expected at the end shows that it
    // was fitted into a square picture on the way and not merely enlarged.
    QImage picture(10, 20, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QString path = m_dir.filePath(QStringLiteral("me.vcf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // In a vCard the family name comes before the given name, and the address parts are split by
    // semicolons: two empty ones, street, city, an empty region, postal code, country. The
    // X-ABShowAs line is what makes the user count as a company. The card has no email and no tax
    // number, which the checks below rely on.
    file.write("BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jane\nORG:Doe Design\nX-ABShowAs:COMPANY\n"
               "ADR:;;Main St 1;Berlin;;10115;Germany\nPHOTO;ENCODING=b;TYPE=PNG:"
               + png.toBase64() + "\nEND:VCARD\n");
    // Closing writes out what is still buffered; the card is read back from disk by its path.
    file.close();
    platform::UserDefaults::standardUserDefaults().setObject(path, platform::AddressBook::MeCardKey);

    // The update overwrites only what an address card can supply. The tax number is left as it
    // was, while the email, also missing from this card, is set to an empty text that is not null.
    prefs->setInfoTaxID(QStringLiteral("kept"));
    prefs->updateFromAddressBook();
    EXPECT_EQ(prefs->infoFirstName(), QStringLiteral("Jane"));
    EXPECT_EQ(prefs->infoCompany(), QStringLiteral("Doe Design"));
    EXPECT_EQ(prefs->infoIsCompany(), true);
    EXPECT_EQ(prefs->infoEmail(), QString("")); // empty, not absent
    EXPECT_FALSE(prefs->infoEmail().isNull());
    EXPECT_EQ(prefs->infoAddressPostalCode(), QStringLiteral("10115"));
    EXPECT_EQ(prefs->infoTaxID(), QStringLiteral("kept"));
    const platform::Image logo = prefs->infoPhotoValue();
    ASSERT_TRUE(logo.isValid());
    EXPECT_EQ(logo.toQImage().size(), QSize(2000, 2000)); // the 60 by 60 card picture fitted into 2000
}

TEST_F(PreferencesTest, HistoryTypesAndFactories)
{
    QVProject *project = make<QVProject>("Project");
    QVHistory *record = make<QVHistory>("History");
    // Reading a type through projectHistoryType also changes the record: 2 is no known project
    // kind, so it reads as 0 and 0 is written back. The accessor must be called before type() for
    // the check to mean anything.
    record->setType(qint64(2));
    EXPECT_EQ(record->projectHistoryType(), 0);
    EXPECT_EQ(record->type(), 0);
    record->setType(std::nullopt);
    EXPECT_EQ(record->projectHistoryType(), 0);
    EXPECT_EQ(record->type(), 0);
    // The invoice accessor writes 0 back for the unknown kind 7 as well, but leaves an absent type
    // absent. The project accessor above turned that absent type into 0, so the two are not
    // interchangeable.
    record->setType(qint64(7));
    EXPECT_EQ(record->invoiceHistoryType(), 0);
    EXPECT_EQ(record->type(), 0);
    record->setType(std::nullopt);
    EXPECT_EQ(record->invoiceHistoryType(), 0);
    EXPECT_EQ(record->type(), std::nullopt);

    // Without a client only the status and due date records are made, two in all. The second call,
    // with a client, makes three more and brings the total to five.
    QVHistory::addProjectHistoryRecords(project);
    EXPECT_EQ(project->history().size(), 2);
    project->setClient(make<QVClient>("Client"));
    project->setStatus(2);
    QVHistory::addProjectHistoryRecords(project);
    EXPECT_EQ(project->history().size(), 5);
    int newStatusRecords = 0;
    for (QVHistory *h : project->history()) {
        if (h->projectHistoryType() == QVProjectHistoryTypeStatusChanged && h->intValue() == 2)
            ++newStatusRecords;
    }
    // The first call ran before the status became 2, so only the record of the second call carries
    // that value.
    EXPECT_EQ(newStatusRecords, 1);

    QVInvoice *inv = invoice("1", 1);
    QVPayment *payment = make<QVPayment>("Payment");
    payment->setDate(platform::Date(12345));
    QVHistory::addInvoicePaymentReceivedRecord(inv, payment);
    ASSERT_EQ(inv->history().size(), 1);
    // The record takes the date of the payment and not the time at which it is made.
    EXPECT_EQ(inv->history().first()->date(), platform::Date(12345));
    EXPECT_EQ(inv->history().first()->invoiceHistoryType(), QVInvoiceHistoryTypePaymentReceived);

    try {
        // Without an invoice there is no context to create the record in. The exception is caught
        // by hand because its name and reason are checked too.
        QVHistory::addInvoicePaidRecord(nullptr);
        FAIL() << "no exception";
    } catch (const QVContextDatabaseException &e) {
        EXPECT_EQ(e.name(), QStringLiteral("QVContextDatabaseNoContext"));
        EXPECT_EQ(e.reason(), QStringLiteral("Context is nil"));
    }
}

TEST_F(PreferencesTest, ContextDataAccessDiffersWhereItShould)
{
    platform::Context *ctx = context.get();
    // Made in the opposite order to the one expected. Comparing while only ignoring case would put
    // client 10 first, since the character 1 sorts before 9; the expected list follows the
    // numbers.
    QVClient *c10 = make<QVClient>("Client");
    c10->setValueForKey(QStringLiteral("client 10"), QStringLiteral("fullName"));
    QVClient *c9 = make<QVClient>("Client");
    c9->setValueForKey(QStringLiteral("Client 9"), QStringLiteral("fullName"));
    EXPECT_EQ(QVContextDatabase::getClientsSortedByDisplayNameInContext(ctx), QList<QVClient *>({c9, c10}));

    QVCurrency *eur = currency("EUR");
    // With the same currency on both sides the amount comes back untouched: 1.005 keeps its third
    // decimal and is not rounded to cents.
    EXPECT_EQ(QVContextDatabase::getDecimalNumber(modeltest::dec("1.005"), eur, eur, ctx), modeltest::dec("1.005"));

    EXPECT_THROW(QVContextDatabase::getDefaultCurrencyInContext(nullptr), QVContextDatabaseException);
    EXPECT_THROW(QVContextDatabase::createHistoryInContext(nullptr), QVContextDatabaseException);

    // A context no open document owns: first template, no number, no sidebar.
    QVModelServices::setDocumentLookup({});
    // A number is ready in the settings, so a null identification below means that it was not
    // used, not that there was none to use.
    prefs->setNextInvoiceNumber(QStringLiteral("N-1"));
    doc.settings = prefs;
    const int refreshes = doc.sidebarRefreshes;
    QVInvoice *made = QVContextDatabase::createInvoiceInContext(ctx);
    EXPECT_TRUE(made->identification().isNull());
    EXPECT_EQ(templateName(made->relatedObject(QStringLiteral("template"))), QStringLiteral("Stock A"));
    EXPECT_EQ(doc.sidebarRefreshes, refreshes);
    // Turning undo registration off and on again must not mark the document as changed.
    const int changes = doc.changeCount;
    QVContextDatabase::disableUndoRegistrationInContext(ctx);
    QVContextDatabase::enableUndoRegistrationInContext(ctx);
    EXPECT_EQ(doc.changeCount, changes);

    // The groups are nested and the name given last wins. Each begin needs its own end, so two
    // ends follow.
    QVContextDatabase::beginUndoGroupingWithName(QStringLiteral("First"), ctx);
    QVContextDatabase::beginUndoGroupingWithName(QStringLiteral("Second"), ctx);
    EXPECT_EQ(context->undoManager()->undoActionName(), QStringLiteral("Second"));
    QVContextDatabase::endUndoGroupingInContext(ctx);
    QVContextDatabase::endUndoGroupingInContext(ctx);
}

// Every factory, with every field of every record it makes: the owner, the
// type, the date, and the one detail of its kind; every other field absent.
TEST_F(PreferencesTest, EveryHistoryFactoryFillsExactlyTheFieldsOfItsKind)
{
    using platform::Date;
    const Date now(1'700'000'000);
    // Records stamped with the current time can be compared exactly while this object holds the
    // clock still.
    platform::ScopedFixedClock clock(now);

    QVClient *client = make<QVClient>("Client");
    QVProject *project = make<QVProject>("Project");
    project->setClient(client);
    project->setStatus(2);
    project->setDueDate(Date(1'800'000'000));
    QVProject *bare = make<QVProject>("Project"); // no client, no due date
    // A new project starts with a due date, so it has to be cleared for the case without one.
    bare->setDueDate(std::nullopt);
    bare->setStatus(3);
    // This project appears only as a related project and never as an owner, so a factory that
    // mixed up the two links would fail. The invoice named other does the same for related
    // invoices.
    QVProject *source = make<QVProject>("Project");
    QVInvoice *inv = invoice("1", 1);
    inv->setClient(client);
    inv->setDate(Date(1'600'000'000));
    QVInvoice *other = invoice("2", 2);
    QVPayment *payment = make<QVPayment>("Payment");
    // Differs from the fixed clock and from the invoice's date, so a record that took its date
    // from the wrong place would show.
    payment->setDate(Date(1'650'000'000));

    // What one new record must hold. The links default to null and the optional values can be left
    // empty, so a row names just the detail of its kind and the comparison still proves the rest
    // absent.
    struct Record {
        qint64 type;
        Date date;
        std::optional<qint64> intValue;
        std::optional<Date> dateValue;
        platform::ManagedObject *relatedInvoice = nullptr;
        platform::ManagedObject *relatedPayment = nullptr;
        platform::ManagedObject *relatedProject = nullptr;
        platform::ManagedObject *relatedClient = nullptr;
    };
    struct Case {
        const char *factory;
        std::function<void()> call;
        // Exactly one of the two owners is set in each row. The null one is compared as well,
        // which proves that a record never hangs on both a project and an invoice.
        QVProject *projectOwner;
        QVInvoice *invoiceOwner;
        std::vector<Record> records; // in the order they are made
    };
    // The values in a row follow the fields of Record: type, date, number, date value, then the
    // related invoice, payment, project and client. Project and invoice types are numbered
    // separately, so 4 means a changed client on a project but a paid invoice on an invoice. The
    // row for all project records expects 4, 8 and 9 in that order; without a client the 4 drops
    // out, while the 9 remains with no date in it.
    const Case cases[] = {
        {"addProjectCreatedRecord", [&] { QVHistory::addProjectCreatedRecord(project); }, project, nullptr,
         {{1, now, {}, {}}}},
        {"addProjectClientChangedRecord", [&] { QVHistory::addProjectClientChangedRecord(project); }, project, nullptr,
         {{4, now, {}, {}, nullptr, nullptr, nullptr, client}}},
        {"addProjectClientChangedRecord without client", [&] { QVHistory::addProjectClientChangedRecord(bare); }, bare,
         nullptr, {{4, now, {}, {}}}},
        {"addProjectClientDeletedRecord", [&] { QVHistory::addProjectClientDeletedRecord(project); }, project, nullptr,
         {{5, now, {}, {}}}},
        {"addProjectInvoiceCreatedRecord", [&] { QVHistory::addProjectInvoiceCreatedRecord(project, other); }, project,
         nullptr, {{6, now, {}, {}, other}}},
        {"addProjectInvoiceDeletedRecord", [&] { QVHistory::addProjectInvoiceDeletedRecord(project); }, project, nullptr,
         {{7, now, {}, {}}}},
        {"addProjectStatusChangedRecord", [&] { QVHistory::addProjectStatusChangedRecord(project); }, project, nullptr,
         {{8, now, 2, {}}}},
        {"addProjectDueDateCahngedRecord", [&] { QVHistory::addProjectDueDateCahngedRecord(project); }, project, nullptr,
         {{9, now, {}, Date(1'800'000'000)}}},
        {"addProjectHistoryRecords", [&] { QVHistory::addProjectHistoryRecords(project); }, project, nullptr,
         {{4, now, {}, {}, nullptr, nullptr, nullptr, client}, {8, now, 2, {}}, {9, now, {}, Date(1'800'000'000)}}},
        {"addProjectHistoryRecords without client", [&] { QVHistory::addProjectHistoryRecords(bare); }, bare, nullptr,
         {{8, now, 3, {}}, {9, now, {}, {}}}},
        {"addInvoiceCreatedRecord", [&] { QVHistory::addInvoiceCreatedRecord(inv); }, nullptr, inv,
         {{1, now, {}, Date(1'600'000'000)}}},
        {"addInvoiceSentRecord", [&] { QVHistory::addInvoiceSentRecord(inv); }, nullptr, inv,
         {{2, now, {}, {}, nullptr, nullptr, nullptr, client}}},
        {"addInvoicePaymentReceivedRecord", [&] { QVHistory::addInvoicePaymentReceivedRecord(inv, payment); }, nullptr,
         inv, {{3, Date(1'650'000'000), {}, {}, nullptr, payment}}},
        {"addInvoicePaidRecord", [&] { QVHistory::addInvoicePaidRecord(inv); }, nullptr, inv, {{4, now, {}, {}}}},
        {"addInvoiceCreatedInProjectRecord", [&] { QVHistory::addInvoiceCreatedInProjectRecord(inv, source); }, nullptr,
         inv, {{5, now, {}, {}, nullptr, nullptr, source}}},
        {"addInvoiceAssignedToProjectRecord", [&] { QVHistory::addInvoiceAssignedToProjectRecord(inv, source); },
         nullptr, inv, {{6, now, {}, {}, nullptr, nullptr, source}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.factory);
        const auto history = [&] { return c.projectOwner ? c.projectOwner->history() : c.invoiceOwner->history(); };
        // The rows share their owners and the history keeps growing, so the records of one call
        // are found by comparing with a snapshot taken before it.
        const QList<QVHistory *> before = history();
        c.call();
        QList<QVHistory *> made;
        for (QVHistory *h : history()) {
            if (!before.contains(h))
                made.append(h);
        }
        // The expected records are listed in the order they are made. Sorting by object key
        // restores that order, which relies on later objects getting larger keys.
        std::sort(made.begin(), made.end(),
                  [](QVHistory *a, QVHistory *b) { return a->objectID().key() < b->objectID().key(); });
        // Asserted, since the loop below uses the same index for both lists and would read past
        // the end if too few records were made.
        ASSERT_EQ(made.size(), qsizetype(c.records.size()));
        for (size_t i = 0; i < c.records.size(); ++i) {
            const Record &want = c.records[i];
            QVHistory *got = made[qsizetype(i)];
            SCOPED_TRACE(i);
            EXPECT_EQ(got->type(), want.type);
            EXPECT_EQ(got->date(), want.date);
            EXPECT_EQ(got->intValue(), want.intValue);
            EXPECT_EQ(got->dateValue(), want.dateValue);
            EXPECT_EQ(got->project(), c.projectOwner);
            EXPECT_EQ(got->invoice(), c.invoiceOwner);
            EXPECT_EQ(got->relatedInvoice(), want.relatedInvoice);
            EXPECT_EQ(got->relatedPayment(), want.relatedPayment);
            EXPECT_EQ(got->relatedProject(), want.relatedProject);
            EXPECT_EQ(got->relatedClient(), want.relatedClient);
        }
    }
}
