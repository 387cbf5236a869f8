#pragma once

#include <QObject>
#include <QPointer>

class QTimeLine;

namespace platform {

// A progress-driven animation: over its duration it sets a new progress
// (0 to 1) on every frame through the virtual setCurrentProgress, the last
// call always with exactly 1. Runs on the main loop without blocking.
class Animation : public QObject {
    Q_OBJECT
public:
    enum Curve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };
    enum BlockingMode { Blocking = 0, Nonblocking = 1, NonblockingThreaded = 2 };

    Animation(double durationSeconds, Curve curve);
    ~Animation() override;

    double duration() const { return m_duration; }
    void setDuration(double seconds);
    Curve animationCurve() const { return m_curve; }
    void setAnimationCurve(Curve curve) { m_curve = curve; }
    double frameRate() const { return m_frameRate; }
    void setFrameRate(double framesPerSecond);
    // Every mode runs on the main loop without blocking.
    BlockingMode animationBlockingMode() const { return m_blockingMode; }
    void setAnimationBlockingMode(BlockingMode mode) { m_blockingMode = mode; }

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;

    float currentProgress() const { return m_progress; }
    // Called on every frame; the override calls this first.
    virtual void setCurrentProgress(float progress);
    // The progress through the curve.
    float currentValue() const;

signals:
    void animationDidEnd();
    void animationDidStop();

private:
    void frame(qreal value);
    void finished();

    double m_duration = 0;
    Curve m_curve = EaseInOut;
    double m_frameRate = 60;
    BlockingMode m_blockingMode = Blocking;
    float m_progress = 0;
    bool m_reachedEnd = false;
    QPointer<QTimeLine> m_timeLine;
};

} // namespace platform
