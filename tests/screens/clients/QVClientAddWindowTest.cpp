// The client window: where it opens beside its row, its shape, the fields'
// placeholders, the currency and the balances, saving, and what closes it.

#include "tests/app/QVDocumentTestFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>
#include <QWindow>

#include "app/QVGroupsController.h"
#include "controls/QVTextField.h"
#include "kit/ZVButton.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Event.h"
#include "platform/ui/EventMonitor.h"
#include "controls/QVTextView.h"
#include "platform/ui/ScrollView.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientAddWindowAddressField.h"
#include "screens/clients/QVClientAddWindowSeparator.h"
#include "screens/clients/QVClientCurrencyPopUp.h"
#include "screens/clients/QVClientPhoto.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"

using Case = QVClientAddWindow::PlacementCase;
using platform::Event;

TEST(ClientWindowPlacement, TheThreeCasesOfThePlacement)
{
    const QRectF main(100, 100, 1000, 700); // y downwards: top 100, bottom 800
    const QSizeF size(271, 405);
    const struct {
        QPointF point;
        Case expectedCase;
        QPointF origin;
        double arrowY;
    } cases[] = {
        // The middle of a large window: centred on the row, 181 to the right.
        {{300, 450}, Case::Centred, {481, 450 - 203}, 203},
        // Near the bottom: the bottom edge 50 below the row's middle.
        {{300, 700}, Case::AboveBottom, {481, 700 + 50 - 405}, 405 - 50},
        // Near the top: the top edge 50 above the row's middle.
        {{300, 200}, Case::BelowTop, {481, 150}, 50},
        // Too narrow at 181 to the right: the top case, never moved sideways.
        {{900, 450}, Case::BelowTop, {1081, 400}, 50},
    };
    for (const auto &c : cases) {
        const QVClientAddWindow::Placement placement =
            QVClientAddWindow::placementForPoint(c.point, size, main);
        EXPECT_EQ(placement.placement, c.expectedCase) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(placement.origin, c.origin) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(placement.arrowY, c.arrowY) << c.point.x() << "," << c.point.y();
    }
    // An odd height rounds its half away from zero.
    EXPECT_EQ(QVClientAddWindow::placementForPoint({300, 450}, {271, 401}, main).arrowY, 201);
}

TEST(ClientWindowSeparator, DotsEveryOtherPoint)
{
    EXPECT_EQ(QVClientAddWindowSeparator::dotPositions(197).size(), 99);
    EXPECT_EQ(QVClientAddWindowSeparator::dotPositions(197).last(), 196);
    EXPECT_EQ(QVClientAddWindowSeparator::dotPositions(1), QList<int>({0}));
    EXPECT_TRUE(QVClientAddWindowSeparator::dotPositions(0).isEmpty());
}

namespace {

class ClientWindowTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        document = newDocument();
        ASSERT_NE(document, nullptr);
        database = document->database();
        screen = document->clientsController();
        window = screen->clientAddWindow();
        ASSERT_TRUE(database && screen && window);
        document->mainWindow()->setFrame(QRectF(40, 40, 1000, 700));
        document->groupsController()->selectClients();
        settle();
    }
    QVClient *makeClient(const QString &name)
    {
        QVClient *client = database->createClient();
        client->setFullNameValue(name);
        return client;
    }
    // Opens the window for the row of the client.
    QVClientViewItem *open(QVClient *client)
    {
        screen->reload();
        QVClientView *list = screen->clientView();
        for (int row = 0; row < list->displayItems().size(); ++row) {
            QVClientViewItem *item = list->itemAtRow(row);
            if (item && item->client() == client) {
                item->showEdit();
                return item;
            }
        }
        return nullptr;
    }

    QVDocument *document = nullptr;
    QVDatabase *database = nullptr;
    QVClientsController *screen = nullptr;
    QVClientAddWindow *window = nullptr;
};

} // namespace

TEST_F(ClientWindowTest, OpensBesideItsRowWithTheArrowAtTheRowsMiddle)
{
    QVClient *anna = makeClient(QStringLiteral("Anna"));
    QVClientViewItem *row = open(anna);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QPointF point = row->editPoint();
    const QRectF frame = window->frame();
    EXPECT_EQ(frame.x(), point.x() + 181);
    EXPECT_EQ(frame.width(), QVClientAddWindow::WindowWidth);
    // The first row is near the top of the main window.
    EXPECT_EQ(frame.y(), point.y() - 50);
    EXPECT_EQ(window->arrowY(), 50);
    // The arrow is drawn where it points, the frame's border starts at 10.
    const QImage shape = window->shapeImage();
    ASSERT_FALSE(shape.isNull());
    EXPECT_GT(qAlpha(shape.pixel(3, 50)), 0) << "the arrow's tip";
    EXPECT_EQ(qAlpha(shape.pixel(3, 150)), 0) << "nothing beside the frame away from the arrow";
    EXPECT_GT(qAlpha(shape.pixel(100, 150)), 200) << "the frame is opaque";
    window->done(nullptr);
}

// An address shows whole in its box, whatever its lines: three short ones,
// a line that wraps above the last (the sample's Sofia Ramirez, whose "USA"
// the box's edge cut), and more lines than the box first holds. The box
// grows for them, and the phone row below it, the Done button and the window
// move down with it, none covering another.
TEST_F(ClientWindowTest, EveryAddressLineShowsWhole)
{
    const char *addresses[] = {
        "900 Valencia Street\nSan Francisco, CA\n94110",
        "41 Dolores Terrace\nSan Francisco, CA 94114\nUSA",
        "Unit 4, Building 12\n41 Dolores Terrace\nSan Francisco, CA 94114\nCalifornia\nUSA",
    };
    std::optional<int> firstGap;
    for (const char *address : addresses) {
        SCOPED_TRACE(address);
        QVClient *client = makeClient(QStringLiteral("Addressed"));
        client->setAddressValue(QString::fromUtf8(address));
        open(client);
        ASSERT_TRUE(window->isVisible());
        QVTextView *text = window->addressField() ? window->addressField()->field() : nullptr;
        ASSERT_NE(text, nullptr);
        QTextEdit *editor = text->editor();
        ASSERT_NE(editor, nullptr);
        platform::ScrollView *box = platform::ScrollView::enclosingScrollView(window->addressField());
        ASSERT_NE(box, nullptr);
        QApplication::processEvents();
        QTextCursor end(editor->document());
        end.movePosition(QTextCursor::End);
        const QRect lastLine = editor->cursorRect(end);
        const QPoint bottom = editor->viewport()->mapTo(box, QPoint(lastLine.left(), lastLine.bottom()));
        EXPECT_LE(bottom.y(), box->height()) << "the last line's foot inside the box";
        const QRect boxInWindow(box->mapTo(window, QPoint(0, 0)), box->size());
        const QRect phone(window->phoneField()->mapTo(window, QPoint(0, 0)), window->phoneField()->size());
        // The phone row keeps its place under the box, whatever the box's height.
        const int gap = phone.top() - boxInWindow.bottom();
        if (!firstGap)
            firstGap = gap;
        EXPECT_EQ(gap, *firstGap) << "the phone row did not move with the box";
        QWidget *done = nullptr;
        for (ZVButton *button : window->findChildren<ZVButton *>())
            if (button->label() && button->label()->text() == QStringLiteral("Done"))
                done = button;
        ASSERT_NE(done, nullptr);
        const QRect doneInWindow(done->mapTo(window, QPoint(0, 0)), done->size());
        EXPECT_TRUE(window->rect().contains(doneInWindow)) << "Done is cut by the window's edge";
        window->done(nullptr);
    }
}

TEST_F(ClientWindowTest, FillsTheControlsAndSavesThemWhenItFinishes)
{
    QVCurrency *euro = database->getCurrencyWithCode(QStringLiteral("EUR"));
    if (!euro) {
        euro = database->createCurrency();
        euro->setCode(QStringLiteral("EUR"));
    }
    QVClient *client = database->createClient();
    client->setCompanyValue(QStringLiteral("Harbor Coffee"));
    client->setPhoneValue(QStringLiteral("555 0100"));
    open(client);
    // No name but a company: the name shows its placeholder, which is no text.
    EXPECT_TRUE(window->nameField()->field()->text().isEmpty());
    EXPECT_EQ(window->nameField()->field()->placeholderText(), QStringLiteral("Full Name"));
    EXPECT_TRUE(window->nameEmpty());
    EXPECT_EQ(window->companyField()->field()->text(), QStringLiteral("Harbor Coffee"));
    EXPECT_FALSE(window->companyEmpty());
    EXPECT_EQ(window->phoneField()->field()->text(), QStringLiteral("555 0100"));
    EXPECT_FALSE(window->uninvoicedValue()->text().isEmpty());
    EXPECT_EQ(window->currencyButton()->selectedCurrency(), client->currencyRelationship());

    // Edits stay in the controls until the window finishes.
    ZVTextField *email = window->emailField()->field();
    email->setText(QStringLiteral("hello@harbor.example"));
    email->textChangedActions()->inform(email);
    window->setAddressText(QStringLiteral("Quay 1\nPort Town"));
    window->isACompanyCheck()->setButtonDown(true);
    window->companyChanged(window->isACompanyCheck());
    EXPECT_TRUE(window->photo()->isCompany());
    const int euroIndex = int(window->currencyButton()->currencies().indexOf(euro));
    ASSERT_GE(euroIndex, 0);
    window->currencyButton()->currencyChanged(euroIndex);
    EXPECT_TRUE(window->unpaidValue()->text().contains(QStringLiteral("€")))
        << window->unpaidValue()->text().toStdString();
    EXPECT_TRUE(client->emailValue().isEmpty());

    // Escape in any window finishes and saves.
    const Event escape = Event::keyEvent(Event::KeyDown, Event::KeyEscape, QStringLiteral("\x1b"), QString(), 0,
                                         document->mainWindow());
    window->closeOnEvent(escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(client->emailValue(), QStringLiteral("hello@harbor.example"));
    EXPECT_EQ(client->addressValue(), QStringLiteral("Quay 1\nPort Town"));
    EXPECT_EQ(client->isCompanyValue(), std::optional<bool>(true));
    EXPECT_EQ(client->currencyRelationship(), euro);
    EXPECT_TRUE(client->fullNameValue().isEmpty()) << "the placeholder is not stored";
    EXPECT_EQ(client->companyValue(), QStringLiteral("Harbor Coffee"));
}

// A contact without a name (as an import may bring): the name is what is
// typed, wherever the caret stands; the placeholder is only shown.
TEST_F(ClientWindowTest, AClientWithoutANameIsNamedWhatIsTyped)
{
    QVClient *client = database->createClient();
    client->setCompanyValue(QStringLiteral("Harbor Coffee"));
    ASSERT_NE(open(client), nullptr);
    QApplication::setActiveWindow(window);
    settle();
    ZVTextField *name = window->nameField()->field();
    ASSERT_EQ(window->firstResponder(), name);
    ASSERT_NE(name->currentEditor(), nullptr);
    name->currentEditor()->end(false);
    if (!window->windowHandle())
        window->winId();
    for (QChar c : QStringLiteral("Jane Tester")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(window->windowHandle(), &press);
    }
    EXPECT_EQ(name->text(), QStringLiteral("Jane Tester"));
    window->done(nullptr);
    EXPECT_EQ(client->fullNameValue(), QStringLiteral("Jane Tester"));
    EXPECT_EQ(client->companyValue(), QStringLiteral("Harbor Coffee"));
}

TEST_F(ClientWindowTest, WhatClosesTheWindowAndWhatDoesNot)
{
    QVClient *anna = makeClient(QStringLiteral("Anna"));
    const auto press = [](platform::Window *in, Event::Type type = Event::LeftMouseDown) {
        return Event::mouseEvent(type, QPointF(5, 5), 0, in);
    };
    open(anna);
    // Inside the window, or a key other than Escape elsewhere: it stays.
    window->closeOnEvent(press(window));
    EXPECT_TRUE(window->isVisible());
    window->closeOnEvent(Event::keyEvent(Event::KeyDown, 0, QStringLiteral("a"), QStringLiteral("a"), 0,
                                         document->mainWindow()));
    EXPECT_TRUE(window->isVisible());
    // A press in the main window closes it (and saves).
    window->closeOnEvent(press(document->mainWindow()));
    EXPECT_FALSE(window->isVisible());
    // A right press, a press of another program (no window) too.
    open(anna);
    window->closeOnEvent(press(nullptr, Event::RightMouseDown));
    EXPECT_FALSE(window->isVisible());
    open(anna);
    platform::EventMonitor::shared()->applicationDidResignActive();
    EXPECT_FALSE(window->isVisible()) << "the application losing activation";
}

TEST_F(ClientWindowTest, ANewClientStartsAsTheDocumentSays)
{
    document->preferences()->setNewClientAsCompany(true);
    screen->reload();
    screen->addClient(nullptr);
    settle();
    ASSERT_TRUE(window->isEditingNewClient());
    EXPECT_TRUE(window->isACompanyCheck()->buttonDown());
    EXPECT_TRUE(window->photo()->isCompany());
    EXPECT_TRUE(window->companyField()->field()->text().isEmpty());
    EXPECT_EQ(window->companyField()->field()->placeholderText(), QStringLiteral("Company"));
    EXPECT_EQ(window->currencyButton()->selectedCurrency(), database->getDefaultCurrency());
    EXPECT_TRUE(window->unpaidValue()->text().isEmpty());
    // The box is an edit: the client is made, as a company.
    window->isACompanyCheck()->clickActions()->inform(window->isACompanyCheck());
    QVClient *made = window->client();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->isCompanyValue(), std::optional<bool>(true));
    window->done(nullptr);
}

TEST(ClientCurrencyPopUp, WithoutADocumentItHasNoItemsAndTheSmallestWidth)
{
    QVClientCurrencyPopUp popUp(QRectF(110, 245, 0, 20));
    EXPECT_TRUE(popUp.currencies().isEmpty());
    EXPECT_EQ(popUp.frame().width(), 25);
    EXPECT_EQ(popUp.selectedCurrency(), nullptr);
}

TEST(ClientPhoto, DeleteAndReturnTellTheOwner)
{
    QVClientPhoto photo(QRectF(0, 0, 44, 44));
    int changed = 0;
    int entered = 0;
    struct Counter : QObject {
        int *count;
        explicit Counter(int *c) : count(c) {}
        void hit(QObject *) { ++*count; }
    };
    Counter changes(&changed);
    Counter enters(&entered);
    photo.imageChanged()->addTarget(&changes, &Counter::hit);
    photo.enterActions()->addTarget(&enters, &Counter::hit);
    QImage red(10, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    photo.setImage(platform::Image::fromQImage(red));
    EXPECT_EQ(changed, 0) << "the owner's change tells nobody";
    photo.keyDown(Event::keyEvent(Event::KeyDown, Event::KeyDelete, QString(), QString(), 0, nullptr));
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(photo.image().isNull());
    photo.keyDown(Event::keyEvent(Event::KeyDown, Event::KeyDelete, QString(), QString(), 0, nullptr));
    EXPECT_EQ(changed, 2) << "also without a picture";
    photo.keyDown(Event::keyEvent(Event::KeyDown, Event::KeyReturn, QStringLiteral("\r"), QString(), 0, nullptr));
    EXPECT_EQ(entered, 1);
    // A cancelled chooser changes nothing.
    photo.pictureTakerDidEnd(0, platform::Image::fromQImage(red));
    EXPECT_TRUE(photo.image().isNull());
    photo.pictureTakerDidEnd(QVClientPhoto::PickerConfirmed, platform::Image::fromQImage(red));
    EXPECT_FALSE(photo.image().isNull());
    EXPECT_EQ(changed, 3);
}
