#pragma once

#include <QVariant>

class QVTableView;

// What the item view of a list row answers. The list hands it its object (or
// the null placeholder of a new row), the list and the row, and asks it to
// bring its look up to date when the row is set up and whenever the
// selection changes; the first edit of a new row turns the placeholder into
// an object through createObject.
class QVTableRowViewItemProtocol {
public:
    virtual ~QVTableRowViewItemProtocol() = default;

    virtual void updateStatus() = 0;
    virtual void createObject() = 0;
    // The row's object, its list and its index (the object is a null QVariant
    // for a new row that has none yet).
    virtual void setRowItem(const QVariant & /*item*/, QVTableView * /*table*/, int /*row*/) {}
};
