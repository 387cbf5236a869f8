#pragma once

#include "model/QVProject.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Context;
class PersistentStore;
} // namespace platform

// The figures of a context's projects (QVProject::figuresOfProjects) being
// worked out on another thread, project by project, from the store as
// saved, for the context in the state it was in when the work was queued.
// The thread that queued it takes the figures it needs before they are
// posted back: those worked out already, and a project under way once it is
// done (it needs nothing of the taking thread); the projects not yet begun
// it reads itself, one by one alongside the work, which skips them. A work
// not yet begun is given up whole: longer work may stand before it in its
// queue, and a test may hold its queue up until the taking thread acts.
class QVProjectFiguresWork {
public:
    using FiguresByKey = QHash<qint64, QVProject::Figures>;

    // A work for the context as it is now, the context's work on this
    // thread from now on (in place of an earlier one).
    static std::shared_ptr<QVProjectFiguresWork> queue(const platform::Context *context);
    // The figures of the projects of `keys` that the context's work on this
    // thread worked out; `readHere` is handed, one at a time, each of the
    // others that the work has not begun (the caller reads its figures;
    // the work skips it), and the one under way is waited for. The caller
    // reads whatever else it lacks (left by a work that ended). Nothing
    // (and nothing handed) when the context has no work, changed since it
    // was queued (or holds another store), or when the work had not begun;
    // such a work is no longer the context's, nor one that has ended.
    static FiguresByKey take(const platform::Context *context, const QList<qint64> &keys,
                             const std::function<void(qint64 key)> &readHere);
    // The context's work on this thread is no longer its own (it goes away,
    // or the figures were posted back).
    static void forget(const platform::Context *context, const QVProjectFiguresWork *work = nullptr);

    // On the working thread: whether to work the figures out (false: given
    // up).
    bool begin();
    // On the working thread: whether to work out the project's figures now
    // (false: the taking thread reads them itself).
    bool beginProject(qint64 key);
    // The figures of the project begun last; they wake whoever waits.
    void finishProject(const QVProject::Figures &figures);
    // Ends the work (done, cancelled, the store unreadable).
    void end();

    // Threads waiting in take for this work.
    int waiting() const;
    // Runs on the working thread as a work queued after it is set begins a
    // project, with the project's key (none by default), so that a test can
    // hold a work under way.
    static void setProjectBegunHookForTesting(std::function<void(const QVProjectFiguresWork &work, qint64 key)> hook);

    QVProjectFiguresWork(std::weak_ptr<platform::PersistentStore> store, quint64 serial, quint64 outsideCommits = 0);

    // Whether figures worked out from the file as saved hold for the context
    // as it is now: the same store, no change since the work was queued, and
    // no other program's commit since the state the context reads.
    bool holdsFor(const platform::Context *context) const;

private:
    enum class State { Queued, Running, Ended };

    // The store, change serial and other programs' commits seen of the
    // context the figures hold for.
    const std::weak_ptr<platform::PersistentStore> m_store;
    const quint64 m_serial;
    const quint64 m_outsideCommits;
    mutable QMutex m_lock;
    QWaitCondition m_changed;
    State m_state = State::Queued;
    int m_waiting = 0;
    FiguresByKey m_figures;
    // The project the work is on, and those the taking thread reads itself.
    std::optional<qint64> m_current;
    QSet<qint64> m_takenOver;
    std::function<void(const QVProjectFiguresWork &work, qint64 key)> m_projectBegun;
};
