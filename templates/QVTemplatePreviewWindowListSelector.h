#pragma once

#include "platform/ui/View.h"

#include <QPointer>

class ZVAnimation;

// The marker on the current template's cover; it glides to another cover
// in 0.15 seconds.
class QVTemplatePreviewWindowListSelector : public platform::View {
public:
    static constexpr double GlideSeconds = 0.15;

    explicit QVTemplatePreviewWindowListSelector(const QRectF &frame = QRectF());
    ~QVTemplatePreviewWindowListSelector() override;

    void animateToFrame(const QRectF &frame);
    // One step of the glide at progress p (0 to 1).
    void animateProgress(double progress);
    void animateView(QObject *sender);
    void releaseAnimation();
    QRectF endRect() const { return m_endRect; }
    void drawRect(const QRectF &dirtyRect) override;

private:
    QRectF m_startRect;
    QRectF m_endRect;
    QPointer<ZVAnimation> m_animation;
};
