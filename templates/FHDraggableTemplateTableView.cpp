/*
 * Shows sample rows under columns taken from the element's records, and lets the user select,
 * align and resize those columns. The records are found through the enclosing container, so
 * outside one a reload leaves the table empty. reload brings m_columns up to date, and hit tests,
 * resizing and drawing work from that list. Later width changes go through setColumnWidth, which
 * copies them to the record, and resize gives the last column the space that is left.
 */
#include "templates/FHDraggableTemplateTableView.h"

#include "templates/FHDraggableContainer.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHTemplateNotifications.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

#include <QLocale>
#include <QPointer>
#include <cmath>

using platform::CompositingOperation;

FHDraggableTemplateTableView::FHDraggableTemplateTableView(const QRectF &frame) : platform::View(frame)
{
    // The handler captures this, so the destructor must remove the observer. The sender is left
    // null here, while the containers post with themselves as sender.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, FHTemplateNotifications::TableViewNeedsReload, nullptr, [this](const platform::Notification &) { reload(); });
    registerAction("alignLeft:", [this](QObject *) { setAlignment(platform::TextAlignment::Left); });
    registerAction("alignRight:", [this](QObject *) { setAlignment(platform::TextAlignment::Right); });
    registerAction("alignCenter:", [this](QObject *) { setAlignment(platform::TextAlignment::Center); });
    registerAction("alignJustified:", [this](QObject *) { setAlignment(platform::TextAlignment::Justified); });
}

FHDraggableTemplateTableView::~FHDraggableTemplateTableView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Sends the container as the object, so a listener is told which element view is concerned, not
// which inner table.
bool FHDraggableTemplateTableView::becomeFirstResponder()
{
    QPointer<FHDraggableTemplateTableView> guard(this);
    platform::NotificationCenter::defaultCenter().postNotificationName(FHTemplateNotifications::SelectionWillChange,
                                                                       container());
    return true;
}

// Column selection ends when the table loses the focus; with no column selected the alignment
// commands do nothing.
bool FHDraggableTemplateTableView::resignFirstResponder()
{
    m_selectedColumn = -1;
    setNeedsDisplay(true);
    return true;
}

FHDraggableContainer *FHDraggableTemplateTableView::container() const
{
    for (platform::View *view = superview(); view; view = view->superview())
        if (auto *found = dynamic_cast<FHDraggableContainer *>(view))
            return found;
    return nullptr;
}

FHInvoiceElementClass *FHDraggableTemplateTableView::element() const
{
    FHDraggableContainer *owner = container();
    return owner ? owner->element() : nullptr;
}

QList<FHInvoiceTemplateColumnClass *> FHDraggableTemplateTableView::getColsArray() const
{
    FHInvoiceElementClass *e = element();
    return e ? e->getColsArray() : QList<FHInvoiceTemplateColumnClass *>();
}

FHInvoiceTemplateColumnClass *FHDraggableTemplateTableView::columnWithIdentifier(const QString &identifier) const
{
    if (identifier.isEmpty())
        return nullptr;
    for (FHInvoiceTemplateColumnClass *column : getColsArray())
        if (column && column->colID() == identifier)
            return column;
    return nullptr;
}

// With widths of 100, 60 and 40, column 2 starts at 160. An index past the end gives the total
// width.
double FHDraggableTemplateTableView::columnX(int column) const
{
    double x = 0;
    for (int i = 0; i < column && i < m_columns.size(); ++i)
        x += m_columns.at(i).width;
    return x;
}

int FHDraggableTemplateTableView::columnAtPoint(const QPointF &point) const
{
    double x = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        // The right edge belongs to the next column: with widths 100 and 60, x 100 is in column 1.
        // Only x is tested, not the row.
        if (point.x() >= x && point.x() < x + m_columns.at(i).width)
            return i;
        x += m_columns.at(i).width;
    }
    return -1;
}

int FHDraggableTemplateTableView::resizeStripAtPoint(const QPointF &point) const
{
    // The last column has no strip, as resize() works out its width. With widths 100, 60 and 40
    // the strips are x 98 to 100 and 158 to 160.
    for (int i = 0; i + 1 < m_columns.size(); ++i) {
        const double right = columnX(i) + m_columns.at(i).width;
        if (point.x() >= right - ResizeStripWidth && point.x() < right && point.y() >= 0
            && point.y() < bounds().height())
            return i;
    }
    return -1;
}

void FHDraggableTemplateTableView::reload()
{
    QList<FHInvoiceTemplateColumnClass *> visible;
    for (FHInvoiceTemplateColumnClass *column : getColsArray())
        if (column && column->visible())
            visible.append(column);
    const double holderWidth = superview() ? superview()->bounds().width() : bounds().width();
    // After pass i the first i + 1 columns match the visible records, provided identifiers are
    // unique. Take A, B, C against visible C, A, D: C moves to the front, A stays second, D is
    // inserted third, and B ends up last, where the trimming below removes it.
    for (int i = 0; i < visible.size(); ++i) {
        const QString identifier = visible.at(i)->colID();
        int found = -1;
        for (int j = 0; j < m_columns.size(); ++j)
            if (m_columns.at(j).identifier == identifier) {
                found = j;
                break;
            }
        if (found >= 0) {
            if (found != i)
                m_columns.move(found, std::min<qsizetype>(i, m_columns.size() - 1));
            continue;
        }
        const double stored = visible.at(i)->width();
        // A stored width under 5 is not used: in a holder 288 wide the column gets 57 instead. A
        // stored 12 is accepted, then raised to 30.
        Column column{identifier, stored >= 5 ? stored : std::floor(holderWidth / 5)};
        column.width = std::max(column.width, MinimumColumnWidth);
        m_columns.insert(std::min<qsizetype>(i, m_columns.size()), column);
    }
    while (m_columns.size() > visible.size())
        m_columns.removeLast();
    if (m_selectedColumn >= m_columns.size())
        m_selectedColumn = -1;
    resize();
    setNeedsDisplay(true);
}

void FHDraggableTemplateTableView::resize()
{
    if (m_columns.isEmpty())
        return;
    const int last = int(m_columns.size()) - 1;
    // In a table 288 wide with columns of 100 and 60 before it, the last gets 128. If the others
    // leave less than 30, it gets 30 and the columns run past the table's edge.
    const double width = std::max(MinimumColumnWidth, bounds().width() - columnX(last));
    if (m_columns.at(last).width != width)
        setColumnWidth(last, width);
}

void FHDraggableTemplateTableView::setColumnWidth(int column, double width)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].width = std::max(MinimumColumnWidth, width);
    tableViewColumnDidResize(column);
    setNeedsDisplay(true);
}

void FHDraggableTemplateTableView::dragColumnEdge(int column, double x)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const double left = columnX(column);
    const double old = std::trunc(m_columns.at(column).width);
    const bool hasNext = column + 1 < m_columns.size();
    const double next = hasNext ? std::trunc(m_columns.at(column + 1).width) : 0;
    const double wanted = std::trunc(x - left);
    setColumnWidth(column, wanted);
    // The width is read back because setColumnWidth may have raised it. With widths 100 and 60 and
    // the edge dragged to x 10, the first becomes 30, not 10, so the next gets 60 + 70 = 130.
    const double now = m_columns.at(column).width;
    if (hasNext)
        setColumnWidth(column + 1, next - (now - old));
    // If the next column was held at its minimum, the total has changed; the last column takes up
    // the difference where it can.
    resize();
}

void FHDraggableTemplateTableView::tableViewColumnDidResize(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    if (FHInvoiceTemplateColumnClass *record = columnWithIdentifier(m_columns.at(column).identifier)) {
        // Rounded to single precision before comparing, so a width already rounded that way is not
        // written again.
        const double width = double(float(m_columns.at(column).width));
        if (record->width() != width)
            record->setWidth(width);
    }
}

int FHDraggableTemplateTableView::numberOfRows() const
{
    return 3;
}

QString FHDraggableTemplateTableView::sampleAmount()
{
    return QLocale().toString(0.0, 'f', 2);
}

platform::StyledText FHDraggableTemplateTableView::objectValue(int column, int row) const
{
    // The limit of 3 is fixed here, so a subclass with more rows must override this as well as
    // numberOfRows().
    if (column < 0 || column >= m_columns.size() || row < 0 || row >= 3)
        return platform::StyledText();
    const QString identifier = m_columns.at(column).identifier;
    FHInvoiceTemplateColumnClass *record = columnWithIdentifier(identifier);
    if (row == 0) {
        const QString name = record ? record->name() : QString();
        return platform::StyledText(name.isEmpty() ? QStringLiteral("#") : name,
                                    record ? record->getBoldColumnAttributes() : platform::TextAttributes());
    }
    const platform::TextAttributes attributes = record ? record->getColumnAttributes() : platform::TextAttributes();
    if (identifier == QStringLiteral("_description_"))
        return platform::StyledText(QStringLiteral("%1 %2").arg(platform::localized(QStringLiteral("Item"))).arg(row),
                                    attributes);
    return platform::StyledText(sampleAmount(), attributes);
}

double FHDraggableTemplateTableView::rowHeight() const
{
    FHInvoiceElementClass *e = element();
    const platform::TextAttributes attributes = e ? e->getAttributes() : platform::TextAttributes();
    return platform::StyledText::sizeOfString(QStringLiteral("Item 0g"), attributes).height() + 4;
}

void FHDraggableTemplateTableView::setAlignment(platform::TextAlignment alignment)
{
    const int c = m_selectedColumn;
    if (c < 0 || c >= m_columns.size())
        return;
    FHInvoiceTemplateColumnClass *record = columnWithIdentifier(m_columns.at(c).identifier);
    if (!record)
        return;
    platform::TextAttributes attributes = record->getColumnAttributes();
    attributes.alignment = alignment;
    record->setColumnAttributes(attributes);
    reload();
}

void FHDraggableTemplateTableView::setFrame(const QRectF &frame)
{
    // Read before the base replaces the frame. Going from 288 to 308 widens the first column by
    // 20; on shrinking it stops at 30.
    const double before = this->frame().width();
    platform::View::setFrame(frame);
    const double delta = frame.width() - before;
    // Only the first column follows the table's width.
    if (delta != 0 && !m_columns.isEmpty())
        setColumnWidth(0, m_columns.at(0).width + delta);
}

void FHDraggableTemplateTableView::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    FHInvoiceElementClass *e = element();
    const int style = e ? e->style() : 0;
    const int rows = numberOfRows();
    const double height = rowHeight();
    const double width = bounds().width();
    for (int r = 0; r < rows; ++r) {
        const double y = r * height;
        double x = 0;
        for (int c = 0; c < m_columns.size(); ++c) {
            const double w = m_columns.at(c).width;
            if (c == m_selectedColumn && platform::View::isDrawingToScreen())
                gc->fillRect(QRectF(x, y, w, height), platform::Color::fromBytes(205, 222, 245, 0.6),
                             CompositingOperation::SourceOver);
            const platform::StyledText text = objectValue(c, r);
            if (text.length() > 0)
                text.drawInRect(QRectF(x + 2, y + 2, w - 4, height - 2));
            x += w;
        }
        const platform::Color black = platform::Color::black();
        const platform::Color grey = platform::Color::lightGray();
        // A table of one row has a header but no last row.
        const bool last = r == rows - 1 && r != 0;
        auto band = [&](double at, double thickness, const platform::Color &color) {
            gc->fillRect(QRectF(0, at, width, thickness), color, CompositingOperation::SourceOver);
        };
        // With rows 18 high, style 1 puts black at 18, grey at 36 and a 2-point black band at 52,
        // set back so that it stays inside the last row. Style 2 has only the closing line at 53,
        // style 3 a grey line at the foot of each row, style 4 lines at the top and bottom of the
        // header. Other values draw no lines.
        switch (style) {
        case 1:
            if (r == 0)
                band(y + height, 1, black);
            else if (last)
                band(y + height - 2, 2, black);
            else
                band(y + height, 1, grey);
            break;
        case 2:
            if (last)
                band(y + height - 1, 1, black);
            break;
        case 3:
            band(y + height - 1, 1, grey);
            break;
        case 4:
            if (r == 0) {
                band(y, 1, grey);
                band(y + height - 1, 1, grey);
            }
            break;
        default:
            break;
        }
    }
}

void FHDraggableTemplateTableView::resetCursorRects()
{
    platform::View::resetCursorRects();
    // These rectangles must match resizeStripAtPoint(), or the cursor would promise a drag that
    // the press does not start.
    for (int i = 0; i + 1 < m_columns.size(); ++i) {
        const double right = columnX(i) + m_columns.at(i).width;
        addCursorRect(QRectF(right - ResizeStripWidth, 0, ResizeStripWidth, bounds().height()),
                      QCursor(Qt::SizeHorCursor));
    }
}

void FHDraggableTemplateTableView::mouseDown(const platform::Event &event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    // Strips are tested first since they lie inside columns. A press on one leaves the selection
    // as it was, while a press past the last column clears it.
    const int strip = resizeStripAtPoint(point);
    if (strip >= 0) {
        m_draggedColumn = strip;
        setNeedsDisplay(true);
        return;
    }
    m_selectedColumn = columnAtPoint(point);
    setNeedsDisplay(true);
}

void FHDraggableTemplateTableView::mouseDragged(const platform::Event &event)
{
    platform::Window *w = window();
    if (m_draggedColumn < 0 || !w || w->firstResponder() != this) {
        platform::View::mouseDragged(event);
        return;
    }
    dragColumnEdge(m_draggedColumn, convertPointFromView(event.locationInWindow(), nullptr).x());
}

void FHDraggableTemplateTableView::mouseUp(const platform::Event &event)
{
    if (m_draggedColumn >= 0) {
        m_draggedColumn = -1;
        resize();
    }
    // The strips move with the widths, so the cursor rectangles must be built again after a drag.
    if (platform::Window *w = window())
        w->invalidateCursorRectsForView(this);
    platform::View::mouseUp(event);
}
