#include "TestModel.h"

#include "platform/foundation/Date.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/UndoManager.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace platform;
using namespace storetest;

namespace {

QStringList g_warnings;

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
}

// Collects the warnings of one scope.
struct WarningRecorder {
    QtMessageHandler previous;
    WarningRecorder() : previous(qInstallMessageHandler(recordWarning)) { g_warnings.clear(); }
    ~WarningRecorder() { qInstallMessageHandler(previous); }
};

ObjectList invoices(Context &c)
{
    return c.executeFetchRequest(FetchRequest(QStringLiteral("Invoice")));
}

} // namespace

// An undo sets off more than its own actions: the objects it restores wake
// and may fill in what it took away, delete rules run on what it removed,
// inverses follow. All of that is part of the one step, and redo must find
// it in its group: left for after the group closed, it would be dropped
// (no event groups) or become a stray step of its own that also throws the
// redo away (event groups).
class UndoStep : public ::testing::TestWithParam<bool> {};

TEST_P(UndoStep, EverythingAnUndoSetsOffStaysInItsGroup)
{
    TestStore t;
    UndoManager *undo = t.context->undoManager();
    ASSERT_NE(undo, nullptr);
    undo->setGroupsByEvent(GetParam());
    undo->disableUndoRegistration();
    ManagedObject *client = t.insert(QStringLiteral("Client"));
    t.context->processPendingChanges();
    undo->enableUndoRegistration();
    ASSERT_FALSE(undo->canUndo());

    undo->beginUndoGrouping();
    undo->setActionName(QStringLiteral("Paste"));
    auto *inv = static_cast<TestInvoice *>(t.insert(QStringLiteral("Invoice")));
    inv->onSnapshotEvents = [](TestInvoice *self, unsigned) {
        // Quietly, like a line taking its date back after an undo.
        if (!self->valueForKey(QStringLiteral("date")).isValid())
            self->setPrimitiveValueForKey(QVariant::fromValue(Date(2000.0)), QStringLiteral("date"));
    };
    inv->setValueForKey(QStringLiteral("A"), QStringLiteral("identification"));
    inv->setRelatedObject(client, QStringLiteral("client"));
    ManagedObject *timer = t.insert(QStringLiteral("Timer"));
    timer->setValueForKey(qint64(90), QStringLiteral("seconds"));
    timer->setRelatedObject(inv, QStringLiteral("invoice"));
    undo->endUndoGrouping();
    ASSERT_EQ(invoices(*t.context), ObjectList{inv});

    {
        WarningRecorder warnings;
        undo->undo();
        t.context->processPendingChanges();
        undo->closeEventGroup();
        EXPECT_TRUE(g_warnings.isEmpty()) << qPrintable(g_warnings.join(QLatin1Char('\n')));
    }
    EXPECT_TRUE(inv->snapshotEvents & ManagedObject::UndoInsertion);
    EXPECT_TRUE(invoices(*t.context).isEmpty());
    EXPECT_TRUE(client->relatedObjects(QStringLiteral("invoices")).isEmpty());
    EXPECT_FALSE(undo->canUndo());
    ASSERT_TRUE(undo->canRedo());
    EXPECT_EQ(undo->redoActionName(), QStringLiteral("Paste"));

    {
        WarningRecorder warnings;
        undo->redo();
        t.context->processPendingChanges();
        undo->closeEventGroup();
        EXPECT_TRUE(g_warnings.isEmpty()) << qPrintable(g_warnings.join(QLatin1Char('\n')));
    }
    EXPECT_EQ(invoices(*t.context), ObjectList{inv});
    EXPECT_EQ(inv->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("A"));
    EXPECT_EQ(client->relatedObjects(QStringLiteral("invoices")), ObjectList{inv});
    EXPECT_EQ(inv->relatedObjects(QStringLiteral("items")), ObjectList{timer});
    EXPECT_FALSE(undo->canRedo());
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Paste"));

    // And the step undoes whole once more.
    {
        WarningRecorder warnings;
        undo->undo();
        t.context->processPendingChanges();
        undo->closeEventGroup();
        EXPECT_TRUE(g_warnings.isEmpty()) << qPrintable(g_warnings.join(QLatin1Char('\n')));
    }
    EXPECT_TRUE(invoices(*t.context).isEmpty());
    EXPECT_FALSE(undo->canUndo());
    EXPECT_TRUE(undo->canRedo());
}

INSTANTIATE_TEST_SUITE_P(GroupsByEvent, UndoStep, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "ByEvent" : "Explicit"; });
