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
    // What the element holds (the text a save would find in the file), and
    // how the text typed goes into it: a save stores the typing while it
    // goes on.
    void setStoredTextHandlers(std::function<QString()> stored, std::function<void()> store)
    {
        m_storedText = std::move(stored);
        m_storeText = std::move(store);
    }
    void commitEditingInPlace() override;
    bool hasUncommittedEditing() const override;

private:
    std::function<void()> m_didEndEditing;
    std::function<QString()> m_storedText;
    std::function<void()> m_storeText;
};
