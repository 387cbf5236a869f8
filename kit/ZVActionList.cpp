#include "kit/ZVActionList.h"

#include <algorithm>

ZVActionList::~ZVActionList()
{
    if (m_passAlive)
        *m_passAlive = false;
}

void ZVActionList::addTarget(QObject *target, const char *selector)
{
    addAction(ZVAction::actionFromTarget(target, selector));
}

void ZVActionList::addTarget(QObject *target, ZVAction::Selector selector)
{
    addAction(ZVAction::actionFromTarget(target, std::move(selector)));
}

bool ZVActionList::contains(const ZVAction *action) const
{
    return std::any_of(m_actions.begin(), m_actions.end(),
                       [action](const std::shared_ptr<ZVAction> &a) { return a.get() == action; });
}

void ZVActionList::addAction(const std::shared_ptr<ZVAction> &action)
{
    if (!action || contains(action.get()))
        return;
    m_actions.push_back(action);
}

void ZVActionList::removeAction(const ZVAction *action)
{
    auto it = std::find_if(m_actions.begin(), m_actions.end(),
                           [action](const std::shared_ptr<ZVAction> &a) { return a.get() == action; });
    if (it != m_actions.end())
        m_actions.erase(it);
}

void ZVActionList::clearActions()
{
    m_actions.clear();
}

void ZVActionList::inform(QObject *sender)
{
    // By position, reading the length again before each step; the action is
    // held for its whole call so that it may remove itself. The flag lives on
    // this stack frame, so it can still be read after the list is gone; an
    // outer pass on the same list learns of the end from the inner one.
    bool alive = true;
    bool *const outer = m_passAlive;
    m_passAlive = &alive;
    for (std::size_t i = 0; i < m_actions.size(); ++i) {
        const std::shared_ptr<ZVAction> action = m_actions[i];
        action->inform(sender);
        if (!alive) {
            if (outer)
                *outer = false;
            return;
        }
    }
    m_passAlive = outer;
}

void ZVActionList::copyActionsTo(ZVActionList *other) const
{
    if (!other || other == this)
        return;
    for (const auto &action : m_actions)
        other->addAction(action);
}
