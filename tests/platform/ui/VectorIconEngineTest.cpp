#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/ui/VectorIconEngine.h"

using platform::VectorIconEngine;

namespace {

// A red picture twice as wide as it is high.
const char *const WideRed =
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20' viewBox='0 0 40 20'>"
    "<rect width='40' height='20' fill='#ff0000'/></svg>";

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The file is read when the icon is first drawn, not when it is made: a window
// icon the window system never asks for costs nothing.
TEST(VectorIconEngine, ReadsItsFileWhenFirstDrawnInItsOwnProportions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("icon.svg"));
    const QIcon icon = VectorIconEngine::icon(path);
    write(path, WideRed);

    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.actualSize(QSize(64, 64)), QSize(64, 32));
    const QImage drawn = icon.pixmap(QSize(64, 64)).toImage();
    ASSERT_EQ(drawn.size(), QSize(64, 32));
    EXPECT_EQ(drawn.pixelColor(32, 16), QColor(Qt::red));

    // At twice the density: twice the pixels, the same size in points.
    const QPixmap sharp = icon.pixmap(QSize(20, 20), 2.0);
    EXPECT_EQ(sharp.size(), QSize(40, 20));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(20, 10));

    // A disabled icon looks as the style draws any other disabled one.
    const QImage disabled = icon.pixmap(QSize(64, 64), QIcon::Disabled).toImage();
    ASSERT_EQ(disabled.size(), QSize(64, 32));
    EXPECT_NE(disabled.pixelColor(32, 16), QColor(Qt::red));
}

TEST(VectorIconEngine, AnUnreadableFileGivesANullIconAndTheThemeFallsBackToIt)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.svg"));
    const QString broken = dir.filePath(QStringLiteral("broken.svg"));
    write(broken, "<svg not closed");
    for (const QString &path : {missing, broken}) {
        SCOPED_TRACE(path.toStdString());
        const QIcon icon = VectorIconEngine::icon(path);
        EXPECT_TRUE(icon.isNull());
        EXPECT_TRUE(icon.pixmap(QSize(16, 16)).isNull());
    }

    const QString good = dir.filePath(QStringLiteral("good.svg"));
    write(good, WideRed);
    const QIcon themed = QIcon::fromTheme(QStringLiteral("no-theme-has-this-name"), VectorIconEngine::icon(good));
    EXPECT_EQ(themed.pixmap(QSize(16, 16)).toImage().pixelColor(8, 4), QColor(Qt::red));
}
