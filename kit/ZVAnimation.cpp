/*
 * Hands each progress value to the base class first, then tells the progress actions with the
 * animation as sender.
 */
#include "kit/ZVAnimation.h"

ZVAnimation::ZVAnimation(double duration, Curve animationCurve)
    : Animation(duration, animationCurve), m_progressActions(std::make_unique<ZVActionList>())
{
}

ZVAnimation::~ZVAnimation() = default;

void ZVAnimation::setCurrentProgress(float progress)
{
    Animation::setCurrentProgress(progress);
    m_progressActions->inform(this);
}
