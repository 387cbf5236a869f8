#pragma once

#include "platform/ui/View.h"

// The header's background strip on white, along the view's lower edge.
class QVItemListHeaderViewBackground : public platform::View {
    Q_OBJECT
public:
    explicit QVItemListHeaderViewBackground(const QRectF &frame = QRectF());
    void initialize();
    bool isFlipped() const override { return false; }
    void drawRect(const QRectF &dirtyRect) override;
};
