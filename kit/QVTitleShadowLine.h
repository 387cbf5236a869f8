#pragma once

#include "platform/ui/View.h"

class QVHorizontalTailImage;

// A 3-point underline under a row of titles: a 1-point line on top and a
// 2-point shadow strip below it that fades in and out.
class QVTitleShadowLine : public platform::View {
    Q_OBJECT
public:
    explicit QVTitleShadowLine(const QRectF &frame = QRectF());
    ~QVTitleShadowLine() override;

    void setShadowVisible(bool visible);
    void showShadow();
    void hideShadow();
    void setFrame(const QRectF &frame) override;
    void drawRect(const QRectF &dirtyRect) override;
    bool shadowVisible() const { return m_shadowVisible; }
    QVHorizontalTailImage *tailImageView() const { return _tailImageView; }

private:
    bool m_shadowVisible = false;
    QVHorizontalTailImage *_tailImageView = nullptr;
};
