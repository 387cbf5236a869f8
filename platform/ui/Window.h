#pragma once

#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/Event.h"
#include "platform/ui/Responder.h"

namespace platform {

class View;
class WindowDelegate;

// A top-level window: a QWidget whose whole client area is the content view.
//
// The window routes the events of its views the other platform's way (see
// sendEvent), keeps the first responder and the key-view loop, evaluates the
// tracking areas and cursor rectangles of its views, and knows whether it is
// the key and the main window (which need not be the same: a panel can be key
// while a document window stays main).
//
// Coordinates: the window's frame is in screen coordinates, top-down, and is
// the content area (window decorations are the desktop's business). Window
// coordinates run top-down from the content area's top left corner.
class Window : public QWidget, public Responder {
    Q_OBJECT
public:
    enum StyleMask : unsigned {
        Borderless = 0,
        Titled = 1,
        Closable = 2,
        Miniaturizable = 4,
        Resizable = 8,
        NonactivatingPanel = 1 << 7,
    };
    // Window kinds in place of numeric levels.
    enum class Kind { Normal, Floating, PopUp };
    enum ModalResponse { ModalResponseStop = -1000, ModalResponseAbort = -1001, ModalResponseContinue = -1002 };

    explicit Window(const QRectF &contentRect = QRectF(0, 0, 480, 360),
                    unsigned styleMask = Titled | Closable | Miniaturizable | Resizable);
    ~Window() override;

    View *contentView() const { return m_contentView; }
    // Takes ownership; the previous content view is deleted.
    void setContentView(View *view);

    QRectF frame() const;
    void setFrame(const QRectF &frame);
    void setFrameOrigin(const QPointF &origin);
    void setContentSize(const QSizeF &size);
    // Places the window in the free area of the screen the user works on
    // (the main window's, else its own): centred across, somewhat above the
    // middle, with the desktop's title bar on the screen.
    void center();
    // Places the window centred over another one, kept on that window's
    // screen with the desktop's title bar in sight.
    void centerOver(Window *other);
    unsigned styleMask() const { return m_styleMask; }
    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QString title() const { return windowTitle(); }
    void setTitle(const QString &title) { setWindowTitle(title); }
    // A window that is not opaque shows its translucent pixels (needs a
    // compositor; without one the desktop shows black there).
    void setOpaque(bool opaque);

    QPointF convertPointToScreen(const QPointF &point) const;
    QPointF convertPointFromScreen(const QPointF &point) const;

    // Ordering.
    void makeKeyAndOrderFront();
    void orderFront();
    // Shows the window behind the application's others, without taking the
    // keyboard: the window the user works in stays key and in front, and the
    // sheets and notices on it in sight.
    void orderBack();
    void orderOut();
    // Asks the delegate, then closes.
    void performClose();
    // The Close command on this window: the pop-up up over it that shows in
    // front (see frontmostPopUp) goes, as Escape pressed in it ends it (Done
    // where Escape is Done, Cancel where it cancels), never the window
    // beneath; with none up, performClose.
    void closeFrontmost();
    // A window the user finishes rather than closes, on the screen now: a
    // sheet, or a window up for a moment over the others (a pop-up, a
    // pop-over, a bubble, a panel) that has no close button of its own. A
    // window that chose to belong to no view (a notice, the timer's own
    // window) is none.
    bool isPopUpWindow() const;
    // The pop-up shown last of those up over this window (this one itself
    // where it is one): a sheet hangs from its window, a child window is up
    // over its parent, a pop-up over the window of the view that opened it,
    // and so on up. Null when none is on the screen.
    Window *frontmostPopUp() const;
    // Ends the pop-up as Escape pressed in it does: the key goes to its
    // window system's window, as the user's keys come.
    void finishAsEscapeDoes();
    bool isVisibleWindow() const { return isVisible(); }
    // Whether the first paint is done (see didFinishFirstPaint).
    bool hasBeenPainted() const { return m_painted; }
    // A window on the screen whose first paint is still to come (a launch's
    // document window), if any.
    static Window *shownAwaitingFirstPaint();
    // Runs `work` once, through `context`'s event loop, once the window
    // shownAwaitingFirstPaint finds has painted (posted: after the rest of
    // that paint), or after a moment should it never paint (minimised,
    // closed at once); nothing after `context` went. False, with nothing
    // run nor planned, when no window awaits its first paint.
    static bool afterFirstPaintOfShown(QObject *context, std::function<void()> work);

    // A window up for a moment's choice over the others (a pop-up, a list
    // under a field, a panel floating over a window), as against a window of
    // its own (titled and normal) or a sheet.
    bool isTransient() const;
    // The windows of a document are about to show another state of its
    // file (read again as a whole, reverted): a transient window on the
    // screen goes, since what it shows may be objects of the state before.
    // It goes as when its owner view goes (ownerViewWentAway): pop-ups with
    // a close of their own take that way, so that whoever opened them
    // hears of it.
    virtual void closeForAnotherState();

    // Key and main window.
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;
    bool isKeyWindow() const;
    bool isMainWindow() const;
    void makeKeyWindow();
    void makeMainWindow();
    virtual void becomeKeyWindow();
    virtual void resignKeyWindow();
    virtual void becomeMainWindow();
    virtual void resignMainWindow();

    // First responder: the window itself when no other holds it. The window
    // records the responder it makes first before asking it, so that the
    // responder's own handlers see it first and may ask again without
    // starting over; it goes back to the window when the responder refuses.
    Responder *firstResponder() const;
    bool makeFirstResponder(Responder *responder);
    // A view that hides or leaves the window takes the first responder with
    // it: when that is the view or inside it, it is asked to resign and the
    // window becomes first responder whatever it answers; the keyboard focus
    // leaves the view too.
    void endFirstResponderInView(View *view);
    View *initialFirstResponder() const;
    void setInitialFirstResponder(View *view);
    // Before the document's objects move to a context on another file (a
    // followed move, Keep My Version, Save Where It Was, Save As): what is
    // typed here goes into the objects, so that the write before the move
    // takes it along. A field being edited ends its editing; a window that
    // edits one object of its own writes it and finishes, since that object
    // goes with the old context.
    virtual void commitEditing();
    // Before every save: what is typed here goes into the objects, and the
    // typing goes on where it was (the field keeps the keyboard, its caret
    // and its selection), since a save may come at any moment under the
    // user's hands. Every in-place editor of the window, of its sheet, its
    // pop-overs and its child windows is asked, whatever its kind.
    virtual void commitEditingInPlace();
    // After commitEditingInPlace for a save the user asked for: every editor
    // of this window and the windows up within it whose typing waits for
    // its end says why (InPlaceEditor::tellWhyTypingWaits). True when one
    // did.
    bool tellWhyTypingWaits();
    // Whether an editor there holds typing that is not in the objects yet.
    virtual bool hasEditingUnderWay() const;
    // Whether the typing here makes an object that is nothing without it (a
    // new client, its name): a save that leaves typing alone takes it all
    // the same rather than write the object half made.
    virtual bool typingCompletesNewObject() const { return false; }
    // commitEditingInPlace of this window, its sheet and child windows where
    // they answer typingCompletesNewObject.
    void commitTypingOfNewObjects();
    // What the window holds that no save takes, because only the window's
    // own button records it (a payment being entered): a sentence naming
    // it, which closing and quitting put to the user before it is dropped.
    // Empty when there is none.
    virtual QString unrecordedInput() const { return {}; }
    // The user gave that input up: the window lets go of it and goes.
    virtual void discardUnrecordedInput() { orderOut(); }

    // The key-view loop that Tab and Shift-Tab walk: every view that can
    // become key view, in reading order (line by line from the top, left to
    // right within a line) part by part: a view comes before the views inside
    // it, and the views inside one come together. Links made with
    // nextKeyView do not change it: the eye's order is the keyboard's.
    QList<View *> keyViewLoop() const;
    void selectNextKeyView();
    void selectPreviousKeyView();
    void selectKeyViewFollowingView(View *view);
    void selectKeyViewPrecedingView(View *view);
    void recalculateKeyViewLoop();
    bool autorecalculatesKeyViewLoop() const { return m_autorecalculatesKeyViewLoop; }
    void setAutorecalculatesKeyViewLoop(bool on) { m_autorecalculatesKeyViewLoop = on; }

    // Presses the first shown view that can be pressed whose key equivalent
    // is `key` ("\r" for the default button, "\x1b" for Cancel); false when
    // there is none. The press may close or delete the window.
    bool performKeyEquivalent(const QString &key);

    // Where the ring round the first responder shows (window coordinates),
    // or an empty rectangle while none does: the keyboard's place is in
    // sight while the keyboard is in use. It follows the first responder,
    // its frame and its scrolling. A press of the mouse puts the ring away
    // (what was clicked shows itself), the next key brings it back.
    QRectF focusRingRect() const;
    // The first responder, its focus ring type or its place changed; the
    // ring follows once the events at hand are done.
    void focusRingNeedsUpdate();

    // Events. A mouse-down goes to the hit view (which first becomes first
    // responder when it accepts); drags and the up go to the same view; keys
    // go to the first responder after the menus' key equivalents.
    virtual void sendEvent(const Event &event);
    View *hitTest(const QPointF &pointInWindow) const;
    bool acceptsMouseMovedEvents() const { return m_acceptsMouseMoved; }
    void setAcceptsMouseMovedEvents(bool on) { m_acceptsMouseMoved = on; }
    bool isMovableByWindowBackground() const { return m_movableByBackground; }
    void setMovableByWindowBackground(bool on) { m_movableByBackground = on; }
    // The view that took the last mouse-down, while the button is held.
    View *mouseDownView() const;

    // Tracking areas: evaluated on every mouse move over the window.
    void evaluateTrackingAreas(const QPointF &pointInWindow, Qt::MouseButtons buttons, bool moved);
    // The mouse left the window: every area it was in hears an exit.
    void exitAllTrackingAreas();
    QPointF mouseLocationOutsideOfEventStream() const;

    // Cursor rectangles.
    void invalidateCursorRectsForView(View *view);
    void resetCursorRects();
    void disableCursorRects();
    void enableCursorRects();
    bool areCursorRectsEnabled() const { return m_cursorRectsEnabled; }
    void updateCursor(const QPointF &pointInWindow);

    // Delegate, controller and document: not owned.
    WindowDelegate *delegate() const { return m_delegate; }
    void setDelegate(WindowDelegate *delegate) { m_delegate = delegate; }
    Responder *windowController() const { return m_windowController; }
    void setWindowController(Responder *controller) { m_windowController = controller; }
    Responder *documentResponder() const { return m_document; }
    void setDocumentResponder(Responder *document) { m_document = document; }

    // Sheets (window-modal) and child windows.
    Window *attachedSheet() const { return m_attachedSheet.data(); }
    Window *sheetParent() const { return m_sheetParent.data(); }
    bool isSheet() const { return m_sheetParent != nullptr; }
    void beginSheet(Window *sheet, std::function<void(int)> completion = {});
    void endSheet(Window *sheet, int returnCode = ModalResponseStop);
    void addChildWindow(Window *child);
    void removeChildWindow(Window *child);
    QList<Window *> childWindows() const;
    Window *parentWindow() const { return m_parentWindow.data(); }

    // The view that opened this window (a pop-up, a pop-over, a menu's
    // window): the window belongs to it and goes (ownerViewWentAway) once
    // that view is deleted, taken out of its window, hidden (the view
    // itself only when `ownHidingCounts`; whatever it lies in, its window
    // included, always) or its window moves to another screen. Looked at
    // once the events at hand are done, so that a view hidden and shown
    // again in one pass (a screen rebuilt) keeps its window. Null: the
    // window belongs to no view.
    void setOwnerView(View *view, bool ownHidingCounts = true);
    View *ownerView() const;
    // Whether setOwnerView was called since the window was made.
    bool hasOwnerChosen() const { return m_ownerChosen; }
    // Whether the owner view is still where the window belongs to it.
    bool isOwnerViewInPlace() const;
    // The view of `window` (the key window when null) that the input at
    // hand went to, for a window opened by that input: the view that took
    // the mouse-down, else the first responder, else the content view.
    static View *viewTakingInput(Window *window);

    // Live resize: resize events close together count as one live resize.
    bool inLiveResize() const { return m_liveResizeTimer.isActive(); }

    Responder *nextResponder() const override;
    QObject *responderObject() override { return this; }
    // Tab and Shift-Tab that nobody used move along the key-view loop.
    void keyDown(const Event &event) override;

    // A key or a press of the mouse came to the window (told by the
    // application before anything handles it): the ring shows while the
    // keyboard is in use.
    void inputDidArrive(bool fromKeyboard);

    // Bookkeeping called by views.
    void viewWillGoAway(View *view);
    void geometryChangedInWindow(View *view);
    void cursorRectsChanged();

signals:
    void didBecomeKey();
    // Every activation: the window becoming key, and the user coming back
    // to the key window from another program's (which leaves it key).
    void didActivate();
    void didResignKey();
    void didBecomeMain();
    void didResignMain();
    void didResize();
    void didMove();
    void willClose();
    void didEndLiveResize();
    // Once, after the window's first paint is done.
    void didFinishFirstPaint();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    // Hands a drag of the movable background to the window manager.
    virtual void startWindowManagerMove();
    // The owner view went (see setOwnerView) while the window shows, or the
    // window goes for another state (closeForAnotherState): it orders out.
    // Pop-ups with their own way of closing close so.
    virtual void ownerViewWentAway();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The windows up within this one (its sheet, child windows, pop-overs
    // and panels made inside it), each once.
    QList<Window *> windowsEditingWithThis() const;
    // The window leaves the screen: it is key and main no more. The window
    // the window system keeps active (this one never got the keyboard, say
    // when the desktop kept it in another window) hears of no activation
    // afterwards, and so becomes key and main here.
    void resignKeyAndMainOnLeaving();
    // The loop (see keyViewLoop); `anchor`'s place in it, or where it would
    // come when it is not part of it, goes to *anchorAt (-1 when not met).
    QList<View *> keyViewLoop(const View *anchor, qsizetype *anchorAt) const;
    void updateFocusRing();
    // Keys every window understands once its views left them: Control-Tab,
    // Control-Shift-Tab, Control-Page Down and Control-Page Up switch the
    // panes of the window's pane chooser (the first shown view that answers
    // selectNextTabViewItem: and selectPreviousTabViewItem:), whichever view
    // has the keyboard.
    bool switchPaneByKey(const Event &event);
    // The window this one is up over (see frontmostPopUp), if any.
    Window *heldOver() const;
    // Escape that no view and no Cancel button used closes a closable
    // window that a controller of its own runs and that is not a document's
    // own window, as its close button would.
    bool closeByEscape(const Event &event);
    // The view that has the keyboard hides or leaves: the keyboard goes on
    // to the key view at its place or following it, so that it is still seen.
    void passKeyboardOnFrom(View *leaving);
    // The view that had the keyboard went (deleted) from `place` (window
    // coordinates): once the events at hand are done, the key view now there
    // takes the keyboard, else the one that follows the place.
    void passKeyboardOnFromPlace(const QRect &place);
    // The window became key: its ring shows again, and back from a panel or
    // sheet that closed, the keyboard has a place in it.
    void keyboardReturns();
    static QPointer<Window> &lastToResignKey();
    // Watches the owner view and everything it lies in.
    void watchOwnerView();
    // What says where the owner lies (its ancestors, its screen); whether
    // it is still there at all is watched apart.
    void unwatchOwnerPlace();
    void unwatchOwnerView();
    void watchOwnerViewSoon();
    void scheduleOwnerCheck();
    void applyKind();
    void setFirstResponderRecord(Responder *responder);
    // Takes the keyboard focus from the widget or from inside it (anywhere in
    // the window when null).
    void clearFocusInside(QWidget *widget);

    View *m_contentView = nullptr;
    unsigned m_styleMask = 0;
    Kind m_kind = Kind::Normal;
    Responder *m_firstResponder = nullptr;
    QPointer<QObject> m_firstResponderGuard;
    // The responder being asked to resign, not to be asked again meanwhile.
    Responder *m_resigningResponder = nullptr;
    QPointer<View> m_initialFirstResponder;
    QPointer<View> m_mouseDownView;
    int m_mouseDownButton = 0;
    bool m_autorecalculatesKeyViewLoop = false;
    bool m_acceptsMouseMoved = false;
    bool m_movableByBackground = false;
    // Where a press on the movable background went down; the window manager
    // moves the window only once the mouse drags from there.
    std::optional<QPointF> m_backgroundPressAt;
    bool m_cursorRectsEnabled = true;
    bool m_cursorRectsValid = false;
    bool m_rebuildingCursorRects = false;
    bool m_closing = false;
    bool m_firstPaintSeen = false;
    // Shown behind the others (orderBack): the window the keyboard goes back
    // to should the showing activate this one.
    bool m_handsKeyboardBack = false;
    QPointer<Window> m_keyboardFront;
    bool m_painted = false;
    // When the window was last shown or brought to the front, in the order
    // of every window's showings: the last shown is the frontmost.
    quint64 m_shownAt = 0;
    WindowDelegate *m_delegate = nullptr;
    Responder *m_windowController = nullptr;
    Responder *m_document = nullptr;
    QPointer<Window> m_attachedSheet;
    QPointer<Window> m_sheetParent;
    std::function<void(int)> m_sheetCompletion;
    QPointer<Window> m_parentWindow;
    QList<QPointer<Window>> m_childWindows;
    // Whether code chose where the window goes; a titled window nobody
    // placed opens over the window it belongs to.
    bool m_placed = false;
    QTimer m_liveResizeTimer;
    QPointF m_lastMouseLocation;
    QWidget *m_focusRing = nullptr;
    bool m_focusRingPending = false;
    bool m_keyboardInUse = true;
    QPointer<View> m_ownerView;
    bool m_ownerChosen = false;
    bool m_hasOwner = false;
    bool m_ownerHidingCounts = true;
    bool m_ownerCheckPending = false;
    // The owner's window moved to another screen since the owner was set.
    bool m_ownerScreenChanged = false;
    QList<QPointer<QWidget>> m_ownerWatched;
    QMetaObject::Connection m_ownerScreenConnection;
    QMetaObject::Connection m_ownerDestroyedConnection;
};

} // namespace platform
