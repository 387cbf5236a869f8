#include "screens/projects/QVSMItemView.h"

#include "kit/ZVActionList.h"
#include "kit/ZVFonts.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "screens/projects/QVSMProjectView.h"
#include "screens/projects/QVSMTimerView.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

QPointer<QVSMItemView> &hoveredItem()
{
    static QPointer<QVSMItemView> row;
    return row;
}

} // namespace

QVSMItemView::QVSMItemView(const QRectF &frame)
    : platform::View(QRectF(frame.x(), frame.y(), frame.width(), RowHeight)),
      m_text(platform::localized(QStringLiteral("[NO TITLE]"))), m_mouseClickActions(std::make_unique<ZVActionList>())
{
    setMouseTracking(true);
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
    return hoveredItem().data();
}

void QVSMItemView::setMouseEnteredItemView(QVSMItemView *row)
{
    if (hoveredItem() == row)
        return;
    hoveredItem() = row;
    QVSMProjectView::resetMouseEnteredProjectView();
    QVSMTimerView::resetMouseEnteredTimerView();
}

void QVSMItemView::resetMouseEnteredItemView()
{
    if (QVSMItemView *row = hoveredItem().data()) {
        hoveredItem() = nullptr;
        row->setNeedsDisplay();
    }
}

bool QVSMItemView::mouseIsOver() const
{
    return hoveredItem() == this;
}

void QVSMItemView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    QPainter *painter = context ? context->painter() : nullptr;
    if (!painter)
        return;
    if (mouseIsOver() && !m_disabled)
        painter->fillRect(bounds(), QColor(232, 238, 244));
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

void QVSMItemView::click()
{
    if (!m_disabled)
        m_mouseClickActions->inform(this);
}

void QVSMItemView::mousePressEvent(QMouseEvent *event)
{
    // The menu must not take the press as a pick of its own.
    event->accept();
}

void QVSMItemView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (rect().contains(event->position().toPoint()))
        click();
}

void QVSMItemView::enterEvent(QEnterEvent *)
{
    setMouseEnteredItemView(this);
    setNeedsDisplay();
}

void QVSMItemView::leaveEvent(QEvent *)
{
    if (hoveredItem() == this)
        hoveredItem() = nullptr;
    setNeedsDisplay();
}
