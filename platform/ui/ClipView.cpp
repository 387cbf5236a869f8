/*
 * Shows part of one document view by moving its own bounds origin. Scroll requests pass through
 * constrainScrollPoint before they reach setBoundsOrigin, and the origin is constrained again when
 * the document is replaced or when the document's frame or the clip view's own frame changes. A
 * new document or a changed document frame is also reported to an enclosing ScrollView. The
 * connection to the document's frameDidChange is kept so that it can be cut before the document
 * leaves.
 */
#include "platform/ui/ClipView.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"
#include "platform/ui/ScrollView.h"

namespace platform {

ClipView::ClipView(const QRectF &frame)
    : View(frame)
{
}

ClipView::~ClipView()
{
    // Left alone, the connection would last until the QObject base is destroyed, after the members
    // that documentFrameChanged uses.
    disconnect(m_documentFrameConnection);
}

bool ClipView::isFlipped() const
{
    return m_documentView ? m_documentView->isFlipped() : true;
}

void ClipView::setDocumentView(View *view)
{
    if (view == m_documentView)
        return;
    // Cut first, so that nothing the removal does to the old view's frame scrolls this view
    // halfway through the exchange.
    disconnect(m_documentFrameConnection);
    if (View *old = m_documentView.data()) {
        old->removeFromSuperview();
        // Later: the old document may be the one whose handler is running now.
        old->deleteLater();
    }
    m_documentView = view;
    if (view) {
        addSubview(view);
        // isFlipped already answers for the new document here, so the change is announced before
        // the origin is set.
        flippedDidChange();
        m_documentFrameConnection =
            connect(view, &View::frameDidChange, this, [this](View *) { documentFrameChanged(); });
    }
    // Without a document the rectangle is empty and the origin becomes (0, 0).
    setBoundsOrigin(constrainScrollPoint(documentRect().topLeft()));
    if (auto *scrollView = qobject_cast<ScrollView *>(superview()))
        scrollView->reflectScrolledClipView(this);
}

View *ClipView::takeDocumentView()
{
    View *old = m_documentView.data();
    if (!old)
        return nullptr;
    disconnect(m_documentFrameConnection);
    // Cleared before the removal, so that code run by it finds no document here.
    m_documentView = nullptr;
    old->removeFromSuperview();
    setBoundsOrigin(QPointF(0, 0));
    return old;
}

QRectF ClipView::documentRect() const
{
    return m_documentView ? m_documentView->frame() : QRectF();
}

QRectF ClipView::documentVisibleRect() const
{
    if (!m_documentView)
        return QRectF();
    const QRectF visible = m_documentView->convertRectFromView(bounds(), this);
    const QRectF shown = visible.intersected(m_documentView->bounds());
    // An empty intersection would lose its place, so the answer keeps the visible corner with no
    // size.
    return shown.isValid() ? shown : QRectF(visible.topLeft(), QSizeF(0, 0));
}

QPointF ClipView::constrainScrollPoint(const QPointF &proposed) const
{
    const QRectF doc = documentRect();
    const QSizeF size = frame().size();
    auto clampAxis = [](double value, double start, double docLength, double clipLength) {
        // A document of 500 from 0 in a clip of 200 gives last = 300, so 350 becomes 300. For a
        // shorter document, max keeps last at start, as std::clamp needs low not above high.
        const double last = start + std::max(0.0, docLength - clipLength);
        return std::clamp(value, start, last);
    };
    return QPointF(clampAxis(proposed.x(), doc.x(), doc.width(), size.width()),
                   clampAxis(proposed.y(), doc.y(), doc.height(), size.height()));
}

void ClipView::scrollToPoint(const QPointF &point)
{
    setBoundsOrigin(constrainScrollPoint(point));
}

bool ClipView::autoscroll(const Event &event)
{
    if (!m_documentView)
        return false;
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const QRectF b = bounds();
    // The signed distance outside the range: for 100 to 300, 310 gives 10 and 95 gives -5.
    auto overshoot = [](double v, double low, double high) {
        if (v < low)
            return v - low;
        if (v > high)
            return v - high;
        return 0.0;
    };
    const QPointF by(overshoot(p.x(), b.left(), b.right()), overshoot(p.y(), b.top(), b.bottom()));
    if (by.isNull())
        return false;
    const QPointF before = b.topLeft();
    scrollToPoint(before + by);
    // At the document's edge the constrained origin stays put, and the answer is false.
    return bounds().topLeft() != before;
}

void ClipView::setDrawsBackground(bool on)
{
    if (on == m_drawsBackground)
        return;
    m_drawsBackground = on;
    update();
}

void ClipView::setBackgroundColor(const Color &color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void ClipView::setFrame(const QRectF &frame)
{
    // The base takes the new size first, because constrainScrollPoint reads it from frame().
    View::setFrame(frame);
    // A larger clip view may now look past the document's end.
    const QPointF constrained = constrainScrollPoint(bounds().topLeft());
    if (constrained != bounds().topLeft())
        setBoundsOrigin(constrained);
}

void ClipView::documentFrameChanged()
{
    const QPointF constrained = constrainScrollPoint(bounds().topLeft());
    if (constrained != bounds().topLeft())
        setBoundsOrigin(constrained);
    // Reported even when the origin stays, since the document's extent may have changed.
    if (auto *scrollView = qobject_cast<ScrollView *>(superview()))
        scrollView->reflectScrolledClipView(this);
}

void ClipView::drawRect(const QRectF &dirtyRect)
{
    if (!m_drawsBackground || !m_backgroundColor)
        return;
    if (GraphicsContext *context = GraphicsContext::current())
        context->fillRect(dirtyRect, m_backgroundColor, CompositingOperation::Copy);
}

} // namespace platform
