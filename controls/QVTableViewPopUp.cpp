/*
 * Shows a table in a pop-up window, moves its selection with wrap-around and fits the window to
 * the rows. The table goes into the scroll view, and updateFrames() derives the width from the
 * table and the height from listHeight(). Setting the table or the number of visible rows lays
 * everything out again; the selection methods change only the selection and the scrolling.
 */
#include "controls/QVTableViewPopUp.h"

#include <algorithm>
#include <cmath>

#include "controls/QVWhitePopUpContainer.h"
#include "controls/QVWhitePopUpTableView.h"
#include "controls/QVWhitePopUpWindow.h"
#include "kit/QVSmallScrollView.h"
#include "kit/ZVVerticalList.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Scroller.h"

QVTableViewPopUp::QVTableViewPopUp() = default;

QVTableViewPopUp::~QVTableViewPopUp() = default;

void QVTableViewPopUp::setTableView(QVWhitePopUpTableView *table)
{
    m_tableView = table;
    // A null table only clears the pointer; the scroll view's document and the frames stay as they
    // were.
    if (!table)
        return;
    popUpScrollView()->setDocumentView(table);
    table->setAutoresizingMask(platform::View::WidthSizable);
    updateFrames();
}

void QVTableViewPopUp::reload()
{
    if (m_tableView)
        m_tableView->reloadData();
}

void QVTableViewPopUp::selectFirst()
{
    if (m_tableView && m_tableView->numberOfRows() > 0)
        m_tableView->selectRowIndexes({0}, false);
}

// The callers have already checked that there is a table and that it has rows. The row's rectangle
// is in the table's coordinates and is converted to the clip view's before scrolling.
void QVTableViewPopUp::selectAndShow(int row)
{
    m_tableView->selectRowIndexes({row}, false);
    const QRectF rowRect = m_tableView->rectOfRow(m_tableView->selectedRow());
    platform::ClipView *clip = popUpScrollView()->contentView();
    popUpScrollView()->scrollToRect(clip->convertRectFromView(rowRect, m_tableView.data()));
}

void QVTableViewPopUp::selectNext()
{
    if (!m_tableView)
        return;
    const int n = m_tableView->numberOfRows();
    if (n <= 0)
        return;
    const int s = m_tableView->selectedRow();
    // With three rows, no selection leads to row 0, and row 2 leads to 3, which wraps to 0.
    int row = s == -1 ? 0 : s + 1;
    if (row >= n)
        row = 0;
    selectAndShow(row);
}

void QVTableViewPopUp::selectPreviuos()
{
    if (!m_tableView)
        return;
    const int n = m_tableView->numberOfRows();
    if (n <= 0)
        return;
    const int s = m_tableView->selectedRow();
    // No selection counts as standing just past the end, so three rows give row 2; from row 0 the
    // result is -1, which wraps to row 2 as well.
    int row = (s == -1 ? n : s) - 1;
    if (row < 0)
        row = n - 1;
    selectAndShow(row);
}

void QVTableViewPopUp::setVisibleRows(std::uint64_t rows)
{
    m_visibleRows = rows;
    updateFrames();
}

// Each row takes its height plus 2, and the total is rounded, not the single row. With rows 18
// high, 5 visible and 3 present, the result is 100, or 60 with autoHeight. An empty table still
// counts as one row.
double QVTableViewPopUp::listHeight(std::uint64_t visibleRows, int rowCount, double rowHeight, bool autoHeight)
{
    const float pitch = float(rowHeight + 2);
    double h = std::round(float(visibleRows) * pitch);
    const double a = std::round(float(std::max(rowCount, 1)) * pitch);
    if (autoHeight && h > a)
        h = a;
    return h;
}

void QVTableViewPopUp::updateFrames()
{
    QVWhitePopUpTableView *table = m_tableView.data();
    if (!table)
        return;
    table->sizeToFit();
    QRectF t = table->frame();
    QVWhitePopUpWindow *window = popUpWindow();
    platform::Scroller *vertical = popUpScrollView()->verticalScroller();
    // Widens the table by the scroller's width while the scroller shows and the window is wider
    // than the table.
    if (vertical && !vertical->isHidden() && window->documentWidth() > t.width())
        t.setWidth(t.width() + platform::Scroller::scrollerWidth());
    window->setDocumentWidth(t.width());
    table->setFrame(t);

    const double h = listHeight(m_visibleRows, table->numberOfRows(), table->rowHeight(), m_autoHeight);
    popUpContainer()->setHeight(h);
    // Runs after the container has its new height, so that the list around it is sized from that
    // height.
    window->documentView()->sizeToFit();
}
