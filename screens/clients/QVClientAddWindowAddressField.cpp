/*
 * Reports focus and editing changes of the address text to the view that draws its box. The
 * constructor ties three of the text view's action lists to one handler, which just marks that
 * frame for redrawing; the frame works out for itself which look applies.
 */
#include "screens/clients/QVClientAddWindowAddressField.h"

#include "controls/QVTextView.h"
#include "platform/ui/ScrollView.h"

QVClientAddWindowAddressField::QVClientAddWindowAddressField(const QRectF &frame) : QVTextArea(frame)
{
    if (QVTextView *text = field()) {
        text->endEditingActions()->addTarget(this, &QVClientAddWindowAddressField::textDidEndEditing);
        text->becomeActiveActions()->addTarget(this, &QVClientAddWindowAddressField::textDidEndEditing);
        text->resignResponderActions()->addTarget(this, &QVClientAddWindowAddressField::textDidEndEditing);
    }
}

QVClientAddWindowAddressField::~QVClientAddWindowAddressField() = default;

platform::View *QVClientAddWindowAddressField::frameView() const
{
    // The scroll view is looked up at each call, so the field may be put into a scroll view after
    // its construction. Outside one there is no frame, and textDidEndEditing then does nothing.
    platform::ScrollView *scrollView = platform::ScrollView::enclosingScrollView(this);
    return scrollView ? scrollView->superview() : nullptr;
}

void QVClientAddWindowAddressField::textDidEndEditing(QObject *)
{
    if (platform::View *view = frameView())
        view->setNeedsDisplay(true);
}

void QVClientAddWindowAddressField::drawRect(const QRectF &)
{
    // The frame view draws the box; asking it to redraw from here would
    // draw this area again, endlessly.
}
