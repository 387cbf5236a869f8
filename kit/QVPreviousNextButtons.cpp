/*
 * Turns a press and a release into a call of one of two action lists. The press only marks the
 * half it falls on; a release inside the view informs the list of the marked half, and both marks
 * are then cleared. The marks also choose the pressed pictures, while a disabled half can be
 * neither marked nor pressed by key.
 */
#include "kit/QVPreviousNextButtons.h"

#include <QPointer>

#include "kit/ZVGraphics.h"
#include "platform/ui/Event.h"
#include "platform/ui/KeyPart.h"

using platform::Image;

QVPreviousNextButtons::QVPreviousNextButtons(const QRectF &frame)
    : View(QRectF(frame.topLeft(), QSizeF(49, 21))),
      m_previous(std::make_unique<ZVActionList>()),
      m_next(std::make_unique<ZVActionList>())
{
    // The keyboard's way to the two arrows: each a stop of Tab that Space
    // presses as a click does.
    addSubview(new platform::KeyPart(
        QRectF(0, 0, 25, 21), [this] { return !m_leftDisabled; }, [this] { m_previous->inform(this); }));
    // The right area starts at 24, one column inside the left one, so that two areas of 25 fill
    // the width of 49. A click at x 24.5 still counts as left.
    addSubview(new platform::KeyPart(
        QRectF(24, 0, 25, 21), [this] { return !m_rightDisabled; }, [this] { m_next->inform(this); }));
}

QVPreviousNextButtons::~QVPreviousNextButtons() = default;

void QVPreviousNextButtons::mouseDown(const platform::Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    if (p.x() < 25) {
        if (!m_leftDisabled)
            m_leftClicked = true;
    } else if (!m_rightDisabled) {
        m_rightClicked = true;
    }
    update();
    View::mouseDown(event);
}

void QVPreviousNextButtons::mouseUp(const platform::Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const QRectF b = bounds();
    // Left and bottom edges in, right and top edges out.
    const bool inside = p.x() >= b.left() && p.x() < b.right() && p.y() >= b.top() && p.y() < b.bottom();
    // The half under the release does not matter: a press at x 10 let go at x 40 still informs the
    // previous list.
    if (inside) {
        // A handler may delete the buttons; nothing of them is touched then.
        QPointer<QVPreviousNextButtons> self(this);
        const bool left = m_leftClicked;
        const bool right = m_rightClicked;
        if (left)
            m_previous->inform(this);
        if (!self)
            return;
        if (right)
            m_next->inform(this);
        if (!self)
            return;
    }
    // A release outside comes here directly, so a press dragged off the view is dropped without
    // informing a list.
    m_leftClicked = false;
    m_rightClicked = false;
    update();
    View::mouseUp(event);
}

void QVPreviousNextButtons::drawRect(const QRectF &)
{
    ZVGraphics::draw(Image::named("previousNextButtonBackground.png"), this);
    const QRectF left(0, 0, 25, 21);
    const QRectF right(24, 0, 25, 21);
    if (m_leftDisabled)
        ZVGraphics::draw(Image::named("previousNextButtonLeftInactive.png"), left, isFlipped());
    if (m_rightDisabled)
        ZVGraphics::draw(Image::named("previousNextButtonRightInactive.png"), right, isFlipped());
    if (m_leftClicked)
        ZVGraphics::draw(Image::named("previousNextButtonLeftPressed.png"), left, isFlipped());
    if (m_rightClicked)
        ZVGraphics::draw(Image::named("previousNextButtonRightPressed.png"), right, isFlipped());
}
