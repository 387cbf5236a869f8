#include <gtest/gtest.h>

#include "app/QVAboutPanel.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace {

TEST(QVAboutPanel, StandsInTheMiddleOfTheScreen)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPointF middle = QRectF(screen->availableGeometry()).center();
    QVAboutPanel panel;
    EXPECT_NEAR(panel.frame().center().x(), middle.x(), 1.0);
    EXPECT_NEAR(panel.frame().center().y(), middle.y(), 1.0);

    // Moved away, it is brought back.
    panel.setFrameOrigin(QPointF(3, 5));
    panel.centerOnScreen(screen);
    EXPECT_NEAR(panel.frame().center().x(), middle.x(), 1.0);
    EXPECT_NEAR(panel.frame().center().y(), middle.y(), 1.0);
    // Shown, it stays there with its border, and fits on the screen.
    panel.makeKeyAndOrderFront();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_NEAR(QRectF(panel.frameGeometry()).center().x(), middle.x(), 1.0);
    EXPECT_NEAR(QRectF(panel.frameGeometry()).center().y(), middle.y(), 1.0);
    EXPECT_TRUE(screen->availableGeometry().contains(panel.frameGeometry()));
    panel.orderOut();
}

TEST(QVAboutPanel, ShowsTheApplicationIcon)
{
    QVAboutPanel panel;
    const QPixmap icon = panel.iconPicture();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(QVAboutPanel::IconSize, QVAboutPanel::IconSize));

    // The artwork itself: the blue heading band and the amber quill on a
    // transparent ground, not an empty or stand-in picture.
    const QImage pixels = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    int blue = 0, amber = 0, clear = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor c = pixels.pixelColor(x, y);
            if (c.alpha() == 0)
                ++clear;
            else if (c.alpha() == 255 && c.blue() > 150 && c.red() < 60)
                ++blue;
            else if (c.alpha() == 255 && c.red() > 220 && c.green() > 140 && c.green() < 190 && c.blue() < 90)
                ++amber;
        }
    }
    const int area = pixels.width() * pixels.height();
    EXPECT_GT(blue, area / 50);
    EXPECT_GT(amber, area / 50);
    EXPECT_GT(clear, area / 10);

    // And it is on show in the panel.
    panel.makeKeyAndOrderFront();
    const QImage shown = panel.grab().toImage();
    panel.orderOut();
    int shownBlue = 0;
    for (int y = 0; y < shown.height() / 2; ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (const QColor c = shown.pixelColor(x, y); c.blue() > 150 && c.red() < 60)
                ++shownBlue;
    EXPECT_GT(shownBlue, area / 100);
}

} // namespace
