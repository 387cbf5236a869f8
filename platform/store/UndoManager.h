#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Records what undoes each change, in groups that nest, with an action name
// for the menu. While an undo runs, what its actions register becomes the
// redo group, and the other way round.
//
// Changes registered outside any group open one implicit group per user
// event, which closes when the event loop next goes idle. Groups that close
// empty are dropped. Notifications go through the default NotificationCenter
// with the undo manager as sender.
class UndoManager {
public:
    static const QString CheckpointNotification;
    static const QString WillUndoChangeNotification;
    static const QString DidUndoChangeNotification;
    static const QString WillRedoChangeNotification;
    static const QString DidRedoChangeNotification;
    static const QString DidOpenUndoGroupNotification;
    static const QString WillCloseUndoGroupNotification;
    static const QString DidCloseUndoGroupNotification;

    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager &) = delete;
    UndoManager &operator=(const UndoManager &) = delete;

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return int(m_open.size()); }
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent) { m_groupsByEvent = groupsByEvent; }
    // Closes the implicit group of the current event now (what the event
    // loop does when it next goes idle).
    void closeEventGroup();

    void disableUndoRegistration() { ++m_disabled; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    // `target` identifies the owner of the action for removeAllActionsWithTarget.
    void registerUndo(const void *target, std::function<void()> action);
    void removeAllActions();
    void removeAllActionsWithTarget(const void *target);

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    // The name of the group being recorded (or, with none open, of the group
    // that undo would undo), and of the group that redo would redo.
    QString undoActionName() const;
    QString redoActionName() const;
    void setActionName(const QString &name);

    // How many top-level groups the undo stack keeps (0: all).
    int levelsOfUndo() const { return m_levels; }
    void setLevelsOfUndo(int levels);

private:
    struct Group;
    void post(const QString &name);
    void closeTopGroup();
    void run(Group &group);
    void trim();
    void openEventGroup();
    void scheduleEventGroupClose();

    std::vector<std::unique_ptr<Group>> m_undoStack;
    std::vector<std::unique_ptr<Group>> m_redoStack;
    std::vector<Group *> m_open; // the open groups, outermost first
    std::unique_ptr<Group> m_openRoot;
    bool m_rootIsImplicit = false;
    bool m_groupsByEvent = true;
    int m_disabled = 0;
    bool m_undoing = false;
    bool m_redoing = false;
    int m_levels = 0;
    QMetaObject::Connection m_idleConnection;
};

} // namespace platform
