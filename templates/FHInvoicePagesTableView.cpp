/*
 * Draws a strip of page rows and turns clicks, keys and drags into requests to the canvas. The
 * view itself keeps just the selected row, the pressed row and a drag flag; row count, pictures,
 * titles and page changes come from the canvas through dataSource(). A press stores the row, a
 * drag from it puts that page's data on a pasteboard, and the drag handlers turn the pointer into
 * a gap between rows which the canvas accepts or refuses. The pressed row must stay as it is until
 * the drop, since dragMoveEvent() reads it as the row being moved.
 */
#include "templates/FHInvoicePagesTableView.h"

#include "templates/FHInvoiceTemplateView.h"

#include "platform/foundation/Pasteboard.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <cmath>

FHInvoicePagesTableView::FHInvoicePagesTableView(const QRectF &frame) : platform::View(frame)
{
    setAcceptDrops(true);
    registerAction("copy:", [this](QObject *) { copy(); });
    registerAction("paste:", [this](QObject *) { paste(); });
}

FHInvoiceTemplateView *FHInvoicePagesTableView::dataSource() const
{
    // The pointer is a QPointer to the base view, so it turns null when the canvas is destroyed;
    // callers therefore ask again each time and must cope with null.
    return dynamic_cast<FHInvoiceTemplateView *>(m_dataSource.data());
}

void FHInvoicePagesTableView::setDataSource(FHInvoiceTemplateView *canvas)
{
    m_dataSource = canvas;
}

int FHInvoicePagesTableView::numberOfRows() const
{
    FHInvoiceTemplateView *canvas = dataSource();
    return canvas ? canvas->numberOfPageRows() : 0;
}

void FHInvoicePagesTableView::selectRow(int row, bool notify)
{
    const int rows = numberOfRows();
    // A row out of range clears the selection instead of moving to the nearest row: with 3 rows, 3
    // becomes -1. Without a canvas there are 0 rows, so the result is -1 whatever is asked for.
    if (row < -1 || row >= rows)
        row = -1;
    m_selectedRow = row;
    setNeedsDisplay(true);
    if (notify)
        if (FHInvoiceTemplateView *canvas = dataSource())
            canvas->pagesSelectionDidChange();
}

void FHInvoicePagesTableView::reloadData()
{
    // Keeps the selection inside a list that has shrunk: row 3 becomes 2 when 3 rows are left, and
    // -1 when none are. The canvas is not told of this change.
    if (m_selectedRow >= numberOfRows())
        m_selectedRow = numberOfRows() - 1;
    setNeedsDisplay(true);
}

QRectF FHInvoicePagesTableView::rectOfRow(int row) const
{
    return QRectF(0, row * RowHeight, bounds().width(), RowHeight);
}

int FHInvoicePagesTableView::rowAtPoint(const QPointF &point) const
{
    if (point.y() < 0)
        return -1;
    // Rows are counted from 0, so y = 250 gives floor(250 / 112) = 2. The x coordinate plays no
    // part, and a point below the last row gives -1.
    const int row = int(std::floor(point.y() / RowHeight));
    return row < numberOfRows() ? row : -1;
}

int FHInvoicePagesTableView::dropRowAt(const QPointF &point) const
{
    // Gives a gap, not a row: the added half rounds to the nearest row edge, so y = 50 gives gap 0
    // and y = 60 gives gap 1. The result may equal numberOfRows(), which stands for the place
    // after the last row.
    const int row = int(std::floor(point.y() / RowHeight + 0.5));
    return std::clamp(row, 0, numberOfRows());
}

void FHInvoicePagesTableView::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    FHInvoiceTemplateView *canvas = dataSource();
    if (!gc)
        return;
    // The background and the right edge are painted before the canvas is checked, so a strip
    // without a canvas still shows as an empty column.
    gc->fillRect(bounds(), platform::Color::fromBytes(222, 227, 234), platform::CompositingOperation::SourceOver);
    gc->fillRect(QRectF(bounds().width() - 1, 0, 1, bounds().height()), platform::Color::fromBytes(170, 178, 190),
                 platform::CompositingOperation::SourceOver);
    if (!canvas)
        return;
    const int rows = numberOfRows();
    for (int row = 0; row < rows; ++row) {
        const QRectF r = rectOfRow(row);
        if (row == m_selectedRow) {
            gc->fillRect(r, platform::Color::fromBytes(88, 117, 160), platform::CompositingOperation::SourceOver);
            platform::Window *w = window();
            // The yellow ring, four bars 4 points thick and set in by 2, appears only while this
            // view has the keyboard focus.
            if (w && w->firstResponder() == this) {
                const QRectF ring = r.adjusted(2, 2, -2, -2);
                const platform::Color yellow = platform::Color::fromBytes(255, 214, 0);
                gc->fillRect(QRectF(ring.x(), ring.y(), ring.width(), 4), yellow, platform::CompositingOperation::SourceOver);
                gc->fillRect(QRectF(ring.x(), ring.bottom() - 4, ring.width(), 4), yellow,
                             platform::CompositingOperation::SourceOver);
                gc->fillRect(QRectF(ring.x(), ring.y(), 4, ring.height()), yellow, platform::CompositingOperation::SourceOver);
                gc->fillRect(QRectF(ring.right() - 4, ring.y(), 4, ring.height()), yellow,
                             platform::CompositingOperation::SourceOver);
            }
        }
        const platform::Image thumbnail = canvas->imageForPageRow(row);
        if (thumbnail.isValid()) {
            const QSizeF size = thumbnail.size();
            // The picture keeps its own size. Rounding down puts it on a whole offset: 80 wide in
            // a row of 121 starts at 20, not 20.5. It has 92 points of height before it reaches
            // the title, which takes the last 16 of the row's 112.
            const QRectF place(r.x() + std::floor((r.width() - size.width()) / 2), r.y() + 4, size.width(), size.height());
            thumbnail.drawInRect(place, QRectF(), platform::CompositingOperation::SourceOver, 1.0);
        }
        platform::TextAttributes attributes;
        attributes.font = platform::Font::systemFont(11);
        attributes.color = row == m_selectedRow ? platform::Color::white() : platform::Color::fromBytes(59, 59, 59);
        attributes.alignment = platform::TextAlignment::Center;
        platform::StyledText(canvas->titleForPageRow(row), attributes)
            .drawInRect(QRectF(r.x(), r.y() + 96, r.width(), 16));
    }
}

void FHInvoicePagesTableView::mouseDown(const platform::Event &event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    m_pressedRow = rowAtPoint(point);
    m_dragStarted = false;
    // Pressing the selected row again sends the canvas no second selection message, and pressing
    // below the rows leaves the selection alone.
    if (m_pressedRow >= 0 && m_pressedRow != m_selectedRow)
        selectRow(m_pressedRow);
}

void FHInvoicePagesTableView::mouseDragged(const platform::Event &)
{
    FHInvoiceTemplateView *canvas = dataSource();
    // One press starts at most one drag; the flag is cleared by the next mouseDown().
    if (m_dragStarted || m_pressedRow < 0 || !canvas)
        return;
    m_dragStarted = true;
    platform::Pasteboard pasteboard;
    pasteboard.declareTypes({FHInvoiceTemplateView::PageDragType}, canvas);
    pasteboard.setData(canvas->pageDragData(m_pressedRow), FHInvoiceTemplateView::PageDragType);
    // The whole view is rendered at scale 1.0, so that the row's rectangle in points can serve
    // directly as the pixel rectangle to cut out.
    const QImage picture = imageOfBounds(1.0).copy(rectOfRow(m_pressedRow).toRect());
    platform::DraggingSession::run(this, pasteboard.takeMimeData(), QPixmap::fromImage(picture), QPoint(0, 0),
                                   Qt::MoveAction, Qt::MoveAction);
}

void FHInvoicePagesTableView::keyDown(const platform::Event &event)
{
    if (event.keyCode() == platform::Event::KeyDelete || event.keyCode() == platform::Event::KeyForwardDelete) {
        if (FHInvoiceTemplateView *canvas = dataSource())
            canvas->removeSelectedPage();
        return;
    }
    if (event.keyCode() == platform::Event::KeyUpArrow && m_selectedRow > 0) {
        selectRow(m_selectedRow - 1);
        return;
    }
    // With nothing selected (-1), Down selects row 0. An arrow key that cannot move further falls
    // through to the base class.
    if (event.keyCode() == platform::Event::KeyDownArrow && m_selectedRow + 1 < numberOfRows()) {
        selectRow(m_selectedRow + 1);
        return;
    }
    platform::View::keyDown(event);
}

void FHInvoicePagesTableView::copy()
{
    if (FHInvoiceTemplateView *canvas = dataSource())
        canvas->copyPage();
}

void FHInvoicePagesTableView::paste()
{
    if (FHInvoiceTemplateView *canvas = dataSource())
        canvas->pastePage();
}

void FHInvoicePagesTableView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the rows of this very list move.
    const QMimeData *data = event->mimeData();
    if (data && platform::DraggingSession::currentSource() == this
        && data->hasFormat(platform::Pasteboard::mimeTypeForType(FHInvoiceTemplateView::PageDragType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FHInvoicePagesTableView::dragMoveEvent(QDragMoveEvent *event)
{
    FHInvoiceTemplateView *canvas = dataSource();
    // The gap is worked out afresh at every move, because the canvas may accept one gap and refuse
    // the next.
    const int proposed = dropRowAt(viewPointFromWidget(event->position()));
    const int from = m_pressedRow;
    if (canvas && platform::DraggingSession::currentSource() == this && canvas->validatePageDrop(from, proposed, false))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FHInvoicePagesTableView::dropEvent(QDropEvent *event)
{
    FHInvoiceTemplateView *canvas = dataSource();
    // The canvas learns from this pointer whether the drag began in this view; null means it did
    // not.
    QObject *source = platform::DraggingSession::currentSource() == this ? static_cast<QObject *>(this) : nullptr;
    const int proposed = dropRowAt(viewPointFromWidget(event->position()));
    if (canvas && canvas->acceptPageDrop(event->mimeData(), source, proposed))
        event->acceptProposedAction();
    else
        event->ignore();
}
