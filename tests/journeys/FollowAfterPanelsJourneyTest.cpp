// The window follows another program's commits after whatever panel came
// up over it, and never writes what it holds over a commit it did not see.
//
// A descriptor of this process on the document's file, once closed, drops
// every lock the process holds on it (POSIX locks are the process's, not
// the descriptor's). A list of files that reads a file to tell its kind
// (Qt's file panel, the completer of the print panel's "Print to File"
// field) did so to the document beside a PDF about to be printed there:
// the next program that used the file took it for unused and took its log
// and index away as it ended, and the window, going on with a log nobody
// else read, followed none of its later commits and folded pages of the
// state it held over them at its next save.

#include "tests/journeys/MenuJourneyFixture.h"
#include "tests/journeys/FileAlone.h"
#include "tests/support/SqliteShell.h"

#include "app/QVGroupsController.h"
#include "app/QVMainMenu.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVQuantityField.h"
#include "controls/QVTextArea.h"
#include "controls/QVTextView.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "platform/store/Context.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/SavePanel.h"
#include "screens/invoices/QVInvoiceInfoNotesView.h"
#include "screens/invoices/QVInvoiceInfoTopView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

class FollowAfterPanelsJourney : public MenuJourneyFixture {
protected:
    void SetUp() override { setUpAnsweringAlerts(); }
    void TearDown() override
    {
        // What a command of the walk brought up goes with this test.
        putPreferencesAway();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != window && top->isVisible() && qobject_cast<platform::Window *>(top))
                top->close();
        settle();
        MenuJourneyFixture::TearDown();
    }

    QVInvoice *invoiceNamed(const QString &name) const
    {
        for (QVInvoice *invoice : document->database()->getInvoices())
            if (invoice->identification() == name)
                return invoice;
        return nullptr;
    }

    // INV-0004 open on its page, the header expanded.
    void openInvoice()
    {
        invoice = invoiceNamed(QStringLiteral("INV-0004"));
        ASSERT_NE(invoice, nullptr) << "the sample has INV-0004";
        invoiceID = invoice->objectID();
        ASSERT_NE(invoice, nullptr) << "the sample has INV-0004";
        invoiceKey = QByteArray::number(invoice->objectID().key());
        document->groupsController()->selectInvoices();
        document->invoicesController()->switchToInvoiceInfoView(invoice);
        settle();
        document->invoicesController()->expandInfoTopView();
        wait(400);
    }

    QWidget *notesField() const
    {
        QVInvoiceView *page = document->invoicesController()->infoView();
        QVTextArea *area = page && page->notesView() ? page->notesView()->notesField() : nullptr;
        return area ? area->field() : nullptr;
    }

    QString shownOrder() const
    {
        QVInvoiceInfoTopView *top = document->invoicesController()->topView();
        return top && top->orderField() && top->orderField()->field() ? top->orderField()->field()->stringValue()
                                                                      : QStringLiteral("<no field>");
    }

    // Another program in a process of its own sets the invoice's purchase
    // order and ends, as the sqlite3 shell run once does.
    ::testing::AssertionResult otherProgramSetsOrder(const QString &order)
    {
        SqliteShell shell(document->filePath());
        if (!shell.started())
            return ::testing::AssertionFailure() << "sqlite3 did not start";
        const QByteArray answer = shell.ask("UPDATE Invoice SET purchaseOrder = '" + order.toUtf8()
                                            + "', z_opt = z_opt + 1 WHERE z_pk = " + invoiceKey + ";");
        if (!answer.isEmpty())
            return ::testing::AssertionFailure() << "sqlite3: " << answer.constData();
        if (!shell.finish())
            return ::testing::AssertionFailure() << "sqlite3 did not end";
        return ::testing::AssertionSuccess();
    }

    // The window shows the order another program set, without a gesture.
    bool follows(const QString &order)
    {
        return waitFor(
            [&] {
                // Taken in place, or read again whole into other objects.
                auto *now = dynamic_cast<QVInvoice *>(
                    document->managedObjectContext()->objectRegisteredForID(invoiceID));
                return now && now->purchaseOrder() == order && shownOrder() == order;
            },
            10000);
    }

    QStringList fileAlone(const char *select)
    {
        return rowsOfFileAlone(document->filePath(), dir.filePath(QStringLiteral("alone-%1.sqlite").arg(++copies)),
                               select);
    }

    QVInvoice *invoice = nullptr;
    QByteArray invoiceKey;
    platform::ObjectID invoiceID;
    int copies = 0;
};

} // namespace

// Each list of files a panel of Qt's shows over the window, listing the
// document's folder with its kinds and icons asked for: Qt's file panel (the
// one the print panel's "..." opens) and a name field that completes from a
// list of files (the print panel's "Print to File" field). Afterwards,
// another program's commit and end leave the window following: it shows
// the next commit too.
TEST_F(FollowAfterPanelsJourney, AListOfFilesOverTheDocumentsFolderLeavesTheWindowFollowing)
{
    ASSERT_NO_FATAL_FAILURE(openInvoice());
    const QString folder = QFileInfo(document->filePath()).absolutePath();
    struct Row {
        const char *name;
        // Shows the list over the folder; answers its model.
        std::function<QFileSystemModel *(std::unique_ptr<QWidget> &)> show;
    };
    const Row rows[] = {
        {"Qt's file panel",
         [&](std::unique_ptr<QWidget> &shown) -> QFileSystemModel * {
             auto *panel = new QFileDialog(nullptr, QStringLiteral("Print To File"), folder);
             panel->setOption(QFileDialog::DontUseNativeDialog, true);
             shown.reset(panel);
             panel->show();
             return panel->findChild<QFileSystemModel *>();
         }},
        {"a name field completing from the files",
         [&](std::unique_ptr<QWidget> &shown) {
             auto *field = new QLineEdit;
             auto *files = new QFileSystemModel(field);
             files->setRootPath(folder);
             field->setCompleter(new QCompleter(files, field));
             shown.reset(field);
             field->show();
             field->setText(folder + QLatin1Char('/'));
             return files;
         }},
    };
    int round = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> shown;
        QPointer<QFileSystemModel> files = row.show(shown);
        ASSERT_TRUE(files);
        // Listed, with the document's kind and icon asked for as a view of
        // the list asks.
        const QString path = document->filePath();
        ASSERT_TRUE(waitFor([&] {
            const QModelIndex at = files ? files->index(path) : QModelIndex();
            if (!at.isValid())
                return false;
            (void)files->data(at, Qt::DecorationRole);
            return !files->data(at.siblingAtColumn(2), Qt::DisplayRole).toString().isEmpty();
        }, 10000)) << "the list never showed the document";
        shown.reset();
        settle();
        showAndActivate(window);
        const QString first = QStringLiteral("PX%1a").arg(++round);
        ASSERT_TRUE(otherProgramSetsOrder(first));
        ASSERT_TRUE(follows(first)) << "the window did not follow the first commit; it shows " << shownOrder().toStdString();
        // The first program ended; had it taken the log away, this one's
        // commit would be seen by nobody here.
        const QString second = QStringLiteral("PX%1b").arg(round);
        ASSERT_TRUE(otherProgramSetsOrder(second));
        EXPECT_TRUE(follows(second)) << "the window stopped following after " << row.name << "; it shows "
                                     << shownOrder().toStdString();
        EXPECT_TRUE(QFile::exists(path + QStringLiteral("-wal")))
            << "the other program took the document's log for unused and took it away";
    }
}

// Whatever let go of the process's locks (here a descriptor on the document
// and its log opened and closed, as a panel that reads a file to tell its
// kind does), and another program then took the log and its index away: a
// save of the window's never writes what the window holds over that
// program's later commit. It says why, and the file keeps the commit.
TEST_F(FollowAfterPanelsJourney, ASaveAfterAnotherProgramTookTheLogAwayWritesNothingOverItsCommitAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(openInvoice());
    const QString path = document->filePath();
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const int fd = ::open(QFile::encodeName(path + QLatin1String(suffix)).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << suffix;
        char head[16];
        (void)::read(fd, head, sizeof head);
        ::close(fd);
    }
    // This program's commit and end fold the log into the file and take
    // it away; the next one's goes into a log of its own.
    ASSERT_TRUE(otherProgramSetsOrder(QStringLiteral("PX-1")));
    ASSERT_TRUE(otherProgramSetsOrder(QStringLiteral("PX-2")));
    const QByteArray select = "SELECT purchaseOrder FROM Invoice WHERE z_pk = " + invoiceKey;
    ASSERT_EQ(fileAlone(select.constData()), QStringList{QStringLiteral("PX-2")});
    QWidget *notes = notesField();
    ASSERT_NE(notes, nullptr);
    click(notes);
    type(QStringLiteral("Saved late"));
    asked.clear();
    key(Qt::Key_S, Qt::ControlModifier);
    settle();
    wait(1500); // the folds the saves ask for run on a thread of their own
    const QStringList order = fileAlone(select.constData());
    EXPECT_EQ(order, QStringList{QStringLiteral("PX-2")}) << "the save wrote the window's state over the other "
                                                             "program's commit";
    EXPECT_FALSE(asked.isEmpty()) << "the save said nothing";
    EXPECT_TRUE(document->isDocumentEdited()) << "the title says saved, and nothing is in the file";
}

// A value typed over another program's change of it is refused at the save;
// Save As from there writes what the window shows, the typing included, to
// the new file, and the document goes on there; the file left keeps the
// other program's value.
TEST_F(FollowAfterPanelsJourney, SaveAsFromARefusedSaveWritesTheTypedValueToTheNewFile)
{
    QVInvoice *withLine = nullptr;
    QVItem *line = nullptr;
    for (QVInvoice *candidate : document->database()->getInvoices())
        for (QVItem *item : candidate->items())
            if (!line && dynamic_cast<QVMaterial *>(item)) {
                withLine = candidate;
                line = item;
            }
    ASSERT_NE(line, nullptr) << "the sample has an invoice with a material";
    const QByteArray lineKey = QByteArray::number(line->objectID().key());
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToInvoiceInfoView(withLine);
    settle();
    const auto quantityField = [&]() -> QWidget * {
        for (QVInvoiceViewItem *row : window->findChildren<QVInvoiceViewItem *>())
            if (row->item() == line && row->quantity())
                return row->quantity()->findChild<QLineEdit *>();
        return nullptr;
    };
    QWidget *field = quantityField();
    ASSERT_NE(field, nullptr);
    click(field);
    field = quantityField();
    ASSERT_NE(field, nullptr);
    QTest::keyClick(handleOf(field), Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("73"));
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); })) << "the save did not end";
    const QString path = document->filePath();
    {
        SqliteShell shell(path);
        ASSERT_TRUE(shell.started());
        ASSERT_EQ(shell.ask("UPDATE Item SET quantity = '9', z_opt = z_opt + 1 WHERE z_pk = " + lineKey + ";"), "");
    }
    // Taken by the window while the keyboard stays in the field.
    const quint64 followed = document->followedInPlace();
    ASSERT_TRUE(waitFor([&] { return document->followedInPlace() > followed; }, 10000)) << "the commit was not followed";
    type(QStringLiteral("5"));
    asked.clear();
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); })) << "the save said nothing of the other program's value";
    ASSERT_TRUE(asked.constFirst().contains(QStringLiteral("could not be saved"))) << asked.constFirst().toStdString();
    const QString copy = dir.filePath(QStringLiteral("Typed Over.qvdb"));
    platform::SavePanel::setResponderForTesting(
        [copy](const platform::SavePanel &) { return QList<QUrl>{QUrl::fromLocalFile(copy)}; });
    const auto answerGoes = qScopeGuard([] { platform::SavePanel::setResponderForTesting({}); });
    // What an alert says, with why.
    platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
        asked.append(alert.messageText() + u' ' + alert.informativeText());
        return int(platform::Alert::FirstButtonReturn);
    });
    asked.clear();
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return document->filePath() == copy; }, 10000)) << "Save As did not move the document";
    settle();
    EXPECT_TRUE(asked.isEmpty()) << "Save As was refused: " << asked.join(u'|').toStdString();
    const QByteArray select = "SELECT quantity FROM Item WHERE z_pk = " + lineKey;
    EXPECT_EQ(rowsOfFileAlone(copy, dir.filePath(QStringLiteral("copy-alone.sqlite")), select.constData()),
              QStringList{QStringLiteral("735")})
        << "the new file does not hold what the window shows";
    EXPECT_EQ(rowsOfFileAlone(path, dir.filePath(QStringLiteral("left-alone.sqlite")), select.constData()),
              QStringList{QStringLiteral("9")})
        << "the file left lost the other program's value";
    EXPECT_FALSE(document->isDocumentEdited());
}

// Keys typed right after Save As land where the keyboard was before it: the
// copy takes what the notes hold, and the notes go on taking keys.
TEST_F(FollowAfterPanelsJourney, KeysTypedRightAfterSaveAsLandInTheFieldTheKeyboardWasIn)
{
    ASSERT_NO_FATAL_FAILURE(openInvoice());
    const QString copy = dir.filePath(QStringLiteral("Saved As.qvdb"));
    platform::SavePanel::setResponderForTesting(
        [copy](const platform::SavePanel &) { return QList<QUrl>{QUrl::fromLocalFile(copy)}; });
    const auto answerGoes = qScopeGuard([] { platform::SavePanel::setResponderForTesting({}); });
    QWidget *notes = notesField();
    ASSERT_NE(notes, nullptr);
    click(notes);
    type(QStringLiteral("Hello"));
    // By its keys, and by the menu.
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return document->filePath() == copy; }, 10000)) << "Save As did not move the document";
    settle();
    QWidget *focus = QApplication::focusWidget();
    notes = notesField();
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(focus && (focus == notes || notes->isAncestorOf(focus)))
        << "the keyboard is in " << (focus ? focus->metaObject()->className() : "no field");
    type(QStringLiteral("X"));
    platform::MenuItem *saveAs = nullptr;
    if (platform::MenuItem *file = mainMenu->itemWithTag(QVMainMenu::FileTag))
        saveAs = file->submenu() ? file->submenu()->itemWithTitle(QStringLiteral("Save As…")) : nullptr;
    ASSERT_NE(saveAs, nullptr);
    const QString second = dir.filePath(QStringLiteral("Saved Again.qvdb"));
    platform::SavePanel::setResponderForTesting(
        [second](const platform::SavePanel &) { return QList<QUrl>{QUrl::fromLocalFile(second)}; });
    ASSERT_TRUE(mainMenu->performActionForItem(saveAs));
    ASSERT_TRUE(waitFor([&] { return document->filePath() == second; }, 10000)) << "Save As did not move the document";
    settle();
    type(QStringLiteral("Y"));
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); })) << "the save did not end";
    const QByteArray select = "SELECT notes FROM Invoice WHERE z_pk = " + invoiceKey;
    EXPECT_EQ(fileAlone(select.constData()), QStringList{QStringLiteral("HelloXY")})
        << "keys typed after Save As went nowhere";
}
