#include "kit/ZVTextView.h"

#include <QPointer>

#include "platform/ui/Event.h"

ZVTextView::ZVTextView(const QRectF &frame)
    : TextView(frame), m_escPressedActions(std::make_unique<ZVActionList>())
{
    // The base laid the text out before this class answered for its origin.
    invalidateTextContainerOrigin();
}

ZVTextView::~ZVTextView() = default;

void ZVTextView::keyUp(const platform::Event &event)
{
    if (event.keyCode() == platform::Event::KeyEscape) {
        QPointer<ZVTextView> self(this);
        m_escPressedActions->inform(this);
        if (!self)
            return;
    }
    TextView::keyUp(event);
}
