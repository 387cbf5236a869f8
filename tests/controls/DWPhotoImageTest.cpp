/*
 * Drives a photo well in a window through drops, clicks and right clicks, and checks which of them
 * may change its photo. Each test writes its own files into a temporary folder and hands their
 * URLs to the well, either as a drag or as the open panel's answer. It then compares the photo
 * held, the image shown and the log of change notices. Refused input must leave both photo and log
 * as they were. The hooks for version browsing and for the panel are static, so a test sets them
 * and the fixture clears them afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <sys/stat.h>

#include "controls/DWPhotoImage.h"
#include "platform/ui/Event.h"
#include "platform/ui/OpenPanel.h"
#include "tests/controls/ControlsTestSupport.h"

using controlstest::WindowFixture;
using platform::Image;

namespace {

struct WellFixture : ::testing::Test, WindowFixture {
    QTemporaryDir dir;
    DWPhotoImage *well = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        well = new DWPhotoImage(QRectF(40, 40, 80, 60));
        root->addSubview(well);
        listen("changed", well->imageChangedActions());
    }
    // Both hooks outlive the fixture, and the functions the tests put there capture the fixture or
    // local variables. Left in place, they would be called with dangling references in a later
    // test.
    void TearDown() override
    {
        DWPhotoImage::setVersionsBrowsingTest({});
        platform::SavePanel::setResponderForTesting({});
    }

    // A failed save is recorded with EXPECT, since gtest's ASSERT macros need a function returning
    // void; the path is returned either way.
    QString picture(const QString &name, const QSize &size, const QColor &color = Qt::red)
    {
        QImage pixels(size, QImage::Format_ARGB32);
        pixels.fill(color);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(pixels.save(path, "PNG"));
        return path;
    }
    // The text goes under whatever name the caller picks, so "notes.png" has a picture's ending
    // without a picture's content. Closing happens when the QFile leaves scope, so the bytes are
    // on disk before the path is used.
    QString textFile(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture\n");
        return path;
    }
    // The caller owns the data. Used as files(...).get() inside a call, it lives until the end of
    // that full expression, which covers the drop but nothing after it.
    static std::unique_ptr<QMimeData> files(const QList<QUrl> &urls)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }
};

} // namespace

TEST_F(WellFixture, OneDroppedPictureBecomesThePhoto)
{
    EXPECT_TRUE(well->currentImage().isNull());
    EXPECT_EQ(well->image(), Image::named(QStringLiteral("photo_frame_none")));
    EXPECT_EQ(well->draggingEntered(nullptr), Qt::CopyAction);

    const QString photo = picture("photo.png", QSize(400, 300));
    ASSERT_TRUE(well->performDragOperation(files({QUrl::fromLocalFile(photo)}).get()));
    EXPECT_EQ(well->currentImage().size(), QSizeF(400, 300));
    EXPECT_EQ(well->image().size(), QSizeF(80, 60));
    EXPECT_EQ(log, QStringList{"changed"});

    // The photo fills (8, 7.5, 64, 48) from the bottom left: its middle is red,
    // the mat around it is not.
    const QImage shown = well->image().toQImage();
    // Pixels per point of the rendered image. The rows of a QImage count from the top, hence 60 -
    // 31.5: at k = 2 the middle is read at pixel (80, 57).
    const double k = shown.width() / 80.0;
    EXPECT_EQ(shown.pixelColor(int(40 * k), int((60 - 31.5) * k)), QColor(Qt::red));
    // Two points from the left edge is outside the photo, which starts at 8.
    EXPECT_NE(shown.pixelColor(int(2 * k), int(30 * k)), QColor(Qt::red));
}

TEST_F(WellFixture, AnythingButOnePictureFileChangesNothing)
{
    const QString photo = picture("photo.png", QSize(40, 30));
    const QString second = picture("second.png", QSize(30, 40), Qt::blue);
    const QString text = textFile("notes.png");
    // Opening a pipe for reading waits for a writer, and none ever comes here, so a well that
    // opened it would hang the test instead of failing it.
    const QString pipe = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile huge(dir.filePath("huge.png"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte past the bound, reached by resizing, so no large content has to be written.
    ASSERT_TRUE(huge.resize(DWPhotoImage::maximumFileBytes + 1));
    huge.close();

    struct Case {
        const char *name;
        QList<QUrl> urls;
    };
    const Case cases[] = {
        {"two pictures", {QUrl::fromLocalFile(photo), QUrl::fromLocalFile(second)}},
        {"a text file", {QUrl::fromLocalFile(text)}},
        {"a folder", {QUrl::fromLocalFile(dir.path())}},
        {"a pipe", {QUrl::fromLocalFile(pipe)}},
        {"a file beyond the size bound", {QUrl::fromLocalFile(huge.fileName())}},
        {"a missing file", {QUrl::fromLocalFile(dir.filePath("gone.png"))}},
        {"a picture on the web", {QUrl(QStringLiteral("https://example.com/photo.png"))}},
        {"no files", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(well->performDragOperation(files(c.urls).get()));
        EXPECT_TRUE(well->currentImage().isNull());
    }
    QMimeData words;
    // The text is the path of a valid picture, yet it is plain text and not a URL, so it must not
    // count as a dropped file.
    words.setText(photo);
    EXPECT_FALSE(well->performDragOperation(&words));
    EXPECT_FALSE(well->performDragOperation(nullptr));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(WellFixture, DragsAreRefusedWhileBrowsingVersionsOrSwitchedOff)
{
    DWPhotoImage::setVersionsBrowsingTest([this](const platform::View *view) { return view == well; });
    EXPECT_EQ(well->draggingEntered(nullptr), Qt::IgnoreAction);
    // Cleared before drops are switched off, so that the next refusal can only come from
    // setAllowsDrop.
    DWPhotoImage::setVersionsBrowsingTest({});
    well->setAllowsDrop(false);
    EXPECT_EQ(well->draggingEntered(nullptr), Qt::IgnoreAction);
    // The point lies inside the well's frame, 40 to 120 by 40 to 100, so only the switch decides
    // whether it is hit.
    EXPECT_EQ(well->hitTest(QPointF(50, 50)), nullptr);
    well->setAllowsDrop(true);
    EXPECT_EQ(well->hitTest(QPointF(50, 50)), well);
}

TEST_F(WellFixture, ARightClickEmptiesTheWellAndTellsOnce)
{
    const QPointF middle = WindowFixture::inWindow(well, QPointF(40, 30));
    uitest::press(window, middle, Qt::RightButton);
    uitest::release(window, middle, Qt::RightButton);
    EXPECT_TRUE(log.isEmpty()) << "an empty well has nothing to remove";

    well->setCurrentImage(Image::fromFile(picture("photo.png", QSize(40, 30))));
    EXPECT_TRUE(log.isEmpty()) << "set by code, silently";
    uitest::press(window, middle, Qt::RightButton);
    uitest::release(window, middle, Qt::RightButton);
    EXPECT_EQ(log, QStringList{"changed"});
    EXPECT_TRUE(well->currentImage().isNull());
    EXPECT_EQ(well->image(), Image::named(QStringLiteral("photo_frame_none")));

    well->setCurrentImage(Image::fromFile(picture("photo.png", QSize(40, 30))));
    // The well holds a photo again, so a right click would have something to remove if the switch
    // did not stop it.
    well->setAllowsDrop(false);
    uitest::press(window, middle, Qt::RightButton);
    uitest::release(window, middle, Qt::RightButton);
    EXPECT_EQ(log, QStringList{"changed"}) << "a well taking no drops takes no clicks";
    EXPECT_FALSE(well->currentImage().isNull());
}

TEST_F(WellFixture, AClickChoosesAPictureFile)
{
    const QString photo = picture("photo.png", QSize(30, 60));
    // Captured by reference, so each step changes what the next panel returns; the empty list
    // stands for a cancelled panel.
    QList<QUrl> answer;
    int asked = 0;
    platform::SavePanel::setResponderForTesting([&](const platform::SavePanel &panel) {
        ++asked;
        EXPECT_TRUE(panel.isOpenPanel());
        EXPECT_TRUE(panel.allowedFileTypes().contains(QStringLiteral("png")));
        return answer;
    });
    // Clicks at places apart, so that none counts as the second of a double click.
    int clicks = 0;
    const auto click = [&] { uitest::click(window, WindowFixture::inWindow(well, QPointF(10 + 15 * clicks++, 30))); };

    click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(well->currentImage().isNull()) << "cancelled";
    EXPECT_TRUE(log.isEmpty());

    answer = {QUrl::fromLocalFile(photo)};
    click();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(well->currentImage().size(), QSizeF(30, 60));
    EXPECT_EQ(log, QStringList{"changed"});

    // The panel is answered, but with a text file: the third question is asked and the earlier
    // photo of 30 by 60 stays.
    answer = {QUrl::fromLocalFile(textFile("notes.txt"))};
    click();
    EXPECT_EQ(well->currentImage().size(), QSizeF(30, 60)) << "no picture, no change";
    EXPECT_EQ(log, QStringList{"changed"});

    // The second click of a double click opens nothing.
    const platform::Event second = platform::Event::mouseEvent(
        platform::Event::LeftMouseUp, WindowFixture::inWindow(well, QPointF(40, 30)), 0, window, 2);
    // Handed straight to the well with a click count of 2. The count of questions stays at the 3
    // reached by the single clicks above.
    well->mouseUp(second);
    EXPECT_EQ(asked, 3);
}

TEST_F(WellFixture, AnSvgNamingAFileIsNoPhoto)
{
    // The referenced picture exists and is readable, so the refusal cannot be put down to a broken
    // link inside the SVG.
    const QString secret = picture("secret.png", QSize(10, 10));
    const QString svgPath = dir.filePath("photo.svg");
    QFile svg(svgPath);
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                             "width=\"10\" height=\"10\"><image xlink:href=\"file://%1\" width=\"10\" height=\"10\"/></svg>")
                  .arg(secret)
                  .toUtf8());
    svg.close();
    EXPECT_FALSE(well->performDragOperation(files({QUrl::fromLocalFile(svgPath)}).get()));
    EXPECT_TRUE(well->currentImage().isNull());
}
