/*
 * Shows a document view through a clip view and keeps the scrollers, a table's header and the
 * corner view in step with it. tile() decides which scrollers show, places the parts and then
 * calls reflectScrolledClipView(), which turns the clip view's bounds into knob positions.
 * Scroller actions, the wheel and the named commands go the other way: they compute a point for
 * the clip view, whose bounds signal leads back to reflectScrolledClipView(). That method may call
 * tile() again when other scrollers are needed, so m_tiling and m_retiles keep the two from
 * looping.
 */
#include "platform/ui/ScrollView.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Event.h"
#include "platform/ui/ViewTableView.h"

namespace platform {

namespace {

// Overlay scrollers stay this long after the last scroll, then fade.
constexpr int kOverlayFadeDelay = 1000;

} // namespace

ScrollView::ScrollView(const QRectF &frame)
    : View(frame), m_requestedStyle(Scroller::preferredScrollerStyle())
{
    m_contentView = new ClipView(QRectF(QPointF(0, 0), frame.size()));
    addSubview(m_contentView);
    // Knobs and header follow the clip view's bounds, not the command that moved them, so a scroll
    // started elsewhere is reflected as well.
    connect(m_contentView, &View::boundsDidChange, this, [this](View *) { clipBoundsChanged(); });

    const double w = Scroller::scrollerWidth();
    // These first frames are kept longer than they are thick even when the view starts out empty;
    // the tile() at the end of the constructor sets the real ones.
    installScroller(new Scroller(QRectF(std::max(0.0, frame.width() - w), 0, w, std::max(w + 1, frame.height()))),
                    true);
    installScroller(new Scroller(QRectF(0, std::max(0.0, frame.height() - w), std::max(w + 1, frame.width()), w)),
                    false);

    m_fadeTimer.setSingleShot(true);
    connect(&m_fadeTimer, &QTimer::timeout, this, [this]() { fadeScrollers(); });

    registerAction("scrollToBeginningOfDocument:", [this](QObject *) { scrollToBeginningOfDocument(); });
    registerAction("scrollToEndOfDocument:", [this](QObject *) { scrollToEndOfDocument(); });
    registerAction("scrollPageUp:", [this](QObject *) { scrollPageUp(); });
    registerAction("scrollPageDown:", [this](QObject *) { scrollPageDown(); });
    // The pageUp: and pageDown: names do the same as the scrollPage ones here: they move the view.
    registerAction("pageUp:", [this](QObject *) { scrollPageUp(); });
    registerAction("pageDown:", [this](QObject *) { scrollPageDown(); });
    registerAction("scrollLineUp:", [this](QObject *) { scrollLineUp(); });
    registerAction("scrollLineDown:", [this](QObject *) { scrollLineDown(); });
    // Comes last because the layout uses the content view and both scrollers.
    tile();
}

ScrollView::~ScrollView() = default;

ScrollView *ScrollView::enclosingScrollView(const View *view)
{
    // The search starts at the superview, so a scroll view passed in gets the one around it, not
    // itself. A null view gives null.
    for (View *v = view ? view->superview() : nullptr; v; v = v->superview()) {
        if (auto *scrollView = qobject_cast<ScrollView *>(v))
            return scrollView;
    }
    return nullptr;
}

View *ScrollView::documentView() const
{
    return m_contentView->documentView();
}

void ScrollView::setDocumentView(View *view)
{
    // A new document can bring another size, header and corner view, so the whole layout is done
    // again.
    m_contentView->setDocumentView(view);
    tile();
}

QRectF ScrollView::documentVisibleRect() const
{
    return m_contentView->documentVisibleRect();
}

QSizeF ScrollView::contentSize() const
{
    return m_contentView->frame().size();
}

// --- scrollers ------------------------------------------------------------

void ScrollView::installScroller(Scroller *scroller, bool vertical)
{
    // A reference to the member itself, so one body serves both directions. Installing the
    // scroller already in place must return early, or it would be deleted below while still in
    // use.
    Scroller *&slot = vertical ? m_verticalScroller : m_horizontalScroller;
    if (scroller == slot)
        return;
    if (Scroller *old = slot) {
        // The old scroller lives on until the event loop deletes it; without its action it can no
        // longer scroll this view meanwhile.
        old->setAction({});
        old->removeFromSuperview();
        old->deleteLater();
    }
    slot = scroller;
    if (!scroller)
        return;
    addSubview(scroller);
    scroller->setAction([this](Scroller *s) { scrollerActed(s); });
}

void ScrollView::setVerticalScroller(Scroller *scroller)
{
    installScroller(scroller, true);
    tile();
}

void ScrollView::setHorizontalScroller(Scroller *scroller)
{
    installScroller(scroller, false);
    tile();
}

void ScrollView::setHasVerticalScroller(bool on)
{
    // Only the wish is stored; scrollersToShow() weighs it against the document's size and the
    // style.
    m_hasVertical = on;
    tile();
}

void ScrollView::setHasHorizontalScroller(bool on)
{
    m_hasHorizontal = on;
    tile();
}

void ScrollView::setAutohidesScrollers(bool on)
{
    m_autohides = on;
    tile();
}

Scroller::Style ScrollView::scrollerStyle() const
{
    // The floating style needs both the request and the consent of each installed scroller, hidden
    // ones included. One that is not compatible turns both to legacy, so the two never differ in
    // style.
    if (m_requestedStyle != Scroller::Style::Overlay)
        return Scroller::Style::Legacy;
    for (const Scroller *s : {m_verticalScroller, m_horizontalScroller}) {
        if (s && !s->isCompatibleWithOverlayScrollers())
            return Scroller::Style::Legacy;
    }
    return Scroller::Style::Overlay;
}

void ScrollView::setScrollerStyle(Scroller::Style style)
{
    m_requestedStyle = style;
    tile();
}

View *ScrollView::cornerView() const
{
    // The document's own corner view goes before the one set by setCornerView().
    if (View *own = documentCornerView())
        return own;
    return m_cornerView.data();
}

void ScrollView::setCornerView(View *view)
{
    if (view == m_cornerView)
        return;
    // A replaced corner view is deleted here, except when it is also the document's corner, which
    // belongs to the table.
    if (m_cornerView && m_cornerView != documentCornerView()) {
        m_cornerView->removeFromSuperview();
        m_cornerView->deleteLater();
    }
    m_cornerView = view;
    tile();
}

View *ScrollView::documentHeaderView() const
{
    auto *table = qobject_cast<ViewTableView *>(documentView());
    return table ? table->headerView() : nullptr;
}

View *ScrollView::documentCornerView() const
{
    auto *table = qobject_cast<ViewTableView *>(documentView());
    return table ? table->cornerView() : nullptr;
}

bool ScrollView::scrollerShown(const Scroller *scroller) const
{
    return scroller && !scroller->isHidden();
}

// --- layout ---------------------------------------------------------------

void ScrollView::scrollersToShow(double headerHeight, bool *showV, bool *showH) const
{
    // All that are wanted, unless they hide while the document fits (always
    // so for floating scrollers).
    const double width = frame().width();
    // The header takes height from the document but no width, so only the vertical room shrinks.
    const double room = frame().height() - headerHeight;
    const double sw = Scroller::scrollerWidth();
    const bool legacy = scrollerStyle() == Scroller::Style::Legacy;
    const QSizeF doc = m_contentView->documentRect().size();
    const bool wantV = m_hasVertical && m_verticalScroller;
    const bool wantH = m_hasHorizontal && m_horizontalScroller;
    *showV = wantV;
    *showH = wantH;
    // Legacy scrollers that do not autohide show whenever they are wanted, even when the document
    // fits.
    if (!m_autohides && legacy)
        return;
    // Floating scrollers take no room, so each direction is judged alone. Legacy ones narrow each
    // other's room, hence the three steps after this. With a width of 200, a room of 300 and
    // scrollers 15 thick, a document of 210 by 290 needs no vertical scroller at first; the
    // horizontal one then leaves 285, so the vertical one shows too. No fourth step is needed: the
    // last can only add a vertical scroller when the horizontal one already shows.
    if (!legacy) {
        *showV = wantV && doc.height() > room;
        *showH = wantH && doc.width() > width;
        return;
    }
    *showV = wantV && doc.height() > room;
    *showH = wantH && doc.width() > width - (*showV ? sw : 0);
    *showV = wantV && doc.height() > room - (*showH ? sw : 0);
}

void ScrollView::tile()
{
    // Placing the parts can change the clip view's bounds and lead back here; a nested call would
    // lay out from half-placed parts.
    if (m_tiling)
        return;
    m_tiling = true;
    const double width = frame().width();
    const double height = frame().height();
    const double sw = Scroller::scrollerWidth();
    const Scroller::Style style = scrollerStyle();
    const bool legacy = style == Scroller::Style::Legacy;

    View *header = documentHeaderView();
    if (header && header->isHidden())
        header = nullptr;
    const double headerHeight = header ? header->frame().height() : 0;

    bool showV = false;
    bool showH = false;
    scrollersToShow(headerHeight, &showV, &showH);
    // Only legacy scrollers take room from the content. In a view of 300 by 200 with a header of
    // 20 and both scrollers 15 thick, the content gets 285 by 165; with floating ones it gets 300
    // by 180.
    const double vRoom = legacy && showV ? sw : 0;
    const double hRoom = legacy && showH ? sw : 0;

    m_contentView->setFrame(QRectF(0, headerHeight, std::max(0.0, width - vRoom),
                                   std::max(0.0, height - headerHeight - hRoom)));

    if (header) {
        if (!m_headerClipView) {
            m_headerClipView = new ClipView(QRectF());
            m_headerClipView->setDrawsBackground(false);
            addSubview(m_headerClipView, Ordering::Above, m_contentView);
        }
        // Done only when the header is another one, since tile() runs on every change of size.
        if (m_headerClipView->documentView() != header) {
            // A header belongs to its table; the clip view only shows it.
            m_headerClipView->takeDocumentView();
            m_headerClipView->setDocumentView(header);
        }
        // Shown again in case an earlier layout without a header hid it. It gets the content's
        // width, so that the columns end where the rows do.
        m_headerClipView->setHidden(false);
        m_headerClipView->setFrame(QRectF(0, 0, std::max(0.0, width - vRoom), headerHeight));
    } else if (m_headerClipView) {
        m_headerClipView->setHidden(true);
    }

    View *corner = cornerView();
    // A corner view left from an earlier document or setting is hidden, not deleted, as it may
    // belong to a table.
    if (m_placedCornerView && m_placedCornerView != corner)
        m_placedCornerView->setHidden(true);
    if (corner) {
        if (corner->superview() != this)
            addSubview(corner);
        m_placedCornerView = corner;
        // The corner fills the gap beside the header and above the vertical scroller, which exists
        // only when both are there and the scroller takes room.
        const bool place = header && legacy && showV;
        corner->setHidden(!place);
        if (place)
            corner->setFrame(QRectF(width - sw, 0, sw, headerHeight));
    }

    if (m_verticalScroller) {
        m_verticalScroller->setScrollerStyle(style);
        m_verticalScroller->setHidden(!showV);
        // The thickness of the other scroller is taken off in both styles, so that floating
        // scrollers do not cross in the corner either.
        m_verticalScroller->setFrame(QRectF(std::max(0.0, width - sw), headerHeight, sw,
                                            std::max(0.0, height - headerHeight - (showH ? sw : 0))));
    }
    if (m_horizontalScroller) {
        m_horizontalScroller->setScrollerStyle(style);
        m_horizontalScroller->setHidden(!showH);
        m_horizontalScroller->setFrame(
            QRectF(0, std::max(0.0, height - sw), std::max(0.0, width - (showV ? sw : 0)), sw));
    }
    // Cleared before the call below, which checks for a change of scrollers only while no layout
    // is running.
    m_tiling = false;
    reflectScrolledClipView(m_contentView);
    update();
}

void ScrollView::reflectScrolledClipView(ClipView *clipView)
{
    if (clipView != m_contentView)
        return;
    const QRectF doc = m_contentView->documentRect();
    const QRectF shown = m_contentView->bounds();
    auto reflect = [](Scroller *s, double docStart, double docLength, double at, double visible) {
        if (!s)
            return;
        // The room is the length that lies out of sight. For a document of 1000 with 250 visible
        // from 300 on, it is 750, the knob covers 0.25 and its value is 300 / 750 = 0.4. Without
        // room the scroller is disabled with its value at 0, which also avoids a division by zero.
        const double room = docLength - visible;
        s->setEnabled(room > 0);
        s->setKnobProportion(docLength > 0 ? std::min(1.0, visible / docLength) : 1.0);
        s->setDoubleValue(room > 0 ? (at - docStart) / room : 0.0);
    };
    // Negating both edges lets the same formula count from the visual top in an unflipped
    // document. For one from 0 to 1000 showing 750 to 1000, start and position are both -1000, so
    // the value is 0; showing 0 to 250 gives (-250 + 1000) / 750 = 1.
    if (m_contentView->isFlipped()) {
        reflect(m_verticalScroller, doc.y(), doc.height(), shown.y(), shown.height());
    } else {
        // Unflipped: the visual top of the document is its largest y.
        reflect(m_verticalScroller, -doc.bottom(), doc.height(), -shown.bottom(), shown.height());
    }
    reflect(m_horizontalScroller, doc.x(), doc.width(), shown.x(), shown.width());
    // The header follows the content sideways only and keeps its own y, so it stays in place while
    // the rows scroll.
    if (m_headerClipView && !m_headerClipView->isHidden())
        m_headerClipView->setBoundsOrigin(QPointF(shown.x(), m_headerClipView->bounds().y()));

    // A document that grew or shrank may change which scrollers show.
    if (!m_tiling) {
        // Worked out as in tile(): a hidden header counts as no height, otherwise the two would
        // disagree about the scrollers.
        View *header = documentHeaderView();
        const double headerHeight = header && !header->isHidden() ? header->frame().height() : 0;
        bool showV = false;
        bool showH = false;
        scrollersToShow(headerHeight, &showV, &showH);
        // Bounded: a document that follows the clip view's size could
        // otherwise keep changing its mind.
        if ((showV != scrollerShown(m_verticalScroller) || showH != scrollerShown(m_horizontalScroller))
            && m_retiles < 2) {
            // Counts nesting, not calls: tile() ends in this method again, so at most two layouts
            // can follow from one check, and the count drops back for the next change.
            ++m_retiles;
            tile();
            --m_retiles;
        }
    }
}

void ScrollView::clipBoundsChanged()
{
    reflectScrolledClipView(m_contentView);
}

void ScrollView::setFrame(const QRectF &frame)
{
    // Read before the base class stores the new frame. A move without a change of size leaves the
    // parts where they are, as their frames are relative to this view.
    const QSizeF old = this->frame().size();
    View::setFrame(frame);
    if (frame.size() != old)
        tile();
}

// --- scrolling ------------------------------------------------------------

void ScrollView::scrollBy(double dx, double dy)
{
    // Positive dy moves towards the visual end of the document. In an unflipped document at y 500,
    // a dy of 40 leads to 460.
    const QPointF at = m_contentView->bounds().topLeft();
    // In an unflipped document a larger y lies higher up.
    const double sy = m_contentView->isFlipped() ? dy : -dy;
    m_contentView->scrollToPoint(QPointF(at.x() + dx, at.y() + sy));
}

void ScrollView::scrollerActed(Scroller *scroller)
{
    // The part under the mouse tells what the action means; without one there is nothing to do.
    const Scroller::Part part = scroller->hitPart();
    if (part == Scroller::NoPart)
        return;
    const bool vertical = scroller == m_verticalScroller;
    const QRectF doc = m_contentView->documentRect();
    const QRectF shown = m_contentView->bounds();
    const double line = vertical ? m_verticalLineScroll : m_horizontalLineScroll;
    // A page is the visible length less the part kept in view, but at least a line: with 300
    // visible and 40 kept it is 260, while with 30 visible the difference is negative and the line
    // is used.
    const double page = std::max(line, (vertical ? shown.height() - m_verticalPageScroll
                                                 : shown.width() - m_horizontalPageScroll));
    double delta = 0;
    switch (part) {
    case Scroller::Knob: {
        QPointF to = shown.topLeft();
        if (vertical) {
            // The knob's value runs from the document's visual top.
            const double room = std::max(0.0, doc.height() - shown.height());
            // The reverse of the reflection above. In an unflipped document from 0 to 1000 with
            // 250 visible, a value of 0.2 becomes 0.8 and y is 600; the view then ends at 850,
            // with 150 of the 750 hidden above it.
            const double v = m_contentView->isFlipped() ? scroller->doubleValue() : 1.0 - scroller->doubleValue();
            to.setY(doc.y() + v * room);
        } else {
            to.setX(doc.x() + scroller->doubleValue() * std::max(0.0, doc.width() - shown.width()));
        }
        m_contentView->scrollToPoint(to);
        flashScrollers();
        // The knob gives an absolute place, so it skips the relative step that the other parts
        // share.
        return;
    }
    case Scroller::DecrementLine: delta = -line; break;
    case Scroller::IncrementLine: delta = line; break;
    case Scroller::DecrementPage: delta = -page; break;
    case Scroller::IncrementPage: delta = page; break;
    default: return;
    }
    if (vertical)
        scrollBy(0, delta);
    else
        scrollBy(delta, 0);
    flashScrollers();
}

void ScrollView::scrollWheel(const Event &event)
{
    double dx = event.scrollingDeltaX();
    double dy = event.scrollingDeltaY();
    // Deltas that are not precise count lines: a delta of 1 with a line of 10 and 3 lines per step
    // scrolls by 30. At least one line is used, so a setting of 0 still scrolls.
    if (!event.hasPreciseScrollingDeltas()) {
        const int lines = std::max(1, QApplication::wheelScrollLines());
        dx *= m_horizontalLineScroll * lines;
        dy *= m_verticalLineScroll * lines;
    }
    const QRectF doc = m_contentView->documentRect();
    const QRectF shown = m_contentView->bounds();
    // Judged by size, not by position: a document already at its end keeps the event instead of
    // handing it on.
    const bool canV = doc.height() > shown.height();
    const bool canH = doc.width() > shown.width();
    const double useX = canH ? dx : 0;
    const double useY = canV ? dy : 0;
    // One direction that can move is enough to use the event here; the share of the other is then
    // dropped.
    if (useX == 0 && useY == 0) {
        // Nothing to scroll here: the enclosing scroll view may have room.
        View::scrollWheel(event);
        return;
    }
    // A wheel turned away from the user shows what lies above.
    scrollBy(-useX, -useY);
    flashScrollers();
}

void ScrollView::scrollToBeginningOfDocument()
{
    const QRectF doc = m_contentView->documentRect();
    const QPointF at = m_contentView->bounds().topLeft();
    // The target is the document's visual top edge, which is its largest y when unflipped; x stays
    // as it is.
    const double y = m_contentView->isFlipped() ? doc.top() : doc.bottom();
    m_contentView->scrollToPoint(QPointF(at.x(), y));
}

void ScrollView::scrollToEndOfDocument()
{
    const QRectF doc = m_contentView->documentRect();
    const QPointF at = m_contentView->bounds().topLeft();
    const double y = m_contentView->isFlipped() ? doc.bottom() : doc.top();
    m_contentView->scrollToPoint(QPointF(at.x(), y));
}

void ScrollView::scrollPageUp()
{
    // The same rule as for the scroller's page, but measured on the clip view's frame rather than
    // its bounds.
    scrollBy(0, -std::max(m_verticalLineScroll, m_contentView->frame().height() - m_verticalPageScroll));
}

void ScrollView::scrollPageDown()
{
    scrollBy(0, std::max(m_verticalLineScroll, m_contentView->frame().height() - m_verticalPageScroll));
}

void ScrollView::scrollLineUp()
{
    scrollBy(0, -m_verticalLineScroll);
}

void ScrollView::scrollLineDown()
{
    scrollBy(0, m_verticalLineScroll);
}

// --- overlay fading -------------------------------------------------------

void ScrollView::flashScrollers()
{
    // Legacy scrollers do not fade, so they need neither the alpha nor the timer.
    if (scrollerStyle() != Scroller::Style::Overlay)
        return;
    for (Scroller *s : {m_verticalScroller, m_horizontalScroller}) {
        if (s && s->alphaValue() < 1.0)
            s->setAlphaValue(1.0);
    }
    // Starting a running timer restarts it, so during steady scrolling the fade keeps being put
    // off.
    m_fadeTimer.start(kOverlayFadeDelay);
}

void ScrollView::fadeScrollers()
{
    // The style may have changed since the timer was started.
    if (scrollerStyle() != Scroller::Style::Overlay)
        return;
    // Both are checked before either fades, so holding one scroller keeps the other visible too.
    for (Scroller *s : {m_verticalScroller, m_horizontalScroller}) {
        if (s && s->hitPart() != Scroller::NoPart) {
            // Still held: keep showing it.
            m_fadeTimer.start(kOverlayFadeDelay);
            return;
        }
    }
    for (Scroller *s : {m_verticalScroller, m_horizontalScroller}) {
        // Fades through the animator, whereas flashScrollers() sets the alpha directly so that the
        // scrollers are back at once.
        if (s)
            s->animator().setAlphaValue(0.0);
    }
}

void ScrollView::viewDidMoveToWindow()
{
    View::viewDidMoveToWindow();
    // Floating scrollers show briefly when the view enters a window, which tells the user that it
    // scrolls. Leaving a window also leads here, with no window to show them in.
    if (window())
        flashScrollers();
}

// --- background -----------------------------------------------------------

bool ScrollView::drawsBackground() const
{
    // The clip view holds the background settings; this class keeps no copy that could differ.
    return m_contentView->drawsBackground();
}

void ScrollView::setDrawsBackground(bool on)
{
    m_contentView->setDrawsBackground(on);
}

Color ScrollView::backgroundColor() const
{
    return m_contentView->backgroundColor();
}

void ScrollView::setBackgroundColor(const Color &color)
{
    m_contentView->setBackgroundColor(color);
}

void ScrollView::drawRect(const QRectF &)
{
    // The square where two legacy scrollers meet.
    if (scrollerStyle() != Scroller::Style::Legacy || !scrollerShown(m_verticalScroller)
        || !scrollerShown(m_horizontalScroller))
        return;
    const QRectF v = m_verticalScroller->frame();
    const QRectF h = m_horizontalScroller->frame();
    // The vertical scroller ends where the horizontal one begins. In a view of 300 by 200 with
    // scrollers 15 thick, the square is at (285, 185) and 15 wide and high.
    const QRectF corner(h.right(), v.bottom(), v.width(), h.height());
    if (!Scroller::isDrawableRect(corner))
        return;
    if (GraphicsContext *context = GraphicsContext::current())
        context->fillRect(corner, Color::fromBytes(238, 238, 238), CompositingOperation::SourceOver);
}

} // namespace platform
