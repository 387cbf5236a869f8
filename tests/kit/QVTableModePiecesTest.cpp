/*
 * Checks the row that shows or hides archived entries and the picture that follows the pointer
 * during a drag. The archive line is driven through its setters, through simulated mouse events in
 * a real window and by rendering it to an image whose pixels are read back. The drag picture is
 * measured by rebuilding the badge geometry from the same font and comparing sizes, then sampling
 * single pixels. Clicks report through an action list to a counter on the stack, so the window has
 * to go before that counter does.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../platform/ui/UiTestSupport.h"
#include "kit/QVDragImage.h"
#include "kit/QVFlippedView.h"
#include "kit/QVTableViewArchiveLine.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Window.h"

using platform::Image;

namespace {

// Keeps the senders in order rather than a bare count, so a test can tell who reported as well as
// how often.
class Counter : public QObject {
public:
    void heard(QObject *sender) { senders.append(sender); }
    QList<QObject *> senders;
};

// Asks only for an opaque colour dominated by blue, not an exact shade, so shading inside the
// badge does not matter.
bool isBluish(const QColor &c)
{
    return c.alpha() == 255 && c.blue() > c.red() + 30 && c.blue() > 150;
}

} // namespace

TEST(TableArchiveLine, ShowsItsStateAndNumber)
{
    QVTableViewArchiveLine line(QRectF(0, 0, 300, 22));
    EXPECT_FALSE(line.expanded());
    EXPECT_EQ(line.count(), 0);
    EXPECT_EQ(line.text(), QStringLiteral("Show Archived (0)"));
    line.setCount(12);
    line.setExpanded(true);
    EXPECT_EQ(line.text(), QStringLiteral("Hide Archived (12)"));
    const QImage drawn = line.imageOfBounds();
    EXPECT_EQ(drawn.pixelColor(150, 0), QColor(214, 222, 233)) << "the line along the top";
    // Row 10 lies in the middle of the 22 point high line, clear of the top line at row 0 and, at
    // x 150, far from the triangle.
    EXPECT_EQ(drawn.pixelColor(150, 10).alpha(), 0) << "no background without a colour";
    line.setBackgroundColor(platform::Color::white());
    EXPECT_EQ(line.imageOfBounds().pixelColor(150, 10), QColor(Qt::white));
}

TEST(TableArchiveLine, EveryPressTogglesOnceAndARightClickNothing)
{
    platform::Window *window = uitest::makeWindow(300, 100);
    auto *line = new QVTableViewArchiveLine(QRectF(0, 0, 300, 22));
    window->setContentView(new QVFlippedView(QRectF(0, 0, 300, 100)));
    window->contentView()->addSubview(line);
    Counter heard;
    line->changeActions()->addTarget(&heard, &Counter::heard);
    line->setExpanded(true);
    line->setCount(3);
    EXPECT_TRUE(heard.senders.isEmpty()) << "setting the state tells nobody";
    uitest::press(window, QPointF(40, 10));
    EXPECT_FALSE(line->expanded()) << "the state changes on the press";
    // The line ends at y 22, so this release is well outside it. The toggle has already happened
    // on the press and must neither be undone nor repeated.
    uitest::release(window, QPointF(250, 90)); // released far away
    uitest::click(window, QPointF(40, 10));
    EXPECT_TRUE(line->expanded());
    // The state went from true to false to true, one report for each left press, with the line
    // itself as the sender.
    EXPECT_EQ(heard.senders, (QList<QObject *>{line, line}));
    uitest::press(window, QPointF(40, 10), Qt::RightButton);
    uitest::release(window, QPointF(40, 10), Qt::RightButton);
    EXPECT_TRUE(line->expanded());
    EXPECT_EQ(heard.senders.size(), 2);
    // The action list still points at the counter, which is destroyed only when the test returns,
    // after the window and its line.
    delete window;
}

TEST(TableArchiveLine, TheTrianglePointsRightOrDown)
{
    QVTableViewArchiveLine line(QRectF(0, 0, 300, 22));
    // Counts drawn pixels by opacity, not by darkness. That works because no background colour is
    // set, so whatever is not painted stays transparent. The bounds of a QRect are inclusive,
    // hence the <= in both loops.
    const auto darkIn = [](const QImage &image, const QRect &area) {
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += image.pixelColor(x, y).alpha() > 128;
        return dark;
    };
    const QImage right = line.imageOfBounds();
    EXPECT_GT(darkIn(right, QRect(23, 6, 9, 9)), 10);
    // Starts at y 2 to stay clear of the line along the top, which would otherwise be counted.
    EXPECT_EQ(darkIn(right, QRect(0, 2, 20, 18)), 0) << "nothing left of the triangle";
    line.setExpanded(true);
    EXPECT_GT(darkIn(line.imageOfBounds(), QRect(22, 7, 9, 9)), 10);
}

TEST(DragImage, PaperWithACountBadgeAtItsLowerRight)
{
    const Image paper = Image::named(QStringLiteral("dragPaper.png"));
    ASSERT_TRUE(paper.isValid());
    const double w = paper.size().width();
    const double h = paper.size().height();
    // Zero and a negative number have to give a well-formed badge too. The eight digit count makes
    // the text wider than the round minimum.
    for (qint64 count : {qint64(0), qint64(-3), qint64(2), qint64(12345678)}) {
        SCOPED_TRACE(count);
        const QSizeF text = ZVConvert::attributedStringFromString(QString::number(count),
                                                                  ZVFonts::myriadProBoldWithSize(10),
                                                                  platform::Color::white(),
                                                                  platform::TextAlignment::Center)
                                .size();
        // For a text 12 points high r is 8, so the badge is at least 16 wide. The picture is then
        // w + 16 - 8 + 6, or 14 points wider than the paper, and h + 12 + 4 - 8 + 6, or 14 points
        // higher.
        const double r = std::round(float(text.height() / 2 + 2));
        const double badgeWidth = std::max(text.width() + 4, 2 * r);
        const Image image = QVDragImage::createDragImage(count);
        EXPECT_DOUBLE_EQ(image.size().width(), w + badgeWidth - r + 6);
        EXPECT_DOUBLE_EQ(image.size().height(), h + text.height() + 4 - r + 6);
        EXPECT_GT(image.size().width(), w);
        EXPECT_GT(image.size().height(), h);
        // The badge: blue, 6 points above the picture's bottom edge, starting
        // r - 4 points left of the paper's right edge.
        const QImage pixels = image.toQImage();
        // Pixels per point: the sizes above are in points, while the image may be rendered at a
        // higher resolution.
        const double scale = pixels.width() / image.size().width();
        // Samples 2 points inside the badge's left edge at half its height, which keeps clear of
        // the digits in the middle of a wide badge.
        const QColor inBadge = pixels.pixelColor(int((w - r + 4 + 2) * scale),
                                                 int((image.size().height() - 6 - (text.height() + 4) / 2) * scale));
        EXPECT_TRUE(isBluish(inBadge)) << inBadge.name().toStdString();
        // The paper at the top left.
        EXPECT_EQ(pixels.pixelColor(int(10 * scale), int(5 * scale)), QColor(Qt::white));
    }
    EXPECT_EQ(QVDragImage::createDragImage(1).size(), QVDragImage::createDragImage(2).size())
        << "short counts keep the badge 2r wide";
    EXPECT_GT(QVDragImage::createDragImage(12345678).size().width(), QVDragImage::createDragImage(1).size().width());
}
