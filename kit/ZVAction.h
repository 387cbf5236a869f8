#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>

// One registration in an action list: a target that is not owned and the
// operation to call on it with the sender as the one argument.
//
// The operation is either a member function of the target's class (checked at
// compile time; the target "answers" it when it is of that class) or the name
// of an invokable method or slot of the target's meta-object that takes one
// pointer argument (looked up when the action is told). The target is held
// weakly: once it is destroyed the action stays in its lists and does nothing.
class ZVAction {
public:
    // The operation: a name for diagnostics and comparison, and the call itself.
    struct Selector {
        QByteArray name;
        // Calls the operation on the target when the target answers it;
        // returns false when it does not.
        std::function<bool(QObject *target, QObject *sender)> call;

        bool isNull() const { return !call; }
    };

    ZVAction() = default;
    ZVAction(QObject *target, Selector selector);

    // A named operation ("clicked:" or "clicked"), found through Qt's
    // meta-object system on the target at the time it is told.
    static std::shared_ptr<ZVAction> actionFromTarget(QObject *target, const char *selector);
    static std::shared_ptr<ZVAction> actionFromTarget(QObject *target, Selector selector);
    // A member function taking the sender (as QObject* or a QObject subclass).
    template <class T, class S>
    static std::shared_ptr<ZVAction> actionFromTarget(T *target, void (T::*method)(S *))
    {
        return std::make_shared<ZVAction>(target, selector(method));
    }

    template <class T, class S>
    static Selector selector(void (T::*method)(S *))
    {
        static_assert(std::is_base_of_v<QObject, T>, "action targets are QObjects");
        static_assert(std::is_base_of_v<QObject, S>, "senders are QObjects");
        Selector s;
        s.name = QByteArray("member:") + typeid(method).name();
        s.call = [method](QObject *target, QObject *sender) {
            T *t = dynamic_cast<T *>(target);
            if (!t)
                return false;
            (t->*method)(dynamic_cast<S *>(sender));
            return true;
        };
        return s;
    }
    static Selector selector(const char *name);

    void inform(QObject *sender) const;

    QObject *target() const { return m_target.data(); }
    void setTarget(QObject *target) { m_target = target; }
    const Selector &selector() const { return m_selector; }
    void setSelector(Selector selector) { m_selector = std::move(selector); }

private:
    QPointer<QObject> m_target;
    Selector m_selector;
};
