#pragma once

#include <QPixmap>
#include <QPoint>
#include <functional>

class QDrag;
class QMimeData;
class QObject;

namespace platform {

// Runs the drags that views start. Qt's drag runs its own event loop until the
// drop (or the cancel) and answers the action the drop took; a test installs
// a runner of its own to see the drag and answer for the drop instead.
class DraggingSession {
public:
    using Runner = std::function<Qt::DropAction(QDrag *drag, Qt::DropActions allowed)>;

    DraggingSession() = delete;

    // Starts a drag of the data (taken over) from the source, showing the
    // picture with the pointer at the hot spot; answers the drop's action
    // (Qt::IgnoreAction when nothing took it).
    static Qt::DropAction run(QObject *source, QMimeData *data, const QPixmap &picture, const QPoint &hotSpot,
                              Qt::DropActions allowed, Qt::DropAction defaultAction);
    // The source of the drag running now in this program, or null.
    static QObject *currentSource();
    // Replaces Qt's drag loop (an empty runner restores it).
    static void setRunner(Runner runner);
};

} // namespace platform
