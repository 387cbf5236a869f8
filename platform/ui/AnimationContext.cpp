/*
 * Holds the current duration and a stack of earlier ones, so that groups can nest and each end
 * brings back what its begin saved.
 */
#include "platform/ui/AnimationContext.h"

#include <vector>

namespace platform {

namespace {
double s_duration = AnimationContext::defaultDuration;
std::vector<double> s_saved;
} // namespace

double AnimationContext::duration()
{
    return s_duration;
}

void AnimationContext::setDuration(double seconds)
{
    s_duration = seconds < 0 ? 0 : seconds;
}

void AnimationContext::beginGrouping()
{
    s_saved.push_back(s_duration);
}

void AnimationContext::endGrouping()
{
    // An end without a begin leaves the duration alone.
    if (s_saved.empty())
        return;
    s_duration = s_saved.back();
    s_saved.pop_back();
}

AnimationContext::Scope::Scope(double seconds)
{
    // Save first, or the destructor would restore the scope's own value.
    beginGrouping();
    setDuration(seconds);
}

AnimationContext::Scope::~Scope()
{
    endGrouping();
}

} // namespace platform
