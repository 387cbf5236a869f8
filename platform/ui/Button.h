#pragma once

#include <QString>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace platform {

// A push or toggle button drawn from its image, alternate image and title.
//
// A press starts tracking: the button is highlighted while the mouse is over
// it with the button held; a release over it completes the click (a toggle
// flips its state) and sends the action; a release elsewhere changes
// nothing. Tracking runs through mouseDown, mouseDragged and mouseUp, which
// the window sends to the pressed view, so the button's mouseDown returns at
// once and its mouseUp ends the click. A disabled button tracks nothing and
// passes the mouse on.
class Button : public Control {
    Q_OBJECT
public:
    enum class ButtonType { MomentaryLight = 0, PushOnPushOff = 1, Toggle = 2, Switch = 3, Radio = 4,
                            MomentaryChange = 5, OnOff = 6, MomentaryPushIn = 7 };
    enum class ImagePosition { NoImage = 0, ImageOnly = 1, ImageLeft = 2, ImageRight = 3, ImageBelow = 4,
                               ImageAbove = 5, ImageOverlaps = 6 };
    enum State { OffState = 0, OnState = 1, MixedState = -1 };
    // What shows a highlighted (pressed) button.
    enum HighlightMask : unsigned { NoCellMask = 0, ContentsCellMask = 1, PushInCellMask = 2, ChangeGrayCellMask = 4,
                                    ChangeBackgroundCellMask = 8 };

    explicit Button(const QRectF &frame = QRectF());
    ~Button() override;

    void setButtonType(ButtonType type);
    ButtonType buttonType() const { return m_type; }
    int state() const { return m_state; }
    void setState(int state);
    bool allowsMixedState() const { return m_allowsMixedState; }
    void setAllowsMixedState(bool on) { m_allowsMixedState = on; }
    Image image() const { return m_image; }
    void setImage(const Image &image);
    Image alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const Image &image);
    ImagePosition imagePosition() const { return m_imagePosition; }
    void setImagePosition(ImagePosition position);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    unsigned highlightsBy() const { return m_highlightsBy; }
    void setHighlightsBy(unsigned mask);
    bool isHighlighted() const { return m_highlighted; }
    void highlight(bool on);

    // Completes a click from code: flips a toggle and sends the action.
    void performClick();

    // Pressed from the keyboard while enabled (see View): Space while it has
    // the keyboard, its key equivalent ("\r" for a dialog's default button,
    // "\x1b" for its Cancel button) when what has the keyboard leaves it.
    bool canBePressed() const override { return isEnabled(); }
    bool performPress() override;

    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    // The image shown now (after state and highlight).
    Image imageToDraw() const;

private:
    bool pointIsInside(const Event &event) const;

    ButtonType m_type = ButtonType::MomentaryPushIn;
    int m_state = OffState;
    bool m_allowsMixedState = false;
    Image m_image;
    Image m_alternateImage;
    ImagePosition m_imagePosition = ImagePosition::NoImage;
    QString m_title;
    bool m_bordered = true;
    bool m_transparent = false;
    unsigned m_highlightsBy = PushInCellMask | ChangeGrayCellMask;
    bool m_highlighted = false;
    bool m_tracking = false;
};

} // namespace platform
