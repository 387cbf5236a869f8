#pragma once

#include "platform/store/SortDescriptor.h"

#include <QList>

// What the invoice needs of the column header of an item list: the order in
// which the list shows its items.
class QVItemListHeaderService {
public:
    virtual ~QVItemListHeaderService();

    // One descriptor per sorted column, in the order of sorting, each turned
    // round when the column sorts the other way; empty when nothing is sorted.
    virtual QList<platform::SortDescriptor> sortDescriptors() const = 0;
};
