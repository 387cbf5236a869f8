#include "app/QVStatusBarButton.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGUI.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"

#include <cmath>

namespace {

constexpr double Side = 45;
// The title's line lies below the icon: the label starts this far down and
// is as high as the button, so its text centres 36.5 points from the top.
constexpr double TitleTop = 14;
// Room on both sides of a title wider than the button's minimum.
constexpr double TitlePadding = 6;

} // namespace

QVStatusBarButton::QVStatusBarButton(const QRectF &frame) : ZVButton(frame)
{
    setWidth(Side);
    setHeight(Side);
    if (ZVLabel *title = label()) {
        title->setHorizontalAlignment(2);
        title->setFont(ZVFonts::myriadProRegularWithSize(12));
        title->setColor(platform::Color::deviceRGB(0, 0, 0, 1));
        title->setShadowColor(platform::Color::deviceRGB(1, 1, 1, 0.33));
        // The label keeps the place it is given here; sizeToFit sets its
        // width, and its height stays that of a whole button.
        title->setAutoresizingMask(NotSizable);
        title->setFrame(QRectF(0, 0, frame.width(), Side + TitleTop));
        ZVGUI::setTopBorder(float(TitleTop), title);
    }
    setDisabledColor(platform::Color::deviceRGB(83.0 / 255, 83.0 / 255, 83.0 / 255, 1));
}

QVStatusBarButton::~QVStatusBarButton() = default;

void QVStatusBarButton::updateSizes()
{
    ZVLabel *title = label();
    if (!title)
        return;
    title->sizeToFit();
    const double labelWidth = title->frame().width();
    m_width = labelWidth > m_orgWidth ? labelWidth + TitlePadding : m_orgWidth;
}

void QVStatusBarButton::sizeToFit()
{
    updateSizes();
    setFrame(QRectF(frame().topLeft(), QSizeF(m_width, m_height)));
    if (ZVLabel *title = label()) {
        const QRectF own = title->frame();
        title->setFrame(QRectF(0, own.y(), m_width, own.height()));
    }
    QRectF icon = imageFrame();
    if (!icon.isNull() || icon.topLeft() != QPointF(0, 0)) {
        icon.moveLeft(std::round(float((m_width - icon.width()) / 2)));
        setImageFrame(icon);
    }
}

void QVStatusBarButton::setWidth(double width)
{
    m_orgWidth = width;
    m_width = width;
    updateSizes();
}

void QVStatusBarButton::setTitle(const QString &title)
{
    m_title = title;
    if (ZVLabel *text = label())
        text->setText(title);
    updateSizes();
}

void QVStatusBarButton::drawRect(const QRectF &)
{
    // Always the whole button, whatever part asked to be redrawn: the icon
    // is composed with the title's shadow.
    ZVButton::drawRect(bounds());
}
