#pragma once

#include <functional>

// The application's life from its start to its quit, as main() runs it: the
// process set up, the documents open at the last quit and those named on the
// command line opened (or the welcome window), the event loop, and what a
// quit saves. The launch and session benchmarks run it too, so that they
// time the program's own path and not a copy of it.
class QVMain {
public:
    QVMain() = delete;

    // `started`, when given, runs once the Qt application object exists and
    // before anything is set up or opened (a benchmark watches the paints
    // from there). The result is the process's exit status.
    static int run(int argc, char **argv, const std::function<void()> &started = {});
};
