// The clients screen of the sample document and its client window, drawn
// offscreen: the rows show each client's name and unpaid balance, and the
// window is a white bubble whose arrow points at its row.

#include "tests/app/SampleDocumentFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include "app/QVGroupsController.h"
#include "controls/QVTextField.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"

#include <QDir>
#include <QImage>

namespace {

QString shotPath(const QString &name)
{
    return testsupport::ScreenshotFolder::filePath(name);
}

class ClientsScreenshotTest : public SampleDocumentFixture {
protected:
};

} // namespace

TEST_F(ClientsScreenshotTest, TheSampleDocumentsClientsAndTheClientWindow)
{
    QVWindow *window = document->mainWindow();
    window->setFrame(QRectF(60, 60, 1100, 680));
    window->show();
    window->makeKeyWindow();
    document->groupsController()->selectClients();
    settle();
    QVClientsController *screen = document->clientsController();
    QVClientView *list = screen->clientView();
    // The expected order comes from the database's own sort by display name, so the loop below
    // checks the order of the rows as well as their texts.
    const QList<QVClient *> clients = document->database()->getClientsSortedByDisplayName();
    ASSERT_FALSE(clients.isEmpty());
    // Equal sizes let one index walk both lists; stopping here keeps the shorter one from being
    // read past its end.
    ASSERT_EQ(list->displayItems().size(), clients.size());
    for (int row = 0; row < clients.size(); ++row) {
        QVClientViewItem *item = list->itemAtRow(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->displayName()->text(), clients[row]->displayName());
        EXPECT_FALSE(item->unpaid()->isHidden()) << "Unpaid is shown by default";
        EXPECT_TRUE(item->paid()->isHidden()) << "Paid is not";
        EXPECT_FALSE(item->unpaid()->text().isEmpty());
    }
    list->selectRowIndexes({1}, false);
    settle();
    const QImage shot = window->grab().toImage();
    EXPECT_TRUE(shot.save(shotPath(QStringLiteral("billwright-clients-screen.png"))));

    // Rows count from 0, so this is the second client, the one selected above and clients[1] in
    // the sorted list; the sample needs at least two clients for it.
    QVClientViewItem *row = list->itemAtRow(1);
    row->showEdit();
    settle();
    // This pointer is used again for the new row further down, so the test also expects the
    // controller to show the same window a second time.
    QVClientAddWindow *bubble = screen->clientAddWindow();
    ASSERT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->nameField()->field()->text(), clients[1]->fullNameValue());
    const QImage windowShot = bubble->grab().toImage();
    EXPECT_TRUE(windowShot.save(shotPath(QStringLiteral("billwright-client-window.png"))));
    // The bubble's body is white; left of the frame only the arrow shows.
    EXPECT_EQ(QColor(windowShot.pixel(130, 270)).lightness(), 255);
    // Ends the edit of the second client before a row is added, so the checks that follow see the
    // window as opened for the new row.
    bubble->done(nullptr);
    settle();

    // The new row's window: placeholders, no balances.
    ASSERT_NE(list->addRow(), nullptr);
    settle();
    ASSERT_TRUE(bubble->isVisible());
    // The window held the second client's name a moment ago; an empty field shows that nothing of
    // it is left over.
    EXPECT_TRUE(bubble->nameField()->field()->text().isEmpty());
    EXPECT_EQ(bubble->nameField()->field()->placeholderText(), QStringLiteral("Full Name"));
    EXPECT_EQ(bubble->companyField()->field()->placeholderText(), QStringLiteral("Company"));
    EXPECT_TRUE(bubble->unpaidValue()->text().isEmpty());
    EXPECT_TRUE(bubble->grab().toImage().save(shotPath(QStringLiteral("billwright-client-window-new.png"))));
    EXPECT_TRUE(window->grab().toImage().save(shotPath(QStringLiteral("billwright-clients-new-row.png"))));
    bubble->done(nullptr);
}
