#pragma once

#include <QPointer>
#include <QVariant>
#include <memory>

#include "platform/store/ObjectsHold.h"

#include "kit/ZVActionList.h"
#include "kit/ZVGridListItem.h"
#include "kit/ZVView.h"

class ZVLabel;

namespace platform {
class TrackingArea;
}

// The kit's image button: one of six images by state (normal, pressed, down,
// down and pressed, over, disabled), a title label over its whole area, an
// optional toggle, and two lists: mouseDownActions on the press and
// clickActions when a click completes inside. A disabled button leaves every
// mouse event to its parent.
class ZVButton : public ZVView, public ZVGridListItem {
    Q_OBJECT
public:
    explicit ZVButton(const QRectF &frame = QRectF());
    ~ZVButton() override;

    void addTracking();
    void updateTrackings();
    bool acceptsFirstResponder() const override;
    bool canBecomeKeyView() const override;
    // Pressed from the keyboard while enabled (Space, or its key
    // equivalent): the press and the click lists hear it as from a click.
    bool canBePressed() const override { return !m_disabled; }
    bool performPress() override;
    bool isFlipped() const override { return true; }

    void setImage(const platform::Image &image);
    void setPressedImage(const platform::Image &image);
    void setDownImage(const platform::Image &image);
    void setDownPressedImage(const platform::Image &image);
    void setOverImage(const platform::Image &image);
    void setButtonDown(bool down);
    void setDisabled(bool disabled);
    bool buttonDown() const;
    void sizeToFit() override;

    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    platform::Image image() const { return m_image; }
    platform::Image pressedImage() const { return m_pressedImage; }
    platform::Image downImage() const { return m_downImage; }
    platform::Image downPressedImage() const { return m_downPressedImage; }
    platform::Image overImage() const { return m_overImage; }
    platform::Image disabledImage() const { return m_disabledImage; }
    void setDisabledImage(const platform::Image &image) { m_disabledImage = image; }
    platform::Color disabledColor() const { return m_disabledColor; }
    void setDisabledColor(const platform::Color &color) { m_disabledColor = color; }
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object)
    {
        m_representedObject = object;
        m_representedHold = platform::ObjectsHold::of(object);
    }
    bool canUnpress() const { return m_canUnpress; }
    void setCanUnpress(bool on) { m_canUnpress = on; }
    bool canPressDown() const { return m_canPressDown; }
    void setCanPressDown(bool on) { m_canPressDown = on; }
    bool disabled() const { return m_disabled; }
    QRectF imageFrame() const { return m_imageFrame; }
    void setImageFrame(const QRectF &frame) { m_imageFrame = frame; }
    QSizeF minSize() const { return m_minSize; }
    void setMinSize(const QSizeF &size) { m_minSize = size; }

    ZVActionList *clickActions() const { return m_clickActions.get(); }
    ZVActionList *mouseDownActions() const { return m_mouseDownActions.get(); }
    ZVLabel *label() const { return m_label; }
    // 0 up, 1 down.
    int toggleState() const { return m_state; }

protected:
    // Replaces the title label (the old one is removed and deleted).
    void setLabel(ZVLabel *label);

    bool _gotDown = false;
    bool _isInView = false;
    bool m_mouseOver = false;

private:
    platform::Image m_image;
    platform::Image m_pressedImage;
    platform::Image m_downImage;
    platform::Image m_downPressedImage;
    platform::Image m_overImage;
    platform::Image m_disabledImage;
    platform::Color m_disabledColor;
    platform::Color m_keptTitleColor;
    QVariant m_representedObject;
    platform::ObjectsHold m_representedHold;
    bool m_canPressDown = false;
    bool m_canUnpress = true;
    bool m_disabled = false;
    int m_state = 0;
    QRectF m_imageFrame;
    QSizeF m_minSize{0, 0};
    ZVLabel *m_label = nullptr;
    std::unique_ptr<ZVActionList> m_clickActions;
    std::unique_ptr<ZVActionList> m_mouseDownActions;
};
