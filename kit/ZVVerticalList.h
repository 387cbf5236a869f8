#pragma once

#include "kit/ZVGridList.h"

// A layout list that stacks its views from the top down, each as wide as the
// list's inner width.
class ZVVerticalList : public ZVGridList {
    Q_OBJECT
public:
    using ZVGridList::ZVGridList;
    void sizeToFit() override;
};
