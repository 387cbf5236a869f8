#include "platform/foundation/BeforeExit.h"

#include <map>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

struct RegisteredStops {
    std::mutex mutex;
    BeforeExit::Token next = 1;
    std::map<BeforeExit::Token, std::function<void()>> registered;
};

// Made with the first stop, so before the thread-local trigger below, and
// thus still there when the trigger runs: every static object outlives the
// main thread's thread-local ones.
RegisteredStops &registeredStops()
{
    static RegisteredStops instance;
    return instance;
}

// The main thread's: its destructor runs at the start of exit(), before the
// destructor of any static object.
struct ExitTrigger {
    ~ExitTrigger() { BeforeExit::runAll(); }
};

void armOnMainThread()
{
    // The main thread's id is the process's.
    if (::gettid() != ::getpid())
        return;
    thread_local ExitTrigger trigger;
    (void)trigger;
}

} // namespace

BeforeExit::Token BeforeExit::add(std::function<void()> stop)
{
    RegisteredStops &s = registeredStops();
    armOnMainThread();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Token token = s.next++;
    s.registered.emplace(token, std::move(stop));
    return token;
}

void BeforeExit::remove(Token token)
{
    if (token == 0)
        return;
    RegisteredStops &s = registeredStops();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.registered.erase(token);
}

void BeforeExit::runAll()
{
    RegisteredStops &s = registeredStops();
    // Taken out first: a stop may remove itself or others.
    std::map<Token, std::function<void()>> running;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        running.swap(s.registered);
    }
    for (auto &[token, stop] : running)
        if (stop)
            stop();
}

} // namespace platform
