#include "platform/ui/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <algorithm>
#include <utility>

#include "platform/ui/Application.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/InPlaceEditor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowDelegate.h"

namespace platform {

namespace {

void collectViews(View *view, QList<View *> &out)
{
    out.append(view);
    for (View *sub : view->subviews())
        collectViews(sub, out);
}

// The outline of a sheet: the desktop draws no frame round it, and in the
// colours of the window it hangs from nothing would show where it ends.
// Drawn over the sheet's views, it never takes the mouse.
class SheetEdge : public QWidget {
public:
    explicit SheetEdge(QWidget *sheet) : QWidget(sheet)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        sheet->installEventFilter(this);
        follow();
    }
    void follow()
    {
        setGeometry(parentWidget()->rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            follow();
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QColor(0, 0, 0, 110));
        const QRect r = rect();
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
};

// The ring round the first responder: a band drawn over the window's
// views, shaped to the band so that it neither hides nor repaints what it
// surrounds, and never takes the mouse.
class FocusRing : public QWidget {
public:
    // How far the ring reaches out of the view, and how thick it is.
    static constexpr int Band = 3;

    explicit FocusRing(QWidget *window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    void placeAround(const QRect &ring)
    {
        if (ring.width() <= 2 * Band || ring.height() <= 2 * Band) {
            hide();
            return;
        }
        if (ring != geometry() || isHidden()) {
            setGeometry(ring);
            const QRect whole(QPoint(0, 0), ring.size());
            setMask(QRegion(whole).subtracted(QRegion(whole.adjusted(Band, Band, -Band, -Band))));
            update();
        }
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(38, 117, 230, 230), Band));
        painter.setBrush(Qt::NoBrush);
        const double half = Band / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), Band, Band);
    }
};

// A view whose subtree the key-view loop passes over: hidden by its own flag
// or by Qt's explicitly.
bool hiddenFromKeyboard(const View *view)
{
    return view->isHidden()
           || (view->testAttribute(Qt::WA_WState_ExplicitShowHide) && view->testAttribute(Qt::WA_WState_Hidden));
}

bool shownToKeyboard(const View *view)
{
    for (const View *v = view; v; v = v->superview()) {
        if (hiddenFromKeyboard(v))
            return false;
    }
    return true;
}

} // namespace

Window::Window(const QRectF &contentRect, unsigned styleMask)
    : QWidget(nullptr), m_styleMask(styleMask)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    applyKind();
    QWidget::setGeometry(contentRect.toAlignedRect());
    // The screen's origin is where a window goes that nobody placed.
    m_placed = !contentRect.topLeft().isNull();
    m_contentView = new View(QRectF(QPointF(0, 0), contentRect.size()));
    m_contentView->QWidget::setParent(this);
    m_contentView->setAutoresizingMask(View::WidthSizable | View::HeightSizable);
    m_contentView->QWidget::setVisible(true);
    m_focusRing = new FocusRing(this);
    // One ring on the screen: the key window's. A window behind a panel or
    // a sheet the user types in shows its ring again once it is key.
    connect(this, &Window::didBecomeKey, this, [this] { keyboardReturns(); });
    connect(this, &Window::didResignKey, this, [this] {
        lastToResignKey() = this;
        focusRingNeedsUpdate();
    });
    m_liveResizeTimer.setSingleShot(true);
    m_liveResizeTimer.setInterval(150);
    connect(&m_liveResizeTimer, &QTimer::timeout, this, [this]() {
        if (m_delegate)
            m_delegate->windowDidEndLiveResize(this);
        emit didEndLiveResize();
    });
    // What a row of the Window menu sends to its window.
    registerAction(QByteArrayLiteral("makeKeyAndOrderFront:"), [this](QObject *) {
        if (isMinimized())
            showNormal();
        makeKeyAndOrderFront();
    });
    Application::shared()->windowCreated(this);
}

Window::~Window()
{
    unwatchOwnerView();
    if (m_sheetParent && m_sheetParent->m_attachedSheet == this)
        m_sheetParent->m_attachedSheet = nullptr;
    if (m_parentWindow)
        m_parentWindow->m_childWindows.removeAll(this);
    m_firstResponder = nullptr;
    if (Application *app = Application::existing())
        app->windowDestroyed(this);
    // The views go before the window's own members.
    delete m_contentView;
    m_contentView = nullptr;
}

void Window::setContentView(View *view)
{
    if (view == m_contentView)
        return;
    View *old = m_contentView;
    m_contentView = view;
    if (view) {
        view->removeFromSuperview();
        view->QWidget::setParent(this);
        view->setAutoresizingMask(view->autoresizingMask());
        view->setFrame(QRectF(QPointF(0, 0), QSizeF(width(), height())));
        view->syncWidgetGeometry();
        if (!view->isHidden())
            view->QWidget::setVisible(true);
        view->moveToWindow(nullptr);
    }
    if (old) {
        viewWillGoAway(old);
        delete old;
    }
    m_cursorRectsValid = false;
}

// --- geometry -------------------------------------------------------------

QRectF Window::frame() const
{
    return QRectF(geometry());
}

void Window::setFrame(const QRectF &frame)
{
    m_placed = true;
    QWidget::setGeometry(frame.toAlignedRect());
    // Hidden windows get their resize event late; the content view must not.
    // It takes the size the window got, which its minimum and maximum bound.
    if (m_contentView)
        m_contentView->setFrame(QRectF(0, 0, width(), height()));
}

void Window::setFrameOrigin(const QPointF &origin)
{
    // The frame is the content area, as frame() reads it; move() would
    // place the corner of the desktop's decorations there instead.
    m_placed = true;
    setGeometry(QRect(origin.toPoint(), geometry().size()));
}

void Window::setContentSize(const QSizeF &size)
{
    setFrame(QRectF(frame().topLeft(), size));
}

void Window::center()
{
    QScreen *target = nullptr;
    if (Application *app = Application::existing()) {
        if (Window *main = app->mainWindow(); main && main != this && main->isVisible())
            target = main->screen();
    }
    if (!target)
        target = screen();
    if (!target)
        target = QGuiApplication::primaryScreen();
    if (!target)
        return;
    const QRect area = target->availableGeometry();
    // The decorations count once the desktop has drawn them; before the
    // first showing they are unknown, and a titled window keeps room for a
    // title bar of the usual height.
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    const bool decorated = (m_styleMask & Titled) && m_kind != Kind::PopUp;
    const int left = inner.x() - outer.x();
    const int top = outer.y() < inner.y() ? inner.y() - outer.y() : (decorated && !isVisible() ? 32 : 0);
    const int outerWidth = std::max(outer.width(), inner.width());
    const int outerHeight = inner.height() + top + std::max(0, outer.bottom() - inner.bottom());
    const int x = area.x() + std::max(0, (area.width() - outerWidth) / 2) + left;
    const int y = area.y() + std::max(0, (area.height() - outerHeight) / 3) + top;
    setFrameOrigin(QPointF(x, y));
}

void Window::centerOver(Window *other)
{
    if (!other || other == this) {
        center();
        return;
    }
    const QRect over = other->geometry();
    const QRect own = geometry();
    int x = over.x() + (over.width() - own.width()) / 2;
    int y = over.y() + (over.height() - own.height()) / 2;
    if (QScreen *screen = other->screen()) {
        const QRect area = screen->availableGeometry();
        // The other window's decorations tell how much room a title bar
        // takes; before it has any, one of the usual height.
        const QRect outer = other->frameGeometry();
        const int top = outer.y() < over.y() ? over.y() - outer.y() : 32;
        const int left = std::max(0, over.x() - outer.x());
        x = std::clamp(x, area.left() + left, std::max(area.left() + left, area.right() + 1 - own.width()));
        y = std::clamp(y, area.top() + top, std::max(area.top() + top, area.bottom() + 1 - own.height()));
    }
    setFrameOrigin(QPointF(x, y));
}

void Window::startWindowManagerMove()
{
    if (QWindow *handle = windowHandle())
        handle->startSystemMove();
}

void Window::setKind(Kind kind)
{
    m_kind = kind;
    applyKind();
}

bool Window::isTransient() const
{
    return !isSheet() && (m_kind != Kind::Normal || !(m_styleMask & Titled));
}

void Window::closeForAnotherState()
{
    if (isVisible() && isTransient())
        ownerViewWentAway();
}

void Window::applyKind()
{
    Qt::WindowFlags flags = Qt::Window;
    if (m_kind == Kind::Floating)
        flags = Qt::Tool | Qt::WindowStaysOnTopHint;
    else if (m_kind == Kind::PopUp)
        flags = Qt::ToolTip | Qt::WindowStaysOnTopHint;
    // A non-activating panel without a border is borderless all the same.
    if ((m_styleMask & ~unsigned(NonactivatingPanel)) == Borderless || m_kind == Kind::PopUp)
        flags |= Qt::FramelessWindowHint;
    if (m_styleMask & NonactivatingPanel || m_kind == Kind::PopUp) {
        flags |= Qt::WindowDoesNotAcceptFocus;
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    const bool visible = isVisible();
    setWindowFlags(flags);
    if (visible)
        show();
}

void Window::setOpaque(bool opaque)
{
    setAttribute(Qt::WA_TranslucentBackground, !opaque);
}

QPointF Window::convertPointToScreen(const QPointF &point) const
{
    return point + QPointF(mapToGlobal(QPoint(0, 0)));
}

QPointF Window::convertPointFromScreen(const QPointF &point) const
{
    return point - QPointF(mapToGlobal(QPoint(0, 0)));
}

// --- ordering, key and main -------------------------------------------------

void Window::makeKeyAndOrderFront()
{
    orderFront();
    makeKeyWindow();
}

namespace {

// Every showing of a window counts one: what came last lies in front.
quint64 nextShowing()
{
    static quint64 showings = 0;
    return ++showings;
}

} // namespace

void Window::orderFront()
{
    show();
    raise();
    m_shownAt = nextShowing();
}

void Window::orderBack()
{
    // The window the keyboard is in: the window system's word first, which
    // a sheet that just took it may not have told us of yet.
    QPointer<Window> front = qobject_cast<Window *>(QApplication::activeWindow());
    if (!front)
        front = Application::shared()->keyWindow();
    if (!isVisible()) {
        // A window system that activates every window it shows, hints or
        // not, has this one hand the keyboard back to the window in front
        // (to the sheet on it, when one is up) when the activation of the
        // showing comes, before the window has painted; the user's own
        // later are kept.
        while (front && front->m_attachedSheet && front->m_attachedSheet->isVisible())
            front = front->m_attachedSheet;
        m_keyboardFront = front != this ? front : nullptr;
        m_handsKeyboardBack = m_keyboardFront != nullptr;
        // Mapped without asking for the keyboard, which the desktop then
        // leaves where it is; later showings ask for it again.
        const bool withoutActivating = testAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, withoutActivating);
    }
    lower();
}

void Window::orderOut()
{
    hide();
    resignKeyAndMainOnLeaving();
}

void Window::resignKeyAndMainOnLeaving()
{
    Application *app = Application::shared();
    if (app->keyWindow() == this)
        app->setKeyWindow(nullptr);
    if (app->mainWindow() == this)
        app->setMainWindow(nullptr);
    auto *active = qobject_cast<Window *>(QApplication::activeWindow());
    if (!active || active == this || !active->isVisible() || !active->canBecomeKeyWindow())
        return;
    if (!app->keyWindow())
        app->setKeyWindow(active);
    if (!app->mainWindow() && active->canBecomeMainWindow())
        app->setMainWindow(active);
}

// --- the view a window belongs to ---------------------------------------------

void Window::setOwnerView(View *view, bool ownHidingCounts)
{
    m_ownerChosen = true;
    m_ownerHidingCounts = ownHidingCounts;
    m_ownerScreenChanged = false;
    if (m_ownerView != view) {
        unwatchOwnerView();
        m_ownerView = view;
    }
    m_hasOwner = view != nullptr;
    watchOwnerView();
}

View *Window::ownerView() const
{
    return m_ownerView.data();
}

bool Window::isOwnerViewInPlace() const
{
    View *owner = m_ownerView.data();
    if (!owner)
        return false;
    Window *window = owner->window();
    if (!window || window == this || !window->isVisible())
        return false;
    if (m_ownerHidingCounts)
        return owner->isVisible();
    // Hidden by its own hand (a strip that gives way to the window it
    // opened): what it lies in still counts.
    QWidget *holder = owner->parentWidget();
    return holder && holder->isVisible();
}

View *Window::viewTakingInput(Window *window)
{
    if (!window)
        window = Application::shared()->keyWindow();
    if (!window)
        return nullptr;
    if (View *pressed = window->mouseDownView())
        return pressed;
    if (auto *responder = dynamic_cast<View *>(window->firstResponder()))
        return responder;
    return window->contentView();
}

void Window::watchOwnerView()
{
    unwatchOwnerPlace();
    View *owner = m_ownerView.data();
    if (!owner)
        return;
    if (!m_ownerDestroyedConnection)
        m_ownerDestroyedConnection = connect(owner, &QObject::destroyed, this, [this] { scheduleOwnerCheck(); });
    for (QWidget *each = owner; each; each = each->parentWidget()) {
        each->installEventFilter(this);
        m_ownerWatched.append(each);
        if (each->isWindow())
            break;
    }
    QWidget *top = owner->QWidget::window();
    if (QWindow *handle = top ? top->windowHandle() : nullptr)
        m_ownerScreenConnection = connect(handle, &QWindow::screenChanged, this, [this] {
            m_ownerScreenChanged = true;
            scheduleOwnerCheck();
        });
}

void Window::unwatchOwnerPlace()
{
    for (const QPointer<QWidget> &watched : std::as_const(m_ownerWatched))
        if (watched)
            watched->removeEventFilter(this);
    m_ownerWatched.clear();
    disconnect(m_ownerScreenConnection);
}

void Window::unwatchOwnerView()
{
    unwatchOwnerPlace();
    disconnect(m_ownerDestroyedConnection);
    m_ownerDestroyedConnection = {};
}

// Once the events at hand are done: never from inside the filtering of the
// event that moved the owner.
void Window::watchOwnerViewSoon()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_ownerView)
                watchOwnerView();
        },
        Qt::QueuedConnection);
}

bool Window::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::Close:
        scheduleOwnerCheck();
        break;
    case QEvent::ParentChange:
        // Moved elsewhere: what it lies in now is watched instead.
        if (watched && m_ownerView && m_ownerWatched.contains(qobject_cast<QWidget *>(watched)))
            watchOwnerViewSoon();
        scheduleOwnerCheck();
        break;
    case QEvent::WinIdChange:
    case QEvent::Show:
        // The owner's window got its window-system window (its screen is
        // watched through it). Not from inside the filtering of this event.
        if (watched && watched == (m_ownerView ? m_ownerView->QWidget::window() : nullptr))
            watchOwnerViewSoon();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Window::scheduleOwnerCheck()
{
    if (m_ownerCheckPending)
        return;
    m_ownerCheckPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_ownerCheckPending = false;
            if (!m_hasOwner || !isVisible())
                return;
            if (m_ownerView && isOwnerViewInPlace() && !m_ownerScreenChanged)
                return;
            m_ownerScreenChanged = false;
            ownerViewWentAway();
        },
        Qt::QueuedConnection);
}

void Window::ownerViewWentAway()
{
    orderOut();
}

void Window::performClose()
{
    // As the close button does: a window without one (a bubble, a pop-over,
    // a sheet) is not closed by the Close command; it is finished by its own
    // buttons and keys, which take what was typed into it along.
    if (!(m_styleMask & Closable)) {
        Application::shared()->beep();
        return;
    }
    close();
}

void Window::closeFrontmost()
{
    // A pop-up in front is what the user means to close, as on every
    // desktop: never the window under it, which would take the pop-up and
    // what was typed into it along. It ends the one way it has, its Escape,
    // behind which its Done or its Cancel stands.
    if (Window *popUp = frontmostPopUp()) {
        popUp->finishAsEscapeDoes();
        return;
    }
    performClose();
}

bool Window::isPopUpWindow() const
{
    if (!isVisible())
        return false;
    return isSheet() || (!(m_styleMask & Closable) && isTransient() && !(m_ownerChosen && !m_hasOwner));
}

Window *Window::heldOver() const
{
    if (Window *sheetOf = m_sheetParent.data())
        return sheetOf;
    if (Window *parent = m_parentWindow.data())
        return parent;
    View *owner = m_ownerView.data();
    return owner ? owner->window() : nullptr;
}

Window *Window::frontmostPopUp() const
{
    Application *app = Application::existing();
    if (!app)
        return nullptr;
    Window *front = nullptr;
    for (Window *window : app->windows()) {
        if (!window->isPopUpWindow() || (front && front->m_shownAt >= window->m_shownAt))
            continue;
        // Up over this window, however many pop-ups lie between (a menu
        // of a bubble opened from the window): a loop of owners ends.
        int depth = 0;
        const Window *over = window;
        while (over && over != this && ++depth < 32)
            over = over->heldOver();
        if (over == this)
            front = window;
    }
    return front;
}

void Window::finishAsEscapeDoes()
{
    // Through the window system's window, as the user's keys come: what
    // watches the application's keys sees it, then the view with the
    // keyboard there.
    QPointer<QObject> target = windowHandle() ? static_cast<QObject *>(windowHandle()) : this;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QCoreApplication::sendEvent(target.data(), &press);
    // The release goes where the press went, while it is still there.
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QCoreApplication::sendEvent(target.data(), &release);
}

bool Window::canBecomeKeyWindow() const
{
    if (m_kind == Kind::PopUp)
        return false;
    return (m_styleMask & Titled) || (m_styleMask & Resizable);
}

bool Window::canBecomeMainWindow() const
{
    return canBecomeKeyWindow() && m_kind == Kind::Normal && !isSheet();
}

Window *Window::shownAwaitingFirstPaint()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<Window *>(widget);
        if (window && window->isVisible() && !window->hasBeenPainted())
            return window;
    }
    return nullptr;
}

bool Window::afterFirstPaintOfShown(QObject *context, std::function<void()> work)
{
    // The longest work waits for a window that was shown to paint.
    constexpr int HoldMilliseconds = 2000;
    Window *shown = shownAwaitingFirstPaint();
    if (!shown)
        return false;
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    auto runOnce = [pending] {
        const std::function<void()> run = std::exchange(*pending, nullptr);
        if (run)
            run();
    };
    connect(shown, &Window::didFinishFirstPaint, context, [context, runOnce] { QTimer::singleShot(0, context, runOnce); },
            Qt::SingleShotConnection);
    QTimer::singleShot(HoldMilliseconds, context, runOnce);
    return true;
}

bool Window::isKeyWindow() const
{
    return Application::shared()->keyWindow() == this;
}

bool Window::isMainWindow() const
{
    return Application::shared()->mainWindow() == this;
}

void Window::makeKeyWindow()
{
    m_handsKeyboardBack = false;
    if (!canBecomeKeyWindow())
        return;
    Application::shared()->setKeyWindow(this);
    if (canBecomeMainWindow())
        Application::shared()->setMainWindow(this);
    if (isVisible() && !testAttribute(Qt::WA_ShowWithoutActivating))
        activateWindow();
}

void Window::makeMainWindow()
{
    if (canBecomeMainWindow())
        Application::shared()->setMainWindow(this);
}

void Window::becomeKeyWindow()
{
    QPointer<Window> self(this);
    if (m_delegate)
        m_delegate->windowDidBecomeKey(this);
    if (!self)
        return;
    emit didBecomeKey();
    if (self)
        emit didActivate();
}

void Window::resignKeyWindow()
{
    if (m_delegate)
        m_delegate->windowDidResignKey(this);
    emit didResignKey();
}

void Window::becomeMainWindow()
{
    if (m_contentView)
        m_contentView->update();
    if (m_delegate)
        m_delegate->windowDidBecomeMain(this);
    emit didBecomeMain();
}

void Window::resignMainWindow()
{
    if (m_contentView)
        m_contentView->update();
    if (m_delegate)
        m_delegate->windowDidResignMain(this);
    emit didResignMain();
}

// --- first responder and the key-view loop ---------------------------------

Responder *Window::firstResponder() const
{
    if (m_firstResponder && m_firstResponderGuard.isNull() && m_firstResponder != this)
        return const_cast<Window *>(this);
    return m_firstResponder ? m_firstResponder : const_cast<Window *>(this);
}

void Window::setFirstResponderRecord(Responder *responder)
{
    m_firstResponder = responder;
    m_firstResponderGuard = responder == this ? static_cast<QObject *>(this) : responder->responderObject();
    focusRingNeedsUpdate();
}

void Window::clearFocusInside(QWidget *widget)
{
    QWidget *focus = focusWidget();
    if (focus && (!widget || focus == widget || widget->isAncestorOf(focus)))
        focus->clearFocus();
}

bool Window::makeFirstResponder(Responder *responder)
{
    if (!responder)
        responder = this;
    Responder *old = firstResponder();
    if (old == responder)
        return true;
    QPointer<Window> self(this);
    // A responder that asks for a change while it resigns is not asked again.
    if (old != this && old != m_resigningResponder) {
        Responder *outer = m_resigningResponder;
        m_resigningResponder = old;
        const bool resigned = old->resignFirstResponder();
        if (!self)
            return false;
        m_resigningResponder = outer;
        if (!resigned)
            return false;
    }
    if (responder != this) {
        if (!responder->acceptsFirstResponder()) {
            setFirstResponderRecord(this);
            clearFocusInside(nullptr);
            return false;
        }
        // Recorded before it is asked: what it tells its listeners may ask for
        // it again (or look at the window's first responder), and must find it
        // first already.
        setFirstResponderRecord(responder);
        const bool guarded = !m_firstResponderGuard.isNull();
        const bool accepted = responder->becomeFirstResponder();
        if (!self)
            return false;
        if (m_firstResponder != responder || (guarded && m_firstResponderGuard.isNull())) {
            // A listener made another responder first meanwhile, or the
            // responder went away; that change stands.
            return false;
        }
        if (!accepted) {
            setFirstResponderRecord(this);
            clearFocusInside(nullptr);
            return false;
        }
    } else {
        setFirstResponderRecord(this);
    }
    // Qt's focus follows; a view with a focus proxy (an editor) hands it on.
    if (auto *view = dynamic_cast<View *>(responder)) {
        // The view's own editor that has the focus already keeps it; one
        // that belongs to a responder of its own inside the view (a cell's
        // editor) gives it up.
        View *owner = nullptr;
        for (QWidget *w = focusWidget(); w && !owner; w = w->parentWidget())
            owner = dynamic_cast<View *>(w);
        bool keep = owner && owner->isDescendantOf(view);
        for (View *v = owner; keep && v && v != view; v = v->superview())
            keep = !v->acceptsFirstResponder();
        if (view->window() == this && !keep)
            view->setFocus(Qt::OtherFocusReason);
    } else {
        clearFocusInside(nullptr);
    }
    return true;
}

void Window::commitEditing()
{
    // As when the keyboard leaves the field: its text becomes its value.
    Responder *responder = firstResponder();
    if (dynamic_cast<TextField *>(responder) || dynamic_cast<TextView *>(responder))
        makeFirstResponder(nullptr);
}

QList<Window *> Window::windowsEditingWithThis() const
{
    QList<Window *> others;
    const auto add = [this, &others](Window *other) {
        if (other && other != this && other->isVisible() && !others.contains(other))
            others.append(other);
    };
    for (const QPointer<Window> &child : m_childWindows)
        add(child);
    // Every window made inside this one: its sheet, pop-overs and panels.
    for (Window *inside : findChildren<Window *>())
        add(inside);
    return others;
}

void Window::commitEditingInPlace()
{
    // Every editor that holds typing, wherever it is in the window, not
    // only the one with the keyboard, which may sit inside another
    // responder (a cell of a list); then the sheet's, the pop-overs' and
    // the child windows', each as its window has it done.
    QList<QPointer<QObject>> editors;
    for (InPlaceEditor *editor : InPlaceEditor::editorsIn(this))
        if (editor->hasUncommittedEditing())
            editors.append(dynamic_cast<QObject *>(editor));
    QList<QPointer<Window>> others;
    for (Window *other : windowsEditingWithThis())
        others.append(other);
    // What one editor tells may take another down, or this window.
    for (const QPointer<QObject> &each : std::as_const(editors))
        if (auto *editor = dynamic_cast<InPlaceEditor *>(each.data()); editor && editor->hasUncommittedEditing())
            editor->commitEditingInPlace();
    for (const QPointer<Window> &other : std::as_const(others))
        if (other && other->isVisible())
            other->commitEditingInPlace();
}

bool Window::tellWhyTypingWaits()
{
    for (InPlaceEditor *editor : InPlaceEditor::editorsIn(this))
        if (editor->hasUncommittedEditing() && editor->tellWhyTypingWaits())
            return true;
    for (Window *other : windowsEditingWithThis())
        if (other->isVisible() && other->tellWhyTypingWaits())
            return true;
    return false;
}

void Window::commitTypingOfNewObjects()
{
    if (typingCompletesNewObject()) {
        commitEditingInPlace();
        return;
    }
    QList<QPointer<Window>> others;
    for (Window *other : windowsEditingWithThis())
        others.append(other);
    for (const QPointer<Window> &other : std::as_const(others))
        if (other && other->isVisible())
            other->commitTypingOfNewObjects();
}

bool Window::hasEditingUnderWay() const
{
    const QList<InPlaceEditor *> editors = InPlaceEditor::editorsIn(this);
    if (std::any_of(editors.begin(), editors.end(), [](const InPlaceEditor *editor) { return editor->hasUncommittedEditing(); }))
        return true;
    const QList<Window *> others = windowsEditingWithThis();
    return std::any_of(others.begin(), others.end(), [](const Window *other) { return other->hasEditingUnderWay(); });
}

void Window::endFirstResponderInView(View *view)
{
    if (!view)
        return;
    auto *first = dynamic_cast<View *>(firstResponder());
    if (first && (first == view || first->isDescendantOf(view))) {
        QPointer<View> guard(view);
        passKeyboardOnFrom(first);
        if (!makeFirstResponder(this) && dynamic_cast<View *>(firstResponder()) == first)
            setFirstResponderRecord(this);
        if (!guard)
            return;
    }
    clearFocusInside(view);
}

QList<View *> Window::keyViewLoop() const
{
    return keyViewLoop(nullptr, nullptr);
}

QList<View *> Window::keyViewLoop(const View *anchor, qsizetype *anchorAt) const
{
    // Reading order alone: links between views (a header's fields, a row's)
    // name an order of their own that need not be the one the eye follows,
    // and a loop that obeyed them jumped about the window.
    QList<View *> loop;
    if (anchorAt)
        *anchorAt = -1;
    const auto takes = [this](View *v) {
        return v->window() == this && v->width() > 0 && v->height() > 0 && v->canBecomeKeyView() && shownToKeyboard(v);
    };
    std::vector<View *> pending;
    if (m_contentView && !hiddenFromKeyboard(m_contentView))
        pending.push_back(m_contentView);
    while (!pending.empty()) {
        View *view = pending.back();
        pending.pop_back();
        if (view == anchor && anchorAt && *anchorAt < 0)
            *anchorAt = loop.size();
        if (takes(view))
            loop.append(view);
        QList<View *> inside;
        for (View *sub : view->subviews()) {
            if (!hiddenFromKeyboard(sub))
                inside.append(sub);
        }
        View::sortInReadingOrder(inside, view);
        for (auto it = inside.rbegin(); it != inside.rend(); ++it)
            pending.push_back(*it);
    }
    return loop;
}

void Window::recalculateKeyViewLoop()
{
    const QList<View *> loop = keyViewLoop(nullptr, nullptr);
    for (int i = 0; i < loop.size(); ++i)
        loop[i]->setNextKeyView(loop[(i + 1) % loop.size()]);
}

void Window::selectKeyViewFollowingView(View *view)
{
    qsizetype at = -1;
    const QList<View *> loop = keyViewLoop(view, &at);
    if (loop.isEmpty())
        return;
    View *next = nullptr;
    if (at < 0)
        next = loop.first();
    else if (at < loop.size() && loop[at] == view)
        next = loop[(at + 1) % loop.size()];
    else
        // Not part of the loop: the next one after where it stands.
        next = loop[at % loop.size()];
    if (next != view && makeFirstResponder(next))
        next->scrollRectToVisible(next->bounds());
}

void Window::selectKeyViewPrecedingView(View *view)
{
    qsizetype at = -1;
    const QList<View *> loop = keyViewLoop(view, &at);
    if (loop.isEmpty())
        return;
    View *previous = at <= 0 ? loop.last() : loop[at - 1];
    if (previous != view && makeFirstResponder(previous))
        previous->scrollRectToVisible(previous->bounds());
}

void Window::selectNextKeyView()
{
    View *current = dynamic_cast<View *>(firstResponder());
    if (!current && m_initialFirstResponder && m_initialFirstResponder->canBecomeKeyView()) {
        makeFirstResponder(m_initialFirstResponder);
        return;
    }
    selectKeyViewFollowingView(current);
}

void Window::selectPreviousKeyView()
{
    selectKeyViewPrecedingView(dynamic_cast<View *>(firstResponder()));
}

View *Window::initialFirstResponder() const
{
    return m_initialFirstResponder.data();
}

void Window::setInitialFirstResponder(View *view)
{
    m_initialFirstResponder = view;
}

View *Window::mouseDownView() const
{
    return m_mouseDownView.data();
}

// --- events -----------------------------------------------------------------

View *Window::hitTest(const QPointF &pointInWindow) const
{
    return m_contentView ? m_contentView->hitTest(pointInWindow) : nullptr;
}

void Window::sendEvent(const Event &event)
{
    switch (event.type()) {
    case Event::LeftMouseDown:
    case Event::RightMouseDown:
    case Event::OtherMouseDown: {
        View *hit = hitTest(event.locationInWindow());
        m_mouseDownView = hit;
        m_mouseDownButton = event.type();
        if (!hit)
            return;
        if (event.type() == Event::LeftMouseDown) {
            if (m_movableByBackground && hit->mouseDownCanMoveWindow()) {
                // A window manager's move grabs the pointer and the keys at
                // once, so a mere click on the background would leave the
                // window without its keys: the move starts on a drag.
                m_mouseDownView = nullptr;
                m_backgroundPressAt = event.locationInWindow();
                return;
            }
            // A button takes the keyboard from the keyboard only: a click
            // on it leaves a field being edited as it is.
            if (hit != firstResponder() && hit->acceptsFirstResponder() && !hit->canBePressed())
                makeFirstResponder(hit);
            if (m_mouseDownView)
                m_mouseDownView->mouseDown(event);
        } else if (event.type() == Event::RightMouseDown) {
            hit->rightMouseDown(event);
        } else {
            hit->otherMouseDown(event);
        }
        return;
    }
    case Event::LeftMouseDragged:
        if (m_backgroundPressAt) {
            const QPointF moved = event.locationInWindow() - *m_backgroundPressAt;
            if (std::abs(moved.x()) + std::abs(moved.y()) >= 3) {
                m_backgroundPressAt.reset();
                startWindowManagerMove();
            }
            return;
        }
        if (m_mouseDownView)
            m_mouseDownView->mouseDragged(event);
        return;
    case Event::RightMouseDragged:
        if (m_mouseDownView)
            m_mouseDownView->rightMouseDragged(event);
        return;
    case Event::OtherMouseDragged:
        if (m_mouseDownView)
            m_mouseDownView->otherMouseDragged(event);
        return;
    case Event::LeftMouseUp:
    case Event::RightMouseUp:
    case Event::OtherMouseUp: {
        m_backgroundPressAt.reset();
        QPointer<View> view = m_mouseDownView;
        m_mouseDownView = nullptr;
        if (!view)
            return;
        if (event.type() == Event::LeftMouseUp)
            view->mouseUp(event);
        else if (event.type() == Event::RightMouseUp)
            view->rightMouseUp(event);
        else
            view->otherMouseUp(event);
        return;
    }
    case Event::ScrollWheel:
        if (View *hit = hitTest(event.locationInWindow()))
            hit->scrollWheel(event);
        return;
    case Event::MouseMoved:
        if (m_acceptsMouseMoved)
            firstResponder()->mouseMoved(event);
        return;
    case Event::KeyDown: {
        if (m_contentView && m_contentView->performKeyEquivalent(event))
            return;
        if (Menu *menu = Application::shared()->mainMenu()) {
            if (menu->performKeyEquivalent(event))
                return;
        }
        if (switchPaneByKey(event))
            return;
        firstResponder()->keyDown(event);
        return;
    }
    case Event::KeyUp:
        firstResponder()->keyUp(event);
        return;
    case Event::FlagsChanged:
        firstResponder()->flagsChanged(event);
        return;
    default:
        return;
    }
}

void Window::evaluateTrackingAreas(const QPointF &pointInWindow, Qt::MouseButtons buttons, bool moved)
{
    m_lastMouseLocation = pointInWindow;
    const QList<View *> registered = Application::trackingViews();
    if (registered.isEmpty())
        return;
    Application *app = Application::shared();
    const Event saved = app->currentEvent();
    const unsigned modifiers = Event::modifierFlagsFromQt(QGuiApplication::keyboardModifiers());
    QList<QPointer<View>> views;
    for (View *v : registered) {
        if (v->window() == this)
            views.append(v);
    }
    for (const QPointer<View> &guard : std::as_const(views)) {
        View *v = guard.data();
        if (!v)
            continue;
        const bool visible = !v->isHiddenOrHasHiddenAncestor() && v->isVisible();
        const QPointF p = v->convertPointFromView(pointInWindow, nullptr);
        const auto areas = v->trackingAreas();
        for (const auto &area : areas) {
            if (!guard)
                break;
            const unsigned opts = area->options();
            if (buttons != Qt::NoButton && !(opts & TrackingArea::EnabledDuringMouseDrag))
                continue;
            bool active = (opts & TrackingArea::ActiveAlways) != 0;
            if (!active && (opts & TrackingArea::ActiveInKeyWindow))
                active = isKeyWindow();
            if (!active && (opts & TrackingArea::ActiveInActiveApp))
                active = app->isActive();
            if (!active && (opts & TrackingArea::ActiveWhenFirstResponder))
                active = firstResponder() == v;
            const QRectF rect = (opts & TrackingArea::InVisibleRect) ? v->visibleRect() : area->rect();
            const bool inside = active && visible && v->mouseInRect(p, rect);
            Responder *owner = area->owner();
            if (inside != area->isInside()) {
                area->setInside(inside);
                if ((opts & TrackingArea::MouseEnteredAndExited) && owner) {
                    const Event e = Event::enterExitEvent(inside ? Event::MouseEntered : Event::MouseExited,
                                                          pointInWindow, modifiers, this, area);
                    app->setCurrentEvent(e);
                    if (inside)
                        owner->mouseEntered(e);
                    else
                        owner->mouseExited(e);
                    app->setCurrentEvent(saved);
                }
            } else if (inside && moved && (opts & TrackingArea::MouseMoved) && owner) {
                Event e = Event::mouseEvent(Event::MouseMoved, pointInWindow, modifiers, this, 0);
                owner->mouseMoved(e);
            }
        }
    }
}

void Window::exitAllTrackingAreas()
{
    Application *app = Application::shared();
    const Event saved = app->currentEvent();
    const QList<View *> registered = Application::trackingViews();
    for (View *v : registered) {
        if (v->window() != this)
            continue;
        QPointer<View> guard = v;
        const auto areas = v->trackingAreas();
        for (const auto &area : areas) {
            if (!guard)
                break;
            if (!area->isInside())
                continue;
            area->setInside(false);
            if ((area->options() & TrackingArea::MouseEnteredAndExited) && area->owner()) {
                const Event e = Event::enterExitEvent(Event::MouseExited, m_lastMouseLocation, 0, this, area);
                app->setCurrentEvent(e);
                area->owner()->mouseExited(e);
                app->setCurrentEvent(saved);
            }
        }
    }
}

QPointF Window::mouseLocationOutsideOfEventStream() const
{
    return m_lastMouseLocation;
}

// --- cursor rectangles ------------------------------------------------------

void Window::invalidateCursorRectsForView(View *)
{
    m_cursorRectsValid = false;
}

void Window::cursorRectsChanged()
{
    if (!m_rebuildingCursorRects)
        m_cursorRectsValid = false;
}

void Window::resetCursorRects()
{
    if (!m_contentView)
        return;
    m_rebuildingCursorRects = true;
    QList<View *> all;
    collectViews(m_contentView, all);
    for (View *v : std::as_const(all)) {
        v->discardCursorRects();
        if (!v->isHiddenOrHasHiddenAncestor())
            v->resetCursorRects();
    }
    m_rebuildingCursorRects = false;
    m_cursorRectsValid = true;
}

void Window::disableCursorRects()
{
    m_cursorRectsEnabled = false;
}

void Window::enableCursorRects()
{
    m_cursorRectsEnabled = true;
    m_cursorRectsValid = false;
}

void Window::updateCursor(const QPointF &pointInWindow)
{
    if (!m_cursorRectsEnabled || !m_contentView)
        return;
    if (!m_cursorRectsValid)
        resetCursorRects();
    QList<View *> all;
    collectViews(m_contentView, all);
    const QCursor *found = nullptr;
    for (View *v : std::as_const(all)) {
        if (v->cursorRects().empty() || v->isHiddenOrHasHiddenAncestor())
            continue;
        const QPointF p = v->convertPointFromView(pointInWindow, nullptr);
        const QRectF visible = v->visibleRect();
        for (const auto &c : v->cursorRects()) {
            if (v->mouseInRect(p, c.rect.intersected(visible)))
                found = &c.cursor;
        }
    }
    if (found)
        setCursor(*found);
    else
        unsetCursor();
}

void Window::geometryChangedInWindow(View *)
{
    m_cursorRectsValid = false;
    if (m_focusRing && (m_focusRing->isVisible() || dynamic_cast<View *>(m_firstResponder)))
        focusRingNeedsUpdate();
}

void Window::inputDidArrive(bool fromKeyboard)
{
    if (fromKeyboard == m_keyboardInUse)
        return;
    m_keyboardInUse = fromKeyboard;
    focusRingNeedsUpdate();
}

QRectF Window::focusRingRect() const
{
    return m_focusRing && !m_focusRing->isHidden() ? QRectF(m_focusRing->geometry()) : QRectF();
}

void Window::focusRingNeedsUpdate()
{
    if (m_focusRingPending || !m_focusRing)
        return;
    m_focusRingPending = true;
    QMetaObject::invokeMethod(this, [this] { updateFocusRing(); }, Qt::QueuedConnection);
}

void Window::updateFocusRing()
{
    m_focusRingPending = false;
    if (!m_focusRing)
        return;
    QRect ring;
    auto *view = dynamic_cast<View *>(firstResponder());
    // The window the window system gives the keys to has the one ring on
    // the screen: a dialog of Qt's own (an alert, the save panel, page
    // setup) or a panel the desktop activated in front of the key window
    // takes it from the window behind.
    bool keyHere = false;
    if (const QWidget *active = QApplication::activeWindow()) {
        keyHere = active == this;
    } else {
        Application *app = Application::existing();
        const Window *key = app ? app->keyWindow() : nullptr;
        keyHere = !key || key == this || !key->isVisible();
    }
    if (m_keyboardInUse && keyHere && view && view->window() == this && view->focusRingType() != View::FocusRingType::None
        && view->canBecomeKeyView() && shownToKeyboard(view)) {
        const QRectF visible = view->visibleRect();
        if (!visible.isEmpty()) {
            const double band = FocusRing::Band;
            QRectF around = view->convertRectToView(visible, nullptr).adjusted(-band, -band, band, band);
            // Within what shows of the scrolled area the view is in: a list
            // that fills its scroll view has its ring just inside.
            QRectF bound(QPointF(0, 0), QSizeF(size()));
            for (View *a = view->superview(); a; a = a->superview()) {
                if (dynamic_cast<ClipView *>(a)) {
                    bound = bound.intersected(a->convertRectToView(a->visibleRect(), nullptr));
                    break;
                }
            }
            ring = around.intersected(bound).toAlignedRect().intersected(QRect(QPoint(0, 0), size()));
        }
    }
    static_cast<FocusRing *>(m_focusRing)->placeAround(ring);
}

void Window::viewWillGoAway(View *view)
{
    if (!view)
        return;
    if (m_mouseDownView && m_mouseDownView->isDescendantOf(view))
        m_mouseDownView = nullptr;
    if (auto *first = dynamic_cast<View *>(m_firstResponder)) {
        if (!m_firstResponderGuard.isNull() && first->isDescendantOf(view)) {
            const QRect place(first->mapTo(this, QPoint(0, 0)), first->size());
            m_firstResponder = this;
            m_firstResponderGuard = this;
            focusRingNeedsUpdate();
            passKeyboardOnFromPlace(place);
        }
    }
    m_cursorRectsValid = false;
}

// --- delegate, sheets, child windows ----------------------------------------

Responder *Window::nextResponder() const
{
    if (Responder *explicitNext = Responder::nextResponder())
        return explicitNext;
    if (m_windowController)
        return m_windowController;
    return dynamic_cast<Responder *>(m_delegate);
}

void Window::beginSheet(Window *sheet, std::function<void(int)> completion)
{
    if (!sheet || sheet == this || m_attachedSheet)
        return;
    m_attachedSheet = sheet;
    sheet->m_sheetParent = this;
    sheet->m_sheetCompletion = std::move(completion);
    sheet->setParent(this, Qt::Sheet | Qt::FramelessWindowHint);
    sheet->setWindowModality(Qt::WindowModal);
    const QObjectList children = sheet->children();
    if (std::none_of(children.begin(), children.end(), [](QObject *child) { return dynamic_cast<SheetEdge *>(child); }))
        new SheetEdge(sheet);
    const QRectF f = sheet->frame();
    QRectF place(0, height(), width(), 0);
    if (m_delegate)
        place = m_delegate->windowWillPositionSheet(this, sheet, place);
    // The place is bottom-up; the window's own coordinates run top-down.
    const QPointF origin =
        convertPointToScreen(QPointF(place.x() + (place.width() - f.width()) / 2, height() - place.y()));
    sheet->setFrame(QRectF(origin, f.size()));
    sheet->show();
    sheet->makeKeyWindow();
}

void Window::endSheet(Window *sheet, int returnCode)
{
    if (!sheet || sheet != m_attachedSheet)
        return;
    m_attachedSheet = nullptr;
    sheet->hide();
    sheet->m_sheetParent = nullptr;
    auto completion = std::move(sheet->m_sheetCompletion);
    sheet->m_sheetCompletion = nullptr;
    if (Application::shared()->keyWindow() == sheet)
        makeKeyWindow();
    if (completion)
        completion(returnCode);
}

void Window::addChildWindow(Window *child)
{
    if (!child || child == this || m_childWindows.contains(child))
        return;
    if (child->m_parentWindow)
        child->m_parentWindow->removeChildWindow(child);
    child->m_parentWindow = this;
    m_childWindows.append(child);
}

void Window::removeChildWindow(Window *child)
{
    if (!child)
        return;
    m_childWindows.removeAll(child);
    if (child->m_parentWindow == this)
        child->m_parentWindow = nullptr;
}

QList<Window *> Window::childWindows() const
{
    QList<Window *> out;
    for (const auto &w : m_childWindows) {
        if (w)
            out.append(w.data());
    }
    return out;
}

// --- Qt events --------------------------------------------------------------

bool Window::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        m_shownAt = nextShowing();
        // A titled window that nobody placed would open at the screen's
        // corner with its title bar beyond the screen's edge: it opens over
        // the window it belongs to (else the main window), or in the middle
        // of its screen. The show comes before the desktop maps the window.
        if (!m_placed && (m_styleMask & Titled) && m_kind == Kind::Normal && !m_sheetParent) {
            Window *over = m_parentWindow.data();
            if (!over || !over->isVisible()) {
                Application *app = Application::existing();
                Window *main = app ? app->mainWindow() : nullptr;
                over = main && main != this && main->isVisible() ? main : nullptr;
            }
            if (over)
                centerOver(over);
            else
                center();
        }
        break;
    case QEvent::WindowDeactivate:
        focusRingNeedsUpdate();
        break;
    case QEvent::WindowActivate:
        focusRingNeedsUpdate();
        if (std::exchange(m_handsKeyboardBack, false) && m_keyboardFront && m_keyboardFront->isVisible()) {
            m_keyboardFront->activateWindow();
            break;
        }
        if (canBecomeKeyWindow()) {
            // Coming back to the window that was key before another
            // program's window took over is an activation too: whoever
            // looks at activations hears of every one.
            if (Application::shared()->keyWindow() == this) {
                QPointer<Window> self(this);
                emit didActivate();
                if (!self)
                    return true;
            } else {
                Application::shared()->setKeyWindow(this);
                if (canBecomeMainWindow())
                    Application::shared()->setMainWindow(this);
            }
        } else if ((m_styleMask & NonactivatingPanel) && !QApplication::activePopupWidget()) {
            // A platform without a window manager activates every window it
            // shows, hints or not: the window the user typed in keeps the
            // keyboard. Not while a pop-up is open, which holds it itself.
            Window *key = Application::shared()->keyWindow();
            if (key && key != this && key->isVisible())
                key->activateWindow();
        }
        break;
    case QEvent::Enter:
    case QEvent::Leave:
        return true;
    case QEvent::Paint:
        // Shown behind the others and painted without being activated: what
        // activates it now is the user's doing.
        if (m_handsKeyboardBack)
            QTimer::singleShot(0, this, [this] { m_handsKeyboardBack = false; });
        // The window paints before its views do: the paint is done once
        // control is back in the event loop.
        if (!m_firstPaintSeen) {
            m_firstPaintSeen = true;
            QTimer::singleShot(0, this, [this] {
                m_painted = true;
                emit didFinishFirstPaint();
            });
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    focusRingNeedsUpdate();
    if (m_contentView)
        m_contentView->setFrame(QRectF(0, 0, width(), height()));
    if (isVisible())
        m_liveResizeTimer.start();
    if (m_delegate)
        m_delegate->windowDidResize(this);
    emit didResize();
}

void Window::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_delegate)
        m_delegate->windowDidMove(this);
    emit didMove();
}

void Window::closeEvent(QCloseEvent *event)
{
    // The desktop's close (a key of the window manager's) of a window that
    // has no close button would leave what it was editing half done.
    if (event->spontaneous() && !(m_styleMask & Closable)) {
        event->ignore();
        return;
    }
    // What is typed in the window goes into the objects before anyone is
    // asked whether it may go (the document's question counts it).
    QPointer<Window> self(this);
    commitEditingInPlace();
    if (!self)
        return;
    if (m_delegate && !m_closing && !m_delegate->windowShouldClose(this)) {
        event->ignore();
        return;
    }
    m_closing = true;
    if (m_delegate)
        m_delegate->windowWillClose(this);
    emit willClose();
    if (m_attachedSheet)
        endSheet(m_attachedSheet, ModalResponseAbort);
    resignKeyAndMainOnLeaving();
    m_closing = false;
    event->accept();
}

void Window::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    Application::shared()->handleQtKeyEvent(this, event);
}

void Window::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    Application::shared()->handleQtKeyEvent(this, event);
}

bool Window::performKeyEquivalent(const QString &key)
{
    // A window the key already finished (a field's own Return closed it)
    // presses nothing more: the one press has done its work.
    if (key.isEmpty() || !contentView() || !isVisible())
        return false;
    std::vector<View *> pending{contentView()};
    while (!pending.empty()) {
        View *view = pending.back();
        pending.pop_back();
        if (view->isHidden())
            continue;
        if (view->keyEquivalent() == key && view->canBePressed() && view->performPress())
            return true;
        const QList<View *> &children = view->subviews();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
    // Native push buttons laid out by Qt: Return presses the one that has
    // the keyboard, else the default one, as in Qt's own dialogs.
    if (key == QStringLiteral("\r")) {
        // Only this window's own: a sheet is a child of the window it hangs from.
        const auto pressable = [this](QPushButton *button) {
            return button && button->window() == this && button->isVisible() && button->isEnabled();
        };
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        QPushButton *pressed = pressable(focused) ? focused : nullptr;
        for (QPushButton *button : findChildren<QPushButton *>()) {
            if (!pressed && button->isDefault() && pressable(button))
                pressed = button;
        }
        if (pressed) {
            pressed->click();
            return true;
        }
    }
    // No Cancel button: Escape closes the window itself where it may, from a
    // field (which hands its Escape here) as from anywhere else.
    if (key == QStringLiteral("\x1b"))
        return closeByEscape(Event::keyEvent(Event::KeyDown, Event::KeyEscape, key, key, 0, this));
    return false;
}

void Window::keyDown(const Event &event)
{
    const unsigned short code = event.keyCode();
    // Nothing nearer took the key: the dialog's default or Cancel button does.
    if ((code == Event::KeyReturn || code == Event::KeyEnter) && performKeyEquivalent(QStringLiteral("\r")))
        return;
    if (code == Event::KeyEscape && performKeyEquivalent(QStringLiteral("\x1b")))
        return;
    if (code == Event::KeyTab) {
        if (event.modifierFlags() & Event::ShiftKeyMask)
            selectPreviousKeyView();
        else
            selectNextKeyView();
        return;
    }
    Responder::keyDown(event);
}

void Window::passKeyboardOnFromPlace(const QRect &place)
{
    if (!m_keyboardInUse || place.isEmpty())
        return;
    // Once the views are rebuilt (a row made again as its timer starts): the
    // view now at the place, else the first that comes after it.
    QMetaObject::invokeMethod(
        this,
        [this, place] {
            if (!m_keyboardInUse || firstResponder() != this)
                return;
            const QList<View *> loop = keyViewLoop();
            View *chosen = nullptr;
            for (View *v : loop) {
                const QRect at(v->mapTo(this, QPoint(0, 0)), v->size());
                if (at.contains(place.center())) {
                    chosen = v;
                    break;
                }
                if (!chosen && (at.top() > place.bottom() || (at.top() >= place.top() && at.left() >= place.left())))
                    chosen = v;
            }
            if (!chosen && !loop.isEmpty())
                chosen = loop.first();
            if (chosen)
                makeFirstResponder(chosen);
        },
        Qt::QueuedConnection);
}

QPointer<Window> &Window::lastToResignKey()
{
    static QPointer<Window> last;
    return last;
}

void Window::keyboardReturns()
{
    focusRingNeedsUpdate();
    // Back from a panel or a sheet the keys closed: the keyboard is in
    // this window again, and where it is shows. Nothing here had it (the
    // view that opened the panel went meanwhile): the first key view takes it.
    QPointer<Window> from = lastToResignKey();
    if (!m_keyboardInUse || !from || from == this || from->isVisible())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isKeyWindow() || !m_keyboardInUse || firstResponder() != this)
                return;
            selectNextKeyView();
        },
        Qt::QueuedConnection);
}

bool Window::switchPaneByKey(const Event &event)
{
    // The Control key of these keyboards is the command modifier here.
    const unsigned mods = event.modifierFlags();
    if (!(mods & Event::CommandKeyMask) || (mods & (Event::ControlKeyMask | Event::AlternateKeyMask)))
        return false;
    const unsigned short code = event.keyCode();
    constexpr unsigned short pageUp = 116;
    constexpr unsigned short pageDown = 121;
    bool forward = true;
    if (code == Event::KeyTab)
        forward = !(mods & Event::ShiftKeyMask);
    else if ((code == pageDown || code == pageUp) && !(mods & Event::ShiftKeyMask))
        forward = code == pageDown;
    else
        return false;
    const QByteArray action = forward ? QByteArrayLiteral("selectNextTabViewItem:")
                                      : QByteArrayLiteral("selectPreviousTabViewItem:");
    if (!m_contentView || hiddenFromKeyboard(m_contentView))
        return false;
    std::vector<View *> pending{m_contentView};
    while (!pending.empty()) {
        View *view = pending.back();
        pending.pop_back();
        if (view->respondsToAction(action))
            return view->performAction(action, this);
        const QList<View *> &inside = view->subviews();
        for (auto it = inside.rbegin(); it != inside.rend(); ++it)
            if (!hiddenFromKeyboard(*it))
                pending.push_back(*it);
    }
    return false;
}

bool Window::closeByEscape(const Event &event)
{
    if (event.keyCode() != Event::KeyEscape
        || (event.modifierFlags() & (Event::CommandKeyMask | Event::AlternateKeyMask | Event::ControlKeyMask
                                     | Event::ShiftKeyMask)))
        return false;
    if (!(m_styleMask & Closable) || isSheet())
        return false;
    // An auxiliary window (one a controller of its own runs, such as the
    // preferences) closes; a document's own window stays: Escape there ends
    // what the keys were doing, never the document.
    if (!m_windowController || (m_document && canBecomeMainWindow()))
        return false;
    performClose();
    return true;
}

void Window::passKeyboardOnFrom(View *leaving)
{
    if (leaving && leaving->window() == this)
        passKeyboardOnFromPlace(QRect(leaving->mapTo(this, QPoint(0, 0)), leaving->size()));
}

bool Window::focusNextPrevChild(bool next)
{
    // Native editors hand Tab up to here; the key-view loop decides. A
    // window of native controls alone (push buttons Qt lays out) follows
    // Qt's own chain.
    if (keyViewLoop().isEmpty())
        return QWidget::focusNextPrevChild(next);
    if (next)
        selectNextKeyView();
    else
        selectPreviousKeyView();
    return true;
}

} // namespace platform
