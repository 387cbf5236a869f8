/*
 * Draws a plain text row and turns a mouse-up or a key press into a message to its click list.
 * Both routes end in click(), where the disabled state is checked. The setters store a value and
 * ask for a redraw, and drawRect reads it. The hover state is not kept here but in the one slot
 * that rows of all kinds share in the base class.
 */
#include "screens/projects/QVSMItemView.h"

#include "kit/ZVActionList.h"
#include "kit/ZVFonts.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

QVSMItemView::QVSMItemView(const QRectF &frame)
    : QVSMRowView(QRectF(frame.x(), frame.y(), frame.width(), RowHeight)),
      m_text(platform::localized(QStringLiteral("[NO TITLE]"))), m_mouseClickActions(std::make_unique<ZVActionList>())
{
}

QVSMItemView::~QVSMItemView() = default;

void QVSMItemView::setText(const QString &text)
{
    m_text = text;
    setNeedsDisplay();
}

void QVSMItemView::setDisabled(bool disabled)
{
    m_disabled = disabled;
    setNeedsDisplay();
}

QVSMItemView *QVSMItemView::mouseEnteredItemView()
{
    return hoveredRow<QVSMItemView>();
}

void QVSMItemView::setMouseEnteredItemView(QVSMItemView *row)
{
    // The row it enters redraws itself.
    hover(row, hoveredRow<QVSMItemView>(), false);
}

void QVSMItemView::resetMouseEnteredItemView()
{
    resetHovered<QVSMItemView>();
}

void QVSMItemView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    QPainter *painter = context ? context->painter() : nullptr;
    if (!painter)
        return;
    // A disabled row still takes the hover slot on entry; just the fill is held back.
    if (mouseIsOver() && !m_disabled)
        painter->fillRect(bounds(), highlightColor());
    const QFont font = ZVFonts::myriadProRegularWithSize(13).qfont();
    const QFontMetricsF metrics(font);
    const QRectF textRect(textX(), 3, 230, 16);
    QColor colour(0, 0, 0);
    colour.setAlphaF(m_disabled ? 0.4 : 1.0);
    painter->save();
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(m_text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

bool QVSMItemView::performPress()
{
    // False tells the caller that nothing was pressed. click() checks again because
    // mouseReleaseEvent reaches it directly.
    if (m_disabled)
        return false;
    click();
    return true;
}

void QVSMItemView::click()
{
    if (!m_disabled)
        m_mouseClickActions->inform(this);
}

void QVSMItemView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The row accepted the press, so Qt sends it the release even when the pointer has moved off.
    // Letting go outside the row therefore clicks nothing.
    if (rect().contains(event->position().toPoint()))
        click();
}

void QVSMItemView::enterEvent(QEnterEvent *)
{
    setMouseEnteredItemView(this);
    // hover() never redraws the row that is entered, so without this call the fill would not
    // appear.
    setNeedsDisplay();
}
