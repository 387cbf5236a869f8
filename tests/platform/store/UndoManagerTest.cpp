#include "platform/foundation/NotificationCenter.h"
#include "platform/store/UndoManager.h"

#include <QStringList>
#include <gtest/gtest.h>

using platform::NotificationCenter;
using platform::UndoManager;

namespace {

// A value whose every change registers its own undo, as the store's changes do.
struct Value {
    UndoManager &undo;
    int value = 0;
    void set(int v)
    {
        const int old = value;
        value = v;
        undo.registerUndo(this, [this, old] { set(old); });
    }
};

} // namespace

TEST(UndoManager, NamedGroupsNestAndUndoRedoAsOne)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Value v{undo};
    undo.beginUndoGrouping();
    undo.setActionName(QStringLiteral("Outer"));
    v.set(1);
    undo.beginUndoGrouping();
    // A nested group keeps the outer name when asked only to fill an empty one.
    if (undo.undoActionName().isEmpty())
        undo.setActionName(QStringLiteral("Inner"));
    v.set(2);
    undo.endUndoGrouping();
    undo.beginUndoGrouping(); // empty: dropped
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Outer"));
    undo.beginUndoGrouping(); // an empty top-level group leaves no trace
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Outer"));

    QStringList seen;
    auto token = NotificationCenter::defaultCenter().addObserver(QString(), &undo, [&](const platform::Notification &n) {
        if (n.name.contains(QLatin1String("Did")) && !n.name.contains(QLatin1String("Group")))
            seen.append(n.name);
    });
    bool wasUndoing = false;
    undo.registerUndo(nullptr, [] {}); // dropped: no group and no grouping by event
    undo.undo();
    EXPECT_EQ(v.value, 0);
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Outer"));
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(v.value, 2);
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(seen, (QStringList{UndoManager::DidUndoChangeNotification, UndoManager::DidRedoChangeNotification}));
    undo.beginUndoGrouping();
    undo.registerUndo(nullptr, [&] { wasUndoing = undo.isUndoing(); });
    undo.endUndoGrouping();
    undo.undo();
    EXPECT_TRUE(wasUndoing);
    EXPECT_FALSE(undo.isUndoing());
}

TEST(UndoManager, RegistrationCanBeSwitchedOffInNestedPairs)
{
    UndoManager undo;
    Value v{undo};
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    v.set(1);
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    v.set(2);
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.groupingLevel(), 0);

    // Outside any group a change opens the implicit group of the event.
    v.set(3);
    EXPECT_EQ(undo.groupingLevel(), 1);
    undo.closeEventGroup();
    EXPECT_EQ(undo.groupingLevel(), 0);
    undo.undo();
    EXPECT_EQ(v.value, 2);
    // A new change makes the redo stack unreachable.
    v.set(4);
    undo.closeEventGroup();
    EXPECT_FALSE(undo.canRedo());
    undo.removeAllActionsWithTarget(&v);
    EXPECT_FALSE(undo.canUndo());
}
