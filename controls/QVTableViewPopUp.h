#pragma once

#include <QPointer>
#include <cstdint>

#include "controls/QVDropDownPopUp.h"

#include "controls/QVWhitePopUpTableView.h"

// The drop-down whose scroll view holds a white table: it selects the first,
// next and previous row (wrapping around at the ends), shows a number of rows
// at most (or fewer, down to the rows there are, with autoHeight), and takes
// the table's width.
class QVTableViewPopUp : public QVDropDownPopUp {
    Q_OBJECT
public:
    QVTableViewPopUp();
    ~QVTableViewPopUp() override;

    QVWhitePopUpTableView *tableView() const { return m_tableView.data(); }
    // Puts the table into the scroll view (which then owns it), following the
    // scroll view's width, and sizes everything to it.
    void setTableView(QVWhitePopUpTableView *table);
    void reload();
    void selectFirst();
    void selectNext();
    void selectPreviuos();
    std::uint64_t visibleRows() const { return m_visibleRows; }
    void setVisibleRows(std::uint64_t rows);
    bool autoHeight() const { return m_autoHeight; }
    // Takes effect at the next updateFrames.
    void setAutoHeight(bool on) { m_autoHeight = on; }
    // Sizes the table, the window's width and the list's height.
    void updateFrames();

    // The list's height for the rows: visibleRows rows of the row pitch, or as
    // many as there are (at least one) with autoHeight.
    static double listHeight(std::uint64_t visibleRows, int rowCount, double rowHeight, bool autoHeight);

private:
    void selectAndShow(int row);

    QPointer<QVWhitePopUpTableView> m_tableView;
    std::uint64_t m_visibleRows = 6;
    bool m_autoHeight = false;
};
