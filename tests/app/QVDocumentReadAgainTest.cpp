// The file read again as a whole (a change of its tables, a commit the log
// cannot tell): until the window has the new state to paint it goes on
// painting the state before, never screens emptied for the reading, and
// afterwards it shows the same screen at the same scroll position with the
// same invoice selected.

#include "bench/GeneratedDocument.h"
#include "tests/app/QVDocumentTestFixture.h"

#include "platform/ui/ClipView.h"
#include "platform/ui/ScrollView.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QEvent>

#include <gtest/gtest.h>

namespace {

class DocumentReadAgain : public QVDocumentFixture {};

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
        QElapsedTimer settling;
        settling.start();
        while ((!document->integrityKnown() || document->isUpdatingCache()) && settling.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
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
