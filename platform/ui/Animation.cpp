/*
 * Drives a progress value from 0 to 1 with a QTimeLine whose ticks reach setCurrentProgress
 * through frame. The time line runs linearly; the chosen curve is applied only when currentValue
 * is read. m_reachedEnd is shared by frame and finished so that the final 1 is delivered once per
 * run, before animationDidEnd.
 */
#include "platform/ui/Animation.h"

#include <QEasingCurve>
#include <QTimeLine>
#include <algorithm>
#include <cmath>

namespace platform {

Animation::Animation(double durationSeconds, Curve curve)
    : m_duration(std::max(0.0, durationSeconds)), m_curve(curve)
{
}

// Disconnecting first keeps ticks from calling into an object that is being taken apart. Neither
// end signal is sent from here.
Animation::~Animation()
{
    if (m_timeLine) {
        m_timeLine->disconnect(this);
        m_timeLine->stop();
        delete m_timeLine.data();
    }
}

void Animation::setDuration(double seconds)
{
    m_duration = std::max(0.0, seconds);
}

void Animation::setFrameRate(double framesPerSecond)
{
    // Zero and negative rates fall back to 60, which also keeps the division in startAnimation
    // valid. A new rate takes effect at the next start.
    m_frameRate = framesPerSecond > 0 ? framesPerSecond : 60;
}

bool Animation::isAnimating() const
{
    return m_timeLine && m_timeLine->state() == QTimeLine::Running;
}

void Animation::startAnimation()
{
    // A start while running is ignored, it does not begin again from 0.
    if (isAnimating())
        return;
    if (!m_timeLine) {
        m_timeLine = new QTimeLine(1000, this);
        // QTimeLine eases by default, which would bend the progress before currentValue applies
        // the curve.
        m_timeLine->setEasingCurve(QEasingCurve::Linear);
        connect(m_timeLine, &QTimeLine::valueChanged, this, &Animation::frame);
        connect(m_timeLine, &QTimeLine::finished, this, &Animation::finished);
    }
    // Cleared before the time is set back, as that can already send a value to frame.
    m_reachedEnd = false;
    // Whole milliseconds, at least 1, because QTimeLine refuses a duration of 0: 0.25 seconds give
    // 250, 0 seconds give 1.
    m_timeLine->setDuration(std::max(1, int(std::lround(m_duration * 1000))));
    // 60 frames per second give 1000 / 60 = 16.67, rounded to 17 ms.
    m_timeLine->setUpdateInterval(std::max(1, int(std::lround(1000.0 / m_frameRate))));
    m_timeLine->setCurrentTime(0);
    m_timeLine->start();
}

void Animation::stopAnimation()
{
    if (!isAnimating())
        return;
    // QTimeLine sends finished only when it runs out, so a stopped animation keeps its progress
    // and reports animationDidStop alone.
    m_timeLine->stop();
    emit animationDidStop();
}

void Animation::frame(qreal value)
{
    const float progress = float(std::clamp(value, 0.0, 1.0));
    // Tested after the conversion to float, which can round a value just below 1 up to 1.
    if (progress >= 1.0f) {
        if (m_reachedEnd)
            return;
        m_reachedEnd = true;
    }
    setCurrentProgress(progress);
}

void Animation::finished()
{
    // The last step is always exactly 1, told once.
    if (!m_reachedEnd) {
        m_reachedEnd = true;
        setCurrentProgress(1.0f);
    }
    emit animationDidEnd();
}

void Animation::setCurrentProgress(float progress)
{
    m_progress = std::clamp(progress, 0.0f, 1.0f);
}

// At progress 0.5 EaseIn gives 0.25, EaseOut 0.75, and Linear and EaseInOut 0.5.
float Animation::currentValue() const
{
    QEasingCurve curve;
    switch (m_curve) {
    case EaseIn: curve.setType(QEasingCurve::InQuad); break;
    case EaseOut: curve.setType(QEasingCurve::OutQuad); break;
    case Linear: curve.setType(QEasingCurve::Linear); break;
    default: curve.setType(QEasingCurve::InOutQuad); break;
    }
    return float(curve.valueForProgress(m_progress));
}

} // namespace platform
