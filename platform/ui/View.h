#pragma once

#include <QCursor>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/ui/Responder.h"

class QPropertyAnimation;
class QGraphicsOpacityEffect;

namespace platform {

class Event;
class Menu;
class TrackingArea;
class Window;

// A view: one QWidget that keeps its geometry the way the kit expects it.
//
// - The frame (in the superview's coordinates) and the bounds (in the view's
//   own) are doubles; the widget's integer geometry follows them.
// - A view is flipped (y down, origin top left) or not (y up, origin bottom
//   left). A subview of an unflipped view has its frame origin at its lower
//   left corner; drawing, dirty rectangles and event locations are converted.
// - setFrame() is the one virtual entry for every geometry change, also those
//   made by autoresizing and by layout code; it tells observers synchronously.
// - Mouse events are accepted at the Qt level and routed by the window along
//   the responder chain (see Window::sendEvent).
class View : public QWidget, public Responder {
    Q_OBJECT
public:
    enum AutoresizingMask : unsigned {
        NotSizable = 0,
        MinXMargin = 1,
        WidthSizable = 2,
        MaxXMargin = 4,
        MinYMargin = 8,
        HeightSizable = 16,
        MaxYMargin = 32,
    };
    enum class Ordering { Below, Above };

    explicit View(const QRectF &frame = QRectF());
    ~View() override;

    // Geometry.
    QRectF frame() const { return m_frame; }
    // What Qt asks of a view it places itself (a menu row, a layout): the
    // frame's size, for a view keeps the frame it is given.
    QSize sizeHint() const override;
    virtual void setFrame(const QRectF &frame);
    virtual void setFrameOrigin(const QPointF &origin);
    virtual void setFrameSize(const QSizeF &size);
    // Nothing rotates here; overrides still run.
    virtual void setFrameRotation(double degrees);
    QRectF bounds() const { return QRectF(m_boundsOrigin, m_frame.size()); }
    virtual void setBoundsOrigin(const QPointF &origin);
    virtual bool isFlipped() const { return false; }
    // Re-places the subviews after isFlipped() changed its answer.
    void flippedDidChange();
    // The part of the bounds not clipped by the ancestors.
    QRectF visibleRect() const;
    // Scrolls the enclosing scroll views, innermost first, as little as
    // shows the rectangle (own coordinates); a rectangle larger than what a
    // scroll view shows, and partly shown already, leaves that one alone.
    void scrollRectToVisible(const QRectF &rect);

    // Hierarchy. Subview order is drawing order: the last one is on top.
    View *superview() const { return m_superview; }
    const QList<View *> &subviews() const { return m_subviews; }
    void addSubview(View *view);
    void addSubview(View *view, Ordering place, View *relativeTo);
    void removeFromSuperview();
    bool isDescendantOf(const View *view) const;
    // The window the view is in (also through non-view parents); null when none.
    Window *window() const;
    // Whether the window holding the view is on screen: its first frame
    // drawn, and not hidden or minimised since.
    bool windowIsExposed() const;
    virtual void viewWillMoveToSuperview(View *newSuperview);
    virtual void viewDidMoveToSuperview();
    virtual void viewDidMoveToWindow();
    virtual int tag() const { return -1; }
    View *viewWithTag(int tag);

    // Autoresizing.
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }
    virtual void resizeSubviewsWithOldSize(const QSizeF &oldSize);
    virtual void resizeWithOldSuperviewSize(const QSizeF &oldSize);

    // Frame and bounds notifications (the frameDidChange and boundsDidChange signals).
    bool postsFrameChangedNotifications() const { return m_postsFrameChanged; }
    void setPostsFrameChangedNotifications(bool on) { m_postsFrameChanged = on; }
    bool postsBoundsChangedNotifications() const { return m_postsBoundsChanged; }
    void setPostsBoundsChangedNotifications(bool on) { m_postsBoundsChanged = on; }

    // Conversions. A null view stands for the window (top-down coordinates of
    // the window's content area).
    QPointF convertPointFromView(const QPointF &point, const View *view) const;
    QPointF convertPointToView(const QPointF &point, const View *view) const;
    QRectF convertRectFromView(const QRectF &rect, const View *view) const;
    QRectF convertRectToView(const QRectF &rect, const View *view) const;
    QPointF convertPointToScreen(const QPointF &point) const;
    QPointF convertPointFromScreen(const QPointF &point) const;
    // Between the superview's coordinates and the view's own.
    QPointF pointFromSuperview(const QPointF &point) const;
    QPointF pointToSuperview(const QPointF &point) const;

    // The deepest visible view that contains the point (in the superview's
    // coordinates), topmost first; null when the point is outside. Alpha plays
    // no part: a transparent view is still hit.
    virtual View *hitTest(const QPointF &pointInSuperview);
    // A decoration drawn over other views (a status stamp) is never hit:
    // the mouse reaches the views under it, also the native editors and
    // controls that Qt hands their presses directly.
    void setIgnoresMouse(bool ignores);
    bool ignoresMouse() const { return m_ignoresMouse; }
    // The point in the rectangle with the visual top and left edges in and the
    // bottom and right edges out, in this view's orientation.
    bool mouseInRect(const QPointF &point, const QRectF &rect) const;

    // Drawing.
    virtual void drawRect(const QRectF &dirtyRect);
    void setNeedsDisplay(bool flag = true);
    void setNeedsDisplayInRect(const QRectF &rect);
    bool needsDisplay() const { return m_needsDisplay; }
    // A view drawn together with its superview asks its superview to draw
    // its area again rather than asking for itself, for its own requests and
    // Qt's alike. Qt checks every widget that asked for itself against every
    // sibling in front of it, so thousands of views shown at once on one
    // superview (the elements of a page) would take the square of their
    // number to draw; a superview that has asked for all of itself takes
    // theirs as requests it already has.
    void setRedrawsWithSuperview(bool flag) { m_redrawsWithSuperview = flag; }
    bool redrawsWithSuperview() const { return m_redrawsWithSuperview; }
    // Every request a view makes of Qt to draw it again, its subclasses'
    // included, is counted on its way (ownDrawRequestSiblings()).
    void update();
    void update(const QRect &rect);
    void update(const QRegion &region);
    void update(int x, int y, int width, int height) { update(QRect(x, y, width, height)); }
    // Stacking among the siblings, as Qt does it: Qt looks for the view (and
    // the sibling) among all the children of the superview's widget each
    // time, which is counted (subviewEntriesSearched) for every call of a
    // view, its subclasses' included, and for every restacking Qt tells a
    // view of that came another way.
    void raise();
    void lower();
    void stackUnder(QWidget *sibling);
    // Draws now when the view is on screen; a view in no visible window draws nothing.
    void display();
    void displayIfNeeded();
    virtual bool isOpaque() const { return false; }
    // Work counted for the tests of how a tree of many views grows, since the
    // process began (views live on the main thread): the entries passed over
    // in searches of a superview's subviews and of Qt's list of its children
    // (Qt searches the latter to stack a view) ...
    static quint64 subviewEntriesSearched() { return s_subviewEntriesSearched; }
    // ... and, for every request a view makes of Qt to draw itself again
    // rather than through its superview, the widgets beside it: Qt checks each
    // widget that asked for itself against its siblings when it draws them,
    // and searches its list of such widgets for every one deleted before.
    static quint64 ownDrawRequestSiblings() { return s_ownDrawRequestSiblings; }
    // Whether the current drawing goes to the screen (false while printing or
    // rendering into an image through a DrawingToScreenScope).
    static bool isDrawingToScreen();
    class OffscreenDrawingScope {
    public:
        OffscreenDrawingScope();
        ~OffscreenDrawingScope();
        OffscreenDrawingScope(const OffscreenDrawingScope &) = delete;
        OffscreenDrawingScope &operator=(const OffscreenDrawingScope &) = delete;
    };
    // Renders the view and its subviews into an image of its bounds size.
    QImage imageOfBounds(double scale = 1.0);

    // Visibility and opacity.
    // Hidden only through setHidden(), whatever Qt's own visibility says (a
    // widget not shown yet is not hidden here).
    virtual void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }
    bool isHiddenOrHasHiddenAncestor() const;
    double alphaValue() const { return m_alphaValue; }
    virtual void setAlphaValue(double alpha);
    // The opacity on screen now (differs from alphaValue() while a fade runs).
    double presentationAlphaValue() const;

    // Animations through the proxy: view->animator().setAlphaValue(0) fades
    // with the current animation duration and returns at once.
    class Animator {
    public:
        explicit Animator(View *view) : m_view(view) {}
        void setAlphaValue(double alpha);
        void setFrame(const QRectF &frame);

    private:
        View *m_view;
    };
    Animator animator() { return Animator(this); }

    // Responder chain.
    Responder *nextResponder() const override;
    QObject *responderObject() override { return this; }
    // A view pressed like a button accepts first responder unless it
    // refuses to (a part of a control that takes the keyboard itself);
    // others as they say.
    bool acceptsFirstResponder() const override { return canBePressed() && !m_refusesFirstResponder; }
    bool refusesFirstResponder() const { return m_refusesFirstResponder; }
    void setRefusesFirstResponder(bool refuses) { m_refusesFirstResponder = refuses; }
    virtual bool canBecomeKeyView() const;
    View *nextKeyView() const { return m_nextKeyView.data(); }
    void setNextKeyView(View *view);
    View *previousKeyView() const { return m_previousKeyView.data(); }
    View *nextValidKeyView() const;
    View *previousValidKeyView() const;
    // Links the views inside this one that accept first responder into a
    // closed key-view loop in the order they are read (sortInReadingOrder).
    // Hidden ones are linked too; the loop passes over them while they are
    // hidden.
    void recalculateKeyViewLoop();
    virtual bool mouseDownCanMoveWindow() const { return !isOpaque(); }

    // Offers a key equivalent to the subviews, front to back.
    bool performKeyEquivalent(const Event &event) override;
    // Space presses the view while it is first responder and can be pressed.
    void keyDown(const Event &event) override;

    // Full keyboard access. A view the user presses like a button (a button,
    // a pop-up, a link, an add row) answers canBePressed while it can be
    // pressed: it then joins the key-view loop and accepts first responder,
    // though a click on it leaves the keyboard where it was; Space presses it
    // while it is first responder, and its key equivalent ("\r" for the
    // default button of a window, "\x1b" for its Cancel button) presses it
    // when what has the keyboard leaves that key to the window.
    virtual bool canBePressed() const { return false; }
    // Does what a completed click does; false when the view cannot be
    // pressed now. The press may close or delete the window.
    virtual bool performPress() { return false; }
    // A row of a menu that opens a menu of its own when pressed (a submenu
    // drawn by the row): Return, Space and Right open it there as a click
    // does, and leave the menu the row is in open.
    virtual bool opensMenuOfItsOwn() const { return false; }
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &key) { m_keyEquivalent = key; }

    // The ring the window draws round its first responder: by default round
    // every view that takes the keyboard; none for a view that shows its
    // focus itself (a field drawing its own ring, the editor inside one).
    enum class FocusRingType { Default = 0, None = 1, Exterior = 2 };
    FocusRingType focusRingType() const { return m_focusRingType; }
    void setFocusRingType(FocusRingType type);

    // Context menus: the default right mouse-down asks menuForEvent() and
    // shows that menu; without one the event goes to the next responder.
    void rightMouseDown(const Event &event) override;
    virtual Menu *menuForEvent(const Event &event);
    Menu *menu() const;
    void setMenu(Menu *menu);

    // Tracking areas (shared with the creator; evaluated by the window).
    void addTrackingArea(const std::shared_ptr<TrackingArea> &area);
    void removeTrackingArea(TrackingArea *area);
    const std::vector<std::shared_ptr<TrackingArea>> &trackingAreas() const { return m_trackingAreas; }
    // Called after the view's geometry changed; the default does nothing.
    virtual void updateTrackingAreas();

    // Cursor rectangles, rebuilt through resetCursorRects() when the window
    // finds them invalid.
    virtual void resetCursorRects();
    void addCursorRect(const QRectF &rect, const QCursor &cursor);
    void removeCursorRect(const QRectF &rect, const QCursor &cursor);
    void discardCursorRects();
    struct CursorRect {
        QRectF rect;
        QCursor cursor;
    };
    const std::vector<CursorRect> &cursorRects() const { return m_cursorRects; }

    // Mapping to the widget's pixels (used by drawing and invalidation).
    QPointF widgetPointFromView(const QPointF &point) const;
    QPointF viewPointFromWidget(const QPointF &point) const;
    QRectF widgetRectFromView(const QRectF &rect) const;
    QRectF viewRectFromWidget(const QRectF &rect) const;

signals:
    void frameDidChange(platform::View *view);
    void boundsDidChange(platform::View *view);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class Window;
    // Puts the views in the order they are read, by their places in
    // `relativeTo`: the widest clear space parts them first, a band across
    // them before the bands below, a column of its own (a picture and its
    // buttons beside a form) before the columns to its right, a grid row by
    // row; views with no clear space between them line by line from the
    // top, left to right within a line, views whose middles lie within each
    // other's heights sharing a line.
    static void sortInReadingOrder(QList<View *> &views, const QWidget *relativeTo);
    // Asks for the area (in widget pixels) to be drawn again, of the
    // superview when this view redraws with it.
    void redraw(const QRect &widgetRect);
    bool redrawsThroughSuperview() const;
    // Counts a request of this view to Qt for itself, as Qt takes it.
    void countOwnDrawRequest();
    // The searches of the subview lists, counted.
    static qsizetype indexOfSubview(const QList<View *> &list, const View *view);
    static void removeSubview(QList<View *> &list, const View *view);
    // The children Qt searches to stack this view among its siblings.
    void countStackingSearch(int searches) const;
    static inline quint64 s_subviewEntriesSearched = 0;
    // While a view's own stacking call runs, whose search is counted already.
    static inline bool s_stackingCounted = false;
    static inline quint64 s_ownDrawRequestSiblings = 0;
    // Top-down offset inside the frame from a point in own coordinates and back.
    QPointF toTopDown(const QPointF &p) const;
    QPointF fromTopDown(const QPointF &d) const;
    QPointF rootOriginInWindow() const;
    QPointF convertPointToWindow(const QPointF &p) const;
    QPointF convertPointFromWindow(const QPointF &p) const;
    void syncWidgetGeometry();
    void syncSubviewGeometry();
    void notifyGeometryChanged(bool sizeChanged);
    void moveToWindow(Window *oldWindow);
    QGraphicsOpacityEffect *opacityEffect(bool create);
    void applyOpacity(double alpha);

    QRectF m_frame;
    QPointF m_boundsOrigin;
    View *m_superview = nullptr;
    QList<View *> m_subviews;
    unsigned m_autoresizingMask = NotSizable;
    bool m_autoresizesSubviews = true;
    bool m_postsFrameChanged = true;
    bool m_postsBoundsChanged = true;
    bool m_needsDisplay = false;
    bool m_redrawsWithSuperview = false;
    bool m_hidden = false;
    bool m_ignoresMouse = false;
    double m_alphaValue = 1.0;
    QPointer<QPropertyAnimation> m_fade;
    QPointer<View> m_nextKeyView;
    QPointer<View> m_previousKeyView;
    QPointer<Menu> m_menu;
    QString m_keyEquivalent;
    bool m_refusesFirstResponder = false;
    FocusRingType m_focusRingType = FocusRingType::Default;
    std::vector<std::shared_ptr<TrackingArea>> m_trackingAreas;
    std::vector<CursorRect> m_cursorRects;
};

} // namespace platform
