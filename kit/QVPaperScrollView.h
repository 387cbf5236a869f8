#pragma once

#include "kit/QVBlueScrollView.h"

// A blue scroll view that paints a paper sheet from y 59 down, with the
// sheet's edge line above it.
class QVPaperScrollView : public QVBlueScrollView {
    Q_OBJECT
public:
    explicit QVPaperScrollView(const QRectF &frame = QRectF());
    ~QVPaperScrollView() override;

    void drawRect(const QRectF &dirtyRect) override;
};
