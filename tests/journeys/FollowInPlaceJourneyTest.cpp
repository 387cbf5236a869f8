// Ctrl+S with text typed into an invoice line while another program has
// committed to the file: the typing goes into the file with the save, the
// window then takes the other program's commit in place, and the invoice
// stays open on the same page, with what was typed in its line.

#include "tests/journeys/MenuJourneyFixture.h"

#include "controls/QVQuantityField.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVContextDatabase.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "platform/ui/Alert.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"

#include <sqlite3.h>

namespace {

class FollowInPlaceJourney : public MenuJourneyFixture {
protected:
    // Ctrl+S reaches the save through the application's menu.
    void SetUp() override { setUpAnsweringAlerts(); }
    void TearDown() override
    {
        platform::Alert::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
    }

    static QStringList column(const QString &path, const QByteArray &sql)
    {
        QStringList out;
        sqlite3 *db = nullptr;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                out.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
        sqlite3_finalize(s);
        sqlite3_close(db);
        out.sort();
        return out;
    }
    static bool commitElsewhere(const QString &path, const QByteArray &sql)
    {
        sqlite3 *db = nullptr;
        bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_busy_timeout(db, 10000);
            ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        sqlite3_close(db);
        return ok;
    }
};

} // namespace

TEST_F(FollowInPlaceJourney, CtrlSWithALineBeingTypedKeepsTheInvoiceOpenAndTakesTheOtherProgramsCommit)
{
    QVInvoice *invoice = nullptr;
    for (QVInvoice *candidate : document->database()->getInvoices()) {
        for (QVItem *item : candidate->items())
            if (dynamic_cast<QVMaterial *>(item))
                invoice = candidate;
        if (invoice)
            break;
    }
    ASSERT_NE(invoice, nullptr);
    document->setWatchInterval(0);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToInvoiceInfoView(invoice);
    wait(50);
    QVInvoiceView *page = document->invoicesController()->infoView();
    ASSERT_NE(page, nullptr);
    QVInvoiceViewItem *row = nullptr;
    for (QVInvoiceViewItem *candidate : viewsOf<QVInvoiceViewItem>(window))
        if (dynamic_cast<QVMaterial *>(candidate->item()))
            row = candidate;
    ASSERT_NE(row, nullptr);
    QVItem *line = row->item();
    const QString path = document->filePath();
    const platform::Context *context = document->managedObjectContext();
    const quint64 followed = document->followedInPlace();

    showAndActivate(window);
    // The units: a field that offers no completions over the window.
    click(row->quantity()->unitField());
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("37"));
    ASSERT_TRUE(window->hasEditingUnderWay());
    ASSERT_TRUE(commitElsewhere(path, "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity "
                                      "WHERE name = 'Client'), 1, 'Added Elsewhere')"));
    key(Qt::Key_S, Qt::ControlModifier);
    wait(300);

    // The typing is in the file, with the other program's client.
    EXPECT_TRUE(column(path, "SELECT quantity FROM Item WHERE z_pk = " + QByteArray::number(line->objectID().key()))
                    .contains(QStringLiteral("37")));
    EXPECT_TRUE(column(path, "SELECT fullName FROM Client").contains(QStringLiteral("Added Elsewhere")));
    // The window took the commit in place and stayed on the invoice's page.
    EXPECT_EQ(document->managedObjectContext(), context) << "the file was read again";
    EXPECT_EQ(document->followedInPlace(), followed + 1);
    EXPECT_EQ(document->invoicesController()->infoView(), page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(dynamic_cast<QVMaterial *>(line)->quantity(), platform::Decimal(37));
    QStringList shown;
    for (QVClient *client : QVContextDatabase::getClientsInContext(document->managedObjectContext()))
        shown.append(client->fullNameValue());
    EXPECT_TRUE(shown.contains(QStringLiteral("Added Elsewhere")));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}
