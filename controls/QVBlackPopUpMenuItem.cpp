/*
 * Shows one menu row, a title over a selector picture, and turns a press into a call of its action
 * on its target. Mouse tracking and the menu's arrow keys write the same flag, so drawing has one
 * highlight to test. Clicks and the keyboard both end in press, which alone decides whether the
 * row can act. The title's place and the tracking area are computed from the row's size, so
 * sizeToFit renews both.
 */
#include "controls/QVBlackPopUpMenuItem.h"

#include <QPointer>
#include <cmath>

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TrackingArea.h"

namespace {

// Active always, because the pop-up window never takes the keyboard.
constexpr unsigned kTrackingOptions =
    platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::ActiveAlways;

// The height passed in is ignored; each row starts at the common one.
QRectF rowFrame(QRectF frame)
{
    frame.setHeight(QVBlackPopUpMenuItem::height());
    return frame;
}

} // namespace

QVBlackPopUpMenuItem::QVBlackPopUpMenuItem(const QRectF &frame) : platform::View(rowFrame(frame))
{
    m_trackingArea = std::make_shared<platform::TrackingArea>(bounds(), kTrackingOptions, this);
    addTrackingArea(m_trackingArea);

    // The parameter hides the method of the same name; this-> gets the row's corrected frame.
    m_titleLabel = new ZVLabel(this->frame());
    m_titleLabel->setFont(ZVFonts::myriadProRegularWithSize(13));
    m_titleLabel->setColor(platform::Color::deviceRGB(1, 1, 1, 1));
    m_titleLabel->setHorizontalAlignment(2);
    // Placed after the font is set, as the rectangle depends on its size.
    m_titleLabel->setFrame(rectForTitle());
    addSubview(m_titleLabel);
}

QVBlackPopUpMenuItem::QVBlackPopUpMenuItem(const QString &title, ZVAction::Selector action)
    : QVBlackPopUpMenuItem(QRectF())
{
    setTitle(title);
    setAction(std::move(action));
}

QVBlackPopUpMenuItem::~QVBlackPopUpMenuItem() = default;

QRectF QVBlackPopUpMenuItem::rectForTitle() const
{
    const double w = frame().width();
    const double h = frame().height();
    const double s = m_titleLabel ? m_titleLabel->font().pointSize() : 13;
    // For a height of 34 and a font size of 13, 21 / 2 = 10.5 rounds to 11, and less 2 gives 9.
    const double y = double(std::round(float((h - s) / 2))) - 2;
    return QRectF(5, y, w - 10, s);
}

void QVBlackPopUpMenuItem::sizeToFit()
{
    QRectF f = frame();
    f.setHeight(height());
    setFrame(f);
    m_titleLabel->setFrame(rectForTitle());
    updateTrackingAreas();
}

void QVBlackPopUpMenuItem::updateTrackingAreas()
{
    // The old area goes first, otherwise both would report the mouse.
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
    m_trackingArea = std::make_shared<platform::TrackingArea>(bounds(), kTrackingOptions, this);
    addTrackingArea(m_trackingArea);
}

void QVBlackPopUpMenuItem::mouseEntered(const platform::Event &event)
{
    platform::View::mouseEntered(event);
    m_mouseOver = true;
    update();
}

void QVBlackPopUpMenuItem::mouseExited(const platform::Event &event)
{
    platform::View::mouseExited(event);
    m_mouseOver = false;
    update();
}

void QVBlackPopUpMenuItem::mouseDown(const platform::Event &)
{
    // The row takes the press; nothing behind it hears of it.
    press();
}

bool QVBlackPopUpMenuItem::press()
{
    if (m_disabled || m_action.isNull())
        return false;
    // Without a target nothing is called, yet the press counts as taken. The action may delete
    // this row, so nothing of it is used afterwards.
    if (QObject *target = m_target.data())
        m_action.call(target, this);
    return true;
}

void QVBlackPopUpMenuItem::setHighlighted(bool highlighted)
{
    // The menu calls this on each row at every arrow key; only rows that change are redrawn.
    if (highlighted == m_mouseOver)
        return;
    m_mouseOver = highlighted;
    update();
}

void QVBlackPopUpMenuItem::drawRect(const QRectF &)
{
    // A disabled row keeps its flag, so it lights up again if enabled under the mouse.
    if (!m_mouseOver || m_disabled)
        return;
    const platform::Image selector = platform::Image::named(QStringLiteral("blackPopUpSelector.png"));
    if (selector)
        ZVGraphics::draw(selector, this);
}

void QVBlackPopUpMenuItem::setTitle(const QString &title)
{
    // Qt holds a null and an empty string equal, so the null state is compared separately.
    if (title == m_title && title.isNull() == m_title.isNull())
        return;
    m_title = title;
    m_titleLabel->setText(title);
}

void QVBlackPopUpMenuItem::setDisabled(bool disabled)
{
    m_disabled = disabled;
    m_titleLabel->setColor(platform::Color::deviceRGB(1, 1, 1, disabled ? 0.5 : 1));
    update();
}
