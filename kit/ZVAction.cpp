#include "kit/ZVAction.h"

#include <QMetaMethod>
#include <QMetaObject>

namespace {

// Finds a method called `name` that takes one pointer to a QObject (or a
// subclass), or no argument at all, and calls it with the sender.
bool invokeByName(const QByteArray &name, QObject *target, QObject *sender)
{
    const QMetaObject *meta = target->metaObject();
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != name)
            continue;
        if (method.parameterCount() == 0)
            return method.invoke(target, Qt::DirectConnection);
        if (method.parameterCount() != 1)
            continue;
        const QMetaType type = method.parameterMetaType(0);
        const QMetaObject *argMeta = type.metaObject();
        if (!(type.flags() & QMetaType::PointerToQObject) || !argMeta)
            continue;
        // A sender of another class is handed over as no sender, as a cast
        // in the callee would give.
        QObject *arg = sender && sender->metaObject()->inherits(argMeta) ? sender : nullptr;
        void *args[] = {nullptr, &arg};
        return target->qt_metacall(QMetaObject::InvokeMetaMethod, i, args) < 0;
    }
    return false;
}

} // namespace

ZVAction::ZVAction(QObject *target, Selector selector)
    : m_target(target), m_selector(std::move(selector))
{
}

ZVAction::Selector ZVAction::selector(const char *name)
{
    Selector s;
    s.name = QByteArray(name);
    QByteArray methodName = s.name;
    if (methodName.endsWith(':'))
        methodName.chop(1);
    if (methodName.isEmpty())
        return s;
    s.call = [methodName](QObject *target, QObject *sender) {
        return invokeByName(methodName, target, sender);
    };
    return s;
}

std::shared_ptr<ZVAction> ZVAction::actionFromTarget(QObject *target, const char *selector)
{
    return std::make_shared<ZVAction>(target, ZVAction::selector(selector));
}

std::shared_ptr<ZVAction> ZVAction::actionFromTarget(QObject *target, Selector selector)
{
    return std::make_shared<ZVAction>(target, std::move(selector));
}

void ZVAction::inform(QObject *sender) const
{
    QObject *target = m_target.data();
    if (!target || !m_selector.call)
        return;
    m_selector.call(target, sender);
}
