#pragma once

#include <QString>

namespace platform {

class TableColumn;
class View;
class ViewTableView;

// What a view-based table asks of and tells its delegate. Every hook has a
// harmless default.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;

    // The view of a cell (null for an empty cell). The table owns what it is
    // given; views with an identifier (their object name) are kept for reuse
    // and handed out again by ViewTableView::makeViewWithIdentifier.
    virtual View *tableViewViewForTableColumn(ViewTableView *, TableColumn *, int /*row*/) { return nullptr; }
    // The height of a row without the intercell spacing; a negative answer
    // takes the table's rowHeight.
    virtual double tableViewHeightOfRow(ViewTableView *, int /*row*/) { return -1; }
    // Asked before the user selects a row by mouse or keyboard; programmatic
    // selection does not ask.
    virtual bool tableViewShouldSelectRow(ViewTableView *, int /*row*/) { return true; }
    // Told after every change of the selection, by the user or by code.
    virtual void tableViewSelectionDidChange(ViewTableView *) {}
    // Told after the user (or code) moved a column from one place to another.
    virtual void tableViewColumnDidMove(ViewTableView *, int /*oldIndex*/, int /*newIndex*/) {}
    // Told after the user dragged a column to a new width.
    virtual void tableViewColumnDidResize(ViewTableView *, TableColumn *, double /*oldWidth*/) {}
    // Told when the user clicked a column's title without dragging it.
    virtual void tableViewDidClickTableColumn(ViewTableView *, TableColumn *) {}
    // What letters typed into the table find a row by (its name); a null
    // answer for every row leaves the typed letters to the next responder.
    virtual QString tableViewTypeSelectStringForRow(ViewTableView *, int /*row*/) { return QString(); }
};

} // namespace platform
