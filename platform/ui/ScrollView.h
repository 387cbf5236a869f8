#pragma once

#include <QPointer>
#include <QTimer>

#include "platform/graphics/Color.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/View.h"

namespace platform {

class ClipView;

// A scrolling frame around a document view: a clip view (the content view)
// whose bounds origin is the scroll position, two replaceable scrollers, and,
// when the document view is a table with a header, a header clip view that
// follows the horizontal scroll position and a corner view beside it.
//
// tile() places the pieces: in the legacy style the scrollers take their room
// from the content; in the overlay style they float over it and fade about a
// second after the last scroll. A scroller that cannot float (see
// Scroller::isCompatibleWithOverlayScrollers) turns the scroll view back to the
// legacy style. Scrollers show only where the document is larger than its
// frame while autohidesScrollers is on (always in the overlay style).
//
// The wheel scrolls by its pixel deltas, or by lines for a notched wheel; a
// wheel event that finds nothing to scroll along its direction goes on to the
// next responder, which is how it reaches an enclosing scroll view.
class ScrollView : public View {
    Q_OBJECT
public:
    enum class Elasticity { Automatic = 0, None = 1, Allowed = 2 };

    explicit ScrollView(const QRectF &frame = QRectF());
    ~ScrollView() override;

    bool isFlipped() const override { return true; }

    // The first scroll view among the view's ancestors (not the view itself).
    static ScrollView *enclosingScrollView(const View *view);

    ClipView *contentView() const { return m_contentView; }
    View *documentView() const;
    void setDocumentView(View *view);
    QRectF documentVisibleRect() const;
    QSizeF contentSize() const;

    // Scrollers: owned; setting one deletes the one it replaces.
    Scroller *verticalScroller() const { return m_verticalScroller; }
    void setVerticalScroller(Scroller *scroller);
    Scroller *horizontalScroller() const { return m_horizontalScroller; }
    void setHorizontalScroller(Scroller *scroller);
    bool hasVerticalScroller() const { return m_hasVertical; }
    void setHasVerticalScroller(bool on);
    bool hasHorizontalScroller() const { return m_hasHorizontal; }
    void setHasHorizontalScroller(bool on);
    bool autohidesScrollers() const { return m_autohides; }
    void setAutohidesScrollers(bool on);
    // The style asked for, and the one in effect (legacy when a scroller
    // cannot float over the content).
    Scroller::Style requestedScrollerStyle() const { return m_requestedStyle; }
    Scroller::Style scrollerStyle() const;
    virtual void setScrollerStyle(Scroller::Style style);

    // The view in the square above the vertical scroller, beside the header
    // (owned; null for none). The document's own corner view wins when it has one.
    View *cornerView() const;
    void setCornerView(View *view);
    ClipView *headerClipView() const { return m_headerClipView; }

    // Places the content, header, scrollers and corner; runs on every change
    // of size, document or scroller setting.
    virtual void tile();
    // Brings the scrollers (and the header) in line with the clip view's
    // position and the document's size.
    virtual void reflectScrolledClipView(ClipView *clipView);
    // Shows overlay scrollers for a moment.
    void flashScrollers();

    // Scrolling steps: a line, and the part of a page that stays in view.
    double verticalLineScroll() const { return m_verticalLineScroll; }
    void setVerticalLineScroll(double v) { m_verticalLineScroll = v; }
    double horizontalLineScroll() const { return m_horizontalLineScroll; }
    void setHorizontalLineScroll(double v) { m_horizontalLineScroll = v; }
    double verticalPageScroll() const { return m_verticalPageScroll; }
    void setVerticalPageScroll(double v) { m_verticalPageScroll = v; }
    double horizontalPageScroll() const { return m_horizontalPageScroll; }
    void setHorizontalPageScroll(double v) { m_horizontalPageScroll = v; }

    // Background of the content (drawn by the clip view).
    bool drawsBackground() const;
    void setDrawsBackground(bool on);
    Color backgroundColor() const;
    void setBackgroundColor(const Color &color);

    // Rubber-banding at the ends does not exist here; the settings are kept.
    Elasticity verticalScrollElasticity() const { return m_verticalElasticity; }
    void setVerticalScrollElasticity(Elasticity e) { m_verticalElasticity = e; }
    Elasticity horizontalScrollElasticity() const { return m_horizontalElasticity; }
    void setHorizontalScrollElasticity(Elasticity e) { m_horizontalElasticity = e; }
    // Nothing draws a focus ring here; the setting is kept.
    bool showsFocusRing() const { return m_focusRing; }
    void setShowsFocusRing(bool on) { m_focusRing = on; }

    // The document-scrolling actions (also as responder actions of the same
    // names: "scrollToBeginningOfDocument:", "scrollToEndOfDocument:",
    // "scrollPageUp:", "scrollPageDown:", "pageUp:", "pageDown:",
    // "scrollLineUp:", "scrollLineDown:").
    void scrollToBeginningOfDocument();
    void scrollToEndOfDocument();
    void scrollPageUp();
    void scrollPageDown();
    void scrollLineUp();
    void scrollLineDown();

    void setFrame(const QRectF &frame) override;
    void scrollWheel(const Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;
    void viewDidMoveToWindow() override;

private:
    void installScroller(Scroller *scroller, bool vertical);
    void scrollerActed(Scroller *scroller);
    void scrollBy(double dx, double dy);
    void clipBoundsChanged();
    void fadeScrollers();
    View *documentHeaderView() const;
    View *documentCornerView() const;
    bool scrollerShown(const Scroller *scroller) const;
    void scrollersToShow(double headerHeight, bool *showV, bool *showH) const;

    ClipView *m_contentView = nullptr;
    ClipView *m_headerClipView = nullptr;
    Scroller *m_verticalScroller = nullptr;
    Scroller *m_horizontalScroller = nullptr;
    QPointer<View> m_cornerView;
    QPointer<View> m_placedCornerView;
    bool m_hasVertical = true;
    bool m_hasHorizontal = true;
    bool m_autohides = true;
    bool m_tiling = false;
    int m_retiles = 0;
    bool m_focusRing = false;
    Scroller::Style m_requestedStyle;
    double m_verticalLineScroll = 10;
    double m_horizontalLineScroll = 10;
    double m_verticalPageScroll = 10;
    double m_horizontalPageScroll = 10;
    Elasticity m_verticalElasticity = Elasticity::Automatic;
    Elasticity m_horizontalElasticity = Elasticity::Automatic;
    QTimer m_fadeTimer;
};

} // namespace platform
