#include "model/QVProjectFiguresWork.h"

#include "platform/store/Context.h"

#include <QMutexLocker>

namespace {

// The works of the contexts of this thread (the main thread's documents),
// asked for by the contexts that queued them: a context in another state
// (or another one at the same address) finds its serial or store differ.
QHash<const platform::Context *, std::shared_ptr<QVProjectFiguresWork>> &worksOfContexts()
{
    thread_local QHash<const platform::Context *, std::shared_ptr<QVProjectFiguresWork>> works;
    return works;
}

std::function<void(const QVProjectFiguresWork &, qint64)> &projectBegunHook()
{
    static std::function<void(const QVProjectFiguresWork &, qint64)> hook;
    return hook;
}

} // namespace

QVProjectFiguresWork::QVProjectFiguresWork(std::weak_ptr<platform::PersistentStore> store, quint64 serial,
                                           quint64 outsideCommits)
    : m_store(std::move(store)), m_serial(serial), m_outsideCommits(outsideCommits), m_projectBegun(projectBegunHook())
{
}

bool QVProjectFiguresWork::holdsFor(const platform::Context *context) const
{
    return context && m_serial == context->changeSerial() && context->persistentStore()
        && m_store.lock() == context->persistentStorePointer() && m_outsideCommits == context->outsideCommitsSeen()
        && !context->fileChangedElsewhere();
}

std::shared_ptr<QVProjectFiguresWork> QVProjectFiguresWork::queue(const platform::Context *context)
{
    // Looked at first: the state the context holds is taken then, if it had
    // none yet, so that the work reads the file no earlier than it.
    const quint64 outside = context->outsideCommitsSeen();
    auto work = std::make_shared<QVProjectFiguresWork>(context->persistentStorePointer(), context->changeSerial(),
                                                       outside);
    worksOfContexts().insert(context, work);
    return work;
}

QVProjectFiguresWork::FiguresByKey QVProjectFiguresWork::take(const platform::Context *context,
                                                              const QList<qint64> &keys,
                                                              const std::function<void(qint64 key)> &readHere)
{
    auto &works = worksOfContexts();
    const auto found = context ? works.find(context) : works.end();
    if (found == works.end())
        return {};
    const std::shared_ptr<QVProjectFiguresWork> work = found.value();
    const bool sameState = work->holdsFor(context);
    QMutexLocker lock(&work->m_lock);
    if (work->m_state == State::Queued || !sameState) {
        // Not begun, its queue may be busy for long yet, or held until this
        // thread acts: reading the figures here is quicker than waiting.
        // Figures of another state are no use, however soon they come.
        if (work->m_state == State::Queued)
            work->m_state = State::Ended;
        works.erase(found);
        return {};
    }
    // The projects not yet begun are read here, each while the work goes on
    // with others.
    for (qint64 key : keys) {
        if (key == work->m_current || work->m_figures.contains(key) || work->m_takenOver.contains(key))
            continue;
        work->m_takenOver.insert(key);
        lock.unlock();
        readHere(key);
        lock.relock();
    }
    // The project under way is done soon.
    ++work->m_waiting;
    while (work->m_state == State::Running && work->m_current && keys.contains(*work->m_current))
        work->m_changed.wait(&work->m_lock);
    --work->m_waiting;
    FiguresByKey figures;
    // Those left unfinished by a work that ended are the caller's too.
    for (qint64 key : keys) {
        if (const auto known = work->m_figures.constFind(key); known != work->m_figures.cend())
            figures.insert(key, known.value());
    }
    if (work->m_state == State::Ended)
        worksOfContexts().remove(context);
    return figures;
}

void QVProjectFiguresWork::forget(const platform::Context *context, const QVProjectFiguresWork *work)
{
    auto &works = worksOfContexts();
    const auto found = works.constFind(context);
    if (found != works.cend() && (!work || found.value().get() == work))
        works.erase(found);
}

bool QVProjectFiguresWork::begin()
{
    QMutexLocker lock(&m_lock);
    if (m_state != State::Queued)
        return false;
    m_state = State::Running;
    return true;
}

bool QVProjectFiguresWork::beginProject(qint64 key)
{
    {
        QMutexLocker lock(&m_lock);
        if (m_state != State::Running || m_takenOver.contains(key) || m_figures.contains(key))
            return false;
        m_current = key;
    }
    if (m_projectBegun)
        m_projectBegun(*this, key);
    return true;
}

void QVProjectFiguresWork::finishProject(const QVProject::Figures &figures)
{
    QMutexLocker lock(&m_lock);
    if (!m_current)
        return;
    m_figures.insert(*m_current, figures);
    m_current.reset();
    m_changed.wakeAll();
}

void QVProjectFiguresWork::end()
{
    QMutexLocker lock(&m_lock);
    m_state = State::Ended;
    m_current.reset();
    m_changed.wakeAll();
}

int QVProjectFiguresWork::waiting() const
{
    QMutexLocker lock(&m_lock);
    return m_waiting;
}

void QVProjectFiguresWork::setProjectBegunHookForTesting(
    std::function<void(const QVProjectFiguresWork &work, qint64 key)> hook)
{
    projectBegunHook() = std::move(hook);
}
