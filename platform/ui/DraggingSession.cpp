/*
 * Runs a drag to completion while keeping its source on record, so that currentSource() can answer
 * from inside the blocking loop; that record and the replaceable runner are function-local statics
 * shared by every call.
 */
#include "platform/ui/DraggingSession.h"

#include <QDrag>
#include <QMimeData>
#include <QPointer>

namespace platform {

namespace {

DraggingSession::Runner &runnerSlot()
{
    static DraggingSession::Runner runner;
    return runner;
}

QPointer<QObject> &currentSourceSlot()
{
    static QPointer<QObject> source;
    return source;
}

} // namespace

Qt::DropAction DraggingSession::run(QObject *source, QMimeData *data, const QPixmap &picture, const QPoint &hotSpot,
                                    Qt::DropActions allowed, Qt::DropAction defaultAction)
{
    if (!data)
        return Qt::IgnoreAction;
    if (!source) {
        delete data;
        return Qt::IgnoreAction;
    }
    // The drag belongs to its source and goes with it.
    QPointer<QDrag> drag = new QDrag(source);
    drag->setMimeData(data);
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(hotSpot);
    }
    // Put back after the loop, so a drag nested in another leaves the outer source on record.
    QPointer<QObject> previous = currentSourceSlot();
    currentSourceSlot() = source;
    // Copied, so a setRunner() call during the drag cannot destroy the function being executed.
    const Runner runner = runnerSlot();
    const Qt::DropAction action = runner ? runner(drag.data(), allowed) : drag->exec(allowed, defaultAction);
    currentSourceSlot() = previous;
    // Null if the source died during the loop and took its child QDrag along.
    if (drag)
        drag->deleteLater();
    return action;
}

QObject *DraggingSession::currentSource()
{
    return currentSourceSlot().data();
}

void DraggingSession::setRunner(Runner runner)
{
    runnerSlot() = std::move(runner);
}

} // namespace platform
