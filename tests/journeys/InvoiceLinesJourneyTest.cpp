// Dragging the lines of an open invoice, as the user does it: a press on a
// line and a move with the button held, through the window system.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/ui/DraggingSession.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QDrag>
#include <algorithm>
#include <QMimeData>

namespace {

class InvoiceLinesJourney : public JourneyFixture {};

TEST_F(InvoiceLinesJourney, DraggingALineOfTheOpenInvoiceCarriesIt)
{
    QVInvoicesController *invoices = document->invoicesController();
    ASSERT_NE(invoices, nullptr);
    document->groupsController()->selectInvoices();
    QVInvoice *open = nullptr;
    for (QVInvoice *invoice : document->database()->getInvoices())
        if (invoice->items().size() >= 2) {
            open = invoice;
            break;
        }
    ASSERT_NE(open, nullptr) << "the sample has an invoice of two lines";
    invoices->switchToInvoiceInfoView(open);
    settle();
    QVInvoiceView *lines = invoices->infoView();
    ASSERT_TRUE(lines && lines->isVisible());

    int drags = 0;
    QByteArray carried;
    const QString mime = platform::Pasteboard::mimeTypeForType(QStringLiteral("QVPasteboardInvoiceItemsDragType"));
    platform::DraggingSession::setRunner([&](QDrag *drag, Qt::DropActions) {
        ++drags;
        carried = drag->mimeData()->data(mime);
        return Qt::IgnoreAction;
    });
    QWindow *handle = handleOf(lines);
    // The first line's row, at its drag handle: the middle of a row holds
    // its fields, which take a press for themselves.
    QList<QVInvoiceViewItem *> rows = viewsOf<QVInvoiceViewItem>(lines);
    ASSERT_FALSE(rows.isEmpty());
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    QVInvoiceViewItem *first = rows.first();
    const QPoint from = inWindow(first, QPoint(21, first->height() / 2));
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(handle, from + QPoint(0, 5 * step));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 30));
    settle();
    platform::DraggingSession::setRunner({});

    EXPECT_EQ(drags, 1);
    EXPECT_FALSE(carried.isEmpty()) << "the document gives the drag the selected lines";
}

} // namespace
