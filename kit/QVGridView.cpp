/*
 * Shows live and archived items as cards in a table, with spacing in the even rows and columns and
 * the archive line between the two groups. The setters only store lists; reload then clears the
 * selection, reloads the rows and informs the handlers. Frame changes recompute the columns from
 * the clip view's width. The selection holds indices that count live cards first and archived ones
 * after them; mouse, keys and owner change it, and reloadSelection passes it to the visible cells.
 * A handler may destroy the grid, so code that continues after informing checks for that.
 */
#include "kit/QVGridView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/QVDocumentSettingsService.h"
#include "kit/QVDrawnArtwork.h"
#include "kit/QVGridViewArchiveLine.h"
#include "kit/QVGridViewItem.h"
#include "kit/QVGridViewSelectionView.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Event.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/Window.h"

namespace {

const QString kSpace = QStringLiteral("Space");
const QString kItem = QStringLiteral("Item");

constexpr double kSpacerRowHeight = 30;
constexpr double kArchiveRowHeight = 25;
// A band must reach this far into a card column to catch its cards.
constexpr double kBandColumnInset = 13;

// The rubber-band drag in progress (one at a time in the application).
int s_dragMonitor = 0;

// Both rectangles have a size and they overlap (edges that only touch do not).
bool rectsMeet(const QRectF &a, const QRectF &b)
{
    if (!(a.width() > 0 && a.height() > 0 && b.width() > 0 && b.height() > 0))
        return false;
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

} // namespace

QVGridView::QVGridView(const QRectF &frame)
    : ViewTableView(frame), m_selectionChangedActions(std::make_unique<ZVActionList>())
{
    // Made without a parent: updateArchiveLine adds it to the grid while there are archived items
    // to show and takes it off otherwise.
    m_archiveLine = new QVGridViewArchiveLine(QRectF(0, 0, 200, 25));
    m_archiveLine->clickActions()->addTarget(this, &QVGridView::archiveClicked);
    m_archiveLine->setFrame(QRectF(0, 0, 200, 25));
    // Told only when the subclass has an invokable updateTitle.
    m_selectionChangedActions->addTarget(this, "updateTitle");
    m_selectionView = new QVGridViewSelectionView(QRectF());
    setBackgroundColor(platform::Color::clear());
    setIntercellSpacing(QSizeF(0, 0));
    // The grid answers the table's questions about row count and row height itself.
    setDataSource(this);
    setDelegate(this);
    connect(this, &View::frameDidChange, this, [this](View *) { fitColumnsToClip(); });
}

QVGridView::~QVGridView()
{
    // Comes first, because it removes the event monitor and takes the selection view off the grid,
    // which the test below then sees.
    endDrag();
    // Pieces that are not subviews now have no parent to take them along.
    if (m_archiveLine && m_archiveLine->parentWidget() != this)
        delete m_archiveLine.data();
    if (m_selectionView && m_selectionView->parentWidget() != this)
        delete m_selectionView.data();
}

void QVGridView::awakeFromNib()
{
    if (platform::ScrollView *scrollView = platform::ScrollView::enclosingScrollView(this)) {
        // Nothing paints a background here, so pixels copied during a scroll would carry along
        // whatever shows through between the cards.
        scrollView->contentView()->setCopiesOnScroll(false);
        scrollView->setDrawsBackground(false);
        scrollView->contentView()->setDrawsBackground(false);
        scrollView->setShowsFocusRing(false);
    }
}

// --- items ----------------------------------------------------------------

void QVGridView::setItems(const QVariantList &items)
{
    // Replaces the shown list as well, so a narrowed list has to be set after this one. The table
    // is not reloaded, and the selection keeps its old indices until reload.
    m_items = items;
    m_itemsHold = platform::ObjectsHold::of(items);
    m_displayItems = items;
    m_displayItemsHold = m_itemsHold;
}

void QVGridView::setArchivedItems(const QVariantList &items)
{
    m_archivedItems = items;
    m_archivedItemsHold = platform::ObjectsHold::of(items);
    m_displayArchivedItems = items;
    m_displayArchivedItemsHold = m_archivedItemsHold;
}

void QVGridView::setDisplayItems(const QVariantList &items)
{
    // Changes only what is shown. The full list still decides whether the empty message appears.
    m_displayItems = items;
    m_displayItemsHold = platform::ObjectsHold::of(items);
}

void QVGridView::setDisplayArchivedItems(const QVariantList &items)
{
    m_displayArchivedItems = items;
    m_displayArchivedItemsHold = platform::ObjectsHold::of(items);
}

// --- lattice --------------------------------------------------------------

int QVGridView::realNumberOfColumns() const
{
    // Columns run border, card, gap, card and so on to the other border: 7 table columns hold 3
    // cards. The two borders alone give 0.
    return std::max(0, (numberOfColumns() - 1) / 2);
}

int QVGridView::numberOfItemsRows() const
{
    const int live = int(m_displayItems.size());
    const int columns = realNumberOfColumns();
    if (live == 0 || columns < 1)
        return 0;
    // Each line of cards takes a spacer row and a card row. 7 items in 3 columns need 3 lines, so
    // 2 * (6 / 3) + 2 = 6 rows, with cards in rows 1, 3 and 5.
    return 2 * ((live - 1) / columns) + 2;
}

int QVGridView::numberOfArchiveRows() const
{
    const int archived = int(m_displayArchivedItems.size());
    const int columns = realNumberOfColumns();
    if (archived == 0 || columns < 1)
        return 0;
    return 2 * ((archived - 1) / columns) + 2;
}

int QVGridView::totalNumberOfItems() const
{
    const int live = int(m_displayItems.size());
    const bool expanded = m_archiveLine && m_archiveLine->expanded();
    // Archived cards count only while their section is open, so the index functions that check
    // against this total reject them when it is collapsed.
    return live + (expanded ? int(m_displayArchivedItems.size()) : 0);
}

int QVGridView::archiveRow() const
{
    // A spacer follows the live rows, then the line: row 7 after 6 live rows. This asks the full
    // archived list, not the shown one; when the shown one is empty, the result lies just past the
    // last row.
    return m_archivedItems.isEmpty() ? -1 : numberOfItemsRows() + 1;
}

int QVGridView::realIndexFromRow(int row, int column) const
{
    // Even rows and columns are spacing and hold no card.
    if (row % 2 == 0 || column % 2 == 0)
        return -1;
    // With 3 card columns, row 3 and column 5 give 3 * 1 + 2 = 5. In an unfilled last line the
    // index can pass the end of the list, hence the check below.
    const int index = realNumberOfColumns() * (row / 2) + column / 2;
    return index < int(m_displayItems.size()) ? index : -1;
}

int QVGridView::realArchiveIndexFromRow(int row, int column) const
{
    if (row % 2 == 0 || column % 2 == 0)
        return -1;
    // Archived cards start three rows after the live ones: with 6 live rows, row 9 gives 3 / 2 - 1
    // = 0, the first archived line. The archive line and the live rows come out negative and are
    // turned away below.
    const int index = realNumberOfColumns() * ((row - numberOfItemsRows()) / 2 - 1) + column / 2;
    return index >= 0 && index < int(m_displayArchivedItems.size()) ? index : -1;
}

int QVGridView::gridIndexOfCell(int row, int column) const
{
    const int live = realIndexFromRow(row, column);
    if (live >= 0)
        return live;
    const int archived = realArchiveIndexFromRow(row, column);
    // Archived positions are shifted by the number of live cards, which gives the index form the
    // selection uses.
    return archived >= 0 ? int(m_displayItems.size()) + archived : -1;
}

QVariant QVGridView::itemAtIndex(int index) const
{
    if (index < 0 || index >= totalNumberOfItems())
        return QVariant();
    const int live = int(m_displayItems.size());
    return index < live ? m_displayItems.at(index) : m_displayArchivedItems.at(index - live);
}

int QVGridView::rowForIndex(int index) const
{
    const int columns = realNumberOfColumns();
    if (index < 0 || index >= totalNumberOfItems() || columns < 1)
        return -1;
    const int live = int(m_displayItems.size());
    if (index < live)
        return 2 * (index / columns) + 1;
    // The inverse of realArchiveIndexFromRow: with 7 live cards in 3 columns, index 7 is the first
    // archived card and lies in row 0 + 6 + 3 = 9.
    return 2 * ((index - live) / columns) + numberOfItemsRows() + 3;
}

int QVGridView::columnForIndex(int index) const
{
    const int columns = realNumberOfColumns();
    if (index < 0 || index >= totalNumberOfItems() || columns < 1)
        return -1;
    const int live = int(m_displayItems.size());
    // This is the place among the cards, from 0, not the table column, which is twice this plus 1.
    // Archived cards start again at 0.
    return index < live ? index % columns : (index - live) % columns;
}

int QVGridView::numberOfRowsInTableView(platform::ViewTableView *)
{
    const int liveRows = numberOfItemsRows();
    const int archiveRows = numberOfArchiveRows();
    // Without shown archived cards, one spacer closes the live rows.
    if (archiveRows < 1)
        return liveRows + 1;
    const bool expanded = m_archiveLine && m_archiveLine->expanded();
    // The three extra rows are a spacer, the archive line and another spacer. 6 live rows and 4
    // archived ones make 9 rows collapsed and 13 expanded.
    return liveRows + 3 + (expanded ? archiveRows : 0);
}

double QVGridView::tableViewHeightOfRow(platform::ViewTableView *, int row)
{
    // The archive line has an odd row number, so it must be tested before the odd rows are taken
    // for cards.
    if (row == archiveRow())
        return kArchiveRowHeight;
    return row % 2 == 1 ? m_itemSize.height() : kSpacerRowHeight;
}

// --- layout and reloading -------------------------------------------------

std::vector<double> QVGridView::columnWidthsForClip()
{
    // Single precision and whole-number division, as the layout was first
    // worked out; only the clip view's width matters, not the grid's own.
    platform::ScrollView *scrollView = platform::ScrollView::enclosingScrollView(this);
    // Without a scroll view the width is 0, nothing is available and only the two borders remain.
    const float clipWidth = scrollView ? float(scrollView->contentView()->frame().width()) : 0.0f;
    const float w = float(m_itemSize.width());
    float available = clipWidth - 10.0f;
    available -= float(m_leftBorder);
    available -= float(m_rightBorder);
    // Each card is charged a full gap, though the last one needs none. With a clip of 700, borders
    // of 20, cards of 150 and a spacing of 20, 650 points are available, the step is 170 and 3
    // cards fit.
    const int32_t step = int32_t(std::trunc(float(m_horizontalSpacing))) + int32_t(std::trunc(w));
    // No room per card (no spacing, no width) would mean endless columns:
    // show none instead.
    const int32_t n = step > 0 ? int32_t(std::trunc(available)) / step : 0;
    // The inner gap exists only between two cards or more.
    float spacing = 0;
    // The remaining room goes into the gaps. In the same example each gets (650 - 450) / 2 = 100,
    // wider than the 20 asked for, and the columns add up to 690.
    if (n > 1)
        spacing = std::trunc((available - float(n) * w) / float(n - 1));

    std::vector<double> widths;
    widths.reserve(size_t(std::max(0, 2 * n + 1)));
    widths.push_back(m_leftBorder);
    for (int32_t i = 0; i < n; ++i) {
        widths.push_back(w);
        if (i < n - 1)
            widths.push_back(spacing);
    }
    widths.push_back(m_rightBorder);
    return widths;
}

void QVGridView::fitColumnsToClip()
{
    if (m_buildingColumns)
        return;
    const std::vector<double> widths = columnWidthsForClip();
    // Rebuilding reloads the whole table, so it happens only when the number of columns or one of
    // their widths differs.
    bool same = int(widths.size()) == numberOfColumns();
    for (int i = 0; same && i < int(widths.size()); ++i)
        same = tableColumnAt(i)->width() == widths[size_t(i)];
    if (!same)
        buildColumns(widths);
}

void QVGridView::frameChanged()
{
    // Unlike fitColumnsToClip, this rebuilds even when the widths are unchanged.
    if (!m_buildingColumns)
        buildColumns(columnWidthsForClip());
}

void QVGridView::buildColumns(const std::vector<double> &widths)
{
    // Adding columns may size the frame, which comes back here.
    m_buildingColumns = true;
    removeAllTableColumns();
    for (size_t i = 0; i < widths.size(); ++i) {
        // Borders and gaps stand at the even places, cards at the odd ones.
        const QString &identifier = i % 2 == 1 && i + 1 < widths.size() ? kItem : kSpace;
        platform::TableColumn *column = addTableColumn(identifier, widths[i]);
        column->setTitle(identifier);
    }
    // Lowered before the reload, so a frame change during it is still looked at; fitColumnsToClip
    // then stops unless the widths really differ.
    m_buildingColumns = false;
    reloadData();
}

void QVGridView::reloadData()
{
    // Depends on the full lists: a grid whose cards are all filtered out shows no message.
    m_drawMessage = m_items.isEmpty() && m_archivedItems.isEmpty();
    QPointer<QVGridView> self(this);
    ViewTableView::reloadData();
    if (!self)
        return;
    update();
    // Placed after the table has reloaded, since the line takes its position from the new rows.
    updateArchiveLine();
}

void QVGridView::reload()
{
    // Without a key the line keeps its present state.
    if (!m_archiveKey.isEmpty() && m_archiveLine) {
        QVDocumentSettingsService *document = QVDocumentSettingsService::forView(this);
        // A document that never stored the state, or none at all, reads as collapsed.
        const bool expanded = document && document->settingsValueForKeyPath(m_archiveKey).toBool();
        m_archiveLine->setExpanded(expanded);
    }
    // The indices belong to the old lists and could now mean other cards.
    m_selection.clear();
    QPointer<QVGridView> self(this);
    reloadData();
    // The order matters: a grid destroyed by the reload must not inform its handlers, and a
    // handler may destroy it in turn.
    if (!self || !informSelectionChanged())
        return;
    // Handlers have run since reloadData placed the line, so it is placed again.
    updateArchiveLine();
}

void QVGridView::updateArchiveLine()
{
    if (!m_archiveLine)
        return;
    if (!m_displayArchivedItems.isEmpty()) {
        if (!m_archiveLine->superview())
            addSubview(m_archiveLine);
        // The line is a subview laid over its table row, not a cell, so it has to be moved
        // whenever the rows above it change.
        const QRectF row = rectOfRow(archiveRow());
        m_archiveLine->setFrame(QRectF(0, row.y(), bounds().width(), kArchiveRowHeight));
        m_archiveLine->setInArchive(int(m_displayArchivedItems.size()));
        m_archiveLine->update();
    } else if (m_archiveLine->superview()) {
        // Only detached: the grid keeps the line for the next time and deletes it in the
        // destructor.
        m_archiveLine->removeFromSuperview();
    }
}

void QVGridView::saveArchiveLineStatus()
{
    if (m_archiveKey.isEmpty() || !m_archiveLine)
        return;
    if (QVDocumentSettingsService *document = QVDocumentSettingsService::forView(this))
        document->setSettingsValueWithoutUndo(QVariant(m_archiveLine->expanded()), m_archiveKey);
}

void QVGridView::archiveClicked(QObject *)
{
    if (!m_archiveLine)
        return;
    m_archiveLine->setExpanded(!m_archiveLine->expanded());
    // Must come before reload, which reads the state back from the document and would otherwise
    // undo the flip. With a key but no document, that reading leaves the line collapsed.
    saveArchiveLineStatus();
    QPointer<QVGridView> self(this);
    reload();
    if (!self || !m_archiveLine)
        return;
    // Asked again after the reload, because the state read there is the one that counts.
    if (m_archiveLine->expanded())
        tryToPerform("scrollToEndOfDocument:", this);
}

// --- drawing --------------------------------------------------------------

void QVGridView::drawRect(const QRectF &)
{
    if (!m_drawMessage || m_message.isEmpty())
        return;
    const double width = bounds().width();
    const double height = bounds().height();
    const platform::Image arrow = QVDrawnArtwork::imageNamed(QStringLiteral("arrowLightDown.png"));
    // Named images are shared together with their flags, so the flag is set before each drawing.
    if (arrow)
        arrow.setFlipped(isFlipped());
    const QRectF whole = ZVGraphics::imageRect(arrow);
    // The arrow stands near the lower right corner and the text ends 15 points to its left. In a
    // width of 900 with no inset, an arrow 40 wide starts at 833 and the text runs from 218 to
    // 818.
    const double x = width - whole.width() - 27 - m_arrowRightInset;
    const double y = height - whole.height() - 12;
    if (arrow)
        arrow.drawAtPoint(QPointF(x, y));
    ZVGraphics::drawText(m_message, QRectF(x - 615, y - 9, 600, 21), ZVFonts::bloklettersViltstiftWithSize(12), 1,
                         platform::Color::deviceRGB(217 / 255.0, 217 / 255.0, 217 / 255.0, 1),
                         platform::Color::deviceRGB(0, 0, 0, 0.4), 1.0f);
}

// --- selection ------------------------------------------------------------

bool QVGridView::informSelectionChanged()
{
    // The result tells the caller whether the grid still exists; on false no member may be
    // touched.
    QPointer<QVGridView> self(this);
    m_selectionChangedActions->inform(this);
    return bool(self);
}

QVariantList QVGridView::selectedItems() const
{
    QVariantList selected;
    const int live = int(m_displayItems.size());
    for (int index : m_selection) {
        // Indices past the end of both lists are skipped. Selected archived cards are included
        // even while their section is collapsed.
        if (index < live)
            selected.append(m_displayItems.at(index));
        else if (index - live < int(m_displayArchivedItems.size()))
            selected.append(m_displayArchivedItems.at(index - live));
    }
    return selected;
}

QList<QVGridViewItem *> QVGridView::viewsForDrag() const
{
    QList<QVGridViewItem *> views;
    if (m_selection.empty())
        return views;
    auto *self = const_cast<QVGridView *>(this);
    // Only visible rows are searched, so selected cards scrolled out of sight are not among the
    // views, though selectedItems lists them.
    const RowRange rows = rowsInRect(visibleTableRect());
    for (int row = rows.location; row < rows.location + rows.length; ++row) {
        for (int column = 0; column < numberOfColumns(); ++column) {
            auto *cell = qobject_cast<QVGridViewItem *>(self->viewAtColumn(column, row, false));
            if (cell && cell->selected())
                views.append(cell);
        }
    }
    return views;
}

void QVGridView::setSelectedItems(const QVariantList &items)
{
    // Items are matched by equality: equal entries are all selected, and items that are not shown
    // are ignored.
    m_selection.clear();
    const int live = int(m_displayItems.size());
    for (int i = 0; i < live; ++i) {
        if (items.contains(m_displayItems.at(i)))
            m_selection.insert(i);
    }
    for (int i = 0; i < int(m_displayArchivedItems.size()); ++i) {
        if (items.contains(m_displayArchivedItems.at(i)))
            m_selection.insert(live + i);
    }
    const int columns = realNumberOfColumns();
    if (!m_selection.empty() && columns >= 1) {
        // Worked out here because rowForIndex gives -1 for archived cards while their section is
        // collapsed.
        const int first = *m_selection.begin();
        // The archived row counts also while the section is collapsed (then
        // it lies past the end and nothing scrolls).
        const int row = first < live ? 2 * (first / columns) + 1
                                     : 2 * ((first - live) / columns) + numberOfItemsRows() + 3;
        scrollRowToVisible(row);
    }
    // Follows the scrolling, as it only reaches the rows visible by then.
    reloadSelection();
    informSelectionChanged();
}

void QVGridView::reloadSelection()
{
    const RowRange rows = rowsInRect(visibleTableRect());
    for (int row = rows.location; row < rows.location + rows.length; ++row) {
        for (int column = 0; column < numberOfColumns(); ++column) {
            const int index = gridIndexOfCell(row, column);
            if (index < 0)
                continue;
            auto *cell = qobject_cast<QVGridViewItem *>(viewAtColumn(column, row, false));
            const bool selected = m_selection.count(index) > 0;
            // A cell may be missing or of another type, and one that already has the right state
            // is left alone.
            if (cell && cell->selected() != selected)
                cell->setSelected(selected);
        }
    }
}

void QVGridView::selectIndex(int index)
{
    m_selection.clear();
    m_selection.insert(index);
    reloadSelection();
    // Informing is the last step here and in the methods below, because a handler may destroy the
    // grid.
    informSelectionChanged();
}

void QVGridView::shiftSelectIndex(int index)
{
    m_selection.insert(index);
    reloadSelection();
    informSelectionChanged();
}

void QVGridView::deselectIndex(int index)
{
    // An index that is not selected changes nothing, but the handlers are still informed.
    m_selection.erase(index);
    reloadSelection();
    informSelectionChanged();
}

void QVGridView::deselectAll()
{
    m_selection.clear();
    reloadSelection();
    informSelectionChanged();
}

void QVGridView::selectAll()
{
    m_selection.clear();
    // Takes in the archived cards only while the section is expanded.
    for (int i = 0; i < totalNumberOfItems(); ++i)
        m_selection.insert(i);
    reloadSelection();
    informSelectionChanged();
}

// --- keys -----------------------------------------------------------------

void QVGridView::keyDown(const platform::Event &event)
{
    const unsigned short key = event.keyCode();
    const bool hasSelection = !selectedItems().isEmpty();

    if (key == platform::Event::KeyEscape) {
        if (hasSelection)
            deselectAll();
        // Escape ends here even when nothing was selected.
        return;
    }
    if (key == platform::Event::KeyDelete || key == platform::Event::KeyForwardDelete) {
        // The action is tried first; a grid that does not answer it leaves the key to the table.
        if (respondsToAction("delete:")) {
            performAction("delete:", this);
            return;
        }
        ViewTableView::keyDown(event);
        return;
    }
    const bool arrow = key == platform::Event::KeyLeftArrow || key == platform::Event::KeyRightArrow
                       || key == platform::Event::KeyDownArrow || key == platform::Event::KeyUpArrow;
    const int total = totalNumberOfItems();
    if (!arrow || total <= 0) {
        ViewTableView::keyDown(event);
        return;
    }
    const int columns = realNumberOfColumns();
    const int live = int(m_displayItems.size());
    const int liveRows = numberOfItemsRows();
    // Left starts from the highest selected index, the other arrows from the lowest: with 2 to 5
    // selected, Left picks 4 and Right picks 3.
    const int first = m_selection.empty() ? -1 : *m_selection.begin();
    const int last = m_selection.empty() ? -1 : *m_selection.rbegin();

    int target = -1;
    switch (key) {
    case platform::Event::KeyLeftArrow:
        target = !hasSelection ? total - 1 : (last == 0 ? 0 : last - 1);
        break;
    case platform::Event::KeyRightArrow:
        target = !hasSelection ? 0 : (first == total - 1 ? total - 1 : first + 1);
        break;
    case platform::Event::KeyDownArrow: {
        if (!hasSelection) {
            target = 0;
            break;
        }
        if (columns < 1)
            return;
        const int row = rowForIndex(first);
        // The last row is a spacer, so the one before it is the last line of cards when the
        // archive is empty or expanded. From there Down stays put.
        if (row == numberOfRows() - 2) {
            target = first;
            break;
        }
        // A shorter line below is met at its last card: with 8 cards in 3 columns, index 5 goes to
        // min(8, 7) = 7.
        target = std::min(first + columns, total - 1);
        if (first < live && target >= live) {
            if (row == liveRows - 1) {
                // The archived card in the same place of the first archived line.
                const int lastPosition = (live - 1) % columns;
                // With 8 live cards in 3 columns, index 6 stands first in the last line,
                // lastPosition is 1 and 6 + 1 + 1 = 8 is the first archived card.
                target = std::min(first + lastPosition + 1, total - 1);
            } else {
                // Nothing lies directly below in the last live line, so Down stops at its last
                // card instead of jumping into the archive: with 7 live cards, 5 goes to 6.
                target = live - 1;
            }
        }
        break;
    }
    case platform::Event::KeyUpArrow: {
        if (!hasSelection) {
            target = total - 1;
            break;
        }
        if (columns < 1)
            return;
        const int row = rowForIndex(first);
        // Row 1 is the first line of live cards, with nothing above it.
        if (row == 1) {
            target = first;
            break;
        }
        target = first - columns;
        if (target < 0)
            target = first;
        if (first >= live && target < live && row == liveRows + 3) {
            // The live card in the same place of the last live line, or the
            // last live card when that line is shorter.
            const int firstPosition = (first - live) % columns;
            const int lastPosition = (live - 1) % columns;
            // With 8 live cards in 3 columns, index 8 goes to 8 - 1 - 1 = 6, the card above it.
            // Index 10 is third in its line, the last live line has only two cards, and so it goes
            // to 7.
            target = lastPosition < firstPosition ? live - 1 : first - lastPosition - 1;
        }
        break;
    }
    default:
        break;
    }
    // A target with no shown item (an archived selection while the archive
    // is collapsed) leaves the selection as it is.
    const QVariant item = itemAtIndex(target);
    if (!item.isValid())
        return;
    // Unlike selectIndex, this also scrolls the card into view.
    setSelectedItems(QVariantList{item});
}

// --- rubber band ----------------------------------------------------------

void QVGridView::mouseExited(const platform::Event &)
{
}

platform::Menu *QVGridView::menuForEvent(const platform::Event &)
{
    return nullptr;
}

bool QVGridView::autoscroll(const platform::Event &)
{
    return true;
}

bool QVGridView::closeOnEvent(const platform::Event &event)
{
    // The monitor set up in mouseDown calls this for releases and drags only, so whatever is not a
    // release moves the band.
    if (event.type() == platform::Event::LeftMouseUp) {
        mouseUp(event);
        return false;
    }
    mouseDragged(event);
    return true;
}

void QVGridView::mouseDown(const platform::Event &event)
{
    if (platform::Window *w = window())
        w->makeFirstResponder(this);
    // Kept in the grid's own coordinates, so this corner stays with the content when the drag
    // scrolls it.
    m_mouseDownPoint = convertPointFromView(event.locationInWindow(), nullptr);
    QPointer<QVGridView> self(this);
    if (!(event.modifierFlags() & platform::Event::CommandKeyMask)) {
        deselectAll();
        if (!self)
            return;
    }
    // Taken after the deselection above: a plain press starts from nothing, a press with Command
    // adds to what was selected.
    m_selectionBeforeMouseDown = m_selection;
    m_hasMouseDown = true;

    platform::Application *app = platform::Application::shared();
    // There is one monitor for all grids, so one left from an earlier drag goes before its number
    // is overwritten.
    if (s_dragMonitor)
        app->removeMonitor(s_dragMonitor);
    const unsigned long long mask = platform::Application::maskForType(platform::Event::LeftMouseUp)
                                    | platform::Application::maskForType(platform::Event::LeftMouseDragged);
    s_dragMonitor = app->addLocalMonitor(mask, [self](const platform::Event &e) {
        if (self)
            return self->closeOnEvent(e);
        // The grid went away during its drag: the drag ends with the button.
        if (e.type() == platform::Event::LeftMouseUp && s_dragMonitor) {
            platform::Application::shared()->removeMonitor(s_dragMonitor);
            s_dragMonitor = 0;
        }
        return true;
    });
    // Runs the drag once at the press itself, so a click without movement already selects the card
    // under the mouse.
    mouseDragged(event);
}

void QVGridView::mouseDragged(const platform::Event &event)
{
    if (!m_hasMouseDown)
        return;
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const QPointF d = m_mouseDownPoint;
    const QRectF b = bounds();
    // The band spans both points whichever way the mouse went, cut to the bounds: a press at (50,
    // 40) dragged to (-10, 90) gives x from 0 to 50 and y from 40 to 90.
    QPointF low(std::min(p.x(), d.x()), std::min(p.y(), d.y()));
    QPointF high(std::max(p.x(), d.x()), std::max(p.y(), d.y()));
    low.setX(std::max(low.x(), b.x()));
    low.setY(std::max(low.y(), b.y()));
    high.setX(std::min(high.x(), b.width()));
    high.setY(std::min(high.y(), b.height()));
    const QRectF band(low, high);

    if (m_selectionView) {
        // The band has to be the last subview to lie over the cells, so it is added again when
        // others have come after it. Testing the superview first ensures that the list is not
        // empty when last() is called.
        if (m_selectionView->superview() != this || subviews().last() != m_selectionView)
            addSubview(m_selectionView);
        m_selectionView->setFrame(band);
    }

    // A band without width or height would meet nothing, so a copy at least 1 point in size is
    // used for the search.
    QRectF hit = band;
    if (hit.width() == 0)
        hit.setWidth(1);
    if (hit.height() == 0)
        hit.setHeight(1);
    const RowRange rows = rowsInRect(hit);
    const size_t before = m_selection.size();
    // Each event starts again from the selection before the press, so cards the band no longer
    // covers are released.
    m_selection = m_selectionBeforeMouseDown;
    if (numberOfRows() > 0 && numberOfColumns() > 0 && rows.length > 0) {
        const int live = int(m_displayItems.size());
        for (int column = 0; column < numberOfColumns(); ++column) {
            QRectF columnRect = rectOfColumn(column);
            // Moving the left edge already shortens the rectangle by 13, and the next line takes
            // 13 off the right: a column from 20 to 170 is caught between 33 and 157.
            columnRect.setLeft(columnRect.left() + kBandColumnInset);
            columnRect.setWidth(columnRect.width() - kBandColumnInset);
            if (!rectsMeet(columnRect, hit))
                continue;
            for (int row = rows.location; row < rows.location + rows.length; ++row) {
                const int index = realIndexFromRow(row, column);
                if (index >= 0) {
                    m_selection.insert(index);
                    continue;
                }
                const int archived = realArchiveIndexFromRow(row, column);
                if (archived >= 0)
                    m_selection.insert(live + archived);
            }
        }
    }
    QPointer<QVGridView> self(this);
    // Only a changed count refreshes the cells and informs the handlers.
    if (m_selection.size() != before) {
        reloadSelection();
        if (!informSelectionChanged())
            return;
    }
    // Scrolls last, after the band and selection have been worked out for the present position.
    if (platform::ScrollView *scrollView = platform::ScrollView::enclosingScrollView(this))
        scrollView->contentView()->autoscroll(event);
}

void QVGridView::mouseUp(const platform::Event &)
{
    endDrag();
}

void QVGridView::endDrag()
{
    // The monitor is shared by all grids, so only the grid that is being dragged may remove it;
    // another one destroyed meanwhile leaves it alone.
    if (m_hasMouseDown && s_dragMonitor) {
        if (platform::Application *app = platform::Application::existing())
            app->removeMonitor(s_dragMonitor);
        s_dragMonitor = 0;
    }
    m_selectionBeforeMouseDown.clear();
    // The view is detached but kept for the next drag.
    if (m_selectionView && m_selectionView->superview())
        m_selectionView->removeFromSuperview();
    m_hasMouseDown = false;
    m_mouseDownPoint = QPointF();
}
