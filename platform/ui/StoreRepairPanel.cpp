#include "platform/ui/StoreRepairPanel.h"

#include "platform/ui/Application.h"
#include "platform/ui/KeyWindowKeeper.h"
#include "platform/ui/Window.h"
#include "platform/foundation/StringTable.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace platform {

namespace {

std::function<void()> &repairWorkGate()
{
    static std::function<void()> gate;
    return gate;
}

// What the repair's thread and the window share.
struct RepairShared {
    std::atomic<int> permille{0};
    std::atomic<bool> cancelled{false};
    std::optional<StoreRepair::Result> result;
    StoreError error;
};

} // namespace

void StoreRepairPanel::setWorkGateForTesting(std::function<void()> gate)
{
    repairWorkGate() = std::move(gate);
}

std::optional<StoreRepair::Result> StoreRepairPanel::run(const QString &source, const QString &target,
                                                         const std::vector<std::shared_ptr<const Model>> &models,
                                                         StoreError *error)
{
    auto shared = std::make_shared<RepairShared>();
    // Declared before the panel, so the keyboard goes back once it is gone.
    const KeyWindowKeeper keeper;
    QProgressDialog panel(keeper.window());
    panel.setWindowTitle(QApplication::applicationDisplayName());
    panel.setLabelText(localized(QStringLiteral("Reading what can still be read of “%1”…"))
                           .arg(QFileInfo(source).fileName()));
    panel.setCancelButtonText(localized(QStringLiteral("Cancel")));
    panel.setRange(0, 1000);
    panel.setValue(0);
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setAutoClose(false);
    panel.setAutoReset(false);
    panel.setMinimumDuration(0);
    QObject::connect(&panel, &QProgressDialog::canceled, &panel, [shared] { shared->cancelled = true; });

    QEventLoop loop;
    QThread *worker = QThread::create([shared, source, target, models, gate = repairWorkGate()] {
        if (gate)
            gate();
        shared->result = StoreRepair::writeReadableCopy(source, target, models, &shared->error, [shared](double done) {
            shared->permille = int(done * 1000);
            return !shared->cancelled.load();
        });
    });
    worker->setObjectName(QStringLiteral("StoreRepair"));
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &panel, [&panel, shared] {
        if (!panel.wasCanceled())
            panel.setValue(shared->permille.load());
    });
    tick.start();
    panel.show();
    worker->start();
    // The window stays up until the thread is done: what it writes is gone
    // by then when it was stopped.
    loop.exec();
    worker->wait();
    delete worker;
    tick.stop();
    panel.hide();
    if (!shared->result && error)
        *error = shared->error;
    return shared->result;
}

} // namespace platform
