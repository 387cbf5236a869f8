/*
 * Fills an invoice's card with text, stamp and button, and turns clicks, drags and drops on it
 * into changes to the model. Showing an invoice stores it and reloads the labels; the button's
 * command is worked out afresh from the invoice's state both when it is titled and when it is
 * clicked. Commands go through the document's invoices controller, and the card's own edits to
 * invoices are wrapped in named undo groups. Selecting, reloading, modal alerts and drag sessions
 * may destroy the card, its document or the controller, so these are held in QPointers and tested
 * again after such calls.
 */
#include "screens/invoices/QVInvoiceGridViewItem.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "kit/QVButton.h"
#include "kit/QVGridView.h"
#include "kit/QVGridViewItem.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVInvoice.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Alert.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceArtwork.h"
#include "screens/invoices/QVInvoiceDropImporter.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPixmap>
#include <cmath>
#include <memory>

using platform::Color;
using platform::Image;
using platform::Pasteboard;

namespace {

// The mouse was pressed in an invoice card and not yet released.
bool s_cardPressed = false;

// The drop types of a card, in the order they are judged.
const QStringList &cardDropTypes()
{
    // Built on the first call and shared by all cards, since the constructor hands this same list
    // to the base class.
    static const QStringList types{QVInvoiceDropImporter::clientDragType(),
                                   QVInvoiceDropImporter::inventoryItemsDragType(),
                                   QVInvoiceDropImporter::projectItemsDragType(),
                                   QVInvoiceDropImporter::invoiceItemsDragType()};
    return types;
}

} // namespace

// The base class receives the address of the one file-wide flag, so a press recorded through any
// card is what cardPressed() reports. The labels and the button start without invoice data;
// reload() supplies it.
QVInvoiceGridViewItem::QVInvoiceGridViewItem(const QRectF &frame)
    : QVInvoiceScreenCard(frame, cardDropTypes(), &s_cardPressed)
{
    const platform::Font caption = ZVFonts::myriadProRegularWithSize(12);
    const platform::Font bold = ZVFonts::helveticaBoldWithSize(12);
    // Captions start at x 22 and are 41 wide; values start at x 70 and are 87 wide, ending at 157.
    // The two amount labels below span both columns, 22 + 135 = 157, so the right edges line up.
    m_toLabel = addCardLabel(QRectF(22, 49, 41, 25), caption, captionColor(), true);
    m_toLabel->setText(platform::localized(QStringLiteral("To")));
    m_toValueLabel = addCardLabel(QRectF(70, 48, 87, 25), bold, valueColor(), true);
    m_idLabel = addCardLabel(QRectF(22, 70, 41, 25), caption, captionColor(), true);
    m_idLabel->setText(platform::localized(QStringLiteral("ID")));
    m_idValueLabel = addCardLabel(QRectF(70, 69, 87, 25), bold, valueColor(), true);
    m_dueLabel = addCardLabel(QRectF(22, 89, 41, 25), caption, captionColor(), false);
    m_dueLabel->setText(platform::localized(QStringLiteral("Due")));
    m_dueValueLabel = addCardLabel(QRectF(70, 88, 87, 25), bold, valueColor(), true);
    m_totalValueLabel = addCardLabel(QRectF(22, 131, 135, 25), ZVFonts::helveticaBoldWithSize(14), valueColor(), true);
    m_leftValueLabel = addCardLabel(QRectF(22, 151, 135, 25), bold, valueColor(), true);
    // A long amount shrinks to the card's width rather than lose its digits.
    m_totalValueLabel->setAutosizeToSize(AmountSmallestSize);
    m_leftValueLabel->setAutosizeToSize(AmountSmallestSize);
    m_totalValueLabel->setShowsNumber(true);
    m_leftValueLabel->setShowsNumber(true);

    // This frame is only a starting size: updateButtonLabel() fits the width to the title and
    // moves the button to the centre.
    m_actionButton = new QVButton(QRectF(0, 180, 100, 22));
    m_actionButton->clickActions()->addTarget(this, &QVInvoiceGridViewItem::actionClicked);
    addSubview(m_actionButton);
}

QVInvoiceGridViewItem::~QVInvoiceGridViewItem() = default;

// ---- State ----------------------------------------------------------------------

QVInvoiceGridViewItem::Action QVInvoiceGridViewItem::actionForInvoice(const QVInvoice *invoice)
{
    // No invoice gives the same answer as the fallthrough at the end, so callers need no null
    // check.
    if (!invoice)
        return Action::SendInvoice;
    // Tested before everything else, so an archived invoice that is also overdue offers Unarchive
    // and not Add Payment. An unset archived value counts as not archived.
    if (invoice->archived().value_or(false))
        return Action::Unarchive;
    // Comes before the status so that an overdue invoice asks for a payment whatever its status
    // says.
    if (invoice->isOverdue())
        return Action::AddPayment;
    const qint64 status = invoice->status().value_or(0);
    if (status == QVInvoiceStatusSent)
        return Action::AddPayment;
    if (status == QVInvoiceStatusPaid)
        return Action::Archive;
    return Action::SendInvoice;
}

QString QVInvoiceGridViewItem::titleForAction(Action action)
{
    // Send Invoice leaves the switch and shares the final return, so the function has a result on
    // every path. The strings are lookup keys and must stay in step with the string table; callers
    // localize them.
    switch (action) {
    case Action::Unarchive:
        return QStringLiteral("Unarchive");
    case Action::AddPayment:
        return QStringLiteral("Add Payment");
    case Action::Archive:
        return QStringLiteral("Archive");
    case Action::SendInvoice:
        break;
    }
    return QStringLiteral("Send Invoice");
}

QString QVInvoiceGridViewItem::stampImageName(const QVInvoice *invoice)
{
    // The archived state plays no part here, unlike in actionForInvoice(): an archived overdue
    // invoice carries the overdue stamp above a button that says Unarchive. A null invoice gets
    // the draft stamp.
    if (invoice && invoice->isOverdue())
        return QStringLiteral("invoiceStatusOverdue.png");
    const qint64 status = invoice ? invoice->status().value_or(0) : 0;
    if (status == QVInvoiceStatusSent)
        return QStringLiteral("invoiceStatusSent.png");
    if (status == QVInvoiceStatusPaid)
        return QStringLiteral("invoiceStatusPaid.png");
    return QStringLiteral("invoiceStatusDraft.png");
}

bool QVInvoiceGridViewItem::cardPressed()
{
    return s_cardPressed;
}

QVInvoicesController *QVInvoiceGridViewItem::controller() const
{
    // Looked up on each call and not cached, because the document is found through the view's
    // present place. The result is null when no document is found, and callers must test for it.
    QVDocument *document = QVGlobal::documentForView(this);
    return document ? document->invoicesController() : nullptr;
}

QVInvoiceScreenController *QVInvoiceGridViewItem::screenController() const
{
    return controller();
}

void QVInvoiceGridViewItem::updateButtonLabel()
{
    // The order matters: the new title decides the fitted width, and the centring needs that
    // width. Centring first would leave the button off centre whenever the title's length changes.
    m_actionButton->label()->setText(platform::localized(titleForAction(actionForInvoice(m_item))));
    m_actionButton->sizeToFit();
    ZVGUI::alignViewHorizontalAlignment(m_actionButton, 1);
}

void QVInvoiceGridViewItem::setItem(QVInvoice *invoice)
{
    // The card keeps a plain pointer and does not own the invoice.
    m_item = invoice;
    if (invoice)
        reload();
}

void QVInvoiceGridViewItem::showObject(platform::ManagedObject *object)
{
    // An object of another type becomes null in the cast and is stored as no invoice.
    setItem(dynamic_cast<QVInvoice *>(object));
}

void QVInvoiceGridViewItem::reload()
{
    QVInvoice *invoice = m_item;
    // An invoice without a context is treated as deleted: its properties are not read, and the
    // labels keep what they showed.
    if (!invoice || !invoice->managedObjectContext())
        return;

    if (QVClient *client = invoice->client()) {
        // The font is set in both branches because a card can be given another invoice later;
        // otherwise the oblique face of the placeholder would stay on a real name. The ID below
        // follows the same rule.
        m_toValueLabel->setFont(ZVFonts::helveticaBoldWithSize(12));
        m_toValueLabel->setText(client->displayName());
    } else {
        m_toValueLabel->setFont(ZVFonts::helveticaObliqueSize(12));
        m_toValueLabel->setText(QStringLiteral("%1 ").arg(platform::localized(QStringLiteral("No Client"))));
    }

    const QString identification = invoice->identification();
    if (identification.isEmpty()) {
        m_idValueLabel->setFont(ZVFonts::helveticaObliqueSize(12));
        m_idValueLabel->setText(QStringLiteral("%1 ").arg(platform::localized(QStringLiteral("No ID"))));
    } else {
        m_idValueLabel->setFont(ZVFonts::helveticaBoldWithSize(12));
        m_idValueLabel->setText(identification);
    }

    m_dueValueLabel->setText(ZVConvert::stringFromDateDateStyle(invoice->dueDate(), ZVConvert::DateStyle::Short));

    QVCurrency *currency = invoice->currency();
    const QString code = currency ? currency->code() : QString();
    // An unset total counts as zero, and an invoice without a currency is formatted with an empty
    // code.
    const platform::Decimal total = invoice->total().value_or(platform::Decimal());
    m_totalValueLabel->setText(ZVFormatting::currencyFormatter(total, code));
    const platform::Decimal left = invoice->left();
    const platform::Decimal overpaid = invoice->overpaid();
    // Paid above its total (a total that fell after the payments, say):
    // what was paid over shows where the amount left would.
    if (overpaid > platform::Decimal()) {
        // Three outcomes, shown for a total of 100: overpaid by 20 reads "Overpaid" and 20; with
        // 40 still open it reads 40 and "left"; with all 100 open, or nothing open, the line stays
        // empty because the total already says enough.
        m_leftValueLabel->setText(QStringLiteral("%1 %2").arg(platform::localized(QStringLiteral("Overpaid")),
                                                              ZVFormatting::currencyFormatter(overpaid, code)));
    } else if (left > platform::Decimal() && left != total) {
        m_leftValueLabel->setText(QStringLiteral("%1 %2").arg(ZVFormatting::currencyFormatter(left, code),
                                                              platform::localized(QStringLiteral("left"))));
    } else {
        m_leftValueLabel->setText(QString(""));
    }

    // The button's title depends on the same state as the labels. The repaint is requested as well
    // because the stamp is painted in drawRect() and is not a label.
    updateButtonLabel();
    update();
}

// ---- The button ---------------------------------------------------------------------

void QVInvoiceGridViewItem::actionClicked(QObject *)
{
    QPointer<QVInvoiceGridViewItem> self(this);
    QVInvoice *invoice = m_item;
    QPointer<QVDocument> document = QVGlobal::documentForView(this);
    QPointer<QVInvoicesController> invoices = document ? document->invoicesController() : nullptr;
    if (!invoice || !invoices)
        return;
    // A plain pointer taken from the document. The code after each command therefore tests the
    // guarded document before it closes the undo group.
    QVDatabase *database = document->database();

    if (platform::Window *w = window()) {
        if (platform::View *grid = invoices->gridView())
            w->makeFirstResponder(grid);
    }
    // The selection must be set before the command runs, since adding a payment works on the
    // selected invoice and not on an argument. The controller is tested again because selecting
    // may have destroyed it.
    invoices->selectInvoices({invoice});
    if (!invoices)
        return;

    switch (actionForInvoice(invoice)) {
    case Action::Unarchive:
    case Action::Archive: {
        // Decided before setArchived(), which changes the answer of actionForInvoice(). Only two
        // actions reach this block, so anything other than Archive means Unarchive.
        const bool archive = actionForInvoice(invoice) == Action::Archive;
        if (database)
            database->beginUndoGroupingWithName(
                platform::localized(archive ? QStringLiteral("Archive Invoice") : QStringLiteral("Unarchive Invoice")));
        invoice->setArchived(archive);
        // The reload follows the changed archived state, and the invoice is then selected again so
        // that the selection survives the rebuilt lists.
        invoices->reload();
        if (invoices)
            invoices->selectInvoices({invoice});
        if (document && database)
            database->endUndoGrouping();
        break;
    }
    case Action::AddPayment:
        // The screen's panel takes the selected invoice, which is this one.
        invoices->actionAddPayment(nullptr);
        break;
    case Action::SendInvoice:
        // The invoice counts as sent only when the mail program took it.
        if (invoice->send()) {
            // The group opens only after a successful send, so a failure leaves no undo entry. The
            // status change and the history record share the group and are undone together.
            if (database)
                database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Send Invoice")));
            invoice->setStatusAfterSending();
            QVHistory::addInvoiceSentRecord(invoice);
            if (document && database)
                database->endUndoGrouping();
        } else {
            // Owned here and deleted when this branch ends, after the modal run has returned.
            std::unique_ptr<platform::Alert> alert(
                platform::Alert::alertWithMessage(platform::localized(QStringLiteral("Send error")),
                                                  platform::localized(QStringLiteral("Unable to send the invoice."))));
            alert->runModal();
        }
        break;
    }
    // The command may have deleted this card, so no member may be touched before this test. If the
    // card survives, stamp and title follow the new state: after archiving, for example, the
    // button reads Unarchive.
    if (!self)
        return;
    update();
    updateButtonLabel();
}

// ---- Mouse ------------------------------------------------------------------------------

void QVInvoiceGridViewItem::openItem()
{
    QVInvoice *invoice = m_item;
    QPointer<QVInvoicesController> invoices = controller();
    if (!invoices || !invoice)
        return;
    // Collapsing comes first, and the controller is tested again afterwards because that call may
    // have destroyed it.
    invoices->collapseInfoTopView();
    if (invoices)
        invoices->switchToInvoiceInfoView(invoice);
}

void QVInvoiceGridViewItem::startDrag(const platform::Event &event)
{
    QPointer<QVInvoiceGridViewItem> self(this);
    // The grid is reached through the cell that holds the card. A card placed elsewhere has no
    // grid and starts no drag.
    auto *cell = qobject_cast<QVGridViewItem *>(superview());
    QPointer<QVGridView> grid = cell ? cell->grid() : nullptr;
    if (!grid)
        return;
    QRectF unionRect;
    // dragPicture() also fills unionRect with the area the picture covers in the grid; an empty
    // area means there is nothing to drag.
    const QImage picture = dragPicture(grid, unionRect);
    if (unionRect.isEmpty())
        return;

    Pasteboard pasteboard;
    pasteboard.declareTypes({QVInvoiceDropImporter::invoiceDragType()}, grid);
    QVDocument *document = QVGlobal::documentForView(this);
    QVGroupsController *groups = document ? document->groupsController() : nullptr;
    QVInvoicesController *invoices = document ? document->invoicesController() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    // Invoice data is written only while the invoices screen is the current one; otherwise the
    // drag carries the declared type without data set here.
    if (database && invoices && groups && groups->currentController() == invoices) {
        // The grid's whole selection is dragged, not just this card's invoice. A grid of another
        // class yields an empty list.
        const QList<QVInvoice *> selected = qobject_cast<QVInvoiceGridView *>(grid.data())
                                                ? static_cast<QVInvoiceGridView *>(grid.data())->selectedInvoices()
                                                : QList<QVInvoice *>();
        pasteboard.setData(QVInvoiceDropImporter(database).pasteboardDataFromInvoices(selected),
                           QVInvoiceDropImporter::invoiceDragType());
    }

    // The pointer is converted from window to grid coordinates so that it can be compared with
    // unionRect. With the pointer at (250, 180) and the picture's corner at (200, 100), the hot
    // spot is (50, 80), which keeps the picture under the pointer where it was picked up.
    const QPointF pointer = grid->convertPointFromView(event.locationInWindow(), nullptr);
    const QPoint hotSpot = (pointer - unionRect.topLeft()).toPoint();
    // Cleared before the session runs, so cardPressed() is already false for code that asks during
    // the drag.
    s_cardPressed = false;
    platform::DraggingSession::run(grid, pasteboard.takeMimeData(), QPixmap::fromImage(picture), hotSpot,
                                   Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (!self)
        return;
    // Forgets the press that began this drag, so later mouse moves are not measured from it.
    m_mouseDownPoint = QPointF(0, 0);
    s_cardPressed = false;
}

// ---- Drawing ----------------------------------------------------------------------------

void QVInvoiceGridViewItem::drawRect(const QRectF &dirtyRect)
{
    // The base class paints first, so the stamp lies on top of the card picture.
    QVInvoiceScreenCard::drawRect(dirtyRect);
    if (m_item && m_item->managedObjectContext()) {
        // The picture name itself goes through a string table, which lets a language name its own
        // stamp. A picture that cannot be loaded is skipped.
        const Image stamp = QVInvoiceArtwork::imageNamed(
            platform::localized(stampImageName(m_item), QStringLiteral("LocalizableImages")));
        if (stamp.isValid())
            ZVGraphics::draw(stamp, this, QPointF(12, 11));
    }
}

// ---- Drops ----------------------------------------------------------------------------------

unsigned QVInvoiceGridViewItem::draggingEntered(const platform::DraggingInfo &info)
{
    QVDocument *document = QVGlobal::documentForView(this);
    // Refused while versions are being browsed, and for a card that is empty or archived. A
    // missing document alone does not refuse the drag; it only skips the focus change below.
    if ((document && document->isInVersionsBrowsing()) || !m_item || m_item->archived().value_or(false))
        return Pasteboard::DragOperationNone;
    const QString type = dropTypeOf(info.draggingData());
    unsigned operation = Pasteboard::DragOperationNone;
    if (type == QVInvoiceDropImporter::clientDragType()) {
        const Pasteboard pasteboard(info.draggingData());
        // An invoice has one client, so a drag of two or more is refused: a count of 2 leaves the
        // operation at none.
        if (ZVConvert::noOfItemsInEncodedArrayData(pasteboard.data(type)) == 1)
            operation = Pasteboard::DragOperationMove;
    } else if (!type.isEmpty()) {
        operation = Pasteboard::DragOperationCopy;
    }
    // Focus and selection change only for an accepted drag; a refused one leaves the screen as it
    // was.
    if (operation != Pasteboard::DragOperationNone) {
        QVInvoicesController *invoices = document ? document->invoicesController() : nullptr;
        platform::Window *w = window();
        if (invoices && w && invoices->gridView())
            w->makeFirstResponder(invoices->gridView());
        setSelected(true);
    }
    return operation;
}

bool QVInvoiceGridViewItem::performDragOperation(const platform::DraggingInfo &info)
{
    QPointer<QVInvoiceGridViewItem> self(this);
    QVInvoice *invoice = m_item;
    QPointer<QVDocument> document = QVGlobal::documentForView(this);
    QPointer<QVInvoicesController> invoices = document ? document->invoicesController() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    const QString type = dropTypeOf(info.draggingData());
    // Everything the drop needs is checked before an undo group is opened, so these early returns
    // leave no entry behind.
    if (!invoice || !invoices || !database || type.isEmpty())
        return false;
    const QByteArray data = Pasteboard(info.draggingData()).data(type);
    // Data that cannot be read changes nothing and leaves no undo entry.
    if (!QVInvoiceDropImporter::holdsCopyDictionaries(data))
        return false;

    bool changed = false;
    if (type == QVInvoiceDropImporter::clientDragType()) {
        database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Assign Client to Invoice")));
        // The importer's answer becomes the drop's result. Only this card is refilled afterwards,
        // and only if it still exists.
        changed = QVInvoiceDropImporter(database).assignClientToInvoice(invoice, data);
        if (document)
            database->endUndoGrouping();
        if (self)
            reload();
        return changed;
    }
    // Project items and invoice items share one path, both in the undo title and in the importer
    // call; only inventory entries are handled apart.
    const bool inventory = type == QVInvoiceDropImporter::inventoryItemsDragType();
    database->beginUndoGroupingWithName(platform::localized(inventory ? QStringLiteral("Add Inventories to Invoice")
                                                                      : QStringLiteral("Add Items to Invoice")));
    // The importer returns what it added, so an empty result means the drop changed nothing.
    if (inventory)
        changed = !QVInvoiceDropImporter(database).addInventoryItemsToInvoice(invoice, data).isEmpty();
    else
        changed = !QVInvoiceDropImporter(database).addItemToInvoice(invoice, data).isEmpty();
    if (document)
        database->endUndoGrouping();
    // New items can alter the total, so the whole list is reloaded and not just this card. Nothing
    // of the card is used after this, which is why it is not tested again here.
    if (invoices)
        invoices->reload();
    return changed;
}

