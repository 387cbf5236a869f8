#include "platform/ui/StoreRepairPanel.h"

#include "platform/store/Connection.h"
#include "platform/store/PersistentStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/CopiesUnderWay.h"
#include "platform/ui/Document.h"
#include "platform/ui/KeyWindowKeeper.h"
#include "platform/ui/Window.h"
#include "platform/foundation/StringTable.h"

#include <QApplication>
#include <QElapsedTimer>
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

std::function<void(double)> &repairStepGate()
{
    static std::function<void(double)> gate;
    return gate;
}

// What the repair's thread and the window share.
struct RepairShared {
    std::atomic<int> permille{0};
    std::atomic<bool> cancelled{false};
    // Set last by the repair's thread: the result and error are its.
    std::atomic<bool> done{false};
    std::optional<StoreRepair::Result> result;
    StoreError error;
};

// How long the window waits after Cancel for the repair to stop and take
// away what it wrote, before it goes back to the user anyway.
constexpr int CancelHeardWithinMs = 300;
// How long the bar may stand still before it moves as a busy one.
constexpr int StillBeforeBusyMs = 1000;

} // namespace

void StoreRepairPanel::setWorkGateForTesting(std::function<void()> gate)
{
    repairWorkGate() = std::move(gate);
}

void StoreRepairPanel::setStepGateForTesting(std::function<void(double done)> gate)
{
    repairStepGate() = std::move(gate);
}

std::optional<StoreRepair::Result> StoreRepairPanel::run(const QString &source, const QString &target,
                                                         const std::vector<std::shared_ptr<const Model>> &models,
                                                         StoreError *error, StoreRepair::Checked checked)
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
    QEventLoop loop;
    // Cancel is heard at once, whatever the disk makes the repair wait for:
    // the window goes back to the user after a moment, and the repair
    // stops at its next step and takes away what it wrote.
    QTimer heard;
    heard.setSingleShot(true);
    heard.setInterval(CancelHeardWithinMs);
    QObject::connect(&heard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Escape in a panel that is not the active window yet rejects it rather
    // than pressing Cancel: a stop all the same.
    const auto stop = [shared, &heard] {
        shared->cancelled = true;
        if (!heard.isActive())
            heard.start();
    };
    QObject::connect(&panel, &QProgressDialog::canceled, &panel, stop);
    QObject::connect(&panel, &QDialog::rejected, &panel, stop);

    // The log and its index the repair's reading makes beside a file at
    // rest go as its connection closes, which a Cancel does not wait for,
    // nor a quit meanwhile: they go with the Cancel, where there were none
    // before (none of ours, nor anyone's, has the file open then).
    const bool logsBefore = QFileInfo::exists(source + QStringLiteral("-wal"))
        || QFileInfo::exists(source + QStringLiteral("-shm"));
    // What the repair writes beside the target is noted for as long as the
    // repair's thread runs, which may be past the panel, and past the
    // process when it quits meanwhile: the next launch then removes it.
    // So is the damaged file where the reading makes a log and index beside
    // it, which a quit before the reading's end would leave.
    auto note = std::make_shared<CopiesUnderWay::Note>(target, logsBefore ? QString() : source);
    QThread *worker = QThread::create([shared, source, target, models, checked, note, gate = repairWorkGate(),
                                       stepGate = repairStepGate()]() mutable {
        if (gate)
            gate();
        std::optional<StoreRepair::Result> result =
            StoreRepair::writeReadableCopy(source, target, models, &shared->error, [shared, &stepGate](double done) {
                if (stepGate)
                    stepGate(done);
                shared->permille = int(done * 1000);
                return !shared->cancelled.load();
            }, checked);
        // Stopped as it ended: the copy is nobody's.
        if (result && shared->cancelled) {
            PersistentStore::removeFileAndLogs(target);
            result.reset();
            shared->error = StoreError(StoreError::Cancelled,
                                       QStringLiteral("The repair of \"%1\" was stopped.").arg(QFileInfo(source).fileName()));
        }
        shared->result = std::move(result);
        // Nothing of the repair's is left beside the target by now.
        note.reset();
        shared->done = true;
    });
    worker->setObjectName(QStringLiteral("StoreRepair"));
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // The thread object goes once the thread has ended, whenever that is.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Quitting while a cancelled repair still gets on takes away what it
    // wrote, as the Cancel did (the thread goes with the process).
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, worker, [target] { Document::removeStaleCopies(target); });
    QTimer tick;
    tick.setInterval(50);
    QElapsedTimer still;
    still.start();
    int shown = -1;
    QObject::connect(&tick, &QTimer::timeout, &panel, [&panel, shared, &still, &shown] {
        if (panel.wasCanceled())
            return;
        // A part of the work that tells nothing for a while (one long step
        // of SQLite's) shows as a bar that moves by itself.
        const int done = shared->permille.load();
        if (done != shown) {
            shown = done;
            still.restart();
            if (panel.maximum() == 0)
                panel.setRange(0, 1000);
            panel.setValue(done);
        } else if (still.elapsed() > StillBeforeBusyMs && panel.maximum() != 0) {
            panel.setRange(0, 0);
        }
    });
    tick.start();
    panel.show();
    worker->start();
    // The window stays up until the thread is done, or for a moment after
    // Cancel: what it writes is gone once it has stopped.
    loop.exec();
    tick.stop();
    panel.hide();
    // Stopped while the thread still runs: should a quit come first, the
    // next launch takes away the copy too, even one that got its name.
    if (!shared->done)
        note->setStopped();
    note.reset();
    if (!shared->done) {
        // Cancelled, and the repair is still on its way to a stop: what it
        // wrote goes now, not once it gets on, which may be after a quit.
        // (Only the partial copies of our making beside the target, which
        // nobody else has open; the note stays until the thread is done.)
        Document::removeStaleCopies(target);
        if (!logsBefore)
            Connection::removeUnusedLogs(source);
        StoreError::report(error, StoreError::Cancelled,
                           QStringLiteral("The repair of \"%1\" was stopped.").arg(QFileInfo(source).fileName()));
        return std::nullopt;
    }
    if (!shared->result && error)
        *error = shared->error;
    return shared->result;
}

} // namespace platform
