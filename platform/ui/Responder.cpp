/*
 * Passes events along a chain of responders and runs actions looked up by name. Each handler made
 * by PASS_ON calls the same handler on the next responder, while tryToPerform() walks the chain
 * itself until one responder answers.
 */
#include "platform/ui/Responder.h"

#include "platform/ui/Event.h"

namespace platform {

Responder::~Responder() = default;

// An override that does not call the base handler ends the event's way up the chain.
#define PASS_ON(name)                                 \
    void Responder::name(const Event &event)          \
    {                                                 \
        if (Responder *next = nextResponder())        \
            next->name(event);                        \
    }

PASS_ON(mouseDown)
PASS_ON(mouseDragged)
PASS_ON(mouseUp)
PASS_ON(mouseMoved)
PASS_ON(mouseEntered)
PASS_ON(mouseExited)
PASS_ON(rightMouseDown)
PASS_ON(rightMouseDragged)
PASS_ON(rightMouseUp)
PASS_ON(otherMouseDown)
PASS_ON(otherMouseDragged)
PASS_ON(otherMouseUp)
PASS_ON(scrollWheel)
PASS_ON(keyDown)
PASS_ON(keyUp)
PASS_ON(flagsChanged)
PASS_ON(cursorUpdate)

#undef PASS_ON

bool Responder::performKeyEquivalent(const Event &)
{
    return false;
}

bool Responder::respondsToAction(const QByteArray &action) const
{
    // The map exists only after the first registerAction(), so a null one means that no action was
    // registered.
    return m_actions && m_actions->count(action) != 0;
}

bool Responder::performAction(const QByteArray &action, QObject *sender)
{
    if (!m_actions)
        return false;
    auto it = m_actions->find(action);
    // An action registered with an empty handler counts as not performed; calling an empty
    // std::function would throw.
    if (it == m_actions->end() || !it->second)
        return false;
    // A copy, so that the handler may unregister itself.
    ActionHandler handler = it->second;
    handler(sender);
    return true;
}

bool Responder::tryToPerform(const QByteArray &action, QObject *sender)
{
    for (Responder *r = this; r; r = r->nextResponder()) {
        // The first responder that answers ends the walk, and its result stands even when it is
        // false.
        if (r->respondsToAction(action))
            return r->performAction(action, sender);
    }
    return false;
}

bool Responder::validateMenuItem(MenuItem *)
{
    return true;
}

void Responder::registerAction(const QByteArray &action, ActionHandler handler)
{
    if (!m_actions)
        m_actions = std::make_unique<std::map<QByteArray, ActionHandler>>();
    (*m_actions)[action] = std::move(handler);
}

void Responder::unregisterAction(const QByteArray &action)
{
    if (m_actions)
        m_actions->erase(action);
}

} // namespace platform
