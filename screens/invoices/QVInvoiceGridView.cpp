/*
 * Shows live and archived invoices as cards, filters them by the current search, words the header
 * line with counts and totals, and takes in dropped invoices and recurring invoices. reload
 * filters both lists and starts m_preparing, which runs prepareSearch in short slices to read
 * texts into m_listSearch and totals into m_totals ahead of need; headerLine then sums from
 * m_totals. Index 0 of m_totals serves the live invoices and the selection, index 1 the archived
 * ones. Reloads, undo groups and controller calls can end the objects involved, so QPointers are
 * checked after them.
 */
#include "screens/invoices/QVInvoiceGridView.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "kit/QVGridViewItem.h"
#include "kit/ZVFormatting.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVConvertedTotals.h"
#include "screens/invoices/QVInvoiceDropImporter.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoiceSearch.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/invoices/QVPreparationSlices.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <cmath>

using platform::Pasteboard;

namespace {

QVInvoice *invoiceOf(const QVariant &entry)
{
    // Gives null for an entry that holds an object of another class.
    return dynamic_cast<QVInvoice *>(platform::StoreValues::toObject(entry));
}

} // namespace

QVInvoiceGridView::QVInvoiceGridView(const QRectF &frame)
    : QVInvoiceScreenGridView(frame, reuseIdentifier(), QVGridViewItem::classOf<QVInvoiceGridViewItem>())
{
    // The callback runs once per slice and goes on being called until prepareSearch stops it.
    m_preparing = new QVPreparationSlices(this, [this] { prepareSearch(); });
}

QVInvoiceGridView::~QVInvoiceGridView() = default;

QVInvoicesController *QVInvoiceGridView::controller() const
{
    // Looked up anew on each call and not stored; null while the view belongs to no document.
    QVDocument *document = QVGlobal::documentForView(this);
    return document ? document->invoicesController() : nullptr;
}

QVInvoiceScreenController *QVInvoiceGridView::screenController() const
{
    return controller();
}

// ---- Set-up and reload ------------------------------------------------------------

void QVInvoiceGridView::awakeFromNib()
{
    // Everything set here is in place before the base class's awakeFromNib runs at the end.
    registerForDraggedTypes({QVInvoiceDropImporter::invoiceDragType(), QVInvoiceDropImporter::recurringDragType()});
    setArchiveKey(archiveKeyPath());
    setItemSize(QSizeF(QVInvoiceGridViewItem::Width, QVInvoiceGridViewItem::Height));
    setMessage(platform::localized(QStringLiteral("Click here to create your first invoice")));
    QVGridView::awakeFromNib();
}

void QVInvoiceGridView::reload()
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVStatusBarController *statusBar = document ? document->statusBarController() : nullptr;
    // The inset is half the width of the add button, rounded to a whole point with halves going
    // up: a width of 45 gives 22.5 and so 23.
    if (statusBar && statusBar->addButton())
        setArrowRightInset(double(std::round(float(statusBar->addButton()->frame().width() / 2))));

    // One search is read and applied to both lists, so live and archived cards match the same
    // terms. The display lists have to be set before QVGridView::reload below, which works on
    // them.
    const QVInvoiceSearch search = QVInvoiceSearch::currentSearchForView(this);
    setDisplayItems(m_listSearch.filter(QVInvoiceListSearch::Live, search, items()));
    setDisplayArchivedItems(m_listSearch.filter(QVInvoiceListSearch::Archived, search, archivedItems()));
    // The base reload can lead to this view being deleted, so no member is touched after it until
    // the pointer has been checked.
    QPointer<QVInvoiceGridView> self(this);
    QVGridView::reload();
    if (!self)
        return;
    if (QVDocument *owner = QVGlobal::documentForView(this))
        owner->invalidateRestorableState();
    // The first key of a search should find the texts and totals read.
    if (!items().isEmpty() || !archivedItems().isEmpty())
        m_preparing->start();
}

// True from the start in reload until a slice finds everything read, or finds no database.
bool QVInvoiceGridView::isPreparingSearch() const
{
    return m_preparing->isActive();
}

void QVInvoiceGridView::prepareSearch()
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVDatabase *database = document ? document->database() : nullptr;
    // Without a database there is nothing to prepare. The slices have to be stopped here, or they
    // would keep coming back.
    if (!database) {
        m_preparing->stop();
        return;
    }
    QVCurrency *currency = database->getDefaultCurrency();
    // A few milliseconds a slice, so that a key typed meanwhile waits no
    // longer than that: the slice looks at the clock after every step, and
    // a step of 256 invoices reading their texts took up to 25 ms on a busy
    // machine at 100,000 invoices.
    constexpr qsizetype step = 64;
    QElapsedTimer slice;
    slice.start();
    bool done = false;
    // The clock is read between steps only, so a slice can run past 3 ms by the length of its last
    // pass. Work left over waits for the next slice.
    while (!done && slice.elapsed() < 3) {
        // The && chain sets the order: live texts, archived texts, live totals, archived totals. A
        // part that is not finished returns false and keeps the later ones from starting, and done
        // becomes true only when all four are finished. With 1,000 live invoices the first part
        // alone needs at least 16 steps of 64.
        done = m_listSearch.prepare(QVInvoiceListSearch::Live, items(), step)
            && m_listSearch.prepare(QVInvoiceListSearch::Archived, archivedItems(), step)
            && m_totals[0].prepare(items(), currency, step) && m_totals[1].prepare(archivedItems(), currency, step);
    }
    if (done)
        m_preparing->stop();
}

// ---- The header line ------------------------------------------------------------------

QString QVInvoiceGridView::headerLine(int s, int n, int a, int t, const QString &live, const QString &archived,
                                     const QString &liveNote, const QString &archivedNote)
{
    using platform::localized;
    const QString total = localized(QStringLiteral("total"));
    // A selection replaces the whole line, archived part included. With s 2, t 10 and live
    // "$30.00" the English text is "2 of 10 selected ($30.00 total)".
    if (s > 0) {
        const QString selected = QStringLiteral("%1 %2 %3 %4")
                                     .arg(s)
                                     .arg(localized(QStringLiteral("of")))
                                     .arg(t)
                                     .arg(localized(QStringLiteral("selected")));
        // The texts go in through a single arg call, which replaces all the places at once, so a
        // percent sign followed by a digit inside one of them is not taken for a place.
        return QStringLiteral("%1 (%2 %3%4)").arg(selected, live, total, liveNote);
    }
    const QString count =
        QStringLiteral("%1 %2").arg(n).arg(localized(n == 1 ? QStringLiteral("invoice") : QStringLiteral("invoices")));
    QString line = QStringLiteral("%1 (%2 %3%4)").arg(count, live, total, liveNote);
    // The archived part is added only when there are archived cards. With n 12 and a 3 the English
    // line reads "12 invoices ($500.00 total), 3 archived ($90.00 total)".
    if (a > 0) {
        const QString archivedCount = QStringLiteral("%1 %2").arg(a).arg(localized(QStringLiteral("archived")));
        line = QStringLiteral("%1, %2 (%3 %4%5)").arg(line, archivedCount, archived, total, archivedNote);
    }
    return line;
}

QString QVInvoiceGridView::leftOutNote(const QMap<QString, int> &leftOut)
{
    using platform::localized;
    QStringList parts;
    // QMap runs in key order, so the wording is the same each time for the same counts. EUR with 2
    // and USD with 1 give ", 2 invoices in EUR, 1 invoice in USD without a rate".
    for (auto it = leftOut.constBegin(); it != leftOut.constEnd(); ++it) {
        const QString noun = localized(it.value() == 1 ? QStringLiteral("invoice") : QStringLiteral("invoices"));
        parts << QStringLiteral("%1 %2 %3 %4").arg(it.value()).arg(noun, localized(QStringLiteral("in")), it.key());
    }
    // An empty note lets headerLine append it unconditionally. The comma at the front of a filled
    // one joins it to the word "total".
    if (parts.isEmpty())
        return QString();
    return QStringLiteral(", %1 %2").arg(parts.join(QStringLiteral(", ")), localized(QStringLiteral("without a rate")));
}

platform::Decimal QVInvoiceGridView::sumOfTotals(const QList<QVInvoice *> &invoices, QVCurrency *currency,
                                                 QMap<QString, int> *leftOut)
{
    // Works with a fresh QVConvertedTotals, so nothing prepared in m_totals is used or changed
    // here.
    return QVConvertedTotals().sum(invoices, currency, leftOut);
}

QString QVInvoiceGridView::headerLine() const
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVDatabase *database = document ? document->database() : nullptr;
    QVCurrency *currency = database ? database->getDefaultCurrency() : nullptr;
    // Without a document, database or currency the code is empty, and the sums below are still
    // asked for with a null currency.
    const QString code = currency ? currency->code() : QString();
    // These count the cards left by the search, not all the invoices in the lists.
    const int n = int(displayItems().size());
    const int a = int(displayArchivedItems().size());
    const QVariantList selectedEntries = selectedItems();
    const QList<QVInvoice *> selected = invoicesOf<QVInvoice>(selectedEntries);
    const int s = int(selected.size());
    if (s > 0) {
        // The function passed in returns the sum as text and writes the note through its argument.
        // The note has to be worded after the sum, since sum is what fills leftOut.
        const auto [live, note] = shownSum(ShownSum::Selected, selectedEntries, code, [&](QString *leftOutText) {
            QMap<QString, int> leftOut;
            const platform::Decimal sum = m_totals[0].sum(selected, currency, &leftOut);
            *leftOutText = leftOutNote(leftOut);
            return ZVFormatting::currencyFormatter(sum, code);
        });
        // The archived text stays empty here because the form for a selection does not use it.
        return headerLine(s, n, a, totalNumberOfItems(), live, QString(), note);
    }
    const auto [live, liveNote] = shownSum(ShownSum::Live, displayItems(), code, [&](QString *leftOutText) {
        QMap<QString, int> leftOut;
        // Both the displayed cards and the full list are passed: the search may have narrowed the
        // first, while the second is the list prepareSearch reads ahead into the same object.
        const platform::Decimal sum = m_totals[0].sum(displayItems(), items(), currency, &leftOut);
        *leftOutText = leftOutNote(leftOut);
        return ZVFormatting::currencyFormatter(sum, code);
    });
    QString archived;
    QString archivedNote;
    // Without archived cards this sum is not worked out, and the empty texts go unused in the
    // line.
    if (a > 0) {
        std::tie(archived, archivedNote) =
            shownSum(ShownSum::Archived, displayArchivedItems(), code, [&](QString *leftOutText) {
                QMap<QString, int> leftOut;
                const platform::Decimal sum = m_totals[1].sum(displayArchivedItems(), archivedItems(), currency, &leftOut);
                *leftOutText = leftOutNote(leftOut);
                return ZVFormatting::currencyFormatter(sum, code);
            });
    }
    return headerLine(s, n, a, totalNumberOfItems(), live, archived, liveNote, archivedNote);
}

// ---- Invoices -------------------------------------------------------------------------

QVInvoice *QVInvoiceGridView::invoiceAtIndex(int index) const
{
    return invoiceOf(itemAtIndex(index));
}

QList<QVInvoice *> QVInvoiceGridView::selectedInvoices() const
{
    return invoicesOf<QVInvoice>(selectedItems());
}

QList<QVInvoice *> QVInvoiceGridView::displayedInvoices(bool archived) const
{
    return invoicesOf<QVInvoice>(archived ? displayArchivedItems() : displayItems());
}

QVInvoiceGridViewItem *QVInvoiceGridView::cardForIndex(int index, bool makeIfNecessary)
{
    // Null when there is no card for the index or the card is of another class.
    return qobject_cast<QVInvoiceGridViewItem *>(cardAtIndex(index, makeIfNecessary));
}

// ---- Keys, menus and commands --------------------------------------------------------

void QVInvoiceGridView::keyDown(const platform::Event &event)
{
    const QList<QVInvoice *> selected = selectedInvoices();
    const unsigned short key = event.keyCode();
    // Only a single selected invoice can be opened by key. With none or several selected, Return
    // and Enter go on to QVGridView.
    if (selected.size() == 1 && (key == platform::Event::KeyReturn || key == platform::Event::KeyEnter)) {
        QPointer<QVInvoicesController> invoices = controller();
        if (!invoices)
            return;
        invoices->collapseInfoTopView();
        // Collapsing the header can end the controller, so it is checked again before the switch.
        if (invoices)
            invoices->switchToInvoiceInfoView(selected.first());
        return;
    }
    if (selected.size() == 1 && key == platform::Event::KeySpace) {
        QPointer<QVInvoiceGridView> self(this);
        // The invoice is set as the selection again before its card is looked up, and the card's
        // index is then read from the selection. Both the view and the selection are checked after
        // the call, the view first, as selection() needs it alive.
        setSelectedItems({platform::StoreValues::fromObject(selected.first())});
        if (!self || selection().empty())
            return;
        // Passing true asks for the card to be made if there is none for the index yet.
        if (QVInvoiceGridViewItem *card = cardForIndex(*selection().begin(), true))
            card->actionClicked(nullptr);
        return;
    }
    QVGridView::keyDown(event);
}

bool QVInvoiceGridView::validateMenuItem(platform::MenuItem *item)
{
    QVDocument *document = QVGlobal::documentForView(this);
    // While versions are being browsed every item is off, whatever its tag.
    if (!item || (document && document->isInVersionsBrowsing()))
        return false;
    switch (item->tag()) {
    case 13:
    case 14:
    case 17:
        return !selection().empty();
    case 15: {
        // The clipboard is read each time the item is validated, so the item follows what was
        // copied last, also from elsewhere.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return Pasteboard(data).hasType(QVInvoicesController::invoiceCopyType());
    }
    case 18:
        // Looks at the displayed cards, so a search that matches nothing turns the item off even
        // when the lists hold invoices.
        return !displayItems().isEmpty() || !displayArchivedItems().isEmpty();
    default:
        break;
    }
    return true;
}

std::optional<QStringList> QVInvoiceGridView::searchCategories() const
{
    return QVInvoiceSearch::searchCategories();
}

// ---- Drops ------------------------------------------------------------------------------------

unsigned QVInvoiceGridView::getDragOperation(const platform::DraggingInfo &info) const
{
    // A drag that began in this view is refused, so letting go of invoices where they were picked
    // up does not copy them.
    if (info.draggingSource() == this)
        return Pasteboard::DragOperationNone;
    QVDocument *document = QVGlobal::documentForView(this);
    if (document && document->isInVersionsBrowsing())
        return Pasteboard::DragOperationNone;
    return Pasteboard::DragOperationCopy;
}

unsigned QVInvoiceGridView::dropOperation(const platform::DraggingInfo &info) const
{
    // Invoices are looked for first. Data that carries both types is treated as invoices, and
    // performDragOperation keeps the same order.
    if (carriesType(info.draggingData(), QVInvoiceDropImporter::invoiceDragType()))
        return getDragOperation(info);
    if (carriesType(info.draggingData(), QVInvoiceDropImporter::recurringDragType()))
        return Pasteboard::DragOperationCopy;
    return Pasteboard::DragOperationNone;
}

unsigned QVInvoiceGridView::draggingEntered(const platform::DraggingInfo &info)
{
    QVDocument *document = QVGlobal::documentForView(this);
    if (document && document->isInVersionsBrowsing())
        return Pasteboard::DragOperationNone;
    return dropOperation(info);
}

unsigned QVInvoiceGridView::draggingUpdated(const platform::DraggingInfo &info)
{
    return dropOperation(info);
}

// Entering and moving keep no state here, so there is nothing to clear.
void QVInvoiceGridView::draggingExited() {}

bool QVInvoiceGridView::performDragOperation(const platform::DraggingInfo &info)
{
    // The document and the controller are held by guarded pointers because the steps below can end
    // them. The database is a plain pointer taken from the document, so after the import it is
    // used only while the document is still there.
    QPointer<QVDocument> document = QVGlobal::documentForView(this);
    QPointer<QVInvoicesController> invoices = document ? document->invoicesController() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    // The operation is worked out again at the drop and does not rely on an earlier answer.
    if (!invoices || !database || dropOperation(info) == Pasteboard::DragOperationNone)
        return false;
    const Pasteboard pasteboard(info.draggingData());
    if (carriesType(info.draggingData(), QVInvoiceDropImporter::invoiceDragType())) {
        const QByteArray data = pasteboard.data(QVInvoiceDropImporter::invoiceDragType());
        // Data that cannot be read changes nothing and leaves no undo entry.
        if (!QVInvoiceDropImporter::holdsCopyDictionaries(data))
            return false;
        database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Add Invoices")));
        // The controller's client and project are handed on, so the new invoices are filed under
        // what the screen shows; the importer prefers the client when both are set.
        const QList<QVInvoice *> added =
            QVInvoiceDropImporter(database).addInvoicesFromAnotherDocumentFromData(data, invoices->client(), invoices->project());
        if (document)
            database->endUndoGrouping();
        // The reload comes before the selection so that the new invoices are in the lists when
        // they are to be selected. Either call can end the controller, hence a check before each.
        if (invoices)
            invoices->reload();
        if (invoices)
            invoices->selectInvoices(added);
        // False when the data could be read but no dictionary in it became an invoice.
        return !added.isEmpty();
    }
    // Reached only with recurring data: dropOperation accepted the drop and the invoice type was
    // not present.
    const QByteArray data = pasteboard.data(QVInvoiceDropImporter::recurringDragType());
    if (!QVInvoiceDropImporter::holdsCopyDictionaries(data))
        return false;
    database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Create Invoices From Recurring")));
    const QList<QVInvoice *> made = QVInvoiceDropImporter(database).createInvoiceFromRecurringData(data);
    if (document)
        database->endUndoGrouping();
    // With the controller gone there is nothing to reload or select, but the caller still learns
    // whether invoices were made.
    if (!invoices)
        return !made.isEmpty();
    invoices->reload();
    if (invoices)
        invoices->selectInvoices(made);
    return !made.isEmpty();
}
