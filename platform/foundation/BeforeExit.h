#pragma once

#include <QtGlobal>
#include <functional>

namespace platform {

// Work on other threads that has to be over before the process's static
// objects go. exit() may come from anywhere, also from inside the event loop
// with documents open (Qt ends the process so when the connection to the
// display breaks): the static objects of every library are destroyed then
// while the threads go on reading them. Each stop registered here runs first:
// the main thread's thread-local objects are destroyed before any static one
// (also in exit()), and one of them runs the stops.
//
// A stop cancels what it can and waits for the rest. Stops registered on the
// main thread are sure to run; registering one there arms the exit.
class BeforeExit {
public:
    using Token = quint64;

    // Runs `stop` once when the process exits, unless removed before; any
    // thread may register, but only the main thread arms.
    static Token add(std::function<void()> stop);
    // Takes a stop back (nothing for 0 or a token already gone); its owner
    // does this before it goes.
    static void remove(Token token);
    // Runs every stop registered and forgets them: what the exit does.
    static void runAll();
};

} // namespace platform
