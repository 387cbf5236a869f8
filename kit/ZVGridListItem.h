#pragma once

// A view that can size itself from its content; the layout lists size every
// such view before they place it.
class ZVGridListItem {
public:
    virtual ~ZVGridListItem() = default;
    virtual void sizeToFit() = 0;
};
