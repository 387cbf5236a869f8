#include "templates/FHDraggableTextView.h"

FHDraggableTextView::FHDraggableTextView(const QRectF &frame) : platform::TextView(frame) {}

bool FHDraggableTextView::resignFirstResponder()
{
    const bool editing = isEditable() && !isHidden();
    const bool resigned = platform::TextView::resignFirstResponder();
    // The handler may take this view down: nothing of it is touched after.
    if (resigned && editing && m_didEndEditing) {
        const std::function<void()> handler = m_didEndEditing;
        handler();
    }
    return resigned;
}
