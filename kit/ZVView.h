#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// The kit's base view: flipped (top-down) by default, an optional background
// colour and image, a switch for moving the window by a drag on it, and
// fading hide and unhide that keep the view in place and clickable.
class ZVView : public platform::View {
    Q_OBJECT
public:
    explicit ZVView(const QRectF &frame = QRectF());
    ~ZVView() override;

    bool mouseDownCanMoveWindow() const override { return m_mouseCanMoveWindow; }
    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    bool isFlipped() const override { return m_flipped; }
    // Sizes the view from its content. A kit view that has nothing to size by
    // keeps its frame; one that answers it overrides this, and the layout
    // lists send it to every kit view they place.
    virtual void sizeToFit();
    void animateHide();
    void animateUnhide();
    void drawRect(const QRectF &dirtyRect) override;

    bool flipped() const { return m_flipped; }
    void setFlipped(bool flipped);
    platform::Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const platform::Color &color) { m_backgroundColor = color; }
    platform::Image backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const platform::Image &image) { m_backgroundImage = image; }
    bool mouseCanMoveWindow() const { return m_mouseCanMoveWindow; }
    void setMouseCanMoveWindow(bool on) { m_mouseCanMoveWindow = on; }

    // Informed on a mouse-up that follows a mouse-down this view saw (through
    // its own handlers), before the event goes on to the next responder.
    ZVActionList *mouseClickedActions() const { return m_mouseClickedActions.get(); }

    // The roll-over area of a label, button or image, if it has one.
    platform::TrackingArea *trackingArea() const { return m_rollOverArea.get(); }

protected:
    // Roll-over views track the mouse over their whole bounds, entering,
    // leaving and moving, also in inactive windows. Replaces the area (after
    // a change of bounds), or drops it when it is no longer wanted.
    void setRollOverTracking(bool wanted);

private:
    platform::Color m_backgroundColor;
    platform::Image m_backgroundImage;
    bool m_flipped = true;
    bool m_mouseCanMoveWindow = false;
    bool m_pressNoted = false;
    std::unique_ptr<ZVActionList> m_mouseClickedActions;
    std::shared_ptr<platform::TrackingArea> m_rollOverArea;
};
