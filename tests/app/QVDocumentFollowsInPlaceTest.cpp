// Another program's commit taken into the window in place: the window left
// alone on its invoices' cards wakes up on its own, and afterwards shows the
// file's state on the same screen, with the same selection and scroll
// position, from the same objects; no paint in between shows anything but
// the header before and the header after; and the file is not read again.

#include "bench/OutsideWritesRace.h"
#include "tests/app/QVDocumentTestFixture.h"

#include "platform/ui/ClipView.h"
#include "platform/ui/ScrollView.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QEvent>
#include <QSet>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

class DocumentFollowsInPlace : public QVDocumentFixture {};

// Notes the header's text at every paint of it.
class HeaderPaints : public QObject {
public:
    explicit HeaderPaints(QVInvoiceGridViewTitle *title) : m_title(title) { title->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_title && event->type() == QEvent::Paint)
            texts.append(m_title->text());
        return false;
    }

private:
    QPointer<QVInvoiceGridViewTitle> m_title;
};

bool commitElsewhere(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 10000);
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK)
        ADD_FAILURE() << sql.constData() << ": " << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

QString expectedHeader(QVInvoiceGridView *grid, const QString &path)
{
    const outsidewrites::FileFigures file = outsidewrites::FileFigures::read(path);
    return QVInvoiceGridView::headerLine(
        0, file.live, file.archived, grid->totalNumberOfItems(), ZVFormatting::currencyFormatter(file.liveSum, file.defaultCode),
        file.archived > 0 ? ZVFormatting::currencyFormatter(file.archivedSum, file.defaultCode) : QString(),
        QVInvoiceGridView::leftOutNote(file.liveLeftOut), QVInvoiceGridView::leftOutNote(file.archivedLeftOut));
}

} // namespace

TEST_F(DocumentFollowsInPlace, AWindowLeftAloneTakesACommitWithoutLosingItsPlace)
{
    const QString path = dir.filePath(QStringLiteral("followed.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 120));
    QVDocument *document = open(path);
    ASSERT_NE(document, nullptr);
    document->setWatchInterval(0);
    QElapsedTimer settling;
    settling.start();
    while ((!document->integrityKnown() || document->isUpdatingCache()) && settling.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    settle();
    QVInvoiceGridView *grid = document->invoicesController()->gridView();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->title(), nullptr);
    platform::ScrollView *scroll = platform::ScrollView::enclosingScrollView(grid);
    ASSERT_NE(scroll, nullptr);
    grid->selectIndex(4);
    scroll->contentView()->scrollToPoint(QPointF(0, 400));
    settle();
    const double scrolledTo = scroll->documentVisibleRect().y();
    ASSERT_GT(scrolledTo, 0);
    const platform::Context *context = document->managedObjectContext();
    const std::optional<QList<QVInvoice *>> selected = document->invoicesController()->selectedInvoices();
    ASSERT_TRUE(selected && selected->size() == 1);

    struct Case {
        const char *name;
        QByteArray sql;
    };
    const QByteArray liveInvoices = "SELECT z_pk FROM Invoice WHERE archived = 0 AND z_ent = (SELECT id FROM zentity "
                                    "WHERE name = 'Invoice') ORDER BY z_pk DESC LIMIT 1";
    const Case cases[] = {
        {"a line's units", "UPDATE Item SET quantity = '77' WHERE z_pk = (SELECT min(z_pk) FROM Item WHERE quantity IS "
                           "NOT NULL AND invoice IN (" + liveInvoices + "))"},
        {"a client added", "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name = "
                           "'Client'), 1, 'Added Elsewhere')"},
        {"an invoice deleted", "BEGIN; DELETE FROM Item WHERE invoice IN (" + liveInvoices + "); DELETE FROM Payment "
                               "WHERE invoice IN (" + liveInvoices + "); DELETE FROM Invoice WHERE z_pk IN ("
                               + liveInvoices + "); COMMIT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = grid->title()->text();
        HeaderPaints paints(grid->title());
        ASSERT_TRUE(commitElsewhere(path, c.sql));
        const QString after = expectedHeader(grid, path);
        // The idle watch wakes up on its own and takes the commit.
        const quint64 followed = document->followedInPlace();
        document->setWatchInterval(1);
        QElapsedTimer waited;
        waited.start();
        while (document->followedInPlace() == followed && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        document->setWatchInterval(0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        grid->title()->repaint();
        EXPECT_EQ(document->followedInPlace(), followed + 1);
        EXPECT_EQ(document->managedObjectContext(), context) << "the file was read again";
        EXPECT_EQ(grid->title()->text(), after);
        EXPECT_EQ(document->invoicesController()->gridView(), grid);
        EXPECT_EQ(document->invoicesController()->selectedInvoices(), selected);
        EXPECT_EQ(scroll->documentVisibleRect().y(), scrolledTo);
        EXPECT_FALSE(document->isDocumentEdited());
        ASSERT_FALSE(paints.texts.isEmpty());
        for (const QString &painted : std::as_const(paints.texts))
            EXPECT_TRUE(painted == before || painted == after) << painted.toStdString();
    }
}
