/*
 * Draws a rounded yellow frame and glides it from one rectangle to another. animateToFrame fixes
 * both ends and starts a ZVAnimation, whose steps arrive in animateView and set the frame through
 * animateProgress. One glide counts at a time, the one in m_animation.
 */
#include "templates/QVTemplatePreviewWindowListSelector.h"

#include "kit/ZVAnimation.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

QVTemplatePreviewWindowListSelector::QVTemplatePreviewWindowListSelector(const QRectF &frame) : platform::View(frame)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

QVTemplatePreviewWindowListSelector::~QVTemplatePreviewWindowListSelector()
{
    releaseAnimation();
}

void QVTemplatePreviewWindowListSelector::animateToFrame(const QRectF &frame)
{
    // Starts from wherever the marker is now, so a click during a glide carries on from there
    // without a jump.
    m_startRect = this->frame();
    m_endRect = frame;
    releaseAnimation();
    auto *animation = new ZVAnimation(GlideSeconds, platform::Animation::EaseOut);
    animation->setFrameRate(60);
    animation->setAnimationBlockingMode(platform::Animation::Nonblocking);
    // Stored before the start, as animateView accepts steps from this animation alone.
    m_animation = animation;
    animation->progressActions()->addTarget(this, &QVTemplatePreviewWindowListSelector::animateView);
    // A finished animation deletes itself, and the QPointer m_animation then becomes null.
    QObject::connect(animation, &platform::Animation::animationDidEnd, animation, &QObject::deleteLater);
    animation->startAnimation();
}

void QVTemplatePreviewWindowListSelector::animateView(QObject *sender)
{
    // Steps of a glide that was replaced are ignored.
    if (!m_animation || sender != m_animation.data())
        return;
    animateProgress(m_animation->currentProgress());
}

// Blends position and size in a straight line: from x 0 and width 50 to x 120 and width 100, p =
// 0.25 gives x 30 and width 62.5.
void QVTemplatePreviewWindowListSelector::animateProgress(double p)
{
    const QRectF s = m_startRect;
    const QRectF e = m_endRect;
    setFrame(QRectF(s.x() + (e.x() - s.x()) * p, s.y() + (e.y() - s.y()) * p, s.width() + (e.width() - s.width()) * p,
                    s.height() + (e.height() - s.height()) * p));
    setNeedsDisplay(true);
}

void QVTemplatePreviewWindowListSelector::releaseAnimation()
{
    if (m_animation) {
        m_animation->stopAnimation();
        m_animation->deleteLater();
    }
    m_animation = nullptr;
}

void QVTemplatePreviewWindowListSelector::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    const QRectF b = bounds();
    // An empty frame stands for no marker; the list sets one when nothing is selected.
    if (!gc || !(b.width() > 0) || !(b.height() > 0))
        return;
    gc->setStrokeColor(platform::Color::fromBytes(255, 196, 0));
    // A 2-point line centred 1 point inside the edge covers the outer 2 points and isn't clipped
    // by the view.
    platform::BezierPath frame = platform::BezierPath::roundedRect(b.adjusted(1, 1, -1, -1), 3, 3);
    frame.setLineWidth(2);
    frame.stroke();
}
