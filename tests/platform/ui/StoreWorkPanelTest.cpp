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
// lost (and Return there ended the wait as Cancel does).
TEST(StoreWorkPanelTest, KeysTypedUnderAPanelLandInTheFieldBeneathInOrder)
{
    const struct {
        const char *how;
        bool wait;
        QList<Qt::Key> keys;
        QString landed;
        bool answer;
    } cases[] = {
        {"work on a thread", false, {Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_C}, QStringLiteral("abc"), true},
        {"a wait for an answer", true, {Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_C}, QStringLiteral("abc"), true},
        {"a wait cancelled by Escape", true, {Qt::Key_A, Qt::Key_Escape}, QStringLiteral("a"), false},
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
            for (const Qt::Key key : c.keys)
                QTest::keyClick(panel->windowHandle(), key);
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
