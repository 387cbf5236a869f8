#pragma once

namespace platform {

class ViewTableView;

// Where a view-based table gets its number of rows.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRowsInTableView(ViewTableView *) { return 0; }
};

} // namespace platform
