#pragma once

class FHInvoiceElementClass;

// The editor's column table as a table element sees it while it serves as
// the table's data source: the element tells it when it goes away, so the
// table never asks a destroyed element.
class FHColumnTableView {
public:
    virtual ~FHColumnTableView() = default;
    virtual void elementWillGoAway(FHInvoiceElementClass *element) = 0;
};
