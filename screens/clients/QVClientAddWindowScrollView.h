#pragma once

#include "platform/ui/ScrollView.h"

// The transparent scroll view that holds the client window's address text
// inside its frame: no background, no border, no focus ring.
class QVClientAddWindowScrollView : public platform::ScrollView {
    Q_OBJECT
public:
    explicit QVClientAddWindowScrollView(const QRectF &frame = QRectF());
    ~QVClientAddWindowScrollView() override;

    void drawRect(const QRectF &dirtyRect) override;
};
