/*
 * Combines stretched over and down backgrounds with a symbol held in a small subview. Every change
 * of state, symbol or size made here ends in updateImages, which rebuilds the backgrounds for the
 * current width and picks the symbol from buttonDown(). The inline setters in the header only
 * store an image, so it shows after the next updateImages.
 */
#include "kit/QVViewButton.h"

#include <algorithm>

#include "kit/QVButton.h"
#include "kit/ZVGraphics.h"
#include "platform/ui/View.h"

using platform::Image;

// A plain image view: the image centred, scaled down to fit when larger.
class QVViewButton::InnerImageView : public platform::View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
    void setImage(const Image &image)
    {
        if (image == m_image)
            return;
        m_image = image;
        update();
    }
    Image image() const { return m_image; }
    void drawRect(const QRectF &) override
    {
        if (!m_image)
            return;
        const QSizeF size = m_image.size();
        // Also keeps the divisions below from dividing by zero.
        if (size.width() <= 0 || size.height() <= 0)
            return;
        const QRectF b = bounds();
        // The 1.0 keeps small images from being enlarged. A 22 by 12 image in an 11 by 12 view
        // gets scale 0.5, is drawn 11 by 6 and sits 3 points down.
        const double scale = std::min({1.0, b.width() / size.width(), b.height() / size.height()});
        const QSizeF drawn = size * scale;
        const QRectF r(b.x() + (b.width() - drawn.width()) / 2, b.y() + (b.height() - drawn.height()) / 2,
                       drawn.width(), drawn.height());
        ZVGraphics::draw(m_image, r, true);
    }

private:
    Image m_image;
};

QVViewButton::QVViewButton(const QRectF &frame) : ZVButton(frame)
{
    setCanUnpress(false);
    // In the 38 by 18 size set by sizeToFit this leaves 13 points on the left, 14 on the right and
    // 3 above and below.
    _innerImageView = new InnerImageView(QRectF(13, 3, 11, 12));
    _innerImageView->setAutoresizingMask(MaxXMargin | MaxYMargin);
    addSubview(_innerImageView);
    clickActions()->addTarget(this, &QVViewButton::clicked);
}

QVViewButton::~QVViewButton() = default;

void QVViewButton::updateImages()
{
    // The fraction is cut off, so a width of 38.7 asks for images 38 wide.
    const int width = int(float(frame().width()));
    const Image over = QVButton::threePartImage("filterButtonOverLeft.png", "filterButtonOverMiddle.png", "filterButtonOverRight.png", width, isFlipped());
    const Image down = QVButton::threePartImage("filterButtonPressedLeft.png", "filterButtonPressedMiddle.png", "filterButtonPressedRight.png", width, isFlipped());
    setOverImage(over);
    setDownImage(down);
    // Clearing first gets a non-empty symbol past the equality test in setImage, so it is redrawn
    // even when it has not changed.
    _innerImageView->setImage(Image());
    _innerImageView->setImage(buttonDown() ? m_innerPressedImage : m_innerImage);
}

Image QVViewButton::shownSymbol() const
{
    return _innerImageView->image();
}

void QVViewButton::clicked(QObject *)
{
    updateImages();
}

void QVViewButton::press()
{
    // The state must be set before updateImages, which reads it to choose the symbol.
    setButtonDown(true);
    update();
    updateImages();
}

void QVViewButton::unpress()
{
    setButtonDown(false);
    update();
    updateImages();
}

void QVViewButton::setPressedImage(const Image &image)
{
    m_innerPressedImage = image;
    updateImages();
}

void QVViewButton::sizeToFit()
{
    // The backgrounds are made for one width, so they are rebuilt after the resize.
    setFrame(QRectF(frame().topLeft(), QSizeF(38, 18)));
    updateImages();
}
