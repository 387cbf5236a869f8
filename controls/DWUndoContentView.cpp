#include "controls/DWUndoContentView.h"

#include <QPainter>
#include <QPainterPath>

#include "kit/ZVAnimation.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Window.h"

DWUndoContentView::DWUndoContentView(const QRectF &frame) : platform::View(frame)
{
    m_font = ZVFonts::helveticaWithSize(12);
}

DWUndoContentView::~DWUndoContentView()
{
    releaseAnimation();
}

void DWUndoContentView::releaseAnimation()
{
    if (!m_animation)
        return;
    ZVAnimation *old = m_animation.data();
    m_animation = nullptr;
    old->stopAnimation();
    old->deleteLater();
}

void DWUndoContentView::resize()
{
    const QSizeF textSize = m_string.isNull() ? QSizeF(0, 0) : ZVLabel::sizeOfText(m_string, m_font);
    const QSizeF size(textSize.width() + 20, textSize.height() + 10);

    if (platform::Window *w = window())
        w->setFrame(QRectF(w->frame().topLeft(), size));
    setFrame(QRectF(QPointF(0, 0), size));

    // The box and its text, drawn once for every showing of the text.
    platform::Image picture(size, 2.0);
    picture.lockFocus();
    if (platform::GraphicsContext *context = platform::GraphicsContext::current()) {
        QPainter *painter = context->painter();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(QPointF(0, 0), size), 10, 10);
        painter->fillPath(box, QColor::fromRgbF(0, 0, 0, 0.8f));
        painter->restore();
        platform::TextAttributes attributes;
        attributes.font = m_font;
        attributes.color = platform::Color::white();
        platform::StyledText(m_string, attributes).drawAtPoint(QPointF(10, 5));
    }
    picture.unlockFocus();
    m_drawImage = picture;
    update();
}

void DWUndoContentView::setString(const QString &string)
{
    m_string = string;
    resize();
}

platform::View *DWUndoContentView::hitTest(const QPointF &)
{
    return nullptr;
}

void DWUndoContentView::drawRect(const QRectF &)
{
    if (!m_drawImage)
        return;
    m_drawImage.drawInRect(QRectF(0, 0, frame().width(), frame().height()), ZVGraphics::imageRect(m_drawImage),
                           platform::CompositingOperation::SourceOver, 1.0);
}

double DWUndoContentView::opacityForProgress(float progress)
{
    if (progress < 0.3f)
        return 1.0;
    return double(1.0f - (progress - 0.3f) / (1.0f - 0.3f));
}

void DWUndoContentView::animateView(ZVAnimation *animation)
{
    if (!animation || animation != m_animation)
        return;
    m_progress = animation->currentValue();
    update();
    platform::Window *w = window();
    if (!w)
        return;
    w->setWindowOpacity(std::max(0.0, opacityForProgress(float(m_progress))));
    // Faded out, the notice goes. Where the window system shows no opacity
    // (an X server without a compositor) the box stays opaque until then;
    // where it does, a transparent window in front of every other would
    // still be there for it. The next notice brings it back.
    if (animation->currentProgress() >= 1.0f)
        w->orderOut();
}

void DWUndoContentView::startAnimation()
{
    startAnimationWithDuration(defaultDuration);
}

void DWUndoContentView::startAnimationWithDuration(float duration)
{
    // A fade still running no longer counts.
    releaseAnimation();
    auto *fade = new ZVAnimation(duration, platform::Animation::Linear);
    fade->setParent(this);
    fade->setFrameRate(100);
    fade->setAnimationBlockingMode(platform::Animation::Nonblocking);
    fade->progressActions()->addTarget(this, &DWUndoContentView::animateView);
    m_animation = fade;
    fade->startAnimation();
    // The fade starts where it reports its first step: fully opaque.
    animateView(fade);
}
