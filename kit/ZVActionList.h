#pragma once

#include "kit/ZVAction.h"

#include <memory>
#include <vector>

// The event mechanism of every control: an ordered list of actions that the
// control tells, in the order they were added, with itself as the sender.
//
// Deliberately not a Qt signal: telling the list re-reads its length before
// every step, so an action appended during a pass is told in that pass, a
// removal at or before the current position skips the action that moves into
// it, and a clear ends the pass. Qt's emit works on a snapshot instead.
//
// An action may destroy the list's owner, and with it the list (a row that
// deletes itself from its own click handler): the pass then ends at once and
// tells nobody else.
class ZVActionList {
public:
    ZVActionList() = default;
    ~ZVActionList();
    ZVActionList(const ZVActionList &) = delete;
    ZVActionList &operator=(const ZVActionList &) = delete;

    static std::unique_ptr<ZVActionList> list() { return std::make_unique<ZVActionList>(); }

    // Always appends a new action, so a pair added twice is told twice.
    void addTarget(QObject *target, const char *selector);
    void addTarget(QObject *target, ZVAction::Selector selector);
    template <class T, class S>
    void addTarget(T *target, void (T::*method)(S *))
    {
        addAction(ZVAction::actionFromTarget(target, method));
    }

    // Appends the action unless this very action object is already here.
    void addAction(const std::shared_ptr<ZVAction> &action);
    void removeAction(const ZVAction *action);
    void clearActions();

    void inform(QObject *sender);

    // Appends to `other`, in this list's order, the action objects it does
    // not hold yet; the objects are shared, not copied.
    void copyActionsTo(ZVActionList *other) const;

    const std::vector<std::shared_ptr<ZVAction>> &actions() const { return m_actions; }
    std::size_t count() const { return m_actions.size(); }
    bool contains(const ZVAction *action) const;

private:
    std::vector<std::shared_ptr<ZVAction>> m_actions;
    // The innermost pass running on this list, told when the list goes away.
    bool *m_passAlive = nullptr;
};
