/*
 * Builds, places and dismisses a borderless pop-up that holds a scrolling row of covers with an
 * overlay on top. Showing it reloads the list, sizes the window from the list's new width and then
 * starts the growth. A shrink is run by the content view, which calls onShrunk at its end; that
 * leads to closeNow, where the strip is shown again and the window leaves the screen. The close
 * monitor and the pointer timer ask for a shrink, while the loss of the owner view closes at once.
 */
#include "templates/QVTemplatePreviewWindow.h"

#include "templates/QVTemplatePreviewWindowContentView.h"
#include "templates/QVTemplatePreviewWindowList.h"
#include "templates/QVTemplatePreviewWindowOverlay.h"
#include "templates/QVTemplatePreviewWindowScrollView.h"

#include "controls/QVPopUpCloseMonitor.h"

#include <QCursor>
#include <cmath>

namespace {

// How often the pointer is looked at while the window shows, in ms.
constexpr int kPointerCheckMs = 120;

} // namespace

QVTemplatePreviewWindow *QVTemplatePreviewWindow::window()
{
    return new QVTemplatePreviewWindow(QRectF());
}

// The rectangles here are provisional, since window() passes an empty one and place() sets the
// real ones later. std::max keeps the scroll view's width from going negative: 0 - 40 becomes 0.
QVTemplatePreviewWindow::QVTemplatePreviewWindow(const QRectF &contentRect)
    : platform::Window(contentRect, platform::Window::Borderless)
{
    setKind(Kind::PopUp);
    setOpaque(false);
    setAcceptsMouseMovedEvents(true);
    m_content = new QVTemplatePreviewWindowContentView(QRectF(QPointF(0, 0), contentRect.size()));
    setContentView(m_content);
    m_scroll = new QVTemplatePreviewWindowScrollView(QRectF(20, 15, std::max(0.0, contentRect.width() - 40), 90));
    m_content->addSubview(m_scroll);
    m_list = new QVTemplatePreviewWindowList(QRectF(0, 8, 2000, 60));
    m_scroll->setDocumentView(m_list);
    m_overlay = new QVTemplatePreviewWindowOverlay(QRectF(QPointF(0, 0), contentRect.size()));
    m_overlay->setScrollview(m_scroll);
    m_content->addSubview(m_overlay);
    QPointer<QVTemplatePreviewWindow> guard(this);
    // A deletion changes the list's width, so the window is sized and centred again on the
    // document window it was last placed for. The guard turns a late call into nothing once the
    // window is gone.
    m_list->onDeleted = [guard] {
        if (guard)
            guard->reloadForWindow(guard->m_documentWindow.data());
    };
    m_content->onShrunk = [guard] {
        if (guard)
            guard->closeNow();
    };
    m_monitor = std::make_unique<QVPopUpCloseMonitor>(this);
    m_pointerCheck.setInterval(kPointerCheckMs);
    QObject::connect(&m_pointerCheck, &QTimer::timeout, this, [this] { checkPointer(); });
}

// The timer, the monitor and both callbacks are cut off first, so that nothing calls back into a
// window that is half torn down.
QVTemplatePreviewWindow::~QVTemplatePreviewWindow()
{
    m_pointerCheck.stop();
    if (m_monitor)
        m_monitor->stop();
    if (m_list)
        m_list->onDeleted = {};
    if (m_content)
        m_content->onShrunk = {};
}

// For a document frame at (100, 50) of 1000 x 700 and a list 400 wide, w is 440, x is 100 + 280 =
// 380 and y is 50 + 700 + 7 - 114 = 643. A list 800 wide would give 840, which is cut to 690; the
// rest is reached by scrolling.
QRectF QVTemplatePreviewWindow::placement(const QRectF &f, double listWidth)
{
    float w = float(listWidth) + 40;
    if (w > float(MaximumWidth))
        w = float(MaximumWidth);
    const double x = f.x() + std::round((f.width() - double(w)) * 0.5);
    // Top-down: the window's bottom edge 7 points below the document window's.
    const double y = f.y() + f.height() + 7 - Height;
    return QRectF(x, y, double(w), Height);
}

void QVTemplatePreviewWindow::setController(QVTemplateEditorController *controller)
{
    m_list->setController(controller);
}

void QVTemplatePreviewWindow::setStrip(platform::View *strip)
{
    m_strip = strip;
    if (strip)
        m_content->setStripSize(strip->frame().size());
}

// The insets repeat the constructor's: 20 points on either side make up the 40 that placement()
// adds to the list's width, so an uncapped list fits exactly.
void QVTemplatePreviewWindow::layoutContent()
{
    const QSizeF size = frame().size();
    m_content->setFrame(QRectF(QPointF(0, 0), size));
    m_scroll->setFrame(QRectF(20, 15, std::max(0.0, size.width() - 40), 90));
    m_overlay->setFrame(QRectF(QPointF(0, 0), size));
}

// Needs a list that is already reloaded, because its width decides the window's. Without a
// document window the placement is worked out from an empty frame at the origin.
void QVTemplatePreviewWindow::place(platform::Window *documentWindow)
{
    m_documentWindow = documentWindow;
    const QRectF host = documentWindow ? documentWindow->frame() : QRectF(0, 0, 0, 0);
    setFrame(placement(host, m_list->frame().width()));
    layoutContent();
    // The strip may have been resized since setStrip, and the growth starts from its size.
    if (m_strip)
        m_content->setStripSize(m_strip->frame().size());
}

// The overlay comes last because it compares the list's width with the part the scroll view shows,
// and both change in the two steps before.
void QVTemplatePreviewWindow::reloadForWindow(platform::Window *documentWindow)
{
    m_list->reload();
    place(documentWindow);
    m_overlay->reload();
}

void QVTemplatePreviewWindow::showForWindow(platform::Window *documentWindow)
{
    m_list->reload();
    place(documentWindow);
    m_overlay->reload();
    // It belongs to the strip, which hides itself while the window shows.
    setOwnerView(m_strip.data(), false);
    orderFront();
    // Comes after place(), which sets the strip size and the bounds that the animation is worked
    // out from.
    m_content->animateUp();
    if (m_monitor && !m_monitor->isMonitoring()) {
        // A quick hand's click on the strip lands in the document window
        // before this one is on the screen: it is meant for the covers.
        m_monitor->removeAllIgnoreClickInViews();
        if (m_strip)
            m_monitor->addIgnoreClickInView(m_strip);
        m_monitor->startFor(this);
    }
    m_pointerCheck.start();
}

bool QVTemplatePreviewWindow::isPointerOver() const
{
    return isVisible() && frameGeometry().contains(QCursor::pos());
}

void QVTemplatePreviewWindow::checkPointer()
{
    if (!isVisible()) {
        m_pointerCheck.stop();
        return;
    }
    // The growth runs under the pointer that opened it; a shrink under way
    // ends by itself.
    if (m_content->isAnimating() || isPointerOver())
        return;
    shrink();
}

// Does nothing while a shrink is already running, so repeated calls from the timer, the monitor or
// close() don't start it over.
void QVTemplatePreviewWindow::shrink()
{
    if (!isVisible())
        return;
    if (m_content->isAnimating() && !m_content->isAnimatingUp())
        return;
    if (m_content->isAnimating()) {
        m_content->releaseAnimation();
        m_content->showAllSubviews();
    }
    m_content->animateDown();
}

// Also the last step of a normal shrink, which leaves the subviews hidden; they are shown here so
// that the window is whole when it is next used.
void QVTemplatePreviewWindow::closeNow()
{
    m_pointerCheck.stop();
    if (m_monitor)
        m_monitor->stop();
    m_content->releaseAnimation();
    m_content->showAllSubviews();
    if (m_strip)
        m_strip->setHidden(false);
    orderOut();
}

void QVTemplatePreviewWindow::closeOnEvent(const platform::Event &event)
{
    if (!m_monitor || !isVisible())
        return;
    if (m_monitor->shouldClose(event))
        shrink();
}

void QVTemplatePreviewWindow::close(QObject *)
{
    shrink();
}

void QVTemplatePreviewWindow::ownerViewWentAway()
{
    closeNow();
}
