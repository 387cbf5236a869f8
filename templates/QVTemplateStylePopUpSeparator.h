#pragma once

#include "platform/ui/View.h"

// The two lines above the "Template Editor" row: black over grey.
class QVTemplateStylePopUpSeparator : public platform::View {
public:
    explicit QVTemplateStylePopUpSeparator(const QRectF &frame = QRectF()) : platform::View(frame) {}
    void drawRect(const QRectF &dirtyRect) override;
};
