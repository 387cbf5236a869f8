// The invoices screen's commands: the action menu's validation by tab,
// selection, statuses, archive flags and lock; the status bar's invoice
// buttons; Send that the mail hand-off takes or refuses; status and archive
// commands; the shared buttons wired only while the screen is current.

#include "tests/screens/invoices/QVInvoicesControllerTestFixture.h"

#include "FakeMailProgram.h"
#include "FakeOpener.h"
#include "model/QVHistory.h"
#include "model/QVPreferences.h"
#include "model/QVRecurringInvoice.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "app/QVStatusBarView.h"
#include "kit/ZVGridList.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplatePreview.h"
#include "templates/QVTemplateStylePopUp.h"
#include "templates/QVTemplateStylePopUpList.h"
#include "templates/QVTemplateStylePopUpListItem.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// Drives the invoices screen's commands on five invoices of one client and checks what they leave
// behind: menu states, buttons, statuses, history, templates and numbers. A test usually selects
// invoices, runs a command on the screen or through a status bar button's actions, and then reads
// the screen, the store or a fake program. The fake mail program or opener must exist before the
// command that would otherwise start the machine's own. Alerts are answered at once and their
// texts kept in alerts, so a test can check that one appeared or that none did.
class InvoicesCommandsTest : public InvoicesScreenFixture {
protected:
    void SetUp() override
    {
        InvoicesScreenFixture::SetUp();
        acme = client(QStringLiteral("Acme"));
        draft1 = invoice(QStringLiteral("D1"), QVInvoiceStatusDraft, 10, false, acme);
        draft2 = invoice(QStringLiteral("D2"), QVInvoiceStatusDraft, 9, false, acme);
        paid = invoice(QStringLiteral("P1"), QVInvoiceStatusPaid, 8, false, acme);
        archivedSent = invoice(QStringLiteral("S1"), QVInvoiceStatusSent, 7, true, acme);
        archivedPaid = invoice(QStringLiteral("P2"), QVInvoiceStatusPaid, 6, true, acme);
        settle();
        screen->switchToGridView();
        // Answers an alert in code with its first button, so a command that raises one returns
        // without a user. The text stays behind for the checks.
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            alerts.append(alert.messageText());
            return int(platform::Alert::FirstButtonReturn);
        });
    }
    void TearDown() override
    {
        // Removed before the base class goes down, because the responder captures this object and
        // would otherwise outlive it.
        platform::Alert::setResponderForTesting({});
        InvoicesScreenFixture::TearDown();
    }

    platform::MenuItem *item(int tag)
    {
        // Looks among the menu's own items first, then one level down in each submenu. A tag
        // nested deeper is not found and gives nullptr.
        platform::Menu *menu = screen->actionMenu();
        if (platform::MenuItem *found = menu->itemWithTag(tag))
            return found;
        for (platform::MenuItem *entry : menu->items())
            if (entry->submenu())
                if (platform::MenuItem *found = entry->submenu()->itemWithTag(tag))
                    return found;
        return nullptr;
    }

    // The enabled items among the tags, each with "+" when checked.
    QStringList validate(const QList<int> &tags)
    {
        QStringList enabled;
        for (int tag : tags) {
            platform::MenuItem *entry = item(tag);
            if (!entry) {
                ADD_FAILURE() << "no item " << tag;
                continue;
            }
            // validateMenuItem() must run before state() is read, because validating also sets the
            // check mark. A checked item that is disabled is kept in parentheses: with one draft
            // selected 1221 gives "(1221+)", while an item neither enabled nor checked leaves no
            // trace.
            if (screen->validateMenuItem(entry))
                enabled.append(QString::number(tag) + (entry->state() == platform::MenuItem::OnState ? "+" : ""));
            else if (entry->state() == platform::MenuItem::OnState)
                enabled.append(QStringLiteral("(%1+)").arg(tag));
        }
        return enabled;
    }

    // The send went through: no alert, and the stand-in mail program got a
    // message about the invoice with its PDF attached.
    void expectHandedToTheMailProgram(testsupport::FakeMailProgram &mail, const QString &number)
    {
        EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QStringLiteral(", ")).toStdString();
        ASSERT_TRUE(mail.wasRun()) << "the mail program was not run";
        const QStringList arguments = mail.arguments();
        const qsizetype subject = arguments.indexOf(QStringLiteral("--subject"));
        ASSERT_GE(subject, 0) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(arguments.value(subject + 1), QStringLiteral("Invoice ") + number);
        const qsizetype attach = arguments.indexOf(QStringLiteral("--attach"));
        ASSERT_GE(attach, 0) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(arguments.value(attach + 1).endsWith(QStringLiteral(".pdf")));
        // The recipient comes last and is made of the client's name and address, so the caller
        // must give acme this address before sending.
        EXPECT_EQ(arguments.value(arguments.size() - 1), QStringLiteral("Acme <acme@example.com>"));
    }

    void showArchive()
    {
        // Grid and table each have a preference of their own, so both are set. The switches then
        // show each view once with the new settings and end on the grid.
        document->preferences()->setInvoicesTableShowArchived(true);
        document->preferences()->setInvoicesGridShowArchived(true);
        screen->switchToTableView();
        screen->switchToGridView();
    }

    QVClient *acme = nullptr;
    QVInvoice *draft1 = nullptr;
    QVInvoice *draft2 = nullptr;
    QVInvoice *paid = nullptr;
    QVInvoice *archivedSent = nullptr;
    QVInvoice *archivedPaid = nullptr;
    QStringList alerts;
};

// The order matters: validate() reports in the order of this list, and the expected lists are
// compared item by item. 112 is asked for but expected in no case, so the test also holds that it
// stays disabled and unchecked.
const QList<int> kTags{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 122, 1221, 1222, 1223};

// One row of the validation table: the tab to open, the numbers of the invoices to select, and
// whether the lock is on. The enabled list uses the notation of validate(), so it holds check
// marks as well as tags.
struct ValidationCase {
    const char *name;
    int tab; // 0 grid, 1 table, 2 info, 3 editor
    QStringList selection;
    bool locked;
    QStringList enabled;
};

TEST_F(InvoicesCommandsTest, TheActionMenuValidatesByTabSelectionStatusArchiveAndLock)
{
    showArchive();
    QMap<QString, QVInvoice *> byNumber{{"D1", draft1}, {"D2", draft2}, {"P1", paid}, {"S1", archivedSent},
                                        {"P2", archivedPaid}};
    // Status items follow the whole selection. Two drafts check 1221 and disable it; a draft with
    // a paid one checks 1221 and 1223 and leaves both enabled. Archive items follow the flag: D1
    // enables 108, S1 and P2 enable 109, and S1 with D1 enables both. 102, 105, 106 and 107 go
    // away when a second invoice is selected.
    const ValidationCase cases[] = {
        {"grid, nothing", 0, {}, false, {"101", "110"}},
        {"grid, one draft", 0, {"D1"}, false,
         {"101", "102", "103", "104", "105", "106", "107", "108", "110", "111", "122", "(1221+)", "1222", "1223"}},
        {"grid, two drafts", 0, {"D1", "D2"}, false,
         {"101", "103", "104", "108", "110", "111", "122", "(1221+)", "1222", "1223"}},
        {"table, draft and paid", 1, {"D1", "P1"}, false,
         {"101", "103", "104", "108", "110", "111", "122", "1221+", "1222", "1223+"}},
        {"table, two archived", 1, {"S1", "P2"}, false,
         {"101", "103", "104", "109", "110", "111", "122", "1221", "1222+", "1223+"}},
        {"grid, archived and not", 0, {"S1", "D1"}, false,
         {"101", "103", "104", "108", "109", "110", "111", "122", "1221+", "1222+", "1223"}},
        {"info tab", 2, {"P1"}, false,
         {"101", "105", "106", "107", "108", "110", "111", "122", "1221", "1222", "(1223+)"}},
        {"template editor", 3, {"D1"}, false, {}},
        {"grid, locked", 0, {"D1"}, true, {}},
    };
    for (const ValidationCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The menu items live on from case to case, so marks set by an earlier validation are
        // wiped and the result comes from this case alone.
        for (int tag : kTags)
            item(tag)->setState(platform::MenuItem::OffState);
        if (c.locked) {
            ASSERT_TRUE(document->preferences()->setLockPassword(QStringLiteral("secret")));
        }
        QList<QVInvoice *> selection;
        for (const QString &number : c.selection)
            selection.append(byNumber.value(number));
        // The info tab and the editor are reached from the grid, so for them the selection is made
        // in the grid first and the tab opened after it.
        if (c.tab == 1)
            screen->switchToTableView();
        else
            screen->switchToGridView();
        screen->selectInvoices(selection);
        if (c.tab == 2)
            screen->switchToInvoiceInfoView(selection.value(0));
        if (c.tab == 3)
            screen->editorClicked(nullptr);
        // An empty expected list, as for the editor and the lock, also means that no item is
        // checked, since a checked but disabled one would show in parentheses.
        EXPECT_EQ(validate(kTags), c.enabled);
        // The title of 101 follows the tab: inside an open invoice it offers an item, in the grid
        // and the table an invoice.
        if (c.tab == 2) {
            EXPECT_EQ(item(101)->title(), QStringLiteral("New Item"));
        } else if (c.tab < 2 && !c.locked) {
            EXPECT_EQ(item(101)->title(), QStringLiteral("New Invoice"));
        }
        if (c.locked)
            document->preferences()->clearLockPassword();
    }
}

TEST_F(InvoicesCommandsTest, ThePayPrintSendAndPreviewButtonsNeedOneInvoice)
{
    // One character a button, in the order pay, print, send, preview, so "++++" means that all
    // four are on.
    auto enabled = [this] {
        QStringList on;
        for (QVStatusBarButton *button : {bar()->payButton(), bar()->printButton(), bar()->sendButton(),
                                          bar()->previewButton()})
            on.append(button->disabled() ? QStringLiteral("-") : QStringLiteral("+"));
        return on.join(QString());
    };
    screen->selectInvoices({});
    EXPECT_EQ(enabled(), QStringLiteral("----"));
    screen->selectInvoices({draft1});
    EXPECT_EQ(enabled(), QStringLiteral("++++"));
    // selectedInvoice() stands for exactly one invoice: with two selected it is null, and the
    // buttons go off.
    screen->selectInvoices({draft1, draft2});
    EXPECT_EQ(screen->selectedInvoice(), nullptr);
    EXPECT_EQ(enabled(), QStringLiteral("----"));
    screen->switchToTableView();
    screen->selectInvoices({draft2});
    EXPECT_EQ(enabled(), QStringLiteral("++++"));
    // In the template editor the selection is absent, not empty: selectedInvoices() has no value,
    // and callers must tell that from an empty list.
    screen->editorClicked(nullptr);
    EXPECT_EQ(screen->selectedInvoice(), nullptr);
    EXPECT_FALSE(screen->selectedInvoices().has_value());
    EXPECT_EQ(enabled(), QStringLiteral("----"));
    // Back from the info tab to the table: the open invoice is selected again.
    screen->switchToTableView();
    screen->switchToInvoiceInfoView(paid);
    EXPECT_EQ(enabled(), QStringLiteral("++++"));
    screen->title()->backButton()->clickActions()->inform(screen->title()->backButton());
    EXPECT_TRUE(screen->isInInvoicesTableView());
    EXPECT_EQ(numbers(screen->selectedInvoices()), QStringList{"P1"});
    EXPECT_EQ(enabled(), QStringLiteral("++++"));
}

TEST_F(InvoicesCommandsTest, SendThatTheMailProgramRefusesChangesNothing)
{
    testsupport::FakeMailProgram mail(3);
    acme->setEmailValue(QStringLiteral("acme@example.com"));
    screen->selectInvoices({draft1});
    const qsizetype history = draft1->history().size();
    screen->sendClicked(nullptr);
    EXPECT_EQ(draft1->statusValue(), QVInvoiceStatusDraft);
    EXPECT_EQ(draft1->history().size(), history);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Send error")});
}

TEST_F(InvoicesCommandsTest, SendThatSucceedsMarksTheInvoiceSentInOneGroupAndReloads)
{
    testsupport::FakeMailProgram mail(0);
    acme->setEmailValue(QStringLiteral("acme@example.com"));
    // With only drafts shown, D1 must drop out of the grid once it is Sent. The last check
    // therefore proves that the screen reloaded, not just that the status changed.
    screen->setFilter(QVInvoiceFilterDraft);
    screen->selectInvoices({draft1});
    settle();
    screen->sendClicked(nullptr);
    expectHandedToTheMailProgram(mail, QStringLiteral("D1"));
    EXPECT_EQ(draft1->statusValue(), QVInvoiceStatusSent);
    ASSERT_FALSE(draft1->history().isEmpty());
    EXPECT_EQ(draft1->history().last()->invoiceHistoryType(), 2);
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Send Invoice"));
    EXPECT_FALSE(numbers(screen->gridView()->items()).contains(QStringLiteral("D1")));
}

// Mailing a paid invoice again (a receipt, a lost copy) must not make it
// Sent, which would offer a payment of nothing left.
TEST_F(InvoicesCommandsTest, SendingAPaidInvoiceLeavesItPaid)
{
    testsupport::FakeMailProgram mail(0);
    acme->setEmailValue(QStringLiteral("acme@example.com"));
    ASSERT_EQ(paid->statusValue(), QVInvoiceStatusPaid);
    screen->selectInvoices({paid});
    settle();
    screen->sendClicked(nullptr);
    expectHandedToTheMailProgram(mail, QStringLiteral("P1"));
    EXPECT_EQ(paid->statusValue(), QVInvoiceStatusPaid);
    ASSERT_FALSE(paid->history().isEmpty());
    EXPECT_EQ(paid->history().last()->invoiceHistoryType(), 2);
}

TEST_F(InvoicesCommandsTest, StatusArchiveAndMakeRecurringCommands)
{
    screen->selectInvoices({draft1, draft2});
    screen->actionStatusPaid(nullptr);
    EXPECT_EQ(draft1->statusValue(), QVInvoiceStatusPaid);
    EXPECT_EQ(draft2->statusValue(), QVInvoiceStatusPaid);
    // The status command keeps the selection, and the archive command below relies on that: it
    // acts on the same two invoices without a new selectInvoices().
    EXPECT_EQ(numbers(screen->selectedInvoices()), (QStringList{"D1", "D2"}));

    screen->actionArchive(nullptr);
    EXPECT_TRUE(draft1->archived().value_or(false));
    EXPECT_TRUE(numbers(screen->gridView()->archivedItems()).contains(QStringLiteral("D1")));

    const qsizetype recurring = db->getRecurringInvoices().size();
    // The two drafts are Paid and archived by now. One recurring invoice is still added for each
    // of the three selected, and the status of P1 stays as it was.
    screen->selectInvoices({paid, draft1, draft2});
    screen->actionMakeRecurring(nullptr);
    EXPECT_EQ(db->getRecurringInvoices().size(), recurring + 3);
    EXPECT_EQ(paid->statusValue(), QVInvoiceStatusPaid);
}

// Preview hands the invoice's PDF to an opener of the test's own (never the
// desktop's): one that takes it opens it without a word, one that finds no
// program for it (xdg-open's 3) or fails makes the alert say so.
TEST_F(InvoicesCommandsTest, PreviewOpensThePdfOrSaysItCannot)
{
    const struct {
        int status;
        bool told;
    } cases[] = {{0, false}, {3, true}, {1, true}};
    screen->selectInvoices({draft1});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // Each round starts with no alerts and an opener of its own, so nothing is carried over
        // from the round before.
        alerts.clear();
        testsupport::FakeOpener opener(c.status);
        screen->previewClicked(nullptr);
        const QStringList opened = opener.opened();
        // One hand-over is expected even when the opener fails: the alert follows a real attempt,
        // and the screen does not try again.
        ASSERT_EQ(opened.size(), 1);
        const QString pdf = QUrl(opened.first()).toLocalFile();
        EXPECT_TRUE(pdf.endsWith(QStringLiteral(".pdf"))) << opened.first().toStdString();
        // The file must still be there after previewClicked() has returned, because the program
        // that shows it may read it later.
        EXPECT_TRUE(QFileInfo(pdf).isFile()) << opened.first().toStdString();
        EXPECT_EQ(alerts, c.told ? QStringList{QStringLiteral("Preview error")} : QStringList());
    }
}

TEST_F(InvoicesCommandsTest, TheSharedButtonsCarryTheScreensActionsOnlyWhileItIsCurrent)
{
    const qsizetype invoices = db->getInvoices().size();
    bar()->addButton()->clickActions()->inform(bar()->addButton());
    EXPECT_EQ(db->getInvoices().size(), invoices + 1);
    // Making another controller current must take the screen's actions off the shared buttons. One
    // left behind would run an invoices command from the reports screen.
    document->groupsController()->setCurrentController(document->reportsController());
    for (QVStatusBarButton *button : {bar()->addButton(), bar()->payButton(), bar()->infoButton(),
                                      bar()->printButton(), bar()->sendButton(), bar()->styleButton(),
                                      bar()->previewButton()})
        for (const std::shared_ptr<ZVAction> &action : button->clickActions()->actions())
            EXPECT_NE(action->target(), screen) << button->title().toStdString();
}

TEST_F(InvoicesCommandsTest, TheStyleButtonGivesTemplatelessInvoicesTheFirstAndChecksThoseInUse)
{
    const platform::ObjectList templates = db->getTemplates();
    ASSERT_GE(templates.size(), 3);
    QVTemplateEditorController *editor = document->templateEditorController();
    // Taking the context away and setting it again gives the editor's list a fresh start on the
    // store. The size check then shows that it holds as many templates as the database, so indexes
    // 0 to 2 exist.
    editor->templates().setManagedObjectContext(nullptr);
    editor->templates().setManagedObjectContext(document->managedObjectContext());
    const platform::ObjectList arranged = editor->templates().arrangedObjects();
    ASSERT_EQ(arranged.size(), templates.size());
    paid->setInvoiceTemplate(arranged.at(1));
    draft1->setInvoiceTemplate(arranged.at(2));
    draft2->setInvoiceTemplate(nullptr);
    screen->selectInvoices({paid, draft1, draft2});
    screen->styleClicked(bar()->styleButton());
    EXPECT_EQ(draft2->invoiceTemplate(), arranged.at(0)) << "the editor's first template";
    QVTemplateStylePopUp *style = editor->templateStylePopUp();
    const QList<QVTemplateStylePopUpListItem *> rows = style->templateList()->items();
    ASSERT_EQ(rows.size(), arranged.size());
    QList<bool> checked;
    for (QVTemplateStylePopUpListItem *row : rows)
        checked.append(row->isChecked());
    // Opening the pop-up has just given template 0 to draft2, which had none. With template 1 on
    // paid and 2 on draft1, the first three rows are checked and the rest are not.
    QList<bool> expected(arranged.size(), false);
    expected[0] = expected[1] = expected[2] = true;
    EXPECT_EQ(checked, expected);

    // Choosing a row gives every selected invoice its template; the pop-up
    // then calls nobody.
    rows.at(1)->clickActions().inform(rows.at(1));
    // paid had template 1 already, draft1 comes from 2 and draft2 from 0.
    for (QVInvoice *invoice : {paid, draft1, draft2})
        EXPECT_EQ(invoice->invoiceTemplate(), arranged.at(1)) << invoice->identification().toStdString();
    EXPECT_EQ(style->templateList()->clickedActions().count(), 0u);
    EXPECT_EQ(style->editorItem()->clickActions().count(), 0u);

    // The last row opens the editor on the first selected invoice's template;
    // back returns to the grid.
    draft1->setInvoiceTemplate(arranged.at(2));
    screen->selectInvoices({draft1});
    // The pop-up must be opened again, because its actions were dropped after the last choice and
    // the editor row would have nobody to call.
    screen->styleClicked(bar()->styleButton());
    style->editorItem()->clickActions().inform(style->editorItem());
    ASSERT_TRUE(screen->isInTemplateEditor());
    // Template 2 is draft1's own. Template 1, the last one chosen in the pop-up, would mean that
    // the editor ignored the selection.
    EXPECT_EQ(editor->templates().selectedObjects(), platform::ObjectList{arranged.at(2)});
    ASSERT_NE(screen->templatePreview(), nullptr);
    EXPECT_TRUE(bar()->bar()->centerGrid()->views().contains(static_cast<platform::View *>(screen->templatePreview())))
        << bar()->bar()->centerGrid()->views().size();
    EXPECT_TRUE(bar()->bar()->leftGrid()->views().contains(static_cast<platform::View *>(bar()->textBoxButton())));
    EXPECT_TRUE(bar()->bar()->rightGrid()->views().contains(static_cast<platform::View *>(bar()->duplicateButton())));
    EXPECT_FALSE(screen->editorTopView()->isHidden());
    screen->goBackFromTemplateEditor();
    EXPECT_TRUE(screen->isInInvoicesGridView());
    EXPECT_TRUE(screen->editorTopView()->isHidden());
}

TEST_F(InvoicesCommandsTest, PayShowsTheAddPaymentWindowForTheSelectedInvoice)
{
    // With two invoices selected the window object exists after the command but must stay hidden,
    // as a payment needs one invoice.
    screen->selectInvoices({draft1, draft2});
    screen->payClicked(nullptr);
    ASSERT_NE(screen->addPaymentWindow(), nullptr);
    EXPECT_FALSE(screen->addPaymentWindow()->isShown());
    screen->selectInvoices({draft2});
    bar()->payButton()->clickActions()->inform(bar()->payButton());
    EXPECT_TRUE(screen->addPaymentWindow()->isShown());
    EXPECT_EQ(screen->addPaymentWindow()->invoice(), draft2);
    screen->addPaymentWindow()->hide();
}

TEST_F(InvoicesCommandsTest, ADuplicateIsANewDraftWithTheNextNumber)
{
    QVInvoice *sent = invoice(QStringLiteral("S2"), QVInvoiceStatusSent, 5, false, acme);
    struct Case {
        const char *what;
        QVInvoice *source;
        QString counter;
        // The copy's number and the counter after.
        QString expected;
        QString counterAfter;
    };
    // The first row uses up the counter's number and moves the counter on by one, keeping the four
    // digits. In the second the search goes from D1 past the taken D2, and no counter is started.
    const Case cases[] = {
        {"the counter's number", sent, QStringLiteral("INV-0042"), QStringLiteral("INV-0042"),
         QStringLiteral("INV-0043")},
        // Without a counter, the first number after the original's that no
        // invoice bears (D2 is another's).
        {"no counter", draft1, QString(), QStringLiteral("D3"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString sourceNumber = c.source->identification();
        const qint64 sourceStatus = c.source->statusValue();
        document->preferences()->setNextInvoiceNumber(c.counter);
        settle();
        // S2 was made after SetUp(), so the screen loads its list again before the invoice is
        // selected.
        screen->reload();
        const qsizetype before = db->getInvoices().size();
        screen->selectInvoices({c.source});
        screen->actionDuplicate(nullptr);
        settle();
        ASSERT_EQ(db->getInvoices().size(), before + 1) << c.what;
        const std::optional<QList<QVInvoice *>> selected = screen->selectedInvoices();
        ASSERT_TRUE(selected.has_value());
        ASSERT_EQ(selected->size(), 1);
        QVInvoice *copy = selected->first();
        ASSERT_NE(copy, c.source);
        EXPECT_EQ(copy->identification(), c.expected) << c.what;
        qsizetype bearers = 0;
        // A comparison adds 1 or 0, so this counts the invoices with the copy's number, the copy
        // included.
        for (QVInvoice *i : db->getInvoices())
            bearers += i->identification() == copy->identification();
        EXPECT_EQ(bearers, 1) << c.what << ": " << bearers << " invoices bear "
                              << copy->identification().toStdString();
        EXPECT_EQ(copy->statusValue(), QVInvoiceStatusDraft);
        EXPECT_EQ(copy->client(), acme);
        EXPECT_EQ(document->preferences()->nextInvoiceNumber(), c.counterAfter) << c.what;
        EXPECT_EQ(c.source->identification(), sourceNumber);
        EXPECT_EQ(c.source->statusValue(), sourceStatus);
    }
}

TEST_F(InvoicesCommandsTest, WhileTheDocumentIsLockedNoCommandChangesAnything)
{
    // A Send that slipped through would reach this mail program, never the
    // machine's.
    testsupport::FakeMailProgram mail(0);
    // The address and the selected draft are in place before the lock, so a command that does
    // nothing cannot owe it to missing data.
    acme->setEmailValue(QStringLiteral("acme@example.com"));
    screen->selectInvoices({draft1});
    ASSERT_TRUE(document->preferences()->setLockPassword(QStringLiteral("secret")));
    const qsizetype invoices = db->getInvoices().size();
    const qsizetype recurring = db->getRecurringInvoices().size();
    // The commands are called directly, not through the menu or the buttons, so each must heed the
    // lock itself; a disabled menu item would not be enough.
    screen->addClicked(nullptr);
    screen->actionStatusPaid(nullptr);
    screen->actionArchive(nullptr);
    screen->actionMakeRecurring(nullptr);
    screen->actionDuplicate(nullptr);
    screen->delete_(nullptr);
    screen->sendClicked(nullptr);
    screen->actionAddPayment(nullptr);
    screen->actionEdit(nullptr);
    screen->styleClicked(nullptr);
    document->preferences()->clearLockPassword();
    EXPECT_EQ(db->getInvoices().size(), invoices);
    EXPECT_EQ(db->getRecurringInvoices().size(), recurring);
    EXPECT_EQ(draft1->statusValue(), QVInvoiceStatusDraft);
    EXPECT_FALSE(draft1->archived().value_or(false));
    EXPECT_TRUE(screen->isInInvoicesGridView());
    EXPECT_TRUE(alerts.isEmpty());
    // The window may not have been created at all, and that counts as not shown.
    EXPECT_TRUE(screen->addPaymentWindow() == nullptr || !screen->addPaymentWindow()->isShown());
    EXPECT_FALSE(mail.wasRun());
}

} // namespace
