#pragma once

#include "platform/ui/ScrollView.h"

// Holds the preview window's list: no background, a horizontal scroller only
// when the list is wider than the window.
class QVTemplatePreviewWindowScrollView : public platform::ScrollView {
public:
    explicit QVTemplatePreviewWindowScrollView(const QRectF &frame = QRectF());
    void drawRect(const QRectF &) override {}
};
