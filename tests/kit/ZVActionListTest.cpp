/*
 * Checks whom a ZVActionList tells when inform() walks it, and in which order. Tests register
 * Target objects, or other QObjects, and compare a shared log of "name:sender" entries. A Target
 * can run a callback inside its own call, which lets a test change the list while a pass is still
 * under way.
 */
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include "kit/ZVActionList.h"

namespace {

// A target that records what it was told and can change the list it hears.
class Target : public QObject {
public:
    explicit Target(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) {}

    void clicked(QObject *sender)
    {
        // Logged before the callback runs, so the entries keep the order of the calls whatever the
        // callback does to the list.
        m_log->append(m_name + ":" + (sender ? sender->objectName() : QStringLiteral("-")));
        if (onCall)
            onCall();
    }
    std::function<void()> onCall;

private:
    QString m_name;
    QStringList *m_log;
};

// Has no clicked(), so it stands for a target that cannot answer that selector.
class Other : public QObject {
};

struct ActionListTest : ::testing::Test {
    QStringList log;
    QObject sender;
    ZVActionList list;
    void SetUp() override { sender.setObjectName("S"); }
};

} // namespace

TEST_F(ActionListTest, EmptyListTellsNobody)
{
    list.inform(&sender);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ActionListTest, SamePairTwiceIsToldTwiceButOneActionOnlyOnce)
{
    Target a("a", &log);
    list.addTarget(&a, &Target::clicked);
    list.addTarget(&a, &Target::clicked);
    // Offers the same action object again: the list ignores it, while each addTarget() made an
    // action of its own. Hence a count of 2, not 3.
    list.addAction(list.actions().front());
    EXPECT_EQ(list.count(), 2u);
    list.inform(&sender);
    EXPECT_EQ(log, (QStringList{"a:S", "a:S"}));
}

TEST_F(ActionListTest, TargetsThatDoNotAnswerAreSkipped)
{
    Target a("a", &log);
    Other stranger;
    Target b("b", &log);
    list.addTarget(&a, &Target::clicked);
    list.addTarget(&stranger, ZVAction::selector(&Target::clicked));
    list.addTarget(&stranger, "clicked:");
    // A null target is accepted here and must not stop the pass before b is reached.
    list.addTarget(static_cast<Target *>(nullptr), &Target::clicked);
    list.addTarget(&b, &Target::clicked);
    list.inform(&sender);
    EXPECT_EQ(log, (QStringList{"a:S", "b:S"}));
}

TEST_F(ActionListTest, NamedOperationsGoThroughTheMetaObject)
{
    // A slot found by name; Qt's own classes serve as targets here.
    QTimer timer;
    timer.setInterval(100000);
    list.addTarget(&timer, "start");
    list.inform(&sender);
    EXPECT_TRUE(timer.isActive());
}

TEST_F(ActionListTest, DestroyedTargetStaysAndDoesNothing)
{
    auto *a = new Target("a", &log);
    list.addTarget(a, &Target::clicked);
    delete a;
    list.inform(&sender);
    EXPECT_EQ(list.count(), 1u);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ActionListTest, ReentrancyReadsTheLengthBeforeEveryStep)
{
    Target a("a", &log), b("b", &log), c("c", &log), late("late", &log);
    // Appended during the pass: told in the same pass.
    a.onCall = [&] { list.addTarget(&late, &Target::clicked); a.onCall = nullptr; };
    list.addTarget(&a, &Target::clicked);
    list.addTarget(&b, &Target::clicked);
    // The list has two entries when the pass begins; a appends a third, and position 2 is still
    // reached.
    list.inform(&sender);
    EXPECT_EQ(log, (QStringList{"a:S", "b:S", "late:S"}));

    // Removing itself (at the current position) skips the one that moves in.
    log.clear();
    list.clearActions();
    auto first = ZVAction::actionFromTarget(&a, &Target::clicked);
    ZVAction *firstAction = first.get();
    a.onCall = [&] { list.removeAction(firstAction); };
    list.addAction(first);
    list.addTarget(&b, &Target::clicked);
    list.addTarget(&c, &Target::clicked);
    first.reset(); // the list holds it alone; it lives until its own call returns
    // At position 0 the list a, b, c becomes b, c. The pass goes on at position 1, which is now c,
    // so b is missed.
    list.inform(&sender);
    EXPECT_EQ(log, (QStringList{"a:S", "c:S"}));

    // A clear ends the pass; actions added after it at passed positions wait.
    log.clear();
    list.clearActions();
    a.onCall = [&] {
        list.clearActions();
        list.addTarget(&c, &Target::clicked);
    };
    list.addTarget(&a, &Target::clicked);
    list.addTarget(&b, &Target::clicked);
    // After a's call the list holds only c, at position 0. Position 1 is past the end, so c waits
    // for the next pass.
    list.inform(&sender);
    EXPECT_EQ(log, (QStringList{"a:S"}));
    a.onCall = nullptr;
    log.clear();
    list.inform(&sender);
    EXPECT_EQ(log, (QStringList{"c:S"}));
}

TEST_F(ActionListTest, CopyShareMissingActionsInOrder)
{
    Target a("a", &log), b("b", &log);
    ZVActionList other;
    list.addTarget(&a, &Target::clicked);
    list.addTarget(&b, &Target::clicked);
    // The destination already holds b's action, so only a's is missing and goes behind it.
    other.addAction(list.actions()[1]);
    list.copyActionsTo(&other);
    ASSERT_EQ(other.count(), 2u);
    EXPECT_EQ(other.actions()[0], list.actions()[1]);
    EXPECT_EQ(other.actions()[1], list.actions()[0]) << "shared, not copied";
    list.copyActionsTo(nullptr);
    EXPECT_EQ(list.count(), 2u);
}
