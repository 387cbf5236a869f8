#pragma once

#include <QPointer>
#include <QRectF>
#include <QVariantMap>

namespace platform {

class Responder;
class View;

// A rectangle of a view, fixed when it is made, in which the owner hears the
// mouse enter, leave and move. The window evaluates its areas on every mouse
// move by containment, independent of which view lies on top.
class TrackingArea {
public:
    enum Option : unsigned {
        MouseEnteredAndExited = 0x01,
        MouseMoved = 0x02,
        CursorUpdate = 0x04,
        ActiveWhenFirstResponder = 0x10,
        ActiveInKeyWindow = 0x20,
        ActiveInActiveApp = 0x40,
        ActiveAlways = 0x80,
        AssumeInside = 0x100,
        InVisibleRect = 0x200,
        EnabledDuringMouseDrag = 0x400,
    };

    // The owner is not owned; it must outlive the area or remove it first.
    TrackingArea(const QRectF &rect, unsigned options, Responder *owner,
                 const QVariantMap &userInfo = QVariantMap());

    QRectF rect() const { return m_rect; }
    unsigned options() const { return m_options; }
    Responder *owner() const { return m_owner; }
    QVariantMap userInfo() const { return m_userInfo; }
    // The view the area was added to (null while in none).
    View *view() const;

    // Managed by the window: whether the mouse is inside now.
    bool isInside() const { return m_inside; }
    void setInside(bool inside) { m_inside = inside; }

private:
    friend class View;
    QRectF m_rect;
    unsigned m_options = 0;
    Responder *m_owner = nullptr;
    QVariantMap m_userInfo;
    View *m_view = nullptr;
    bool m_inside = false;
};

} // namespace platform
