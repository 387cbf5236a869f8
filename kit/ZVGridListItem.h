#pragma once

// A view that answers sizeToFit: it can size itself from its content. The
// layout lists size every such view before they place it; a layout list is
// one too, so lists nest.
class ZVGridListItem {
public:
    virtual ~ZVGridListItem() = default;
    virtual void sizeToFit() = 0;
};
