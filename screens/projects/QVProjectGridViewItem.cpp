/*
 * Draws one project as a folder tile and handles the mouse and drags on it. setProject() and
 * reload() both end in showProject(), which fills the labels, while drawRect() paints the artwork
 * beneath them. Clicks go to the surrounding grid cell for selection and to the controller for
 * opening. Qt's drag events are turned into DraggingInfo objects: draggingEntered() picks the
 * operation, m_enteredOperation keeps it for the moves and the drop, and performDragOperation()
 * hands the data to the controller. Calls that can destroy the tile are followed by a QPointer
 * test before its members are used again.
 */
#include "screens/projects/QVProjectGridViewItem.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "kit/QVGridViewItem.h"
#include "kit/ZVConvert.h"
#include "kit/ZVDate.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVProject.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/PartImages.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVProjectArtwork.h"
#include "screens/projects/QVProjectGridView.h"
#include "screens/projects/QVProjectsController.h"

#include <algorithm>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <cmath>

using platform::Color;
using platform::Pasteboard;

namespace {

// One flag for all tiles: armed by a mouse-down on any tile, disarmed by the
// next mouse-up on a tile or by the end of a drag from one.
bool dragArmed = false;

// The colour, shadow and offset set here are repeated in styleDueLabel() for a project that is not
// late; change both together, or the due label will stand apart from the others.
ZVLabel *makeCardLabel(const QRectF &frame, const platform::Font &font, double shrinkTo, unsigned long alignment)
{
    auto *label = new ZVLabel(frame);
    label->setFont(font);
    label->setColor(Color::deviceRGB(0, 0, 0, 0.7));
    label->setShadowColor(Color::white());
    label->setYShadowOffset(1);
    label->setAutosizeToSize(shrinkTo);
    label->setHorizontalAlignment(alignment);
    return label;
}

} // namespace

// Project drags are not among these types: draggingEntered() answers none for them and
// dragEnterEvent() then ignores the event.
QStringList QVProjectGridViewItem::draggedTypes()
{
    return {QVProjectsController::invoiceDragType(), QVProjectsController::invoiceItemsDragType(),
            QVProjectsController::clientDragType(), QVProjectsController::inventoryItemsDragType(),
            QVProjectsController::projectItemsDragType()};
}

QVProjectGridViewItem::QVProjectGridViewItem(const QRectF &frame)
    : platform::View(QRectF(frame.topLeft(), QSizeF(Width, Height)))
{
    m_nameLabel = makeCardLabel(QRectF(33, 51, 130, 20), ZVFonts::helveticaBoldWithSize(16), 12, 0);
    m_statusLabel = makeCardLabel(QRectF(176, 52, 36, 20), ZVFonts::helveticaWithSize(11), 0, 1);
    // This box ends at 128 while the price box starts at 125. showProject() removes the overlap by
    // narrowing the client's box once the price is set.
    m_clientLabel = makeCardLabel(QRectF(33, 83, 95, 20), ZVFonts::helveticaWithSize(12), 0, 0);
    // A long price shrinks as far as an invoice card's total does rather
    // than lose its last digits.
    m_priceLabel = makeCardLabel(QRectF(125, 82, 86, 20), ZVFonts::helveticaBoldWithSize(16), AmountSmallestSize, 1);
    m_priceLabel->setShowsNumber(true);
    m_dueDateLabel = makeCardLabel(QRectF(33, 138, 140, 20), ZVFonts::helveticaWithSize(12), 0, 0);
    for (ZVLabel *label : {m_nameLabel, m_statusLabel, m_clientLabel, m_priceLabel, m_dueDateLabel})
        addSubview(label);
    setAcceptDrops(true);
}

QVProjectGridViewItem::~QVProjectGridViewItem() = default;

QVGridViewItem *QVProjectGridViewItem::cell() const
{
    return qobject_cast<QVGridViewItem *>(superview());
}

// Asks the grid first and falls back on the document's controller when the tile is in no grid cell
// or its grid has no controller yet. The result can still be null, so callers test it.
QVProjectsController *QVProjectGridViewItem::controller() const
{
    if (QVGridViewItem *gridCell = cell()) {
        if (auto *grid = qobject_cast<QVProjectGridView *>(gridCell->grid()))
            if (grid->controller())
                return grid->controller();
    }
    QVDocument *document = QVGlobal::documentForView(this);
    return document ? document->projectsController() : nullptr;
}

// The price is used for this one showing and not stored; a later reload() asks the project again.
void QVProjectGridViewItem::setProject(QVProject *project, const std::optional<platform::Decimal> &price)
{
    m_project = project;
    showProject(price);
}

// The flag also serves as the highlight under a drag that the tile accepts, and mouseDragged()
// needs it before it starts a drag.
void QVProjectGridViewItem::setSelected(bool selected)
{
    m_selected = selected;
    setNeedsDisplay(true);
}

QString QVProjectGridViewItem::statusText(const QVProject *project)
{
    // No project counts as status 1, and every value other than 2 and 3 reads as a draft.
    // drawRect() picks the folder by the same rule, so text and picture agree.
    switch (project ? project->projectStatus() : 1) {
    case 3:
        return platform::localized(QStringLiteral("Closed"));
    case 2:
        return platform::localized(QStringLiteral("Active"));
    default:
        return platform::localized(QStringLiteral("Draft"));
    }
}

QString QVProjectGridViewItem::dueText(const QVProject *project)
{
    if (!project)
        return QString();
    const std::optional<platform::Date> due = project->dueDate();
    // Closed projects are handled before the test for a missing date, so they show the date itself
    // instead of the days from now.
    if (project->projectStatus() == QVProjectStatusClosed)
        return ZVDate::dateFormatter(due);
    if (!due)
        return QString();
    return ZVDate::daysStrFromDate(platform::now(), *due);
}

// The null test has to come first, as the other two read through the pointer. A project without a
// context counts as gone.
bool QVProjectGridViewItem::hasLiveProject() const
{
    // A deleted project has no values to read, also before its deletion is
    // processed.
    return m_project && m_project->managedObjectContext() && !m_project->isDeleted();
}

bool QVProjectGridViewItem::showsOverdue() const
{
    // hasLiveProject() stands first so that a deleted project is not asked for its values.
    return hasLiveProject() && m_project->overdue() && m_project->projectStatus() != QVProjectStatusClosed;
}

// Both branches set the same four properties, because one label serves projects that are late and
// ones that are not; anything left out would linger from the project shown before.
void QVProjectGridViewItem::styleDueLabel(bool overdue)
{
    if (overdue) {
        m_dueDateLabel->setFont(ZVFonts::helveticaWithSize(13));
        m_dueDateLabel->setColor(Color::white());
        m_dueDateLabel->setShadowColor(Color::deviceRGB(164 / 255.0, 43 / 255.0, 43 / 255.0, 1));
        m_dueDateLabel->setYShadowOffset(-1);
    } else {
        m_dueDateLabel->setFont(ZVFonts::helveticaWithSize(12));
        m_dueDateLabel->setColor(Color::deviceRGB(0, 0, 0, 0.7));
        m_dueDateLabel->setShadowColor(Color::white());
        m_dueDateLabel->setYShadowOffset(1);
    }
}

void QVProjectGridViewItem::reload()
{
    // Without a price given, showProject() takes the current one from projectPrice(), so changed
    // lines show up.
    showProject(std::nullopt);
}

// Fills every label from the project. The order matters for the price and the client: the price is
// laid out first, and its final frame decides how much room the client's name gets.
void QVProjectGridViewItem::showProject(const std::optional<platform::Decimal> &price)
{
    // A deleted project keeps its last texts.
    if (!hasLiveProject())
        return;
    m_nameLabel->setText(m_project->name());
    // Remembered so that drawRect() can still choose the right folder once the project is deleted.
    m_shownStatus = m_project->projectStatus();
    m_statusLabel->setText(statusText(m_project));
    QVClient *client = m_project->client();
    m_clientLabel->setText(client ? client->shortDisplayName() : QString());
    QVCurrency *currency = m_project->currency();
    // The price in its own room first, grown leftwards when the amount
    // needs more at the smallest size amounts take; the client's name, which
    // may be cut, gives way to it.
    m_priceLabel->setFrame(QRectF(125, 82, 86, 20));
    m_priceLabel->setText(
        ZVFunctions::currencyFormatter(price ? *price : m_project->projectPrice(), currency ? currency->code() : QString()));
    const QRectF clientRoom(33, 83, 95, 20);
    // Keeps 4 points free before the price. With the price at its usual left edge of 125 the name
    // gets 125 - 4 - 33 = 88 points; if the price has grown to start at 100, it gets 63. A price
    // reaching further left than 37 would give a negative width, which the next line raises to 0.
    const double clientWidth = std::min(clientRoom.width(), m_priceLabel->frame().left() - 4 - clientRoom.left());
    m_clientLabel->setFrame(QRectF(clientRoom.topLeft(), QSizeF(std::max(0.0, clientWidth), clientRoom.height())));
    styleDueLabel(showsOverdue());
    m_dueDateLabel->setText(dueText(m_project));
    setNeedsDisplay(true);
}

// Paints from back to front: selection, ribbon corner, folder, ribbon. The corner goes before the
// folder so that the folder covers it where they overlap, and the ribbon lies on top, under the
// due label's white text.
void QVProjectGridViewItem::drawRect(const QRectF &)
{
    const QRectF b = bounds();
    if (m_selected) {
        // The active picture needs both the main window and the keyboard focus on a projects grid
        // or tile. Without a window or first responder the inactive one is drawn.
        bool active = false;
        if (platform::Window *w = window()) {
            QObject *first = w->firstResponder() ? w->firstResponder()->responderObject() : nullptr;
            active = w->isMainWindow()
                     && (qobject_cast<QVProjectGridView *>(first) || qobject_cast<QVProjectGridViewItem *>(first));
        }
        ZVGraphics::draw(QVProjectArtwork::imageNamed(active ? QStringLiteral("projectSelection.png")
                                                             : QStringLiteral("projectSelectionInactive.png")),
                         b, true);
    }
    const bool overdue = showsOverdue();
    if (overdue)
        ZVGraphics::draw(QVProjectArtwork::imageNamed(QStringLiteral("overdue_label_corner.png")), this,
                         QPointF(15, 159));
    // Only a live project is asked for its status; otherwise the last one shown is used.
    const qint64 status = hasLiveProject() ? m_project->projectStatus() : m_shownStatus;
    const QString folder = status == 3   ? QStringLiteral("folder_closed.png")
                           : status == 2 ? QStringLiteral("folder_active.png")
                                         : QStringLiteral("folder_draft.png");
    ZVGraphics::draw(QVProjectArtwork::imageNamed(folder), this, QPointF(12, 10));
    if (overdue) {
        // On a tile 243 wide the ribbon is 173 wide and runs from x 14 to 187.
        platform::drawThreePartImage(QRectF(14, 139, b.width() - 70, 25),
                                     QVProjectArtwork::imageNamed(QStringLiteral("overdue_label_left.png")),
                                     QVProjectArtwork::imageNamed(QStringLiteral("overdue_label_center.png")),
                                     QVProjectArtwork::imageNamed(QStringLiteral("overdue_label_right.png")), false,
                                     platform::CompositingOperation::SourceOver, 1.0, true);
    }
}

// Arms a drag, notes the starting point in the tile's own coordinates and passes the click to the
// cell for selection. A double click opens the project first.
void QVProjectGridViewItem::mouseDown(const platform::Event &event)
{
    dragArmed = true;
    m_mouseDownPoint = convertPointFromView(event.locationInWindow(), nullptr);
    QPointer<QVProjectGridViewItem> self(this);
    if (event.clickCount() == 2) {
        // Copied out of the tile, because the tile may be gone before the last of these calls uses
        // it.
        QVProject *project = m_project;
        if (QVProjectsController *projects = controller()) {
            QPointer<QVProjectsController> guard(projects);
            projects->setProject(project);
            projects->collapseInfoTopView();
            if (guard)
                guard->switchToProjectInfoView(project);
        }
        // Opening the project can destroy this tile, and cell() below would then work on a dead
        // object.
        if (!self)
            return;
    }
    if (QVGridViewItem *gridCell = cell())
        gridCell->selectWithEvent(event);
}

void QVProjectGridViewItem::mouseUp(const platform::Event &)
{
    dragArmed = false;
}

// Starts a drag once the pointer has moved far enough from a selected tile. The distance is
// rounded before the test: a move of 3 by 4 gives 5 and starts it, 3 by 3 gives 4.24, so 4, and
// does not. Everything else goes to the base class.
void QVProjectGridViewItem::mouseDragged(const platform::Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const double distance = std::round(std::hypot(p.x() - m_mouseDownPoint.x(), p.y() - m_mouseDownPoint.y()));
    QVProjectsController *projects = controller();
    QVGridViewItem *gridCell = cell();
    QVGridView *grid = gridCell ? gridCell->grid() : nullptr;
    if (m_selected && distance >= 5 && dragArmed && projects && grid) {
        const QList<QVGridViewItem *> views = grid->viewsForDrag();
        // Grows to the rectangle around all dragged cells, in grid coordinates. Two cells of 243
        // by 184 side by side give 486 by 184, and the second is painted at x 243.
        QRectF united;
        QList<QRectF> rects;
        for (QVGridViewItem *view : views) {
            const QRectF r = view->convertRectToView(view->bounds(), grid);
            rects.append(r);
            united = united.isNull() ? r : united.united(r);
        }
        QPixmap picture;
        // An empty union would make an image that cannot be painted on, so the drag then runs with
        // an empty picture.
        if (!united.isEmpty()) {
            QImage image(united.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels; without the fill the gaps between tiles would
            // show them.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setOpacity(0.7);
            for (int i = 0; i < views.size(); ++i) {
                const QImage shot = views.at(i)->imageOfBounds();
                painter.drawImage(rects.at(i).topLeft() - united.topLeft(), shot);
            }
            // Painting has to end before the image is turned into a pixmap.
            painter.end();
            picture = QPixmap::fromImage(image);
        }
        Pasteboard pasteboard;
        pasteboard.declareTypes({QVProjectsController::projectDragType()}, grid);
        // The data comes from the controller and not from this tile, so one drag can carry several
        // projects.
        pasteboard.setData(projects->dragPasteboardData(), QVProjectsController::projectDragType());
        // Where the pointer holds the picture: its offset from the union's
        // top left corner.
        const QPointF inTile = convertPointFromView(grid->convertPointToView(united.topLeft(), nullptr), nullptr);
        const QPoint hotSpot = (p - inTile).toPoint();
        QPointer<QVProjectGridViewItem> self(this);
        platform::DraggingSession::run(grid, pasteboard.takeMimeData(), picture, hotSpot,
                                       Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        // The flag belongs to the file and not to the tile, so it can be cleared before the test
        // whether the tile outlived the drag.
        dragArmed = false;
        if (!self)
            return;
        m_mouseDownPoint = QPointF();
        return;
    }
    platform::View::mouseDragged(event);
}

// Settles the selection before the base class handles the click, so that a menu opened by it finds
// the new selection. Selecting may destroy the tile, hence the test in between.
void QVProjectGridViewItem::rightMouseDown(const platform::Event &event)
{
    QPointer<QVProjectGridViewItem> self(this);
    if (QVGridViewItem *gridCell = cell())
        gridCell->selectWithEvent(event);
    if (!self)
        return;
    platform::View::rightMouseDown(event);
}

platform::Menu *QVProjectGridViewItem::menuForEvent(const platform::Event &)
{
    QVProjectsController *projects = controller();
    return projects ? projects->rightClickMenu() : nullptr;
}

// Answers what a drop here would do and lights the tile up only when it is accepted. Items and
// catalogue entries need a project that is not closed; an invoice or a client may also go to a
// closed one.
unsigned QVProjectGridViewItem::draggingEntered(const platform::DraggingInfo &info)
{
    const Pasteboard pasteboard(info.draggingData());
    using C = QVProjectsController;
    if (pasteboard.hasType(C::inventoryItemsDragType()) || pasteboard.hasType(C::invoiceItemsDragType())
        || pasteboard.hasType(C::projectItemsDragType())) {
        // A missing status is read as 0, which does not count as closed.
        if (!hasLiveProject() || m_project->status().value_or(0) == QVProjectStatusClosed)
            return Pasteboard::DragOperationNone;
        setSelected(true);
        return Pasteboard::DragOperationCopy;
    }
    if (pasteboard.hasType(C::invoiceDragType())) {
        if (!hasLiveProject())
            return Pasteboard::DragOperationNone;
        setSelected(true);
        return Pasteboard::DragOperationMove;
    }
    if (pasteboard.hasType(C::clientDragType())) {
        // A project takes a single client, so data with none or with several is refused.
        if (!hasLiveProject() || ZVConvert::noOfItemsInEncodedArrayData(pasteboard.data(C::clientDragType())) != 1)
            return Pasteboard::DragOperationNone;
        setSelected(true);
        return Pasteboard::DragOperationMove;
    }
    return Pasteboard::DragOperationNone;
}

void QVProjectGridViewItem::draggingExited()
{
    setSelected(false);
}

void QVProjectGridViewItem::draggingEnded()
{
    setSelected(false);
}

// Hands the dropped data to the controller under the action that fits its type. The project is
// held in a local variable because performDrop() may cost the tile its life.
bool QVProjectGridViewItem::performDragOperation(const platform::DraggingInfo &info)
{
    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : nullptr;
    QVDatabase *database = document ? document->database() : nullptr;
    QVProject *project = m_project;
    if (!projects || !database || !hasLiveProject())
        return false;
    const Pasteboard pasteboard(info.draggingData());
    using C = QVProjectsController;
    using A = QVProjectsController::DropAction;
    struct Drop {
        QString type;
        const char *undoName;
        A action;
    };
    // The order decides when the data has several types: the first match is carried out and the
    // rest are not tried, even if it fails. Items from projects and from invoices share one action
    // and one undo name.
    const Drop drops[] = {
        {C::inventoryItemsDragType(), "Add Inventories to Project", A::AddInventories},
        {C::invoiceDragType(), "Assign Invoices To Project", A::AssignInvoices},
        {C::projectItemsDragType(), "Add Items To Project", A::AddItems},
        {C::clientDragType(), "Assign Client To Project", A::AssignClient},
        {C::invoiceItemsDragType(), "Add Items To Project", A::AddItems},
    };
    for (const Drop &drop : drops) {
        if (!pasteboard.hasType(drop.type))
            continue;
        QPointer<QVProjectGridViewItem> self(this);
        QPointer<QVProjectsController> guard(projects);
        if (!projects->performDrop(drop.action, project, pasteboard.data(drop.type), drop.undoName))
            return false;
        // New lines from catalogue entries show in the whole screen.
        if (drop.action == A::AddInventories) {
            // The controller's reload covers the other tiles as well; the remaining actions
            // refresh only this tile, if it is still there.
            if (guard)
                guard->reload();
        } else if (self) {
            reload();
        }
        return true;
    }
    return false;
}

void QVProjectGridViewItem::dragEnterEvent(QDragEnterEvent *event)
{
    // The position goes from widget to view to window coordinates, the form in which DraggingInfo
    // is given its location.
    const platform::DraggingInfo info(event->mimeData(), platform::DraggingSession::currentSource(),
                                      convertPointToView(viewPointFromWidget(event->position()), nullptr));
    m_enteredOperation = draggingEntered(info);
    if (m_enteredOperation == Pasteboard::DragOperationNone) {
        event->ignore();
        return;
    }
    // The action is set before accept(), which leaves it as chosen; acceptProposedAction() would
    // put the proposed one in its place.
    event->setDropAction(Pasteboard::dropActionForOperation(m_enteredOperation));
    event->accept();
}

// Repeats the answer found on entering, so the dragged data is not decoded again at every move.
void QVProjectGridViewItem::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_enteredOperation == Pasteboard::DragOperationNone) {
        event->ignore();
        return;
    }
    event->setDropAction(Pasteboard::dropActionForOperation(m_enteredOperation));
    event->accept();
}

void QVProjectGridViewItem::dragLeaveEvent(QDragLeaveEvent *)
{
    // The stored answer is dropped along with the highlight, so it cannot carry over to the next
    // drag.
    m_enteredOperation = 0;
    draggingExited();
}

// Performs the drop, then clears the drag state and reports the outcome. If the drop destroyed the
// tile, it returns at once and leaves the event as it is.
void QVProjectGridViewItem::dropEvent(QDropEvent *event)
{
    const platform::DraggingInfo info(event->mimeData(), platform::DraggingSession::currentSource(),
                                      convertPointToView(viewPointFromWidget(event->position()), nullptr));
    // Kept in a local variable because the member is reset before the answer is given to the
    // event.
    const unsigned operation = m_enteredOperation;
    QPointer<QVProjectGridViewItem> self(this);
    const bool done = performDragOperation(info);
    if (!self)
        return;
    m_enteredOperation = 0;
    draggingEnded();
    // Accepted only when the drop succeeded and the tile had agreed to it on entering; the drag
    // source then learns which action took place.
    if (done && operation != Pasteboard::DragOperationNone) {
        event->setDropAction(Pasteboard::dropActionForOperation(operation));
        event->accept();
    } else {
        event->ignore();
    }
}
