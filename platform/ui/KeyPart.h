#pragma once

#include "platform/ui/View.h"

#include <functional>

namespace platform {

// A part of a control that draws several buttons itself (a strip of pane
// buttons, a previous/next pair) as the keyboard reaches it: a view laid
// over the part that Tab stops at, with the ring round it; Space, Return and
// Enter press it. It draws nothing and never takes the mouse, which goes on
// to the control under it. The control says whether the part can be pressed
// now and what a press does.
class KeyPart : public View {
    Q_OBJECT
public:
    KeyPart(const QRectF &frame, std::function<bool()> enabled, std::function<void()> press);
    ~KeyPart() override;

    bool isFlipped() const override { return true; }
    View *hitTest(const QPointF &pointInSuperview) override;
    bool canBePressed() const override;
    bool performPress() override;
    void keyDown(const Event &event) override;

private:
    std::function<bool()> m_enabled;
    std::function<void()> m_press;
};

} // namespace platform
