#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// An image cell that draws its image centred in its frame (2 points left of
// the centre) only while it is visible, and nothing otherwise; a table's
// icon column shows its icon on selected rows this way. Cells are views here.
class QVImageCell : public platform::View {
    Q_OBJECT
public:
    explicit QVImageCell(const QRectF &frame = QRectF());

    bool isFlipped() const override { return true; }
    platform::Image image() const { return m_image; }
    void setImage(const platform::Image &image) { m_image = image; }
    // Whether the image shows; stored only, the next drawing shows it. (Named
    // apart from the widget's own visibility, which Qt uses to show and hide.)
    bool isCellVisible() const { return m_visible; }
    void setCellVisible(bool visible) { m_visible = visible; }

    void drawInteriorWithFrame(const QRectF &cellFrame);
    void drawRect(const QRectF &dirtyRect) override;
    // Where the image goes in the frame.
    QPointF imageOriginInFrame(const QRectF &cellFrame) const;

private:
    platform::Image m_image;
    bool m_visible = false;
};
