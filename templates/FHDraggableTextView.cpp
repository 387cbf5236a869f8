#include "templates/FHDraggableTextView.h"

#include <QTextEdit>

FHDraggableTextView::FHDraggableTextView(const QRectF &frame) : platform::TextView(frame)
{
    // The element grows with its text: the editor never scrolls itself, and
    // a scroll bar would cover the text of a line or two being edited.
    if (QTextEdit *text = editor()) {
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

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

bool FHDraggableTextView::hasUncommittedEditing() const
{
    return isEditable() && !isHidden() && m_storedText && string() != m_storedText();
}

void FHDraggableTextView::commitEditingInPlace()
{
    if (!hasUncommittedEditing() || !m_storeText)
        return;
    // The element takes the text; the editor keeps it, its caret and its
    // selection, as they are.
    const std::function<void()> store = m_storeText;
    store();
}
