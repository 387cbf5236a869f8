#pragma once

#include <set>

#include "platform/graphics/Image.h"
#include "platform/ui/TableViewDelegate.h"

class ZVTableView;

namespace platform {
class MenuItem;
class Menu;
class TableColumn;
class View;
} // namespace platform

// What the kit's table asks of a delegate beyond the platform table's hooks.
// Each operation is optional: a delegate answers it by overriding both the
// operation and its answers...() query, and the table asks only a delegate
// that answers.
class ZVTableViewDelegate : public platform::TableViewDelegate {
public:
    // The cells of a row are about to show (when made, and again when their
    // row changes its selection or hover); answering this turns on the
    // table's hover tracking.
    virtual bool answersWillDisplayCell() const { return false; }
    virtual void tableViewWillDisplayCell(ZVTableView *, platform::View * /*cell*/, platform::TableColumn *,
                                          int /*row*/)
    {
    }

    // Menu validation: the answer is stored on the table with setValidateResult.
    virtual bool answersValidate() const { return false; }
    virtual void validate(ZVTableView *, platform::MenuItem *) {}

    // The picture of dragged rows; an absent image takes the standard one.
    virtual bool answersDragImageForRows() const { return false; }
    virtual platform::Image dragImageForRows(ZVTableView *, const std::set<int> & /*rows*/)
    {
        return platform::Image();
    }

    // The context menu of a row (-1 below the last row); null for none.
    virtual bool answersMenuForRow() const { return false; }
    virtual platform::Menu *menuForRow(ZVTableView *, int /*row*/) { return nullptr; }
};
