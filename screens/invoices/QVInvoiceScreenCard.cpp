/*
 * Draws one invoice card of the grid at a fixed size and turns mouse and Qt drag events into
 * selecting, opening, dragging and dropping. A press records its starting point and sets the
 * pressed flag; later moves are measured from that point, and only a selected, pressed card starts
 * a drag. For incoming drags, the enter event settles an operation that the move and drop events
 * reuse, and leaving or dropping resets it. The selected state drives the drawing, and a drag that
 * leaves or ends clears it.
 */
#include "screens/invoices/QVInvoiceScreenCard.h"

#include "kit/QVGridView.h"
#include "kit/QVGridViewItem.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceArtwork.h"
#include "screens/invoices/QVInvoiceScreenController.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <cmath>

using platform::Color;
using platform::Image;
using platform::Pasteboard;

// Only the top left corner of the frame counts; whatever size is passed gives way to Width by
// Height, as it does in setFrame and setFrameSize.
QVInvoiceScreenCard::QVInvoiceScreenCard(const QRectF &frame, const QStringList &dropTypes, bool *pressedFlag)
    : View(QRectF(frame.topLeft(), QSizeF(Width, Height))), m_draggedTypes(dropTypes), m_pressed(pressedFlag)
{
    setAcceptDrops(true);
}

QVInvoiceScreenCard::~QVInvoiceScreenCard() = default;

void QVInvoiceScreenCard::setFrame(const QRectF &frame)
{
    View::setFrame(QRectF(frame.topLeft(), QSizeF(Width, Height)));
}

// The requested size is dropped on purpose, so a layout pass that resizes its subviews cannot
// stretch the card.
void QVInvoiceScreenCard::setFrameSize(const QSizeF &)
{
    View::setFrameSize(QSizeF(Width, Height));
}

Color QVInvoiceScreenCard::captionColor()
{
    return Color::deviceRGB(54 / 255.0, 66 / 255.0, 78 / 255.0, 1);
}

Color QVInvoiceScreenCard::valueColor()
{
    return Color::deviceRGB(44 / 255.0, 44 / 255.0, 44 / 255.0, 1);
}

ZVLabel *QVInvoiceScreenCard::addCardLabel(const QRectF &frame, const platform::Font &font, const Color &color,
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
    addSubview(label);
    return label;
}

bool QVInvoiceScreenCard::movesFarEnoughToDrag(const QPointF &from, const QPointF &to)
{
    // How far a press must travel before the selected cards are dragged.
    constexpr double dragDistance = 5;
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    // The distance is rounded before it is compared, so a drag starts at about 5.5 rather than
    // just above 5: a move of 3 by 4 gives 5 and does not count, one of 4 by 4 gives 5.66, rounds
    // to 6 and does.
    return std::round(std::sqrt(dx * dx + dy * dy)) > dragDistance;
}

void QVInvoiceScreenCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// ---- Mouse ------------------------------------------------------------------------------

void QVInvoiceScreenCard::mouseDown(const platform::Event &event)
{
    setPressed(true);
    // Kept in the card's own coordinates; mouseDragged converts its point the same way, so the two
    // can be compared.
    m_mouseDownPoint = convertPointFromView(event.locationInWindow(), nullptr);
    if (event.clickCount() == 2) {
        // A double click ends here: the base class does not get this press, and nothing of the
        // card is touched once the item has been opened.
        openItem();
        return;
    }
    update();
    View::mouseDown(event);
}

void QVInvoiceScreenCard::mouseUp(const platform::Event &)
{
    setPressed(false);
}

void QVInvoiceScreenCard::rightMouseDown(const platform::Event &event)
{
    // Selecting the cell may run code that deletes this card, so the base class is called only if
    // the card is still there.
    QPointer<QVInvoiceScreenCard> self(this);
    if (auto *cell = qobject_cast<QVGridViewItem *>(superview()))
        cell->selectWithEvent(event);
    if (self)
        View::rightMouseDown(event);
}

platform::Menu *QVInvoiceScreenCard::menuForEvent(const platform::Event &)
{
    QVInvoiceScreenController *screen = screenController();
    return screen ? screen->rightClickMenu() : nullptr;
}

void QVInvoiceScreenCard::mouseDragged(const platform::Event &event)
{
    if (!m_selected || !isPressed())
        return;
    if (!movesFarEnoughToDrag(m_mouseDownPoint, convertPointFromView(event.locationInWindow(), nullptr)))
        return;
    startDrag(event);
}

QImage QVInvoiceScreenCard::dragPicture(QVGridView *grid, QRectF &area)
{
    const QList<QVGridViewItem *> views = grid->viewsForDrag();
    QRectF unionRect;
    for (QVGridViewItem *view : views)
        unionRect = unionRect.united(view->convertRectToView(view->bounds(), grid));
    // Set before the empty check, so the caller gets the area, in the grid's coordinates, even
    // when there is no picture.
    area = unionRect;
    if (unionRect.isEmpty())
        return QImage();

    const double scale = 2.0;
    QImage picture((unionRect.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before painting starts, the painter works in view units: an area of 300
    // by 200 has 600 by 400 pixels but is still painted as 300 by 200.
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is returned.
        QPainter painter(&picture);
        painter.setOpacity(0.7);
        for (QVGridViewItem *view : views) {
            const QRectF r = view->convertRectToView(view->bounds(), grid);
            // Positions are relative to the united area: a cell at x 120 in an area starting at x
            // 100 is painted at x 20.
            painter.drawImage(r.topLeft() - unionRect.topLeft(), view->imageOfBounds(scale));
        }
    }
    return picture;
}

// ---- Drawing ----------------------------------------------------------------------------

void QVInvoiceScreenCard::drawRect(const QRectF &)
{
    if (m_selected) {
        platform::Window *w = window();
        // A card without a window counts as inactive; the null check has to come first.
        const bool active = w && w->isMainWindow() && ZVGUI::viewHasFirstResponderSuperView(this);
        const Image selection = QVInvoiceArtwork::imageNamed(active ? QStringLiteral("invoiceSelection.png")
                                                                    : QStringLiteral("invoiceSelectionInactive.png"));
        if (selection.isValid())
            ZVGraphics::draw(selection, bounds(), true);
    }
    // Painted after the selection, so the card lies on top of it.
    const Image card = QVInvoiceArtwork::imageNamed(QStringLiteral("invoiceGridItemBackground.png"));
    if (card.isValid())
        ZVGraphics::draw(card, this, QPointF(12, 12));
}

// ---- Drops ----------------------------------------------------------------------------------

QString QVInvoiceScreenCard::dropTypeOf(const QMimeData *data) const
{
    if (!data)
        return QString();
    // The first type in the card's own order wins, whatever order the data lists its formats in.
    // An empty result means that nothing fits.
    for (const QString &type : m_draggedTypes) {
        if (data->hasFormat(Pasteboard::mimeTypeForType(type)))
            return type;
    }
    return QString();
}

void QVInvoiceScreenCard::draggingEnded(const platform::DraggingInfo &)
{
    setSelected(false);
}

void QVInvoiceScreenCard::draggingExited(const platform::DraggingInfo &)
{
    setSelected(false);
}

platform::DraggingInfo QVInvoiceScreenCard::draggingInfoFromQt(const QPointF &position, const QMimeData *data) const
{
    // Qt reports the position in widget coordinates, while DraggingInfo is given a point in the
    // window, hence the two conversions.
    const QPointF inWindow = convertPointToView(viewPointFromWidget(position), nullptr);
    return platform::DraggingInfo(data, platform::DraggingSession::currentSource(), inWindow);
}

void QVInvoiceScreenCard::dragEnterEvent(QDragEnterEvent *event)
{
    // Types the card does not take go on to the grid.
    if (dropTypeOf(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    QPointer<QVInvoiceScreenCard> self(this);
    m_dragOperation = draggingEntered(draggingInfoFromQt(event->position(), event->mimeData()));
    if (!self)
        return;
    if (m_dragOperation == Pasteboard::DragOperationNone) {
        event->ignore();
        return;
    }
    // The action is set before a plain accept; acceptProposedAction would put the source's
    // proposal back in its place.
    event->setDropAction(Pasteboard::dropActionForOperation(m_dragOperation));
    event->accept();
}

void QVInvoiceScreenCard::dragMoveEvent(QDragMoveEvent *event)
{
    // The card judges a drag once, when it enters.
    if (m_dragOperation == Pasteboard::DragOperationNone) {
        event->ignore();
        return;
    }
    event->setDropAction(Pasteboard::dropActionForOperation(m_dragOperation));
    event->accept();
}

void QVInvoiceScreenCard::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dragOperation = Pasteboard::DragOperationNone;
    // A leave event carries neither data nor position, so the info is empty.
    draggingExited(platform::DraggingInfo());
    event->accept();
}

void QVInvoiceScreenCard::dropEvent(QDropEvent *event)
{
    // Copied before the reset, because the action reported to the source below still needs it.
    const unsigned operation = m_dragOperation;
    m_dragOperation = Pasteboard::DragOperationNone;
    const platform::DraggingInfo info = draggingInfoFromQt(event->position(), event->mimeData());
    QPointer<QVInvoiceScreenCard> self(this);
    // performDragOperation runs only if the enter event settled on an operation; the guard covers
    // a drop that deletes the card.
    const bool done = operation != Pasteboard::DragOperationNone && performDragOperation(info);
    if (!self)
        return;
    // Called for a refused or failed drop as well, so the card does not stay selected.
    draggingEnded(info);
    if (done) {
        event->setDropAction(Pasteboard::dropActionForOperation(operation));
        event->accept();
    } else {
        event->ignore();
    }
}
