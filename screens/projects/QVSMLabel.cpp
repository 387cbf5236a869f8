/*
 * Paints one line of text, shortened to the view's width, with a suffix in a fixed grey behind it.
 * Font, width and alignment are measured afresh on each draw, so no layout is cached.
 * displayedText() repeats the same shortening without painting, and the two must stay in step.
 */
#include "screens/projects/QVSMLabel.h"

#include "platform/graphics/GraphicsContext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

QVSMLabel::QVSMLabel(const QRectF &frame)
    : platform::View(frame), m_color(platform::Color::deviceWhite(0, 1)), m_font(platform::Font::systemFont(12))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QVSMLabel::~QVSMLabel() = default;

void QVSMLabel::setText(const QString &text)
{
    m_text = text;
    setNeedsDisplay();
}

void QVSMLabel::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    if (!suffix.isNull())
        setNeedsDisplay();
}

void QVSMLabel::setColor(const platform::Color &color)
{
    m_color = color;
    setNeedsDisplay();
}

void QVSMLabel::setFont(const platform::Font &font)
{
    m_font = font;
    setNeedsDisplay();
}

QString QVSMLabel::displayedText() const
{
    // A null text drops the suffix too, as drawRect does; an empty but non-null text still shows
    // it.
    if (m_text.isNull())
        return QString();
    const QFontMetricsF metrics(m_font.qfont());
    return metrics.elidedText(m_text, Qt::ElideRight, bounds().width()) + m_suffix;
}

void QVSMLabel::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    QPainter *painter = context ? context->painter() : nullptr;
    if (!painter || m_text.isNull())
        return;
    const QFontMetricsF metrics(m_font.qfont());
    const QString shortened = metrics.elidedText(m_text, Qt::ElideRight, bounds().width());
    // Alignment works on text and suffix together. In a label 190 wide at x 0, a text of 120 and a
    // suffix of 40 make 160, so x is 30 when right-aligned and 15 when centred.
    const double width = metrics.horizontalAdvance(shortened) + metrics.horizontalAdvance(m_suffix);
    const QRectF b = bounds();
    double x = b.x();
    if (m_horizontalAlignment == 1)
        x = b.x() + b.width() - width;
    else if (m_horizontalAlignment == 2)
        x = std::round((b.width() - width) / 2 + b.x());
    const double y = std::round((b.height() - metrics.height()) / 2 + b.y());
    painter->save();
    painter->setFont(m_font.qfont());
    // drawText takes a baseline when given a point, hence the ascent on top of the line's upper
    // edge.
    const QPointF baseline(x, y + metrics.ascent());
    // The shadow goes first so that the text covers it; the suffix gets none.
    if (m_shadowColor) {
        painter->setPen(m_shadowColor->toQColor());
        painter->drawText(baseline + QPointF(0, m_yShadowOffset), shortened);
    }
    painter->setPen(m_color.toQColor());
    painter->drawText(baseline, shortened);
    if (!m_suffix.isEmpty()) {
        QColor grey(0, 0, 0);
        grey.setAlphaF(0.6);
        painter->setPen(grey);
        painter->drawText(baseline + QPointF(metrics.horizontalAdvance(shortened), 0), m_suffix);
    }
    painter->restore();
}
