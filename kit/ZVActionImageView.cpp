#include "kit/ZVActionImageView.h"

#include <QPointer>

ZVActionImageView::ZVActionImageView(const QRectF &frame)
    : ImageView(frame)
{
}

ZVActionImageView::~ZVActionImageView() = default;

void ZVActionImageView::mouseDown(const platform::Event &event)
{
    QPointer<ZVActionImageView> self(this);
    ImageView::mouseDown(event);
    if (!self)
        return;
    // Only an explicit target that answers the action is told; the action
    // never wanders along the responder chain from here.
    platform::Responder *receiver = target();
    if (action().isEmpty() || !receiver || !receiver->respondsToAction(action()))
        return;
    receiver->performAction(action(), this);
}
