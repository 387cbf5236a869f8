// The client chooser of the headers: which clients it lists, the create row,
// its keys, and when it stays shut.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "PopUpTestSupport.h"
#include "controls/QVClientsPopUp.h"
#include "controls/QVClientsPopUpTableView.h"
#include "kit/ZVAction.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/model/ModelTestFixture.h"

namespace {

// Lets the chooser reach a real database through a fake document. The pointer is not owned and
// stays null until the fixture sets it.
class ClientsDocument : public modeltest::FakeDocument {
public:
    QVDatabase *database() override { return db; }
    QVDatabase *db = nullptr;
};

// Two documents are in play: the database is tied to the base fixture's document, while the
// chooser is given clientsDocument, whose only job is to lead to that database.
struct Chooser : modeltest::ModelTest {
    QVDatabase db;
    ClientsDocument clientsDocument;
    std::unique_ptr<platform::Window> window;
    QLineEdit *editor = nullptr;
    QVClient *renee = nullptr;
    QVClient *rene = nullptr;
    QVClient *acme = nullptr;

    void SetUp() override
    {
        ModelTest::SetUp();
        db.setDocument(&document);
        // Document and context are set before add() is called, since the clients are created
        // through this database.
        db.setContext(context.get());
        clientsDocument.db = &db;
        renee = add("Renée Dupont");
        rene = add("René Martin");
        acme = add("ACME Tools");
        window = popuptest::windowWithEditor(&editor);
    }
    void TearDown() override
    {
        QVClientsPopUp::sharedInstance()->hide();
        // The chooser is a shared instance and outlives the test. Its actions hold references to
        // locals of the test body, so they must be cleared before another test can run them.
        QVClientsPopUp::sharedInstance()->selectionActions()->clearActions();
        window.reset();
        // The database is a member and still exists while the base class tears down, so it lets go
        // of the context first.
        db.setContext(nullptr);
        ModelTest::TearDown();
    }
    QVClient *add(const char *name)
    {
        QVClient *client = db.createClient();
        client->setFullNameValue(QString::fromUtf8(name));
        return client;
    }
    // Opens the chooser as a header does for the text in its field.
    QVClientsPopUp *open(const QString &text, QVClient *current = nullptr)
    {
        QVClientsPopUp *chooser = QVClientsPopUp::sharedInstance();
        // A hidden chooser is set up completely, while a visible one only gets the new filter.
        // Hiding drops the document, so it has to be passed again at each opening. The filter
        // comes before show() because the text can decide whether the chooser opens at all.
        if (!chooser->isVisible()) {
            chooser->setDocument(&clientsDocument);
            chooser->setFrame(QRectF(0, 0, 200, 200));
            chooser->setCurrentClient(current);
            chooser->setBaseRect(QRectF(20, 15, 200, 24));
            chooser->setBaseWindow(window.get());
        }
        chooser->setFilterByString(text);
        chooser->show();
        return chooser;
    }
    static QStringList rows(QVClientsPopUp *chooser)
    {
        QStringList all;
        QVClientsPopUpTableView *table = chooser->clientsTable();
        for (int row = 0; row < table->numberOfRows(); ++row)
            all.append(table->textForRow(row));
        return all;
    }
};

TEST_F(Chooser, FilterTable)
{
    struct Case {
        const char *filter;
        QStringList listed;
    };
    // "rene" finds both names, so case and accents do not matter. "RENÉE" leaves out René Martin,
    // whose name has one e too few, and "tools" matches inside a name. The create row is last in
    // every list, even when no client fits.
    const Case cases[] = {
        {"", {"Renée Dupont", "René Martin", "ACME Tools", "Create New Client"}},
        {"rene", {"Renée Dupont", "René Martin", "Create New Client"}},
        {"RENÉE", {"Renée Dupont", "Create New Client"}},
        {"tools", {"ACME Tools", "Create New Client"}},
        {"zzz", {"Create New Client"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        QVClientsPopUp *chooser = open(QString::fromUtf8(c.filter));
        EXPECT_EQ(rows(chooser), c.listed);
        EXPECT_TRUE(chooser->isVisible());
        // Without this, open() would find the chooser visible and skip the setup for the next row.
        chooser->hide();
    }
}

TEST_F(Chooser, KeysWrapAndReturnTakesARow)
{
    // The filter leaves three rows: 0 is Renée Dupont, 1 is René Martin and 2 is the create row.
    // The keys below go Up to 2, Down to 0 and Down to 1, so Enter has to take René Martin.
    QVClientsPopUp *chooser = open(QStringLiteral("rene"));
    ASSERT_TRUE(chooser->isVisible());
    int told = 0;
    // Starts as the client that must not be taken, so a handler that never ran cannot pass for the
    // right answer.
    QVClient *taken = renee;
    QObject receiver;
    chooser->selectionActions()->addAction(std::make_shared<ZVAction>(
        &receiver, ZVAction::Selector{"take", [&](QObject *, QObject *sender) {
                                          // The selected client is read while the handler runs,
                                          // because the chooser is hidden and loses its document
                                          // once the pick is done.
                                          taken = static_cast<QVClientsPopUp *>(sender)->selectedClient();
                                          ++told;
                                          return true;
                                      }}));
    EXPECT_EQ(chooser->clientsTable()->selectedRow(), -1) << "a first opening with clients selects nothing";
    popuptest::typeKey(window.get(), Qt::Key_Up);
    EXPECT_EQ(chooser->clientsTable()->selectedRow(), 2) << "up without a selection goes to the create row";
    EXPECT_EQ(chooser->selectedClient(), nullptr);
    popuptest::typeKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(chooser->clientsTable()->selectedRow(), 0) << "down from the last row wraps to the first";
    popuptest::typeKey(window.get(), Qt::Key_Down);
    // The letter must leave the selection on row 1, since the Enter that follows takes the client
    // there.
    popuptest::typeKey(window.get(), Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(editor->text(), QStringLiteral("a")) << "typing reaches the field";

    popuptest::typeKey(window.get(), Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(taken, rene);
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(chooser->document(), nullptr);
    // With the document gone no clients are left to list, and only the create row remains.
    EXPECT_EQ(rows(chooser), QStringList({"Create New Client"}));
}

TEST_F(Chooser, TheCreateRowTakesNothing)
{
    // No client matches this text, so the create row stands alone. Return takes it without an
    // arrow key first.
    QVClientsPopUp *chooser = open(QStringLiteral("New person"));
    ASSERT_TRUE(chooser->isVisible());
    int told = 0;
    // Starts as a real client, so the null expected below can only have come from the handler.
    QVClient *taken = renee;
    QObject receiver;
    chooser->selectionActions()->addAction(std::make_shared<ZVAction>(
        &receiver, ZVAction::Selector{"take", [&](QObject *, QObject *sender) {
                                          taken = static_cast<QVClientsPopUp *>(sender)->selectedClient();
                                          ++told;
                                          return true;
                                      }}));
    popuptest::typeKey(window.get(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(taken, nullptr);
    EXPECT_TRUE(editor->text().isEmpty()) << "the Return key stopped at the chooser";
}

TEST_F(Chooser, StaysShutOnTheCurrentClientsExactName)
{
    struct Case {
        const char *filter;
        QVClient *Chooser::*current;
        bool opens;
    };
    // The chooser stays shut only when the text equals the current client's full name, case
    // included. Another current client, "acme tools" in small letters, or "René" as a part of the
    // name all let it open.
    const Case cases[] = {
        {"ACME Tools", &Chooser::acme, false},
        {"ACME Tools", &Chooser::renee, true},
        {"acme tools", &Chooser::acme, true},
        {"René", &Chooser::rene, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        QVClientsPopUp *chooser = open(QString::fromUtf8(c.filter), this->*c.current);
        EXPECT_EQ(chooser->isVisible(), c.opens);
        EXPECT_EQ(chooser->isBlocked(), !c.opens);
        // open() passes on the current client only while the chooser is hidden, so a chooser left
        // open would test the next row against the wrong client.
        chooser->hide();
    }
}

} // namespace
