/*
 * Shows recurring invoices as cards, filtered by the current search, and turns keys, menu checks
 * and drops into calls on the document's recurring controller. The document is looked up from the
 * view at each use, and the code copes with there being none. A drop is judged by dropOperation
 * while it hovers and again when it lands, then read, wrapped in an undo group and handed to the
 * controller. Calls that can switch screens or close the document are followed by a check of a
 * guarded pointer before anything more is touched.
 */
#include "screens/recurring/QVRecurringGridView.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "kit/QVGridViewItem.h"
#include "kit/ZVFormatting.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceDropImporter.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/recurring/QVRecurringGridViewItem.h"
#include "screens/recurring/QVRecurringSearch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cmath>

using platform::Pasteboard;

QVRecurringGridView::QVRecurringGridView(const QRectF &frame)
    : QVInvoiceScreenGridView(frame, reuseIdentifier(), QVGridViewItem::classOf<QVRecurringGridViewItem>())
{
}

QVRecurringGridView::~QVRecurringGridView() = default;

QVRecurringController *QVRecurringGridView::controller() const
{
    QVDocument *document = QVGlobal::documentForView(this);
    return document ? document->recurringController() : nullptr;
}

QVInvoiceScreenController *QVRecurringGridView::screenController() const
{
    return controller();
}

// ---- Set-up and reload ------------------------------------------------------------

void QVRecurringGridView::awakeFromNib()
{
    // Both types are registered here because the grid takes recurring invoices as well as plain
    // ones; dropOperation decides between them later.
    registerForDraggedTypes({QVInvoiceDropImporter::invoiceDragType(), QVInvoiceDropImporter::recurringDragType()});
    setItemSize(QSizeF(QVRecurringGridViewItem::Width, QVRecurringGridViewItem::Height));
    setMessage(platform::localized(QStringLiteral("Click here to create your first recurring invoice")));
    QVGridView::awakeFromNib();
}

void QVRecurringGridView::reload()
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVStatusBarController *statusBar = document ? document->statusBarController() : nullptr;
    // The inset is half the add button's width, rounded to a whole point: a button 25 wide gives
    // 12.5 and so 13. Without a status bar or button the earlier inset stays.
    if (statusBar && statusBar->addButton())
        setArrowRightInset(double(std::round(float(statusBar->addButton()->frame().width() / 2))));
    // One search filters both lists, so current and archived cards follow the same terms. The
    // display lists are set before the base class reloads, which then works from the filtered
    // lists.
    const QVRecurringSearch search = QVRecurringSearch::currentSearchForView(this);
    setDisplayItems(search.filter(items()));
    setDisplayArchivedItems(search.filter(archivedItems()));
    QVGridView::reload();
}

// ---- The header line ------------------------------------------------------------------

QString QVRecurringGridView::headerLine(int selected, int total, const QString &formattedTotal, const QString &note)
{
    using platform::localized;
    // Without a selection the sum and note are ignored. Only a total of exactly 1 takes the
    // singular, so 0 reads "0 invoices".
    if (selected <= 0) {
        return QStringLiteral("%1 %2").arg(total).arg(
            localized(total == 1 ? QStringLiteral("invoice") : QStringLiteral("invoices")));
    }
    const QString counts = QStringLiteral("%1 %2 %3 %4")
                               .arg(selected)
                               .arg(localized(QStringLiteral("of")))
                               .arg(total)
                               .arg(localized(QStringLiteral("selected")));
    // The line begins with a space. With 2 of 5 selected and a sum of $30.00 it reads " 2 of 5
    // selected ($30.00 total)", and a note would come right after "total".
    return QStringLiteral(" %1 (%2 %3%4)").arg(counts, formattedTotal, localized(QStringLiteral("total")), note);
}

platform::Decimal QVRecurringGridView::sumInCurrency(const QList<QVRecurringInvoice *> &invoices, QVCurrency *currency,
                                                     QMap<QString, int> *leftOut)
{
    // Added exactly as the invoices screen adds its totals, so that the two
    // lines agree on what a rate converts and what it cannot.
    QList<QVInvoice *> all;
    // A list of derived pointers does not convert to a list of base pointers, so the invoices are
    // copied into one the shared adder accepts.
    all.reserve(invoices.size());
    for (QVRecurringInvoice *invoice : invoices)
        all.append(invoice);
    return QVInvoiceGridView::sumOfTotals(all, currency, leftOut);
}

QString QVRecurringGridView::headerLine() const
{
    const QList<QVRecurringInvoice *> selected = selectedInvoices();
    if (selected.isEmpty())
        return headerLine(0, totalNumberOfItems(), QString());
    QVDocument *document = QVGlobal::documentForView(this);
    QVDatabase *database = document ? document->database() : nullptr;
    QVCurrency *currency = database ? database->getDefaultCurrency() : nullptr;
    const QString code = currency ? currency->code() : QString();
    // The callback returns the formatted sum and passes the note about left-out currencies through
    // its argument, so both come from the same addition. Without a document, database or default
    // currency the code is empty and the currency null.
    const auto [sum, note] = shownSum(ShownSum::Selected, selectedItems(), code, [&](QString *leftOutText) {
        QMap<QString, int> leftOut;
        const platform::Decimal total = sumInCurrency(selected, currency, &leftOut);
        *leftOutText = QVInvoiceGridView::leftOutNote(leftOut);
        return ZVFormatting::currencyFormatter(total, code);
    });
    return headerLine(int(selected.size()), totalNumberOfItems(), sum, note);
}

// ---- Recurring invoices -------------------------------------------------------------------

QList<QVRecurringInvoice *> QVRecurringGridView::selectedInvoices() const
{
    return invoicesOf<QVRecurringInvoice>(selectedItems());
}

QList<QVRecurringInvoice *> QVRecurringGridView::displayedInvoices() const
{
    return invoicesOf<QVRecurringInvoice>(displayItems());
}

QVRecurringGridViewItem *QVRecurringGridView::cardForIndex(int index, bool makeIfNecessary)
{
    return qobject_cast<QVRecurringGridViewItem *>(cardAtIndex(index, makeIfNecessary));
}

// ---- Keys, menus and commands --------------------------------------------------------

void QVRecurringGridView::keyDown(const platform::Event &event)
{
    const QList<QVRecurringInvoice *> selected = selectedInvoices();
    const unsigned short key = event.keyCode();
    // Only a single selected invoice opens; with none or several, Return goes on to the base
    // class. The header is collapsed before the switch, and the controller is checked again in
    // between because collapsing may have ended it.
    if (selected.size() == 1 && (key == platform::Event::KeyReturn || key == platform::Event::KeyEnter)) {
        QPointer<QVRecurringController> screen = controller();
        if (!screen)
            return;
        screen->collapseInfoTopView();
        if (screen)
            screen->switchToInvoiceInfoView(selected.first());
        return;
    }
    // The selection is set again from the invoice so that its grid index can be read back from
    // selection(). The card is made if it does not exist yet, and its button handler is called
    // directly, so Space and a click take the same path.
    if (selected.size() == 1 && key == platform::Event::KeySpace) {
        QPointer<QVRecurringGridView> self(this);
        setSelectedItems({platform::StoreValues::fromObject(selected.first())});
        if (!self || selection().empty())
            return;
        if (QVRecurringGridViewItem *card = cardForIndex(*selection().begin(), true))
            card->actionClicked(nullptr);
        return;
    }
    QVGridView::keyDown(event);
}

bool QVRecurringGridView::validateMenuItem(platform::MenuItem *item)
{
    QVDocument *document = QVGlobal::documentForView(this);
    // While versions are browsed every command is off, whatever its tag.
    if (!item || (document && document->isInVersionsBrowsing()))
        return false;
    switch (item->tag()) {
    // These tags act on the selection, so they need at least one selected index.
    case 13:
    case 14:
    case 17:
        return !selection().empty();
    case 15:
        // The clipboard is looked at on each validation, so the item follows what was last copied,
        // even by another program.
        return Pasteboard(QGuiApplication::clipboard()->mimeData()).hasType(QVRecurringController::recurringCopyType());
    case 18:
        // Archived cards count too: the command stays on when only the archived list has something
        // to show.
        return !displayItems().isEmpty() || !displayArchivedItems().isEmpty();
    default:
        break;
    }
    return true;
}

std::optional<QStringList> QVRecurringGridView::searchCategories() const
{
    return QVRecurringSearch::searchCategories();
}

// ---- Drops ------------------------------------------------------------------------------------

unsigned QVRecurringGridView::getDragOperation(const platform::DraggingInfo &info) const
{
    QVDocument *document = QVGlobal::documentForView(this);
    // Cards dragged from this grid are refused here. The check works because a card starts its
    // drag with the grid, not itself, as the source.
    if (info.draggingSource() == this || (document && document->isInVersionsBrowsing()))
        return Pasteboard::DragOperationNone;
    return Pasteboard::DragOperationCopy;
}

unsigned QVRecurringGridView::dropOperation(const platform::DraggingInfo &info) const
{
    QVDocument *document = QVGlobal::documentForView(this);
    if (document && document->isInVersionsBrowsing())
        return Pasteboard::DragOperationNone;
    // Recurring data is tested first, so a drag that carries both types is treated as recurring
    // invoices. performDragOperation tests in the same order; the two must stay alike, or the
    // cursor would promise something other than what the drop does. The source check applies to
    // this type alone.
    if (carriesType(info.draggingData(), QVInvoiceDropImporter::recurringDragType()))
        return getDragOperation(info);
    if (carriesType(info.draggingData(), QVInvoiceDropImporter::invoiceDragType()))
        return Pasteboard::DragOperationCopy;
    return Pasteboard::DragOperationNone;
}

unsigned QVRecurringGridView::draggingEntered(const platform::DraggingInfo &info)
{
    return dropOperation(info);
}

unsigned QVRecurringGridView::draggingUpdated(const platform::DraggingInfo &info)
{
    return dropOperation(info);
}

bool QVRecurringGridView::performDragOperation(const platform::DraggingInfo &info)
{
    QPointer<QVDocument> document = QVGlobal::documentForView(this);
    QPointer<QVRecurringController> screen = document ? document->recurringController() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    // The verdict is taken afresh here, so a drop that hovering would refuse is refused on landing
    // as well.
    if (!screen || !database || dropOperation(info) == Pasteboard::DragOperationNone)
        return false;
    const Pasteboard pasteboard(info.draggingData());
    if (carriesType(info.draggingData(), QVInvoiceDropImporter::recurringDragType())) {
        const QByteArray data = pasteboard.data(QVInvoiceDropImporter::recurringDragType());
        // Data that cannot be read changes nothing and leaves no undo entry.
        if (!QVInvoiceDropImporter::holdsCopyDictionaries(data))
            return false;
        // Everything the controller adds falls into one named group, so a single undo takes the
        // whole drop back. The group is closed only if the document still exists, since the
        // database pointer came from it and is not guarded itself.
        database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Add Recurring Invoices")));
        const QList<QVRecurringInvoice *> added = screen->addRecurringInvoicesFromRecurringInvoicesData(data);
        if (document)
            database->endUndoGrouping();
        return !added.isEmpty();
    }
    const QByteArray data = pasteboard.data(QVInvoiceDropImporter::invoiceDragType());
    if (!QVInvoiceDropImporter::holdsCopyDictionaries(data))
        return false;
    database->beginUndoGroupingWithName(
        platform::localized(QStringLiteral("Create Recurring Invoices From Invoices")));
    const QList<QVRecurringInvoice *> made = screen->createRecurringInvoiceFromInvoiceData(data);
    if (document)
        database->endUndoGrouping();
    // The screen can go away while the invoices are made; the result still tells whether any were.
    // Otherwise the screen reloads first and then selects the new invoices, with another check
    // between the two calls.
    if (!screen)
        return !made.isEmpty();
    screen->reload();
    if (screen)
        screen->selectInvoices(made);
    return !made.isEmpty();
}
