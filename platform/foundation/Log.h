#pragma once

#include <QString>
#include <functional>

namespace platform {

enum class LogLevel { Debug, Info, Notice, Warning, Error };

// Writes a line to the system log under the ident "billwright" (syslog).
// The document's errors go here; never log passwords or other secrets.
void log(const QString &message); // at level Error
void log(LogLevel level, const QString &message);

// Tests catch log lines instead of sending them to the system log; an empty
// function sends them there again.
using LogSink = std::function<void(LogLevel, const QString &)>;
void setLogSink(LogSink sink);

} // namespace platform
