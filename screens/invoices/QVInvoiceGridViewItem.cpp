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

// How far a press must travel before the selected cards are dragged.
constexpr double kDragDistance = 5;

Color captionColor()
{
    return Color::deviceRGB(54 / 255.0, 66 / 255.0, 78 / 255.0, 1);
}

Color valueColor()
{
    return Color::deviceRGB(44 / 255.0, 44 / 255.0, 44 / 255.0, 1);
}

ZVLabel *makeCardLabel(platform::View *card, const QRectF &frame, const platform::Font &font, const Color &color,
                   bool shadow)
{
    auto *label = new ZVLabel(frame);
    label->setFont(font);
    label->setColor(color);
    if (shadow)
        label->setShadowColor(Color::deviceRGB(1, 1, 1, 1));
    label->setHorizontalAlignment(1);
    // Each label keeps its distance from the card's top and right edges.
    label->setAutoresizingMask(platform::View::MinXMargin | platform::View::MaxYMargin);
    card->addSubview(label);
    return label;
}

// The drop types of a card, in the order they are judged.
const QStringList &cardDropTypes()
{
    static const QStringList types{QVInvoiceDropImporter::clientDragType(),
                                   QVInvoiceDropImporter::inventoryItemsDragType(),
                                   QVInvoiceDropImporter::projectItemsDragType(),
                                   QVInvoiceDropImporter::invoiceItemsDragType()};
    return types;
}

} // namespace

QVInvoiceGridViewItem::QVInvoiceGridViewItem(const QRectF &frame)
    : View(QRectF(frame.topLeft(), QSizeF(Width, Height)))
{
    const platform::Font caption = ZVFonts::myriadProRegularWithSize(12);
    const platform::Font bold = ZVFonts::helveticaBoldWithSize(12);
    m_toLabel = makeCardLabel(this, QRectF(22, 49, 41, 25), caption, captionColor(), true);
    m_toLabel->setText(platform::localized(QStringLiteral("To")));
    m_toValueLabel = makeCardLabel(this, QRectF(70, 48, 87, 25), bold, valueColor(), true);
    m_idLabel = makeCardLabel(this, QRectF(22, 70, 41, 25), caption, captionColor(), true);
    m_idLabel->setText(platform::localized(QStringLiteral("ID")));
    m_idValueLabel = makeCardLabel(this, QRectF(70, 69, 87, 25), bold, valueColor(), true);
    m_dueLabel = makeCardLabel(this, QRectF(22, 89, 41, 25), caption, captionColor(), false);
    m_dueLabel->setText(platform::localized(QStringLiteral("Due")));
    m_dueValueLabel = makeCardLabel(this, QRectF(70, 88, 87, 25), bold, valueColor(), true);
    m_totalValueLabel = makeCardLabel(this, QRectF(22, 131, 135, 25), ZVFonts::helveticaBoldWithSize(14), valueColor(), true);
    m_leftValueLabel = makeCardLabel(this, QRectF(22, 151, 135, 25), bold, valueColor(), true);

    m_actionButton = new QVButton(QRectF(0, 180, 100, 22));
    m_actionButton->clickActions()->addTarget(this, &QVInvoiceGridViewItem::actionClicked);
    addSubview(m_actionButton);

    m_mouseDownPoint = QPointF(0, 0);
    m_draggedTypes = cardDropTypes();
    setAcceptDrops(true);
}

QVInvoiceGridViewItem::~QVInvoiceGridViewItem() = default;

void QVInvoiceGridViewItem::setFrame(const QRectF &frame)
{
    // A card is always of one size.
    View::setFrame(QRectF(frame.topLeft(), QSizeF(Width, Height)));
}

void QVInvoiceGridViewItem::setFrameSize(const QSizeF &)
{
    View::setFrameSize(QSizeF(Width, Height));
}

// ---- State ----------------------------------------------------------------------

QVInvoiceGridViewItem::Action QVInvoiceGridViewItem::actionForInvoice(const QVInvoice *invoice)
{
    if (!invoice)
        return Action::SendInvoice;
    if (invoice->archived().value_or(false))
        return Action::Unarchive;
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
    QVDocument *document = QVGlobal::documentForView(this);
    return document ? document->invoicesController() : nullptr;
}

void QVInvoiceGridViewItem::updateButtonLabel()
{
    m_actionButton->label()->setText(platform::localized(titleForAction(actionForInvoice(m_item))));
    m_actionButton->sizeToFit();
    ZVGUI::alignViewHorizontalAlignment(m_actionButton, 1);
}

void QVInvoiceGridViewItem::setItem(QVInvoice *invoice)
{
    m_item = invoice;
    if (invoice)
        reload();
}

void QVInvoiceGridViewItem::reload()
{
    QVInvoice *invoice = m_item;
    if (!invoice || !invoice->managedObjectContext())
        return;

    if (QVClient *client = invoice->client()) {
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
    const platform::Decimal total = invoice->total().value_or(platform::Decimal());
    m_totalValueLabel->setText(ZVFormatting::currencyFormatter(total, code));
    const platform::Decimal left = invoice->left();
    if (left > platform::Decimal() && left != total) {
        m_leftValueLabel->setText(QStringLiteral("%1 %2").arg(ZVFormatting::currencyFormatter(left, code),
                                                              platform::localized(QStringLiteral("left"))));
    } else {
        m_leftValueLabel->setText(QString(""));
    }

    updateButtonLabel();
    update();
}

void QVInvoiceGridViewItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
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
    QVDatabase *database = document->database();

    if (platform::Window *w = window()) {
        if (platform::View *grid = invoices->gridView())
            w->makeFirstResponder(grid);
    }
    invoices->selectInvoices({invoice});
    if (!invoices)
        return;

    switch (actionForInvoice(invoice)) {
    case Action::Unarchive:
    case Action::Archive: {
        const bool archive = actionForInvoice(invoice) == Action::Archive;
        if (database)
            database->beginUndoGroupingWithName(
                platform::localized(archive ? QStringLiteral("Archive Invoice") : QStringLiteral("Unarchive Invoice")));
        invoice->setArchived(archive);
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
            if (database)
                database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Send Invoice")));
            invoice->setStatus(QVInvoiceStatusSent);
            QVHistory::addInvoiceSentRecord(invoice);
            if (document && database)
                database->endUndoGrouping();
        } else {
            std::unique_ptr<platform::Alert> alert(
                platform::Alert::alertWithMessage(platform::localized(QStringLiteral("Send error")),
                                                  platform::localized(QStringLiteral("Unable to send the invoice."))));
            alert->runModal();
        }
        break;
    }
    if (!self)
        return;
    update();
    updateButtonLabel();
}

// ---- Mouse ------------------------------------------------------------------------------

void QVInvoiceGridViewItem::mouseDown(const platform::Event &event)
{
    s_cardPressed = true;
    m_mouseDownPoint = convertPointFromView(event.locationInWindow(), nullptr);
    if (event.clickCount() == 2) {
        QVInvoice *invoice = m_item;
        QPointer<QVInvoicesController> invoices = controller();
        if (!invoices || !invoice)
            return;
        invoices->collapseInfoTopView();
        if (invoices)
            invoices->switchToInvoiceInfoView(invoice);
        return;
    }
    update();
    View::mouseDown(event);
}

void QVInvoiceGridViewItem::mouseUp(const platform::Event &)
{
    s_cardPressed = false;
}

void QVInvoiceGridViewItem::rightMouseDown(const platform::Event &event)
{
    QPointer<QVInvoiceGridViewItem> self(this);
    if (auto *cell = qobject_cast<QVGridViewItem *>(superview()))
        cell->selectWithEvent(event);
    if (self)
        View::rightMouseDown(event);
}

platform::Menu *QVInvoiceGridViewItem::menuForEvent(const platform::Event &)
{
    QVInvoicesController *invoices = controller();
    return invoices ? invoices->rightClickMenu() : nullptr;
}

void QVInvoiceGridViewItem::mouseDragged(const platform::Event &event)
{
    if (!m_selected)
        return;
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    const double dx = point.x() - m_mouseDownPoint.x();
    const double dy = point.y() - m_mouseDownPoint.y();
    if (std::round(std::sqrt(dx * dx + dy * dy)) <= kDragDistance || !s_cardPressed)
        return;
    startDrag(event);
}

void QVInvoiceGridViewItem::startDrag(const platform::Event &event)
{
    QPointer<QVInvoiceGridViewItem> self(this);
    auto *cell = qobject_cast<QVGridViewItem *>(superview());
    QPointer<QVGridView> grid = cell ? cell->grid() : nullptr;
    if (!grid)
        return;
    const QList<QVGridViewItem *> views = grid->viewsForDrag();
    QRectF unionRect;
    for (QVGridViewItem *view : views)
        unionRect = unionRect.united(view->convertRectToView(view->bounds(), grid));
    if (unionRect.isEmpty())
        return;

    // The selected cards as they show, faded, where they lie in the grid.
    const double scale = 2.0;
    QImage picture((unionRect.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setOpacity(0.7);
        for (QVGridViewItem *view : views) {
            const QRectF r = view->convertRectToView(view->bounds(), grid);
            painter.drawImage(r.topLeft() - unionRect.topLeft(), view->imageOfBounds(scale));
        }
    }

    Pasteboard pasteboard;
    pasteboard.declareTypes({QVInvoiceDropImporter::invoiceDragType()}, grid);
    QVDocument *document = QVGlobal::documentForView(this);
    QVGroupsController *groups = document ? document->groupsController() : nullptr;
    QVInvoicesController *invoices = document ? document->invoicesController() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    if (database && invoices && groups && groups->currentController() == invoices) {
        const QList<QVInvoice *> selected = qobject_cast<QVInvoiceGridView *>(grid.data())
                                                ? static_cast<QVInvoiceGridView *>(grid.data())->selectedInvoices()
                                                : QList<QVInvoice *>();
        pasteboard.setData(QVInvoiceDropImporter(database).pasteboardDataFromInvoices(selected),
                           QVInvoiceDropImporter::invoiceDragType());
    }

    const QPointF pointer = grid->convertPointFromView(event.locationInWindow(), nullptr);
    const QPoint hotSpot = (pointer - unionRect.topLeft()).toPoint();
    s_cardPressed = false;
    platform::DraggingSession::run(grid, pasteboard.takeMimeData(), QPixmap::fromImage(picture), hotSpot,
                                   Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (!self)
        return;
    m_mouseDownPoint = QPointF(0, 0);
    s_cardPressed = false;
}

// ---- Drawing ----------------------------------------------------------------------------

void QVInvoiceGridViewItem::drawRect(const QRectF &)
{
    if (m_selected) {
        platform::Window *w = window();
        const bool active = w && w->isMainWindow() && ZVGUI::viewHasFirstResponderSuperView(this);
        const Image selection = QVInvoiceArtwork::imageNamed(active ? QStringLiteral("invoiceSelection.png")
                                                                    : QStringLiteral("invoiceSelectionInactive.png"));
        if (selection.isValid())
            ZVGraphics::draw(selection, bounds(), true);
    }
    const Image card = QVInvoiceArtwork::imageNamed(QStringLiteral("invoiceGridItemBackground.png"));
    if (card.isValid())
        ZVGraphics::draw(card, this, QPointF(12, 12));
    if (m_item && m_item->managedObjectContext()) {
        const Image stamp = QVInvoiceArtwork::imageNamed(
            platform::localized(stampImageName(m_item), QStringLiteral("LocalizableImages")));
        if (stamp.isValid())
            ZVGraphics::draw(stamp, this, QPointF(12, 11));
    }
}

// ---- Drops ----------------------------------------------------------------------------------

QString QVInvoiceGridViewItem::dropTypeOf(const QMimeData *data) const
{
    if (!data)
        return QString();
    for (const QString &type : m_draggedTypes) {
        if (data->hasFormat(Pasteboard::mimeTypeForType(type)))
            return type;
    }
    return QString();
}

unsigned QVInvoiceGridViewItem::draggingEntered(const platform::DraggingInfo &info)
{
    QVDocument *document = QVGlobal::documentForView(this);
    if ((document && document->isInVersionsBrowsing()) || !m_item || m_item->archived().value_or(false))
        return Pasteboard::DragOperationNone;
    const QString type = dropTypeOf(info.draggingData());
    unsigned operation = Pasteboard::DragOperationNone;
    if (type == QVInvoiceDropImporter::clientDragType()) {
        const Pasteboard pasteboard(info.draggingData());
        if (ZVConvert::noOfItemsInEncodedArrayData(pasteboard.data(type)) == 1)
            operation = Pasteboard::DragOperationMove;
    } else if (!type.isEmpty()) {
        operation = Pasteboard::DragOperationCopy;
    }
    if (operation != Pasteboard::DragOperationNone) {
        QVInvoicesController *invoices = document ? document->invoicesController() : nullptr;
        platform::Window *w = window();
        if (invoices && w && invoices->gridView())
            w->makeFirstResponder(invoices->gridView());
        setSelected(true);
    }
    return operation;
}

void QVInvoiceGridViewItem::draggingEnded(const platform::DraggingInfo &)
{
    setSelected(false);
}

void QVInvoiceGridViewItem::draggingExited(const platform::DraggingInfo &)
{
    setSelected(false);
}

bool QVInvoiceGridViewItem::performDragOperation(const platform::DraggingInfo &info)
{
    QPointer<QVInvoiceGridViewItem> self(this);
    QVInvoice *invoice = m_item;
    QPointer<QVDocument> document = QVGlobal::documentForView(this);
    QPointer<QVInvoicesController> invoices = document ? document->invoicesController() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    const QString type = dropTypeOf(info.draggingData());
    if (!invoice || !invoices || !database || type.isEmpty())
        return false;
    const QByteArray data = Pasteboard(info.draggingData()).data(type);
    // Data that cannot be read changes nothing and leaves no undo entry.
    if (!QVInvoiceDropImporter::holdsCopyDictionaries(data))
        return false;

    bool changed = false;
    if (type == QVInvoiceDropImporter::clientDragType()) {
        database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Assign Client to Invoice")));
        changed = QVInvoiceDropImporter(database).assignClientToInvoice(invoice, data);
        if (document)
            database->endUndoGrouping();
        if (self)
            reload();
        return changed;
    }
    const bool inventory = type == QVInvoiceDropImporter::inventoryItemsDragType();
    database->beginUndoGroupingWithName(platform::localized(inventory ? QStringLiteral("Add Inventories to Invoice")
                                                                      : QStringLiteral("Add Items to Invoice")));
    if (inventory)
        changed = !QVInvoiceDropImporter(database).addInventoryItemsToInvoice(invoice, data).isEmpty();
    else
        changed = !QVInvoiceDropImporter(database).addItemToInvoice(invoice, data).isEmpty();
    if (document)
        database->endUndoGrouping();
    if (invoices)
        invoices->reload();
    return changed;
}

platform::DraggingInfo QVInvoiceGridViewItem::draggingInfoFromQt(const QPointF &position, const QMimeData *data) const
{
    const QPointF inWindow = convertPointToView(viewPointFromWidget(position), nullptr);
    return platform::DraggingInfo(data, platform::DraggingSession::currentSource(), inWindow);
}

void QVInvoiceGridViewItem::dragEnterEvent(QDragEnterEvent *event)
{
    // Types the card does not take go on to the grid.
    if (dropTypeOf(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    QPointer<QVInvoiceGridViewItem> self(this);
    m_dragOperation = draggingEntered(draggingInfoFromQt(event->position(), event->mimeData()));
    if (!self)
        return;
    if (m_dragOperation == Pasteboard::DragOperationNone) {
        event->ignore();
        return;
    }
    event->setDropAction(Pasteboard::dropActionForOperation(m_dragOperation));
    event->accept();
}

void QVInvoiceGridViewItem::dragMoveEvent(QDragMoveEvent *event)
{
    // The card judges a drag once, when it enters.
    if (m_dragOperation == Pasteboard::DragOperationNone) {
        event->ignore();
        return;
    }
    event->setDropAction(Pasteboard::dropActionForOperation(m_dragOperation));
    event->accept();
}

void QVInvoiceGridViewItem::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dragOperation = Pasteboard::DragOperationNone;
    draggingExited(platform::DraggingInfo());
    event->accept();
}

void QVInvoiceGridViewItem::dropEvent(QDropEvent *event)
{
    const unsigned operation = m_dragOperation;
    m_dragOperation = Pasteboard::DragOperationNone;
    const platform::DraggingInfo info = draggingInfoFromQt(event->position(), event->mimeData());
    QPointer<QVInvoiceGridViewItem> self(this);
    const bool done = operation != Pasteboard::DragOperationNone && performDragOperation(info);
    if (!self)
        return;
    draggingEnded(info);
    if (done) {
        event->setDropAction(Pasteboard::dropActionForOperation(operation));
        event->accept();
    } else {
        event->ignore();
    }
}
