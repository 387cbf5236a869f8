#pragma once

#include "kit/ZVView.h"

// The content view of the application's panel: draws the panel's frame from
// nine images over its whole bounds and holds the panel's document view.
class QVPopUpWindowView : public ZVView {
    Q_OBJECT
public:
    explicit QVPopUpWindowView(const QRectF &frame = QRectF());
    ~QVPopUpWindowView() override;

    void drawRect(const QRectF &dirtyRect) override;
};
