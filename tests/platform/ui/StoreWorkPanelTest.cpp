// The store's long work (reading a file again, checking a copy, waiting
// for another program's write) runs while the windows go on answering: the
// window the panel stands over may close and go meanwhile, and the work
// still ends and gives its answer.

#include "platform/ui/StoreWorkPanel.h"

#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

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
