#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include <QImage>
#include <memory>

namespace platform {
class TrackingArea;
}

// An entry of the palette's shape menu: a check-mark column, an optional
// picture and a title, lit while the pointer is over it. Pressing it starts
// a drag of its shape type onto the canvas at once.
class FHDraggableMenuImageView : public platform::View {
    Q_OBJECT
public:
    explicit FHDraggableMenuImageView(const QRectF &frame = QRectF());
    ~FHDraggableMenuImageView() override;

    platform::Image image() const { return m_image; }
    void setImage(const platform::Image &image) { m_image = image; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    int tag() const override { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool isSelected() const { return m_selected; }
    // Not redrawn until the next drawing.
    void setSelected(bool selected) { m_selected = selected; }
    bool isPointerInside() const { return m_inside; }

    void updateTrackingAreas() override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;
    // The entry as drawn now.
    QImage imageForDrag();
    // Where the title goes in the bounds (unflipped).
    QRectF titleRect() const;

private:
    platform::Image m_image;
    platform::Image m_checkMark;
    QString m_title;
    int m_tag = 0;
    bool m_selected = false;
    bool m_inside = false;
    std::shared_ptr<platform::TrackingArea> m_trackingArea;
};
