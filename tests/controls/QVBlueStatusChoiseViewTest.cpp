// The blue status strip: the status shown, clicks and the Overdue segment.
#include <QImage>
#include <gtest/gtest.h>

#include "controls/QVBlueStatusChoiseView.h"
#include "kit/ZVAction.h"
#include "kit/ZVButton.h"
#include "platform/ui/Window.h"

namespace {

// Counts the runs of an action list. The action holds a pointer to this object, so it must outlive
// the last run.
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

// The order is Draft, Paid, Sent, Overdue, which is not the order of the status numbers: 2 is Sent
// and 3 is Paid. Status 2 therefore sets the third entry.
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
    // Only 1 to 3 are stored as given; 4, 0 and -1 all end as 1. Overdue has no number of its own,
    // so its entry is false in every row.
    const Case cases[] = {
        {1, 1, {true, false, false, false}}, {2, 2, {false, false, true, false}},
        {3, 3, {false, true, false, false}}, {4, 1, {true, false, false, false}},
        {0, 1, {true, false, false, false}}, {-1, 1, {true, false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        QVBlueStatusChoiseView strip(QRectF(0, 0, 309, 21));
        Told told(strip.changedActions());
        // Starting from 3 tells a fallback from a refusal: if a bad value such as 4 were merely
        // ignored, the status would still be 3 and not 1.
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
    // A click on Overdue has to leave three things alone: the stored status, the count of runs and
    // the button's raised state.
    strip.overdueClicked(strip.overdue());
    EXPECT_EQ(strip.status(), 3);
    EXPECT_EQ(told.count, 1);
    EXPECT_FALSE(strip.overdue()->buttonDown());
    strip.draftClicked(strip.draft());
    EXPECT_EQ(strip.status(), 1);
    EXPECT_EQ(told.count, 2);
}

// The strip's picture: the segment of the status is drawn pressed in (darker
// than the others) and every segment carries its white title.
TEST(QVBlueStatusChoiseViewTest, ThePictureShowsTheStatusSegmentPressedIn)
{
    // When the variable is set, each picture is also saved there, for example as status-2.png. No
    // check depends on it.
    const QString folder = qEnvironmentVariable("BILLWRIGHT_RENDER_DIR");
    for (const qint64 status : {1, 2, 3}) {
        SCOPED_TRACE(status);
        platform::Window window(QRectF(0, 0, 309, 21));
        auto *strip = new QVBlueStatusChoiseView(QRectF(0, 0, 309, 21));
        window.setContentView(strip);
        strip->setStatus(status);
        // At scale 2 the 309 by 21 points become 618 by 42 pixels, which is why every coordinate
        // below is doubled before a pixel is read.
        const QImage image = strip->imageOfBounds(2.0);
        ASSERT_EQ(image.size(), QSize(618, 42));
        if (!folder.isEmpty())
            image.save(folder + QStringLiteral("/status-%1.png").arg(status));
        // Status 3 is matched with Paid and 2 with Sent, so the pairs do not follow the order of
        // the segments in the strip.
        const ZVButton *down = status == 3 ? strip->paid() : status == 2 ? strip->sent() : strip->draft();
        for (const ZVButton *segment : {strip->draft(), strip->paid(), strip->sent(), strip->overdue()}) {
            const QRectF f = segment->frame();
            // Left of the centred title, halfway down: the face of the segment.
            const QColor face = image.pixelColor(int((f.x() + 4) * 2), int(f.center().y() * 2));
            // The limits leave a gap: a face with a lightness from 100 to 120 fails either way, so
            // pressed and raised segments must differ clearly.
            if (segment == down)
                EXPECT_LT(face.lightness(), 100) << f.x();
            else
                EXPECT_GT(face.lightness(), 120) << f.x();
            // Counting light pixels over the whole segment shows that a title is there without
            // tying the test to the exact shapes of a font.
            int white = 0;
            for (int y = int(f.top() * 2); y < int(f.bottom() * 2); ++y)
                for (int x = int(f.left() * 2); x < int(f.right() * 2); ++x)
                    white += image.pixelColor(x, y).lightness() > 220 ? 1 : 0;
            EXPECT_GT(white, 30) << "the title of the segment at " << f.x();
        }
    }
}

} // namespace
