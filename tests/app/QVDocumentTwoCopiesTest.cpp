// Two copies of the program on one file (each with its own controller and
// defaults, as two users' are), adding invoices and choosing how they look
// at the document at the same moments. The file, read alone afterwards,
// holds every invoice under a number of its own, a counter past all of
// them, and every save of real work; the user whose new invoice had to take
// another number is told which.

#include "tests/app/QVDocumentTestFixture.h"
#include "tests/journeys/FileAlone.h"

#include "bench/OutsideWritesRace.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/TypedValues.h"
#include "platform/ui/Alert.h"
#include "templates/FHTemplateClasses.h"

#include <QSet>

#include <memory>
#include <vector>

namespace {

class DocumentTwoCopies : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            told.append(alert.messageText() + u' ' + alert.informativeText());
            return int(platform::Alert::FirstButtonReturn);
        });
        FHTemplateClasses::registerWithDocumentModel();
    }
    void TearDown() override
    {
        if (otherController) {
            otherController->closeAllDocuments();
            settle();
        }
        otherController.reset();
        otherDefaults.reset();
        QVDocumentFixture::TearDown();
        platform::Alert::setResponderForTesting({});
        platform::Context::setFileValuesReadHookForTesting({});
    }

    // Both copies open on a reference document of `invoices` invoices, its
    // counter at `counter`, each looking at the file often.
    void openBoth(const QString &name, int invoices, const QString &counter)
    {
        path = dir.filePath(name);
        ASSERT_TRUE(benchdocument::writeReferenceDocument(path, invoices));
        ASSERT_TRUE(commitToFileElsewhere(
            path, QStringLiteral("UPDATE Preferences SET nextInvoiceNumber = '%1'").arg(counter).toUtf8()));
        first = open(path);
        ASSERT_NE(first, nullptr);
        if (!otherController) {
            otherDefaults =
                std::make_unique<platform::UserDefaults>(dir.filePath(QStringLiteral("other defaults.plist")));
            otherController = std::make_unique<platform::DocumentController>(
                [] { return std::make_unique<QVDocument>(); }, otherDefaults.get());
        }
        platform::StoreError error;
        second = qobject_cast<QVDocument *>(
            otherController->openDocumentWithContentsOfUrl(QUrl::fromLocalFile(path), true, &error));
        ASSERT_NE(second, nullptr) << error.message().toStdString();
        second->completeOpening();
        first->setWatchInterval(20);
        second->setWatchInterval(20);
        ASSERT_TRUE(bothSettled()) << "the copies did not settle after opening";
        ASSERT_EQ(first->preferences()->nextInvoiceNumber(), counter);
        ASSERT_EQ(second->preferences()->nextInvoiceNumber(), counter);
    }

    // Until both have taken the file's last state and have nothing of
    // their own left to write: a copy whose save another program's reading
    // holds out of the file shows itself edited until it is in (what the
    // file alone holds is read by rowsOnceFolded).
    bool bothSettled()
    {
        auto settled = [](QVDocument *copy) {
            platform::Context *context = copy ? copy->managedObjectContext() : nullptr;
            return context && copy->integrityKnown() && !copy->isUpdatingCache() && !context->hasChanges()
                && !context->fileChangedElsewhere() && !copy->isDocumentEdited();
        };
        return waitUntil([&] { return !first || !second || (settled(first) && settled(second)); }, 15000) && first
            && second;
    }

    // An invoice added as the Add button adds it, its proposed number then
    // confirmed as the invoice's Info view confirms it (the counter moves
    // on, outside the undo history).
    static QVInvoice *addInvoice(QVDocument *copy)
    {
        QVDatabase *database = copy->database();
        database->beginUndoGroupingWithName(QStringLiteral("Create Invoice"));
        QVInvoice *invoice = database->createInvoice();
        database->endUndoGrouping();
        if (!invoice)
            return nullptr;
        database->disableUndoRegistration();
        if (copy->preferences()->nextInvoiceNumber() == invoice->identification())
            copy->preferences()->increaseNextInvoiceNumber();
        database->enableUndoRegistration();
        return invoice;
    }

    // The rows `query` gives from the file alone once it holds what the
    // file with its log holds: the saves a copy makes just before it takes
    // the other copy's commit fold into the file on a thread of their own,
    // a moment after the window says saved. What the file alone holds at
    // the limit otherwise.
    QStringList rowsOnceFolded(const char *query)
    {
        QStringList alone;
        waitUntil([&] {
            alone = rowsOfFileAlone(path, dir.filePath(QStringLiteral("alone.qvdb")), query);
            return alone == rowsOfFileWithLog(path, query);
        }, 10000);
        return alone;
    }
    // The numbers of the file's invoices, read from the file alone.
    QStringList numbersInFile()
    {
        return rowsOnceFolded("SELECT identification FROM Invoice WHERE z_ent = "
                              "(SELECT id FROM zentity WHERE name = 'Invoice') ORDER BY z_pk");
    }
    QString counterInFile() { return rowsOnceFolded("SELECT nextInvoiceNumber FROM Preferences").value(0); }

    QString path;
    QPointer<QVDocument> first;
    QPointer<QVDocument> second;
    std::unique_ptr<platform::UserDefaults> otherDefaults;
    std::unique_ptr<platform::DocumentController> otherController;
    QStringList told;
};

// The numbers that appear more than once.
QStringList numbersTwice(const QStringList &numbers)
{
    QSet<QString> seen;
    QStringList repeated;
    for (const QString &number : numbers)
        if (seen.contains(number))
            repeated.append(number);
        else
            seen.insert(number);
    return repeated;
}

} // namespace

// Dozens of rounds of both copies adding invoices and saving close
// together, in every order the two users meet: one save right after the
// other, the later copy taking the earlier's commit first (saving its own
// on the way) and adding more after, or another program taking a number
// before both. The file, read alone after each round, never holds a number
// twice, its counter stands past every number handed out, both windows show
// the file's numbers, and each number given anew is told to the copy's
// user.
TEST_F(DocumentTwoCopies, InvoicesAddedAtOnceInTwoCopiesNeverShareANumber)
{
    openBoth(QStringLiteral("rounds.qvdb"), 20, QStringLiteral("2020/00501"));
    if (HasFatalFailure())
        return;
    enum class Meeting {
        // The later copy saves right after the earlier, before it looks.
        BackToBack,
        // The later copy takes the earlier's commit by itself first.
        TakesCommitFirst,
        // As above, then adds one more invoice before it saves.
        AddsAfterTaking,
        // Another program adds an invoice under the number both copies
        // proposed first, before either saves.
        AnotherProgramFirst,
    };
    struct Round {
        int byFirst;
        int bySecond;
        bool firstSavesFirst;
        Meeting meeting;
    };
    // Every meeting in both orders, with one to three invoices a copy,
    // several times over.
    std::vector<Round> rounds;
    for (int i = 0; i < 32; ++i)
        rounds.push_back({1 + (i / 8) % 3, 1 + (i / 2) % 2, (i / 4) % 2 == 0, Meeting(i % 4)});
    QStringList numbers = numbersInFile();
    qsizetype expected = numbers.size();
    QStringList renumberedUntold;
    for (size_t r = 0; r < rounds.size(); ++r) {
        const Round &round = rounds[r];
        SCOPED_TRACE(testing::Message() << "round " << r << ": " << round.byFirst << " and " << round.bySecond
                                        << (round.firstSavesFirst ? ", the first saving first" : ", the second saving first")
                                        << ", meeting " << int(round.meeting));
        ASSERT_TRUE(first && second);
        QVDocument *earlier = round.firstSavesFirst ? first.data() : second.data();
        QVDocument *later = round.firstSavesFirst ? second.data() : first.data();
        QStringList proposed;
        auto add = [&proposed](QVDocument *copy) {
            QVInvoice *invoice = addInvoice(copy);
            if (invoice)
                proposed.append(invoice->identification());
            return invoice != nullptr;
        };
        for (int i = 0; i < round.byFirst; ++i)
            ASSERT_TRUE(add(first));
        for (int i = 0; i < round.bySecond; ++i)
            ASSERT_TRUE(add(second));
        expected += round.byFirst + round.bySecond;
        if (round.meeting == Meeting::AnotherProgramFirst) {
            ASSERT_TRUE(commitToFileElsewhere(
                path, QStringLiteral("INSERT INTO Invoice(z_pk, z_ent, z_opt, identification) SELECT max(z_pk) + 1, "
                                     "(SELECT id FROM zentity WHERE name = 'Invoice'), 1, '%1' FROM Invoice")
                          .arg(proposed.first())
                          .toUtf8()));
            ++expected;
        }
        const qsizetype toldBefore = told.size();
        const quint64 followedBefore = later->followedInPlace() + later->readAgainWhole();
        platform::StoreError error;
        ASSERT_TRUE(earlier->save(&error)) << error.message().toStdString();
        if (round.meeting == Meeting::TakesCommitFirst || round.meeting == Meeting::AddsAfterTaking) {
            ASSERT_TRUE(waitUntil([&] {
                return !later || later->followedInPlace() + later->readAgainWhole() > followedBefore;
            }, 15000)) << "the later copy did not take the earlier's commit";
            ASSERT_TRUE(later);
        }
        if (round.meeting == Meeting::AddsAfterTaking) {
            ASSERT_TRUE(add(later));
            ++expected;
        }
        ASSERT_TRUE(later->save(&error)) << error.message().toStdString();
        ASSERT_TRUE(bothSettled()) << "the copies did not settle on the file's state";
        const QStringList before = numbers;
        numbers = numbersInFile();
        ASSERT_EQ(numbers.size(), expected) << "invoices are missing from the file";
        ASSERT_TRUE(numbersTwice(numbers).isEmpty())
            << "numbers handed to two invoices: " << numbersTwice(numbers).join(QStringLiteral(", ")).toStdString();
        const QString counter = counterInFile();
        for (const QString &number : numbers) {
            const std::optional<int> order = QVPreferences::compareInvoiceNumbers(number, counter);
            ASSERT_TRUE(order && *order < 0)
                << number.toStdString() << " is not before the file's counter " << counter.toStdString();
        }
        // A number a save gave anew (none proposed it) is told once the
        // save is over.
        QStringList givenAnew;
        for (const QString &number : numbers)
            if (!before.contains(number) && !proposed.contains(number))
                givenAnew.append(number);
        // Both copies proposed from the same counter: the later copy's
        // numbers were taken first every round.
        ASSERT_TRUE(waitUntil([&] { return told.size() > toldBefore; }, 5000))
            << "the copy whose numbers were taken first was not told";
        const QString said = told.mid(toldBefore).join(u'\n');
        EXPECT_TRUE(said.contains(QStringLiteral("given to another invoice first"))
                    || said.contains(QStringLiteral("given to other invoices first")))
            << said.toStdString();
        for (const QString &number : std::as_const(givenAnew))
            if (!said.contains(number))
                renumberedUntold.append(number);
        // What each window shows of its invoices' numbers is what the file
        // holds.
        QStringList inFile = numbers;
        inFile.sort();
        for (QVDocument *copy : {first.data(), second.data()}) {
            QStringList shown;
            for (QVInvoice *invoice : copy->database()->getInvoices())
                if (!invoice->isDeleted() && invoice->entity()->name() == u"Invoice")
                    shown.append(invoice->identification());
            shown.sort();
            EXPECT_EQ(shown, inFile) << (copy == first ? "the first" : "the second") << " copy shows other numbers";
        }
    }
    EXPECT_TRUE(renumberedUntold.isEmpty())
        << "invoices saved under numbers nobody was told of: " << renumberedUntold.join(u' ').toStdString();
}

// A copy that made fewer invoices, saving last, leaves the counter where
// the other copy's save put it, or later: never behind a number handed out.
// Its new invoice kept (and renumbered past the other's) or deleted again
// before the save (its counter moved on all the same).
TEST_F(DocumentTwoCopies, ACopyThatMadeFewerInvoicesNeverMovesTheCounterBack)
{
    struct Case {
        bool secondKeepsItsInvoice;
        const char *counter;
    };
    for (const Case &each : {Case{true, "INV-0102"}, Case{false, "INV-0101"}}) {
        SCOPED_TRACE(each.secondKeepsItsInvoice ? "kept" : "deleted");
        openBoth(QStringLiteral("counter %1.qvdb").arg(each.secondKeepsItsInvoice), 10, QStringLiteral("INV-0098"));
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(addInvoice(first), nullptr);
        QVInvoice *fewer = addInvoice(second);
        ASSERT_NE(fewer, nullptr);
        if (!each.secondKeepsItsInvoice)
            second->managedObjectContext()->deleteObject(fewer);
        ASSERT_EQ(second->preferences()->nextInvoiceNumber(), QStringLiteral("INV-0099"));
        platform::StoreError error;
        ASSERT_TRUE(first->save(&error)) << error.message().toStdString();
        ASSERT_TRUE(second->save(&error)) << error.message().toStdString();
        ASSERT_TRUE(bothSettled());
        const QStringList numbers = numbersInFile();
        EXPECT_TRUE(numbersTwice(numbers).isEmpty()) << numbersTwice(numbers).join(QStringLiteral(", ")).toStdString();
        for (const char *number : {"INV-0098", "INV-0099", "INV-0100"})
            EXPECT_TRUE(numbers.contains(QString::fromLatin1(number)))
                << number << " is not in the file alone, which holds " << numbers.join(u' ').toStdString();
        EXPECT_EQ(numbers.contains(QStringLiteral("INV-0101")), each.secondKeepsItsInvoice);
        const QString counter = QString::fromLatin1(each.counter);
        EXPECT_EQ(counterInFile(), counter) << "the counter went back behind a number handed out";
        EXPECT_EQ(first->preferences()->nextInvoiceNumber(), counter);
        EXPECT_EQ(second->preferences()->nextInvoiceNumber(), counter);
        otherController->closeAllDocuments();
        controller->closeAllDocuments();
        settle();
    }
}

// How each user looks at the document, chosen differently in the two copies
// beside real work in each: both saves go in, the file keeps the last
// save's choice, and the copy that saved first, with nothing left to save,
// takes it from the file.
TEST_F(DocumentTwoCopies, AViewSettingChosenDifferentlyNeverRefusesASaveOfRealWork)
{
    openBoth(QStringLiteral("views.qvdb"), 5, QStringLiteral("1"));
    if (HasFatalFailure())
        return;
    // Choices a copy keeps as text or as data; the screens on show read
    // neither, so that what a copy shows is its value alone.
    struct Setting {
        const char *key;
        QVariant firstChoice;
        QVariant secondChoice;
    };
    const Setting settings[] = {
        {"windowFrame", QStringLiteral("{{10, 20}, {800, 600}}"), QStringLiteral("{{30, 40}, {1024, 700}}")},
        {"recurringTableColumns", QByteArray("first copy's columns"), QByteArray("second copy's columns")},
    };
    for (const Setting &setting : settings) {
        SCOPED_TRACE(setting.key);
        ASSERT_TRUE(first && second);
        const QString key = QString::fromLatin1(setting.key);
        first->setSettingsValueWithoutUndo(setting.firstChoice, key);
        second->setSettingsValueWithoutUndo(setting.secondChoice, key);
        const QString firstClient = QStringLiteral("First Co %1").arg(key);
        const QString secondClient = QStringLiteral("Second Co %1").arg(key);
        QVClient *one = first->database()->createClient();
        ASSERT_NE(one, nullptr);
        one->setCompanyValue(firstClient);
        QVClient *other = second->database()->createClient();
        ASSERT_NE(other, nullptr);
        other->setCompanyValue(secondClient);
        platform::StoreError error;
        EXPECT_TRUE(first->save(&error)) << error.message().toStdString();
        EXPECT_TRUE(second->save(&error)) << "a view setting refused a save of real work: "
                                          << error.message().toStdString();
        EXPECT_TRUE(bothSettled());
        for (const QString &company : {firstClient, secondClient})
            EXPECT_EQ(rowsOnceFolded(QStringLiteral("SELECT count(*) FROM Client WHERE company = '%1'")
                                         .arg(company)
                                         .toUtf8()
                                         .constData())
                          .value(0),
                      QStringLiteral("1"))
                << company.toStdString();
        const QString last = setting.secondChoice.toString();
        EXPECT_EQ(rowsOnceFolded(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM Preferences").arg(key).toUtf8().constData())
                      .value(0),
                  last)
            << "the file does not hold the last save's choice";
        EXPECT_EQ(second->settingsValueForKeyPath(key).toString(), last);
        EXPECT_TRUE(waitUntil([&] { return first && first->settingsValueForKeyPath(key).toString() == last; }, 5000))
            << "the copy that saved first does not show the file's choice";
    }
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
}

// The counter the program moves on gives way to nobody, but one the user
// types over another copy's counter, taken by the window meanwhile, is the
// user's: that save is refused and the file keeps the other copy's counter
// until the user decides.
TEST_F(DocumentTwoCopies, ACounterTypedOverAnotherCopysIsRefusedWhereOneWorkedOutGoesIn)
{
    struct Case {
        const char *name;
        bool typedOver;
    };
    for (const Case &each : {Case{"typed over", true}, Case{"worked out", false}}) {
        SCOPED_TRACE(each.name);
        openBoth(QStringLiteral("counter %1.qvdb").arg(QString::fromLatin1(each.name)), 3, QStringLiteral("INV-0098"));
        if (HasFatalFailure())
            return;
        second->preferences()->setNextInvoiceNumber(QStringLiteral("INV-0200"));
        platform::StoreError error;
        ASSERT_TRUE(second->save(&error)) << error.message().toStdString();
        ASSERT_TRUE(bothSettled());
        ASSERT_EQ(first->preferences()->nextInvoiceNumber(), QStringLiteral("INV-0200"));
        {
            platform::TypedValues typed(first->preferences(), each.typedOver);
            if (each.typedOver)
                platform::Context::beginTypedOverChange();
            first->preferences()->setNextInvoiceNumber(QStringLiteral("INV-0300"));
            if (each.typedOver)
                platform::Context::endTypedOverChange();
        }
        const bool saved = first->save(&error);
        EXPECT_EQ(saved, !each.typedOver) << error.message().toStdString();
        EXPECT_EQ(counterInFile(), QString::fromLatin1(each.typedOver ? "INV-0200" : "INV-0300"))
            << "the file does not hold the counter it should";
        EXPECT_EQ(first->preferences()->nextInvoiceNumber(), QStringLiteral("INV-0300")) << "the typing was lost";
        first->managedObjectContext()->rollback();
        otherController->closeAllDocuments();
        controller->closeAllDocuments();
        settle();
    }
}

// A save right after another writer's commit looks in the file for the
// numbers of its own new invoices alone: where none is taken it reads no
// other invoice's row, however many the file holds, and keeps their numbers.
TEST_F(DocumentTwoCopies, ASaveAfterAnotherWritersCommitReadsOnlyItsNewInvoicesNumbers)
{
    openBoth(QStringLiteral("reads.qvdb"), 200, QStringLiteral("9001"));
    if (HasFatalFailure())
        return;
    // The save, not the watch, meets the other program's commit.
    first->setWatchInterval(0);
    ASSERT_TRUE(commitToFileElsewhere(
        path, "UPDATE Client SET company = 'Elsewhere Co' WHERE z_pk = (SELECT min(z_pk) FROM Client)"));
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(addInvoice(first), nullptr);
    qsizetype invoiceReads = 0;
    qsizetype invoiceRows = 0;
    platform::Context::setFileValuesReadHookForTesting(
        [&](const platform::EntityDescription *entity, qsizetype rows) {
            if (entity && entity->name() == u"Invoice") {
                ++invoiceReads;
                invoiceRows += rows;
            }
        });
    platform::StoreError error;
    ASSERT_TRUE(first->save(&error)) << error.message().toStdString();
    platform::Context::setFileValuesReadHookForTesting({});
    EXPECT_GT(invoiceReads, 0) << "the save did not look at the file's numbers after another writer's commit";
    EXPECT_EQ(invoiceRows, 0) << "the save read " << invoiceRows
                              << " invoices' numbers from the file where its new invoices' numbers were free";
    first->setWatchInterval(20);
    ASSERT_TRUE(bothSettled()) << "the copies did not settle on the file's state";
    const QStringList numbers = numbersInFile();
    for (const char *number : {"9001", "9002"})
        EXPECT_EQ(numbers.count(QString::fromLatin1(number)), 1) << number;
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
}

// A number given anew is free among every number of the file, also those
// past the file's counter (typed by hand in another copy): a save whose new
// invoice's number was taken looks at them all.
TEST_F(DocumentTwoCopies, ANumberGivenAnewIsFreeAmongEveryNumberOfTheFile)
{
    openBoth(QStringLiteral("typed.qvdb"), 20, QStringLiteral("9001"));
    if (HasFatalFailure())
        return;
    // The first copy's user types the counter's next number for one invoice
    // (the counter stays), then adds one as usual (the counter's own number).
    QVInvoice *typed = first->database()->createInvoice();
    ASSERT_NE(typed, nullptr);
    typed->setIdentification(QStringLiteral("9002"));
    ASSERT_NE(addInvoice(first), nullptr);
    QVInvoice *clashing = addInvoice(second);
    ASSERT_NE(clashing, nullptr);
    ASSERT_EQ(clashing->identification(), QStringLiteral("9001"));
    platform::StoreError error;
    ASSERT_TRUE(first->save(&error)) << error.message().toStdString();
    ASSERT_TRUE(second->save(&error)) << error.message().toStdString();
    ASSERT_TRUE(bothSettled()) << "the copies did not settle on the file's state";
    const QStringList numbers = numbersInFile();
    EXPECT_TRUE(numbersTwice(numbers).isEmpty())
        << "numbers handed to two invoices: " << numbersTwice(numbers).join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(numbers.contains(QStringLiteral("9003"))) << numbers.join(u' ').toStdString();
}

// A number the save itself frees (an invoice of the window's deleted, or
// given another number, in the same save) is no other writer's: a new
// invoice keeps it, and nobody is told, also where another program wrote
// meanwhile and the save looks in the file.
TEST_F(DocumentTwoCopies, ANumberTheSaveItselfFreesStaysWithTheNewInvoice)
{
    openBoth(QStringLiteral("freed.qvdb"), 20, QStringLiteral("2020/00501"));
    if (HasFatalFailure())
        return;
    platform::StoreError error;
    // A save of the window's first: the check of the next is the other
    // program's doing, not the context's first save.
    first->preferences()->setInfoCompany(QStringLiteral("Before Co"));
    ASSERT_TRUE(first->save(&error)) << error.message().toStdString();
    ASSERT_TRUE(bothSettled());
    // The save, not the watch, meets the other program's commit.
    first->setWatchInterval(0);
    ASSERT_TRUE(commitToFileElsewhere(
        path, "UPDATE Client SET company = 'Elsewhere Co' WHERE z_pk = (SELECT min(z_pk) FROM Client)"));
    QVInvoice *deleted = nullptr;
    QVInvoice *renamed = nullptr;
    for (QVInvoice *invoice : first->database()->getInvoices()) {
        if (invoice->identification() == u"2020/00020")
            deleted = invoice;
        else if (invoice->identification() == u"2020/00019")
            renamed = invoice;
    }
    ASSERT_TRUE(deleted && renamed);
    first->managedObjectContext()->deleteObject(deleted);
    renamed->setIdentification(QStringLiteral("2020/00600"));
    for (const char *number : {"2020/00020", "2020/00019"}) {
        QVInvoice *invoice = first->database()->createInvoice();
        ASSERT_NE(invoice, nullptr);
        invoice->setIdentification(QString::fromLatin1(number));
    }
    ASSERT_TRUE(first->save(&error)) << error.message().toStdString();
    first->setWatchInterval(20);
    ASSERT_TRUE(bothSettled()) << "the copies did not settle on the file's state";
    const QStringList numbers = numbersInFile();
    for (const char *number : {"2020/00019", "2020/00020", "2020/00600"})
        EXPECT_EQ(numbers.count(QString::fromLatin1(number)), 1)
            << number << " in the file alone: " << numbers.join(u' ').toStdString();
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
}
