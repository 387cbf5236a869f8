#pragma once

#include "platform/ui/TextView.h"

#include <functional>

// The editing view of a text element: first responder only while it is
// editable, and it tells its container when editing ends (it resigns).
class FHDraggableTextView : public platform::TextView {
public:
    explicit FHDraggableTextView(const QRectF &frame = QRectF());

    bool acceptsFirstResponder() const override { return isEditable(); }
    bool resignFirstResponder() override;
    // Called after the view resigned while editable.
    void setDidEndEditingHandler(std::function<void()> handler) { m_didEndEditing = std::move(handler); }

private:
    std::function<void()> m_didEndEditing;
};
