#pragma once

#include "platform/ui/View.h"

// The border drawn over a drop-down's list from nine images. It lies above
// the list but never takes the mouse, so clicks reach the rows beneath it.
class QVWhitePopUpShadowOver : public platform::View {
    Q_OBJECT
public:
    explicit QVWhitePopUpShadowOver(const QRectF &frame = QRectF());
    ~QVWhitePopUpShadowOver() override;

    platform::View *hitTest(const QPointF &pointInSuperview) override;
    void drawRect(const QRectF &dirtyRect) override;
};
