/*
 * Draws one line of text in a cell, shortened to the width at hand and placed by its alignment.
 * The setters store a value and ask for a repaint, and drawing then reads the stored values
 * afresh: the text frame is derived from the bounds, and the text is measured and placed inside
 * it.
 */
#include "controls/QVWhitePopUpTableViewCell.h"

#include "platform/graphics/StyledText.h"

namespace {

// The text system's inset of a text cell's text from its frame.
constexpr double kTextInset = 2;

} // namespace

QVWhitePopUpTableViewCell::QVWhitePopUpTableViewCell(const QString &text)
    : m_text(text), m_font(platform::Font::systemFont(12)), m_textColor(platform::Color::black())
{
}

QVWhitePopUpTableViewCell::~QVWhitePopUpTableViewCell() = default;

void QVWhitePopUpTableViewCell::setStringValue(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void QVWhitePopUpTableViewCell::setFont(const platform::Font &font)
{
    m_font = font;
    update();
}

void QVWhitePopUpTableViewCell::setTextColor(const platform::Color &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    update();
}

void QVWhitePopUpTableViewCell::setAdjustWidthBy(double width)
{
    m_adjustWidthBy = width;
    update();
}

void QVWhitePopUpTableViewCell::setAlignment(platform::TextAlignment alignment)
{
    m_alignment = alignment;
    update();
}

void QVWhitePopUpTableViewCell::setUnderlined(bool underlined)
{
    m_underlined = underlined;
    update();
}

// The result is of this very class and has no superview yet. A derived cell has to override this
// to keep its own kind, and can use copySettingsTo for the shared part.
QVWhitePopUpTableViewCell *QVWhitePopUpTableViewCell::copy() const
{
    auto *cell = new QVWhitePopUpTableViewCell(m_text);
    copySettingsTo(cell);
    return cell;
}

// Writes the fields directly instead of going through the setters, so a field added to the class
// has to be added here too or copies will lose it.
void QVWhitePopUpTableViewCell::copySettingsTo(QVWhitePopUpTableViewCell *other) const
{
    other->m_text = m_text;
    other->m_font = m_font;
    other->m_textColor = m_textColor;
    other->m_adjustWidthBy = m_adjustWidthBy;
    other->m_link = m_link;
    other->m_underlined = m_underlined;
    other->m_alignment = m_alignment;
    other->setFrame(frame());
    other->setObjectName(objectName());
}

// A cell 100 wide with an adjustment of -20 gives a text frame 80 wide. The height is unchanged,
// so the shifted frame reaches below the cell by the offset.
QRectF QVWhitePopUpTableViewCell::textFrame() const
{
    QRectF f = bounds();
    f.translate(0, textOffset());
    f.setWidth(f.width() + m_adjustWidthBy);
    return f;
}

void QVWhitePopUpTableViewCell::drawInteriorWithFrame(const QRectF &cellFrame)
{
    if (m_text.isEmpty())
        return;
    platform::TextAttributes attributes;
    attributes.font = m_font;
    attributes.color = m_textColor;
    if (m_underlined)
        attributes.underlineStyle = 1;
    // The inset counts on both sides: a frame 80 wide leaves 76 for the text. The result is held
    // at zero before truncation, as a negative adjustment can exceed the cell's width.
    const double width = cellFrame.width() - 2 * kTextInset;
    const QString shown = platform::StyledText::truncatedString(m_text, attributes, std::max(0.0, width));
    const platform::StyledText text(shown, attributes);
    // The position uses the size of the shortened text. In a frame from 0 to 80, a text 30 wide
    // starts at 2 when left-aligned, at 48 when right-aligned and at 25 when centred.
    double x = cellFrame.x() + kTextInset;
    if (m_alignment == platform::TextAlignment::Right)
        x = cellFrame.right() - kTextInset - text.size().width();
    else if (m_alignment == platform::TextAlignment::Center)
        x = cellFrame.x() + (cellFrame.width() - text.size().width()) / 2;
    text.drawAtPoint(QPointF(x, cellFrame.y()));
}

void QVWhitePopUpTableViewCell::drawRect(const QRectF &)
{
    drawInteriorWithFrame(textFrame());
}
