// The recurring screen of a document window drawn offscreen as cards, as
// rows and with one recurring invoice open, kept beside the test program for
// a look; the texts are read back through the views.

#include "RecurringScreenFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include "kit/ZVLabel.h"
#include "model/QVClient.h"
#include "screens/recurring/QVRecurringGridView.h"
#include "screens/recurring/QVRecurringTableView.h"
#include "screens/recurring/QVRecurringTitleView.h"

#include <QDir>
#include <QImage>

namespace {

class RecurringScreenshotTest : public RecurringScreenFixture {
protected:
    // Settles pending work before the grab, so that the picture shows the screen after its last
    // change. The save is checked with EXPECT, so a picture that cannot be written fails the test
    // but the later ones are still made.
    QImage shoot(const QString &name)
    {
        settle();
        QVWindow *window = document->mainWindow();
        // RGB32 has no alpha channel, so the saved picture is opaque.
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString path = testsupport::ScreenshotFolder::filePath(name);
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
        return shot;
    }
};

TEST_F(RecurringScreenshotTest, CardsRowsAndTheDetail)
{
    QVWindow *window = document->mainWindow();
    window->setFrame(QRectF(40, 40, 1180, 760));
    window->show();
    // Read by the same index as the days below: the third card is Blue Fjord Cafe, three days
    // overdue. The null name leaves the fourth invoice without a client.
    const char *names[] = {"Harbour Tools", "Northwind", "Blue Fjord Cafe", nullptr, "Acme Works"};
    const int days[] = {0, 1, -3, 12, 30};
    QList<QVRecurringInvoice *> made;
    for (int i = 0; i < 5; ++i) {
        // Gives PO-100 to PO-104 with totals of 120, 155, 190, 225 and 260; the intervals set next
        // are 1, 3, 5, 7 and 9.
        QVRecurringInvoice *r = recurring(QStringLiteral("PO-%1").arg(100 + i), days[i], 120 + 35 * i);
        r->setRepeatInterval(1 + 2 * i);
        if (names[i]) {
            QVClient *client = db->createClient();
            client->setCompanyValue(QString::fromLatin1(names[i]));
            r->setClient(client);
        }
        made.append(r);
    }
    screen->switchToGridView();
    // Two cards that are not neighbours are selected, so the picture shows selected and plain
    // cards side by side.
    screen->selectInvoices({made.at(0), made.at(2)});
    EXPECT_EQ(screen->title()->label()->text(), QStringLiteral("Recurring Invoices"));
    EXPECT_GT(shoot(QStringLiteral("billwright-recurring-grid.png")).width(), 0);

    screen->switchToTableView();
    EXPECT_EQ(screen->tableView()->tableViewItems().size(), 5);
    shoot(QStringLiteral("billwright-recurring-table.png"));

    // Expanded before the invoice is opened, so the first detail picture has the open band and the
    // second the collapsed one.
    screen->expandInfoTopView();
    screen->switchToInvoiceInfoView(made.at(0));
    EXPECT_EQ(screen->title()->label()->text(), QStringLiteral("Recurring Invoice Info"));
    shoot(QStringLiteral("billwright-recurring-detail.png"));
    screen->collapseInfoTopView();
    shoot(QStringLiteral("billwright-recurring-detail-collapsed.png"));

    screen->switchToTemplateEditor();
    shoot(QStringLiteral("billwright-recurring-template-editor.png"));
}

} // namespace
