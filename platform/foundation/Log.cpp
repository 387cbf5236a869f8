/*
 * Sends each message either to an installed sink or to syslog. One mutex guards the sink and the
 * flag for the opened connection, and is held just long enough to choose between the two.
 */
#include "platform/foundation/Log.h"

#include <mutex>
#include <syslog.h>

namespace platform {

namespace {

struct LogState {
    std::mutex mutex;
    bool opened = false;
    LogSink sink;
};

LogState &logState()
{
    static LogState instance;
    return instance;
}

int priority(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return LOG_DEBUG;
    case LogLevel::Info: return LOG_INFO;
    case LogLevel::Notice: return LOG_NOTICE;
    case LogLevel::Warning: return LOG_WARNING;
    case LogLevel::Error: return LOG_ERR;
    }
    // Reached only by a value outside the enumerators, which is logged as an error.
    return LOG_ERR;
}

} // namespace

void log(const QString &message)
{
    log(LogLevel::Error, message);
}

void log(LogLevel level, const QString &message)
{
    LogState &s = logState();
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // The copy lets the sink run after the lock is released, so it may itself log or replace
        // the sink without deadlocking.
        sink = s.sink;
        // While a sink is installed the connection stays unopened; the first message without one
        // opens it, once.
        if (!sink && !s.opened) {
            // openlog keeps the pointer: the ident must live for the process.
            static const char ident[] = "billwright";
            openlog(ident, LOG_PID | LOG_NDELAY, LOG_USER);
            s.opened = true;
        }
    }
    if (sink) {
        sink(level, message);
        return;
    }
    // The message is an argument, never the format: it may hold '%'.
    const QByteArray text = message.toUtf8();
    syslog(priority(level), "%s", text.constData());
}

void setLogSink(LogSink sink)
{
    LogState &s = logState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink = std::move(sink);
}

} // namespace platform
