#pragma once

#include <QByteArray>
#include <functional>
#include <map>
#include <memory>

class QObject;

namespace platform {

class Event;
class MenuItem;

// The base of everything that takes part in the responder chain: views,
// windows, the application and the hooks above them (window controllers,
// documents, delegates).
//
// Every default event handler passes the event to the next responder, so that
// several responders can act on one event (a label and its button both see a
// click). At the end of the chain an event is dropped silently.
//
// Actions are named the way the system names them ("copy:", "delete:"). A
// responder answers an action when it registered a handler for it or when it
// overrides respondsToAction()/performAction().
class Responder {
public:
    Responder() = default;
    virtual ~Responder();
    Responder(const Responder &) = delete;
    Responder &operator=(const Responder &) = delete;

    virtual Responder *nextResponder() const { return m_nextResponder; }
    void setNextResponder(Responder *responder) { m_nextResponder = responder; }

    virtual bool acceptsFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    virtual void mouseDown(const Event &event);
    virtual void mouseDragged(const Event &event);
    virtual void mouseUp(const Event &event);
    virtual void mouseMoved(const Event &event);
    virtual void mouseEntered(const Event &event);
    virtual void mouseExited(const Event &event);
    virtual void rightMouseDown(const Event &event);
    virtual void rightMouseDragged(const Event &event);
    virtual void rightMouseUp(const Event &event);
    virtual void otherMouseDown(const Event &event);
    virtual void otherMouseDragged(const Event &event);
    virtual void otherMouseUp(const Event &event);
    virtual void scrollWheel(const Event &event);
    virtual void keyDown(const Event &event);
    virtual void keyUp(const Event &event);
    virtual void flagsChanged(const Event &event);
    virtual void cursorUpdate(const Event &event);

    // Key equivalents (shortcuts) are offered before keyDown; true when used.
    virtual bool performKeyEquivalent(const Event &event);

    // Actions.
    using ActionHandler = std::function<void(QObject *sender)>;
    virtual bool respondsToAction(const QByteArray &action) const;
    // Performs the action when this responder answers it; true when it did.
    virtual bool performAction(const QByteArray &action, QObject *sender);
    // Walks this responder and the ones after it until one performs the action.
    bool tryToPerform(const QByteArray &action, QObject *sender);
    // Menu validation: whether the item may be chosen now (default yes).
    virtual bool validateMenuItem(MenuItem *item);
    // A responder that answers a validation itself (validateMenuItem is asked
    // only of a responder that answers the item's action).
    void registerAction(const QByteArray &action, ActionHandler handler);
    void unregisterAction(const QByteArray &action);

    // The QObject this responder is, when it is one (views, windows, the
    // application); the sender of actions it sends.
    virtual QObject *responderObject() { return nullptr; }

private:
    Responder *m_nextResponder = nullptr;
    std::unique_ptr<std::map<QByteArray, ActionHandler>> m_actions;
};

} // namespace platform
