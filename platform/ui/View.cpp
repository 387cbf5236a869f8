#include "platform/ui/View.h"

#include <QScopedValueRollback>

#include <QGraphicsOpacityEffect>
#include <QWindow>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QPainter>
#include <QPropertyAnimation>
#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

int s_offscreenDrawing = 0;

// Shares the change of the superview's size along one axis among the flexible
// parts (left margin, size, right margin) in proportion to their sizes.
void resizeAxis(double &pos, double &size, double oldSuper, double newSuper, bool flexMin,
                bool flexSize, bool flexMax)
{
    const double delta = newSuper - oldSuper;
    if (delta == 0 || !(flexMin || flexSize || flexMax))
        return;
    const double minPart = flexMin ? std::max(0.0, pos) : 0.0;
    const double sizePart = flexSize ? std::max(0.0, size) : 0.0;
    const double maxPart = flexMax ? std::max(0.0, oldSuper - pos - size) : 0.0;
    const double total = minPart + sizePart + maxPart;
    const int count = int(flexMin) + int(flexSize) + int(flexMax);
    auto share = [&](bool flexible, double part) {
        if (!flexible)
            return 0.0;
        return total > 0 ? delta * part / total : delta / count;
    };
    const double dMin = share(flexMin, minPart);
    const double dSize = share(flexSize, sizePart);
    pos += dMin;
    size = std::max(0.0, size + dSize);
}

} // namespace

View::View(const QRectF &frame)
    : QWidget(nullptr), m_frame(frame)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    syncWidgetGeometry();
}

View::~View()
{
    // Subviews go with their parent widget; only the bookkeeping is ours.
    if (m_superview)
        removeSubview(m_superview->m_subviews, this);
    if (!m_trackingAreas.empty())
        Application::unregisterTrackingView(this);
    for (View *sub : std::as_const(m_subviews))
        sub->m_superview = nullptr;
    if (Window *w = window())
        w->viewWillGoAway(this);
}

// --- geometry -------------------------------------------------------------

void View::setFrame(const QRectF &frame)
{
    if (frame == m_frame)
        return;
    const QRectF old = m_frame;
    m_frame = frame;
    syncWidgetGeometry();
    const bool sizeChanged = old.size() != frame.size();
    if (sizeChanged) {
        if (m_autoresizesSubviews)
            resizeSubviewsWithOldSize(old.size());
        // Subviews of an unflipped view hang from its bottom edge, so their
        // widgets move with its height; a flipped view's stay where they are
        // (those that resized have placed themselves). A list growing by one
        // row would otherwise touch every row it holds.
        if (!isFlipped())
            syncSubviewGeometry();
    }
    notifyGeometryChanged(sizeChanged);
    if (m_postsFrameChanged)
        emit frameDidChange(this);
}

void View::setFrameOrigin(const QPointF &origin)
{
    setFrame(QRectF(origin, m_frame.size()));
}

void View::setFrameSize(const QSizeF &size)
{
    setFrame(QRectF(m_frame.topLeft(), size));
}

void View::setFrameRotation(double)
{
}

void View::setBoundsOrigin(const QPointF &origin)
{
    if (origin == m_boundsOrigin)
        return;
    m_boundsOrigin = origin;
    syncSubviewGeometry();
    update();
    notifyGeometryChanged(false);
    if (m_postsBoundsChanged)
        emit boundsDidChange(this);
}

void View::flippedDidChange()
{
    syncSubviewGeometry();
    update();
}

QRectF View::visibleRect() const
{
    QRectF visible = bounds();
    const View *v = this;
    while (v->m_superview) {
        const View *s = v->m_superview;
        visible = visible.intersected(convertRectFromView(s->bounds(), s));
        v = s;
    }
    return visible.isValid() ? visible : QRectF();
}

void View::scrollRectToVisible(const QRectF &rect)
{
    // The start of the visible range that shows [low, high] in [start, start + length].
    const auto shown = [](double low, double high, double start, double length) {
        if (high - low >= length)
            return high > start && low < start + length ? start : low;
        if (low < start)
            return low;
        if (high > start + length)
            return high - length;
        return start;
    };
    for (View *v = m_superview; v; v = v->m_superview) {
        auto *clip = dynamic_cast<ClipView *>(v);
        if (!clip)
            continue;
        const QRectF wanted = clip->convertRectFromView(rect, this);
        const QRectF seen = clip->bounds();
        const QPointF origin(shown(wanted.left(), wanted.right(), seen.left(), seen.width()),
                             shown(wanted.top(), wanted.bottom(), seen.top(), seen.height()));
        if (origin != seen.topLeft()) {
            clip->scrollToPoint(origin);
            if (auto *scrollView = qobject_cast<ScrollView *>(clip->superview()))
                scrollView->reflectScrolledClipView(clip);
        }
    }
}

void View::notifyGeometryChanged(bool)
{
    const auto &tracking = Application::trackingViews();
    if (!tracking.isEmpty()) {
        // Copy: an update may add or remove areas.
        const QList<View *> views = tracking;
        for (View *v : views) {
            if (v == this || v->isDescendantOf(this))
                v->updateTrackingAreas();
        }
    }
    if (Window *w = window())
        w->geometryChangedInWindow(this);
}

QPointF View::toTopDown(const QPointF &p) const
{
    const double x = p.x() - m_boundsOrigin.x();
    const double y = p.y() - m_boundsOrigin.y();
    return QPointF(x, isFlipped() ? y : m_frame.height() - y);
}

QPointF View::fromTopDown(const QPointF &d) const
{
    const double y = isFlipped() ? d.y() : m_frame.height() - d.y();
    return QPointF(d.x() + m_boundsOrigin.x(), y + m_boundsOrigin.y());
}

QPointF View::rootOriginInWindow() const
{
    QWidget *parent = parentWidget();
    if (!parent || qobject_cast<Window *>(parent) || parent->isWindow())
        return m_frame.topLeft();
    return QPointF(parent->mapTo(parent->window(), QPoint(0, 0))) + m_frame.topLeft();
}

QPointF View::pointToSuperview(const QPointF &p) const
{
    const QPointF d = toTopDown(p);
    if (!m_superview)
        return m_frame.topLeft() + d;
    if (m_superview->isFlipped())
        return QPointF(m_frame.x() + d.x(), m_frame.y() + d.y());
    return QPointF(m_frame.x() + d.x(), m_frame.y() + m_frame.height() - d.y());
}

QPointF View::pointFromSuperview(const QPointF &p) const
{
    QPointF d;
    if (!m_superview || m_superview->isFlipped())
        d = QPointF(p.x() - m_frame.x(), p.y() - m_frame.y());
    else
        d = QPointF(p.x() - m_frame.x(), m_frame.y() + m_frame.height() - p.y());
    return fromTopDown(d);
}

QPointF View::convertPointToWindow(const QPointF &point) const
{
    QPointF p = point;
    const View *v = this;
    while (v->m_superview) {
        p = v->pointToSuperview(p);
        v = v->m_superview;
    }
    return v->rootOriginInWindow() + v->toTopDown(p);
}

QPointF View::convertPointFromWindow(const QPointF &point) const
{
    // The path from the root down to this view.
    const View *chain[64];
    std::vector<const View *> deep;
    int n = 0;
    for (const View *v = this; v; v = v->m_superview) {
        if (n < 64)
            chain[n++] = v;
        else
            deep.push_back(v);
    }
    std::vector<const View *> path(chain, chain + n);
    path.insert(path.end(), deep.begin(), deep.end());
    const View *root = path.back();
    QPointF p = root->fromTopDown(point - root->rootOriginInWindow());
    for (auto it = path.rbegin() + 1; it != path.rend(); ++it)
        p = (*it)->pointFromSuperview(p);
    return p;
}

QPointF View::convertPointFromView(const QPointF &point, const View *view) const
{
    if (view == this)
        return point;
    if (view && view->m_superview == this)
        return view->pointToSuperview(point);
    if (view && m_superview == view)
        return pointFromSuperview(point);
    QPointF inWindow = view ? view->convertPointToWindow(point) : point;
    if (view && view->window() != window() && view->window() && window()) {
        inWindow = view->window()->convertPointToScreen(inWindow);
        inWindow = window()->convertPointFromScreen(inWindow);
    }
    return convertPointFromWindow(inWindow);
}

QPointF View::convertPointToView(const QPointF &point, const View *view) const
{
    if (view)
        return view->convertPointFromView(point, this);
    return convertPointToWindow(point);
}

QRectF View::convertRectFromView(const QRectF &rect, const View *view) const
{
    const QPointF a = convertPointFromView(rect.topLeft(), view);
    const QPointF b = convertPointFromView(rect.bottomRight(), view);
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRectF View::convertRectToView(const QRectF &rect, const View *view) const
{
    const QPointF a = convertPointToView(rect.topLeft(), view);
    const QPointF b = convertPointToView(rect.bottomRight(), view);
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QPointF View::convertPointToScreen(const QPointF &point) const
{
    const QPointF inWindow = convertPointToWindow(point);
    if (Window *w = window())
        return w->convertPointToScreen(inWindow);
    const QWidget *top = QWidget::window();
    return inWindow + QPointF(top->mapToGlobal(QPoint(0, 0)));
}

QPointF View::convertPointFromScreen(const QPointF &point) const
{
    QPointF inWindow;
    if (Window *w = window())
        inWindow = w->convertPointFromScreen(point);
    else
        inWindow = point - QPointF(QWidget::window()->mapToGlobal(QPoint(0, 0)));
    return convertPointFromWindow(inWindow);
}

QPointF View::widgetPointFromView(const QPointF &p) const
{
    return toTopDown(p);
}

QPointF View::viewPointFromWidget(const QPointF &p) const
{
    return fromTopDown(p);
}

QRectF View::widgetRectFromView(const QRectF &r) const
{
    const QPointF a = toTopDown(r.topLeft());
    const QPointF b = toTopDown(r.bottomRight());
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRectF View::viewRectFromWidget(const QRectF &r) const
{
    const QPointF a = fromTopDown(r.topLeft());
    const QPointF b = fromTopDown(r.bottomRight());
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void View::syncWidgetGeometry()
{
    double x = m_frame.x();
    double y = m_frame.y();
    if (m_superview) {
        x -= m_superview->m_boundsOrigin.x();
        y -= m_superview->m_boundsOrigin.y();
        if (!m_superview->isFlipped())
            y = m_superview->m_frame.height() - y - m_frame.height();
    }
    const int x0 = int(std::lround(x));
    const int y0 = int(std::lround(y));
    const int x1 = int(std::lround(x + m_frame.width()));
    const int y1 = int(std::lround(y + m_frame.height()));
    const QRect g(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    if (g != geometry())
        setGeometry(g);
}

void View::syncSubviewGeometry()
{
    for (View *sub : std::as_const(m_subviews))
        sub->syncWidgetGeometry();
}

// --- autoresizing ---------------------------------------------------------

void View::resizeSubviewsWithOldSize(const QSizeF &oldSize)
{
    const QList<View *> subs = m_subviews;
    for (View *sub : subs) {
        if (sub->m_superview == this)
            sub->resizeWithOldSuperviewSize(oldSize);
    }
}

void View::resizeWithOldSuperviewSize(const QSizeF &oldSize)
{
    if (!m_superview || m_autoresizingMask == NotSizable)
        return;
    const QSizeF newSize = m_superview->m_frame.size();
    const unsigned m = m_autoresizingMask;
    double x = m_frame.x(), w = m_frame.width();
    double y = m_frame.y(), h = m_frame.height();
    resizeAxis(x, w, oldSize.width(), newSize.width(), m & MinXMargin, m & WidthSizable, m & MaxXMargin);
    // Read in the superview's own coordinates: MinY is the top edge of a
    // flipped superview and the bottom edge of an unflipped one.
    resizeAxis(y, h, oldSize.height(), newSize.height(), m & MinYMargin, m & HeightSizable, m & MaxYMargin);
    setFrame(QRectF(x, y, w, h));
}

// --- hierarchy ------------------------------------------------------------

void View::addSubview(View *view)
{
    addSubview(view, Ordering::Above, nullptr);
}

void View::addSubview(View *view, Ordering place, View *relativeTo)
{
    if (!view || view == this || isDescendantOf(view))
        return;
    Window *oldWindow = view->window();
    if (oldWindow && oldWindow != window()) {
        // Leaving its window: the first responder inside resigns first.
        QPointer<View> guard(view);
        QPointer<View> self(this);
        oldWindow->endFirstResponderInView(view);
        if (!guard || !self)
            return;
        oldWindow = view->window();
    }
    if (relativeTo && relativeTo->m_superview != this)
        relativeTo = nullptr;
    view->viewWillMoveToSuperview(this);
    // Only a view that is already ours is searched for in our list: a new
    // one is not in it, and searching a page of thousands for each of them
    // would make building the page cost the square of its views.
    if (view->m_superview && view->m_superview != this)
        removeSubview(view->m_superview->m_subviews, view);
    else if (view->m_superview == this)
        removeSubview(m_subviews, view);
    if (view->parentWidget() != this) {
        view->QWidget::setParent(this);
        view->m_superview = this;
        view->syncWidgetGeometry();
        // A view hidden before it had a parent only recorded the flag: Qt
        // shows every child its parent brings on screen unless it was hidden
        // explicitly, and an invisible view would then lie over its siblings
        // and take their clicks.
        view->QWidget::setVisible(!view->m_hidden);
    } else {
        view->m_superview = this;
        view->syncWidgetGeometry();
    }
    if (place == Ordering::Above) {
        if (relativeTo) {
            const qsizetype anchor = indexOfSubview(m_subviews, relativeTo);
            m_subviews.insert(anchor + 1, view);
            // Qt stacks by raising; keep the ones above the anchor above.
            view->raise();
            for (qsizetype i = anchor + 2; i < m_subviews.size(); ++i)
                m_subviews[i]->raise();
        } else {
            m_subviews.append(view);
            // A widget that just took this one as its parent is already the
            // last of its children, on top; raising it would have Qt search
            // all of them for it again.
            const QObjectList &children = QWidget::children();
            if (children.isEmpty() || children.constLast() != view)
                view->raise();
        }
    } else {
        const qsizetype at = relativeTo ? indexOfSubview(m_subviews, relativeTo) : 0;
        m_subviews.insert(at, view);
        if (relativeTo)
            view->stackUnder(relativeTo);
        else if (m_subviews.size() > 1)
            view->stackUnder(m_subviews[1]);
    }
    view->viewDidMoveToSuperview();
    if (oldWindow != view->window())
        view->moveToWindow(oldWindow);
}

qsizetype View::indexOfSubview(const QList<View *> &list, const View *view)
{
    const qsizetype at = list.indexOf(view);
    s_subviewEntriesSearched += quint64(at < 0 ? list.size() : at + 1);
    return at;
}

void View::removeSubview(QList<View *> &list, const View *view)
{
    const qsizetype at = indexOfSubview(list, view);
    if (at >= 0)
        list.removeAt(at);
}

void View::countStackingSearch(int searches) const
{
    if (const QWidget *parent = parentWidget())
        s_subviewEntriesSearched += quint64(searches) * quint64(parent->children().size());
}

void View::raise()
{
    countStackingSearch(1);
    const QScopedValueRollback<bool> counted(s_stackingCounted, true);
    QWidget::raise();
}

void View::lower()
{
    countStackingSearch(1);
    const QScopedValueRollback<bool> counted(s_stackingCounted, true);
    QWidget::lower();
}

void View::stackUnder(QWidget *sibling)
{
    // Qt finds both widgets among the children.
    countStackingSearch(2);
    const QScopedValueRollback<bool> counted(s_stackingCounted, true);
    QWidget::stackUnder(sibling);
}

void View::removeFromSuperview()
{
    if (!m_superview)
        return;
    Window *oldWindow = window();
    if (oldWindow) {
        // The first responder inside resigns while the view is still in place.
        QPointer<View> self(this);
        oldWindow->endFirstResponderInView(this);
        if (!self || !m_superview)
            return;
        oldWindow = window();
    }
    viewWillMoveToSuperview(nullptr);
    removeSubview(m_superview->m_subviews, this);
    m_superview = nullptr;
    if (oldWindow)
        oldWindow->viewWillGoAway(this);
    QWidget::setParent(nullptr);
    viewDidMoveToSuperview();
    if (oldWindow)
        moveToWindow(oldWindow);
}

void View::moveToWindow(Window *)
{
    viewDidMoveToWindow();
    for (View *sub : std::as_const(m_subviews))
        sub->moveToWindow(nullptr);
}

bool View::isDescendantOf(const View *view) const
{
    for (const View *v = this; v; v = v->m_superview) {
        if (v == view)
            return true;
    }
    return false;
}

Window *View::window() const
{
    return qobject_cast<Window *>(QWidget::window());
}

bool View::windowIsExposed() const
{
    const QWidget *top = QWidget::window();
    const QWindow *handle = top ? top->windowHandle() : nullptr;
    return handle && handle->isExposed();
}

void View::viewWillMoveToSuperview(View *)
{
}

void View::viewDidMoveToSuperview()
{
}

void View::viewDidMoveToWindow()
{
}

View *View::viewWithTag(int t)
{
    if (tag() == t)
        return this;
    for (View *sub : std::as_const(m_subviews)) {
        if (View *found = sub->viewWithTag(t))
            return found;
    }
    return nullptr;
}

// --- hit testing ----------------------------------------------------------

bool View::mouseInRect(const QPointF &p, const QRectF &r) const
{
    if (p.x() < r.left() || p.x() >= r.right())
        return false;
    if (isFlipped())
        return p.y() >= r.top() && p.y() < r.bottom();
    return p.y() > r.top() && p.y() <= r.bottom();
}

void View::setIgnoresMouse(bool ignores)
{
    m_ignoresMouse = ignores;
    setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
}

View *View::hitTest(const QPointF &pointInSuperview)
{
    if (isHidden() || m_ignoresMouse)
        return nullptr;
    const QPointF p = pointFromSuperview(pointInSuperview);
    if (!mouseInRect(p, bounds()))
        return nullptr;
    for (auto it = m_subviews.crbegin(); it != m_subviews.crend(); ++it) {
        if (View *hit = (*it)->hitTest(p))
            return hit;
    }
    return this;
}

// --- drawing --------------------------------------------------------------

void View::drawRect(const QRectF &)
{
}

void View::setNeedsDisplay(bool flag)
{
    if (!flag)
        return;
    m_needsDisplay = true;
    redraw(rect());
}

void View::setNeedsDisplayInRect(const QRectF &rect)
{
    const QRect r = widgetRectFromView(rect).toAlignedRect();
    if (r.isEmpty())
        return;
    m_needsDisplay = true;
    redraw(r);
}

bool View::redrawsThroughSuperview() const
{
    return m_redrawsWithSuperview && !isWindow() && parentWidget() && isVisible() && updatesEnabled();
}

void View::redraw(const QRect &widgetRect)
{
    if (redrawsThroughSuperview())
        parentWidget()->update((widgetRect & rect()).translated(pos()));
    else
        update(widgetRect);
}

void View::update()
{
    countOwnDrawRequest();
    QWidget::update();
}

void View::update(const QRect &rect)
{
    countOwnDrawRequest();
    QWidget::update(rect);
}

void View::update(const QRegion &region)
{
    countOwnDrawRequest();
    QWidget::update(region);
}

void View::countOwnDrawRequest()
{
    // Qt takes no request of a widget it does not show or whose updates are off.
    if (!isVisible() || !updatesEnabled())
        return;
    if (const QWidget *parent = parentWidget())
        s_ownDrawRequestSiblings += quint64(parent->children().size());
}

void View::display()
{
    // Drawing is for the screen: a view in no window, or in one not shown, draws nothing.
    QWidget *top = QWidget::window();
    if (!isVisible() || !top || !top->windowHandle() || !top->windowHandle()->isExposed())
        return;
    countOwnDrawRequest();
    repaint();
}

void View::displayIfNeeded()
{
    if (m_needsDisplay)
        display();
}

bool View::isDrawingToScreen()
{
    return s_offscreenDrawing == 0;
}

View::OffscreenDrawingScope::OffscreenDrawingScope()
{
    ++s_offscreenDrawing;
}

View::OffscreenDrawingScope::~OffscreenDrawingScope()
{
    --s_offscreenDrawing;
}

QImage View::imageOfBounds(double scale)
{
    const QSize size(std::max(1, int(std::ceil(m_frame.width() * scale))),
                     std::max(1, int(std::ceil(m_frame.height() * scale))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    OffscreenDrawingScope offscreen;
    // A view may take a picture of itself (or of an ancestor) while it draws
    // to the screen, to cache its drawing. Qt marks a widget that is painting
    // and takes a second paint of it for a recursive repaint: it complains,
    // and clears the mark when the picture is done although the first paint
    // goes on. The picture is drawn into an image of its own, so the marks
    // are set aside for it and put back afterwards.
    QList<QPointer<QWidget>> painting;
    if (testAttribute(Qt::WA_WState_InPaintEvent))
        painting.append(this);
    const QList<QWidget *> descendants = findChildren<QWidget *>();
    for (QWidget *widget : descendants)
        if (widget->testAttribute(Qt::WA_WState_InPaintEvent))
            painting.append(widget);
    for (const QPointer<QWidget> &widget : std::as_const(painting))
        widget->setAttribute(Qt::WA_WState_InPaintEvent, false);
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (const QPointer<QWidget> &widget : std::as_const(painting))
        if (widget)
            widget->setAttribute(Qt::WA_WState_InPaintEvent, true);
    return image;
}

void View::paintEvent(QPaintEvent *event)
{
    m_needsDisplay = false;
    QPainter painter(this);
    const QRectF dirty = viewRectFromWidget(QRectF(event->rect()));
    if (!isFlipped())
        GraphicsContext::flipPainter(painter, m_frame.height());
    painter.translate(-m_boundsOrigin.x(), -m_boundsOrigin.y());
    GraphicsContext context(&painter, isFlipped(), isDrawingToScreen());
    GraphicsContext::Scope scope(&context);
    drawRect(dirty);
}

// --- visibility and opacity -----------------------------------------------

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    if (hidden) {
        // Keys must not go on reaching a view nobody sees.
        if (Window *w = window()) {
            QPointer<View> self(this);
            w->endFirstResponderInView(this);
            if (!self || m_hidden)
                return;
        }
    }
    m_hidden = hidden;
    // A view in no parent is not a window of its own: it shows with its parent.
    if (parentWidget())
        QWidget::setVisible(!hidden);
    notifyGeometryChanged(false);
}

bool View::isHiddenOrHasHiddenAncestor() const
{
    for (const View *v = this; v; v = v->m_superview) {
        if (v->m_hidden)
            return true;
    }
    return false;
}

QGraphicsOpacityEffect *View::opacityEffect(bool create)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (!effect && create) {
        effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(1.0);
        setGraphicsEffect(effect);
    }
    return effect;
}

void View::applyOpacity(double alpha)
{
    if (alpha >= 1.0) {
        // An opacity effect renders through an off-screen pixmap; drop it when
        // it is not needed.
        if (opacityEffect(false))
            setGraphicsEffect(nullptr);
        return;
    }
    opacityEffect(true)->setOpacity(std::max(0.0, alpha));
}

void View::setAlphaValue(double alpha)
{
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (m_fade) {
        m_fade->stop();
        delete m_fade.data();
    }
    m_alphaValue = alpha;
    applyOpacity(alpha);
}

double View::presentationAlphaValue() const
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void View::Animator::setAlphaValue(double alpha)
{
    View *v = m_view;
    alpha = std::clamp(alpha, 0.0, 1.0);
    const double duration = AnimationContext::duration();
    if (duration <= 0) {
        v->setAlphaValue(alpha);
        return;
    }
    const double from = v->presentationAlphaValue();
    if (v->m_fade) {
        v->m_fade->stop();
        delete v->m_fade.data();
    }
    v->m_alphaValue = alpha;
    if (from == alpha) {
        v->applyOpacity(alpha);
        return;
    }
    QGraphicsOpacityEffect *effect = v->opacityEffect(true);
    effect->setOpacity(from);
    auto *fade = new QPropertyAnimation(effect, "opacity", v);
    fade->setDuration(int(std::lround(duration * 1000)));
    fade->setStartValue(from);
    fade->setEndValue(alpha);
    QObject::connect(fade, &QPropertyAnimation::finished, v, [v, alpha]() {
        if (v->m_alphaValue == alpha)
            v->applyOpacity(alpha);
    });
    v->m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void View::Animator::setFrame(const QRectF &frame)
{
    // Frames are set at once; nothing in the kit depends on watching them move.
    m_view->setFrame(frame);
}

// --- responder chain ------------------------------------------------------

Responder *View::nextResponder() const
{
    if (Responder *explicitNext = Responder::nextResponder())
        return explicitNext;
    if (m_superview)
        return m_superview;
    if (Window *w = window()) {
        if (w->contentView() == this)
            return w;
    }
    return nullptr;
}

bool View::canBecomeKeyView() const
{
    return acceptsFirstResponder() && !isHiddenOrHasHiddenAncestor();
}

void View::setNextKeyView(View *view)
{
    if (m_nextKeyView && m_nextKeyView->m_previousKeyView == this)
        m_nextKeyView->m_previousKeyView = nullptr;
    m_nextKeyView = view;
    if (view)
        view->m_previousKeyView = this;
}

View *View::nextValidKeyView() const
{
    const View *start = this;
    for (View *v = m_nextKeyView.data(); v && v != start; v = v->m_nextKeyView.data()) {
        if (v->canBecomeKeyView())
            return v;
    }
    return nullptr;
}

namespace {

struct ReadingPlace {
    View *view;
    QRectF rect;
};

// Each one's middle within the other's height: one line to the eye.
bool readingShareLine(const QRectF &a, const QRectF &b)
{
    return a.center().y() >= b.top() && a.center().y() <= b.bottom() && b.center().y() >= a.top()
           && b.center().y() <= a.bottom();
}

// Line by line from the top, left to right within a line: for views with no
// clear space between them.
void readingByLines(QList<ReadingPlace> placed, QList<View *> &out)
{
    std::stable_sort(placed.begin(), placed.end(), [](const ReadingPlace &a, const ReadingPlace &b) {
        return a.rect.center().y() < b.rect.center().y();
    });
    for (qsizetype first = 0; first < placed.size();) {
        // A line: the views whose middles lie within the height of the
        // line's first view, which itself lies within theirs.
        const QRectF &leader = placed[first].rect;
        qsizetype end = first + 1;
        while (end < placed.size() && placed[end].rect.center().y() <= leader.bottom()
               && leader.center().y() >= placed[end].rect.top())
            ++end;
        std::stable_sort(placed.begin() + first, placed.begin() + end,
                         [](const ReadingPlace &a, const ReadingPlace &b) { return a.rect.left() < b.rect.left(); });
        for (qsizetype i = first; i < end; ++i)
            out.append(placed[i].view);
        first = end;
    }
}

// The widest clear stretches across all the views, along x (`acrossX`) or
// y: the places to cut at (the start of what lies beyond each) and their
// width, 0 when there is none.
struct ReadingCuts {
    double width = 0;
    QList<double> at;
};

ReadingCuts readingCuts(const QList<ReadingPlace> &placed, bool acrossX)
{
    QList<std::pair<double, double>> spans;
    spans.reserve(placed.size());
    for (const ReadingPlace &p : placed)
        spans.append(acrossX ? std::pair(p.rect.left(), p.rect.right()) : std::pair(p.rect.top(), p.rect.bottom()));
    std::sort(spans.begin(), spans.end());
    ReadingCuts cuts;
    if (spans.isEmpty())
        return cuts;
    // Half a point either way is one width: a form's even spacing.
    constexpr double Same = 0.5;
    double reach = spans.first().second;
    for (qsizetype i = 1; i < spans.size(); ++i) {
        const double gap = spans[i].first - reach;
        if (gap > 0) {
            if (gap > cuts.width + Same) {
                cuts.width = gap;
                cuts.at.clear();
            }
            if (gap >= cuts.width - Same)
                cuts.at.append(spans[i].first);
        }
        reach = std::max(reach, spans[i].second);
    }
    return cuts;
}

QList<QList<ReadingPlace>> readingParts(const QList<ReadingPlace> &placed, const ReadingCuts &cuts, bool acrossX)
{
    QList<QList<ReadingPlace>> parts(cuts.at.size() + 1);
    for (const ReadingPlace &p : placed) {
        const double start = acrossX ? p.rect.left() : p.rect.top();
        const auto beyond = std::upper_bound(cuts.at.begin(), cuts.at.end(), start);
        parts[beyond - cuts.at.begin()].append(p);
    }
    return parts;
}

// Columns whose views that stand side by side always share a line: a grid
// of rows, read row by row. A view beside views of other lines (a picture
// beside a column of fields, a button between two of its lines) makes the
// columns blocks of their own.
bool readingColumnsLineUp(const QList<QList<ReadingPlace>> &columns)
{
    struct Entry {
        QRectF rect;
        qsizetype column;
    };
    QList<Entry> entries;
    for (qsizetype c = 0; c < columns.size(); ++c)
        for (const ReadingPlace &p : columns[c])
            entries.append({p.rect, c});
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.rect.top() < b.rect.top(); });
    QList<Entry> open;
    for (const Entry &entry : std::as_const(entries)) {
        open.removeIf([&entry](const Entry &e) { return e.rect.bottom() <= entry.rect.top(); });
        for (const Entry &e : std::as_const(open))
            if (e.column != entry.column && !readingShareLine(e.rect, entry.rect))
                return false;
        open.append(entry);
    }
    return true;
}

// Clear space groups what is read together, the widest first: a band
// across the views is read before the bands below it, a column beside
// others before the columns to its right (unless the columns are rows of
// one grid), each again by its own clear space; views with none between
// them by lines.
void readingOrderOf(const QList<ReadingPlace> &placed, QList<View *> &out)
{
    if (placed.size() <= 1) {
        for (const ReadingPlace &p : placed)
            out.append(p.view);
        return;
    }
    const ReadingCuts bands = readingCuts(placed, false);
    const ReadingCuts columns = readingCuts(placed, true);
    if (!columns.at.isEmpty() && columns.width > bands.width) {
        const QList<QList<ReadingPlace>> parts = readingParts(placed, columns, true);
        if (!readingColumnsLineUp(parts)) {
            for (const QList<ReadingPlace> &part : parts)
                readingOrderOf(part, out);
            return;
        }
    }
    if (!bands.at.isEmpty()) {
        for (const QList<ReadingPlace> &part : readingParts(placed, bands, false))
            readingOrderOf(part, out);
        return;
    }
    readingByLines(placed, out);
}

} // namespace

void View::sortInReadingOrder(QList<View *> &views, const QWidget *relativeTo)
{
    QList<ReadingPlace> placed;
    placed.reserve(views.size());
    for (View *v : std::as_const(views))
        placed.append({v, QRectF(QPointF(v->mapTo(relativeTo, QPoint(0, 0))), QSizeF(v->size()))});
    views.clear();
    readingOrderOf(placed, views);
}

void View::recalculateKeyViewLoop()
{
    QList<View *> loop;
    QList<View *> pending = m_subviews;
    while (!pending.isEmpty()) {
        View *v = pending.takeFirst();
        if (v->acceptsFirstResponder())
            loop.append(v);
        pending.append(v->m_subviews);
    }
    sortInReadingOrder(loop, this);
    for (qsizetype i = 0; i < loop.size(); ++i)
        loop[i]->setNextKeyView(loop[(i + 1) % loop.size()]);
}

View *View::previousValidKeyView() const
{
    const View *start = this;
    for (View *v = m_previousKeyView.data(); v && v != start; v = v->m_previousKeyView.data()) {
        if (v->canBecomeKeyView())
            return v;
    }
    return nullptr;
}

bool View::performKeyEquivalent(const Event &event)
{
    const QList<View *> subs = m_subviews;
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        if ((*it)->performKeyEquivalent(event))
            return true;
    }
    return false;
}

void View::keyDown(const Event &event)
{
    // Only the view that has the keyboard: a Space the chain hands up from a
    // subview presses nothing.
    const unsigned chords = Event::CommandKeyMask | Event::ControlKeyMask | Event::AlternateKeyMask;
    if (event.keyCode() == Event::KeySpace && !(event.modifierFlags() & chords)) {
        Window *w = window();
        if (w && w->firstResponder() == this && canBePressed() && performPress())
            return;
    }
    Responder::keyDown(event);
}

void View::setFocusRingType(FocusRingType type)
{
    if (type == m_focusRingType)
        return;
    m_focusRingType = type;
    if (Window *w = window())
        w->focusRingNeedsUpdate();
}

void View::rightMouseDown(const Event &event)
{
    if (Menu *m = menuForEvent(event)) {
        Menu::popUpContextMenu(m, event, this);
        return;
    }
    Responder::rightMouseDown(event);
}

Menu *View::menuForEvent(const Event &)
{
    return m_menu.data();
}

Menu *View::menu() const
{
    return m_menu.data();
}

void View::setMenu(Menu *menu)
{
    m_menu = menu;
}

// --- tracking areas and cursor rectangles ---------------------------------

void View::addTrackingArea(const std::shared_ptr<TrackingArea> &area)
{
    if (!area)
        return;
    for (const auto &a : m_trackingAreas) {
        if (a == area)
            return;
    }
    area->m_view = this;
    m_trackingAreas.push_back(area);
    if (m_trackingAreas.size() == 1)
        Application::registerTrackingView(this);
}

void View::removeTrackingArea(TrackingArea *area)
{
    auto it = std::find_if(m_trackingAreas.begin(), m_trackingAreas.end(),
                           [area](const std::shared_ptr<TrackingArea> &a) { return a.get() == area; });
    if (it == m_trackingAreas.end())
        return;
    (*it)->m_view = nullptr;
    m_trackingAreas.erase(it);
    if (m_trackingAreas.empty())
        Application::unregisterTrackingView(this);
}

void View::updateTrackingAreas()
{
}

void View::resetCursorRects()
{
}

void View::addCursorRect(const QRectF &rect, const QCursor &cursor)
{
    m_cursorRects.push_back({rect, cursor});
    if (Window *w = window())
        w->cursorRectsChanged();
}

void View::removeCursorRect(const QRectF &rect, const QCursor &cursor)
{
    auto it = std::find_if(m_cursorRects.begin(), m_cursorRects.end(), [&](const CursorRect &c) {
        return c.rect == rect && c.cursor.shape() == cursor.shape();
    });
    if (it != m_cursorRects.end())
        m_cursorRects.erase(it);
}

void View::discardCursorRects()
{
    m_cursorRects.clear();
}

// --- Qt events ------------------------------------------------------------

bool View::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Tab and Backtab go through the responder chain like any other key
        // instead of Qt's focus chain.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
        break;
    }
    case QEvent::Enter:
    case QEvent::Leave:
        // Tracking areas are evaluated by the window, not by Qt's enter/leave.
        // A view outside our windows (a row of a menu) has no window to
        // track it: it hears Qt's, and the menu's keyboard highlight.
        if (window())
            return true;
        break;
    case QEvent::ZOrderChange:
        // Restacked through Qt's own calls (a widget's raise, not ours): Qt
        // searched the siblings all the same.
        if (!s_stackingCounted)
            countStackingSearch(1);
        break;
    case QEvent::UpdateLater:
        // Qt queues a request to draw every widget it shows. It keeps the
        // area asked for to itself: a view is shown whole.
        if (redrawsThroughSuperview()) {
            redraw(rect());
            return true;
        }
        break;
    default:
        break;
    }
    // Qt's own handling of its queued request asks for the view itself.
    if (event->type() == QEvent::UpdateLater)
        countOwnDrawRequest();
    return QWidget::event(event);
}

QSize View::sizeHint() const
{
    const QSizeF size = frame().size();
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void View::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    Application::shared()->handleQtMouseEvent(this, event);
}

void View::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    Application::shared()->handleQtMouseEvent(this, event);
}

void View::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    Application::shared()->handleQtMouseEvent(this, event);
}

void View::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt hands a widget the second press of a double click as this event,
    // never as a press of its own: it is that press.
    mousePressEvent(event);
}

void View::wheelEvent(QWheelEvent *event)
{
    event->accept();
    Application::shared()->handleQtWheelEvent(this, event);
}

void View::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    Application::shared()->handleQtKeyEvent(this, event);
}

void View::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
    Application::shared()->handleQtKeyEvent(this, event);
}

void View::contextMenuEvent(QContextMenuEvent *event)
{
    // The right mouse-down already went through rightMouseDown().
    event->accept();
}

} // namespace platform
