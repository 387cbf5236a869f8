/*
 * Keeps a control's enabled flag and target, and hands its actions to the shared Application with
 * the control as sender.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Application.h"

namespace platform {

Control::Control(const QRectF &frame)
    : View(frame)
{
}

Control::~Control() = default;

void Control::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

Responder *Control::target() const
{
    // A target that is a Qt object may go away before the control does.
    if (m_targetIsObject && m_targetGuard.isNull())
        return nullptr;
    return m_target;
}

void Control::setTarget(Responder *target)
{
    m_target = target;
    // A responder without a Qt object cannot be guarded: target() then returns the raw pointer, so
    // it must be cleared before that responder goes away.
    QObject *object = target ? target->responderObject() : nullptr;
    m_targetGuard = object;
    m_targetIsObject = object != nullptr;
}

bool Control::sendAction(const QByteArray &action, Responder *target)
{
    if (action.isEmpty())
        return false;
    return Application::shared()->sendAction(action, target, this);
}

} // namespace platform
