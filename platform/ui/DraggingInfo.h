#pragma once

#include <QPointF>
#include <QPointer>

#include "platform/foundation/Pasteboard.h"

class QMimeData;
class QObject;

namespace platform {

// What a drop target is told about the drag over it: the dragged data, the
// view it came from when that view is in this program (none for a drag from
// another program, or another running copy of this one), where the pointer is
// and which operations the source allows.
class DraggingInfo {
public:
    DraggingInfo() = default;
    DraggingInfo(const QMimeData *data, QObject *source, const QPointF &locationInWindow,
                 unsigned sourceOperationMask = Pasteboard::DragOperationEvery)
        : m_data(data), m_source(source), m_location(locationInWindow), m_mask(sourceOperationMask)
    {
    }

    const QMimeData *draggingData() const { return m_data; }
    QObject *draggingSource() const { return m_source.data(); }
    // In window coordinates (top-down from the content area's top left).
    QPointF draggingLocation() const { return m_location; }
    unsigned draggingSourceOperationMask() const { return m_mask; }

private:
    const QMimeData *m_data = nullptr;
    QPointer<QObject> m_source;
    QPointF m_location;
    unsigned m_mask = Pasteboard::DragOperationEvery;
};

} // namespace platform
