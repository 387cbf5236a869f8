/*
 * Checks a round knob's geometry, its mouse reports and its drawing. Angles are in degrees, with 0
 * to the right and 90 straight up, while y grows downwards. The two static functions are tested
 * with bare numbers, one turning a point into an angle and the other an angle into the place of
 * the image. The remaining tests use a knob in a window and rely on the same geometry.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/kit/KitTestSupport.h"
#include "kit/ZVSpinner.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

class Counter : public QObject {
public:
    void told(QObject *sender)
    {
        ++count;
        last = sender;
    }
    int count = 0;
    QObject *last = nullptr;
};

} // namespace

TEST(ZVSpinner, AngleFromAPointInATwentyByTwentyKnob)
{
    // The centre is 10, 10. The point 15, 15 lies to the right and below, which gives 315. The
    // centre itself has no direction and is expected to give 180.
    struct Case {
        QPointF point;
        double angle;
    } const cases[] = {
        {{15, 10}, 0}, {{10, 5}, 90}, {{5, 10}, 180}, {{10, 15}, 270},
        {{15, 5}, 45}, {{15, 15}, 315}, {{10, 10}, 180}, {{5, 5}, 135}, {{5, 15}, 225},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_NEAR(ZVSpinner::angleForPoint(c.point, QSizeF(20, 20)), c.angle, 1e-4);
    }
}

TEST(ZVSpinner, SpinImagePosition)
{
    // Centred, the image starts at (23 - 4) / 2 = 9.5. At 0 degrees the radius is added to x, 9.5
    // + 6 = 15.5; at 90 it is taken from y, 9.5 - 6 = 3.5. 450 is a full turn plus 90 and lands in
    // the same place.
    const QSizeF knob(23, 23), image(4, 4);
    struct Case {
        double angle;
        QPointF origin;
    } const cases[] = {
        {0, {15.5, 9.5}}, {90, {9.5, 3.5}}, {450, {9.5, 3.5}}, {-90, {9.5, 15.5}}, {270, {9.5, 15.5}},
        {-450, {9.5, 15.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        const QPointF p = ZVSpinner::spinImageOrigin(c.angle, 6, knob, image);
        EXPECT_NEAR(p.x(), c.origin.x(), 1e-4);
        EXPECT_NEAR(p.y(), c.origin.y(), 1e-4);
    }
    // Without a radius the image sits in the middle.
    EXPECT_EQ(ZVSpinner::spinImageOrigin(123, 0, knob, image), QPointF(9.5, 9.5));
}

TEST(ZVSpinner, OnlyARealChangeMadeWithTheMouseIsReported)
{
    platform::Window *window = uitest::makeWindow(100, 100);
    auto *root = new kittest::ParentLog(QRectF(0, 0, 100, 100));
    window->setContentView(root);
    auto *knob = new ZVSpinner(QRectF(30, 30, 20, 20));
    root->addSubview(knob);
    Counter counter;
    knob->valueChangedActions()->addTarget(&counter, &Counter::told);

    knob->setAngle(45);
    // Setting the angle from code must stay silent.
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(knob->angle(), 45);

    uitest::press(window, QPointF(40, 35)); // straight up: 90
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.last, knob);
    EXPECT_NEAR(knob->angle(), 90, 1e-4);
    // Along the same ray nothing changes.
    uitest::drag(window, QPointF(40, 32));
    uitest::release(window, QPointF(40, 32));
    EXPECT_EQ(counter.count, 1);
    // Every event goes on to the parent.
    EXPECT_EQ(root->log, (QStringList{"down", "drag", "up"}));

    // The knob already stands at 90, so pressing there again is no change.
    uitest::press(window, QPointF(40, 35));
    uitest::release(window, QPointF(40, 35));
    EXPECT_EQ(counter.count, 1);
    uitest::click(window, QPointF(45, 40));
    EXPECT_EQ(counter.count, 2);
    EXPECT_NEAR(knob->angle(), 0, 1e-4);
    delete window;
}

TEST(ZVSpinner, DrawsTheImagesItHas)
{
    platform::Window *window = uitest::makeWindow(60, 60);
    auto *root = new kittest::ParentLog(QRectF(0, 0, 60, 60));
    window->setContentView(root);
    auto *knob = new ZVSpinner(QRectF(0, 0, 23, 23));
    root->addSubview(knob);
    knob->setRadius(6);
    // Nothing to draw.
    QImage empty = knob->imageOfBounds();
    EXPECT_EQ(empty.pixelColor(11, 11).alpha(), 0);

    knob->setSpinImage(kittest::solidImage(Qt::red, QSizeF(4, 4)));
    knob->setAngle(90);
    QImage drawn = knob->imageOfBounds();
    // At 90 degrees the image covers y from 3.5 to 7.5, so row 5 is red, and the spot it takes at
    // 0 degrees stays clear.
    EXPECT_EQ(drawn.pixelColor(11, 5), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(17, 11).alpha(), 0);
    knob->setAngle(0);
    drawn = knob->imageOfBounds();
    EXPECT_EQ(drawn.pixelColor(17, 11), QColor(Qt::red));
    delete window;
}
