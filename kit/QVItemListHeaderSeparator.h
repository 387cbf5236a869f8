#pragma once

#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"

// The thin separator drawn right of each column title.
class QVItemListHeaderSeparator : public platform::View, public ZVGridListItem {
    Q_OBJECT
public:
    using View::View;
    void sizeToFit() override;
    void drawRect(const QRectF &dirtyRect) override;
};
