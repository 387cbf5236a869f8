#pragma once

#include <QMetaObject>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace platform {

class Event;

// The window of a scroll view onto its document view: the clip view's bounds
// origin is the scroll position, in the document view's coordinates. Every
// change of it (by the user or by code) posts boundsDidChange.
//
// The clip view follows the document view's flipped state, so that a bounds
// origin of (0, 0) shows the document's origin corner.
class ClipView : public View {
    Q_OBJECT
public:
    explicit ClipView(const QRectF &frame = QRectF());
    ~ClipView() override;

    bool isFlipped() const override;
    bool isOpaque() const override { return m_drawsBackground && m_backgroundColor.alphaComponent() >= 1.0; }

    View *documentView() const { return m_documentView.data(); }
    // Makes the view the document view (a subview of the clip view); the
    // previous one is removed and deleted. Null removes it.
    void setDocumentView(View *view);
    // Takes the document view out without deleting it; the caller decides
    // what becomes of it.
    View *takeDocumentView();

    // The document view's frame, in the clip view's coordinates (zero when none).
    QRectF documentRect() const;
    // The part of the document view shown, in the document view's coordinates.
    QRectF documentVisibleRect() const;

    // Moves the bounds origin to the point, kept within the document.
    virtual void scrollToPoint(const QPointF &point);
    // The nearest point to the proposed origin that keeps the clip view
    // inside the document (the origin corner when the document is smaller).
    virtual QPointF constrainScrollPoint(const QPointF &proposed) const;
    // Scrolls so that the event's location comes into view when it lies
    // outside; true when it scrolled.
    virtual bool autoscroll(const Event &event);

    bool copiesOnScroll() const { return m_copiesOnScroll; }
    void setCopiesOnScroll(bool on) { m_copiesOnScroll = on; }
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool on);
    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color &color);

    void setFrame(const QRectF &frame) override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    void documentFrameChanged();

    QPointer<View> m_documentView;
    QMetaObject::Connection m_documentFrameConnection;
    bool m_copiesOnScroll = true;
    bool m_drawsBackground = true;
    Color m_backgroundColor = Color::white();
};

} // namespace platform
