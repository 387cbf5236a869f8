/*
 * Fills the shared history list, fits it to its records and carries out clicks on its rows.
 * Records go to the table view, which is then measured to set the window's width. The table
 * reports a click as a row and a point, and the point's distance from the right edge decides
 * between deleting the record and opening its invoice. Hiding empties the table, so whatever is
 * needed from a row must be read before hide().
 */
#include "controls/QVHistoryPopUp.h"

#include <QPointer>

#include "controls/QVHistoryPopUpTableView.h"
#include "kit/QVSmallScrollView.h"
#include "controls/QVWhitePopUpWindow.h"
#include "model/QVDatabase.h"
#include "model/QVDocumentService.h"
#include "model/QVHistory.h"
#include "model/QVInvoice.h"
#include "model/QVModelServices.h"
#include "model/QVPayment.h"
#include "platform/foundation/StringTable.h"

namespace {

// Cleared by the destructor, so a later sharedInstance() makes a new list instead of returning a
// dead one.
QVHistoryPopUp *g_shared = nullptr;

// The width of the strip at a row's right end that deletes.
constexpr double DeleteAreaWidth = 20;

} // namespace

QVHistoryPopUp *QVHistoryPopUp::sharedInstance()
{
    // Made on first use and kept until the process ends.
    if (!g_shared)
        g_shared = new QVHistoryPopUp();
    return g_shared;
}

QVHistoryPopUp::QVHistoryPopUp()
{
    popUpWindow()->setArrowPosition(2);
    const QRectF scroll = popUpScrollView()->bounds();
    auto *table = new QVHistoryPopUpTableView(QRectF(0, 0, scroll.width(), scroll.height()));
    setTableView(table);
    setHeaderTitle(QStringLiteral("NOT ASSIGNED"));
    setFrame(QRectF(0, 0, 350, 200));
    setAutoHeight(true);
    QPointer<QVHistoryPopUp> self(this);
    table->setClickAction([self](int row, QPointF location) {
        if (self)
            self->mouseClicked(row, location);
    });
}

QVHistoryPopUp::~QVHistoryPopUp()
{
    if (g_shared == this)
        g_shared = nullptr;
}

QVHistoryPopUpTableView *QVHistoryPopUp::historyTable() const
{
    return qobject_cast<QVHistoryPopUpTableView *>(tableView());
}

QList<QVHistory *> QVHistoryPopUp::historyRecords() const
{
    QVHistoryPopUpTableView *table = historyTable();
    return table ? table->historyRecords() : QList<QVHistory *>();
}

void QVHistoryPopUp::setHistoryRecords(const QList<QVHistory *> &records)
{
    // The table already reloads itself here; the reload() below adds the fitting of the window.
    if (QVHistoryPopUpTableView *table = historyTable())
        table->setHistoryRecords(records);
    reload();
}

void QVHistoryPopUp::reload()
{
    QVHistoryPopUpTableView *table = historyTable();
    if (!table)
        return;
    // Measuring also sets the column widths. Columns adding up to 280 give a window 330 wide.
    const double width = table->autosizePopUpWidth() + 50;
    QRectF f = frame();
    f.setWidth(width);
    setFrame(f);
    table->reload();
    // With rows, the table gets one extra point of height, 60 becoming 61; an empty table keeps
    // its height.
    if (table->numberOfRows() > 0) {
        QRectF t = table->frame();
        t.setHeight(t.height() + 1);
        table->setFrame(t);
    }
    updateFrames();
}

bool QVHistoryPopUp::keyDown(const platform::Event &)
{
    return true;
}

void QVHistoryPopUp::hide()
{
    QPointer<QVHistoryPopUp> self(this);
    QVDropDownPopUp::hide();
    // Emptied only after the base class has informed closeActions, one of which may have deleted
    // the list.
    if (self)
        setHistoryRecords({});
}

void QVHistoryPopUp::mouseClicked(int row, const QPointF &locationInTable)
{
    QVHistoryPopUpTableView *table = historyTable();
    if (!table || row < 0 || row >= table->historyRecords().size())
        return;
    // The comparison is strict: in a table 350 wide, x = 331 deletes and x = 330 counts as the
    // rest of the row.
    if (locationInTable.x() > table->frame().width() - DeleteAreaWidth)
        deleteRecordAtRow(row);
    else
        openInvoiceOfRow(row);
}

void QVHistoryPopUp::deleteRecordAtRow(int row)
{
    QVHistoryPopUpTableView *table = historyTable();
    // Works on a copy of the list; the row must be valid, which mouseClicked has checked.
    QList<QVHistory *> remaining = table->historyRecords();
    QVHistory *record = remaining.takeAt(row);
    QVDocumentService *document = QVModelServices::documentByContext(record->managedObjectContext());
    QVDatabase *database = document ? document->database() : nullptr;
    if (!database)
        return;
    // The status change and both deletions fall into one group, so a single undo brings them all
    // back.
    database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Delete History Record")));
    if (QVPayment *payment = record->relatedPayment()) {
        // The payment goes with its record, and its invoice is no longer paid.
        if (QVInvoice *invoice = payment->invoiceRelationship())
            invoice->setStatus(QVInvoiceStatusSent);
        database->deleteObject(payment);
        document->reloadInvoicesScreen();
    }
    database->deleteObject(record);
    database->endUndoGrouping();
    // Set on the table directly, so the column widths are not measured again after a deletion.
    table->setHistoryRecords(remaining);
    table->reloadData();
    if (remaining.isEmpty())
        hide();
}

void QVHistoryPopUp::openInvoiceOfRow(int row)
{
    QVHistoryPopUpTableView *table = historyTable();
    if (!table->isInvoiceLink(row))
        return;
    // Both are looked up before hide(), which empties the table the invoice is reached through.
    QVInvoice *invoice = table->historyRecords().at(row)->relatedInvoice();
    QVDocumentService *document = invoice ? QVModelServices::documentByContext(invoice->managedObjectContext()) : nullptr;
    hide();
    if (document)
        document->showProjectInvoice(invoice);
}
