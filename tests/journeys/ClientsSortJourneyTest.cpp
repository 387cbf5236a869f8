// The clients list sorted by a column's title, clicked as the user clicks:
// a click on a row selects it and leaves the order alone, and a double click
// opens the client under the mouse.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "kit/QVItemListHeaderView.h"
#include "model/QVClient.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"

#include <algorithm>

namespace {

// Sorts the clients list by clicking a column's title once or twice, then checks that single
// clicks move only the selection and that a double click opens the client whose row was hit. Each
// parameter pairs a column's key with the number of title clicks. The order is read from the rows'
// places in the window, recorded once after sorting and compared again after every later click.
class ClientsSortJourney : public JourneyFixture, public ::testing::WithParamInterface<std::pair<const char *, int>> {
protected:
    // The clients' rows from top to bottom, new-client row left out.
    QList<QVClientViewItem *> rowsTopDown()
    {
        QList<QVClientViewItem *> rows;
        for (QVClientViewItem *row : viewsOf<QVClientViewItem>(window))
            if (row->client())
                rows.append(row);
        // Heights are compared in the window's coordinates, so the result follows what is seen on
        // screen and not the order in which the views are found.
        std::sort(rows.begin(), rows.end(), [this](QVClientViewItem *a, QVClientViewItem *b) {
            return a->mapTo(window, QPoint(0, 0)).y() < b->mapTo(window, QPoint(0, 0)).y();
        });
        return rows;
    }

    QStringList namesTopDown()
    {
        QStringList names;
        for (QVClientViewItem *row : rowsTopDown())
            names << row->client()->displayName();
        return names;
    }
};

TEST_P(ClientsSortJourney, AClickSelectsWithoutReorderingAndADoubleClickOpensTheClientUnderTheMouse)
{
    const auto [column, titleClicks] = GetParam();
    document->groupsController()->selectClients();
    settle();
    QVClientsController *clients = document->clientsController();
    QVItemListHeaderView *header = clients->header();
    ASSERT_NE(header, nullptr);
    // The column's place is kept as text under its key. A key that is not there gives an empty
    // rectangle, which the check below stops on before a click could land elsewhere.
    const QRectF title = QVItemListHeaderView::rectFromString(
        header->columnPositions().value(QString::fromLatin1(column)).toString());
    ASSERT_FALSE(title.isNull()) << column;
    for (int i = 0; i < titleClicks; ++i) {
        click(header, QPoint(int(title.center().x()), header->height() / 2));
        wait(100);
    }
    const QStringList sorted = namesTopDown();
    // The rows at 0, 1 and 2 are used below, so three are needed.
    ASSERT_GE(sorted.size(), 3);

    // Ending on row 0 leaves row 2 unselected, so the double click below starts on a row that is
    // not the current one. The rows are looked up again each round.
    for (int index : {1, 2, 0}) {
        QVClientViewItem *row = rowsTopDown().at(index);
        QVClient *client = row->client();
        click(row, QPoint(row->width() / 2, row->height() / 2));
        wait(100);
        EXPECT_EQ(namesTopDown(), sorted) << "a click does not re-sort";
        EXPECT_EQ(clients->selectedClients(), QList<QVClient *>{client});
    }

    QVClientViewItem *target = rowsTopDown().at(2);
    // Taken before the double click, so a list that reordered under the mouse would show up as a
    // different client.
    QVClient *expected = target->client();
    doubleClick(target, QPoint(target->width() / 2, target->height() / 2));
    QVClientAddWindow *card = clients->clientAddWindow();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitFor([&] { return card->isVisible(); }));
    EXPECT_EQ(card->client(), expected) << expected->displayName().toStdString();
    EXPECT_EQ(namesTopDown(), sorted);
    card->hide();
}

INSTANTIATE_TEST_SUITE_P(Columns, ClientsSortJourney,
                         ::testing::Values(std::pair<const char *, int>{"name", 1},
                                           std::pair<const char *, int>{"name", 2},
                                           std::pair<const char *, int>{"unpaid", 1},
                                           std::pair<const char *, int>{"unpaid", 2}),
                         [](const ::testing::TestParamInfo<std::pair<const char *, int>> &info) {
                             // Gives names such as nameOnce and unpaidTwice; GoogleTest needs them
                             // unique and without spaces.
                             return std::string(info.param.first) + (info.param.second == 1 ? "Once" : "Twice");
                         });

} // namespace
