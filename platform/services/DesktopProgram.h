#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Runs one of the desktop's hand-off programs (xdg-email, xdg-open) and
// waits a moment for its answer. The program gets an argument vector, never
// a command line, no input, and a session of its own (so a signal meant for
// us does not reach the program it starts); a thread of its own reaps it, so
// that it never lingers as a zombie whether or not anybody still asks.
class DesktopProgram {
public:
    DesktopProgram() = delete;

    // True when the program ended with status 0, or when it is still running
    // after `waitMilliseconds` (it found what it hands over to, which keeps it
    // until it closes). False when it cannot be found or started, or when it
    // ends with another status (nothing took the hand-off). `program` is a
    // name looked up along PATH, or an absolute path.
    //
    // While it waits on the main thread, the application keeps handling
    // everything but user input, so its windows stay painted.
    //
    // `endedLate`, when given, hears of a program still running after the
    // wait that ends later (a slow machine takes its time to find nothing):
    // on the main thread, with its exit status, or -1 when it did not exit
    // normally or its status is unknown.
    static bool run(const QString &program, const QStringList &arguments, int waitMilliseconds,
                    std::function<void(int status)> endedLate = {});
};

} // namespace platform
