#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Threads of our own for the document's work that grows with it: reading
// ahead another program's rows, reading the numbers in use, freeing what a
// state of the document let go of. Never QThreadPool::globalInstance(): Qt's
// painting cuts a large fill into segments, hands them to that pool and
// waits on the window's thread until they are done, so that a long task of
// ours there (and on a two-core machine that pool has two threads) holds the
// window still for as long as it runs.
//
// A pool's threads run at a nice value above the window's thread's (a
// thread's nice value is its own on Linux): where the cores are busy, the
// window goes first. A task hands its answer back with a queued call and
// never waits for the window's thread.
class WorkPool {
public:
    // `threads` at most, each at `niceness` (added to the process's own).
    WorkPool(const QString &name, int threads, int niceness);
    // Waits for every task started.
    ~WorkPool();
    WorkPool(const WorkPool &) = delete;
    WorkPool &operator=(const WorkPool &) = delete;

    // Runs the task on one of the pool's threads, as soon as one is free.
    void start(std::function<void()> task);
    // Whether every task started has ended within the time (-1: no limit).
    bool waitForDone(int milliseconds = -1);

    const QString &name() const;
    int maxThreadCount() const;
    int niceness() const;

    // The readings the window waits for the answer of (another program's
    // rows read ahead of a follow, the numbers of a file's invoices): two
    // threads, a little below the window. Null once the program has ended.
    static WorkPool *reading();
    // The freeing of what the window let go of (the objects of a state
    // before, the texts and numbers kept of it): nobody waits for it, one
    // thread, well below the window. Null once the program has ended.
    static WorkPool *freeing();
    // What the window keeps on the disk for later (the pixels of a picture
    // drawn once, written whole with a flush to the disk that a busy disk
    // keeps waiting): nobody waits for it, one thread, well below the
    // window. Null once the program has ended.
    static WorkPool *keeping();

    // The pool whose thread calls, or null on any other thread (the
    // window's, a pool of Qt's).
    static const WorkPool *current();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
