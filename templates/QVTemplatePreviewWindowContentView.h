#pragma once

#include "platform/ui/View.h"

#include <QImage>
#include <QPointer>
#include <functional>

class ZVAnimation;

// The preview window's content: it grows out of the strip's place in 0.1
// seconds when shown and shrinks back when the pointer leaves, drawing one
// snapshot of the window while it does.
class QVTemplatePreviewWindowContentView : public platform::View {
public:
    static constexpr double AnimationSeconds = 0.1;

    explicit QVTemplatePreviewWindowContentView(const QRectF &frame = QRectF());
    ~QVTemplatePreviewWindowContentView() override;

    // Where the snapshot lies at progress p of the growth (1 - p of the
    // shrink), for a strip and a content of those sizes, in the view's own
    // coordinates (y upwards).
    static QRectF animationRect(const QSizeF &strip, const QSizeF &content, double p);

    // The size of the strip the window grows out of.
    void setStripSize(const QSizeF &size) { m_stripSize = size; }
    void animateUp();
    void animateDown();
    void animateProgress(double q);
    void animateView(QObject *sender);
    void releaseAnimation();
    void hideAllSubviews();
    void showAllSubviews();
    bool isAnimating() const { return m_isAnimating; }
    bool isAnimatingUp() const { return m_animatingUp; }
    QRectF animationImageRect() const { return m_animationImageRect; }
    // The end of an animation that ran its course.
    void animationDidEnd();
    // After a shrink: the strip shows again and the window leaves the screen.
    std::function<void()> onShrunk;

    void mouseExited(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    void takeSnapshot();
    void start(bool up);

    bool m_isAnimating = false;
    bool m_animatingUp = false;
    QRectF m_animationImageRect;
    QSizeF m_stripSize;
    QImage m_animationImage;
    QPointer<ZVAnimation> m_animation;
};
