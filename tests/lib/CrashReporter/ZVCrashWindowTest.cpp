/*
 * Checks the crash window through its widgets: texts, geometry, opening and closing the comment
 * area, the state in which sending is not possible, and what a close from the desktop does. Some
 * tests make the window directly, while those that need an application name in the headline get it
 * from a ZVCrashReporter and call updateText(). The last test renders the window and looks for
 * more than one colour where its parts should be. Widgets and sent events need a QApplication,
 * which must exist before these tests run.
 */
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "CrashReporterTestSupport.h"
#include "lib/CrashReporter/ZVCrashReporter.h"
#include "lib/CrashReporter/ZVCrashWindow.h"

namespace {

QVariantMap bundle(const QString &name)
{
    return {{ZVCrashReporter::BundleNameKey, name}};
}

// A click as the mouse makes it: a press and a release in the middle.
void click(QWidget *widget)
{
    // sendEvent() delivers at once, so callers can check the result on the next line. Both events
    // are needed, because a Qt button reports a click only when a release follows a press on it.
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The left button caused the event but is no longer held, hence NoButton for the buttons still
    // down.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Without updateText() the headline speaks of "Application", as no bundle name has been put in.
TEST(ZVCrashWindowTest, TheWindowIsMadeClosedWithTheSystemsTexts)
{
    ZVCrashWindow window;
    EXPECT_EQ(window.frame().size(), QSizeF(500, 200));
    EXPECT_EQ(window.title(), QStringLiteral("Zelvant Crash Reporter"));
    EXPECT_EQ(window.sendButton()->text(), QStringLiteral("Send"));
    EXPECT_EQ(window.dontSendButton()->text(), QStringLiteral("Don't Send"));
    EXPECT_EQ(window.headline(), QStringLiteral("Application has quit unexpectedly."));
    EXPECT_EQ(window.descriptionTextView()->toPlainText(),
              QStringLiteral("The system and other applications have not been affected. You can send an automatically "
                             "generated report to Zelvant developers to help identify the cause of the problem."));
    EXPECT_EQ(window.disclosureTextField()->text(), QStringLiteral("Please describe what happened before the crash."));
    EXPECT_EQ(window.emailTitle()->text(), QStringLiteral("Your email address:"));
    EXPECT_FALSE(window.cautionImageView()->pixmap().isNull());
    // No close control.
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    EXPECT_FALSE(window.isCommentAreaOpen());
    EXPECT_EQ(window.commentAreaHeight(), 0);
    EXPECT_EQ(window.commentAreaOpacity(), 0);
    // The buttons are laid out from the right edge: Send ends at 360 + 110 = 470, which leaves 30
    // of the 500, and Don't Send ends at 350, 10 before it. Both end 10 above the bottom, at 165 +
    // 25 = 190.
    EXPECT_EQ(window.sendButton()->geometry(), QRect(360, 165, 110, 25));
    EXPECT_EQ(window.dontSendButton()->geometry(), QRect(240, 165, 110, 25));
    EXPECT_TRUE(window.sendButton()->isEnabled());
    // The window has not been shown, so isVisible() would be false for the note in either state.
    // isVisibleTo() tells whether it would appear along with the window.
    EXPECT_FALSE(window.cannotSendNote()->isVisibleTo(&window));

    // Any size asked for becomes the layout's.
    ZVCrashWindow other(QRectF(10, 20, 800, 600), platform::Window::Titled);
    EXPECT_EQ(other.frame().size(), QSizeF(500, 200));
}

// A headline that fits is shown whole. One that is too long keeps its start and ends in an
// ellipsis, U+2026.
TEST(ZVCrashWindowTest, TheHeadlineNamesTheApplicationAndIsCutAtItsEnd)
{
    ZVCrashReporter reporter(bundle(QStringLiteral("Billwright")));
    ZVCrashWindow *window = reporter.crashWindow();
    window->updateText();
    EXPECT_EQ(window->headline(), QStringLiteral("Billwright has quit unexpectedly."));
    EXPECT_EQ(window->cautionTextField()->text(), QStringLiteral("Billwright has quit unexpectedly."));

    ZVCrashReporter longReporter(bundle(QStringLiteral("Billwright for Very Large Enterprises With Many Departments")));
    ZVCrashWindow *longWindow = longReporter.crashWindow();
    longWindow->updateText();
    const QString shown = longWindow->cautionTextField()->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Billwright for")));
    // The width is measured with the label's own font, so the limit of 399 pixels holds whichever
    // font the machine provides.
    EXPECT_LE(longWindow->cautionTextField()->fontMetrics().horizontalAdvance(shown), 399);
}

TEST(ZVCrashWindowTest, OpeningAtOnceGrowsTheWindowAtItsBottom)
{
    ZVCrashWindow window;
    // A known position is set so that the checks below can show that the top left corner stays at
    // 100, 100 while the height goes from 200 to 400.
    window.setFrame(QRectF(100, 100, 500, 200));
    const QRect headline = window.cautionTextField()->geometry();
    window.toggleViewWithoutAnimation(nullptr);
    EXPECT_TRUE(window.isCommentAreaOpen());
    EXPECT_EQ(window.frame(), QRectF(100, 100, 500, 400));
    EXPECT_EQ(window.commentAreaHeight(), 200);
    EXPECT_EQ(window.commentAreaOpacity(), 1);
    EXPECT_EQ(window.cautionTextField()->geometry(), headline);
    // The buttons move down by the 200 that the window gains, from 165 to 365, while the headline
    // stays where it was.
    EXPECT_EQ(window.sendButton()->geometry(), QRect(360, 365, 110, 25));
    EXPECT_EQ(window.resizableView()->geometry(), QRect(30, 154, 440, 200));
    // These three stack without gaps inside the 200 high area: the text from 5 to 155, the title
    // from 155 to 175 and the e-mail field from 175 to 200.
    EXPECT_EQ(window.emailField()->geometry(), QRect(0, 175, 440, 25));
    EXPECT_EQ(window.emailTitle()->geometry(), QRect(0, 155, 440, 20));
    EXPECT_EQ(window.scrollView()->geometry(), QRect(0, 5, 440, 150));
    EXPECT_EQ(window.scrollView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    window.toggleViewWithoutAnimation(nullptr);
    EXPECT_FALSE(window.isCommentAreaOpen());
    EXPECT_EQ(window.frame(), QRectF(100, 100, 500, 200));
    EXPECT_EQ(window.commentAreaHeight(), 0);
    EXPECT_EQ(window.commentAreaOpacity(), 0);
}

// The open state changes when the animation starts and not when it ends. A second click during the
// animation must leave both that state and the final size as the first click set them.
TEST(ZVCrashWindowTest, AClickDuringTheAnimationIsUndone)
{
    ZVCrashWindow window;
    window.show();
    QToolButton *triangle = window.disclosureTriangle();
    click(triangle);
    EXPECT_TRUE(window.inAnimation());
    EXPECT_TRUE(window.isCommentAreaOpen());
    click(triangle);
    EXPECT_TRUE(window.isCommentAreaOpen());
    // The size and opacity are final only once the animation is over, so they are checked after
    // this wait.
    ASSERT_TRUE(crashtest::waitFor([&window]() { return !window.inAnimation(); }));
    EXPECT_EQ(window.frame().size(), QSizeF(500, 400));
    EXPECT_EQ(window.commentAreaHeight(), 200);
    EXPECT_EQ(window.commentAreaOpacity(), 1);

    // The next click closes it again.
    click(triangle);
    EXPECT_FALSE(window.isCommentAreaOpen());
    ASSERT_TRUE(crashtest::waitFor([&window]() { return !window.inAnimation(); }));
    EXPECT_EQ(window.frame().size(), QSizeF(500, 200));
    EXPECT_EQ(window.commentAreaHeight(), 0);
    EXPECT_EQ(window.commentAreaOpacity(), 0);
}

// The button and the note change together, and setCanSend(true) brings both back.
TEST(ZVCrashWindowTest, WithoutAnAddressSendIsOffAndTheWindowSaysSo)
{
    ZVCrashWindow window;
    window.setCanSend(false);
    EXPECT_FALSE(window.sendButton()->isEnabled());
    EXPECT_TRUE(window.cannotSendNote()->isVisibleTo(&window));
    EXPECT_EQ(window.cannotSendNote()->text(), QStringLiteral("Reports cannot be sent yet."));
    window.setCanSend(true);
    EXPECT_TRUE(window.sendButton()->isEnabled());
    EXPECT_FALSE(window.cannotSendNote()->isVisibleTo(&window));
}

TEST(ZVCrashWindowTest, TheDesktopsCloseCountsAsDontSend)
{
    ZVCrashWindow window;
    int dontSend = 0;
    // The counter stands in for whatever would react to Don't Send.
    QObject::connect(window.dontSendButton(), &QPushButton::clicked, &window, [&dontSend]() { ++dontSend; });
    window.show();
    // A close request turns into one click on Don't Send and leaves the window up. closeWindow()
    // is what really hides it, and it adds no further click.
    window.close();
    EXPECT_EQ(dontSend, 1);
    EXPECT_TRUE(window.isVisible());
    window.closeWindow();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(dontSend, 1);
}

// Pictures of the window go to $BILLWRIGHT_CRASH_WINDOW_DIR when it is set.
void keep(const QImage &image, const char *name)
{
    const QByteArray dir = qgetenv("BILLWRIGHT_CRASH_WINDOW_DIR");
    // An unset variable and an empty one both end here, so an ordinary run writes no pictures.
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/crash-window-%1.png").arg(QLatin1String(name)));
}

// Whether a region of the picture shows something (more than one colour).
bool drawsSomething(const QImage &image, const QRect &region)
{
    // The region is in logical units and the picture in device pixels. At a ratio of 2 the Send
    // button's 360, 165, 110 x 25 becomes 720, 330, 220 x 50. The region must lie inside the
    // picture, since pixels are read without a check.
    const QRect scaled(region.topLeft() * image.devicePixelRatio(), region.size() * image.devicePixelRatio());
    const QRgb first = image.pixel(scaled.topLeft());
    // bottom() and right() of a QRect are the last row and column inside it, so both loops include
    // them.
    for (int y = scaled.top(); y <= scaled.bottom(); ++y) {
        for (int x = scaled.left(); x <= scaled.right(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

TEST(ZVCrashWindowTest, EveryPartIsDrawn)
{
    ZVCrashReporter reporter(bundle(QStringLiteral("Billwright")));
    ZVCrashWindow *window = reporter.crashWindow();
    window->updateText();
    // Opened without animation, so that the picture shows the final layout and not a step on the
    // way.
    window->toggleViewWithoutAnimation(nullptr);
    window->emailField()->setText(QStringLiteral("anne@example.org"));
    window->textView()->setPlainText(QStringLiteral("I printed an invoice with 200 items."));
    window->show();
    QCoreApplication::processEvents();
    const QImage open = window->grab().toImage();
    keep(open, "open");
    EXPECT_EQ(open.size() / open.devicePixelRatio(), QSize(500, 400));
    // The geometry of these parts is used directly as a place in the picture. That does not work
    // for the e-mail field and the text, whose positions count from the comment area, so that area
    // is checked as a whole below.
    for (QWidget *part : std::initializer_list<QWidget *>{window->cautionImageView(), window->cautionTextField(),
                                                          window->descriptionTextView(), window->disclosureTriangle(),
                                                          window->disclosureTextField(), window->sendButton(),
                                                          window->dontSendButton()}) {
        SCOPED_TRACE(part->metaObject()->className());
        EXPECT_TRUE(drawsSomething(open, part->geometry()));
    }
    EXPECT_TRUE(drawsSomething(open, window->resizableView()->geometry()));

    window->setCanSend(false);
    const QImage cannotSend = window->grab().toImage();
    keep(cannotSend, "cannot-send");
    EXPECT_TRUE(drawsSomething(cannotSend, window->cannotSendNote()->geometry()));

    window->toggleViewWithoutAnimation(nullptr);
    const QImage closed = window->grab().toImage();
    keep(closed, "closed");
    EXPECT_EQ(closed.size() / closed.devicePixelRatio(), QSize(500, 200));
    // close() would only click Don't Send and leave the window on the screen.
    window->closeWindow();
}

} // namespace
