#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "kit/ZVView.h"

class ZVImage;
class ZVLabel;

namespace platform {
class TrackingArea;
}

// A small add link: a plus sign and a short text that darken while the
// pointer is over them, with a press list and a click list.
class QVAddItemView : public ZVView {
    Q_OBJECT
public:
    explicit QVAddItemView(const QRectF &frame = QRectF());
    ~QVAddItemView() override;

    void addTracking();
    void updateTrackings();
    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    // Space presses it from the keyboard: the press and the click lists
    // hear it as from a click.
    bool canBePressed() const override { return true; }
    bool performPress() override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    // Decides the look from where the current event is; draws nothing itself.
    void drawRect(const QRectF &dirtyRect) override;

    ZVLabel *label() const { return m_label; }
    ZVImage *image() const { return m_image; }
    ZVActionList *mouseDownActions() const { return m_mouseDownActions.get(); }
    ZVActionList *clickActions() const { return m_clickActions.get(); }
    platform::TrackingArea *trackingArea() const { return _trackingArea.get(); }

    static platform::Color normalTextColor();
    static platform::Color hoverTextColor();

private:
    std::shared_ptr<platform::TrackingArea> _trackingArea;
    ZVLabel *m_label = nullptr;
    ZVImage *m_image = nullptr;
    std::unique_ptr<ZVActionList> m_mouseDownActions;
    std::unique_ptr<ZVActionList> m_clickActions;
};
