// How much a copy of an invoice asks of the document, made the ways the
// user makes it (Ctrl+C then Ctrl+V, or Duplicate in the Invoice menu): no
// more in a document of many invoices than in one of a few, with the copy
// listed where the list's order puts it, selected, under the next number.
#include "tests/app/InvoicesAskedFixture.h"

#include "app/QVApplication.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "app/QVMainMenu.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"
#include "screens/invoices/QVInvoicesController.h"
#include "templates/FHTemplateClasses.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

struct PasteGesture {
    const char *name;
    // Makes the copy of the selected invoice in the document's window;
    // false (with a failure) when the window offered no way to.
    bool (*make)(QWidget *top);
};

QWindow *handleOf(QWidget *widget)
{
    QWidget *top = widget->window();
    top->winId();
    return top->windowHandle();
}

bool copyAndPasteByKeys(QWidget *top)
{
    QTest::keyClick(handleOf(top), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(handleOf(top), Qt::Key_V, Qt::ControlModifier);
    return true;
}

bool duplicateFromTheMenu(QWidget *top)
{
    auto *bar = top->findChild<QMenuBar *>();
    if (!bar) {
        ADD_FAILURE() << "the window has no menu bar";
        return false;
    }
    for (QAction *action : bar->actions()) {
        if (action->text() != QStringLiteral("Invoice") || !action->menu())
            continue;
        QMenu *menu = action->menu();
        QTest::mouseClick(handleOf(bar), Qt::LeftButton, Qt::NoModifier,
                          bar->mapTo(bar->window(), bar->actionGeometry(action).center()));
        QElapsedTimer waited;
        waited.start();
        while (!menu->isVisible() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (!menu->isVisible()) {
            ADD_FAILURE() << "the Invoice menu did not open";
            return false;
        }
        for (QAction *item : menu->actions()) {
            if (item->text() == QStringLiteral("Duplicate") && item->isEnabled()) {
                QTest::mouseClick(handleOf(menu), Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
                return true;
            }
        }
        ADD_FAILURE() << "no enabled Duplicate in the Invoice menu";
        return false;
    }
    ADD_FAILURE() << "no Invoice menu in the menu bar";
    return false;
}

class InvoicePasteWorkTest : public InvoicesAskedFixture, public ::testing::WithParamInterface<PasteGesture> {
protected:
    void SetUp() override
    {
        InvoicesAskedFixture::SetUp();
        // The menu bar and its keys as the program sets them up.
        application = QVApplication::sharedApplication();
        ASSERT_NE(application, nullptr);
        delegate = std::make_unique<QVApplicationDelegate>();
        application->setDelegate(delegate.get());
        mainMenu = QVMainMenu::build(application, delegate.get());
        application->setMainMenu(mainMenu.get());
    }

    void TearDown() override
    {
        if (application) {
            application->setMainMenu(nullptr);
            application->setDelegate(nullptr);
        }
        InvoicesAskedFixture::TearDown();
        delegate.reset();
        mainMenu.reset();
    }

    static void showAndActivate(QWidget *top)
    {
        top->show();
        top->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(top));
        if (top->windowHandle())
            top->windowHandle()->requestActivate();
        // The offscreen platform may not activate windows; the keys go to
        // the window system's window all the same.
        (void)QTest::qWaitForWindowActive(top, 2000);
        settle();
    }

    QVApplication *application = nullptr;
    std::unique_ptr<QVApplicationDelegate> delegate;
    std::unique_ptr<platform::Menu> mainMenu;
};

} // namespace

TEST_P(InvoicePasteWorkTest, ACopyAsksNoMoreInvoicesInALargerDocument)
{
    const int sizes[2] = {30, 600};
    qsizetype asked[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(sizes[round]);
        QPointer<QVDocument> document;
        ASSERT_NO_FATAL_FAILURE(openAtFirstNumber(sizes[round], document));
        QPointer<QVInvoicesController> invoices = document->invoicesController();
        document->groupsController()->selectInvoices();
        QWidget *top = document->mainWindow();
        showAndActivate(top);
        ASSERT_TRUE(invoices->isInInvoicesGridView()) << "the invoices are not shown in the grid";
        const QList<QVInvoiceGridViewItem *> cards = document->mainWindow()->findChildren<QVInvoiceGridViewItem *>();
        QVInvoiceGridViewItem *card = nullptr;
        for (QVInvoiceGridViewItem *shown : cards)
            if (shown->isVisible() && (!card || shown->mapTo(shown->window(), QPoint()).y()
                                                    < card->mapTo(card->window(), QPoint()).y()))
                card = shown;
        ASSERT_NE(card, nullptr) << "no invoice card on show";
        // On the card's paper, away from its button.
        QTest::mouseClick(handleOf(card), Qt::LeftButton, Qt::NoModifier, card->mapTo(top, QPoint(20, 20)));
        settle();
        const std::optional<QList<QVInvoice *>> chosen = invoices->selectedInvoices();
        ASSERT_TRUE(chosen && chosen->size() == 1) << "a click on a card did not select its invoice";
        QVInvoice *source = chosen->first();
        const qsizetype before = count(document, QStringLiteral("Invoice"));

        invoicesasked::asked() = 0;
        if (!GetParam().make(top))
            return;
        // Asked of the selection, which fetches nothing.
        const auto selectedCopy = [&]() -> QVInvoice * {
            const std::optional<QList<QVInvoice *>> selected =
                invoices ? invoices->selectedInvoices() : std::optional<QList<QVInvoice *>>();
            return selected && selected->size() == 1 && selected->first() != source ? selected->first() : nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return selectedCopy() != nullptr; })) << "no copy is the one selected invoice";
        // What the gesture left for the event loop is work of the gesture.
        settle();
        asked[round] = invoicesasked::asked();

        QVInvoice *copy = selectedCopy();
        ASSERT_NE(copy, nullptr) << "the copy is no longer selected";
        EXPECT_EQ(count(document, QStringLiteral("Invoice")), before + 1) << "not one copy was made";
        EXPECT_EQ(copy->identification(), QStringLiteral("2020/%1").arg(sizes[round] + 1, 5, 10, QLatin1Char('0')));
        // The list as a fresh fetch orders it, the copy in its place.
        const bool archived = copy->archived().value_or(false);
        const QList<QVInvoice *> shown = invoices->gridView()->displayedInvoices(archived);
        const QList<QVInvoice *> fetched = document->database()->getInvoicesSortedByDueDateInArchive(archived);
        EXPECT_TRUE(shown.contains(copy)) << "the copy is not listed";
        EXPECT_TRUE(shown == fetched) << "the list holds " << shown.size() << " invoices, the copy at "
                                      << shown.indexOf(copy) << "; a fresh fetch holds " << fetched.size()
                                      << ", the copy at " << fetched.indexOf(copy);
        closeWindow(document);
    }
    EXPECT_EQ(asked[1], asked[0]) << GetParam().name << " asked " << asked[0] << " invoices in a document of "
                                  << sizes[0] << " and " << asked[1] << " in one of " << sizes[1];
    EXPECT_LE(asked[1], 20) << GetParam().name << " asked " << asked[1] << " invoices";
}

INSTANTIATE_TEST_SUITE_P(Gestures, InvoicePasteWorkTest,
                         ::testing::Values(PasteGesture{"CopyAndPaste", &copyAndPasteByKeys},
                                           PasteGesture{"Duplicate", &duplicateFromTheMenu}),
                         [](const ::testing::TestParamInfo<PasteGesture> &info) { return info.param.name; });
