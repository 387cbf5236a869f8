#pragma once

#include "platform/ui/ScrollView.h"

// A scroll view that never scrolls with the wheel itself: every wheel event
// goes to the scroll view around it (and is dropped when there is none).
class QVColumnsScrollView : public platform::ScrollView {
    Q_OBJECT
public:
    explicit QVColumnsScrollView(const QRectF &frame = QRectF());
    ~QVColumnsScrollView() override;

    void scrollWheel(const platform::Event &event) override;
};
