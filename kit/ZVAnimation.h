#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/Animation.h"

// An animation that reports every progress step, the last one (1) included.
class ZVAnimation : public platform::Animation {
    Q_OBJECT
public:
    ZVAnimation(double duration, Curve animationCurve);
    ~ZVAnimation() override;

    void setCurrentProgress(float progress) override;
    ZVActionList *progressActions() const { return m_progressActions.get(); }

private:
    std::unique_ptr<ZVActionList> m_progressActions;
};
