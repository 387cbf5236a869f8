/*
 * Keeps undo and redo as two stacks of groups, each group a tree of callbacks that reverse one
 * user step. A registered callback goes into the innermost open group; when the outermost group
 * closes, it moves to a stack as one step. Undoing runs a step backwards inside a fresh group, so
 * whatever its callbacks register becomes the redo step, and redoing does the reverse. A change
 * registered with no group open can open one implicitly, which closes when the event loop is about
 * to wait.
 */
#include "platform/store/UndoManager.h"

#include "platform/foundation/NotificationCenter.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <variant>

namespace platform {

const QString UndoManager::CheckpointNotification = QStringLiteral("UndoManagerCheckpointNotification");
const QString UndoManager::WillUndoChangeNotification = QStringLiteral("UndoManagerWillUndoChangeNotification");
const QString UndoManager::DidUndoChangeNotification = QStringLiteral("UndoManagerDidUndoChangeNotification");
const QString UndoManager::WillRedoChangeNotification = QStringLiteral("UndoManagerWillRedoChangeNotification");
const QString UndoManager::DidRedoChangeNotification = QStringLiteral("UndoManagerDidRedoChangeNotification");
const QString UndoManager::DidOpenUndoGroupNotification = QStringLiteral("UndoManagerDidOpenUndoGroupNotification");
const QString UndoManager::WillCloseUndoGroupNotification = QStringLiteral("UndoManagerWillCloseUndoGroupNotification");
const QString UndoManager::DidCloseUndoGroupNotification = QStringLiteral("UndoManagerDidCloseUndoGroupNotification");

// One undo step, or a part of one. Entries stay in registration order, and a parent owns its
// nested groups.
struct UndoManager::Group {
    struct Action {
        // Serves only as an identity to compare; it is not dereferenced.
        const void *target;
        std::function<void()> run;
    };
    QString name;
    std::vector<std::variant<Action, std::unique_ptr<Group>>> entries;

    bool isEmpty() const { return entries.empty(); }
    // Nested groups left empty by the removal go too, so an empty parent can be recognised by its
    // entries alone.
    void removeTarget(const void *target)
    {
        std::erase_if(entries, [target](auto &entry) {
            if (auto *action = std::get_if<Action>(&entry))
                return action->target == target;
            auto &group = std::get<std::unique_ptr<Group>>(entry);
            group->removeTarget(target);
            return group->isEmpty();
        });
    }
};

UndoManager::UndoManager() = default;

UndoManager::~UndoManager()
{
    // The connected lambda captures this, so it must not outlive the manager.
    QObject::disconnect(m_idleConnection);
}

void UndoManager::post(const QString &name)
{
    NotificationCenter::defaultCenter().postNotificationName(name, this);
}

// The checkpoint comes before m_open is examined, so pending changes an observer registers land
// outside the new group, and an event group they open becomes its parent. m_openRoot owns the
// outermost group; m_open holds plain pointers, innermost last.
void UndoManager::beginUndoGrouping()
{
    post(CheckpointNotification);
    if (m_open.empty()) {
        m_openRoot = std::make_unique<Group>();
        m_rootIsImplicit = false;
        m_open.push_back(m_openRoot.get());
    } else {
        auto nested = std::make_unique<Group>();
        Group *raw = nested.get();
        m_open.back()->entries.emplace_back(std::move(nested));
        m_open.push_back(raw);
    }
    post(DidOpenUndoGroupNotification);
}

void UndoManager::endUndoGrouping()
{
    if (m_open.empty()) {
        qWarning("UndoManager: endUndoGrouping without an open group");
        return;
    }
    // Posted while the group is still open, so changes registered in answer still belong to it.
    post(CheckpointNotification);
    post(WillCloseUndoGroupNotification);
    Group *closing = m_open.back();
    m_open.pop_back();
    if (m_open.empty()) {
        closeTopGroup();
    } else if (closing->isEmpty()) {
        // While a nested group is open, registrations go into it and not its parent, so it is the
        // parent's last entry.
        m_open.back()->entries.pop_back();
    }
    post(DidCloseUndoGroupNotification);
}

// Chooses the stack: what is registered during an undo becomes a redo step, while ordinary changes
// and those made during a redo become undo steps. An empty group leaves no step behind.
void UndoManager::closeTopGroup()
{
    std::unique_ptr<Group> group = std::move(m_openRoot);
    m_rootIsImplicit = false;
    if (!group || group->isEmpty())
        return;
    if (m_undoing) {
        m_redoStack.push_back(std::move(group));
    } else {
        m_undoStack.push_back(std::move(group));
        trim();
    }
}

// Works once per scheduling. It closes the implicit group only when nothing is nested in it, so an
// explicit group is not ended on its owner's behalf.
void UndoManager::closeEventGroup()
{
    QObject::disconnect(m_idleConnection);
    m_idleConnection = QMetaObject::Connection();
    if (m_open.size() == 1 && m_rootIsImplicit)
        endUndoGrouping();
}

void UndoManager::openEventGroup()
{
    // No checkpoint here, unlike an explicit group: the change being
    // registered is still under way, and processing pending changes now
    // would run delete rules and their own registrations in the middle of
    // it. Those registrations would open the event's group first, and this
    // one would then nest inside it, never to close. The pending changes are
    // processed when the group closes, so they still land in it.
    m_openRoot = std::make_unique<Group>();
    m_rootIsImplicit = true;
    m_open.push_back(m_openRoot.get());
    post(DidOpenUndoGroupNotification);
    scheduleEventGroupClose();
}

void UndoManager::scheduleEventGroupClose()
{
    QObject::disconnect(m_idleConnection);
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    // Without a dispatcher the implicit group stays open until something else closes it, as undo()
    // does.
    if (!dispatcher)
        return;
    // aboutToBlock comes when the loop has run out of work, so changes made until then form one
    // step. The direct connection closes the group within the signal, before the thread sleeps.
    m_idleConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                                        [this] { closeEventGroup(); }, Qt::DirectConnection);
}

void UndoManager::enableUndoRegistration()
{
    // Disabling is counted, so registration resumes only when each disable has been matched.
    if (m_disabled == 0) {
        qWarning("UndoManager: enableUndoRegistration without a matching disable");
        return;
    }
    --m_disabled;
}

// Outside an undo or redo a registration clears the redo stack. During an undo that stack is being
// built, and during a redo its remaining steps are still wanted, so both flags hold the clearing
// back.
void UndoManager::registerUndo(const void *target, std::function<void()> action)
{
    if (m_disabled > 0 || !action)
        return;
    if (m_open.empty()) {
        if (!m_groupsByEvent) {
            qWarning("UndoManager: a change registered outside any group was dropped");
            return;
        }
        openEventGroup();
    }
    // A new change makes what was undone unreachable.
    if (!m_undoing && !m_redoing)
        m_redoStack.clear();
    m_open.back()->entries.emplace_back(Group::Action{target, std::move(action)});
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    // These pointers lead into the tree m_openRoot owns, so they go first.
    m_open.clear();
    m_openRoot.reset();
    m_rootIsImplicit = false;
    m_disabled = 0;
    QObject::disconnect(m_idleConnection);
}

void UndoManager::removeAllActionsWithTarget(const void *target)
{
    for (auto *stack : {&m_undoStack, &m_redoStack}) {
        for (auto &group : *stack)
            group->removeTarget(target);
        // A step left with no actions would make canUndo() true and then undo nothing.
        std::erase_if(*stack, [](const std::unique_ptr<Group> &g) { return g->isEmpty(); });
    }
    if (m_openRoot)
        m_openRoot->removeTarget(target);
}

bool UndoManager::canUndo() const
{
    // The implicit open group counts because undo() closes it first, making it the newest step.
    return !m_undoStack.empty() || (m_open.size() == 1 && m_rootIsImplicit && !m_openRoot->isEmpty());
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

// Newest first, since later changes may rest on earlier ones: entries A, B, C run as C, B, A, with
// a nested group reversed in its own place.
void UndoManager::run(Group &group)
{
    for (auto it = group.entries.rbegin(); it != group.entries.rend(); ++it) {
        if (auto *action = std::get_if<Group::Action>(&*it))
            action->run();
        else
            run(*std::get<std::unique_ptr<Group>>(*it));
    }
}

void UndoManager::undo()
{
    if (m_open.size() == 1 && m_rootIsImplicit)
        endUndoGrouping();
    if (!m_open.empty()) {
        qWarning("UndoManager: undo with an open group");
        return;
    }
    post(CheckpointNotification);
    if (m_undoStack.empty())
        return;
    post(WillUndoChangeNotification);
    // Taken off the stack before it runs, so callbacks that change the stacks cannot destroy the
    // group being run.
    std::unique_ptr<Group> group = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    // Must stay set until endUndoGrouping() returns, because closeTopGroup() reads it to send the
    // new group to the redo stack.
    m_undoing = true;
    beginUndoGrouping();
    m_openRoot->name = group->name;
    run(*group);
    endUndoGrouping();
    m_undoing = false;
    post(DidUndoChangeNotification);
}

// Unlike undo(), this does not close the event's group but refuses while it is open; the change
// that opened it has cleared the redo stack anyway.
void UndoManager::redo()
{
    if (!m_open.empty()) {
        qWarning("UndoManager: redo with an open group");
        return;
    }
    post(CheckpointNotification);
    if (m_redoStack.empty())
        return;
    post(WillRedoChangeNotification);
    std::unique_ptr<Group> group = std::move(m_redoStack.back());
    m_redoStack.pop_back();
    m_redoing = true;
    beginUndoGrouping();
    // The name travels with the step, so it reads the same after moving between the stacks.
    m_openRoot->name = group->name;
    run(*group);
    endUndoGrouping();
    m_redoing = false;
    post(DidRedoChangeNotification);
}

// During an undo or redo the open group only collects the reverse actions, so the name comes from
// the stack instead.
QString UndoManager::undoActionName() const
{
    if (m_openRoot && !m_undoing && !m_redoing)
        return m_openRoot->name;
    return m_undoStack.empty() ? QString() : m_undoStack.back()->name;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back()->name;
}

// Names the whole step, even from inside a nested group. With no group open it renames the newest
// undo step.
void UndoManager::setActionName(const QString &name)
{
    if (m_openRoot)
        m_openRoot->name = name;
    else if (!m_undoStack.empty())
        m_undoStack.back()->name = name;
}

// Zero means no limit, and negative values count as zero. A lower limit takes effect at once.
void UndoManager::setLevelsOfUndo(int levels)
{
    m_levels = std::max(0, levels);
    trim();
}

void UndoManager::trim()
{
    // The oldest steps are at the front: with five steps and a limit of 3, the first two go.
    if (m_levels > 0 && int(m_undoStack.size()) > m_levels)
        m_undoStack.erase(m_undoStack.begin(), m_undoStack.begin() + (int(m_undoStack.size()) - m_levels));
}

} // namespace platform
