// The store's long work (reading a file again, checking a copy, waiting
// for another program's write) runs while the windows go on answering: the
// window the panel stands over may close and go meanwhile, and the work
// still ends and gives its answer; keys typed under its panel go to the
// window beneath once it is over.

#include "platform/ui/StoreWorkPanel.h"

#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using platform::StoreWorkPanel;
using platform::Window;

namespace {

// Whether a panel of the store's work is up (shown or waiting to show).
QProgressDialog *panelUnderWay()
{
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *panel = qobject_cast<QProgressDialog *>(widget))
            return panel;
    return nullptr;
}

} // namespace

TEST(StoreWorkPanelTest, TheWindowThePanelStandsOverMayGoWhileTheWorkRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *how;
        bool wait;
    } cases[] = {{"work on a thread", false}, {"a wait for an answer", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // In a process of its own: a panel that went with its window is
        // destroyed twice, which takes the process down.
        EXPECT_EXIT(
            {
                auto *window = new Window;
                window->show();
                window->makeKeyWindow();
                std::atomic<bool> gone{false};
                // As a document's window closes and goes: once the panel
                // stands over it.
                QTimer closing;
                closing.setInterval(10);
                QObject::connect(&closing, &QTimer::timeout, [&] {
                    QPointer<QProgressDialog> panel = panelUnderWay();
                    if (!panel || gone)
                        return;
                    delete window;
                    gone = true;
                });
                closing.start();
                QElapsedTimer waited;
                waited.start();
                auto answered = [&] { return gone.load() || waited.elapsed() > 10000; };
                bool result = false;
                if (c.wait) {
                    result = StoreWorkPanel::waitFor(QStringLiteral("Waiting…"), answered, 20000);
                } else {
                    result = StoreWorkPanel::run(QStringLiteral("Working…"), [&](const StoreWorkPanel::Progress &) {
                        while (!answered())
                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        return true;
                    });
                }
                closing.stop();
                // 1: the window never went; 2: the work gave no answer.
                std::exit(!gone ? 1 : !result ? 2 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Keys typed while a panel of the store's work shows land, once it has gone,
// in the field the user was typing in, in the order typed, for the work on a
// thread and for the wait for another program's write alike; the wait's
// Escape is its Cancel. Before, what was typed under the wait's panel was
// lost (and Return there ended the wait as Cancel does). Keys typed as the
// panel shows, before the window manager hands it the keyboard, go to the
// window beneath: they land the same (before, Qt dropped every key sent to a
// window under a modal panel, and the one typed at that moment was lost).
TEST(StoreWorkPanelTest, KeysTypedUnderAPanelLandInTheFieldBeneathInOrder)
{
    const struct {
        const char *how;
        bool wait;
        bool toWindowBeneath;
        QList<Qt::Key> keys;
        QString landed;
        bool answer;
    } cases[] = {
        {"work on a thread", false, false, {Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_C}, QStringLiteral("abc"), true},
        {"a wait for an answer", true, false, {Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_C}, QStringLiteral("abc"), true},
        {"a wait cancelled by Escape", true, false, {Qt::Key_A, Qt::Key_Escape}, QStringLiteral("a"), false},
        {"work on a thread, keys to the window beneath", false, true,
         {Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_C}, QStringLiteral("abc"), true},
        {"a wait, keys to the window beneath", true, true, {Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_C},
         QStringLiteral("abc"), true},
        {"a wait cancelled by Escape to the window beneath", true, true, {Qt::Key_A, Qt::Key_Escape},
         QStringLiteral("a"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        Window window;
        auto *field = new QLineEdit(&window);
        int returns = 0;
        QObject::connect(field, &QLineEdit::returnPressed, [&returns] { ++returns; });
        window.show();
        window.makeKeyWindow();
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        std::atomic<bool> typed{false};
        QElapsedTimer waited;
        waited.start();
        QTimer typing;
        typing.setInterval(10);
        QObject::connect(&typing, &QTimer::timeout, [&] {
            QProgressDialog *panel = panelUnderWay();
            if (typed || !panel || !panel->isVisible())
                return;
            typed = true;
            QWindow *to = c.toWindowBeneath ? window.windowHandle() : panel->windowHandle();
            for (const Qt::Key key : c.keys)
                QTest::keyClick(to, key);
        });
        typing.start();
        const auto over = [&] { return typed.load() || waited.elapsed() > 10000; };
        bool result = false;
        if (c.wait) {
            result = StoreWorkPanel::waitFor(QStringLiteral("Waiting…"), [&] { return typed.load(); }, 10000);
        } else {
            result = StoreWorkPanel::run(QStringLiteral("Working…"), [&](const StoreWorkPanel::Progress &) {
                while (!over())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return true;
            });
        }
        typing.stop();
        ASSERT_TRUE(typed) << "the panel never showed";
        EXPECT_EQ(result, c.answer);
        QElapsedTimer landing;
        landing.start();
        while (field->text() != c.landed && landing.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        EXPECT_EQ(field->text().toStdString(), c.landed.toStdString()) << "the keys typed under the panel were lost";
        EXPECT_EQ(returns, c.keys.contains(Qt::Key_Return) ? 1 : 0) << "Return did not reach the field";
    }
}

// Escape gives the wait up, whatever answer comes after it: a loop that
// runs inside the wait's own once Cancel is pressed (another document's
// wait, a panel of its own) keeps the wait from ending at once, and the
// answer that comes meanwhile is no answer to a wait the user gave up.
// Before, the wait's next ask took that answer and the wait said it was
// answered, the user's Cancel lost.
TEST(StoreWorkPanelTest, CancelWinsOverAnAnswerThatComesAfterIt)
{
    Window window;
    auto *field = new QLineEdit(&window);
    window.show();
    window.makeKeyWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool escaped = false;
    bool answerThere = false;
    int askedAfterCancel = 0;
    QTimer typing;
    typing.setInterval(10);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        // The wait's own panel, the one that holds the keyboard.
        auto *panel = qobject_cast<QProgressDialog *>(platform::StoreWorkPanel::shownPanel());
        if (escaped || !panel || !panel->isVisible())
            return;
        // Runs after the wait's own answer to Cancel: the answer is there
        // from now on, and a loop of another wait's runs until the wait
        // asked again or a second is up.
        const auto afterCancel = [&] {
            if (answerThere)
                return;
            answerThere = true;
            QElapsedTimer inner;
            inner.start();
            while (askedAfterCancel == 0 && inner.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        };
        // By its Cancel button's shortcut, or by the panel itself where
        // that shortcut does not reach it.
        QObject::connect(panel, &QProgressDialog::canceled, panel, afterCancel);
        QObject::connect(panel, &QDialog::rejected, panel, afterCancel);
        escaped = true;
        QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
    });
    typing.start();
    const bool result = StoreWorkPanel::waitFor(
        QStringLiteral("Waiting…"),
        [&] {
            if (answerThere)
                ++askedAfterCancel;
            return answerThere;
        },
        10000);
    typing.stop();
    ASSERT_TRUE(escaped) << "the panel never showed";
    ASSERT_TRUE(answerThere) << "Escape did not cancel the wait";
    EXPECT_FALSE(result) << "an answer that came after Cancel won over it (asked " << askedAfterCancel
                         << " times after Cancel)";
}

// A menu the user has open as the store's work begins stays open and
// usable while the work runs: the panel, which would close it by showing,
// waits until the menu is closed, and then shows. Keys typed meanwhile go
// to the menu: a pick made there is made. Before, the panel came up after
// its moment and closed the menu under the pointer.
TEST(StoreWorkPanelTest, AMenuOpenAsTheWorkBeginsStaysUsableAndThePanelWaitsForIt)
{
    const struct {
        const char *how;
        bool wait;
    } cases[] = {{"work on a thread", false}, {"a wait for an answer", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        Window window;
        window.resize(300, 200);
        window.show();
        window.makeKeyWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QMenu menu;
        QAction *draft = menu.addAction(QStringLiteral("Draft"));
        QAction *sent = menu.addAction(QStringLiteral("Sent"));
        menu.addAction(QStringLiteral("Paid"));
        QAction *picked = nullptr;
        QObject::connect(&menu, &QMenu::triggered, [&picked](QAction *action) { picked = action; });
        menu.popup(window.mapToGlobal(QPoint(20, 20)), draft);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        menu.setActiveAction(draft);

        // A second into the work, well past the panel's moment, the menu is
        // looked at and the user picks Sent by the keyboard; the work ends
        // once the panel has shown after it, or after ten seconds.
        QElapsedTimer waited;
        waited.start();
        bool openAfterASecond = false;
        bool panelBeforeThePick = false;
        std::atomic<bool> pickedAndPanelShown{false};
        QTimer watching;
        watching.setInterval(10);
        QObject::connect(&watching, &QTimer::timeout, [&] {
            QProgressDialog *panel = panelUnderWay();
            if (!picked && panel && panel->isVisible())
                panelBeforeThePick = true;
            if (!picked && waited.elapsed() >= 1000) {
                openAfterASecond = menu.isVisible();
                if (!openAfterASecond) {
                    pickedAndPanelShown = true;
                    return;
                }
                QTest::keyClick(menu.windowHandle(), Qt::Key_Down);
                QTest::keyClick(menu.windowHandle(), Qt::Key_Return);
            }
            if (picked && panel && panel->isVisible())
                pickedAndPanelShown = true;
        });
        watching.start();
        const auto over = [&] { return pickedAndPanelShown.load() || waited.elapsed() > 10000; };
        if (c.wait) {
            StoreWorkPanel::waitFor(QStringLiteral("Waiting…"), over, 20000);
        } else {
            StoreWorkPanel::run(QStringLiteral("Working…"), [&](const StoreWorkPanel::Progress &) {
                while (!over())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return true;
            });
        }
        watching.stop();
        EXPECT_FALSE(panelBeforeThePick) << "the panel showed over the menu the user had open";
        EXPECT_TRUE(openAfterASecond) << "the menu the user had open closed while the work ran";
        EXPECT_EQ(picked, sent) << "the pick made in the menu while the work ran was lost";
        EXPECT_TRUE(pickedAndPanelShown) << "the panel never showed once the menu was closed";
    }
}
