/*
 * Fills a grid with reusable invoice cards and keeps the header line above them current. Each
 * cell's row and column lead to an entry of the live list or, failing that, of the archived one,
 * and the object found there is handed to a card. The same lookup loads the invoices of coming
 * rows together before their cards are made. Header sums are refreshed by updateTitle() after a
 * card reload or a change of exchange rates, and are held back while the document's totals are
 * half written. Edit commands, the context menu and selection go on to the screen's controller.
 */
#include "screens/invoices/QVInvoiceScreenGridView.h"

#include "app/QVDocument.h"
#include "app/QVExchangeRates.h"
#include "app/QVGlobal.h"
#include "kit/QVEditCommands.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/store/Context.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/TableColumn.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoiceScreenCard.h"
#include "screens/invoices/QVInvoiceScreenController.h"

#include <QMimeData>

// The controller is passed as a function, not as a pointer: screenController() is pure virtual,
// and the subclass that implements it does not exist yet while this constructor runs.
QVInvoiceScreenGridView::QVInvoiceScreenGridView(const QRectF &frame, const QString &reuseName,
                                                 QVGridViewItem::ViewClass cardClass)
    : QVGridView(frame), m_reuseName(reuseName), m_cardClass(cardClass)
{
    // The Edit menu's commands (and the Delete key's "delete:") go to the screen.
    QVEditCommands::forward(this, [this]() -> platform::Responder * { return screenController(); });
}

QVInvoiceScreenGridView::~QVInvoiceScreenGridView()
{
    // Names neither notification nor document, so it also covers a document that m_ratesDocument
    // no longer points to.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QVInvoiceScreenGridView::viewDidMoveToWindow()
{
    QVGridView::viewDidMoveToWindow();
    QVDocument *document = QVGlobal::documentForView(this);
    // Leaving the window gives no document and keeps the present observer. Coming back to the same
    // document must not add a second one, or each rate change would update the title twice.
    if (!document || m_ratesDocument == document)
        return;
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    if (m_ratesDocument)
        center.removeObserver(this, QVExchangeRates::CurrenciesChangedNotification, m_ratesDocument.data());
    m_ratesDocument = document;
    QPointer<QVInvoiceScreenGridView> self(this);
    center.addObserver(this, QVExchangeRates::CurrenciesChangedNotification, static_cast<const void *>(document),
                       [self](const platform::Notification &) {
                           // A changed rate changes the converted sums at once.
                           if (self)
                               self->updateTitle();
                       });
}

bool QVInvoiceScreenGridView::carriesType(const QMimeData *data, const QString &type)
{
    // Mime data knows its formats by MIME name, so the pasteboard type is translated before the
    // test. Null data carries nothing.
    return data && data->hasFormat(platform::Pasteboard::mimeTypeForType(type));
}

void QVInvoiceScreenGridView::reloadData()
{
    enumerateAvailableRowViews([](int, const std::vector<platform::View *> &views) {
        for (platform::View *view : views) {
            if (auto *cell = qobject_cast<QVGridViewItem *>(view)) {
                if (auto *card = qobject_cast<QVInvoiceScreenCard *>(cell->item()))
                    card->showObject(nullptr);
            }
        }
    });
    QVGridView::reloadData();
}

// Position counts the Space columns too, although they are skipped, because invoiceAt() expects
// the plain column number. The context of the first invoice loads them all, so the invoices of one
// grid must share a context.
void QVInvoiceScreenGridView::willMakeViewsForRows(const std::vector<int> &rows)
{
    platform::ObjectList invoices;
    const std::vector<platform::TableColumn *> columns = tableColumns();
    for (int row : rows) {
        for (int position = 0; position < int(columns.size()); ++position) {
            if (columns[size_t(position)]->identifier() == QStringLiteral("Space"))
                continue;
            if (platform::ManagedObject *invoice = invoiceAt(row, position, nullptr))
                invoices.append(invoice);
        }
    }
    if (platform::Context *context = invoices.isEmpty() ? nullptr : invoices.first()->managedObjectContext())
        context->loadFaults(invoices);
}

// Live entries come first in the common numbering and archived ones follow: with 5 live entries,
// the archived entry 2 gets index 7. The index is set even when the entry holds no object, so
// callers tell an empty cell by the index and not by the null result.
platform::ManagedObject *QVInvoiceScreenGridView::invoiceAt(int row, int position, int *index) const
{
    const int live = realIndexFromRow(row, position);
    if (live >= 0) {
        if (index)
            *index = live;
        return platform::StoreValues::toObject(displayItems().value(live));
    }
    const int archived = realArchiveIndexFromRow(row, position);
    if (archived < 0)
        return nullptr;
    if (index)
        *index = int(displayItems().size()) + archived;
    return platform::StoreValues::toObject(displayArchivedItems().value(archived));
}

void QVInvoiceScreenGridView::cacheReload()
{
    const int columns = numberOfColumns();
    // The cards are gathered first and reloaded after the enumeration has ended. The weak pointers
    // let the loop pass over a card that an earlier reload did away with, and the grid itself is
    // checked the same way before its title is updated.
    QList<QPointer<QVInvoiceScreenCard>> cards;
    enumerateAvailableRowViews([&](int, const std::vector<platform::View *> &views) {
        for (int column = 0; column < columns && column < int(views.size()); ++column) {
            if (auto *cell = qobject_cast<QVGridViewItem *>(views[size_t(column)])) {
                if (auto *card = qobject_cast<QVInvoiceScreenCard *>(cell->item()))
                    cards.append(card);
            }
        }
    });
    QPointer<QVInvoiceScreenGridView> self(this);
    for (const QPointer<QVInvoiceScreenCard> &card : std::as_const(cards)) {
        if (card)
            card->reload();
    }
    // The header's sums are made of the same totals as the cards.
    if (self)
        updateTitle();
}

platform::View *QVInvoiceScreenGridView::tableViewViewForTableColumn(platform::ViewTableView *,
                                                                     platform::TableColumn *column, int row)
{
    if (!column || column->identifier() == QStringLiteral("Space"))
        return nullptr;
    int position = 0;
    for (platform::TableColumn *c : tableColumns()) {
        if (c == column)
            break;
        ++position;
    }
    int index = -1;
    platform::ManagedObject *invoice = invoiceAt(row, position, &index);
    // Only a cell without an entry stays empty. An entry that gives no object still gets a card,
    // which is shown with null.
    if (index < 0)
        return nullptr;
    auto *cell = qobject_cast<QVGridViewItem *>(makeViewWithIdentifier(m_reuseName));
    if (!cell) {
        cell = new QVGridViewItem(QRectF(QPointF(0, 0), itemSize()));
        cell->setGrid(this);
        cell->setViewClass(m_cardClass);
        cell->setObjectName(m_reuseName);
    }
    if (auto *card = qobject_cast<QVInvoiceScreenCard *>(cell->item()))
        card->showObject(invoice);
    cell->setGridIndex(index);
    // A reused cell still has the index and selection of its former place, so both are set on
    // every pass, for new cells as well.
    cell->setSelected(selection().count(index) > 0);
    return cell;
}

// There is one kept sum per kind, so m_keptSums needs as many places as ShownSum has values.
// Without a document the sum is simply worked out.
std::pair<QString, QString> QVInvoiceScreenGridView::shownSum(
    ShownSum kind, const QVariantList &summed, const QString &code,
    const std::function<QString(QString *note)> &work) const
{
    KeptSum &kept = m_keptSums[int(kind)];
    QVDocument *document = QVGlobal::documentForView(this);
    if (!document || !document->totalsHalfWritten()) {
        QString note;
        const QString text = work(&note);
        kept = KeptSum{true, summed, code, text, note};
        return {kept.text, kept.note};
    }
    // The entries are compared in order, so the same invoices sorted differently do not match. If
    // the total was kept in EUR and the header now asks for USD, the ellipsis is returned; it is
    // not stored, so going back to EUR finds the kept text again.
    if (kept.valid && kept.code == code && kept.summed == summed)
        return {kept.text, kept.note};
    // No sum of these invoices was shown of one state: none is made up of two.
    return {QStringLiteral("…"), QString()};
}

void QVInvoiceScreenGridView::updateTitle()
{
    if (!window())
        return;
    const QString line = headerLine();
    if (QVInvoiceGridViewTitle *strip = m_title.data())
        strip->setText(line);
}

// Here position counts cards only, while the table has a Space column before each card: card 0 is
// in column 1 and card 3 in column 7. An index without a row or column gives null.
QVInvoiceScreenCard *QVInvoiceScreenGridView::cardAtIndex(int index, bool makeIfNecessary)
{
    const int row = rowForIndex(index);
    const int position = columnForIndex(index);
    if (row < 0 || position < 0)
        return nullptr;
    auto *cell = qobject_cast<QVGridViewItem *>(viewAtColumn(2 * position + 1, row, makeIfNecessary));
    return cell ? qobject_cast<QVInvoiceScreenCard *>(cell->item()) : nullptr;
}

platform::Menu *QVInvoiceScreenGridView::menuForEvent(const platform::Event &)
{
    QVInvoiceScreenController *screen = screenController();
    return screen ? screen->rightClickMenu() : nullptr;
}

// This and the four commands below do nothing while the grid has no controller. What they act on
// is decided by the controller, not here.
void QVInvoiceScreenGridView::cut(QObject *sender)
{
    if (QVInvoiceScreenController *screen = screenController())
        screen->cut(sender);
}

void QVInvoiceScreenGridView::copy(QObject *sender)
{
    if (QVInvoiceScreenController *screen = screenController())
        screen->copy(sender);
}

void QVInvoiceScreenGridView::paste(QObject *sender)
{
    if (QVInvoiceScreenController *screen = screenController())
        screen->paste(sender);
}

void QVInvoiceScreenGridView::delete_(QObject *sender)
{
    if (QVInvoiceScreenController *screen = screenController())
        screen->delete_(sender);
}

void QVInvoiceScreenGridView::selectAll(QObject *sender)
{
    if (QVInvoiceScreenController *screen = screenController())
        screen->selectAll(sender);
}

// The button is not read: whatever search asked for it, the whole grid is reloaded.
void QVInvoiceScreenGridView::doSearch(QVStatusBarSearchButton *)
{
    reload();
}
