#pragma once

#include "platform/foundation/Date.h"

#include <QString>

// A stack of stopwatches for developers: start one (with a title or
// without), end the newest and see its time in the system log as
// "[ZVDebug] [title] Time: 0.123456" (platform::log at debug level). Printing
// is on when the process starts and can be switched off; the stopwatches run
// either way. Times come from platform::Clock, so tests can fix them.
class ZVDebug {
public:
    ZVDebug() = delete;

    // Pushes a new stopwatch started now and gives its start time.
    static platform::Date doStart();
    static void start();
    static void startWithTitle(const QString &title);
    // Stops the newest stopwatch and prints its seconds; "Timers stack is
    // empty" when there is none.
    static void end();
    // How many stopwatches run.
    static int runningCount();

    static bool printEnabled();
    static void setPrintEnabled();
    static void setPrintDisabled();
    // Logs "[ZVDebug] " and the message when printing is on.
    static void printMessage(const QString &message);
};
