/*
 * Keeps a normal and a pressed picture that fit the button's width. Each frame setter lets the
 * base class change the frame and then calls frameChanged, which leads to updateImages; that
 * composes new pictures only when the width differs. The composed pictures come from a static
 * cache shared by all callers of threePartImage.
 */
#include "kit/QVButton.h"

#include <QHash>
#include <cmath>

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"

using platform::Color;
using platform::Image;

Image QVButton::threePartImage(const char *left, const char *middle, const char *right, int width, bool flipped)
{
    static QHash<QString, Image> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(QLatin1String(left), QLatin1String(middle), QLatin1String(right))
                            .arg(width)
                            .arg(flipped ? 1 : 0);
    // Pictures are returned by value, so emptying the full cache takes nothing away from buttons
    // that already asked.
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    // Widths come from titles; a bounded cache is enough to make them cheap.
    if (cache.size() >= 512)
        cache.clear();
    Image composed = ZVGraphics::imageFromLeftImage(Image::named(QLatin1String(left)), Image::named(QLatin1String(middle)),
                                                    Image::named(QLatin1String(right)), width, flipped);
    cache.insert(key, composed);
    return composed;
}

QVButton::QVButton(const QRectF &frame) : ZVButton(frame)
{
    auto *title = new ZVLabel(QRectF(0, 1, frame.width(), frame.height() - 1));
    title->setFont(ZVFonts::myriadProRegularWithSize(12));
    title->setColor(Color::deviceRGB(54 / 255.0, 66 / 255.0, 78 / 255.0, 1));
    title->setShadowColor(Color::white());
    title->setHorizontalAlignment(2);
    title->setAutoresizingMask(WidthSizable | HeightSizable);
    setLabel(title);
    // While the base constructor runs, the setters overridden here are not reached, so the first
    // pictures are made explicitly.
    updateImages();
}

QVButton::~QVButton() = default;

void QVButton::updateImages()
{
    // A move, or a resize that keeps the width, costs nothing.
    if (image() && image().size().width() == frame().width())
        return;
    float width = float(frame().width());
    // An empty frame, such as the default one, still gets pictures, composed at width 1.
    if (width <= 0)
        width = 1;
    const int whole = int(width);
    setImage(threePartImage("buttonLeft.png", "buttonMiddle.png", "buttonRight.png", whole, isFlipped()));
    setPressedImage(threePartImage("buttonLeftPressed.png", "buttonMiddlePressed.png", "buttonRightPressed.png", whole,
                                   isFlipped()));
}

void QVButton::frameChanged(QObject *)
{
    updateImages();
}

void QVButton::setFrame(const QRectF &frame)
{
    // The base class goes first because updateImages reads the new width back from frame().
    ZVButton::setFrame(frame);
    frameChanged();
}

void QVButton::setFrameOrigin(const QPointF &origin)
{
    ZVButton::setFrameOrigin(origin);
    frameChanged();
}

void QVButton::setFrameRotation(double degrees)
{
    ZVButton::setFrameRotation(degrees);
    frameChanged();
}

void QVButton::setFrameSize(const QSizeF &size)
{
    ZVButton::setFrameSize(size);
    frameChanged();
}

void QVButton::sizeToFit()
{
    const double measured = ZVLabel::sizeOfText(label()->text(), label()->font()).width();
    // A title measuring 41.4 rounds to 41 and gives a button 65 wide; going through setFrame also
    // renews the pictures.
    const double width = std::round(measured) + 24;
    setFrame(QRectF(frame().topLeft(), QSizeF(width, 20)));
}
