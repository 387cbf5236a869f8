#pragma once

#include "platform/ui/View.h"

// The holder between a table element's view and its table: flipped, and it
// draws nothing of its own.
class FHDraggableTemplateTableViewSuperview : public platform::View {
public:
    explicit FHDraggableTemplateTableViewSuperview(const QRectF &frame = QRectF()) : platform::View(frame) {}
    bool isFlipped() const override { return true; }
};
