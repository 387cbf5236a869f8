// The invoices screen's part of the window's restorable state, written and
// read back through the archive format the window keeps it in.

#include "tests/screens/invoices/QVInvoicesControllerTestFixture.h"

#include "kit/QVBackButton.h"
#include "kit/ZVConvert.h"
#include "model/QVMaterial.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceTitleView.h"
#include "templates/QVTemplateEditorController.h"

namespace {

// Each test brings the screen into some state, encodes it, moves the screen elsewhere and
// restores, then checks tab, owner, selection or open invoice. The state is one dictionary stored
// under the controller's own key in the window's coder, and some tests look into it before it is
// restored. Moving away between saving and restoring matters, because without it a restoration
// that did nothing would pass. The later tests cover state that no longer fits: a deleted invoice,
// an unknown tab and a value of the wrong type.
class InvoicesRestorationTest : public InvoicesScreenFixture {
protected:
    void SetUp() override
    {
        InvoicesScreenFixture::SetUp();
        acme = client(QStringLiteral("Acme"));
        // A is due later than B, so lists show A before B. X has no client and must drop out when
        // Acme's list is restored.
        a = invoice(QStringLiteral("A"), QVInvoiceStatusDraft, 10, false, acme);
        b = invoice(QStringLiteral("B"), QVInvoiceStatusSent, 5, false, acme);
        other = invoice(QStringLiteral("X"), QVInvoiceStatusSent, 3);
        settle();
    }

    // The state as the window keeps it: encoded, archived and read back.
    QVariantMap saved()
    {
        QVariantMap coder;
        screen->encodeRestorableStateWithCoder(coder);
        // The round trip through the archive means that a value the format cannot carry is missing
        // here, as it would be from a stored window. Data that does not read back as a dictionary
        // gives an empty map.
        return ZVConvert::unarchiveObjectFromData(ZVConvert::archiveObjectToData(coder)).toMap();
    }

    // Another look before restoring, so that the restoration has work to do.
    void elsewhere()
    {
        // Owner, tab and selection are all reset, since each is something a test expects the
        // restoration to bring back.
        screen->setClient(nullptr);
        screen->switchToGridView();
        screen->selectInvoices({});
    }

    QVClient *acme = nullptr;
    QVInvoice *a = nullptr;
    QVInvoice *b = nullptr;
    QVInvoice *other = nullptr;
};

TEST_F(InvoicesRestorationTest, TheTableOfAClientWithItsSelection)
{
    screen->setClient(acme);
    screen->switchToTableView();
    screen->selectInvoices({a, b});
    const QVariantMap state = saved();
    const QVariantMap mine = state.value(QStringLiteral("QVInvoicesController")).toMap();
    EXPECT_EQ(mine.value(QStringLiteral("selectedTab")).toLongLong(), 1);
    // The owner is written under a key for its kind, so a client's list must leave the project's
    // key out.
    EXPECT_TRUE(mine.contains(QStringLiteral("invoicesOfClient")));
    EXPECT_FALSE(mine.contains(QStringLiteral("invoicesOfProject")));

    elsewhere();
    screen->restoreStateWithCoder(state);
    EXPECT_TRUE(screen->isInInvoicesTableView());
    EXPECT_EQ(screen->client(), acme);
    EXPECT_EQ(numbers(screen->selectedInvoices()), (QStringList{"A", "B"}));
    // X is missing from the table, which shows that the client was applied to the list and not
    // only stored.
    EXPECT_EQ(numbers(*screen->tableView()->items()), (QStringList{"A", "B"}));
}

// Four steps build on each other here, and the last restores the state saved with the new row, so
// their order matters.
TEST_F(InvoicesRestorationTest, TheInfoTabOfAnInvoiceAndOfOneThatIsGone)
{
    QVariantList rows;
    for (const char *name : {"Nails", "Glue", "Paint"}) {
        QVMaterial *item = db->createMaterial();
        item->setName(QString::fromLatin1(name));
        item->setInvoice(b);
        // Only Nails and Glue are selected out of three lines, so restoring all lines or none
        // would be noticed.
        if (rows.size() < 2)
            rows.append(platform::StoreValues::fromObject(item));
    }
    settle();
    screen->switchToInvoiceInfoView(b);
    screen->infoView()->setSelectedItems(rows);
    QVariantMap state = saved();
    QVariantMap mine = state.value(QStringLiteral("QVInvoicesController")).toMap();
    EXPECT_FALSE(mine.value(QStringLiteral("hasNewlyAdded")).toBool());
    EXPECT_EQ(mine.value(QStringLiteral("infoSelection")).toList().size(), 2);
    elsewhere();
    screen->restoreStateWithCoder(state);
    EXPECT_TRUE(screen->isInInvoicesInfoView());
    EXPECT_EQ(screen->openInvoice(), b);
    EXPECT_EQ(screen->infoView()->selectedItems(), rows);

    // A new row that was open is open again.
    screen->infoView()->addRow();
    ASSERT_NE(screen->infoView()->newlyAddedRowIndex(), QVTableView::NotFound);
    state = saved();
    mine = state.value(QStringLiteral("QVInvoicesController")).toMap();
    EXPECT_TRUE(mine.value(QStringLiteral("hasNewlyAdded")).toBool());
    elsewhere();
    // Takes away the row added above, so that the one found after restoring must come from the
    // restoration.
    screen->infoView()->deleteNewlyAddedRow();
    screen->restoreStateWithCoder(state);
    EXPECT_EQ(screen->openInvoice(), b);
    EXPECT_NE(screen->infoView()->newlyAddedRowIndex(), QVTableView::NotFound);

    // The invoice is gone by the time the window comes back: the grid.
    elsewhere();
    // The saved state still refers to B, which can no longer be found when it is restored.
    db->deleteObject(b);
    settle();
    screen->restoreStateWithCoder(state);
    EXPECT_TRUE(screen->isInInvoicesGridView());
}

TEST_F(InvoicesRestorationTest, TheTemplateEditorEnteredFromTheInfoTabGoesBackToThatInvoice)
{
    const platform::ObjectList templates = db->getTemplates();
    // Two templates are needed: one to be saved as selected and another to select in between.
    ASSERT_GE(templates.size(), 2);
    screen->switchToInvoiceInfoView(a);
    screen->editorClicked(nullptr);
    ASSERT_TRUE(screen->isInTemplateEditor());
    document->templateEditorController()->templates().setSelectedObjects({templates.at(1)});
    const QVariantMap state = saved();
    const QVariantMap mine = state.value(QStringLiteral("QVInvoicesController")).toMap();
    EXPECT_TRUE(mine.value(QStringLiteral("backToInfo")).toBool());

    elsewhere();
    // Selects the first template, so that finding the second one afterwards proves the selection
    // was restored.
    document->templateEditorController()->templates().setSelectedObjects({templates.at(0)});
    screen->restoreStateWithCoder(state);
    EXPECT_TRUE(screen->isInTemplateEditor());
    EXPECT_EQ(document->templateEditorController()->templates().selectedObjects(),
              platform::ObjectList{templates.at(1)});
    // Informs the button's click actions instead of calling the controller, so the connection
    // between button and screen is tested as well.
    screen->title()->backButton()->clickActions()->inform(screen->title()->backButton());
    EXPECT_TRUE(screen->isInInvoicesInfoView());
    EXPECT_EQ(screen->openInvoice(), a);
}

TEST_F(InvoicesRestorationTest, TheTemplateEditorEnteredFromTheGridGoesBackToTheGrid)
{
    screen->switchToGridView();
    screen->selectInvoices({other});
    screen->editorClicked(nullptr);
    const QVariantMap state = saved();
    // The key is left out altogether when the editor was entered from the grid, so restoring has
    // no invoice to go back to.
    EXPECT_FALSE(state.value(QStringLiteral("QVInvoicesController")).toMap().contains(QStringLiteral("backToInfo")));

    elsewhere();
    // The table is shown just before restoring. Going back leads there and not to the grid used
    // before saving, because the state does not carry that tab.
    screen->switchToTableView();
    screen->restoreStateWithCoder(state);
    EXPECT_TRUE(screen->isInTemplateEditor());
    screen->goBackFromTemplateEditor();
    EXPECT_TRUE(screen->isInInvoicesTableView()) << "back to where the editor was entered on restoring";
}

TEST_F(InvoicesRestorationTest, AnUnknownTabRestoresTheGridAndAnotherScreenWritesNothing)
{
    screen->switchToTableView();
    // 7 is not a tab of this screen. The test starts from the table so that falling back to the
    // grid is a visible change.
    screen->restoreStateWithCoder(
        {{QStringLiteral("QVInvoicesController"), QVariantMap{{QStringLiteral("selectedTab"), 7}}}});
    EXPECT_TRUE(screen->isInInvoicesGridView());

    // Something that is no dictionary changes nothing.
    screen->switchToTableView();
    // The entry is a string where a dictionary is expected. It is ignored, unlike the unknown tab
    // above, which did switch to the grid.
    screen->restoreStateWithCoder({{QStringLiteral("QVInvoicesController"), QStringLiteral("grid")}});
    EXPECT_TRUE(screen->isInInvoicesTableView());

    document->groupsController()->setCurrentController(document->reportsController());
    QVariantMap coder;
    screen->encodeRestorableStateWithCoder(coder);
    // The whole coder must stay empty, without even an empty dictionary under this controller's
    // key.
    EXPECT_TRUE(coder.isEmpty());
}

} // namespace
