#pragma once

#include "platform/ui/View.h"

// The dotted line above the client window's balances: 1-point grey dots
// with 1-point gaps.
class QVClientAddWindowSeparator : public platform::View {
    Q_OBJECT
public:
    explicit QVClientAddWindowSeparator(const QRectF &frame = QRectF());
    ~QVClientAddWindowSeparator() override;

    // The x of every dot of a line of that width.
    static QList<int> dotPositions(double width);
    void drawRect(const QRectF &dirtyRect) override;
};
