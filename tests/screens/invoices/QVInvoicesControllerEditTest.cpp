// The invoices screen's edit commands: copy and paste of invoices with their
// items through the clipboard, paste into a client's list, and deleting
// invoices with the question about their items (Restore, Delete, Cancel).

#include "tests/screens/invoices/QVInvoicesControllerTestFixture.h"

#include "controls/QVConfirmWindow.h"
#include "controls/QVPopUpWindowButton.h"
#include "model/QVHistory.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "screens/invoices/QVInvoiceView.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/store/UndoManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace {

// Checks copy, paste, cut and delete on the invoices screen with two invoices: A-1 of client Acme,
// without a project, and A-2 of project Roof, without a client. Copies travel over
// QGuiApplication's clipboard, so the tests read it back as a Pasteboard or fill it with data of
// their own. Deleting an invoice with project items opens a question that holds the command until
// it is answered, so the answer must be queued before the command is called.
class InvoicesEditTest : public InvoicesScreenFixture {
protected:
    void SetUp() override
    {
        InvoicesScreenFixture::SetUp();
        acme = client(QStringLiteral("Acme"));
        roof = project(QStringLiteral("Roof"), acme);
        first = invoice(QStringLiteral("A-1"), QVInvoiceStatusDraft, 10, false, acme);
        second = invoice(QStringLiteral("A-2"), QVInvoiceStatusSent, 5, false, nullptr, roof);
        // Of the four items only Tiles belongs to a project. Labour is on Roof's invoice but in no
        // project itself, a difference the delete tests depend on.
        line(first, QStringLiteral("Nails"), nullptr);
        line(first, QStringLiteral("Glue"), nullptr);
        line(second, QStringLiteral("Tiles"), roof);
        line(second, QStringLiteral("Labour"), nullptr);
        settle();
        screen->switchToGridView();
    }

    QVItem *line(QVInvoice *on, const QString &name, QVProject *itemProject)
    {
        QVMaterial *made = db->createMaterial();
        made->setName(name);
        made->setInvoice(on);
        made->setProject(itemProject);
        return made;
    }

    static QStringList names(const QList<QVItem *> &items)
    {
        QStringList list;
        for (QVItem *item : items)
            list.append(item->valueForKey(QStringLiteral("name")).toString());
        // Sorted, so two lists can be compared whatever order the items come in.
        list.sort();
        return list;
    }

    // Counts the items of the whole document, so one left without an invoice is counted too.
    qsizetype items() { return count(document, QStringLiteral("Item")); }

    // Answers the next question with the button of that place.
    void answer(int option)
    {
        // Call this before the command that asks. The zero timer fires once the question waits for
        // events, and the button is pressed from there. 1 is Restore, 2 is Delete, and 3, like
        // other numbers, is Cancel.
        QVConfirmWindow *confirm = screen->confirmWindow();
        QTimer::singleShot(0, [confirm, option] {
            QVPopUpWindowButton *button = option == 1   ? confirm->option1Button()
                                          : option == 2 ? confirm->option2Button()
                                                        : confirm->option3Button();
            confirm->confirmButtonClicked(button);
        });
    }

    QVClient *acme = nullptr;
    QVProject *roof = nullptr;
    QVInvoice *first = nullptr;
    QVInvoice *second = nullptr;
};

TEST_F(InvoicesEditTest, CopyThenPasteMakesTwoEqualInvoicesWithTheirItems)
{
    screen->selectInvoices({first, second});
    screen->copy(nullptr);
    const platform::Pasteboard clipboard(QGuiApplication::clipboard()->mimeData());
    EXPECT_EQ(clipboard.types(), QStringList{QVInvoicesController::invoiceCopyType()});

    screen->paste(nullptr);
    const std::optional<QList<QVInvoice *>> pasted = screen->selectedInvoices();
    ASSERT_TRUE(pasted.has_value());
    ASSERT_EQ(pasted->size(), 2);
    EXPECT_EQ(db->getInvoices().size(), 4);
    // Equal but for the number: two invoices never share one, so each copy
    // takes the first free one after its original's (the document has no
    // next number).
    QStringList pastedNumbers = numbers(pasted);
    // Whichever invoice is copied first gets A-3, since A-2 is taken, and the other gets A-4.
    // Sorting keeps the order of the selection out of it.
    pastedNumbers.sort();
    EXPECT_EQ(pastedNumbers, (QStringList{"A-3", "A-4"}));
    for (QVInvoice *copy : *pasted) {
        EXPECT_NE(copy, first);
        EXPECT_NE(copy, second);
        // The numbers differ by now, so the original is found by its items: Glue and Nails mean
        // A-1, and anything else is held against A-2 and fails if it does not match.
        QVInvoice *original = names(copy->items()) == names(first->items()) ? first : second;
        EXPECT_EQ(names(copy->items()), names(original->items()));
        EXPECT_EQ(copy->date(), original->date());
        EXPECT_EQ(copy->dueDate(), original->dueDate());
    }
}

TEST_F(InvoicesEditTest, PastedInvoicesJoinTheClientWhoseListIsShown)
{
    QVClient *beta = client(QStringLiteral("Beta"));
    screen->selectInvoices({second});
    screen->copy(nullptr);
    screen->setClient(beta);
    screen->paste(nullptr);
    ASSERT_EQ(beta->invoiceRelationships().size(), 1);
    EXPECT_EQ(numbers(screen->selectedInvoices()), QStringList{"A-3"});

    // Data that is no list of ours pastes nothing.
    platform::Pasteboard junk;
    // The type is the right one and only the bytes are wrong, so the type alone cannot turn the
    // paste away.
    junk.declareTypes({QVInvoicesController::invoiceCopyType()}, nullptr);
    junk.setData(QByteArray("not an archive"), QVInvoicesController::invoiceCopyType());
    // The clipboard takes ownership of the data it is given, so takeMimeData() has to hand it
    // over.
    QGuiApplication::clipboard()->setMimeData(junk.takeMimeData());
    const qsizetype before = db->getInvoices().size();
    settle();
    // With the stack emptied here, canUndo() can only become true through the paste.
    document->undoManager()->removeAllActions();
    screen->paste(nullptr);
    settle();
    EXPECT_EQ(db->getInvoices().size(), before);
    EXPECT_FALSE(document->undoManager()->canUndo()) << "no empty undo entry";
}

TEST_F(InvoicesEditTest, ItemsCopiedInTheInfoTabArePastedIntoAnotherInvoiceAndItsProject)
{
    screen->switchToInvoiceInfoView(first);
    QVariantList rows;
    for (QVItem *item : first->items())
        rows.append(platform::StoreValues::fromObject(item));
    screen->infoView()->setSelectedItems(rows);
    screen->copy(nullptr);
    const platform::Pasteboard clipboard(QGuiApplication::clipboard()->mimeData());
    EXPECT_EQ(clipboard.types(), QStringList{QVInvoicesController::invoiceItemCopyType()});

    // Into an invoice of project Roof: the items join Roof.
    screen->switchToInvoiceInfoView(second);
    screen->paste(nullptr);
    // A-2 already holds Tiles and Labour, so the pasted items are picked out by name.
    QList<QVItem *> pasted;
    for (QVItem *item : second->items())
        if (item->valueForKey(QStringLiteral("name")).toString() == QStringLiteral("Nails")
            || item->valueForKey(QStringLiteral("name")).toString() == QStringLiteral("Glue"))
            pasted.append(item);
    ASSERT_EQ(pasted.size(), 2);
    for (QVItem *item : pasted)
        EXPECT_EQ(item->project(), roof);
    EXPECT_EQ(names(first->items()), (QStringList{"Glue", "Nails"})) << "the copies are new items";
    EXPECT_EQ(db->getInvoices().size(), 2) << "never an invoice in the info tab";

    // Delete in the info tab never deletes the open invoice.
    screen->delete_(nullptr);
    EXPECT_EQ(db->getInvoices().size(), 2);
}

TEST_F(InvoicesEditTest, DeletingInvoicesWithoutAProjectAsksNothing)
{
    QVInvoice *third = invoice(QStringLiteral("A-3"), QVInvoiceStatusDraft, 2);
    line(third, QStringLiteral("Paint"), nullptr);
    screen->reload();
    const qsizetype before = items();
    screen->selectInvoices({first, third});
    settle();
    // No answer is queued, as none of these items belongs to a project and no question may come.
    // Nails, Glue and Paint go, so five items become two.
    screen->delete_(nullptr);
    EXPECT_EQ(db->getInvoices(), QList<QVInvoice *>{second});
    EXPECT_EQ(items(), before - 3);
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Delete Invoices"));
}

TEST_F(InvoicesEditTest, RestoreKeepsTheProjectItemsAndDeletesTheRest)
{
    // Four items before, one after: Nails, Glue and Labour are deleted, and the project gets one
    // history entry for the return of Tiles.
    const qsizetype before = items();
    const qsizetype history = roof->history().size();
    // Remembered because the deletion must leave the updater's setting as it found it.
    const bool cacheWasOn = document->cacheUpdaterEnabled();
    screen->selectInvoices({first, second});
    answer(1);
    screen->delete_(nullptr);
    EXPECT_TRUE(db->getInvoices().isEmpty());
    // Only Tiles goes back to its project; the others belonged to nothing.
    EXPECT_EQ(items(), before - 3);
    EXPECT_EQ(names(roof->notInvoicedItems()), QStringList{"Tiles"});
    EXPECT_EQ(roof->history().size(), history + 1);
    EXPECT_EQ(document->cacheUpdaterEnabled(), cacheWasOn);
}

TEST_F(InvoicesEditTest, DeleteAnswerDeletesEverythingAndCancelNothing)
{
    const qsizetype before = items();
    screen->selectInvoices({first, second});
    // Cancel comes first, because it leaves both invoices in place for the Delete answer further
    // down.
    answer(3);
    screen->delete_(nullptr);
    EXPECT_EQ(db->getInvoices().size(), 2);
    EXPECT_EQ(items(), before);

    document->setCacheUpdaterEnabled(false);
    screen->selectInvoices({first, second});
    answer(2);
    screen->delete_(nullptr);
    EXPECT_TRUE(db->getInvoices().isEmpty());
    EXPECT_EQ(items(), before - 4);
    EXPECT_FALSE(document->cacheUpdaterEnabled()) << "an updater that was off stays off";
}

TEST_F(InvoicesEditTest, CutAsksAfterTheCopyIsMade)
{
    screen->selectInvoices({second});
    // A copy left over from an earlier test would make the check pass by itself.
    QGuiApplication::clipboard()->clear();
    bool copiedFirst = false;
    QVConfirmWindow *confirm = screen->confirmWindow();
    // answer() will not do here: the clipboard must be looked at while the question is open,
    // before Cancel is pressed. Capturing by reference works because cut() returns only after the
    // answer.
    QTimer::singleShot(0, [&] {
        copiedFirst = platform::Pasteboard(QGuiApplication::clipboard()->mimeData())
                          .hasType(QVInvoicesController::invoiceCopyType());
        confirm->confirmButtonClicked(confirm->option3Button());
    });
    screen->cut(nullptr);
    EXPECT_TRUE(copiedFirst);
    EXPECT_EQ(db->getInvoices().size(), 2);
}

} // namespace
