#pragma once

#include "platform/ui/View.h"

// The rubber band of a grid: a dark one-point frame around a faint fill.
class QVGridViewSelectionView : public platform::View {
    Q_OBJECT
public:
    explicit QVGridViewSelectionView(const QRectF &frame = QRectF());
    ~QVGridViewSelectionView() override;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirtyRect) override;
};
