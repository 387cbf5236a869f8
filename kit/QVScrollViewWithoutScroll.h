#pragma once

#include "platform/ui/ScrollView.h"

// A scroll view that ignores the mouse wheel: it neither scrolls nor passes
// the event on.
class QVScrollViewWithoutScroll : public platform::ScrollView {
    Q_OBJECT
public:
    explicit QVScrollViewWithoutScroll(const QRectF &frame = QRectF());
    ~QVScrollViewWithoutScroll() override;

    void scrollWheel(const platform::Event &event) override;
};
