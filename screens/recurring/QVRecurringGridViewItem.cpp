/*
 * Draws one recurring invoice as a card, with client, frequency, days left and total, and lets the
 * user act on it. Labels are built once in the constructor and filled by reload, which runs
 * whenever an invoice is set or a drop has changed it. The button makes an invoice and leads to
 * the invoices screen, opening goes through the recurring controller, and a drag hands that
 * controller's data to a session run for the grid. Dropped clients and items go to an importer
 * inside an undo group. Since several of these calls can destroy the card, guarded pointers are
 * tested before members are used again.
 */
#include "screens/recurring/QVRecurringGridViewItem.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "kit/QVButton.h"
#include "kit/QVGridView.h"
#include "kit/QVGridViewItem.h"
#include "kit/ZVConvert.h"
#include "kit/ZVDate.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceArtwork.h"
#include "screens/invoices/QVInvoiceDropImporter.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/recurring/QVRecurringGridView.h"
#include "screens/recurring/QVRepeatInterval.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <cmath>

using platform::Color;
using platform::Image;
using platform::Pasteboard;

namespace {

// A press on a card arms a drag; the release or the drag's start disarms it.
bool s_cardPressed = false;

// The drop types of a card, in the order they are judged.
const QStringList &cardDropTypes()
{
    // Built on the first call and shared by all cards; the constructor passes the list on to the
    // base class.
    static const QStringList types{QVInvoiceDropImporter::inventoryItemsDragType(),
                                   QVInvoiceDropImporter::invoiceItemsDragType(),
                                   QVInvoiceDropImporter::projectItemsDragType(),
                                   QVInvoiceDropImporter::clientDragType()};
    return types;
}

} // namespace

// The base class receives the address of the press flag, so one flag serves every card of this
// kind: pressing any of them arms it, and cardPressed reports it without naming a card.
QVRecurringGridViewItem::QVRecurringGridViewItem(const QRectF &frame)
    : QVInvoiceScreenCard(frame, cardDropTypes(), &s_cardPressed)
{
    const platform::Font caption = ZVFonts::myriadProRegularWithSize(12);
    m_toLabel = addCardLabel(QRectF(22, 34, 50, 25), caption, captionColor(), true);
    m_toLabel->setText(platform::localized(QStringLiteral("To")));
    m_toValueLabel = addCardLabel(QRectF(77, 33, 80, 25), ZVFonts::helveticaBoldWithSize(12), valueColor(), true);
    m_freqLabel = addCardLabel(QRectF(22, 60, 50, 25), caption, captionColor(), false);
    m_freqLabel->setText(platform::localized(QStringLiteral("Freq.")));
    m_freqValueLabel = addCardLabel(QRectF(77, 59, 80, 25), ZVFonts::helveticaBoldWithSize(12), valueColor(), true);
    m_daysLeftValueLabel = addCardLabel(QRectF(24, 85, 133, 25), ZVFonts::helveticaWithSize(12), valueColor(), true);
    m_totalValueLabel = addCardLabel(QRectF(22, 131, 135, 25), ZVFonts::helveticaBoldWithSize(14),
                                  Color::deviceRGB(115 / 255.0, 152 / 255.0, 42 / 255.0, 1), true);
    // A long amount shrinks to the card's width rather than lose its digits.
    m_totalValueLabel->setAutosizeToSize(AmountSmallestSize);
    m_totalValueLabel->setShowsNumber(true);

    m_actionButton = new QVButton(QRectF(0, 180, 0, 0));
    m_actionButton->label()->setText(platform::localized(QStringLiteral("Create Invoice")));
    m_actionButton->clickActions()->addTarget(this, &QVRecurringGridViewItem::actionClicked);
    addSubview(m_actionButton);
    // The button starts with no size, so it is fitted after its title is set, and only then
    // aligned, because the alignment depends on the final width. A longer translation is covered
    // by the same order.
    m_actionButton->sizeToFit();
    ZVGUI::alignViewHorizontalAlignment(m_actionButton, 1);
}

QVRecurringGridViewItem::~QVRecurringGridViewItem() = default;

Color QVRecurringGridViewItem::daysLeftColor(bool due)
{
    // Red for a due invoice, black otherwise.
    return due ? Color::deviceRGB(204 / 255.0, 78 / 255.0, 76 / 255.0, 1) : Color::deviceRGB(0, 0, 0, 1);
}

bool QVRecurringGridViewItem::cardPressed()
{
    return s_cardPressed;
}

QVRecurringController *QVRecurringGridViewItem::controller() const
{
    QVDocument *document = QVGlobal::documentForView(this);
    return document ? document->recurringController() : nullptr;
}

QVInvoiceScreenController *QVRecurringGridViewItem::screenController() const
{
    return controller();
}

// ---- State ----------------------------------------------------------------------

void QVRecurringGridViewItem::setItem(QVRecurringInvoice *invoice)
{
    m_item = invoice;
    reload();
}

void QVRecurringGridViewItem::showObject(platform::ManagedObject *object)
{
    // An object of another kind becomes null here, and the card then holds no invoice.
    setItem(dynamic_cast<QVRecurringInvoice *>(object));
}

void QVRecurringGridViewItem::reload()
{
    QVRecurringInvoice *invoice = m_item;
    // An invoice without a context has been deleted or was never inserted, so its values are not
    // read. The labels keep their last text in that case.
    if (!invoice || !invoice->managedObjectContext())
        return;

    if (QVClient *client = invoice->client()) {
        // The font is set in both branches because a card can show one invoice after another: the
        // oblique face of "No Client" would otherwise stay on for the next client's name.
        m_toValueLabel->setFont(ZVFonts::helveticaWithSize(12));
        m_toValueLabel->setText(client->displayName());
    } else {
        m_toValueLabel->setFont(ZVFonts::helveticaObliqueSize(12));
        m_toValueLabel->setText(QStringLiteral("%1 ").arg(platform::localized(QStringLiteral("No Client"))));
    }

    const QString frequency = QVRepeatInterval::title(invoice->repeatInterval().value_or(0));
    if (!frequency.isEmpty())
        m_freqValueLabel->setText(frequency);

    // The text counts from the current time to the next date, so it is only as fresh as the last
    // reload. An invoice without a date shows nothing.
    if (const std::optional<platform::Date> next = invoice->date())
        m_daysLeftValueLabel->setText(ZVDate::daysStrFromDate(platform::Clock::now(), *next));
    else
        m_daysLeftValueLabel->setText(QString());
    m_daysLeftValueLabel->setColor(daysLeftColor(invoice->isOverdue()));

    QVCurrency *currency = invoice->currency();
    // A missing total is shown as zero, and a missing currency is formatted with an empty code.
    m_totalValueLabel->setText(ZVFormatting::currencyFormatter(invoice->total().value_or(platform::Decimal()),
                                                               currency ? currency->code() : QString()));
    update();
}

// ---- The button ---------------------------------------------------------------------

void QVRecurringGridViewItem::actionClicked(QObject *)
{
    // The sender is not used, which lets the grid call this with null for the Space key. Nothing
    // is made while versions are browsed or once the invoice has left its context.
    QVRecurringInvoice *recurring = m_item;
    QPointer<QVDocument> document = QVGlobal::documentForView(this);
    if (!recurring || !recurring->managedObjectContext() || !document || document->isInVersionsBrowsing())
        return;
    QVInvoice *made = recurring->createInvoice();
    // The document is checked again because making the invoice may have closed it.
    if (!made || !document)
        return;
    QVGroupsController *groups = document->groupsController();
    if (groups)
        groups->selectInvoices();
    // This card may have gone with the screen's switch: only the document
    // is used from here.
    if (!document)
        return;
    // The invoices screen is brought up first and the new invoice selected in it afterwards.
    if (QVInvoicesController *invoices = document->invoicesController())
        invoices->selectInvoices({made});
}

// ---- Mouse ------------------------------------------------------------------------------

void QVRecurringGridViewItem::openItem()
{
    // The invoice is copied to a local first, because collapsing the header or switching the
    // screen may take this card away.
    QVRecurringInvoice *invoice = m_item;
    QPointer<QVRecurringController> screen = controller();
    if (!screen || !invoice)
        return;
    screen->collapseInfoTopView();
    if (screen)
        screen->switchToInvoiceInfoView(invoice);
}

void QVRecurringGridViewItem::startDrag(const platform::Event &event)
{
    QPointer<QVRecurringGridViewItem> self(this);
    // The card sits inside a grid cell, and the cell leads to the grid. A card outside a grid, or
    // without a controller, starts no drag.
    auto *cell = qobject_cast<QVGridViewItem *>(superview());
    QPointer<QVGridView> grid = cell ? cell->grid() : nullptr;
    QVRecurringController *screen = controller();
    if (!grid || !screen)
        return;
    QRectF unionRect;
    const QImage picture = dragPicture(grid, unionRect);
    // dragPicture fills the rectangle as well as returning the image; an empty rectangle means
    // there is nothing to drag.
    if (unionRect.isEmpty())
        return;

    Pasteboard pasteboard;
    pasteboard.declareTypes({QVInvoiceDropImporter::recurringDragType()}, this);
    // The data comes from the controller, not from this card's own invoice, and is offered under
    // the one type that grids accept as recurring invoices.
    pasteboard.setData(screen->dragPasteboardData(), QVInvoiceDropImporter::recurringDragType());

    const QPointF pointer = grid->convertPointFromView(event.locationInWindow(), nullptr);
    // The hot spot is the pointer's place inside the picture, in grid coordinates. With the
    // pointer at (130, 90) and the picture's corner at (100, 40) it is (30, 50), so the picture
    // stays under the pointer as it was when picked up.
    const QPoint hotSpot = (pointer - unionRect.topLeft()).toPoint();
    m_mouseDownPoint = QPointF(0, 0);
    // The press is disarmed before the session and once more after it, so nothing that happens
    // during the run leaves a card armed. The second time needs the check on self, since the drop
    // may have removed this card.
    s_cardPressed = false;
    // The grid is the source, so that cards dropped on their own grid are refused.
    platform::DraggingSession::run(grid, pasteboard.takeMimeData(), QPixmap::fromImage(picture), hotSpot,
                                   Qt::CopyAction, Qt::CopyAction);
    if (!self)
        return;
    m_mouseDownPoint = QPointF(0, 0);
    s_cardPressed = false;
}

// ---- Drawing ----------------------------------------------------------------------------

// ---- Drops ----------------------------------------------------------------------------------

unsigned QVRecurringGridViewItem::draggingEntered(const platform::DraggingInfo &info)
{
    QVDocument *document = QVGlobal::documentForView(this);
    // An archived invoice takes no drops, and neither does a card without an invoice or a document
    // showing its versions.
    if ((document && document->isInVersionsBrowsing()) || !m_item || m_item->archived().value_or(false))
        return Pasteboard::DragOperationNone;
    const QString type = dropTypeOf(info.draggingData());
    if (type.isEmpty())
        return Pasteboard::DragOperationNone;
    // A client is announced as a move and items as a copy; this affects only the operation shown,
    // as the drop handler goes by the type.
    const unsigned operation = type == QVInvoiceDropImporter::clientDragType() ? Pasteboard::DragOperationMove
                                                                               : Pasteboard::DragOperationCopy;
    // The cell, not the card, receives the keyboard focus, and the card is selected so that the
    // user sees which invoice will take the drop.
    if (platform::Window *w = window()) {
        if (platform::View *cell = superview())
            w->makeFirstResponder(cell);
    }
    setSelected(true);
    return operation;
}

bool QVRecurringGridViewItem::performDragOperation(const platform::DraggingInfo &info)
{
    // The importer may lead to a reload of the grid, so the card guards itself, and invoice,
    // document and database are taken into locals before any change.
    QPointer<QVRecurringGridViewItem> self(this);
    QVRecurringInvoice *invoice = m_item;
    QPointer<QVDocument> document = QVGlobal::documentForView(this);
    QVDatabase *database = document ? document->database() : nullptr;
    const QString type = dropTypeOf(info.draggingData());
    if (!invoice || !database || type.isEmpty())
        return false;
    const QByteArray data = Pasteboard(info.draggingData()).data(type);
    // Data that cannot be read changes nothing and leaves no undo entry.
    if (!QVInvoiceDropImporter::holdsCopyDictionaries(data))
        return false;
    QString group;
    if (type == QVInvoiceDropImporter::clientDragType())
        group = QStringLiteral("Assign Client to Recurring Invoice");
    else if (type == QVInvoiceDropImporter::inventoryItemsDragType())
        group = QStringLiteral("Add Inventories To Recurring Invoice");
    else
        group = QStringLiteral("Add Items To Recurring Invoice");
    // The group's name depends on the type, and the type order here matches the branches below, so
    // the undo menu names what was really done. Items from invoices and projects share the last
    // branch.
    database->beginUndoGroupingWithName(platform::localized(group));
    QVInvoiceDropImporter importer(database);
    bool changed = false;
    if (type == QVInvoiceDropImporter::clientDragType())
        changed = importer.assignClientToInvoice(invoice, data);
    else if (type == QVInvoiceDropImporter::inventoryItemsDragType())
        changed = !importer.addInventoryItemsToInvoice(invoice, data).isEmpty();
    else
        changed = !importer.addItemToInvoice(invoice, data).isEmpty();
    // The group is closed before the card reloads, and only while the document lives, since the
    // database belongs to it.
    if (document)
        database->endUndoGrouping();
    if (self)
        reload();
    // For items the result is true when at least one was added, and for a client when the importer
    // reports the assignment; an empty import is thus reported as no drop.
    return changed;
}

