// The sample document's window with the invoices screen, drawn offscreen in
// grid and in table mode and kept beside the test program for a look; the
// texts the cards and rows show are read back through the views.

#include "tests/app/SampleDocumentFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include "app/QVGroupsController.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTableView.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QDir>
#include <QImage>

namespace {

// The sample document is opened at a fixed window size, and its invoices screen is drawn once as
// cards and once as rows. What the views say is compared with the database and the invoices
// themselves, so the pictures are for people and only a final comparison uses their pixels. The
// base fixture supplies the document, and the setup must have made the invoices screen current
// before the first picture. The table part follows the grid part and reuses its list of live
// invoices.
class InvoicesScreenshotTest : public SampleDocumentFixture {
protected:
    void SetUp() override
    {
        SampleDocumentFixture::SetUp();
        // A fatal assertion in the base setup leaves only that function, so this one has to stop
        // by itself before using a document that may not be there.
        if (HasFatalFailure())
            return;
        window = document->mainWindow();
        // A fixed size gives both pictures the same dimensions and keeps them comparable between
        // runs.
        window->setFrame(QRectF(40, 40, 1180, 760));
        window->show();
        window->makeKeyWindow();
        screen = document->invoicesController();
        document->groupsController()->selectInvoices();
        settle();
    }

    // The window as drawn, kept beside the test program.
    QImage shoot(const QString &name)
    {
        settle();
        // Both pictures get one pixel format, so the comparison at the end is about what was
        // drawn.
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString path = testsupport::ScreenshotFolder::filePath(name);
        // A failed save is reported, but the picture is still returned and the checks that follow
        // go on.
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
        return shot;
    }

    // Gives an empty text for an invoice without a client, which the callers take as a sign to
    // skip the client check.
    static QString clientText(QVInvoice *invoice)
    {
        QVClient *client = invoice->client();
        return client ? client->displayName() : QString();
    }

    QVWindow *window = nullptr;
    QVInvoicesController *screen = nullptr;
};

TEST_F(InvoicesScreenshotTest, TheSampleInvoicesAsCardsAndAsRows)
{
    ASSERT_EQ(document->groupsController()->currentController(), screen);
    // The live invoices by due date, straight from the database. The grid must show the same ones
    // in the same order.
    const QList<QVInvoice *> live = document->database()->getInvoicesSortedByDueDateInArchive(false);
    ASSERT_FALSE(live.isEmpty()) << "the sample has invoices";

    screen->switchToGridView();
    const QImage grid = shoot(QStringLiteral("billwright-invoices-grid.png"));
    EXPECT_GT(grid.width(), 0);
    QVInvoiceGridView *cards = screen->gridView();
    const QList<QVInvoice *> shown = cards->displayedInvoices(false);
    EXPECT_EQ(shown, live);
    int checked = 0;
    // At most the first six cards are read, or fewer if the sample has fewer invoices.
    for (int index = 0; index < int(shown.size()) && index < 6; ++index) {
        QVInvoiceGridViewItem *card = cards->cardForIndex(index, true);
        ASSERT_NE(card, nullptr) << index;
        QVInvoice *invoice = shown.at(index);
        SCOPED_TRACE(invoice->identification().toStdString());
        EXPECT_EQ(card->item(), invoice);
        // Spaces around the shown text are ignored, so a view may pad its label.
        EXPECT_EQ(card->idValueLabel()->text().trimmed(), invoice->identification());
        if (!clientText(invoice).isEmpty()) {
            EXPECT_EQ(card->toValueLabel()->text().trimmed(), clientText(invoice));
        }
        EXPECT_FALSE(card->totalValueLabel()->text().isEmpty());
        ++checked;
    }
    // Guards against the loop passing because it had no cards to look at.
    EXPECT_GT(checked, 0);

    // The table, as the title bar's table button shows it.
    document->preferences()->setTableViewInInvoices(true);
    screen->switchToTableView();
    const QImage table = shoot(QStringLiteral("billwright-invoices-table.png"));
    EXPECT_GT(table.width(), 0);
    QVInvoiceTableView *rows = screen->tableView();
    ASSERT_TRUE(rows->items().has_value());
    // For the table the number of live invoices is compared, and the texts below are checked
    // against the invoice each row itself reports.
    EXPECT_EQ(rows->items()->size(), live.size());
    const QList<QVInvoice *> listed = rows->tableViewItems();
    for (int row = 0; row < int(listed.size()) && row < 6; ++row) {
        // A row may stand for no invoice. It is skipped but still counted, so that row stays the
        // position the table expects.
        QVInvoice *invoice = listed.at(row);
        if (!invoice)
            continue;
        SCOPED_TRACE(invoice->identification().toStdString());
        // Reads the cell through the table's own value method, by column identifier, and so does
        // not depend on the order of the columns.
        EXPECT_EQ(rows->objectValueForTableColumn(QStringLiteral("ID"), row).string().trimmed(),
                  invoice->identification());
        if (!clientText(invoice).isEmpty()) {
            EXPECT_EQ(rows->objectValueForTableColumn(QStringLiteral("To"), row).string().trimmed(),
                      clientText(invoice));
        }
        EXPECT_FALSE(rows->objectValueForTableColumn(QStringLiteral("Total"), row).string().isEmpty());
    }
    // Grid and table differ where the lists are drawn.
    EXPECT_NE(grid, table);
}

} // namespace
