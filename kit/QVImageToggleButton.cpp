/*
 * Keeps four images and swaps them in and out of the base button's two image slots: the held-down
 * pair on a press, the resting pair on the release. Both constructors run setUp first, because it
 * creates the action list that mouseDown uses without a null check. A press informs that list,
 * then swaps the images, then enters the base button's tracking.
 */
#include "kit/QVImageToggleButton.h"

#include <QPointer>
#include "platform/ui/ValueControl.h"

using platform::Image;

QVImageToggleButton::QVImageToggleButton(const QRectF &frame)
    : Button(frame)
{
    setUp();
}

QVImageToggleButton::QVImageToggleButton(const QRectF &frame, const Image &image, const Image &imageDown,
                                         const Image &alternateImage, const Image &alternateImageDown)
    : Button(frame)
{
    setUp();
    setButtonImage(image);
    setButtonImageDown(imageDown);
    setButtonAlternateImage(alternateImage);
    setButtonAlternateImageDown(alternateImageDown);
    setImage(m_buttonImage);
    setAlternateImage(m_buttonAlternateImage);
}

QVImageToggleButton::~QVImageToggleButton() = default;

void QVImageToggleButton::setUp()
{
    m_becomeActiveActions = std::make_unique<ZVActionList>();
    platform::ValueControl::mark(this, platform::ValueControl::Kind::Toggle);
    setButtonImage(Image());
    setButtonImageDown(Image());
    setButtonAlternateImage(Image());
    setButtonAlternateImageDown(Image());
    setBordered(false);
    setTransparent(false);
    setButtonType(ButtonType::Toggle);
    setAllowsMixedState(false);
    setImagePosition(ImagePosition::ImageOnly);
    // The held-down look comes only from the images.
    setHighlightsBy(NoCellMask);
}

void QVImageToggleButton::setButtonImage(const Image &image)
{
    // An equal image is not handed to the base again, so a held-down image that is showing stays
    // in place.
    if (image != m_buttonImage) {
        m_buttonImage = image;
        setImage(image);
    }
    update();
}

void QVImageToggleButton::setButtonImageDown(const Image &image)
{
    if (image != m_buttonImageDown)
        m_buttonImageDown = image;
    update();
}

void QVImageToggleButton::setButtonAlternateImage(const Image &image)
{
    if (image != m_buttonAlternateImage) {
        m_buttonAlternateImage = image;
        setAlternateImage(image);
    }
    update();
}

void QVImageToggleButton::setButtonAlternateImageDown(const Image &image)
{
    if (image != m_buttonAlternateImageDown)
        m_buttonAlternateImageDown = image;
    update();
}

void QVImageToggleButton::mouseDown(const platform::Event &event)
{
    // A target of the action list may delete this button while it is informed. The guarded pointer
    // shows that before another member is touched.
    QPointer<QVImageToggleButton> self(this);
    // Disabled buttons report the press too, since isEnabled is tested only afterwards.
    m_becomeActiveActions->inform(this);
    if (!self)
        return;
    if (isEnabled()) {
        // Both held-down variants go in; the state decides which one shows.
        if (m_buttonImageDown)
            setImage(m_buttonImageDown);
        if (m_buttonAlternateImageDown)
            setAlternateImage(m_buttonAlternateImageDown);
        display();
    }
    // Tracking goes on until the release, which comes to mouseUp.
    Button::mouseDown(event);
}

void QVImageToggleButton::mouseUp(const platform::Event &event)
{
    // The resting images go back before the base handles the release, so whatever it does there
    // finds the normal pair in place.
    if (m_buttonImage)
        setImage(m_buttonImage);
    if (m_buttonAlternateImage)
        setAlternateImage(m_buttonAlternateImage);
    setNeedsDisplay(true);
    Button::mouseUp(event);
}
