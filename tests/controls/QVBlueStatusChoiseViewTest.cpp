// The blue status strip: the status shown, clicks and the Overdue segment.
#include <gtest/gtest.h>

#include "controls/QVBlueStatusChoiseView.h"
#include "kit/ZVAction.h"
#include "kit/ZVButton.h"
#include "platform/ui/Window.h"

namespace {

struct Told {
    explicit Told(ZVActionList *list)
    {
        list->addAction(std::make_shared<ZVAction>(&receiver, ZVAction::Selector{"told", [this](QObject *, QObject *) {
                                                                                     ++count;
                                                                                     return true;
                                                                                 }}));
    }
    QObject receiver;
    int count = 0;
};

QList<bool> downs(const QVBlueStatusChoiseView &strip)
{
    return {strip.draft()->buttonDown(), strip.paid()->buttonDown(), strip.sent()->buttonDown(),
            strip.overdue()->buttonDown()};
}

TEST(QVBlueStatusChoiseViewTest, SetStatusShowsItsSegmentAndTellsNobody)
{
    struct Case {
        qint64 given;
        qint64 stored;
        QList<bool> down; // Draft, Paid, Sent, Overdue
    };
    const Case cases[] = {
        {1, 1, {true, false, false, false}}, {2, 2, {false, false, true, false}},
        {3, 3, {false, true, false, false}}, {4, 1, {true, false, false, false}},
        {0, 1, {true, false, false, false}}, {-1, 1, {true, false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        QVBlueStatusChoiseView strip(QRectF(0, 0, 309, 21));
        Told told(strip.changedActions());
        strip.setStatus(3);
        strip.setStatus(c.given);
        EXPECT_EQ(strip.status(), c.stored);
        EXPECT_EQ(downs(strip), c.down);
        EXPECT_EQ(told.count, 0);
    }
}

TEST(QVBlueStatusChoiseViewTest, ClicksRecordTheirStatusAndOverdueNothing)
{
    QVBlueStatusChoiseView strip(QRectF(0, 0, 309, 21));
    Told told(strip.changedActions());
    strip.setStatus(2);
    strip.paidClicked(strip.paid());
    EXPECT_EQ(strip.status(), 3);
    EXPECT_FALSE(strip.sent()->buttonDown());
    EXPECT_EQ(told.count, 1);
    strip.overdueClicked(strip.overdue());
    EXPECT_EQ(strip.status(), 3);
    EXPECT_EQ(told.count, 1);
    EXPECT_FALSE(strip.overdue()->buttonDown());
    strip.draftClicked(strip.draft());
    EXPECT_EQ(strip.status(), 1);
    EXPECT_EQ(told.count, 2);
}

TEST(QVBlueStatusChoiseViewTest, Rendering)
{
    platform::Window window(QRectF(0, 0, 309, 21));
    auto *strip = new QVBlueStatusChoiseView(QRectF(0, 0, 309, 21));
    window.setContentView(strip);
    strip->setStatus(2);
    const QString dir = qEnvironmentVariable("BILLWRIGHT_RENDER_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set BILLWRIGHT_RENDER_DIR to keep the picture";
    ASSERT_TRUE(window.grab().save(dir + QStringLiteral("/status.png")));
}

} // namespace
