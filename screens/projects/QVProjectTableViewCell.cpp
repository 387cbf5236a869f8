/*
 * Draws one cell's text in the projects table; the setters store a value and request a repaint,
 * and drawRect uses what was stored.
 */
#include "screens/projects/QVProjectTableViewCell.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/Color.h"

QVProjectTableViewCell::QVProjectTableViewCell(const QRectF &frame) : platform::View(frame)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QVProjectTableViewCell::~QVProjectTableViewCell() = default;

void QVProjectTableViewCell::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    setNeedsDisplay(true);
}

void QVProjectTableViewCell::setAlignment(unsigned long alignment)
{
    m_alignment = alignment;
    setNeedsDisplay(true);
}

QRectF QVProjectTableViewCell::textRect() const
{
    // A column 100 wide gives text 90 wide starting at 5; under 10 the width stops at 0 instead of
    // going negative.
    const QRectF b = bounds();
    return QRectF(b.x() + 5, b.y() + 3, std::max(0.0, b.width() - 10), b.height());
}

void QVProjectTableViewCell::drawRect(const QRectF &)
{
    ZVGraphics::drawText(m_text, textRect(), ZVFonts::myriadProRegularWithSize(12), m_alignment,
                         platform::Color::black(), platform::Color(), 0);
}
