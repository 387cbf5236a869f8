#pragma once

#include <set>

namespace platform {

class DraggingInfo;
class Pasteboard;
class ViewTableView;

// Where a drop goes: onto a row, or above it (between it and the row before;
// above the row after the last is the end of the table). The numbers are the
// other platform's.
enum TableViewDropOperation { TableViewDropOn = 0, TableViewDropAbove = 1 };

// Where a view-based table gets its number of rows, and what it asks when rows
// are dragged out of it or something is dropped on it.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRowsInTableView(ViewTableView *) { return 0; }

    // Puts the rows on the pasteboard for a drag; false starts no drag.
    virtual bool tableViewWriteRowsWithIndexes(ViewTableView *, const std::set<int> & /*rows*/, Pasteboard *)
    {
        return false;
    }
    // The drag the table started has ended with the operation (none when
    // nothing took it).
    virtual void tableViewDraggingEnded(ViewTableView *, unsigned /*operation*/) {}
    // Which operation a drop at the row would take (Pasteboard::DragOperation;
    // none refuses it). The answer may move the drop with setDropRow.
    virtual unsigned tableViewValidateDrop(ViewTableView *, const DraggingInfo &, int /*row*/,
                                           TableViewDropOperation)
    {
        return 0;
    }
    // Takes the drop; false when nothing was taken.
    virtual bool tableViewAcceptDrop(ViewTableView *, const DraggingInfo &, int /*row*/, TableViewDropOperation)
    {
        return false;
    }
};

} // namespace platform
