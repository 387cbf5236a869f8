/*
 * Exercises an animation, a text view, a link field and an image view through what a caller can
 * observe. Most reports arrive through action lists, whose targets are added with addTarget and
 * receive the sender; the image view instead sends a named action to one target. The tests of
 * mouse and keyboard put the control under a root view in a window, send events to the window,
 * check the result and then delete the window. The animation needs a running event loop, since its
 * steps come over time.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTextEdit>
#include <QTimer>

#include "kit/ZVActionImageView.h"
#include "kit/ZVAnimation.h"
#include "kit/ZVLinkTextField.h"
#include "kit/ZVTextView.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Counting as well as noting the sender tells a missing report from a doubled one or one sent in
// another object's name.
class Counter : public QObject {
public:
    void told(QObject *sender)
    {
        ++count;
        last = sender;
    }
    int count = 0;
    // Not owned, so it may only be compared while the sender is still alive.
    QObject *last = nullptr;
};

class ProgressLog : public QObject {
public:
    // The cast is unchecked, so this may only be added to the actions of a ZVAnimation. The
    // progress is read during the call, which records the value of each step and not just the
    // final one.
    void step(QObject *sender) { steps.append(static_cast<ZVAnimation *>(sender)->currentProgress()); }
    QList<float> steps;
};

class Target : public QObject, public platform::Responder {
public:
    // Only this one name is registered; the image view test relies on any other name going
    // unanswered.
    Target() { registerAction("paneChanged:", [this](QObject *sender) { senders.append(sender); }); }
    QObject *responderObject() override { return this; }
    QList<QObject *> senders;
};

} // namespace

TEST(ZVAnimation, EveryStepIsReportedAndTheLastIsOne)
{
    ZVAnimation animation(0.05, platform::Animation::Linear);
    animation.setFrameRate(100);
    // Nonblocking lets startAnimation() return while the animation still runs, so the check of
    // isAnimating() and the loop below make sense.
    animation.setAnimationBlockingMode(platform::Animation::Nonblocking);
    ProgressLog log;
    animation.progressActions()->addTarget(&log, &ProgressLog::step);
    QEventLoop loop;
    QObject::connect(&animation, &platform::Animation::animationDidEnd, &loop, &QEventLoop::quit);
    // Ends the loop after five seconds if the animation never reports its end, so that a failure
    // shows in the checks instead of hanging the run.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    animation.startAnimation();
    EXPECT_TRUE(animation.isAnimating());
    loop.exec();
    // Stops the test here on an empty list, since last() needs at least one element.
    ASSERT_FALSE(log.steps.isEmpty());
    EXPECT_EQ(log.steps.last(), 1.0f);
    // The final step must be reported once, not once by the timer and again by the end.
    EXPECT_EQ(log.steps.count(1.0f), 1);
    // Progress may repeat a value but never go back.
    EXPECT_TRUE(std::is_sorted(log.steps.begin(), log.steps.end()));
    EXPECT_FALSE(animation.isAnimating());
    EXPECT_EQ(animation.currentValue(), 1.0f);
}

TEST(ZVAnimation, SettingProgressByHandInformsToo)
{
    ZVAnimation animation(1, platform::Animation::EaseInOut);
    Counter counter;
    animation.progressActions()->addTarget(&counter, &Counter::told);
    // The animation is never started: each of the two calls must report by itself, hence the count
    // of 2.
    animation.setCurrentProgress(0.5f);
    animation.setCurrentProgress(1.0f);
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(counter.last, &animation);
    EXPECT_EQ(animation.currentProgress(), 1.0f);
}

TEST(ZVTextView, TextStartsAtTheTopLeftWhateverTheInset)
{
    platform::Window *window = uitest::makeWindow(300, 200);
    auto *root = new kittest::ParentLog(QRectF(0, 0, 300, 200));
    window->setContentView(root);
    auto *plain = new platform::TextView(QRectF(0, 0, 150, 100));
    auto *kit = new ZVTextView(QRectF(150, 0, 150, 100));
    root->addSubview(plain);
    root->addSubview(kit);
    // The plain view gets the same inset and serves as the comparison: its text moves down by 12,
    // while the ZVTextView's stays at 0.
    for (platform::TextView *view : {plain, static_cast<platform::TextView *>(kit)}) {
        view->setTextContainerInset(QSizeF(10, 12));
        view->setString("first line");
    }
    auto firstLine = [](platform::TextView *view) {
        QTextEdit *editor = view->editor();
        QTextCursor start(editor->document());
        // The cursor rectangle is relative to the viewport. Mapping it to the editor includes any
        // margin around the viewport, which would otherwise go unnoticed.
        return editor->viewport()->mapTo(editor, editor->cursorRect(start).topLeft());
    };
    EXPECT_EQ(firstLine(kit).y(), 0);
    EXPECT_LE(firstLine(kit).x(), 1);
    EXPECT_EQ(firstLine(plain).y(), 12);
    EXPECT_EQ(kit->textContainerOrigin(), QPointF(0, 0));
    delete window;
}

TEST(ZVTextView, EscHeldDownIsReportedOnceOnRelease)
{
    platform::Window *window = uitest::makeWindow(300, 200);
    auto *root = new kittest::ParentLog(QRectF(0, 0, 300, 200));
    window->setContentView(root);
    auto *view = new ZVTextView(QRectF(0, 0, 150, 100));
    root->addSubview(view);
    window->makeKeyWindow();
    QApplication::setActiveWindow(window);
    // Keys go to the first responder, so without this the rest of the test would prove nothing.
    ASSERT_TRUE(window->makeFirstResponder(view));
    Counter counter;
    view->escPressedActions()->addTarget(&counter, &Counter::told);
    uitest::key(window, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    // The trailing true marks the events of a key held down, where a release and a press arrive in
    // pairs. Neither may count; only the last release, without the mark, does.
    uitest::key(window, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, "\x1b", true);
    uitest::key(window, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b", true);
    EXPECT_EQ(counter.count, 0);
    uitest::key(window, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.last, view);
    // Other keys still type.
    uitest::key(window, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // Exactly one letter also shows that the Esc events left no character in the text.
    EXPECT_EQ(view->string(), QString("a"));
    delete window;
}

TEST(ZVLinkTextField, AddressesForTexts)
{
    struct Case {
        const char *text;
        const char *address; // null: nothing is opened
    } const cases[] = {
        {"example.com", "http://example.com"},
        {"www.example.com/path?q=1", "http://www.example.com/path?q=1"},
        {"http://example.com", "http://example.com"},
        {"https://example.com/x", "https://example.com/x"},
        {"HTTPS://Example.com", "https://example.com"},
        {"example.com:8080/x", "http://example.com:8080/x"},
        {"  example.com  ", "http://example.com"},
        {"", nullptr},
        {"   ", nullptr},
        {"mailto:someone@example.com", nullptr},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://example.com", nullptr},
        {"http://", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QUrl> url = ZVLinkTextField::addressForText(QString::fromUtf8(c.text));
        if (!c.address) {
            // The streamed text is evaluated only when the check fails, which is when url does
            // hold a value, so the dereference is valid.
            EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->toString(), QString::fromUtf8(c.address));
    }
}

TEST(ZVLinkTextField, ClickOpensTheAddressWithAPointingHand)
{
    QList<QUrl> opened;
    // The opener is static and refers to the local list, so it has to be reset before this test
    // returns. It also keeps the click from starting a browser.
    ZVLinkTextField::setOpener([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    platform::Window *window = uitest::makeWindow(300, 100);
    auto *root = new kittest::ParentLog(QRectF(0, 0, 300, 100));
    window->setContentView(root);
    auto *link = new ZVLinkTextField(QRectF(10, 10, 200, 20));
    root->addSubview(link);
    link->setStringValue("http://example.com");
    uitest::click(window, QPointF(20, 15));
    link->setStringValue("");
    uitest::click(window, QPointF(20, 15));
    // One entry for two clicks: the field with the empty text opened nothing.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("http://example.com")});
    link->resetCursorRects();
    ASSERT_EQ(link->cursorRects().size(), 1u);
    // The rectangle is in the field's own coordinates, so it starts at 0, 0 and not at 10, 10.
    EXPECT_EQ(link->cursorRects()[0].rect, QRectF(0, 0, 200, 20));
    EXPECT_EQ(link->cursorRects()[0].cursor.shape(), Qt::PointingHandCursor);
    ZVLinkTextField::setOpener({});
    delete window;
}

TEST(ZVActionImageView, MouseDownSendsTheActionToATargetThatAnswersIt)
{
    platform::Window *window = uitest::makeWindow(100, 100);
    auto *root = new kittest::ParentLog(QRectF(0, 0, 100, 100));
    window->setContentView(root);
    auto *view = new ZVActionImageView(QRectF(10, 10, 32, 32));
    root->addSubview(view);
    view->setImage(kittest::solidImage(Qt::blue, QSizeF(16, 16)));
    Target target;

    view->setAction("paneChanged:");
    uitest::click(window, QPointF(20, 20)); // no target: nothing
    view->setTarget(&target);
    view->setAction("somethingElse:");
    uitest::click(window, QPointF(20, 20)); // the target does not answer it
    EXPECT_TRUE(target.senders.isEmpty());
    view->setAction("paneChanged:");
    // The press alone must send the action; the release that follows must not send it again.
    uitest::press(window, QPointF(20, 20));
    EXPECT_EQ(target.senders, QList<QObject *>{view});
    uitest::release(window, QPointF(20, 20));
    EXPECT_EQ(target.senders.size(), 1);
    // The press stays with the image view.
    EXPECT_FALSE(root->log.contains("down"));
    // A 16 point image in a 32 point view is centred: (32 - 16) / 2 = 8 on each side.
    EXPECT_EQ(view->imageRect(), QRectF(8, 8, 16, 16));
    delete window;
}
