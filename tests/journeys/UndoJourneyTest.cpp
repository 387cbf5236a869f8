// Undo and the edited mark as the user meets them: one typed change is one
// Ctrl+Z, the notice that tells of it goes away, and a document nobody
// touched neither shows the edited mark nor asks to be saved.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVApplicationDelegate.h"
#include "app/QVGroupsController.h"
#include "app/QVMainMenu.h"
#include "controls/DWUndoWindow.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVPreferences.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Alert.h"
#include "kit/QVItemListHeaderView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"

namespace {

class UndoJourney : public JourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The Edit menu's Undo answers Ctrl+Z; closing an untitled document
        // asks through the application's delegate.
        delegate = std::make_unique<QVApplicationDelegate>();
        mainMenu = QVMainMenu::build(QVApplication::sharedApplication(), delegate.get());
        platform::Application::shared()->setMainMenu(mainMenu.get());
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            if (alert.messageText().contains(QStringLiteral("save"), Qt::CaseInsensitive))
                ++askedToSave;
            return int(platform::Alert::ThirdButtonReturn); // Don't Save
        });
    }
    void TearDown() override
    {
        JourneyFixture::TearDown();
        platform::Application::shared()->setMainMenu(nullptr);
        mainMenu.reset();
        delegate.reset();
        platform::Alert::setResponderForTesting({});
    }

    // A row of the open invoice that shows a line (not the new-line row).
    QVInvoiceViewItem *firstLineRow()
    {
        for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window))
            if (row->item() && !row->holdsPlaceholder())
                return row;
        return nullptr;
    }

    std::unique_ptr<QVApplicationDelegate> delegate;
    std::unique_ptr<platform::Menu> mainMenu;
    // The save questions asked so far (each answered "Don't Save").
    int askedToSave = 0;
};

TEST_F(UndoJourney, OneCtrlZUndoesOneTypedDiscountAndTheNoticeGoes)
{
    QVInvoice *invoice = invoiceWithLines();
    ASSERT_NE(invoice, nullptr);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToInvoiceInfoView(invoice);
    wait(300);
    // The discount column is one the user switches on in the header's menu.
    QVInvoiceView *lines = document->invoicesController()->infoView();
    ASSERT_NE(lines, nullptr);
    QVItemListHeaderView *header = lines->header();
    ASSERT_NE(header, nullptr);
    header->updateMenu();
    for (platform::MenuItem *item : header->visibilityMenu()->items())
        if (item->representedObject() == QStringLiteral("discount") && item->state() != platform::MenuItem::OnState)
            header->visibilityChanged(item);
    wait(300);
    QVInvoiceViewItem *row = firstLineRow();
    ASSERT_NE(row, nullptr);
    QVItem *line = row->item();
    const std::optional<platform::Decimal> before = line->discount();
    // Whatever the totals cache still had to write after opening is written.
    wait(500);

    ZVTextField *field = row->discount()->field();
    ASSERT_NE(field, nullptr);
    click(field);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("15"));
    key(Qt::Key_Return);
    // On to the price, and out of it again without typing.
    click(row->price()->field());
    key(Qt::Key_Return);
    wait(500);
    ASSERT_EQ(line->discount(), platform::Decimal::fromString(QStringLiteral("0.15")));

    key(Qt::Key_Z, Qt::ControlModifier);
    wait(100);
    EXPECT_EQ(line->discount(), before) << "one Ctrl+Z undoes the whole edit";
    EXPECT_EQ(DWUndoWindow::text(), QStringLiteral("Undo Edit Item"));
    DWUndoWindow *notice = DWUndoWindow::window();
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(notice->windowHandle(), nullptr);
    // It never takes a click: no input region, and no frame of the window
    // manager's around it to take one instead.
    EXPECT_TRUE(notice->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(notice->windowHandle()->flags().testFlag(Qt::BypassWindowManagerHint));

    wait(2000);
    EXPECT_FALSE(notice->isVisible()) << "the notice is gone once it has faded";
    EXPECT_FALSE(DWUndoWindow::isShowing());
}

TEST_F(UndoJourney, ANewDocumentNobodyTouchedClosesWithoutTheSaveQuestion)
{
    delegate->newDocument(nullptr);
    auto *fresh = qobject_cast<QVDocument *>(controller->documents().value(controller->documents().size() - 1));
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, document);
    ASSERT_NE(fresh->mainWindow(), nullptr);
    showAndActivate(fresh->mainWindow());
    wait(500);
    EXPECT_FALSE(fresh->mainWindow()->isWindowModified());

    QPointer<QVDocument> closing = fresh;
    EXPECT_TRUE(handleOf(fresh->mainWindow())->close());
    settle();
    EXPECT_EQ(askedToSave, 0);
    EXPECT_TRUE(!closing || closing->isClosed() || closing->isClosingWindow());
}

TEST_F(UndoJourney, ADocumentWithAPasswordOpensUnmodified)
{
    // The sample with a password, saved and opened again: it opens locked.
    const QString path = document->filePath();
    document->database()->disableUndoRegistration();
    ASSERT_TRUE(document->preferences()->setLockPassword(QStringLiteral("Open Sesame")));
    document->database()->enableUndoRegistration();
    platform::StoreError error;
    ASSERT_TRUE(document->saveToUrl(document->fileUrl(), platform::Document::SaveOperation::Save, &error))
        << error.message().toStdString();
    closeWindow(document);
    document = nullptr;

    QVDocument *locked = open(path);
    ASSERT_NE(locked, nullptr);
    ASSERT_TRUE(locked->isLockedWithPassword());
    showAndActivate(locked->mainWindow());
    wait(500);
    EXPECT_FALSE(locked->isDocumentEdited());
    EXPECT_FALSE(locked->mainWindow()->isWindowModified());
}

} // namespace
