// The invoices screen's title bar, table and grid of cards with the sample
// document's invoices, drawn offscreen and kept as pictures for a look
// (where BILLWRIGHT_SCREENSHOTS says, else with the run's temporary files).

#include "tests/app/SampleDocumentFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include "kit/QVGridViewItem.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "platform/store/Context.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/TableColumn.h"
#include "screens/invoices/QVInvoiceGridScrollView.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoiceTitleView.h"
#include "kit/QVFilterButton.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVViewButton.h"
#include "kit/ZVLabel.h"

#include <QDir>
#include <QImage>

namespace {

QString shotPath(const QString &name)
{
    return testsupport::ScreenshotFolder::filePath(name);
}

class InvoiceScreenshotTest : public SampleDocumentFixture {
protected:
    void SetUp() override
    {
        SampleDocumentFixture::SetUp();
        if (HasFatalFailure())
            return;
        window = document->mainWindow();
        ASSERT_NE(window, nullptr);
        window->setFrame(QRectF(40, 40, 1000, 700));
        window->show();
        live = document->database()->getInvoicesSortedByDueDateInArchive(false);
        archived = document->database()->getInvoicesSortedByDueDateInArchive(true);
        ASSERT_FALSE(live.isEmpty());
    }
    static QVariantList variants(const QList<QVInvoice *> &invoices)
    {
        QVariantList list;
        for (QVInvoice *invoice : invoices)
            list.append(platform::StoreValues::fromObject(invoice));
        return list;
    }

    platform::Window *window = nullptr;
    QList<QVInvoice *> live;
    QList<QVInvoice *> archived;
};

TEST_F(InvoiceScreenshotTest, TheTitleBar)
{
    auto *bar = new QVInvoiceTitleView(QRectF(0, 0, 900, 35));
    window->contentView()->addSubview(bar);
    bar->label()->setText(QStringLiteral("Invoices"));
    bar->setFilter(1);
    bar->gridButton()->press();
    // As in the grid and table tabs, where the arrows are hidden.
    bar->previousNextButtons()->setHidden(true);
    QCoreApplication::processEvents();
    const QImage shot = bar->imageOfBounds(2);
    EXPECT_TRUE(shot.save(shotPath(QStringLiteral("billwright-invoices-title.png"))));
    // The pressed tab and the pressed grid button are drawn dark.
    const QRectF all = bar->allButton()->convertRectToView(bar->allButton()->bounds(), bar);
    const QColor tab = shot.pixelColor(int(all.center().x() * 2), int((all.y() + 3) * 2));
    EXPECT_LT(tab.lightness(), 200);
}

TEST_F(InvoiceScreenshotTest, TheTable)
{
    auto *view = new QVInvoiceTableView(QRectF(0, 0, 900, 420));
    window->contentView()->addSubview(view);
    view->awakeFromNib();
    view->setItems(live);
    view->setArchived(archived);
    view->archive()->setExpanded(true);
    view->archiveChanged(view->archive());
    view->tableViewDidClickTableColumn(view->table(), view->table()->tableColumnWithIdentifier(QStringLiteral("Total")));
    window->makeKeyWindow();
    window->makeFirstResponder(view->table());
    // A busy machine may bring the activation late; the focused highlight
    // needs it. The row is chosen once the window is settled, as a user
    // chooses it in a window already shown.
    for (int i = 0; i < 200 && !window->isKeyWindow(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    view->setSelectedInvoices({view->invoiceAtRow(1)});
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->table()->isRowSelected(1));
    const QImage shot = view->imageOfBounds(2);
    EXPECT_TRUE(shot.save(shotPath(QStringLiteral("billwright-invoices-table.png"))));
    EXPECT_EQ(view->table()->numberOfRows(), live.size() + (archived.isEmpty() ? 0 : 1 + archived.size()));
    // The selected row is highlighted across the table, the others alternate.
    const QRectF row = view->table()->convertRectToView(view->table()->rectOfRow(1), view);
    const QColor highlight = view->table()->selectionHighlightColor().toQColor();
    EXPECT_EQ(shot.pixelColor(int(row.right() * 2 - 20), int(row.center().y() * 2)), highlight);
    const QRectF first = view->table()->convertRectToView(view->table()->rectOfRow(0), view);
    EXPECT_EQ(shot.pixelColor(int(first.right() * 2 - 20), int(first.center().y() * 2)), QColor(Qt::white));
    const QRectF fourth = view->table()->convertRectToView(view->table()->rectOfRow(3), view);
    EXPECT_EQ(shot.pixelColor(int(fourth.right() * 2 - 20), int(fourth.center().y() * 2)), QColor(237, 243, 254));
}

TEST_F(InvoiceScreenshotTest, TheGrid)
{
    QCoreApplication::processEvents();
    const bool wasEdited = document->isDocumentEdited();
    const bool couldUndo = document->managedObjectContext()->undoManager()->canUndo();
    auto *scroll = new QVInvoiceGridScrollView(QRectF(0, 0, 900, 640));
    window->contentView()->addSubview(scroll);
    scroll->awakeFromNib();
    scroll->setHasHorizontalScroller(false);
    auto *strip = new QVInvoiceGridViewTitle(QRectF(0, 0, 900, 33));
    window->contentView()->addSubview(strip);
    auto *grid = new QVInvoiceGridView(QRectF(0, 0, 885, 640));
    scroll->setDocumentView(grid);
    grid->setTitle(strip);
    grid->awakeFromNib();
    grid->frameChanged();
    grid->setItems(variants(live));
    grid->setArchivedItems(variants(archived));
    grid->reload();
    grid->selectIndex(0);
    window->makeFirstResponder(grid);
    QCoreApplication::processEvents();
    const QImage cards = scroll->imageOfBounds(2);
    const QImage header = strip->imageOfBounds(2);
    EXPECT_TRUE(cards.save(shotPath(QStringLiteral("billwright-invoices-grid.png"))));
    EXPECT_TRUE(header.save(shotPath(QStringLiteral("billwright-invoices-grid-header.png"))));
    EXPECT_TRUE(strip->text().startsWith(QStringLiteral("1 of "))) << strip->text().toStdString();
    QVInvoiceGridViewItem *first = grid->cardForIndex(0, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->item(), live.first());
    EXPECT_TRUE(first->selected());
    // Showing the cards and their totals, some in other currencies, is no
    // change to the document.
    EXPECT_EQ(document->isDocumentEdited(), wasEdited);
    EXPECT_EQ(document->managedObjectContext()->undoManager()->canUndo(), couldUndo);
    // The screen empties its grid before its document goes.
    grid->setItems({});
    grid->setArchivedItems({});
    grid->reload();
}

} // namespace
