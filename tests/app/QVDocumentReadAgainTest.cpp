// The file read again as a whole (a change of its tables, a commit the log
// cannot tell): until the window has the new state to paint it goes on
// painting the state before, never screens emptied for the reading, and
// afterwards it shows the same screen at the same scroll position with the
// same invoice selected.

#include "CommitsBeforeStoreWork.h"
#include "bench/GeneratedDocument.h"
#include "tests/app/QVDocumentTestFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "controls/QVPopUpButton.h"
#include "kit/QVTableView.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "platform/foundation/WorkPool.h"
#include "platform/store/Connection.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/StoreWorkPanel.h"
#include "platform/ui/TabView.h"
#include "screens/invoices/QVConvertedTotals.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoiceSearchKeys.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

class DocumentReadAgain : public QVDocumentFixture {
protected:
    // The document at `path` in its window, its opening's check answered
    // and its totals worked out, its watch off; null when it did not open.
    QPointer<QVDocument> openSettled(const QString &path)
    {
        QPointer<QVDocument> document = open(path);
        if (!document)
            return nullptr;
        document->setWatchInterval(0);
        waitUntilSettled(document);
        settle();
        return document;
    }
    // Another program changes the file's tables, which the window can take
    // only by reading the file again whole; true once it has, the watch off
    // again.
    ::testing::AssertionResult changeTablesElsewhere(const QPointer<QVDocument> &document, const QString &path)
    {
        const quint64 readBefore = document->readAgainWhole();
        if (!commitToFileElsewhere(path, "CREATE TABLE elsewhere(x)"))
            return ::testing::AssertionFailure() << "the other program could not change the file";
        document->setWatchInterval(1);
        if (!waitUntil([&] { return !document || (document->readAgainWhole() != readBefore && holdsTheFile(document)); })
            || !document)
            return ::testing::AssertionFailure() << "the window did not read the file again";
        document->setWatchInterval(0);
        return ::testing::AssertionSuccess();
    }
    // The state the window shows holds every commit of the file's. Told by
    // the state itself, never by the context's address: the context of a
    // reading is often made where the one before was just freed.
    static bool holdsTheFile(const QPointer<QVDocument> &document)
    {
        return document && document->managedObjectContext() && !document->managedObjectContext()->fileChangedElsewhere();
    }
};

// Notes, at every paint of the grid's header or of the grid, the header's
// text and how many cards the grid holds.
class GridPaints : public QObject {
public:
    explicit GridPaints(QVInvoiceGridView *grid) : m_grid(grid)
    {
        grid->installEventFilter(this);
        grid->title()->installEventFilter(this);
    }
    QStringList headers;
    QList<qsizetype> cards;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !m_grid)
            return false;
        if (watched == m_grid->title())
            headers.append(m_grid->title()->text());
        else
            cards.append(m_grid->displayedInvoices(false).size());
        return false;
    }

private:
    QPointer<QVInvoiceGridView> m_grid;
};

// How many invoices the file holds, read with plain SQL; -1 when it does
// not read.
qint64 invoicesInFile(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *s = nullptr;
    qint64 count = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT count(*) FROM Invoice", -1, &s, nullptr) == SQLITE_OK
        && sqlite3_step(s) == SQLITE_ROW)
        count = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return count;
}

// A new invoice of the document's, numbered, with one line of 3 x 12.50.
void addNumberedInvoice(QVDocument *document, const QString &number)
{
    QVInvoice *invoice = document->database()->createInvoice();
    invoice->setIdentification(number);
    QVMaterial *material = document->database()->createMaterial();
    material->setPrice(platform::Decimal::fromParts(1250, -2));
    material->setQuantity(platform::Decimal(3));
    material->setInvoice(invoice);
}

// The numbers of the invoices the document's window holds, sorted.
QStringList numbersOfInvoicesShown(QVDocument *document)
{
    QStringList numbers;
    for (const QVInvoice *invoice : QVContextDatabase::getInvoicesInContext(document->managedObjectContext()))
        numbers.append(invoice->identification());
    numbers.sort();
    return numbers;
}

} // namespace

TEST_F(DocumentReadAgain, TheWindowPaintsTheStateBeforeUntilTheNewOneAndKeepsItsPlace)
{
    // Small, and large enough that the header's figures are read on a
    // thread of their own.
    for (const int invoices : {120, 4000}) {
        SCOPED_TRACE(invoices);
        const QString path = dir.filePath(QStringLiteral("read-again-%1.qvdb").arg(invoices));
        ASSERT_TRUE(benchdocument::writeReferenceDocument(path, invoices));
        QVDocument *document = open(path);
        ASSERT_NE(document, nullptr);
        document->setWatchInterval(0);
        waitUntilSettled(document, 20000);
        settle();
        QVInvoiceGridView *grid = document->invoicesController()->gridView();
        ASSERT_NE(grid, nullptr);
        platform::ScrollView *scroll = platform::ScrollView::enclosingScrollView(grid);
        ASSERT_NE(scroll, nullptr);
        grid->selectIndex(7);
        settle();
        scroll->contentView()->scrollToPoint(QPointF(0, 900));
        settle();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        const double scrolledTo = scroll->documentVisibleRect().y();
        ASSERT_GT(scrolledTo, 0);
        const std::optional<QList<QVInvoice *>> selected = document->invoicesController()->selectedInvoices();
        ASSERT_TRUE(selected && selected->size() == 1);
        const qint64 selectedKey = selected->first()->objectID().key();
        const QString before = grid->title()->text();
        const qsizetype cardsBefore = grid->displayedInvoices(false).size();
        ASSERT_GT(cardsBefore, 0);

        GridPaints paints(grid);
        platform::StoreError error;
        ASSERT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
        // Until everything the reading set going is done.
        QElapsedTimer waited;
        waited.start();
        while ((document->isUpdatingCache() || waited.elapsed() < 300) && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        grid = document->invoicesController()->gridView();
        ASSERT_NE(grid, nullptr);
        grid->title()->repaint();
        const QString after = grid->title()->text();
        EXPECT_EQ(after, before);
        for (const QString &painted : std::as_const(paints.headers))
            EXPECT_TRUE(painted == before || painted == after) << "painted: " << painted.toStdString();
        for (const qsizetype shown : std::as_const(paints.cards))
            EXPECT_EQ(shown, cardsBefore) << "a paint of the grid with another number of cards";
        const std::optional<QList<QVInvoice *>> selectedAfter = document->invoicesController()->selectedInvoices();
        ASSERT_TRUE(selectedAfter && selectedAfter->size() == 1);
        EXPECT_EQ(selectedAfter->first()->objectID().key(), selectedKey);
        scroll = platform::ScrollView::enclosingScrollView(grid);
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->documentVisibleRect().y(), scrolledTo);
        closeWindow(document);
        settle();
    }
}

TEST_F(DocumentReadAgain, ARevertWritesNothingItLetsGoWhileTheTotalsWorkOnDuringTheReading)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    addNumberedInvoice(document, QStringLiteral("SAVED-1"));
    saveAs(document, QStringLiteral("revert-totals.qvdb"));
    waitUntil([&document] { return !document->isUpdatingCache(); }, 10000);
    settle();

    // Not saved: its totals are queued as the revert starts, and worked out
    // while the file is read (the window answers meanwhile).
    addNumberedInvoice(document, QStringLiteral("UNSAVED-1"));
    document->managedObjectContext()->processPendingChanges();
    std::atomic<bool> released{false};
    platform::StoreWorkPanel::setWorkGateForTesting([&released] {
        QElapsedTimer waited;
        waited.start();
        while (!released.load() && waited.elapsed() < 5000)
            QThread::msleep(10);
    });
    const auto ungate = qScopeGuard([] { platform::StoreWorkPanel::setWorkGateForTesting({}); });
    QTimer::singleShot(300, document, [&released] { released = true; });
    platform::StoreError error;
    ASSERT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
    released = true;
    QElapsedTimer settling;
    settling.start();
    while ((document->isUpdatingCache() || settling.elapsed() < 300) && settling.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    settle();

    EXPECT_EQ(numbersOfInvoicesShown(document), QStringList{QStringLiteral("SAVED-1")}) << "the revert showed a change it let go";
    EXPECT_FALSE(document->isDocumentEdited());
    closeWindow(document);
    settle();

    // Nor does the file hold it.
    QVDocument *again = open(dir.filePath(QStringLiteral("revert-totals.qvdb")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(count(again, QStringLiteral("Invoice")), 1) << "the file holds a change the revert let go";
    closeWindow(again);
    settle();
}

// A revert has the store in hand from its first step, the reading of the
// file, on: the totals of an invoice made just before it, queued to be
// worked out as the event loop next runs, wait for the revert instead of
// saving the invoice into the file while it is read (the reading would take
// it for the file's own, and the revert would bring back what it let go).
TEST_F(DocumentReadAgain, ARevertHoldsTheTotalsWorkFromItsFirstStep)
{
    QPointer<QVDocument> document = newDocument();
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    addNumberedInvoice(document, QStringLiteral("SAVED-1"));
    const QString path = saveAs(document, QStringLiteral("revert-first-step.qvdb"));
    ASSERT_TRUE(waitUntil([&document] { return !document || !document->isUpdatingCache(); }))
        << "the totals' work after Save As did not end";
    ASSERT_TRUE(document);
    settle();

    // Its totals are queued for the event loop's next turn, which is the
    // revert's reading.
    addNumberedInvoice(document, QStringLiteral("UNSAVED-1"));
    document->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(document->isUpdatingCache()) << "nothing of the totals was queued";
    // Every commit from the revert's start until its reading begins is
    // counted; the reading begins once everything queued before it has had
    // its turn on the window's thread.
    CommitsBeforeStoreWork commits;
    platform::StoreError error;
    commits.start();
    ASSERT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
    commits.stop();
    ASSERT_TRUE(document);
    EXPECT_TRUE(commits.turnTaken()) << "the window's thread took no turn while the file was read";
    EXPECT_EQ(commits.commits(), 0) << "the totals' work saved into the file while the revert read it";
    ASSERT_TRUE(waitUntil([&document] { return !document || !document->isUpdatingCache(); }))
        << "the totals' work after the revert did not end";
    ASSERT_TRUE(document);
    settle();
    EXPECT_EQ(numbersOfInvoicesShown(document), QStringList{QStringLiteral("SAVED-1")}) << "the revert brought back an invoice it let go";
    EXPECT_FALSE(document->isDocumentEdited());
    closeWindow(document);
    settle();
    EXPECT_EQ(invoicesInFile(path), 1) << "the file holds an invoice the revert let go";
}

namespace {

class DocumentCopyChecked : public QVDocumentFixture {};

} // namespace

// Save As checks its copy while the window answers: an invoice made
// meanwhile has its totals worked out, and that work saves nothing into
// the file the copy was taken of. The invoice goes on with the document
// into the copy, unsaved, and the next save writes it there.
TEST_F(DocumentCopyChecked, TheTotalsWorkSavesNothingWhileACopyIsChecked)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    addNumberedInvoice(document, QStringLiteral("SAVED-1"));
    const QString first = saveAs(document, QStringLiteral("checked-from.qvdb"));
    waitUntil([&document] { return !document->isUpdatingCache(); }, 10000);
    settle();
    ASSERT_EQ(invoicesInFile(first), 1);

    // The copy's check is held until the totals of the invoice made
    // meanwhile have had their time.
    std::atomic<bool> checking{false};
    std::atomic<bool> released{false};
    platform::StoreWorkPanel::setWorkGateForTesting([&checking, &released] {
        checking = true;
        QElapsedTimer waited;
        waited.start();
        while (!released.load() && waited.elapsed() < 5000)
            QThread::msleep(10);
    });
    const auto ungate = qScopeGuard([] { platform::StoreWorkPanel::setWorkGateForTesting({}); });
    QPointer<QVDocument> guard(document);
    bool made = false;
    QElapsedTimer sinceMade;
    QTimer meanwhile;
    meanwhile.setInterval(10);
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        if (!checking.load() || !guard || released.load())
            return;
        if (!made) {
            addNumberedInvoice(document, QStringLiteral("MEANWHILE-1"));
            guard->managedObjectContext()->processPendingChanges();
            made = true;
            sinceMade.start();
            return;
        }
        if (sinceMade.elapsed() > 400 && !guard->isUpdatingCache())
            released = true;
    });
    meanwhile.start();
    const QString second = saveAs(document, QStringLiteral("checked-to.qvdb"));
    meanwhile.stop();
    released = true;
    ASSERT_TRUE(guard);
    ASSERT_TRUE(made) << "nothing was made while the copy was checked";
    QElapsedTimer settling;
    settling.start();
    while ((document->isUpdatingCache() || settling.elapsed() < 300) && settling.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    settle();

    EXPECT_EQ(invoicesInFile(first), 1) << "the file the copy was taken of took a save while the copy was checked";
    EXPECT_EQ(document->filePath(), second);
    EXPECT_EQ(numbersOfInvoicesShown(document), (QStringList{QStringLiteral("MEANWHILE-1"), QStringLiteral("SAVED-1")}));
    platform::StoreError error;
    EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
    EXPECT_EQ(invoicesInFile(second), 2) << "the invoice made while the copy was checked is not in the copy";
    closeWindow(document);
    settle();
}

// Save As writes its copy on a thread of its own, as it checks it: no step
// of the copy runs on the window's thread, whatever the file's length.
TEST_F(DocumentCopyChecked, SaveAsWritesItsCopyOffTheWindowsThread)
{
    const QString path = dir.filePath(QStringLiteral("copied.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 1500));
    // Longer than a step of the copy, so that the copy takes several.
    ASSERT_GT(QFileInfo(path).size(), 2 * platform::Connection::CopyStepPages * 4096);
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    waitUntilSettled(document, 20000);
    ASSERT_TRUE(document);
    settle();

    static std::atomic<int> onWindowsThread{0};
    static std::atomic<int> elsewhere{0};
    static const QThread *windowsThread = nullptr;
    onWindowsThread = 0;
    elsewhere = 0;
    windowsThread = QThread::currentThread();
    platform::Connection::setBetweenCopySteps([] {
        if (QThread::currentThread() == windowsThread)
            ++onWindowsThread;
        else
            ++elsewhere;
    });
    const auto unhook = qScopeGuard([] { platform::Connection::setBetweenCopySteps({}); });
    const QString copy = saveAs(document, QStringLiteral("copied as.qvdb"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->filePath(), copy);
    EXPECT_EQ(onWindowsThread.load(), 0) << "steps of the copy ran on the window's thread";
    EXPECT_GE(elsewhere.load(), 1) << "the copy took no steps on a thread of its own";
    EXPECT_EQ(invoicesInFile(copy), invoicesInFile(path));
    closeWindow(document);
    settle();
}

// The file read again lets go of the objects of the state before without
// the window waiting for them: they are freed on a thread of their own.
TEST_F(DocumentReadAgain, TheObjectsOfTheStateBeforeAreFreedOffTheWindowsThread)
{
    const QString path = dir.filePath(QStringLiteral("freed.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 120));
    QPointer<QVDocument> document = openSettled(path);
    ASSERT_TRUE(document);
    QElapsedTimer waited;
    waited.start();

    static std::atomic<qsizetype> freedElsewhere{0};
    static std::atomic<qsizetype> freedOnWindowsThread{0};
    static const QThread *windowsThread = nullptr;
    freedElsewhere = 0;
    freedOnWindowsThread = 0;
    windowsThread = QThread::currentThread();
    platform::Context::setObjectsFreedMeanwhileHookForTesting([](const std::vector<platform::ManagedObject *> &objects) {
        (QThread::currentThread() == windowsThread ? freedOnWindowsThread : freedElsewhere) += qsizetype(objects.size());
    });
    const auto unhook = qScopeGuard([] { platform::Context::setObjectsFreedMeanwhileHookForTesting({}); });
    platform::StoreError error;
    ASSERT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
    ASSERT_TRUE(document);
    waited.restart();
    while (freedElsewhere.load() < 120 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_GE(freedElsewhere.load(), 120) << "the invoices of the state before were not freed on a thread of their own";
    EXPECT_EQ(freedOnWindowsThread.load(), 0) << "objects of the state before were freed on the window's thread";
    closeWindow(document);
    settle();
}

// The objects of the state before are handed to the thread that frees them
// only once the change of state is over and the window shows the new one:
// never from inside the revert, while a screen, the open invoice's lines or
// the field typed in may still hold one of them.
TEST_F(DocumentReadAgain, TheObjectsOfTheStateBeforeAreFreedOnlyOnceTheWindowShowsTheNewState)
{
    const QString path = dir.filePath(QStringLiteral("let-go.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 20));
    QPointer<QVDocument> document = openSettled(path);
    ASSERT_TRUE(document);
    QElapsedTimer waited;
    waited.start();
    document->groupsController()->selectInvoices();
    QVInvoice *invoice = document->database()->getInvoices().value(0);
    ASSERT_NE(invoice, nullptr);
    document->invoicesController()->switchToInvoiceInfoView(invoice);
    settle();
    ASSERT_EQ(document->invoicesController()->openInvoice(), invoice);

    // Whether the revert is still under way, and what each hand-off met.
    bool reverting = false;
    int handedOver = 0;
    QStringList met;
    platform::Document::setObjectsLetGoHookForTesting([&](platform::Document *from, qsizetype) {
        if (from != document)
            return;
        ++handedOver;
        if (reverting)
            met.append(QStringLiteral("handed over inside the revert"));
        const QVInvoice *shown = document->invoicesController()->openInvoice();
        if (shown && shown->managedObjectContext() != document->managedObjectContext())
            met.append(QStringLiteral("handed over while the open invoice was not the new state's"));
        QVInvoiceView *lines = document->invoicesController()->infoView();
        if (lines && lines->invoice() && lines->invoice()->managedObjectContext() != document->managedObjectContext())
            met.append(QStringLiteral("handed over while the invoice's lines showed the state before"));
    });
    const auto unhook = qScopeGuard([] { platform::Document::setObjectsLetGoHookForTesting({}); });
    reverting = true;
    platform::StoreError error;
    const bool reverted = document->revertToContentsOfUrl(document->fileUrl(), &error);
    reverting = false;
    ASSERT_TRUE(reverted) << error.message().toStdString();
    ASSERT_TRUE(document);
    waited.restart();
    while (handedOver == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_GT(handedOver, 0) << "the objects of the state before were never handed over to be freed";
    EXPECT_EQ(met, QStringList());
    // The window's own state goes as it closes, with the document.
    platform::Document::setObjectsLetGoHookForTesting({});
    closeWindow(document);
    settle();
}

// A pop-up, a menu or a list the window never refills after a whole
// reading of the file (another program changed its tables) still holds an
// invoice of the state before: that invoice stays alive, reading what it
// held, for as long as the view holds it, and is freed off the window's
// thread once the view lets go.
TEST_F(DocumentReadAgain, AnObjectAViewKeepsAcrossAWholeReadingIsFreedOnlyOnceTheViewLetsGo)
{
    static std::atomic<const platform::ManagedObject *> held{nullptr};
    static std::atomic<bool> heldFreed{false};
    static std::atomic<bool> heldFreedOnWindowsThread{false};
    static const QThread *windowsThread = nullptr;
    windowsThread = QThread::currentThread();
    platform::Context::setObjectsFreedMeanwhileHookForTesting([](const std::vector<platform::ManagedObject *> &objects) {
        if (std::find(objects.cbegin(), objects.cend(), held.load()) == objects.cend())
            return;
        heldFreed = true;
        if (QThread::currentThread() == windowsThread)
            heldFreedOnWindowsThread = true;
    });
    int handedOver = 0;
    platform::Document::setObjectsLetGoHookForTesting([&handedOver](platform::Document *, qsizetype) { ++handedOver; });
    const auto unhook = qScopeGuard([] {
        platform::Context::setObjectsFreedMeanwhileHookForTesting({});
        platform::Document::setObjectsLetGoHookForTesting({});
        held = nullptr;
    });

    // Each view keeps the invoice as the window's own views do, and gives
    // it back.
    struct Keeper {
        std::shared_ptr<QObject> view;
        std::function<platform::ManagedObject *()> object;
    };
    const struct {
        const char *view;
        std::function<Keeper(QVInvoice *)> keep;
    } cases[] = {
        {"a pop-up menu's item",
         [](QVInvoice *invoice) {
             auto item = std::make_shared<platform::MenuItem>(QStringLiteral("Invoice"));
             item->setRepresentedObject(platform::StoreValues::fromObject(invoice));
             return Keeper{item, [item] { return platform::StoreValues::toObject(item->representedObject()); }};
         }},
        {"a pop-up button's list",
         [](QVInvoice *invoice) {
             auto button = std::make_shared<QVPopUpButton>();
             button->setRepresentedObjects({platform::StoreValues::fromObject(invoice)});
             return Keeper{button, [button] {
                               return platform::StoreValues::toObject(button->representedObjects().value(0));
                           }};
         }},
        {"a table's rows",
         [](QVInvoice *invoice) {
             auto table = std::make_shared<QVTableView>();
             table->setItems({platform::StoreValues::fromObject(invoice)});
             table->setDisplayItems(table->items());
             return Keeper{table, [table] { return platform::StoreValues::toObject(table->displayItems().value(0)); }};
         }},
    };
    int documents = 0;
    for (const auto &each : cases) {
        SCOPED_TRACE(each.view);
        const QString path = dir.filePath(QStringLiteral("held-%1.qvdb").arg(++documents));
        ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 20));
        QPointer<QVDocument> document = openSettled(path);
        ASSERT_TRUE(document);
        QVInvoice *invoice = document->database()->getInvoices().value(0);
        ASSERT_NE(invoice, nullptr);
        const QString number = invoice->identification();
        ASSERT_FALSE(number.isEmpty());
        held = invoice;
        heldFreed = false;
        heldFreedOnWindowsThread = false;
        handedOver = 0;
        Keeper keeper = each.keep(invoice);

        ASSERT_TRUE(changeTablesElsewhere(document, path));
        ASSERT_TRUE(waitUntil([&] { return handedOver > 0; })) << "the document never let go of the state before";
        ASSERT_TRUE(waitUntilSettled(document));
        // Whatever the pool was given to free is freed by now.
        platform::WorkPool::freeing()->waitForDone(10000);
        ASSERT_FALSE(heldFreed.load()) << "the invoice " << each.view
                                       << " still held was freed with the state before";

        // The view touches the invoice it kept: it reads what it held, and
        // belongs to no state any longer.
        ASSERT_EQ(keeper.object(), invoice);
        EXPECT_EQ(invoice->identification(), number);
        EXPECT_EQ(invoice->managedObjectContext(), nullptr) << "an invoice of the state before still names its context";

        keeper = Keeper();
        EXPECT_TRUE(waitUntil([] { return heldFreed.load(); }))
            << "the state before was never freed once " << each.view << " let go";
        EXPECT_FALSE(heldFreedOnWindowsThread.load()) << "the state before was freed on the window's thread";
        closeWindow(document);
        settle();
    }
}

// Whatever screen is on show, its views let go of the state before once
// the document took another (a revert, here): a view that went on holding
// it would keep the whole document of before in memory, one more for
// every change of state.
TEST_F(DocumentReadAgain, EveryScreenLetsGoOfTheStateBeforeOnceItShowsTheNewOne)
{
    static std::atomic<const platform::ManagedObject *> watched{nullptr};
    static std::atomic<bool> watchedFreed{false};
    platform::Context::setObjectsFreedMeanwhileHookForTesting([](const std::vector<platform::ManagedObject *> &objects) {
        if (std::find(objects.cbegin(), objects.cend(), watched.load()) != objects.cend())
            watchedFreed = true;
    });
    const auto unhook = qScopeGuard([] {
        platform::Context::setObjectsFreedMeanwhileHookForTesting({});
        watched = nullptr;
    });
    const struct {
        const char *screen;
        std::function<void(QVDocument *)> show;
    } cases[] = {
        {"clients", [](QVDocument *d) { d->groupsController()->selectClients(); }},
        {"invoices", [](QVDocument *d) { d->groupsController()->selectInvoices(); }},
        {"open invoice",
         [](QVDocument *d) {
             d->groupsController()->selectInvoices();
             d->invoicesController()->switchToInvoiceInfoView(d->database()->getInvoices().value(0));
         }},
        {"inventory", [](QVDocument *d) { d->groupsController()->selectInventory(); }},
        {"recurring", [](QVDocument *d) { d->groupsController()->selectRecurring(); }},
        {"projects", [](QVDocument *d) { d->groupsController()->selectProjects(); }},
        {"reports", [](QVDocument *d) { d->groupsController()->selectReports(); }},
    };
    int documents = 0;
    for (const auto &each : cases) {
        SCOPED_TRACE(each.screen);
        const QString path = dir.filePath(QStringLiteral("screen-%1.qvdb").arg(++documents));
        ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 20));
        QPointer<QVDocument> document = openSettled(path);
        ASSERT_TRUE(document);
        each.show(document);
        settle();
        QVInvoice *invoice = document->database()->getInvoices().value(0);
        ASSERT_NE(invoice, nullptr);
        watched = invoice;
        watchedFreed = false;
        platform::StoreError error;
        ASSERT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
        ASSERT_TRUE(document);
        ASSERT_TRUE(waitUntilSettled(document));
        EXPECT_TRUE(waitUntil([] { return watchedFreed.load(); }, 10000))
            << "the state before was never freed with the " << each.screen << " screen on show: a view holds it";
        closeWindow(document);
        settle();
    }
}

// Whatever screen the sidebar shows, another program's change of the
// file's tables reaches the window by the window's own doing (its watch at
// the pause a user's window has, its saves), with nothing typed and no
// gesture after the click that showed the screen: it reads the file again
// within moments. The screens are the sidebar's own rows, so that a screen
// added later is checked too.
TEST_F(DocumentReadAgain, EverySidebarScreenReadsTheFileAgainAfterAnotherProgramChangedItsTables)
{
    const QString first = dir.filePath(QStringLiteral("rows.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(first, 20));
    // The screens as the application lists them: its sidebar's rows.
    QStringList groups;
    {
        QPointer<QVDocument> document = open(first);
        ASSERT_TRUE(document);
        QVGroupsOutlineView *sidebar = document->groupsController()->groups();
        ASSERT_NE(sidebar, nullptr);
        for (int row = 0; row < sidebar->numberOfRows(); ++row)
            if (const QVGroupsController::Item item = sidebar->itemAtRow(row); item.isGroup())
                groups.append(item.identifier);
        closeWindow(document);
    }
    ASSERT_GE(groups.size(), 6) << groups.join(u',').toStdString();
    int documents = 0;
    for (const QString &group : std::as_const(groups)) {
        SCOPED_TRACE(group.toStdString());
        const QString path = dir.filePath(QStringLiteral("sidebar-%1.qvdb").arg(++documents));
        ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 20));
        QPointer<QVDocument> document = open(path);
        ASSERT_TRUE(document);
        ASSERT_TRUE(waitUntilSettled(document));
        // The row clicked as the user clicks it.
        QVGroupsOutlineView *sidebar = document->groupsController()->groups();
        const int row = sidebar->rowForItem(QVGroupsController::Item::group(group));
        ASSERT_GE(row, 0);
        QWidget *top = sidebar->window();
        if (!top->windowHandle())
            top->winId();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          sidebar->mapTo(top, sidebar->widgetPointFromView(sidebar->rectOfRow(row).center()).toPoint()));
        ASSERT_TRUE(waitUntilSettled(document));
        settle();
        ASSERT_TRUE(document);
        const platform::TabView::Item *shown = document->groupsController()->tabs()->selectedTabViewItem();
        ASSERT_TRUE(shown && shown->identifier().toString() == group) << "the click did not show the screen";
        ASSERT_FALSE(document->hasEditingUnderWay()) << "nothing is typed, yet the window reports typing under way";
        const quint64 readBefore = document->readAgainWhole();
        const quint64 followedBefore = document->followedInPlace();
        ASSERT_TRUE(commitToFileElsewhere(path, "CREATE TABLE elsewhere(x)"));
        EXPECT_TRUE(waitUntil([&] {
            return document
                   && ((document->readAgainWhole() != readBefore || document->followedInPlace() != followedBefore)
                       && holdsTheFile(document));
        }))
            << "with the " << group.toStdString() << " screen on show the window did not take another program's "
            << "change of the file's tables within 20 s (typing under way: "
            << (document && document->hasEditingUnderWay()) << ")";
        if (document)
            closeWindow(document);
        settle();
    }
}

// The file read again fills the lists once, from the new state alone:
// nothing reads the invoices of the state that goes as the screens let go
// of it, and the new state's invoices are read once however many steps
// (the sidebar's selection, the screens' own states, the reload) bring the
// screen back. The list of every invoice, in the grid and in the table, is
// fetched on the thread that reads the file, not on the window's.
TEST_F(DocumentReadAgain, TheListsReadTheInvoicesOnceFromTheNewStateAlone)
{
    constexpr int Invoices = 300;
    const QString path = dir.filePath(QStringLiteral("once.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, Invoices));
    struct Case {
        const char *name;
        bool table;
        qint64 filter;
        bool readAhead;
    };
    const Case cases[] = {
        {"every invoice, grid", false, QVInvoiceFilterAll, true},
        {"every invoice, table", true, QVInvoiceFilterAll, true},
        {"paid ones, grid", false, QVInvoiceFilterPaid, false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const bool table = row.table;
        QPointer<QVDocument> document = open(path);
        ASSERT_NE(document, nullptr);
        document->setWatchInterval(0);
        QElapsedTimer waited;
        waited.start();
        while (document && (!document->integrityKnown() || document->isUpdatingCache()) && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_TRUE(document);
        settle();
        QVInvoicesController *invoices = document->invoicesController();
        ASSERT_NE(invoices, nullptr);
        if (table)
            invoices->switchToTableView();
        else
            invoices->switchToGridView();
        invoices->setFilter(row.filter);
        settle();
        ASSERT_EQ(invoices->selectedInvoicesTab(), table ? QVInvoicesTabTable : QVInvoicesTabGrid);
        const qsizetype listed = invoices->invoicesForList(false, table).size() + invoices->invoicesForList(true, table).size();
        ASSERT_GT(listed, 0);

        // A context is told by the number its change serials start from
        // (the new one may take the address of the one before).
        auto made = [](const platform::Context *context) { return context ? context->changeSerial() >> 40 : 0; };
        const quint64 before = made(document->managedObjectContext());
        ASSERT_NE(before, 0U);
        const QThread *windowsThread = QThread::currentThread();
        std::atomic<qsizetype> fromBefore{0};
        std::atomic<qsizetype> fromNew{0};
        platform::Context::setFetchedHookForTesting(
            [&, before, windowsThread](const platform::Context *context, const platform::EntityDescription *entity,
                                       qsizetype objects) {
                if (QThread::currentThread() != windowsThread || entity->name() != QLatin1String("Invoice"))
                    return;
                (made(context) == before ? fromBefore : fromNew) += objects;
            });
        const auto unhook = qScopeGuard([] { platform::Context::setFetchedHookForTesting({}); });
        platform::StoreError error;
        ASSERT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
        ASSERT_TRUE(document);
        // Until the screen lists the new state's invoices and what the
        // reading set going is done.
        auto shown = [&document] {
            QVInvoicesController *controller = document ? document->invoicesController() : nullptr;
            if (!controller)
                return qsizetype(0);
            if (QVInvoiceGridView *grid = controller->gridView(); grid && grid->isVisible())
                return grid->displayedInvoices(false).size();
            if (QVInvoiceTableView *list = controller->tableView(); list && list->items())
                return list->items()->size();
            return qsizetype(0);
        };
        waited.restart();
        while (document && (document->isUpdatingCache() || shown() == 0) && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_TRUE(document);
        settle();
        EXPECT_NE(made(document->managedObjectContext()), before) << "the document kept the state before";
        EXPECT_GT(shown(), 0) << "the screen lists nothing after the reading";
        EXPECT_EQ(fromBefore.load(), 0) << "the lists read " << fromBefore.load()
                                        << " invoices of the state that goes as the screens let go of it";
        EXPECT_LE(fromNew.load(), listed) << "the lists read the new state's " << listed << " invoices "
                                          << double(fromNew.load()) / double(listed) << " times";
        if (row.readAhead) {
            EXPECT_EQ(fromNew.load(), 0) << "the window's thread fetched " << fromNew.load()
                                         << " invoices of the new state, rather than the thread reading the file";
        }
        invoices = document->invoicesController();
        if (invoices)
            invoices->setFilter(QVInvoiceFilterAll);
        closeWindow(document);
        settle();
    }
}

// What points elsewhere after a change made while Save As checks its copy
// (an invoice handed to another client) goes on with the document into the
// copy, as its values do, and the next save writes it there.
TEST_F(DocumentCopyChecked, ARelationshipChangedWhileACopyIsCheckedGoesOnIntoTheCopy)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    {
        QVClient *ann = document->database()->createClient();
        ann->setCompanyValue(QStringLiteral("Ann's"));
        QVClient *bob = document->database()->createClient();
        bob->setCompanyValue(QStringLiteral("Bob's"));
        QVInvoice *invoice = document->database()->createInvoice();
        invoice->setIdentification(QStringLiteral("HANDED-1"));
        invoice->setClient(ann);
    }
    saveAs(document, QStringLiteral("relationship-from.qvdb"));
    waitUntil([&document] { return !document->isUpdatingCache(); }, 10000);
    settle();
    // The objects of the file's context, which Save As put in place of the
    // new document's.
    QVInvoice *invoice = nullptr;
    for (QVInvoice *each : QVContextDatabase::getInvoicesInContext(document->managedObjectContext()))
        if (each->identification() == QLatin1String("HANDED-1"))
            invoice = each;
    QVClient *bob = nullptr;
    for (QVClient *each : document->database()->getClients())
        if (each->companyValue() == QLatin1String("Bob's"))
            bob = each;
    ASSERT_TRUE(invoice && bob);

    std::atomic<bool> checking{false};
    std::atomic<bool> released{false};
    platform::StoreWorkPanel::setWorkGateForTesting([&checking, &released] {
        checking = true;
        QElapsedTimer waited;
        waited.start();
        while (!released.load() && waited.elapsed() < 5000)
            QThread::msleep(10);
    });
    const auto ungate = qScopeGuard([] { platform::StoreWorkPanel::setWorkGateForTesting({}); });
    QPointer<QVDocument> guard(document);
    bool handed = false;
    QTimer meanwhile;
    meanwhile.setInterval(10);
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        if (!checking.load() || !guard || handed)
            return;
        invoice->setClient(bob);
        guard->managedObjectContext()->processPendingChanges();
        handed = true;
        released = true;
    });
    meanwhile.start();
    const QString second = saveAs(document, QStringLiteral("relationship-to.qvdb"));
    meanwhile.stop();
    released = true;
    ASSERT_TRUE(guard);
    ASSERT_TRUE(handed) << "nothing was changed while the copy was checked";
    ASSERT_EQ(document->filePath(), second);
    auto clientOfShown = [document] {
        for (QVInvoice *each : QVContextDatabase::getInvoicesInContext(document->managedObjectContext()))
            if (each->identification() == QLatin1String("HANDED-1"))
                return each->client() ? each->client()->companyValue() : QStringLiteral("(none)");
        return QStringLiteral("(no invoice)");
    };
    EXPECT_EQ(clientOfShown(), QStringLiteral("Bob's")) << "the invoice went back to its client of before";
    platform::StoreError error;
    EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
    sqlite3 *db = nullptr;
    sqlite3_stmt *s = nullptr;
    QString inFile;
    if (sqlite3_open_v2(QFile::encodeName(second).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT c.company FROM Invoice v JOIN Client c ON v.client = c.z_pk WHERE "
                                  "v.identification = 'HANDED-1'", -1, &s, nullptr) == SQLITE_OK
        && sqlite3_step(s) == SQLITE_ROW)
        inFile = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_EQ(inFile, QStringLiteral("Bob's")) << "the copy's file";
    closeWindow(document);
    settle();
}

// Another program's change of the file's tables has the file read again
// whole, by the window's own watch: what the state before leaves (its
// store's closing fold of the log into the file, its unsaved changes let
// go, the new state's header summed) costs the window's thread nothing that
// grows with the document. The old store closes on a thread of its own,
// letting go of the old context visits none of its objects, and the
// stored totals and clients' currencies the header sums are read with the
// file (a file of several megabytes, as they are then), not by the window,
// which neither sums them: it shows the figures summed with the reading,
// the same as before it.
TEST_F(DocumentReadAgain, AWholeReadingLeavesTheWindowsThreadNothingThatGrowsWithTheDocument)
{
    const QString path = dir.filePath(QStringLiteral("closed-elsewhere.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 3500));
    ASSERT_GT(QFileInfo(path).size(), qint64(4) << 20) << "the file is too small to have its stored totals read ahead";
    QPointer<QVDocument> document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    ASSERT_TRUE(waitUntilSettled(document)) << "the opening's work did not end";
    ASSERT_TRUE(document);

    static std::atomic<int> foldsOnWindowsThread{0};
    static std::atomic<int> foldsElsewhere{0};
    static std::atomic<qsizetype> visitedByRollback{0};
    static QStringList storedReadOnWindowsThread;
    static std::atomic<qsizetype> summedOnWindowsThread{0};
    static std::atomic<qsizetype> summedElsewhere{0};
    static std::atomic<qsizetype> searchTextsFreedOnWindowsThread{0};
    static std::atomic<qsizetype> searchTextsFreedElsewhere{0};
    static const QThread *windowsThread = nullptr;
    storedReadOnWindowsThread.clear();
    summedOnWindowsThread = 0;
    summedElsewhere = 0;
    searchTextsFreedOnWindowsThread = 0;
    searchTextsFreedElsewhere = 0;
    foldsOnWindowsThread = 0;
    foldsElsewhere = 0;
    visitedByRollback = 0;
    windowsThread = QThread::currentThread();
    platform::PersistentStore::setClosingCheckpointHookForTesting(
        [] { ++(QThread::currentThread() == windowsThread ? foldsOnWindowsThread : foldsElsewhere); });
    platform::Context::setRollbackVisitHookForTesting([](qsizetype visited) { visitedByRollback += visited; });
    platform::Context::setStoredValuesReadHookForTesting([](const platform::Context *, const platform::EntityDescription *entity) {
        if (QThread::currentThread() == windowsThread)
            storedReadOnWindowsThread.append(entity->name());
    });
    QVConvertedTotals::setSummedHookForTesting([](qsizetype invoices) {
        (QThread::currentThread() == windowsThread ? summedOnWindowsThread : summedElsewhere) += invoices;
    });
    QVInvoiceSearchKeys::setKeysFreedHookForTesting([](qsizetype invoices) {
        (QThread::currentThread() == windowsThread ? searchTextsFreedOnWindowsThread : searchTextsFreedElsewhere) +=
            invoices;
    });
    const auto unhook = qScopeGuard([] {
        QVInvoiceSearchKeys::setKeysFreedHookForTesting({});
        platform::PersistentStore::setClosingCheckpointHookForTesting({});
        platform::Context::setRollbackVisitHookForTesting({});
        platform::Context::setStoredValuesReadHookForTesting({});
        QVConvertedTotals::setSummedHookForTesting({});
    });
    // The grid of every invoice is on show, its header summed.
    QPointer<QVInvoiceGridView> grid =
        document->invoicesController() ? document->invoicesController()->gridView() : nullptr;
    ASSERT_TRUE(grid && grid->isVisible() && grid->title()) << "the grid of the invoices is not on show";
    const QString header = grid->title()->text();
    ASSERT_TRUE(header.contains(QStringLiteral("total"))) << header.toStdString();
    // Its search's texts read ahead for every invoice, as a user who waits
    // a moment has them: those are what the new state lets go of.
    ASSERT_TRUE(waitUntil([&] { return !grid || !grid->isPreparingSearch(); }))
        << "the grid never finished reading its search's texts ahead";
    ASSERT_TRUE(grid);

    ASSERT_TRUE(changeTablesElsewhere(document, path));
    ASSERT_TRUE(waitUntil([] { return foldsElsewhere.load() + foldsOnWindowsThread.load() > 0; }))
        << "the store of the state before did not close";
    EXPECT_EQ(foldsOnWindowsThread.load(), 0) << "the store of the state before folded its log on the window's thread";
    EXPECT_EQ(visitedByRollback.load(), 0) << "letting go of the state before visited its objects on the window's thread";
    ASSERT_TRUE(waitUntilSettled(document));
    EXPECT_EQ(storedReadOnWindowsThread, QStringList())
        << "the window's thread read the stored values of whole tables for the new state";
    EXPECT_EQ(summedOnWindowsThread.load(), 0)
        << "the window's thread summed " << summedOnWindowsThread.load()
        << " invoices' totals for the new state's header (" << summedElsewhere.load() << " summed with the reading)";
    // The search's texts of the state before, kept for the whole list.
    EXPECT_TRUE(waitUntil([] { return searchTextsFreedElsewhere.load() + searchTextsFreedOnWindowsThread.load() > 0; }))
        << "the search's texts of the state before were never let go of";
    EXPECT_EQ(searchTextsFreedOnWindowsThread.load(), 0)
        << "the window's thread freed the search's texts of " << searchTextsFreedOnWindowsThread.load()
        << " invoices of the state before";
    // The change touched no invoice: the header shows the same figures.
    grid = document->invoicesController() ? document->invoicesController()->gridView() : nullptr;
    ASSERT_TRUE(grid && grid->title()) << "the grid of the invoices went";
    EXPECT_TRUE(waitUntil([&] { return grid && grid->title() && grid->title()->text() == header; }))
        << "the header shows " << (grid && grid->title() ? grid->title()->text().toStdString() : std::string("nothing"))
        << " rather than " << header.toStdString();
    closeWindow(document);
    settle();
    // The document's closing is the file's last: the log is folded in and gone.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal"))) << "the file's log stayed after the window closed";
}
