/*
 * Animates one snapshot of the window's content between the strip's size and the full size, and
 * paints the dark panel when at rest. start() takes the snapshot, hides the real subviews and runs
 * a ZVAnimation whose steps reach animateProgress through animateView. While m_isAnimating is set,
 * drawRect paints only the snapshot. A finished growth shows the subviews again; a finished shrink
 * leaves them hidden and calls onShrunk, whose receiver must show them.
 */
#include "templates/QVTemplatePreviewWindowContentView.h"

#include "kit/ZVAnimation.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TrackingArea.h"

#include <QPainter>
#include <cmath>

namespace {

// Rounded halves away from zero.
double nearest(double value)
{
    return std::round(value);
}

} // namespace

QVTemplatePreviewWindowContentView::QVTemplatePreviewWindowContentView(const QRectF &frame) : platform::View(frame)
{
    addTrackingArea(std::make_shared<platform::TrackingArea>(
        bounds(),
        platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::MouseMoved
            | platform::TrackingArea::ActiveAlways | platform::TrackingArea::InVisibleRect,
        this));
}

QVTemplatePreviewWindowContentView::~QVTemplatePreviewWindowContentView()
{
    releaseAnimation();
}

// The strip's size is widened by 8 points each way before blending. For a strip of 200 x 31 and a
// content of 690 x 114, p = 0 gives 208 x 39 at (241, 7), p = 0.5 gives 449 x 77 at (121, 3) and p
// = 1 gives 690 x 114 at (0, -2).
QRectF QVTemplatePreviewWindowContentView::animationRect(const QSizeF &strip, const QSizeF &content, double p)
{
    const float sw = float(strip.width()) + 8;
    const float sh = float(strip.height()) + 8;
    const double w = nearest(sw + (content.width() - sw) * p);
    const double h = nearest(sh + (content.height() - sh) * p);
    const double x = nearest((content.width() - w) * 0.5);
    const double y = nearest(double(float(7 - 9 * p)));
    return QRectF(x, y, w, h);
}

void QVTemplatePreviewWindowContentView::hideAllSubviews()
{
    for (platform::View *view : subviews())
        view->setHidden(true);
    setNeedsDisplay(true);
}

void QVTemplatePreviewWindowContentView::showAllSubviews()
{
    for (platform::View *view : subviews())
        view->setHidden(false);
    setNeedsDisplay(true);
}

// Subviews left hidden by an earlier animation would be missing from the image, so they are shown
// first.
void QVTemplatePreviewWindowContentView::takeSnapshot()
{
    showAllSubviews();
    m_animationImage = imageOfBounds(1.0);
}

// Harmless when nothing runs. It clears m_isAnimating but leaves the subviews as they are, so a
// caller that cuts an animation short has to show them itself.
void QVTemplatePreviewWindowContentView::releaseAnimation()
{
    if (m_animation) {
        m_animation->stopAnimation();
        m_animation->deleteLater();
    }
    m_animation = nullptr;
    m_isAnimating = false;
}

void QVTemplatePreviewWindowContentView::start(bool up)
{
    m_animatingUp = up;
    // Cleared before the snapshot, so that drawRect paints the panel into it and not the image of
    // an animation still under way.
    m_isAnimating = false;
    takeSnapshot();
    hideAllSubviews();
    releaseAnimation();
    // Set only now, because releaseAnimation() has just cleared it.
    m_isAnimating = true;
    auto *animation = new ZVAnimation(AnimationSeconds, up ? platform::Animation::EaseOut : platform::Animation::EaseIn);
    animation->setFrameRate(60);
    animation->setAnimationBlockingMode(platform::Animation::Nonblocking);
    animation->progressActions()->addTarget(this, &QVTemplatePreviewWindowContentView::animateView);
    QPointer<QVTemplatePreviewWindowContentView> guard(this);
    // The comparison drops the end of an animation that another has since replaced.
    QObject::connect(animation, &platform::Animation::animationDidEnd, this, [guard, animation] {
        if (guard && guard->m_animation == animation)
            guard->animationDidEnd();
    });
    // Stored before the start, as animateView ignores steps from any sender but m_animation.
    m_animation = animation;
    animation->startAnimation();
    // Sets a first rectangle without waiting for a step: p is 0.01 for a growth and 0.99 for a
    // shrink.
    animateProgress(0.01);
}

void QVTemplatePreviewWindowContentView::animateUp()
{
    start(true);
}

void QVTemplatePreviewWindowContentView::animateDown()
{
    start(false);
}

void QVTemplatePreviewWindowContentView::animateProgress(double q)
{
    const double p = m_animatingUp ? q : 1 - q;
    m_animationImageRect = animationRect(m_stripSize, bounds().size(), p);
    setNeedsDisplay(true);
}

void QVTemplatePreviewWindowContentView::animateView(QObject *sender)
{
    if (!m_animation || sender != m_animation.data())
        return;
    animateProgress(m_animation->currentProgress());
}

void QVTemplatePreviewWindowContentView::animationDidEnd()
{
    if (m_animatingUp)
        showAllSubviews();
    m_isAnimating = false;
    // This runs inside the animation's own signal, so the object must outlive the call and is
    // deleted later.
    if (m_animation)
        m_animation->deleteLater();
    m_animation = nullptr;
    setNeedsDisplay(true);
    if (!m_animatingUp && onShrunk) {
        // A copy is called, so the function stays alive even if the receiver replaces or clears
        // onShrunk.
        const std::function<void()> shrunk = onShrunk;
        shrunk();
    }
}

void QVTemplatePreviewWindowContentView::mouseExited(const platform::Event &)
{
    // Read before releaseAnimation(), which clears the flag. The pointer may leave in the middle
    // of the growth, which is then given up for a shrink.
    const bool wasAnimating = m_isAnimating;
    releaseAnimation();
    if (wasAnimating) {
        showAllSubviews();
        m_isAnimating = false;
    }
    animateDown();
}

void QVTemplatePreviewWindowContentView::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    if (m_isAnimating) {
        if (!m_animationImage.isNull())
            platform::Image::fromQImage(m_animationImage)
                .drawInRect(m_animationImageRect, QRectF(), platform::CompositingOperation::SourceOver, 1.0);
        return;
    }
    gc->setFillColor(platform::Color::fromBytes(38, 44, 52).withAlphaComponent(0.94));
    platform::BezierPath::roundedRect(bounds().adjusted(2, 2, -2, -2), 8, 8).fill();
}
