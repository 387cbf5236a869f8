/*
 * Lays out a title label and a close button in a row whose height is fixed by the frame it was
 * made with, until another height is set.
 */
#include "controls/QVWhitePopUpHeader.h"

#include "kit/ZVButton.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

QVWhitePopUpHeader::QVWhitePopUpHeader(const QRectF &frame) : platform::View(frame), m_height(frame.height())
{
    m_title = new ZVLabel(QRectF(5, 1, 150, 20));
    m_title->setAutoresizingMask(MaxXMargin);
    m_title->setFont(ZVFonts::myriadProBoldWithSize(12));
    m_title->setColor(platform::Color::fromBytes(102, 120, 138));
    m_title->setShadowColor(platform::Color::white());
    addSubview(m_title);

    // In a frame 200 wide the button spans 188 to 196, which leaves 4 points at the right; the
    // flexible left margin keeps that distance as the row widens.
    m_closeButton = new ZVButton(QRectF(frame.width() - 12, 6, 8, 9));
    m_closeButton->setAutoresizingMask(MinXMargin);
    m_closeButton->setImage(platform::Image::named(QStringLiteral("whitePopUpTableClose.png")));
    addSubview(m_closeButton);
}

QVWhitePopUpHeader::~QVWhitePopUpHeader() = default;

void QVWhitePopUpHeader::sizeToFit()
{
    QRectF f = frame();
    f.setHeight(m_height);
    setFrame(f);
}
