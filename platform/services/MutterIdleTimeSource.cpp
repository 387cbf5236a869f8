/*
 * Reads the idle time of a GNOME session with one blocking D-Bus call per reading. The
 * constructor's first reading decides for the object's whole life whether later ones ask the bus
 * at all.
 */
#include "platform/services/MutterIdleTimeSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

namespace platform {

namespace {

std::optional<std::uint64_t> queryIdleTime(int timeout)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    const QVariant value = reply.arguments().constFirst();
    // Just one unsigned 64-bit value is accepted: a reply of another type becomes no reading, not
    // an idle time of 0.
    if (value.typeId() != QMetaType::ULongLong)
        return std::nullopt;
    return std::uint64_t(value.toULongLong());
}

} // namespace

MutterIdleTimeSource::MutterIdleTimeSource() : m_available(queryIdleTime(TimeoutMilliseconds).has_value()) {}

std::optional<std::uint64_t> MutterIdleTimeSource::idleMilliseconds()
{
    if (!m_available)
        return std::nullopt;
    return queryIdleTime(TimeoutMilliseconds);
}

} // namespace platform
