// What the user typed stays when the user only turns elsewhere.
//
// The Add Payment panel holding a typed amount: a press on the menu bar or in
// the document's window leaves it in place with its amount, and closing the
// document then asks about it; only Cancel, Escape in the panel or the
// question's Discard let it go. Before, the press on the menu bar took the
// panel away without a word, and File → Close closed the document without a
// question, the payment nowhere.
//
// An invoice's Client field left with a text that names no client keeps the
// invoice's client. Before, the invoice lost it ("No Client"), also when the
// window was closed with the list of clients open.

#include "tests/journeys/FileAlone.h"
#include <QScopeGuard>
#include "tests/journeys/MenuJourneyFixture.h"

#include "controls/QVBlueTextField.h"
#include "controls/QVClientsPopUp.h"
#include "controls/QVPopUpWindowButton.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "platform/ui/Button.h"
#include "screens/invoices/QVAmountField.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "screens/invoices/QVInvoiceInfoTopView.h"
#include "screens/invoices/QVInvoicesController.h"

namespace {

class TypedInputKeptJourney : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        if (!setUpAnsweringAlerts())
            return;
    }

    // The sample's invoice of that number, open in the invoices screen.
    QVInvoice *openInvoice(const QString &number)
    {
        QVInvoicesController *invoices = document->invoicesController();
        if (!invoices)
            return nullptr;
        document->groupsController()->selectInvoices();
        QVInvoice *found = nullptr;
        for (QVInvoice *each : document->database()->getInvoices())
            if (each->identification() == number)
                found = each;
        if (!found)
            return nullptr;
        invoices->switchToInvoiceInfoView(found);
        settle();
        // The page and its header slide in.
        wait(400);
        return found;
    }

    // The Add Payment panel of an unpaid invoice, holding the keyboard.
    QVInvoiceAddPaymentWindow *openAddPayment()
    {
        QVInvoicesController *invoices = document->invoicesController();
        for (QVInvoice *each : document->database()->getInvoices())
            if (!invoice && each->left() > platform::Decimal())
                invoice = each;
        showAndActivate(window);
        if (!invoice || !openInvoice(invoice->identification()))
            return nullptr;
        invoices->actionAddPayment(nullptr);
        settle();
        QVInvoiceAddPaymentWindow *panel = invoices->addPaymentWindow();
        if (!panel || !waitFor([panel] { return panel->isVisible() && QApplication::activeWindow() == panel; }))
            return nullptr;
        return panel;
    }

    static QString typedAmount(QVInvoiceAddPaymentWindow *panel)
    {
        QVTextField *field = panel && panel->amountField() ? panel->amountField()->field() : nullptr;
        ZVTextField *inner = field ? field->field() : nullptr;
        return inner ? inner->text() : QString();
    }

    // The amounts of the payments of the invoice of that number in a copy
    // of the file alone.
    QStringList paymentsOfFileAlone(const QString &path, const QString &number) const
    {
        const QByteArray query = "SELECT p.amount FROM Payment p JOIN Invoice i ON i.z_pk = p.invoice "
                                 "WHERE i.identification = '"
                                 + number.toUtf8() + "' ORDER BY p.amount";
        return rowsOfFileAlone(path, dir.filePath(QStringLiteral("alone.qvdb")), query.constData());
    }

    QStringList clientOfFileAlone(const QString &path, const QString &number) const
    {
        const QByteArray query = "SELECT coalesce(c.fullName, '<no client>') FROM Invoice i LEFT JOIN Client c ON "
                                 "c.z_pk = i.client WHERE i.identification = '"
                                 + number.toUtf8() + "'";
        return rowsOfFileAlone(path, dir.filePath(QStringLiteral("alone.qvdb")), query.constData());
    }

    QVInvoice *invoice = nullptr;
};

// The turns elsewhere that leave the panel with its amount: a press on the
// menu bar (the File menu opens), a press in the document window.
TEST_F(TypedInputKeptJourney, AnAmountTypedInAddPaymentStaysWhenTheUserTurnsElsewhereAndCloseAsks)
{
    QPointer<QVInvoiceAddPaymentWindow> panel = openAddPayment();
    ASSERT_TRUE(panel);
    const QString path = document->filePath();
    const qsizetype paymentsBefore = invoice->payments().size();
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("55.5"));
    ASSERT_EQ(typedAmount(panel), QStringLiteral("55.5"));

    // A press on the menu bar: the File menu opens over the panel.
    QMenu *file = openMenuBarMenu(window, QStringLiteral("File"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(panel && panel->isVisible()) << "a press on the menu bar leaves the panel";
    EXPECT_EQ(typedAmount(panel), QStringLiteral("55.5"));
    file->close();
    settle();
    // Close Document asks about the payment, and Go Back keeps it all.
    const auto choose = [&](QMenu *menu, const QString &title) {
        QAction *found = nullptr;
        for (QAction *action : menu->actions())
            if (action->text().remove(QLatin1Char('&')) == title)
                found = action;
        ASSERT_NE(found, nullptr) << title.toStdString();
        click(menu, menu->actionGeometry(found).center());
    };
    QPointer<QVDocument> watched(document);
    QMenu *windows = openMenuBarMenu(window, QStringLiteral("Window"));
    ASSERT_NE(windows, nullptr);
    ASSERT_TRUE(panel && panel->isVisible());
    choose(windows, QStringLiteral("Close Document"));
    ASSERT_FALSE(asked.isEmpty()) << "closing the document with the payment typed asks";
    EXPECT_TRUE(asked.first().contains(QStringLiteral("has not been recorded"))) << asked.first().toStdString();
    ASSERT_TRUE(watched && !watched->isClosed());
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(typedAmount(panel), QStringLiteral("55.5"));

    // A press in the document's window, away from the panel.
    click(window->contentView(), QPoint(window->contentView()->width() / 2, window->contentView()->height() - 5));
    EXPECT_TRUE(panel && panel->isVisible()) << "a press in the window leaves the panel";
    EXPECT_EQ(typedAmount(panel), QStringLiteral("55.5"));
    EXPECT_EQ(invoice->payments().size(), paymentsBefore) << "nothing is recorded unasked";

    // Return in the panel records it; the save puts it in the file.
    showAndActivate(panel);
    key(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !panel || !panel->isVisible(); }));
    EXPECT_EQ(invoice->payments().size(), paymentsBefore + 1);
    showAndActivate(window);
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }));
    const QStringList stored = paymentsOfFileAlone(path, invoice->identification());
    EXPECT_TRUE(stored.contains(QStringLiteral("55.5")) || stored.contains(QStringLiteral("55.50")))
        << stored.join(u',').toStdString();
}

// The ways that do let the panel go: Cancel, Escape and Close (Control-W
// in the panel, File → Close from the window under it: the panel in front
// ends as its Escape ends it, never the window under it) with an amount
// typed, and a press on the menu bar with nothing typed.
TEST_F(TypedInputKeptJourney, ThePanelGoesOnTheUsersWordOrWhenItHoldsNothingTyped)
{
    const struct {
        const char *name;
        bool typed;
        std::function<void(platform::Window *, QVInvoiceAddPaymentWindow *)> leave;
    } cases[] = {
        {"Escape", true, [](platform::Window *, QVInvoiceAddPaymentWindow *) { key(Qt::Key_Escape); }},
        {"Cancel", true,
         [](platform::Window *, QVInvoiceAddPaymentWindow *panel) {
             click(panel->cancelButton());
         }},
        {"Control-W", true,
         [](platform::Window *, QVInvoiceAddPaymentWindow *panel) {
             keyThatMayClose(panel, Qt::Key_W, Qt::ControlModifier);
         }},
        {"File → Close from the document's window", true,
         [](platform::Window *in, QVInvoiceAddPaymentWindow *) {
             QMenu *menu = openMenuBarMenu(in, QStringLiteral("File"));
             ASSERT_NE(menu, nullptr);
             for (QAction *action : menu->actions())
                 if (action->text().remove(QLatin1Char('&')) == QStringLiteral("Close")) {
                     click(menu, menu->actionGeometry(action).center());
                     return;
                 }
             ADD_FAILURE() << "the File menu has no Close";
         }},
        {"menu bar, nothing typed", false,
         [](platform::Window *in, QVInvoiceAddPaymentWindow *) {
             QMenu *menu = openMenuBarMenu(in, QStringLiteral("File"));
             if (menu)
                 menu->close();
             settle();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QVInvoiceAddPaymentWindow> panel = openAddPayment();
        ASSERT_TRUE(panel);
        // Opened again, the panel offers what is owed, not what a cancelled
        // typing left in its field.
        EXPECT_NE(typedAmount(panel), QStringLiteral("12")) << "the panel shows the amount typed before it was cancelled";
        const qsizetype paymentsBefore = invoice->payments().size();
        if (c.typed) {
            key(Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("12"));
        }
        QPointer<platform::Window> under = window;
        c.leave(window, panel);
        EXPECT_TRUE(waitFor([&] { return !panel || !panel->isVisible(); })) << "the panel goes";
        ASSERT_TRUE(under && under->isVisible() && !document->isClosed()) << "the document's window went with it";
        EXPECT_EQ(invoice->payments().size(), paymentsBefore);
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    }
}

// The Client field of INV-0005 (Sofia Ramirez) typed over and left in each
// way: a text naming no client keeps her; the client the list has taken
// (its first match once the typing goes on: Brightline Architects, David
// Okafor's company), or an emptied field, is what the user asked for.
TEST_F(TypedInputKeptJourney, AClientFieldLeftWithATextNamingNoClientKeepsTheClient)
{
    enum class Leave { Tab, Click, CloseWindow };
    const struct {
        const char *name;
        QString typed;
        Leave leave;
        QString expected; // the client's full name in the file afterwards
    } cases[] = {
        {"B, Tab", QStringLiteral("B"), Leave::Tab, QStringLiteral("Sofia Ramirez")},
        {"B, a click in another field", QStringLiteral("B"), Leave::Click, QStringLiteral("Sofia Ramirez")},
        {"Brig, Tab", QStringLiteral("Brig"), Leave::Tab, QStringLiteral("David Okafor")},
        {"emptied, Tab", QString(), Leave::Tab, QStringLiteral("<no client>")},
        {"B, Control-W with the list open, then again", QStringLiteral("B"), Leave::CloseWindow,
         QStringLiteral("Sofia Ramirez")},
    };
    const QString number = QStringLiteral("INV-0005");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!document) {
            document = open(dir.filePath(QStringLiteral("Sample.qvdb")));
            ASSERT_NE(document, nullptr);
            window = document->mainWindow();
            showAndActivate(window);
        }
        QVInvoice *shown = openInvoice(number);
        ASSERT_NE(shown, nullptr);
        // Each case starts from Sofia Ramirez.
        if (!shown->client() || shown->client()->fullNameValue() != QStringLiteral("Sofia Ramirez")) {
            for (QVClient *client : document->database()->getClients())
                if (client->fullNameValue() == QStringLiteral("Sofia Ramirez"))
                    shown->setClient(client);
            document->invoicesController()->switchToInvoiceInfoView(shown);
            settle();
        }
        ASSERT_NE(shown->client(), nullptr);
        // The header's fields are open to typing once it is expanded.
        document->invoicesController()->expandInfoTopView();
        wait(400);
        QVInvoiceInfoTopView *header = document->invoicesController()->topView();
        ASSERT_NE(header, nullptr);
        ZVTextField *field = header->clientField()->field();
        click(field);
        key(Qt::Key_A, Qt::ControlModifier);
        if (c.typed.isEmpty())
            key(Qt::Key_Backspace);
        else
            type(c.typed);
        const QString path = document->filePath();
        if (!c.typed.isEmpty()) {
            EXPECT_TRUE(QVClientsPopUp::sharedInstance()->isVisible()) << "the list of clients opens";
        }
        QPointer<QVDocument> watched(document);
        switch (c.leave) {
        case Leave::Tab:
            key(Qt::Key_Tab);
            break;
        case Leave::Click:
            click(header->orderField()->field());
            break;
        case Leave::CloseWindow:
            // The list is the pop-up in front: Close ends it as Escape
            // does, the window under it stays; Close again closes that.
            keyThatMayClose(window, Qt::Key_W, Qt::ControlModifier);
            EXPECT_FALSE(QVClientsPopUp::sharedInstance()->isVisible()) << "Control-W leaves the list up";
            ASSERT_TRUE(watched && !watched->isClosed()) << "Control-W went past the list to the window";
            keyThatMayClose(window, Qt::Key_W, Qt::ControlModifier);
            break;
        }
        if (c.leave == Leave::CloseWindow) {
            ASSERT_TRUE(waitFor([&] { return !watched || watched->isClosed(); }))
                << "Control-W closes the document";
            document = nullptr;
            window = nullptr;
        } else {
            QVClient *now = shown->client();
            EXPECT_EQ(now ? now->fullNameValue() : QStringLiteral("<no client>"), c.expected);
            if (now) {
                EXPECT_EQ(field->text(), now->displayName()) << "the field shows the invoice's client";
            }
            showAndActivate(window);
            key(Qt::Key_S, Qt::ControlModifier);
            ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }));
        }
        EXPECT_EQ(clientOfFileAlone(path, number), QStringList{c.expected});
    }
}

// A sheet of the preferences (a new currency's) with a title typed, closed
// by Escape and by Close (Control-W): each ends it as its Cancel does, no
// currency is added, and the preferences window under it stays.
TEST_F(TypedInputKeptJourney, ASheetGoesByCloseAsByItsCancelAndTheWindowUnderItStays)
{
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"Escape", Qt::Key_Escape, Qt::NoModifier}, {"Control-W", Qt::Key_W, Qt::ControlModifier}};
    const auto remove = qScopeGuard([] { putPreferencesAway(); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openPreferencesPane(QVPreferencesController::CurrenciesPane));
        QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
        QPointer<platform::Window> under = prefs->window();
        platform::Button *add = nullptr;
        for (platform::Button *button : viewsOf<platform::Button>(under))
            if (button->title() == QStringLiteral("+"))
                add = button;
        ASSERT_NE(add, nullptr) << "the currencies pane has its + button";
        const qsizetype currencies = document->database()->getCurrencies().size();
        click(add);
        QPointer<platform::Window> sheet = prefs->currenciesNewWindow();
        ASSERT_TRUE(sheet && waitFor([&] { return sheet->isVisible(); })) << "+ opens the new currency's sheet";
        showAndActivate(sheet);
        type(QStringLiteral("Zloty"));
        keyThatMayClose(sheet, c.key, c.modifiers);
        EXPECT_TRUE(waitFor([&] { return !sheet || !sheet->isVisible(); })) << "the sheet stayed up";
        ASSERT_TRUE(under && under->isVisible()) << "the preferences window went with the sheet";
        EXPECT_EQ(document->database()->getCurrencies().size(), currencies) << "a currency was added";
        putPreferencesAway();
    }
}

} // namespace
