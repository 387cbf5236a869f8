#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// The icon cell of the projects table: draws its picture, centred and 2
// points left of centre, only while it is marked visible (the table marks
// the cells of selected project rows).
class QVProjectTableViewImageCell : public platform::View {
    Q_OBJECT
public:
    explicit QVProjectTableViewImageCell(const QRectF &frame = QRectF());
    ~QVProjectTableViewImageCell() override;

    bool isFlipped() const override { return true; }

    platform::Image image() const { return m_image; }
    void setImage(const platform::Image &image);
    bool isIconVisible() const { return m_visible; }
    void setIconVisible(bool visible);
    // Where the picture goes in a frame; a null point when nothing is drawn.
    QPointF imageOrigin(const QRectF &frame) const;

    void drawRect(const QRectF &dirtyRect) override;

private:
    platform::Image m_image;
    bool m_visible = false;
};
