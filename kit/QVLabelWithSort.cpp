/*
 * Turns presses on a title into action-list calls and paints the title with an optional sort
 * arrow. A press informs the mouse-down list; a release informs the mouse-up list and then, for a
 * click without a drag on a sortable title, the sort-changed list. The setters store state and ask
 * for a repaint, and textRect and drawRect work from that state.
 */
#include "kit/QVLabelWithSort.h"

#include <QPointer>

#include "kit/ZVGraphics.h"
#include "platform/ui/Event.h"

using platform::Color;
using platform::Image;

namespace {

Image arrowImage(bool ascending)
{
    return Image::named(ascending ? QStringLiteral("cTableViewHeaderSortDown.png")
                                  : QStringLiteral("cTableViewHeaderSortUp.png"));
}

} // namespace

QVLabelWithSort::QVLabelWithSort(const QRectF &frame) : QVLabel(frame)
{
    initialize();
}

QVLabelWithSort::~QVLabelWithSort() = default;

void QVLabelWithSort::initialize()
{
    m_mouseDownActions = std::make_unique<ZVActionList>();
    m_mouseUpActions = std::make_unique<ZVActionList>();
    m_sortChangedAction = std::make_unique<ZVActionList>();
    m_sortVisible = false;
    m_asc = true;
    setCanBecomeKeyView(true);
    _mouseDragged = false;
    m_leftInset = 0;
    m_rightInset = 0;
    setHasSort(false);
}

void QVLabelWithSort::setAsc(bool asc)
{
    m_asc = asc;
    update();
}

void QVLabelWithSort::setHasSort(bool hasSort)
{
    m_hasSort = hasSort;
    if (!hasSort)
        m_sortVisible = false;
    update();
}

void QVLabelWithSort::setSortVisible(bool visible)
{
    // The arrow needs a sortable title, so setHasSort(true) has to come first; otherwise the
    // request is dropped, not remembered.
    m_sortVisible = visible && m_hasSort;
    update();
}

void QVLabelWithSort::setRightInset(double inset)
{
    m_rightInset = inset;
    update();
}

void QVLabelWithSort::setLeftInset(double inset)
{
    m_leftInset = inset;
    update();
}

void QVLabelWithSort::mouseDragged(const platform::Event &event)
{
    _mouseDragged = true;
    QVLabel::mouseDragged(event);
}

void QVLabelWithSort::mouseDown(const platform::Event &event)
{
    // Any of the handlers may delete the header label.
    QPointer<QVLabelWithSort> self(this);
    m_mouseDownActions->inform(this);
    if (self)
        QVLabel::mouseDown(event);
}

void QVLabelWithSort::mouseUp(const platform::Event &event)
{
    QPointer<QVLabelWithSort> self(this);
    m_mouseUpActions->inform(this);
    if (!self)
        return;
    if (_isInView && _gotDown && !_mouseDragged && m_hasSort) {
        // The direction flips only if the arrow already shows: a click on a title without one
        // reports the current direction unchanged, and this label doesn't turn the arrow on
        // itself.
        if (m_sortVisible)
            setAsc(!m_asc);
        m_sortChangedAction->inform(this);
        if (!self)
            return;
    }
    // Cleared on release, not on press; left set, it would keep every later click from sorting.
    _mouseDragged = false;
    QVLabel::mouseUp(event);
}

QRectF QVLabelWithSort::textRect() const
{
    QRectF rect = bounds();
    if (m_leftInset > 0)
        rect.setLeft(rect.left() + m_leftInset);
    if (m_rightInset > 0)
        rect.setWidth(rect.width() - m_rightInset);
    if (m_sortVisible) {
        const double needed = ZVGraphics::imageRect(arrowImage(m_asc)).width() + 6;
        // The arrow's room and the right inset overlap, so the larger one counts. With a width of
        // 100, an inset of 4 and an arrow 9 wide, 15 are needed: 96 - 11 leaves 85.
        if (needed > m_rightInset)
            rect.setWidth(rect.width() - (needed - m_rightInset));
    }
    return rect;
}

void QVLabelWithSort::drawRect(const QRectF &)
{
    const bool over = mouseIsOver();
    Color color = over && overColor() ? overColor() : this->color();
    Color shadow = over && overShadowColor() ? overShadowColor() : shadowColor();
    // Pressed colours win over hover colours, but only while the pointer is inside; an unset one
    // keeps the colour chosen above.
    if (_gotDown && _isInView) {
        if (pressedColor())
            color = pressedColor();
        if (pressedShadowColor())
            shadow = pressedShadowColor();
    }
    if (m_sortVisible) {
        const Image arrow = arrowImage(m_asc);
        const QRectF r = ZVGraphics::imageRect(arrow);
        if (arrow) {
            const QRectF b = bounds();
            // Of the 6 extra points textRect reserves, 3 lie right of the arrow and 3 separate it
            // from the text.
            ZVGraphics::draw(arrow, this,
                             QPointF(b.width() - 3 - r.width(), (b.height() - r.height()) / 2));
        }
    }
    ZVGraphics::drawText(text(), textRect(), font(), horizontalAlignment(), color, shadow, float(yShadowOffset()));
}
